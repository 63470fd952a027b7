// SPDX-License-Identifier: MIT
// The latest failure of a file call in words a user can act on: which file, read or written,
// and the system's reason, for the line on standard error.
#pragma once

#include "device/report.h"
#include "device/str.h"

// Kept by the file services each time a call fails with the system's error number.
void NoteFileFailure(int error, const Str& path, bool writing);
// Why the latest failure matters beyond the system's reason (static text), said after it.
void ExplainFileFailure(const char* why);
// "cannot read 'name': reason" (or write) for the latest failure, and its explanation.
void AppendFileFailure(EndLine& line);
// The fatal path's line: the failed file and its reason, then the runtime error's own words in
// brackets; the words alone when the failure came from no system call (a file not open).
void ReportRuntimeError(const Str& runtimeError, int code);
