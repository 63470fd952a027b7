// SPDX-License-Identifier: MIT
// The link to the terminal, and the one write every byte to it goes through.
#include "device/terminal/link.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

// Filled in by the terminal's opening; the handlers read it to hand the terminal back.
TerminalLink Link = {};
// Set by taking the terminal, cleared by handing it back, in handlers too.
volatile sig_atomic_t TerminalTaken = 0;

bool WriteAll(int fd, const char* bytes, int count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, static_cast<size_t>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        if (poll(&out, 1, 1000) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    bytes += written;
    count -= static_cast<int>(written);
  }
  return true;
}
