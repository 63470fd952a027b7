// SPDX-License-Identifier: MIT
// The command line's words "-": standard input and output as the input and the output, the
// password read from standard input or asked for at the terminal; inputs that are no regular
// files, read to their end; an output that is standard output itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr char Password[] = "sekret";

// What coding the file with the password as a word gives, the reference for every other way.
std::string CodedByWord(const TempDir& dir, const std::string& source) {
  WriteFile(dir / "reference-in", source);
  RedirectedRun run =
      RunRedirected(Velmo({"+c", dir / "reference-in", dir / "reference", Password}));
  EXPECT_EQ(run.Status.Code, 0) << Describe(run.Status) << run.Stderr;
  return ReadFile(dir / "reference");
}

TEST(CommandLineStreams, ThePasswordComesFromOneLineOfStandardInput) {
  TempDir dir;
  std::string source = Pattern(5000);
  WriteFile(dir / "in", source);
  std::string coded = CodedByWord(dir, source);
  for (const char* line : {"sekret\n", "sekret\r\n", "sekret"}) {
    SCOPED_TRACE(line);
    Redirection how;
    how.Input = line;
    RedirectedRun run = RunRedirected(Velmo({"+c", dir / "in", dir / "out", "-"}), how);
    EXPECT_EQ(run.Status.Code, 0) << Describe(run.Status) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_TRUE(ReadFile(dir / "out") == coded);
  }
  // Nothing on standard input is an empty password, refused as the word "" is.
  RedirectedRun empty = RunRedirected(Velmo({"+c", dir / "in", dir / "none", "-"}));
  EXPECT_EQ(empty.Status.Code, 1);
  EXPECT_EQ(empty.Stderr, "velmo: the password is empty\n");
}

