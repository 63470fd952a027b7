// SPDX-License-Identifier: MIT
// The command-line run.
#include "shell/command_line.h"

#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "screen/main_screen.h"
#include "shell/coding_run.h"

namespace {

// Puts the four words of a command line into the main screen's widgets, then starts the run that
// reads them back from there. CommandLineFits has to hold first, or a cut word could name another
// file.
struct SwitchWord {
  const char* Word;
  bool Codes;
};

// Compared whole and case-sensitively; any other word codes.
constexpr SwitchWord SwitchWords[] = {{"+c", true}, {"+C", true}, {"-c", false}, {"-C", false}};

}  // namespace

bool SwitchCodes(const Str& word) {
  for (const SwitchWord& entry : SwitchWords)
    if (StrIs(word, entry.Word)) return entry.Codes;
  return true;
}

bool CommandLineFits() {
  // Measures the words themselves, not their Str copies; a word of exactly StrCapacity characters
  // still fits.
  for (int n = 1; n <= ParameterCount(); ++n)
    if (ParameterLength(n) > StrCapacity) return false;
  return true;
}

void ReportWrongCommandLine() {
  EndLine line = StartEndLine();
  // The count goes first: three words, one of them too long, are reported as a wrong count.
  AppendWords(line, CommandLineFits() || ParameterCount() != 4
                        ? "expected 4 words (+c|-c INPUT OUTPUT PASSWORD); see velmo --help"
                        : "a word is longer than 255 characters; see velmo --help");
  ReportAtEnd(line);
}

void RunCommandLine() {
  // The widgets are set before the run starts, because JobFromFields takes the direction, paths
  // and password from them.
  CodeModeBox.Checked = SwitchCodes(ParameterText(1));
  DrawCheckBox(CodeModeBox);
  InputPathField.Text = ParameterText(2);
  DrawPathField(InputPathField);
  OutputPathField.Text = ParameterText(3);
  DrawPathField(OutputPathField);
  MovePassword(PasswordEntry.Text);
  DrawPasswordField(PasswordEntry);
  RunCodingFromFields();
}
