// SPDX-License-Identifier: MIT
// How a run ended, for a session started with the four words: a script reads it as the exit
// code and one line on standard error. Runs of a session started without words report nothing.
#pragma once

#include <cstdint>

#include "coding/coding_job.h"

enum class RunEnd : uint8_t {
  CannotRead,
  Empty,
  AlreadyCoded,
  NotCoded,
  SameFile,
  CannotWrite,
  NoPassword,
  Completed,
  Cancelled,  // Esc: called before the output is dropped
  Stopped,    // a click on Close: the output keeps what it holds so far
};

// A completed run leaves exit code 0 and no line; every other end, exit code 1 and its line
// (the latest one counts). A stopped run's output is put in place at the program's end.
void NoteRunEnd(RunEnd end, const CodingJob& job, const JobFiles& files);