// At a terminal the password is asked for before the screen opens, twice when coding, and
// never shows; decoding asks once.
TEST(CommandLineStreams, ThePasswordIsAskedForAtTheTerminalWithoutEcho) {
  TempDir dir;
  std::string source = Pattern(3000);
  WriteFile(dir / "in", source);
  std::string coded = CodedByWord(dir, source);
  PtySession session(Velmo({"+c", dir / "in", dir / "out", "-"}));
  ASSERT_TRUE(session.WaitForOutput("Password: "));
  session.SendKeys(std::string(Password) + "\r");
  ASSERT_TRUE(session.WaitForOutput("Password again: "));
  EXPECT_FALSE(session.Mode(1049).EverSet) << "the screen opened before the password was read";
  session.SendKeys(std::string(Password) + "\r");
  ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_EQ(status.Code, 0);
  EXPECT_EQ(session.Output().find(Password), std::string::npos) << session.Output();
  EXPECT_TRUE(ReadFile(dir / "out") == coded);

  PtySession decoding(Velmo({"-c", dir / "out", dir / "back", "-"}));
  ASSERT_TRUE(decoding.WaitForOutput("Password: "));
  decoding.SendKeys(std::string(Password) + "\r");
  EXPECT_EQ(decoding.WaitForExit().Code, 0) << decoding.Diagnostics();
  EXPECT_EQ(decoding.Output().find("again"), std::string::npos);
  EXPECT_TRUE(ReadFile(dir / "back") == source);

  PtySession differ(Velmo({"+c", dir / "in", dir / "other", "-"}));
  ASSERT_TRUE(differ.WaitForOutput("Password: "));
  differ.SendKeys("one\r");
  ASSERT_TRUE(differ.WaitForOutput("Password again: "));
  differ.SendKeys("two\r");
  ExitStatus ended = differ.WaitForExit();
  EXPECT_EQ(ended.Code, 1) << Describe(ended);
  EXPECT_NE(differ.Output().find("velmo: the passwords do not match\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "other"));
}

// A filter: the coded bytes alone on standard output, decoded back the same way.
TEST(CommandLineStreams, DashDashCodesFromAPipeIntoAPipe) {
  TempDir dir;
  std::string source = Pattern(200000);
  std::string coded = CodedByWord(dir, source);
  Redirection how;
  how.Input = source;
  RedirectedRun run = RunRedirected(Velmo({"+c", "-", "-", Password}), how);
  EXPECT_EQ(run.Status.Code, 0) << Describe(run.Status) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_TRUE(run.Stdout == coded) << run.Stdout.size() << " bytes, not " << coded.size();
  how.Input = coded;
  RedirectedRun back = RunRedirected(Velmo({"-c", "-", "-", Password}), how);
  EXPECT_EQ(back.Status.Code, 0) << Describe(back.Status) << back.Stderr;
  EXPECT_TRUE(back.Stdout == source);
}

// A named pipe has no size: it is read until its writer closes it, however the bytes come, and
// the Info panel says the size is not known. Only a first read that gives nothing is empty.
TEST(CommandLineStreams, ANamedPipeIsReadToItsEnd) {
  TempDir dir;
  std::string source = Pattern(300000);
  std::string coded = CodedByWord(dir, source);
  std::string pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] {
    int fd = open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < source.size(); at += 70001) {
      usleep(20000);  // after the program's first read, in pieces
      size_t count = std::min<size_t>(70001, source.size() - at);
      if (write(fd, source.data() + at, count) != static_cast<ssize_t>(count)) break;
    }
    close(fd);
  });
  RedirectedRun run =
      RunRedirected(Velmo({"+c", pipe, dir / "out", Password}), Redirection{}, 60000);
  writer.join();
  EXPECT_EQ(run.Status.Code, 0) << Describe(run.Status) << run.Stderr;
  EXPECT_TRUE(ReadFile(dir / "out") == coded);

  std::thread silent([&] { close(open(pipe.c_str(), O_WRONLY)); });
  RedirectedRun empty = RunRedirected(Velmo({"+c", pipe, dir / "none", Password}));
  silent.join();
  EXPECT_EQ(empty.Status.Code, 1);
  EXPECT_EQ(empty.Stderr, "velmo: '" + pipe + "' is empty; nothing was written\n");
  EXPECT_NE(empty.Stdout.find("Rozmiar: ? kB"), std::string::npos) << empty.Stdout;
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// /dev/stdout names standard output itself: the coded bytes go there and the final screen does
// not follow them.
TEST(CommandLineStreams, DevStdoutIntoAPipeGetsOnlyTheCodedBytes) {
  TempDir dir;
  std::string source = Pattern(10000);
  WriteFile(dir / "in", source);
  std::string coded = CodedByWord(dir, source);
  RedirectedRun run = RunRedirected(Velmo({"+c", dir / "in", "/dev/stdout", Password}));
  EXPECT_EQ(run.Status.Code, 0) << Describe(run.Status) << run.Stderr;
  EXPECT_TRUE(run.Stdout == coded) << run.Stdout.size() << " bytes, not " << coded.size();
}

// Coded bytes are not for a screen, and the keyboard is not an input.
TEST(CommandLineStreams, ATerminalAsTheStreamIsRefusedBeforeTheScreen) {
  TempDir dir;
  WriteFile(dir / "in", Pattern(100));
  struct Case {
    std::vector<std::string> Args;
    Redirect In, Out;
    int Code;
    std::string Line;
  };
  const Case cases[] = {
      {{"+c", dir / "in", "-", Password},
       Redirect::Pipe,
       Redirect::Terminal,
       1,
       "velmo: standard output is a terminal: coded bytes are not for a screen\n"},
      {{"+c", "-", dir / "out", Password},
       Redirect::Terminal,
       Redirect::Pipe,
       1,
       "velmo: standard input is a terminal: give the input through a pipe or by its name\n"},
      {{"+c", "-", dir / "out", "-"},
       Redirect::Pipe,
       Redirect::Pipe,
       2,
       "velmo: the input and the password cannot both come from standard input\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    Redirection how;
    how.In = c.In;
    how.Out = c.Out;
    RunOptions options;
    options.Args = c.Args;
    RedirectedRun run = RunRedirected(options, how);
    EXPECT_EQ(run.Status.Code, c.Code) << Describe(run.Status);
    EXPECT_EQ(run.Stderr, c.Line);
    EXPECT_EQ(run.Terminal, "");
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

}  // namespace
