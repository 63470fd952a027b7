// SPDX-License-Identifier: MIT
// The password from the terminal or from standard input, before the screen opens.
#include "device/terminal/password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "device/base/signal_flags.h"
#include "device/terminal/link.h"

namespace {

termios EchoSettings;
volatile sig_atomic_t EchoOff = 0;

extern "C" void GiveEchoBack(int) {
  if (EchoOff) tcsetattr(0, TCSAFLUSH, &EchoSettings);
  static const char LineEnd[] = "\n";
  if (write(2, LineEnd, 1) < 0) {
    // Nothing to be done in a handler.
  }
  _exit(255);
}

// One byte, going on after a signal; false at the end of input or on an error.
bool ReadOneByte(char& byte) {
  for (;;) {
    ssize_t count = read(0, &byte, 1);
    if (count == 1) return true;
    if (count < 0 && errno == EINTR) continue;
    return false;
  }
}

// Up to a line end or the end of input; one byte over the capacity says the line is too long.
PasswordRead ReadLine(Str& password) {
  char bytes[StrCapacity + 2];
  int length = 0;
  char byte = 0;
  while (length < StrCapacity + 1 && ReadOneByte(byte) && byte != '\n')
    bytes[length++] = byte;
  if (length > 0 && bytes[length - 1] == '\r') --length;
  PasswordRead result = length > StrCapacity ? PasswordRead::TooLong : PasswordRead::Read;
  password = StrOfBytes(reinterpret_cast<const uint8_t*>(bytes), length);
  explicit_bzero(bytes, sizeof bytes);
  return result;
}

}  // namespace

PasswordRead PromptPassword(const char* prompt, Str& password) {
  struct sigaction previous[BreakSignalCount];
  struct sigaction restore {};
  restore.sa_handler = GiveEchoBack;
  sigemptyset(&restore.sa_mask);
  for (int i = 0; i < BreakSignalCount; ++i)
    sigaction(BreakSignals[i], &restore, &previous[i]);
  bool settable = tcgetattr(0, &EchoSettings) == 0;
  if (settable) {
    termios quiet = EchoSettings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;  // the line end still shows, so the next prompt starts a line
    EchoOff = tcsetattr(0, TCSAFLUSH, &quiet) == 0;
  }
  // Only now: a password typed as soon as the prompt shows is neither echoed nor flushed.
  WriteAll(2, prompt, static_cast<int>(std::strlen(prompt)));
  PasswordRead result = ReadLine(password);
  if (EchoOff) tcsetattr(0, TCSAFLUSH, &EchoSettings);
  EchoOff = 0;
  for (int i = 0; i < BreakSignalCount; ++i)
    sigaction(BreakSignals[i], &previous[i], nullptr);
  return result;
}

PasswordRead ReadPasswordLine(Str& password) {
  return ReadLine(password);
}
