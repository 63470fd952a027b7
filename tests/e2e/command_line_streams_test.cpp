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

// Velmo started by a shell script: "$0" is the program, "$1" the input.
RunOptions ThroughShell(const std::string& script, const std::string& input) {
  RunOptions options;
  options.Program = "/bin/sh";
  options.Args = {"-c", script, ProgramPath(), input};
  return options;
}

// Standard output appended to the input, or opened on it for reading and writing, is the input
// however it is named: refused before a byte is written, the input whole.
TEST(CommandLineStreams, StandardOutputOnTheInputIsRefusedAndTheInputKept) {
  TempDir dir;
  std::string source = Pattern(300000);
  const std::string named = "velmo: '" + dir / "in" + "' is both the input and the output\n";
  struct Case {
    std::string Script, Line;
  };
  const Case cases[] = {
      {"exec \"$0\" +c \"$1\" - sekret >> \"$1\"", named},
      {"exec \"$0\" +c \"$1\" - sekret 1<> \"$1\"", named},
      {"exec \"$0\" +c - - sekret < \"$1\" >> \"$1\"",
       "velmo: '-' is both the input and the output\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Script);
    WriteFile(dir / "in", source);
    RedirectedRun run = RunRedirected(ThroughShell(c.Script, dir / "in"));
    EXPECT_EQ(run.Status.Code, 1) << Describe(run.Status);
    EXPECT_EQ(run.Stderr, c.Line);
    EXPECT_TRUE(ReadFile(dir / "in") == source) << ReadFile(dir / "in").size() << " bytes";
  }
}

// However a run with "-" as its output is refused, the stream gets nothing: no final screen and
// no usage text; the line on standard error says why.
TEST(CommandLineStreams, RefusedRunsWriteNothingToStandardOutput) {
  TempDir dir;
  WriteFile(dir / "plain", Pattern(1000));
  WriteFile(dir / "coded", "ZRB" + Pattern(1000));
  WriteFile(dir / "empty", "");
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Line;  // its start
  };
  const Case cases[] = {
      {{"-c", dir / "plain", "-", Password}, 1, "velmo: '" + dir / "plain" + "' is not coded\n"},
      {{"+c", dir / "coded", "-", Password}, 1, "velmo: '" + dir / "coded" + "' is already coded"},
      {{"+c", dir / "empty", "-", Password}, 1, "velmo: '" + dir / "empty" + "' is empty"},
      {{"+c", dir / "plain", "-", ""}, 1, "velmo: the password is empty\n"},
      {{"+c", dir / "missing", "-", Password}, 1, "velmo: cannot read '" + dir / "missing" + "'"},
      {{"+c", std::string(300, 'x'), "-", Password}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[1].substr(0, 60));
    RunOptions options;
    options.Args = c.Args;
    RedirectedRun run = RunRedirected(options);
    EXPECT_EQ(run.Status.Code, c.Code) << Describe(run.Status);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr.substr(0, c.Line.size()), c.Line);
  }
}

// A regular file as standard output keeps what the shell gave it: a failed or cancelled run
// cuts back what it appended, never more, and no screen follows; a completed one appends the
// coded bytes alone.
TEST(CommandLineStreams, AStandardOutputFileLosesOnlyWhatTheRunAppended) {
  TempDir dir;
  const std::string before = "what the log held\n";
  std::string source = Pattern(3 << 20);
  std::string coded = CodedByWord(dir, source);
  WriteFile(dir / "in", source);
  const std::string log = dir / "in.log";
  const std::string appended = "exec \"$0\" +c \"$1\" - sekret >> \"$1.log\"";

  WriteFile(log, before);
  RedirectedRun done = RunRedirected(ThroughShell(appended, dir / "in"));
  EXPECT_EQ(done.Status.Code, 0) << Describe(done.Status) << done.Stderr;
  EXPECT_TRUE(ReadFile(log) == before + coded) << ReadFile(log).size() << " bytes";

  // A file size limit fails the first block's write: a runtime error.
  WriteFile(log, before);
  RedirectedRun failed = RunRedirected(ThroughShell("ulimit -f 64; " + appended, dir / "in"));
  EXPECT_EQ(failed.Status.Code, 101) << Describe(failed.Status);
  EXPECT_NE(failed.Stderr.find("Runtime error 101"), std::string::npos) << failed.Stderr;
  EXPECT_EQ(ReadFile(log), before);

  // Esc from the terminal on standard input, once the run has written.
  SparseFile(dir / "big", 4LL << 30);
  WriteFile(dir / "big.log", before);
  PtySession session(ThroughShell(appended, dir / "big"));
  ASSERT_TRUE(session.WaitFor([&] { return fs::file_size(dir / "big.log") > before.size(); },
                              "the run's first block", 60000));
  session.SendKeys("\x1b");
  ExitStatus cancelled = session.WaitForExit(60000);
  EXPECT_EQ(cancelled.Code, 1) << Describe(cancelled) << session.Diagnostics();
  EXPECT_NE(session.Output().find("velmo: cancelled with Esc; '-' was not written"),
            std::string::npos)
      << session.Output();
  EXPECT_EQ(ReadFile(dir / "big.log"), before);
}

// Into a pipe a cancelled run has sent a head of the coded bytes, as many as its line says, and
// nothing after them.
TEST(CommandLineStreams, ACancelledRunIntoAPipeSendsCodedBytesAlone) {
  TempDir dir;
  SparseFile(dir / "big", 4LL << 30);
  PtySession session(ThroughShell("\"$0\" +c \"$1\" - sekret | cat > \"$1.out\"", dir / "big"));
  ASSERT_TRUE(session.WaitFor(
      [&] { return fs::exists(dir / "big.out") && fs::file_size(dir / "big.out") > 0; },
      "the run's first block", 60000));
  session.SendKeys("\x1b");
  ExitStatus status = session.WaitForExit(60000);
  EXPECT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_NE(session.Output().find("velmo: cancelled with Esc; '-' got "), std::string::npos)
      << session.Output();
  std::string sent = ReadHead(dir / "big.out", fs::file_size(dir / "big.out"));
  ASSERT_GT(sent.size(), 3u);
  EXPECT_EQ(sent.substr(0, 3), "ZRB");
  // The input is zeros, so every coded byte is the mask.
  EXPECT_EQ(sent.find_first_not_of(sent[3], 3), std::string::npos) << sent.size() << " bytes";
  EXPECT_NE(session.Output().find("got " + std::to_string(sent.size()) + " bytes"),
            std::string::npos)
      << sent.size() << " bytes in\n"
      << session.Output();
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
