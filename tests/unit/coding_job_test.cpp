// SPDX-License-Identifier: MIT
// The coding job on real files in a temporary directory, with no screen: its stages, its steps
// and its ends, as the caller sees them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coding/coding_job.h"
#include "coding/password_key.h"
#include "device/program/break.h"
#include "device/program/program.h"
#include "tests/unit/coding_files.h"

namespace fs = std::filesystem;

namespace {

// Large buffers: static storage, as the shell's.
JobFiles Files;

CodingJob Job(bool codes, const fs::path& in, const fs::path& out, const char* password) {
  CodingJob job{};
  job.Codes = codes;
  job.InputPath = StrOf(in.c_str());
  job.OutputPath = StrOf(out.c_str());
  job.Password = StrOf(password);
  return job;
}

// The stages up to the first step, as the run goes through them.
JobOutcome Prepare(CodingJob& job) {
  JobOutcome outcome = ReadInputInfo(job, Files);
  if (outcome.End == JobEnd::Going) outcome = CheckInputNotEmpty(job, Files);
  if (outcome.End == JobEnd::Going) outcome = PrepareJob(job, Files);
  return outcome;
}

// Steps until the job says the input is read, as a caller that never draws: with blocks, the
// bar is taken as quiet to its end, so that only the buffers bound a block; without, it is
// never quiet and each pass takes one byte. The signature and byte passes made.
int StepToEnd(CodingJob& job, bool blocks) {
  int passes = 0;
  JobOutcome failure{};
  for (Step step = StepJob(job, Files, failure); step != Step::InputAtEnd;
       step = StepJob(job, Files, failure)) {
    EXPECT_NE(step, Step::Failed);
    if (step == Step::Failed) break;
    if (step == Step::BytePass && blocks) job.QuietUntil = job.Total;
    if (step != Step::DrainPass) ++passes;
  }
  return passes;
}

class CodingJobTest : public ::testing::Test {
 protected:
  fs::path Dir;
  void SetUp() override {
    char pattern[] = "/tmp/velmo-job-XXXXXX";
    Dir = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(Dir); }
};

}  // namespace

// One pass a byte, or the quiet passes as blocks: the same output and the same count.
TEST_F(CodingJobTest, CompletedJobsCodeAndDecodeEveryByteWithOrWithoutBlocks) {
  for (bool blocks : {false, true}) {
    for (size_t size : {1u, 4u, 70000u, (1u << 20) + 3u}) {
      std::string source = Pattern(size);
      WriteAll(Dir / "in", source);
      fs::remove(Dir / "coded");
      CodingJob job = Job(true, Dir / "in", Dir / "coded", "klucz");
      ASSERT_EQ(Prepare(job).End, JobEnd::Going) << size;
      EXPECT_EQ(job.Password.Length, 0) << "the password goes once the mask is made";
      EXPECT_EQ(job.Info.Size, static_cast<int64_t>(size));
      EXPECT_TRUE(job.Info.SizeKnown);
      EXPECT_EQ(job.Total, static_cast<int64_t>(size));
      int passes = StepToEnd(job, blocks);
      if (blocks) {
        EXPECT_LE(passes, 3 + 2 * static_cast<int>(size >> 20)) << size;
      } else {
        EXPECT_EQ(passes, static_cast<int>(size) + 1) << size;
      }
      EXPECT_EQ(job.Done, static_cast<int64_t>(size));
      EXPECT_FALSE(fs::exists(Dir / "coded")) << "no name before the job is complete";
      EXPECT_EQ(CompleteJob(job, Files).End, JobEnd::Completed);
      EXPECT_FALSE(Files.Input.Open);
      EXPECT_FALSE(Files.Output.Open);
      ASSERT_TRUE(ReadAll(Dir / "coded") == "ZRB" + Masked(source, "klucz")) << size;

      CodingJob back = Job(false, Dir / "coded", Dir / "decoded", "klucz");
      ASSERT_EQ(Prepare(back).End, JobEnd::Going);
      StepToEnd(back, blocks);
      EXPECT_EQ(back.Done, static_cast<int64_t>(size + 3));
      EXPECT_EQ(CompleteJob(back, Files).End, JobEnd::Completed);
      EXPECT_TRUE(ReadAll(Dir / "decoded") == source) << size;
    }
  }
}

