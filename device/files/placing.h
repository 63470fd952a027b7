// SPDX-License-Identifier: MIT
// Within the file services: what files.cpp and placing.cpp share. files.cpp opens, reads,
// writes and closes; placing.cpp finds an output's place, creates it there and, at its close,
// puts it in place. Only device/files/ uses this header.
#pragma once

#include <sys/types.h>

#include "device/files/failure.h"
#include "device/files/files.h"

enum class Direction { Reading, Writing };

// The runtime error code of a system error number, the failure noted.
int CodeOfErrno(int error, const Str& path, Direction direction);
// A code that is a runtime error names its operation; 0 and ErrorBroken pass as they are.
int FailedIn(FileOperation operation, int code);

// openat() and fcntl() made again after EINTR; a handle or -1 with errno set.
int OpenHandle(int from, const char* name, int flags, mode_t mode);
int ControlFile(int handle, int command, int argument);
// Opened without blocking (a named pipe without a reader is refused, not waited for), then
// blocking again.
int OpenWithoutWaiting(int from, const char* name, int flags);

void MarkClosed(FileVar& file);
// The handles that say where an output goes let go. Safe in a signal handler.
void ReleasePlace(FileVar& file);
// The file is open for writing on the handle and known to the program's end.
void StartWriting(FileVar& file, int handle);
void ForgetWriter(FileVar& file);
// A file opened again without being closed first.
void CloseQuietly(FileVar& file);
// Sends the buffered bytes; 0, the error code or ErrorBroken.
int Flush(FileVar& file);

// The output on the disk under its name, closed; 0 or the code. Whole: the run wrote all of it.
int PlaceOutput(FileVar& file, bool whole);
