// SPDX-License-Identifier: MIT
// The file calls that may wait for ever (a pipe, a named pipe, a slow device, a network file
// system). A break signal is caught without SA_RESTART, so it ends such a call with EINTR; and
// one that came just before a call makes no call at all. The callers then give ErrorBroken,
// and the break ends the program on the main line. Only device/files/ uses this header.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// A break signal came and waits to be acted on.
bool BreakPending();
// Waits until the handle can be read (or written) without waiting, the break signals let in
// only inside the wait, so that none is missed between a look and the wait; 0, or ErrorBroken.
int AwaitHandle(int handle, bool writing);
// read() and write() as they are, but -1 with EINTR when a break is pending. A stream waits in
// AwaitHandle first.
ssize_t ReadWaiting(int handle, uint8_t* bytes, size_t count, bool stream);
ssize_t WriteWaiting(int handle, const uint8_t* bytes, size_t count, bool stream);
// close(): 0 (an EINTR too: the handle is gone either way), errno, or ErrorBroken; a pending
// break leaves the handle to the program's end.
int CloseWaiting(int handle);
// fsync(), or syncfs() for the whole file system: 0, errno, or ErrorBroken when a break came
// before or during the sync, which a large output makes long.
int SyncWaiting(int handle, bool wholeSystem);
