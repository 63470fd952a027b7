// SPDX-License-Identifier: MIT
// The coding run: the checks before anything is written, then the byte loop.
//
// Sections: messages; checks; progress; the loop; the run.
#include "coding/coding_run.h"

#include <string.h>

#include "coding/file_info.h"
#include "coding/password_key.h"
#include "coding/run_report.h"
#include "device/console.h"
#include "device/file_identity.h"
#include "device/keys.h"
#include "device/mouse.h"
#include "device/pacing.h"
#include "device/program.h"
#include "device/program/runtime_error.h"
#include "device/report.h"
#include "screen/exit_screen.h"
#include "screen/main_screen.h"
#include "screen/status_line.h"

FileVar OutputFile;
uint8_t RunKey = 0;

namespace {

// A file call that fails takes the fatal path at once.
inline uint8_t InputByte() {
  uint8_t byte = 0;
  if (int code = ReadByte(InputFile, byte)) EndWithRuntimeError(code);
  return byte;
}

inline void OutputByte(uint8_t byte) {
  if (int code = WriteByte(OutputFile, byte)) EndWithRuntimeError(code);
}

inline bool InputAtEnd() {
  bool atEnd = true;
  if (int code = AtEndOfFile(InputFile, atEnd)) EndWithRuntimeError(code);
  return atEnd;
}

void CloseChecked(FileVar& file) {
  if (int code = CloseFile(file)) EndWithRuntimeError(code);
}

// ---- Messages -----------------------------------------------------------------------------

constexpr const char* CodingMessage = "Kodowanie...         ";
constexpr const char* DecodingMessage = "Dekodowanie...       ";
constexpr const char* AlreadyCodedMessage = "\"INPUT FILE IS ALREADY CODED\"";
constexpr const char* NotCodedMessage = "\"INPUT FILE ISN`T CODED\"";
constexpr const char* CannotWriteMessage = "\"CAN`T WRITE TO FILE\"";
constexpr const char* NoPasswordMessage = "Nie wpisano hasla.";
constexpr const char* CompletedMessage = "Zakonczono pomyslnie ";
constexpr const char* CancelledMessage = "Anulowano            ";

// ---- Checks -------------------------------------------------------------------------------

// The input stays open from the Info panel to the run's end, so it is opened once, and from
// the Info panel on a failing file operation is fatal. The first three bytes (fewer in a
// shorter file) against the signature; the loop reads them again.
bool InputCarriesSignature() {
  uint8_t head[3];
  int count = 0;
  while (count < 3 && !InputAtEnd())
    head[count++] = InputByte();
  if (int code = ReadFromStart(InputFile)) EndWithRuntimeError(code);
  return CarriesSignature(head, count);
}

// A coded input must not be coded again, and only a coded one can be decoded.
bool SignatureRuleHolds() {
  bool coded = InputCarriesSignature();
  if (CodeMode() != coded) return true;
  ShowStatusMessage(coded ? AlreadyCodedMessage : NotCodedMessage);
  NoteRunEnd(coded ? RunEnd::AlreadyCoded : RunEnd::NotCoded);
  return false;
}

// A size the system gives is the input's size; an input without one is empty only when its
// first read gives nothing.
bool InputIsEmpty() {
  if (SourceSizeKnown) return false;
  bool empty = InputAtEnd();
  if (empty) NoteRunEnd(RunEnd::Empty);
  return empty;
}

// The message takes the place of the path in the output field.
bool RefuseOutput() {
  OutputPathField.Text = StrOf(CannotWriteMessage);
  DrawPathField(OutputPathField);
  return false;
}

// Creating an output that is the input (by its name or through a link, standard output among
// them) would empty or overwrite the source before it is read, so it is refused like an output
// that cannot be created.
bool OutputIsNotInput() {
  BindFile(OutputFile, OutputPathField.Text);
  if (!SameFile(InputFile, OutputFile)) return true;
  NoteRunEnd(RunEnd::SameFile);
  return RefuseOutput();
}

bool CreateOutput() {
  if (CreateFile(OutputFile) == 0) return true;
  NoteRunEnd(RunEnd::CannotWrite);
  return RefuseOutput();
}

// The same test on the open files, which no alias of a name can pass: the output replaces
// the input only once it is read, but a run that would do so is refused all the same.
bool OpenOutputIsNotInput() {
  if (!SameOpenFile(InputFile, OutputFile)) return true;
  PresentNow();  // what came before shows while the system drops the file's pages
  if (int code = DiscardFile(OutputFile)) EndWithRuntimeError(code);
  NoteRunEnd(RunEnd::SameFile);
  return RefuseOutput();
}

// Checked before the output is created, so that a forgotten password empties no file.
bool PasswordGiven() {
  if (PasswordEntry.Text.Length != 0) return true;
  StatusLine.Text = StrOf(NoPasswordMessage);
  StatusLine.Color = 128;
  DrawLabel(StatusLine);
  NoteRunEnd(RunEnd::NoPassword);
  return false;
}

// The mask is all the run needs of the password: the key goes at once, and so, in a
// command-line run (which ends with this run), do the password's characters; the masked field
// keeps its length, so it draws as before.
uint8_t DeriveMask() {
  int32_t key = PasswordKey(PasswordEntry.Text);
  uint8_t mask = MaskByte(key);
  explicit_bzero(&key, sizeof key);
  if (ParameterCount() == 4) explicit_bzero(PasswordEntry.Text.Chars, StrCapacity);
  return mask;
}

// ---- Progress -----------------------------------------------------------------------------

// DrawProgressBar draws nothing up to the bar's last quiet position, so the loop calls it only
// past that.
int64_t ProgressQuietUntil = 0;

// An input of unknown size starts the bar on this total, which doubles each time the bar is
// full, so that the bar moves from half to full again and again until the input ends.
constexpr int64_t FirstUnknownTotal = 1 << 16;

inline void AdvanceProgress() {
  if (++RunProgress.Position <= ProgressQuietUntil) return;
  if (!SourceSizeKnown && RunProgress.Position > RunProgress.Total) RunProgress.Total *= 2;
  DrawProgressBar(RunProgress);
  ProgressQuietUntil = LastQuietPosition(RunProgress);
  if (!SourceSizeKnown && ProgressQuietUntil > RunProgress.Total)
    ProgressQuietUntil = RunProgress.Total;
}

// An input of unknown size ends with the bar full at what it held.
void ShowAllRead() {
  if (SourceSizeKnown || RunProgress.Position == 0) return;
  RunProgress.Total = RunProgress.Position;
  DrawProgressBar(RunProgress);
}

// The checks with the input open, up to the output's creation.
bool RunMayStart() {
  if (InputIsEmpty()) return false;
  ShowStatusMessage(CodeMode() ? CodingMessage : DecodingMessage);
  RunProgress.Total = SourceSizeKnown ? SourceSize : FirstUnknownTotal;
  RunProgress.Position = 0;
  DrawProgressBar(RunProgress);
  return SignatureRuleHolds() && OutputIsNotInput() && PasswordGiven() && CreateOutput() &&
         OpenOutputIsNotInput();
}

// ---- The loop -----------------------------------------------------------------------------

// The input first: once the output is in place nothing may fail any more.
void CloseRunFiles() {
  if (InputFile.Open) CloseChecked(InputFile);
  if (OutputFile.Open) CloseChecked(OutputFile);
}

// The Close button answers one column further right and one row further down than its frame.
inline void PollCloseButton() {
  PushButton& close = CloseButton;
  uint16_t right = static_cast<uint16_t>(close.X + close.Width + 1);
  uint16_t bottom = static_cast<uint16_t>(close.Y + close.Height + 1);
  uint16_t left = static_cast<uint16_t>(close.X);
  uint16_t top = static_cast<uint16_t>(close.Y);
  bool over = MouseOver(left, top, right, bottom);
  close.Color = over ? 12 : 15;
  DrawBlueButton(close);
  // A click needs the pointer over the button, so the click test is asked only then. The
  // program's end puts what the output holds so far in place, once the exit screen shows.
  if (over && MouseClicked(left, top, right, bottom, 1)) {
    NoteRunEnd(RunEnd::Stopped);
    ShowExitScreen();
  }
}

// Everything a pass does after its data step but the end test: the Close button, one key.
// An end asked for under the small-window notice cancels the run as Esc does.
inline bool PassAnswered() {
  PollCloseButton();
  if (KeyWaiting()) RunKey = ReadKeyCode();
  SetBackground(7);
  if (!AwaitInput()) RunKey = KeyEsc;
  return RunKey != KeyEsc;
}

inline bool PassGoesOn() {
  return PassAnswered() && !InputAtEnd();
}

inline void MaskOneByte(uint8_t mask) {
  OutputByte(TransformByte(InputByte(), mask));
  AdvanceProgress();
}

// Passes that can only repeat the one just made. The pointer and the keys change only at a
// pass's end, and a run's pass ends read the terminal by the clock, at most once in some
// hundreds of microseconds, far longer than a block takes; so each of these would redraw the
// Close button as it stands, click nothing and read no key. The bar stays quiet; the input
// holds a byte beyond them, so none ends the loop; and the output has room for them. They
// handle one byte each, as a block.
int64_t QuietPasses() {
  int64_t passes = static_cast<int64_t>(BytesBuffered(InputFile)) - 1;
  int64_t output = RoomBuffered(OutputFile);
  int64_t progress = ProgressQuietUntil - RunProgress.Position;
  if (output < passes) passes = output;
  if (progress < passes) passes = progress;
  return passes;
}

void MaskQuietPasses(uint8_t mask) {
  int64_t passes = QuietPasses();
  if (passes <= 0) return;
  uint32_t count = static_cast<uint32_t>(passes);
  TransformBlock(NextBuffered(InputFile), NextBuffered(OutputFile), count, mask);
  MoveOnBuffered(InputFile, count);
  MoveOnBuffered(OutputFile, count);
  RunProgress.Position += passes;
}

// Coding writes the signature on its first pass; decoding drops it on its first three, which
// count on the bar without drawing it.
void SignaturePass() {
  if (CodeMode()) {
    for (uint8_t letter : Signature)
      OutputByte(letter);
    return;
  }
  InputByte();
  ++RunProgress.Position;
}

// One byte a pass, the signature's passes first.
void RunLoop(uint8_t mask) {
  int signaturePasses = CodeMode() ? 1 : 3;
  for (int pass = 1; pass <= signaturePasses; ++pass) {
    SignaturePass();
    if (!PassGoesOn()) return;
  }
  ProgressQuietUntil = RunProgress.Position;
  for (;;) {
    MaskOneByte(mask);
    if (!PassGoesOn()) return;
    MaskQuietPasses(mask);
  }
}

// The output's last windows go to the device one at a time once the input is read, Esc and
// Close answering between them, so that putting it in place waits for little.
void DrainOutput() {
  while (RunKey != KeyEsc && WriteBackPending(OutputFile)) {
    if (int code = SettleWriteBack(OutputFile)) EndWithRuntimeError(code);
    PassAnswered();
  }
}

// A cancelled run drops its output, and the user's file of that name, if any, stays as it was.
// The cancel is drawn first: dropping a large output takes the system a while. A completed one
// is put in place before its outcome is drawn, so that a failure there is never shown as a
// success; the file it replaced is let go once the outcome shows.
void FinishRun() {
  PlaceStatusLine();
  if (RunKey == KeyEsc) {
    NoteRunEnd(RunEnd::Cancelled);
    StatusLine.Text = StrOf(CancelledMessage);
    RunProgress.Position = 0;
    DrawProgressBar(RunProgress);
    DrawLabel(StatusLine);
    PresentNow();  // what came before shows while the system drops the file's pages
    if (int code = DiscardFile(OutputFile)) EndWithRuntimeError(code);
    CloseRunFiles();
  } else {
    CloseRunFiles();
    NoteRunEnd(RunEnd::Completed);
    ShowAllRead();
    StatusLine.Text = StrOf(CompletedMessage);
    DrawLabel(StatusLine);
    if (ReplacedFileHeld()) PresentNow();
    ReleaseReplacedFile();
  }
  if (ParameterCount() == 4) ShowExitScreen();
}

}  // namespace

bool CodeMode() {
  return CodeModeBox.Checked;
}

// ---- The run ------------------------------------------------------------------------------

void RunCoding() {
  // Nothing but coded bytes goes to standard output, however the run ends.
  if (IsStandardOutput(OutputPathField.Text)) WithholdFinalScreen();
  // From the status line at column 7 of row 42 to the bar's percentage.
  KeepInView(7, 42, RunProgress.PercentX + 4, RunProgress.Y);
  if (!ShowFileInfo(InputPathField.Text)) {
    NoteRunEnd(RunEnd::CannotRead);
    return;
  }
  if (!RunMayStart()) {
    CloseChecked(InputFile);
    return;
  }
  RunKey = 0;
  RunLoop(DeriveMask());
  DrainOutput();
  FinishRun();
}
