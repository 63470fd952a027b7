// SPDX-License-Identifier: MIT
// The command-line run from outside: round trips, refusals and what follows them, in an 80x50
// terminal and with standard input and output redirected.
#include <string>

#include "coding_e2e.h"

namespace {

using namespace e2e;

// A command-line run in the pty that reaches its loop ends on the exit screen with code 0.
void RunInPty(const RunOptions& options) {
  PtySession session(options);
  ExitStatus status = session.WaitForExit(60000);
  ASSERT_TRUE(status.Exited) << Describe(status) << session.Diagnostics();
  EXPECT_EQ(status.Code, 0);
  EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
}

void RunWithoutTerminal(const RunOptions& options) {
  RedirectedRun run = RunRedirected(options, Redirection{}, 60000);
  ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
  EXPECT_EQ(run.Status.Code, 0);
  EXPECT_NE(run.Stdout.find("Switches:"), std::string::npos) << run.Stdout;
}

TEST(CodingCommandLine, RoundTripsInATerminalAndWithout) {
  TempDir dir;
  for (bool terminal : {true, false})
    for (size_t size : {1u, 3u, 300u, 70000u}) {
      SCOPED_TRACE(std::to_string(size) + (terminal ? " bytes in the pty" : " bytes, no terminal"));
      std::string source = Pattern(size);
      WriteFile(dir / "in", source);
      auto run = terminal ? RunInPty : RunWithoutTerminal;
      run(Velmo({"+c", dir / "in", dir / "coded", "sekret"}));
      std::string coded = ReadFile(dir / "coded");
      ASSERT_EQ(coded.size(), size + 3);
      EXPECT_EQ(coded.substr(0, 3), "ZRB");
      EXPECT_NE(coded.substr(3), source);  // the password's mask is not 0
      run(Velmo({"-C", dir / "coded", dir / "decoded", "sekret"}));
      EXPECT_TRUE(ReadFile(dir / "decoded") == source);
      // Any other switch word codes, as "+c" does.
      run(Velmo({"decode", dir / "in", dir / "coded2", "sekret"}));
      EXPECT_TRUE(ReadFile(dir / "coded2") == coded);
    }
}

// A run refused before its loop leaves its message and falls through to the interactive loop.
TEST(CodingCommandLine, RefusalsInATerminalFallThroughToTheInteractiveLoop) {
  TempDir dir;
  WriteFile(dir / "coded", "ZRB123");
  WriteFile(dir / "plain", "plain");
  WriteFile(dir / "empty", "");
  struct Case {
    std::string Switch, Input, Output, Password, Status, OutputField;
  };
  const Case cases[] = {
      {"+c", dir / "coded", dir / "out", "pw", AlreadyCoded, ""},
      {"-c", dir / "plain", dir / "out", "pw", NotCoded, ""},
      {"+c", dir / "missing", dir / "out", "pw", CannotRead, ""},
      {"+c", dir / "plain", dir / "no-dir/out", "pw", "Kodowanie...         ", CannotWrite},
      {"+c", dir / "plain", dir / "plain", "pw", "Kodowanie...         ", CannotWrite},
      {"+c", dir / "plain", dir / "out", "", NoPassword, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Switch + " " + c.Input + " " + c.Output + " '" + c.Password + "'");
    PtySession session(Velmo({c.Switch, c.Input, c.Output, c.Password}));
    ASSERT_TRUE(WaitForStatus(session, c.Status));
    if (!c.OutputField.empty()) {
      ASSERT_TRUE(session.WaitForText(7, 33, c.OutputField));
    }
    // The loop answers keys: Alt+K turns the direction box over.
    int mark = session.Cell(6, 9).Glyph;
    session.SendKeys("\x1bk");
    ASSERT_TRUE(session.WaitFor([&] { return session.Cell(6, 9).Glyph != mark; }, "Alt+K"));
    session.SendKeys("\x1b");
    ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_EQ(ReadFile(dir / "plain"), "plain");
  }
  // An empty input stops silently, also from the command line.
  PtySession session(Velmo({"+c", dir / "empty", dir / "out", "pw"}));
  ASSERT_TRUE(session.WaitForText(31, 12, "Rozmiar: 0,0 kB"));
  EXPECT_EQ(session.TextAt(7, 42, 41), std::string(41, ' '));
  session.SendKeys("\x1b");
  EXPECT_TRUE(session.WaitForExit().Exited);
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// Without a terminal nobody can use the loop: the final screen is printed and the exit code
// is 1, so that a script sees the failure.
TEST(CodingCommandLine, RefusalsWithoutATerminalEndWithCodeOne) {
  TempDir dir;
  WriteFile(dir / "coded", "ZRB123");
  WriteFile(dir / "plain", "plain");
  WriteFile(dir / "keep", "keep");
  struct Case {
    std::string Switch, Input, Output, Password, Message, Line;
  };
  const Case cases[] = {
      {"+c", dir / "coded", dir / "out", "pw", AlreadyCoded,
       "'" + dir / "coded" + "' is already coded"},
      {"-c", dir / "plain", dir / "out", "pw", NotCoded, "'" + dir / "plain" + "' is not coded"},
      {"+c", dir / "missing", dir / "out", "pw", CannotRead,
       "cannot read '" + dir / "missing" + "': No such file or directory"},
      {"+c", dir / "plain", dir / "no-dir/out", "pw", CannotWrite,
       "cannot write '" + dir / "no-dir/out" + "': No such file or directory"},
      {"+c", dir / "plain", dir / "plain", "pw", CannotWrite,
       "'" + dir / "plain" + "' is both the input and the output"},
      {"+c", dir / "plain", dir / "keep", "", NoPassword, "the password is empty"},
  };
  for (Redirect in : {Redirect::Pipe, Redirect::DevNull, Redirect::Terminal})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.Switch + " " + c.Input + " " + c.Output + " '" + c.Password + "'");
      Redirection how;
      how.In = in;
      RedirectedRun run = RunRedirected(Velmo({c.Switch, c.Input, c.Output, c.Password}), how);
      ASSERT_TRUE(run.Status.Exited) << Describe(run.Status);
      EXPECT_EQ(run.Status.Code, 1);
      EXPECT_NE(run.Stdout.find(c.Message), std::string::npos) << run.Stdout;
      EXPECT_EQ(run.Stderr, "velmo: " + c.Line + "\n");
      EXPECT_EQ(run.Stdout.find("Switches:"), std::string::npos);
      EXPECT_FALSE(fs::exists(dir / "out"));
      EXPECT_EQ(ReadFile(dir / "plain"), "plain");
      EXPECT_EQ(ReadFile(dir / "keep"), "keep");
    }
}

