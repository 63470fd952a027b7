// SPDX-License-Identifier: MIT
// The latest failure of a file call: which file, read or written, the system's reason and the
// operation that failed, in words a user can act on, for the runtime error on the screen and
// the line on standard error.
#pragma once

#include "device/text/end_line.h"
#include "device/text/str.h"

// The operation a runtime error names by its location, so that a report tells which call
// failed; Program until a file call fails.
enum class FileOperation : uint8_t { Program, Read, Write, EndTest, Length, Close, Erase };

struct FileFailure {
  int Error;  // the system's error number, 0 for none
  Str Path;
  bool Writing;
  const char* Why;  // why it matters beyond the system's reason (static text), or nullptr
  FileOperation Operation;
};

const FileFailure& LatestFileFailure();

// Kept by the file services each time a call fails with the system's error number.
void NoteFileFailure(int error, const Str& path, bool writing);
// Why the latest failure matters beyond the system's reason (static text), said after it.
void ExplainFileFailure(const char* why);
// A call that gives a runtime error code names its operation; gives the code back.
int NoteFailingOperation(FileOperation operation, int code);
// "Runtime error NNN at XXXX:XXXX.", the location naming the operation that failed last.
Str RuntimeErrorText(int code);
// "cannot read 'name': reason" (or write) for the latest failure, and its explanation.
void AppendFileFailure(EndLine& line);
// The fatal path's line: the failed file and its reason, then the runtime error's own words in
// brackets; the words alone when the failure came from no system call (a file not open).
void AppendRuntimeError(EndLine& line, const Str& runtimeError, int code);
