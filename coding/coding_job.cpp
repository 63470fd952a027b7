// SPDX-License-Identifier: MIT
// The coding job: its stages up to the output's creation, its steps, and its ends.
//
// Sections: outcomes; stages; steps; ends.
#include "coding/coding_job.h"

#include <string.h>

#include "coding/password_key.h"
#include "coding/run_blocks.h"
#include "device/files/identity.h"
#include "device/files/streams.h"

namespace {

// ---- Outcomes -----------------------------------------------------------------------------

JobOutcome Ended(JobEnd end) {
  return JobOutcome{end, Refusal::None, 0, FileOperation::Program};
}

JobOutcome Refused(Refusal why) {
  return JobOutcome{JobEnd::Refused, why, 0, FileOperation::Program};
}

JobOutcome FailedIn(FileOperation where, int code) {
  return JobOutcome{JobEnd::Fatal, Refusal::None, code, where};
}

// An input of unknown size starts the bar on this total, which doubles each time the bar is
// full, so that the bar moves from half to full again and again until the input ends.
constexpr int64_t FirstUnknownTotal = 1 << 16;

// ---- Stages -------------------------------------------------------------------------------

// The first three bytes (fewer in a shorter file) against the signature; the run reads them
// again, from the start.
JobOutcome ReadSignature(FileVar& input, bool& coded) {
  uint8_t head[3];
  int count = 0;
  for (bool end = false; count < 3; ++count) {
    if (int code = AtEndOfFile(input, end)) return FailedIn(FileOperation::EndTest, code);
    if (end) break;
    if (int code = ReadByte(input, head[count])) return FailedIn(FileOperation::Read, code);
  }
  if (int code = ReadFromStart(input)) return FailedIn(FileOperation::Read, code);
  coded = CarriesSignature(head, count);
  return Ended(JobEnd::Going);
}

// The mask is all the run needs of the password: the key goes at once, and so does the
// password.
void MakeMask(CodingJob& job) {
  int32_t key = PasswordKey(job.Password);
  job.Mask = MaskByte(key);
  explicit_bzero(&key, sizeof key);
  explicit_bzero(&job.Password, sizeof job.Password);
}

void ReadyToStep(CodingJob& job, const FileVar& output) {
  job.OutputDirect = !output.Placing && !output.Regular;
  job.SignaturePassesLeft = job.Codes ? 1 : 3;
  job.Stepped = false;
  job.InputEnded = false;
  job.QuietUntil = 0;
}

// ---- Steps --------------------------------------------------------------------------------

// Coding writes the signature on its one signature pass; decoding drops it on its three, which
// count as input taken. The bar is quiet up to where they end.
Step SignatureStep(CodingJob& job, JobFiles& files, JobOutcome& failure) {
  if (job.Codes) {
    for (uint8_t letter : Signature) {
      if (int code = WriteByte(files.Output, letter)) {
        failure = FailedIn(FileOperation::Write, code);
        return Step::Failed;
      }
    }
  } else {
    uint8_t dropped;
    if (int code = ReadByte(files.Input, dropped)) {
      failure = FailedIn(FileOperation::Read, code);
      return Step::Failed;
    }
    ++job.Done;
  }
  if (--job.SignaturePassesLeft == 0) job.QuietUntil = job.Done;
  return Step::SignaturePass;
}

// The passes that can only repeat the one before, one byte each, as a block.
void MaskQuietPasses(CodingJob& job, JobFiles& files) {
  int64_t passes =
      QuietPasses(BytesBuffered(files.Input), RoomBuffered(files.Output), job.QuietUntil, job.Done);
  if (passes <= 0) return;
  uint32_t count = static_cast<uint32_t>(passes);
  TransformBlock(NextBuffered(files.Input), NextBuffered(files.Output), count, job.Mask);
  MoveOnBuffered(files.Input, count);
  MoveOnBuffered(files.Output, count);
  job.Done += passes;
}

Step MaskOneByte(CodingJob& job, JobFiles& files, JobOutcome& failure) {
  uint8_t byte;
  if (int code = ReadByte(files.Input, byte)) {
    failure = FailedIn(FileOperation::Read, code);
    return Step::Failed;
  }
  if (int code = WriteByte(files.Output, TransformByte(byte, job.Mask))) {
    failure = FailedIn(FileOperation::Write, code);
    return Step::Failed;
  }
  ++job.Done;
  return Step::BytePass;
}

// The output's last windows go to the device one at a time once the input is read, the caller
// answering between them, so that putting it in place waits for little.
Step DrainStep(JobFiles& files, JobOutcome& failure) {
  if (!WriteBackPending(files.Output)) return Step::InputAtEnd;
  if (int code = SettleWriteBack(files.Output)) {
    failure = FailedIn(FileOperation::Write, code);
    return Step::Failed;
  }
  return Step::DrainPass;
}

// ---- Ends ---------------------------------------------------------------------------------

// The input first: once the output is in place nothing may fail any more.
JobOutcome CloseJobFiles(JobFiles& files, JobEnd end) {
  if (files.Input.Open)
    if (int code = CloseFile(files.Input)) return FailedIn(FileOperation::Close, code);
  if (files.Output.Open)
    if (int code = CloseFile(files.Output)) return FailedIn(FileOperation::Close, code);
  return Ended(end);
}

}  // namespace