TEST(CodingCommandLine, AWordTooLongForATextIsAWrongCommandLine) {
  TempDir dir;
  WriteFile(dir / "in", "data");
  std::string longName = dir / std::string(250, 'n');  // over 255 characters with the directory
  for (const RunOptions& options :
       {Velmo({"+c", dir / "in", longName, "pw"}),
        Velmo({"+c", dir / "in", dir / "out", std::string(256, 'p')})}) {
    PtySession session(options);
    ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == 2) << Describe(status);
    EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  int files = 0;
  for (auto& entry : fs::directory_iterator(dir.Path))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(CodingCommandLine, InfoPanelNamesTheFileAfterTheLastSlash) {
  TempDir dir;
  WriteFile(dir / "notes.txt", "ZRB");
  PtySession session(Velmo({"+c", dir / "notes.txt", dir / "out", "pw"}));
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: notes.txt"));
  ASSERT_TRUE(WaitForStatus(session, AlreadyCoded));
  EXPECT_EQ(session.TextAt(31, 12, 16), "Rozmiar: 0,3 kB\xDB");
  session.SendKeys("\x03");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

// A 5 GiB input shows its true size; Esc cancels the run and, from the command line, ends on
// the exit screen. The output never had its name: a file of that name is as it was, also one
// moved there during the run (Esc erases nothing by name), and nothing else is left.
TEST(CodingCommandLine, EscDuringAHugeRunLeavesTheOutputsNameAsItWas) {
  struct Case {
    std::string Before;  // the output's bytes before the run, "" for none
    bool MovedIn;        // another file is renamed to the output's name during the run
  };
  const Case cases[] = {{"", false}, {"old bytes", false}, {"", true}, {"old bytes", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("before '" + c.Before + "'" + (c.MovedIn ? ", moved in" : ""));
    TempDir dir;
    SparseFile(dir / "big", 5LL << 30);
    if (!c.Before.empty()) WriteFile(dir / "out", c.Before);
    PtySession session(Velmo({"+c", dir / "big", dir / "out", "pw"}));
    ASSERT_TRUE(session.WaitForText(31, 12, "Rozmiar: 5242880,0 kB"));
    ASSERT_TRUE(WaitForStatus(session, "Kodowanie...         "));
    ASSERT_TRUE(WaitForProgress(session));
    EXPECT_EQ(ReadFile(dir / "out"), c.Before);
    std::string expected = c.Before;
    if (c.MovedIn) {
      WriteFile(dir / "moved", "moved in");
      fs::rename(dir / "moved", dir / "out");
      expected = "moved in";
    }
    session.SendKeys("\x1b");
    ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.Exited && status.Code == 1) << Describe(status);
    EXPECT_TRUE(ShowsExitScreen(session.Screen()));
    if (expected.empty()) {
      EXPECT_EQ(NamesIn(dir.Path), std::vector<std::string>{"big"});
    } else {
      EXPECT_EQ(ReadFile(dir / "out"), expected);
      EXPECT_EQ(NamesIn(dir.Path), (std::vector<std::string>{"big", "out"}));
    }
  }
}

// The Close button answers one cell further right and down during a run; a click there ends
// the program and puts what was written in place, over an older file of that name too.
TEST(CodingCommandLine, CloseDuringARunEndsAndKeepsThePartialOutput) {
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older file" : "a new file");
    TempDir dir;
    SparseFile(dir / "big", 5LL << 30);
    if (older) WriteFile(dir / "out", "older");
    PtySession session(Velmo({"+c", dir / "big", dir / "out", "pw"}));
    ASSERT_TRUE(WaitForStatus(session, "Kodowanie...         "));
    session.SendMouse(MouseAction::Motion, MouseButton::None, 79, 7);
    ASSERT_TRUE(session.WaitFor([&] { return session.Cell(72, 4).Ink == 12; }, "Close lit"));
    session.SendMouse(MouseAction::Motion, MouseButton::None, 60, 30);
    ASSERT_TRUE(session.WaitFor([&] { return session.Cell(72, 4).Ink == 15; }, "Close unlit"));
    ASSERT_TRUE(WaitForProgress(session));
    session.SendMouse(MouseAction::Press, MouseButton::Left, 79, 7);
    ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.Exited && status.Code == 1) << Describe(status);
    EXPECT_TRUE(ShowsExitScreen(session.Screen()));
    ASSERT_TRUE(fs::exists(dir / "out"));
    auto size = fs::file_size(dir / "out");
    EXPECT_GT(size, 3u);
    EXPECT_LT(size, (5ULL << 30) + 3);
    EXPECT_EQ(ReadHead(dir / "out", 3), "ZRB");
    EXPECT_EQ(NamesIn(dir.Path), (std::vector<std::string>{"big", "out"}));
  }
}

// Every user can read a program's argument list (ps, /proc/PID/cmdline); during the run the
// password is no longer there, while the other words are.
TEST(CodingCommandLine, ThePasswordLeavesTheArgumentList) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  const std::string password = "tajne-haslo-1234";
  PtySession session(Velmo({"+c", dir / "big", dir / "out", password}));
  ASSERT_TRUE(WaitForStatus(session, "Kodowanie...         "));
  std::string line = ReadFile("/proc/" + std::to_string(session.Pid()) + "/cmdline");
  EXPECT_EQ(line.find(password), std::string::npos);
  EXPECT_EQ(line.find("tajne"), std::string::npos);
  std::string others = std::string("+c") + '\0' + (dir / "big") + '\0' + (dir / "out") + '\0';
  EXPECT_NE(line.find(others), std::string::npos) << line;
  session.SendKeys("\x1b");
  ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);
}

}  // namespace
