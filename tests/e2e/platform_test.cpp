// The platform seen from outside: the mouse error, the exit screen, the break, the window size
// notice, and the terminal handed back after each end.
#include <csignal>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace {

using e2e::MouseAction;
using e2e::MouseButton;
using e2e::PtySession;
using e2e::Redirect;
using e2e::RunOptions;

// The harness itself, on a shell in place of the program.

RunOptions Shell(const std::string& script) {
  RunOptions options;
  options.Program = "/bin/sh";
  options.Args = {"-c", script};
  return options;
}

TEST(Harness, ReadsGlyphsColoursAndModesBackFromTheTerminal) {
  PtySession session(
      Shell("printf '\\033[?1049h\\033[3;5H\\033[94;41;5mA\\342\\225\\224\\033[0m"
            "\\033[38;2;255;255;85;48;2;0;0;170mZ\\033[0m'; read x; printf '\\033[?1049l'"));
  ASSERT_TRUE(session.WaitForText(5, 3, "A\xC9Z"));
  e2e::ScreenCell a = session.Cell(5, 3);
  EXPECT_EQ(a.Ink, 9);
  EXPECT_EQ(a.Paper, 4);
  EXPECT_TRUE(a.Blink);
  e2e::ScreenCell z = session.Cell(7, 3);
  EXPECT_EQ(z.Ink, 14);
  EXPECT_EQ(z.Paper, 1);
  EXPECT_FALSE(z.Blink);
  e2e::ScreenCell blank = session.Cell(1, 1);
  EXPECT_EQ(blank.Glyph, 32);
  EXPECT_EQ(blank.Ink, 7);
  EXPECT_EQ(blank.Paper, 0);
  session.SendKeys("\r");
  e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited);
  EXPECT_EQ(status.Code, 0);
  EXPECT_EQ(session.LeftAltScreen().TextAt(5, 3, 3), "A\xC9Z");
  EXPECT_EQ(session.RowText(3), "");
  e2e::ModeState alt = session.Mode(1049);
  EXPECT_TRUE(alt.EverSet && alt.EverReset && !alt.On);
}

TEST(Harness, ReportsTheEndOfAProgramWithoutATerminal) {
  RunOptions options = Shell("cat; echo err >&2; [ -t 0 ] && echo tty; exit 3");
  e2e::Redirection how;
  how.Input = "in\n";
  e2e::RedirectedRun run = e2e::RunRedirected(options, how);
  EXPECT_EQ(run.Stdout, "in\n");
  EXPECT_EQ(run.Stderr, "err\n");
  EXPECT_TRUE(run.Status.Exited);
  EXPECT_EQ(run.Status.Code, 3);

  how.In = Redirect::Terminal;
  run = e2e::RunRedirected(Shell("[ -t 0 ] && echo tty; [ -t 1 ] || echo piped"), how);
  EXPECT_EQ(run.Stdout, "tty\npiped\n");
}

}  // namespace

