// SPDX-License-Identifier: MIT
// The coding run on the main screen: each stage of the job shown as it ends, then one step a
// pass with the bar, the Close button and one key answered between the steps.
//
// Sections: refusals; the passes; the run.
#include "shell/coding_run.h"

#include <string.h>

#include "coding/info_text.h"
#include "coding/messages.h"
#include "device/console/console.h"
#include "device/files/identity.h"
#include "device/files/streams.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"
#include "device/program/runtime_error.h"
#include "device/terminal/frames.h"
#include "device/terminal/window.h"
#include "device/text/keys.h"
#include "screen/info_panel.h"
#include "screen/main_screen.h"
#include "screen/run_view.h"
#include "screen/status_line.h"
#include "shell/exit_screen.h"
#include "shell/run_end.h"

namespace {

JobFiles Files;
uint8_t RunKey = 0;  // the latest key read during the loop; Esc cancels the run

// ---- Refusals -----------------------------------------------------------------------------

// Where a refusal shows: a message in the status line, or one in the output field in place of
// its path (noted after the end, as the field changes).
struct RefusalShown {
  Refusal Why;
  RunEnd End;
  const char* Status;
  const char* Field;
};

constexpr RefusalShown RefusalsShown[] = {
    {Refusal::CannotRead, RunEnd::CannotRead, CannotReadMessage, nullptr},
    {Refusal::Empty, RunEnd::Empty, nullptr, nullptr},
    {Refusal::AlreadyCoded, RunEnd::AlreadyCoded, AlreadyCodedMessage, nullptr},
    {Refusal::NotCoded, RunEnd::NotCoded, NotCodedMessage, nullptr},
    {Refusal::SameFile, RunEnd::SameFile, nullptr, CannotWriteMessage},
    {Refusal::SameOpenFile, RunEnd::SameFile, nullptr, CannotWriteMessage},
    {Refusal::CannotWrite, RunEnd::CannotWrite, nullptr, CannotWriteMessage},
    {Refusal::NoPassword, RunEnd::NoPassword, NoPasswordMessage, nullptr},
};

// A failing file call ends the program with its runtime error, at the cursor.
void EndOnFatal(const JobOutcome& outcome) {
  if (outcome.End == JobEnd::Fatal) EndWithRuntimeError(outcome.ErrorCode);
}

void ShowRefusal(const CodingJob& job, Refusal why) {
  for (const RefusalShown& shown : RefusalsShown) {
    if (shown.Why != why) continue;
    if (shown.Status != nullptr) ShowStatusMessage(shown.Status);
    NoteRunEnd(shown.End, job, Files);
    if (shown.Field != nullptr) ShowOutputRefused(shown.Field);
  }
}

// A refused run shows why and lets its files go: an output opened already goes first, while
// what came before shows, since dropping it takes the system a while.
JobOutcome Refuse(CodingJob& job, const JobOutcome& outcome) {
  EndOnFatal(outcome);
  if (outcome.Why == Refusal::SameOpenFile) {
    PresentNow();
    EndOnFatal(DropRefusedOutput(job, Files));
  }
  ShowRefusal(job, outcome.Why);
  if (outcome.Why != Refusal::CannotRead) EndOnFatal(CloseRefusedInput(job, Files));
  return outcome;
}

// ---- The passes ---------------------------------------------------------------------------

// Everything a pass does after its step: the Close button, one key. An end asked for under the
// small-window notice cancels the run as Esc does. The program's end puts what the output holds
// so far in place, once the exit screen shows.
bool PassAnswered(const CodingJob& job) {
  if (PollCloseDuringRun()) {
    NoteRunEnd(RunEnd::Stopped, job, Files);
    ShowExitScreen();
  }
  if (KeyWaiting()) RunKey = ReadKeyCode();
  SetBackground(7);
  if (!AwaitInput()) RunKey = KeyEsc;
  return RunKey != KeyEsc;
}

// One step a pass until the job has nothing left to do or Esc. The bar is drawn only past
// its last quiet position.
void RunPasses(CodingJob& job) {
  RunKey = 0;
  for (;;) {
    JobOutcome failure{};
    Step step = StepJob(job, Files, failure);
    if (step == Step::InputAtEnd) return;
    if (step == Step::Failed) EndOnFatal(failure);
    if (step == Step::BytePass && job.Done > job.QuietUntil)
      job.QuietUntil = ShowRunProgress(job.Info.SizeKnown, job.Total, job.Done);
    if (!PassAnswered(job)) return;
  }
}

// A cancelled run drops its output, and the user's file of that name, if any, stays as it was.
// The cancel shows first: dropping a large output takes the system a while. A completed one is
// put in place before its outcome shows, so that a failure there is never shown as a success;
// the file it replaced is let go once the outcome shows.
JobOutcome FinishRun(CodingJob& job) {
  PlaceStatusLine();
  if (RunKey == KeyEsc) {
    NoteRunEnd(RunEnd::Cancelled, job, Files);
    ShowRunCancelled(CancelledMessage);
    PresentNow();
    JobOutcome cancelled = CancelJob(job, Files);
    EndOnFatal(cancelled);
    return cancelled;
  }
  JobOutcome completed = CompleteJob(job, Files);
  EndOnFatal(completed);
  NoteRunEnd(RunEnd::Completed, job, Files);
  ShowRunCompleted(job.Info.SizeKnown, job.Done, CompletedMessage);
  if (ReplacedFileHeld()) PresentNow();  // the outcome shows while the system frees the file
  ReleaseReplacedFile();
  return completed;
}

// A command-line run ends with this run, so the password's characters go once the mask is
// made; the masked field keeps its length, so it draws as before.
void ForgetCommandLinePassword() {
  if (ParameterCount() == 4) explicit_bzero(PasswordEntry.Text.Chars, StrCapacity);
}

}  // namespace

// ---- The run ------------------------------------------------------------------------------

CodingJob JobFromFields() {
  CodingJob job{};
  job.Codes = CodeMode();
  job.InputPath = InputPathField.Text;
  job.OutputPath = OutputPathField.Text;
  job.Password = PasswordEntry.Text;
  return job;
}

const JobFiles& CodingRunFiles() {
  return Files;
}

JobOutcome RunCoding(CodingJob& job) {
  // Nothing but coded bytes goes to standard output, however the run ends.
  if (IsStandardOutput(job.OutputPath)) WithholdFinalScreen();
  // From the status line at column 7 of row 42 to the bar's percentage.
  KeepInView(7, 42, RunProgress.PercentX + 4, RunProgress.Y);
  JobOutcome outcome = ReadInputInfo(job, Files);
  if (job.Info.Read) ShowInfoPanel(InfoLinesOf(job.InputPath, job.Info).Lines);
  if (outcome.End == JobEnd::Going) outcome = CheckInputNotEmpty(job, Files);
  if (outcome.End != JobEnd::Going) return Refuse(job, outcome);
  ShowRunStart(job.Codes ? CodingMessage : DecodingMessage, job.Total);
  outcome = PrepareJob(job, Files);
  explicit_bzero(&job.Password, sizeof job.Password);
  if (outcome.End != JobEnd::Going) return Refuse(job, outcome);
  ForgetCommandLinePassword();
  RunPasses(job);
  outcome = FinishRun(job);
  // A session started with the four words ends with the first run that reaches its loop, from
  // the command line or, after a refused one, from the main screen.
  if (ParameterCount() == 4) ShowExitScreen();
  return outcome;
}

JobOutcome RunCodingFromFields() {
  CodingJob job = JobFromFields();
  return RunCoding(job);
}
