// SPDX-License-Identifier: MIT
// The program's end and its parameters.
//
// Sections: the command line; starting; the ends.
#include "device/program/program.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "device/files/files.h"
#include "device/files/streams.h"
#include "device/program/report.h"
#include "device/program/runtime_error.h"
#include "device/program/signals.h"
#include "device/terminal/frames.h"
#include "device/terminal/terminal.h"

// ---- Secrets ------------------------------------------------------------------------------

// The places that hold a password: kept out of core dumps and wiped at every end.
struct SecretArea {
  void* Bytes;
  size_t Size;
};
constexpr int MaxSecrets = 4;
static SecretArea Secrets[MaxSecrets];

void KeepSecret(void* bytes, size_t size) {
  int free = -1;
  for (int i = MaxSecrets - 1; i >= 0; --i) {
    if (Secrets[i].Bytes == bytes) return;
    if (Secrets[i].Bytes == nullptr) free = i;
  }
  if (free < 0) return;
  Secrets[free] = SecretArea{bytes, size};
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t start = reinterpret_cast<uintptr_t>(bytes) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + size + page - 1) & ~(page - 1);
  if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTDUMP) != 0) {
    // Not dumpable at all in any case (see SetParameters).
  }
}

void WipeSecrets() {
  for (const SecretArea& area : Secrets)
    if (area.Bytes != nullptr) explicit_bzero(area.Bytes, area.Size);
}

// ---- The command line ---------------------------------------------------------------------

// The shell has already split the words; each argument stays one word, blanks and all.
static int ArgumentCount = 0;
static char** Arguments = nullptr;

// The password of a command-line run, kept here once it is wiped from the argument list.
constexpr int PasswordWord = 4;
static Str PasswordText;
static int PasswordLength = 0;

// The argument list is what ps and /proc/PID/cmdline show to every user, so the password is
// overwritten there at once, with zero bytes; the argument area keeps its size, so the
// password's length stays readable there. The process is made undumpable first: neither a core
// dump nor a debugger or /proc/PID/mem of its own user can read the password from its memory.
void SetParameters(int argc, char** argv) {
  if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    // Kept as it was; the password is wiped all the same.
  }
  ArgumentCount = argc;
  Arguments = argv;
  if (ParameterCount() != PasswordWord) return;
  KeepSecret(&PasswordText, sizeof PasswordText);
  char* word = argv[PasswordWord];
  size_t length = std::strlen(word);
  size_t kept = length < StrCapacity ? length : StrCapacity;
  std::memcpy(PasswordText.Chars, word, kept);  // no copy on the way
  PasswordText.Length = static_cast<uint8_t>(kept);
  PasswordLength = static_cast<int>(length);
  explicit_bzero(word, length);
}

void MovePassword(Str& to) {
  to.Length = PasswordText.Length;
  std::memcpy(to.Chars, PasswordText.Chars, sizeof to.Chars);
  explicit_bzero(&PasswordText, sizeof PasswordText);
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

// A session with words talks to the terminal only once it shows it will use the answers.
void StartDevices() {
  OpenTerminal(ParameterCount() == 0 ? TerminalTalk::AtOnce : TerminalTalk::WhenUsed);
}

static void CloseAtExit() {
  CloseTerminal();
}

// The handlers go in before the terminal is taken, so that no signal finds it taken without
// them.
static void TakePreparedTerminal() {
  InstallSignalHandlers();
  std::atexit(CloseAtExit);
  TakeTerminalAtStart();
}

void OpenTerminal(TerminalTalk talk) {
  if (PrepareTerminal(talk)) TakePreparedTerminal();
}

void OpenTerminalOnPipesForTests(int inputFd, int outputFd) {
  if (PrepareTerminalOnPipesForTests(inputFd, outputFd)) TakePreparedTerminal();
}

void CloseTerminal() {
  if (!MarkTerminalClosed()) return;
  BlockSignals();
  HandBackTerminal();
  if (FinalScreenWithheld()) return;  // standard output holds the coded bytes
  PrintFinalScreen();
}

// ---- The ends -----------------------------------------------------------------------------

static bool OutputsKept = false;

void KeepOutputsAtEnd() {
  OutputsKept = true;
}

void EndProgram(int exitCode) {
  WipeSecrets();
  bool keep = exitCode == 0 || OutputsKept;
  // The last screen is written once, after the hand-back, so that a terminal without an
  // alternate screen shows it once; but dropping a large output takes the system a while, so
  // then it shows first, and the end answers at once.
  if (!keep && OutputsOpen()) PresentNow();
  OutputsKept = false;  // a failure while placing them ends with its own code and drops them
  if (keep) {
    int code = CloseOpenOutputs();
    if (code != 0) EndWithRuntimeError(code);
  } else {
    DropOutputsNow();
  }
  CloseTerminal();
  WriteEndReport();
  _exit(exitCode);  // a replaced file still held goes with the process
}

void LeaveFromHandler() {
  WipeSecrets();
  DropOutputsNow();
  HandBackTerminal();
}
