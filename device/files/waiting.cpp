// SPDX-License-Identifier: MIT
// File calls that may wait, ended by a break signal.
#include "device/files/waiting.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "device/base/signal_flags.h"
#include "device/files/files.h"

// The read, write, close and sync calls look at BreakSignal first and leave the handle alone when
// it is set. For a stream, reading and writing go through AwaitHandle, so the waiting is done in
// ppoll before the call itself. A break comes back as -1 with EINTR from reads and writes, and as
// ErrorBroken from the others.
bool BreakPending() {
  return BreakSignal != 0;
}

int AwaitHandle(int handle, bool writing) {
  sigset_t breaks;
  sigset_t previous;
  sigemptyset(&breaks);
  for (int signal : BreakSignals)
    sigaddset(&breaks, signal);
  // Blocked before the loop looks at BreakSignal: a break arriving after that look stays pending
  // until ppoll swaps in the previous mask, which then ends the wait with EINTR.
  sigprocmask(SIG_BLOCK, &breaks, &previous);
  pollfd wanted{handle, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
  // Another signal (a resize) ends the wait too; it goes on. A failing poll leaves the call
  // that follows to report.
  int ready = 0;
  while (!BreakSignal && ready == 0) {
    ready = ppoll(&wanted, 1, nullptr, &previous);
    if (ready < 0 && errno == EINTR) ready = 0;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return BreakSignal ? ErrorBroken : 0;
}

ssize_t ReadWaiting(int handle, uint8_t* bytes, size_t count, bool stream) {
  if (BreakSignal || (stream && AwaitHandle(handle, false) != 0)) {
    errno = EINTR;
    return -1;
  }
  return read(handle, bytes, count);
}

ssize_t WriteWaiting(int handle, const uint8_t* bytes, size_t count, bool stream) {
  if (BreakSignal || (stream && AwaitHandle(handle, true) != 0)) {
    errno = EINTR;
    return -1;
  }
  return write(handle, bytes, count);
}

int CloseWaiting(int handle) {
  if (BreakSignal) return ErrorBroken;
  int result = close(handle);
  if (result != 0 && errno == EINTR) return BreakSignal ? ErrorBroken : 0;
  return result == 0 ? 0 : errno;
}

int SyncWaiting(int handle, bool wholeSystem) {
  if (BreakSignal) return ErrorBroken;
  int result = 0;
  // Another signal's EINTR starts the sync again; a break is reported even if the sync itself
  // succeeded.
  do {
    result = wholeSystem ? syncfs(handle) : fsync(handle);
  } while (result != 0 && errno == EINTR && !BreakSignal);
  if (BreakSignal) return ErrorBroken;
  return result == 0 ? 0 : errno;
}
