// SPDX-License-Identifier: MIT
// File calls made again after a signal: one that comes during a call can make it fail with
// EINTR (a break signal, caught without SA_RESTART, and on NFS and FUSE any other). Calls that
// may wait for ever go through device/files/waiting.h instead, where a break ends them.
// close() is never repeated: the handle is gone whatever it says. Only device/ uses this
// header.
#pragma once

#include <cerrno>

template <typename Result, typename... Parameters, typename... Arguments>
Result Retried(Result (*call)(Parameters...), Arguments... arguments) {
  Result result;
  do {
    result = call(arguments...);
  } while (result < 0 && errno == EINTR);
  return result;
}