TEST_F(CodingJobTest, EachRefusalSaysWhyAndWritesNothing) {
  struct Case {
    const char* Name;
    bool Codes;
    const char* Input;  // nullptr: no input file
    const char* Output;
    const char* Password;
    Refusal Why;
  };
  const Case cases[] = {
      {"missing", true, nullptr, "out", "x", Refusal::CannotRead},
      {"empty", true, "", "out", "x", Refusal::Empty},
      {"coded", true, "ZRBdata", "out", "x", Refusal::AlreadyCoded},
      {"plain", false, "ZRX", "out", "x", Refusal::NotCoded},
      {"short", false, "ZR", "out", "x", Refusal::NotCoded},
      {"same", true, "data", "in", "x", Refusal::SameFile},
      {"nodir", true, "data", "no-such-dir/out", "x", Refusal::CannotWrite},
      {"nopassword", true, "data", "out", "", Refusal::NoPassword},
  };
  for (const Case& c : cases) {
    fs::remove(Dir / "in");
    if (c.Input != nullptr) WriteAll(Dir / "in", c.Input);
    WriteAll(Dir / "out", "keep me");
    CodingJob job = Job(c.Codes, Dir / "in", Dir / c.Output, c.Password);
    JobOutcome outcome = Prepare(job);
    EXPECT_EQ(outcome.End, JobEnd::Refused) << c.Name;
    EXPECT_EQ(outcome.Why, c.Why) << c.Name;
    EXPECT_EQ(job.Info.Read, c.Input != nullptr) << c.Name;
    if (c.Why != Refusal::CannotRead) {
      EXPECT_EQ(CloseRefusedInput(job, Files).End, JobEnd::Refused) << c.Name;
    }
    EXPECT_FALSE(Files.Input.Open) << c.Name;
    EXPECT_FALSE(Files.Output.Open) << c.Name;
    EXPECT_EQ(ReadAll(Dir / "out"), "keep me") << c.Name;
    if (c.Input != nullptr) {
      EXPECT_EQ(ReadAll(Dir / "in"), c.Input) << c.Name;
    }
  }
}

// Esc after some steps: the output is dropped and the older file of its name stays as it was.
TEST_F(CodingJobTest, ACancelledJobLeavesTheOlderOutputAsItWas) {
  WriteAll(Dir / "in", Pattern(300000));
  WriteAll(Dir / "out", "older");
  CodingJob job = Job(true, Dir / "in", Dir / "out", "x");
  ASSERT_EQ(Prepare(job).End, JobEnd::Going);
  JobOutcome failure{};
  for (int pass = 0; pass < 3; ++pass)
    ASSERT_NE(StepJob(job, Files, failure), Step::Failed);
  EXPECT_GT(job.Done, 0);
  EXPECT_EQ(CancelJob(job, Files).End, JobEnd::Cancelled);
  EXPECT_FALSE(Files.Input.Open);
  EXPECT_FALSE(Files.Output.Open);
  EXPECT_EQ(ReadAll(Dir / "out"), "older");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Dir))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

// A click on Close stops the steps; the program's end, told to keep the outputs, puts in place
// what the output holds so far.
TEST_F(CodingJobTest, AStoppedJobsOutputHoldsTheBytesSoFarAtTheProgramsEnd) {
  const std::string source = Pattern(200000);
  WriteAll(Dir / "in", source);
  EXPECT_EXIT(
      {
        CodingJob job = Job(true, Dir / "in", Dir / "out", "x");
        if (Prepare(job).End != JobEnd::Going) _exit(3);
        JobOutcome failure{};
        for (int pass = 0; pass < 4; ++pass)
          StepJob(job, Files, failure);
        WriteAll(Dir / "done", std::to_string(job.Done));
        KeepOutputsAtEnd();
        EndProgram(1);
      },
      ::testing::ExitedWithCode(1), "");
  size_t done = std::stoul(ReadAll(Dir / "done"));
  EXPECT_GT(done, 1u);
  EXPECT_LT(done, source.size());
  EXPECT_TRUE(ReadAll(Dir / "out") == "ZRB" + Masked(source.substr(0, done), "x"));
}

// A write the device refuses comes back as the job's fatal outcome, naming the write and its
// runtime error code, instead of ending the program where the call was.
TEST_F(CodingJobTest, AWriteTheDeviceRefusesIsAFatalOutcome) {
  WriteAll(Dir / "in", Pattern((2u << 20) + 5u));
  CodingJob job = Job(true, Dir / "in", "/dev/full", "x");
  ASSERT_EQ(Prepare(job).End, JobEnd::Going);
  JobOutcome failure{};
  Step step = Step::BytePass;
  for (int pass = 0; pass < 100 && step != Step::Failed && step != Step::InputAtEnd; ++pass) {
    step = StepJob(job, Files, failure);
    job.QuietUntil = job.Total;
  }
  ASSERT_EQ(step, Step::Failed);
  EXPECT_EQ(failure.End, JobEnd::Fatal);
  EXPECT_EQ(failure.ErrorCode, ErrorDiskFull);
  EXPECT_EQ(failure.Where, FileOperation::Write);
  EXPECT_EQ(CancelJob(job, Files).End, JobEnd::Cancelled);
}
