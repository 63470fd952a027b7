// SPDX-License-Identifier: MIT
// The words "-" of a command-line run.
#include "shell/command_words.h"

#include <string.h>

#include "device/files/identity.h"
#include "device/files/streams.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "device/terminal/password_prompt.h"
#include "shell/command_line.h"
#include "shell/exit_codes.h"

namespace {

// Settles the "-" words while the plain terminal is still there, as main calls this before
// StartDevices. A password read here takes the place of its "-", so RunCommandLine later finds an
// ordinary fourth word. The refusals come before the reading, so nobody types a password for a run
// that cannot start.
constexpr int InputWord = 2;
constexpr int OutputWord = 3;
constexpr int PasswordWord = 4;

constexpr char PasswordPrompt[] = "Password: ";
constexpr char AgainPrompt[] = "Password again: ";
constexpr char TooLong[] = "the password is longer than 255 characters";

bool WordIsDash(int n) {
  return IsDash(ParameterText(n));
}

[[noreturn]] void EndWith(const char* words, int exitCode) {
  EndLine line = StartEndLine();
  AppendWords(line, words);
  ReportAtEnd(line);
  EndProgram(exitCode);
}

// explicit_bzero, because a compiler may drop a plain memset on a value that is not read again.
void Forget(Str& password) {
  explicit_bzero(&password, sizeof password);
}

// At a terminal: without echo, twice when coding, as coding tools ask for a new password.
Str AskForPassword(bool coding) {
  Str password{};
  Str again{};
  bool tooLong = PromptPassword(PasswordPrompt, password) == PasswordRead::TooLong;
  // A first entry that is too long skips the second prompt.
  if (!tooLong && coding) tooLong = PromptPassword(AgainPrompt, again) == PasswordRead::TooLong;
  bool differ = coding && !SameStr(password, again);
  // Wiped ahead of the two endings below, since EndWith does not return.
  Forget(again);
  // Tested before differ: after a skipped second prompt the two may differ as well, and the length
  // is the real cause.
  if (tooLong) EndWith(TooLong, WrongCommandLineExitCode);
  if (differ) EndWith("the passwords do not match", RefusedExitCode);
  return password;
}

Str ReadPassword(bool coding) {
  // Without a terminal one line is read, with no prompt and no second entry, even when coding.
  if (StandardInputIsTerminal()) return AskForPassword(coding);
  Str password{};
  if (ReadPasswordLine(password) == PasswordRead::TooLong)
    EndWith(TooLong, WrongCommandLineExitCode);
  return password;
}

}  // namespace

void TakeCommandWords() {
  if (ParameterCount() != 4) return;
  // The coded bytes alone go to standard output, whatever ends the program, the usage of a
  // wrong command line too.
  if (IsStandardOutput(ParameterText(OutputWord))) WithholdFinalScreen();
  // Not refused here: ReportWrongCommandLine has the words for it.
  if (!CommandLineFits()) return;
  if (WordIsDash(InputWord) && WordIsDash(PasswordWord))
    EndWith("the input and the password cannot both come from standard input",
            WrongCommandLineExitCode);
  if (WordIsDash(OutputWord) && StandardOutputIsTerminal())
    EndWith("standard output is a terminal: coded bytes are not for a screen", RefusedExitCode);
  if (WordIsDash(InputWord) && StandardInputIsTerminal())
    EndWith("standard input is a terminal: give the input through a pipe or by its name",
            RefusedExitCode);
  if (!WordIsDash(PasswordWord)) return;
  // The first word decides the prompts: "+c" asks twice at a terminal, "-c" once.
  Str password = ReadPassword(SwitchCodes(ParameterText(1)));
  SetPasswordWord(password);
  Forget(password);
}
