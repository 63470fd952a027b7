// SPDX-License-Identifier: MIT
// The line on standard error for the end of a run.
#include "shell/run_end.h"

#include "coding/password_key.h"
#include "device/files/failure.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "device/program/report.h"

namespace {

struct NamedEnd {
  RunEnd End;
  bool Output;  // the name is the output's, else the input's
  const char* Before;
  const char* After;
};

// Ends told by a name and a few words.
constexpr NamedEnd NamedEnds[] = {
    {RunEnd::Empty, false, "", " is empty; nothing was written"},
    {RunEnd::AlreadyCoded, false, "", " is already coded"},
    {RunEnd::NotCoded, false, "", " is not coded"},
    {RunEnd::SameFile, false, "", " is both the input and the output"},
    {RunEnd::Cancelled, true, "cancelled with Esc; ", " was not written"},
};

// The bytes the output holds: the signature and the masked bytes when coding, the masked bytes
// alone when decoding.
int64_t OutputBytes(bool codes, int64_t inputBytes) {
  constexpr int64_t signature = sizeof Signature;
  if (codes) return inputBytes + signature;
  return inputBytes > signature ? inputBytes - signature : 0;
}

void AppendStopped(EndLine& line, const CodingJob& job, const JobFiles& files) {
  AppendWords(line, "stopped with Close; ");
  AppendName(line, files.Output.Path);
  AppendWords(line, " holds ");
  int64_t read = job.Done;
  AppendNumber(line, OutputBytes(job.Codes, read));
  if (job.Info.SizeKnown && read <= job.Info.Size) {
    AppendWords(line, " of ");
    AppendNumber(line, OutputBytes(job.Codes, job.Info.Size));
    AppendWords(line, " bytes");
  } else {
    AppendWords(line, " bytes; the input was not read to its end");
  }
}

// An output written straight to a device or a pipe has sent its bytes already, those still in
// its buffer aside: they are dropped with it.
void AppendCancelled(EndLine& line, const FileVar& output) {
  AppendWords(line, "cancelled with Esc; ");
  AppendName(line, output.Path);
  AppendWords(line, " got ");
  AppendNumber(line, output.Sent);
  AppendWords(line, " bytes, not the whole output");
}

bool AppendNamedEnd(EndLine& line, RunEnd end, const JobFiles& files) {
  for (const NamedEnd& named : NamedEnds) {
    if (named.End != end) continue;
    AppendWords(line, named.Before);
    AppendName(line, named.Output ? files.Output.Path : files.Input.Path);
    AppendWords(line, named.After);
    return true;
  }
  return false;
}

void AppendEnd(EndLine& line, RunEnd end, const CodingJob& job, const JobFiles& files) {
  if (end == RunEnd::Cancelled && job.OutputDirect) {
    AppendCancelled(line, files.Output);
    return;
  }
  if (AppendNamedEnd(line, end, files)) return;
  if (end == RunEnd::CannotRead || end == RunEnd::CannotWrite) AppendFileFailure(line);
  if (end == RunEnd::NoPassword) AppendWords(line, "the password is empty");
  if (end == RunEnd::Stopped) AppendStopped(line, job, files);
}

}  // namespace

void NoteRunEnd(RunEnd end, const CodingJob& job, const JobFiles& files) {
  if (ParameterCount() != 4) return;
  if (end == RunEnd::Completed) {
    ClearEndReport();
    return;
  }
  if (end == RunEnd::Stopped) KeepOutputsAtEnd();
  EndLine line = StartEndLine();
  AppendEnd(line, end, job, files);
  ReportAtEnd(line);
}
