// SPDX-License-Identifier: MIT
// A coding run as a job: what it is asked for, what it has found and done so far, and the
// stages and steps that take it from the input's opening to its outcome. The job draws
// nothing and ends nothing: every stage and step says how it went, and its caller shows it.
#pragma once

#include <cstdint>

#include "device/files/failure.h"
#include "device/files/files.h"
#include "device/text/str.h"

// What the opened input told about itself, for the Info panel and the progress bar.
struct InputFacts {
  bool Read;       // the facts below were read
  bool Stream;     // read once to its end: no size is known before it
  bool SizeKnown;  // Size is the input's size: a regular file that is not empty
  int64_t Size;
  uint16_t Attributes;
  uint32_t TimeStamp, DateStamp;  // the stamp as each of the two lines read it
};

struct CodingJob {
  // What the caller asks for: from the fields, or from a command line's words.
  bool Codes;
  Str InputPath, OutputPath;
  Str Password;  // wiped once the mask is made
  // Reported as the run goes: the caller reads these, nothing reads a widget back.
  InputFacts Info;
  int64_t Total;       // what the bar counts as whole: the size, or a guess that doubles
  int64_t Done;        // input bytes taken, the signature's among them when decoding
  int64_t QuietUntil;  // the bar shows nothing new up to here; the caller moves it on
  bool OutputDirect;   // the output is written straight to a device, a pipe or a terminal
  // The run's own.
  uint8_t Mask;
  uint8_t SignaturePassesLeft;
  bool Stepped;
  bool InputEnded;
};

// The run's two files. Each holds a large buffer, so they live in static storage.
struct JobFiles {
  FileVar Input, Output;
};

enum class JobEnd : uint8_t { Going, Completed, Refused, Cancelled, Fatal };
enum class Refusal : uint8_t {
  None,
  CannotRead,
  Empty,
  AlreadyCoded,
  NotCoded,
  SameFile,      // the output's name leads to the input
  SameOpenFile,  // the opened output replaces or writes the opened input; it is still open
  CannotWrite,
  NoPassword,
};
struct JobOutcome {
  JobEnd End;
  Refusal Why;
  int ErrorCode;  // Fatal: the file call's error code
  FileOperation Where;
};

// Opens the input (anew, a kept stream let go) and reads its facts into job.Info; the input
// stays open for the run. Refused CannotRead when it cannot be opened.
JobOutcome ReadInputInfo(CodingJob& job, JobFiles& files);
// An input without a known size is empty when its first read gives nothing: Refused Empty.
// Otherwise the bar's Total and Done are set for the run's start.
JobOutcome CheckInputNotEmpty(CodingJob& job, JobFiles& files);
// The checks before the output's creation, the creation, the check on the opened files, and
// the mask. Refused with the first check that fails (the input still open; the output too on
// SameOpenFile), else Going with the job ready to step.
JobOutcome PrepareJob(CodingJob& job, JobFiles& files);

enum class Step : uint8_t {
  SignaturePass,  // the signature written or one of its bytes dropped
  BytePass,       // one byte masked, after a block of them perhaps: the bar may move
  DrainPass,      // the input is read; a window of the output went to the device
  InputAtEnd,     // nothing is left to do: the job may be completed
  Failed,         // a file call failed: the outcome says which
};
// One pass of the run: the end test (but on the first pass), the block of passes that can
// only repeat the one before, then one signature pass or one byte; once the input is read,
// the output's last windows one at a time.
Step StepJob(CodingJob& job, JobFiles& files, JobOutcome& failure);

// The input closed, then the output put in place.
JobOutcome CompleteJob(CodingJob& job, JobFiles& files);
// The output dropped (whatever it replaces stays as it was), then the input closed.
JobOutcome CancelJob(CodingJob& job, JobFiles& files);
// A refused job: its output (open only on SameOpenFile) dropped, and its input closed.
JobOutcome DropRefusedOutput(CodingJob& job, JobFiles& files);
JobOutcome CloseRefusedInput(CodingJob& job, JobFiles& files);