JobOutcome ReadInputInfo(CodingJob& job, JobFiles& files) {
  InputFacts& info = job.Info;
  info = InputFacts{};
  StartReadingAnew(files.Input);
  BindFile(files.Input, job.InputPath);
  if (OpenRead(files.Input) != 0) return Refused(Refusal::CannotRead);
  info.Stream = ReadAsStream(files.Input);
  if (!info.Stream)
    if (int code = FileLength(files.Input, info.Size)) return FailedIn(FileOperation::Length, code);
  info.SizeKnown = info.Size > 0;
  info.Attributes = FileAttributes(files.Input);
  info.TimeStamp = FileStamp(files.Input);
  info.DateStamp = FileStamp(files.Input);  // the date line reads the stamp anew
  info.Read = true;
  return Ended(JobEnd::Going);
}

JobOutcome CheckInputNotEmpty(CodingJob& job, JobFiles& files) {
  if (!job.Info.SizeKnown) {
    bool end = false;
    if (int code = AtEndOfFile(files.Input, end)) return FailedIn(FileOperation::EndTest, code);
    if (end) return Refused(Refusal::Empty);
  }
  job.Total = job.Info.SizeKnown ? job.Info.Size : FirstUnknownTotal;
  job.Done = 0;
  return Ended(JobEnd::Going);
}

// A coded input must not be coded again, and only a coded one can be decoded. Creating an
// output that is the input (by its name or through a link, standard output among them) would
// empty or overwrite the source before it is read. The password is checked before the output
// is created, so that a forgotten one empties no file. The same test on the open files, which
// no alias of a name can pass, refuses an output that would replace the input once it is read.
JobOutcome PrepareJob(CodingJob& job, JobFiles& files) {
  bool coded = false;
  JobOutcome read = ReadSignature(files.Input, coded);
  if (read.End != JobEnd::Going) return read;
  if (job.Codes == coded) return Refused(coded ? Refusal::AlreadyCoded : Refusal::NotCoded);
  BindFile(files.Output, job.OutputPath);
  if (SameFile(files.Input, files.Output)) return Refused(Refusal::SameFile);
  if (job.Password.Length == 0) return Refused(Refusal::NoPassword);
  if (CreateFile(files.Output) != 0) return Refused(Refusal::CannotWrite);
  if (SameOpenFile(files.Input, files.Output)) return Refused(Refusal::SameOpenFile);
  ReadyToStep(job, files.Output);
  MakeMask(job);
  return Ended(JobEnd::Going);
}

Step StepJob(CodingJob& job, JobFiles& files, JobOutcome& failure) {
  if (job.InputEnded) return DrainStep(files, failure);
  if (job.Stepped) {
    bool end = false;
    if (int code = AtEndOfFile(files.Input, end)) {
      failure = FailedIn(FileOperation::EndTest, code);
      return Step::Failed;
    }
    if (end) {
      job.InputEnded = true;
      return DrainStep(files, failure);
    }
  }
  job.Stepped = true;
  if (job.SignaturePassesLeft > 0) return SignatureStep(job, files, failure);
  MaskQuietPasses(job, files);
  return MaskOneByte(job, files, failure);
}

JobOutcome CompleteJob(CodingJob&, JobFiles& files) {
  return CloseJobFiles(files, JobEnd::Completed);
}

JobOutcome CancelJob(CodingJob&, JobFiles& files) {
  if (int code = DiscardFile(files.Output)) return FailedIn(FileOperation::Close, code);
  return CloseJobFiles(files, JobEnd::Cancelled);
}

JobOutcome DropRefusedOutput(CodingJob&, JobFiles& files) {
  if (int code = DiscardFile(files.Output)) return FailedIn(FileOperation::Close, code);
  return Refused(Refusal::SameOpenFile);
}

JobOutcome CloseRefusedInput(CodingJob&, JobFiles& files) {
  if (int code = CloseFile(files.Input)) return FailedIn(FileOperation::Close, code);
  return Ended(JobEnd::Refused);
}
