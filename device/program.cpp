// The program's end and its parameters.
//
// Sections: the command line; starting; the ends.
#include "device/program.h"

#include <unistd.h>

#include <cstring>

#include "device/console.h"
#include "device/files.h"
#include "device/input.h"
#include "device/pacing.h"
#include "device/report.h"
#include "device/terminal.h"
#include "device/wait.h"

// ---- The command line ---------------------------------------------------------------------

// The shell has already split the words; each argument stays one word, blanks and all.
static int ArgumentCount = 0;
static char** Arguments = nullptr;

// The password of a command-line run, kept here once it is wiped from the argument list.
constexpr int PasswordWord = 4;
static Str PasswordText;
static int PasswordLength = 0;

// The argument list is what ps and /proc/PID/cmdline show to every user, so the password is
// overwritten there at once; with zero bytes, which hide its length too.
void SetParameters(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  if (ParameterCount() != PasswordWord) return;
  char* word = argv[PasswordWord];
  size_t length = std::strlen(word);
  PasswordText = StrOf(word);
  PasswordLength = static_cast<int>(length);
  std::memset(word, 0, length);
}

int ParameterCount() {
  return ArgumentCount > 1 ? ArgumentCount - 1 : 0;
}

Str ParameterText(int n) {
  if (n < 1 || n > ParameterCount()) return Str{};
  if (n == PasswordWord && ParameterCount() == PasswordWord) return PasswordText;
  return StrOf(Arguments[n]);
}

void SetPasswordWord(const Str& password) {
  PasswordText = password;
  PasswordLength = password.Length;
}

int ParameterLength(int n) {
  if (n < 1 || n > ParameterCount()) return 0;
  if (n == PasswordWord && ParameterCount() == PasswordWord) return PasswordLength;
  return static_cast<int>(std::strlen(Arguments[n]));
}

// ---- Starting -----------------------------------------------------------------------------

void StartDevices() {
  OpenTerminal();
}

// ---- The ends -----------------------------------------------------------------------------

static bool OutputsKept = false;

void KeepOutputsAtEnd() {
  OutputsKept = true;
}

void EndProgram(int exitCode) {
  // The last screen shows before the outputs are put in place, which can take a while after a
  // large run, so that the end answers at once.
  PresentNow();
  bool keep = exitCode == 0 || OutputsKept;
  OutputsKept = false;  // a failure while placing them ends with its own code and drops them
  if (keep) {
    CloseOpenOutputs();
  } else {
    DropOutputsNow();
  }
  CloseTerminal();
  WriteEndReport();
  _exit(exitCode);  // a replaced file still held goes with the process
}

void RunBreak() {
  BreakSignal = 0;
  BreakRunning = 1;
  DiscardKeys(TerminalInput);
  WriteChar(94);
  WriteChar(67);
  WriteChar(13);
  WriteChar(10);
  EndProgram(255);
}

void LeaveFromHandler() {
  DropOutputsNow();
  HandBackTerminal();
}
