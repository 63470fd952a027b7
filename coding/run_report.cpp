// SPDX-License-Identifier: MIT
// The line on standard error for the end of a run.
#include "coding/run_report.h"

#include "coding/coding_run.h"
#include "coding/file_info.h"
#include "coding/password_key.h"
#include "device/file_failure.h"
#include "device/program.h"
#include "screen/main_screen.h"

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
int64_t OutputBytes(int64_t inputBytes) {
  constexpr int64_t signature = sizeof Signature;
  if (CodeMode()) return inputBytes + signature;
  return inputBytes > signature ? inputBytes - signature : 0;
}

void AppendStopped(EndLine& line) {
  AppendWords(line, "stopped with Close; ");
  AppendName(line, OutputFile.Path);
  AppendWords(line, " holds ");
  int64_t read = RunProgress.Position;
  AppendNumber(line, OutputBytes(read));
  if (SourceSizeKnown && read <= SourceSize) {
    AppendWords(line, " of ");
    AppendNumber(line, OutputBytes(SourceSize));
    AppendWords(line, " bytes");
  } else {
    AppendWords(line, " bytes; the input was not read to its end");
  }
}

// An output written straight to a device or a pipe has sent its bytes already, those still in
// its buffer aside: they are dropped with it.
void AppendCancelled(EndLine& line) {
  AppendWords(line, "cancelled with Esc; ");
  AppendName(line, OutputFile.Path);
  AppendWords(line, " got ");
  AppendNumber(line, OutputFile.Sent);
  AppendWords(line, " bytes, not the whole output");
}

bool AppendNamedEnd(EndLine& line, RunEnd end) {
  for (const NamedEnd& named : NamedEnds) {
    if (named.End != end) continue;
    AppendWords(line, named.Before);
    AppendName(line, named.Output ? OutputFile.Path : InputFile.Path);
    AppendWords(line, named.After);
    return true;
  }
  return false;
}

void AppendEnd(EndLine& line, RunEnd end) {
  if (end == RunEnd::Cancelled && !OutputFile.Placing && !OutputFile.Regular) {
    AppendCancelled(line);
    return;
  }
  if (AppendNamedEnd(line, end)) return;
  if (end == RunEnd::CannotRead || end == RunEnd::CannotWrite) AppendFileFailure(line);
  if (end == RunEnd::NoPassword) AppendWords(line, "the password is empty");
  if (end == RunEnd::Stopped) AppendStopped(line);
}

}  // namespace

void NoteRunEnd(RunEnd end) {
  if (ParameterCount() != 4) return;
  if (end == RunEnd::Completed) {
    ClearEndReport();
    return;
  }
  if (end == RunEnd::Stopped) KeepOutputsAtEnd();
  EndLine line = StartEndLine();
  AppendEnd(line, end);
  ReportAtEnd(line);
}
