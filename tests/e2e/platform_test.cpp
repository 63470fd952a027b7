// SPDX-License-Identifier: MIT
// The platform seen from outside: the mouse error, the exit screen, the break, the window size
// notice, and the terminal handed back after each end.
#include <algorithm>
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
  // The script goes to sh as one argument after -c, so its quotes and semicolons reach the shell
  // as written.
  options.Args = {"-c", script};
  return options;
}

// The shell draws three cells on the alternate screen, then blocks in "read x" so they can be
// inspected before it leaves that screen. The harness reports glyphs as code page 437 bytes and
// colours in DOS order: the UTF-8 bytes E2 95 94 come back as C9, and SGR 94 on 41 (bright blue on
// red) as ink 9 on paper 4.
TEST(Harness, ReadsGlyphsColoursAndModesBackFromTheTerminal) {
  PtySession session(
      Shell("printf '\\033[?1049h\\033[3;5H\\033[94;41;5mA\\342\\225\\224\\033[0m"
            "\\033[38;2;255;255;85;48;2;0;0;170mZ\\033[0m'; read x; printf '\\033[?1049l'"));
  ASSERT_TRUE(session.WaitForText(5, 3, "A\xC9Z"));
  e2e::ScreenCell a = session.Cell(5, 3);
  EXPECT_EQ(a.Ink, 9);
  EXPECT_EQ(a.Paper, 4);
  EXPECT_TRUE(a.Blink);
  // A stands in column 5 and the frame corner in 6, so Z is in 7. Its 24-bit colours map to the
  // same numbers: 255,255,85 is yellow, 14, and 0,0,170 is blue, 1.
  e2e::ScreenCell z = session.Cell(7, 3);
  EXPECT_EQ(z.Ink, 14);
  EXPECT_EQ(z.Paper, 1);
  EXPECT_FALSE(z.Blink);
  e2e::ScreenCell blank = session.Cell(1, 1);
  EXPECT_EQ(blank.Glyph, 32);
  EXPECT_EQ(blank.Ink, 7);
  EXPECT_EQ(blank.Paper, 0);
  // Ends the shell's read; the escape sequence that leaves the alternate screen follows it.
  session.SendKeys("\r");
  e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited);
  EXPECT_EQ(status.Code, 0);
  // The picture has to be taken from the saved alternate screen, because the normal screen, now
  // shown, never had text in that row.
  EXPECT_EQ(session.LeftAltScreen().TextAt(5, 3, 3), "A\xC9Z");
  EXPECT_EQ(session.RowText(3), "");
  e2e::ModeState alt = session.Mode(1049);
  EXPECT_TRUE(alt.EverSet && alt.EverReset && !alt.On);
}

TEST(Harness, ReportsTheEndOfAProgramWithoutATerminal) {
  // cat copies stdin until its end, so the harness must close the pipe for the script to reach
  // exit 3. The terminal test prints nothing here, which shows that stdin is no terminal.
  RunOptions options = Shell("cat; echo err >&2; [ -t 0 ] && echo tty; exit 3");
  e2e::Redirection how;
  how.Input = "in\n";
  e2e::RedirectedRun run = e2e::RunRedirected(options, how);
  EXPECT_EQ(run.Stdout, "in\n");
  EXPECT_EQ(run.Stderr, "err\n");
  EXPECT_TRUE(run.Status.Exited);
  EXPECT_EQ(run.Status.Code, 3);

  // Stdin alone becomes a terminal; the script's second test shows that stdout is still a pipe.
  how.In = Redirect::Terminal;
  run = e2e::RunRedirected(Shell("[ -t 0 ] && echo tty; [ -t 1 ] || echo piped"), how);
  EXPECT_EQ(run.Stdout, "tty\npiped\n");
}

// The program.

constexpr char MouseError[] = "Error: Can't load Mouse Driver !!!";

// Gives p1, p2 and so on: a count of 3 yields p1, p2, p3, and 0 yields no arguments.
std::vector<std::string> Parameters(int count) {
  std::vector<std::string> args;
  for (int i = 1; i <= count; ++i)
    args.push_back("p" + std::to_string(i));
  return args;
}

TEST(Platform, WithoutATerminalTheMouseErrorIsPrintedAsPlainText) {
  struct Case {
    int Parameters;
    Redirect In;
    const char* Name;
  };
  const Case cases[] = {
      {0, Redirect::Pipe, "a pipe"},         {1, Redirect::Pipe, "a pipe"},
      {0, Redirect::DevNull, "/dev/null"},   {1, Redirect::DevNull, "/dev/null"},
      {0, Redirect::Terminal, "a terminal"}, {1, Redirect::Terminal, "a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Parameters) + " parameters, stdin " + c.Name);
    RunOptions options;
    options.Args = Parameters(c.Parameters);
    e2e::Redirection how;
    how.In = c.In;
    e2e::RedirectedRun run = e2e::RunRedirected(options, how);
    EXPECT_EQ(run.Stdout, std::string(MouseError) + "\n");
    // One parameter is also a wrong command line, which standard error tells.
    EXPECT_EQ(run.Stderr.empty(), c.Parameters == 0) << run.Stderr;
    EXPECT_EQ(run.Terminal, "");  // a terminal on stdin alone is not touched
    EXPECT_TRUE(run.Status.Exited) << e2e::Describe(run.Status);
    EXPECT_EQ(run.Status.Code, 1);
  }
}

struct ExitLine {
  // Counted from 1 at the top of the exit screen, not of the terminal; ExpectExitScreen adds the
  // offset.
  int Row;
  int Column;
  int Color;
  std::string Text;
  bool Whole;  // the row holds exactly this; else the row's text starts with it here
};

// Rows 1 to 3 are Velmo's own wording; only their start is fixed.
const std::vector<ExitLine> ExitScreen = {
    {1, 16, 15, "Velmo 0.1 - ", false},
    {2, 25, 13, "", false},
    {3, 28, 11, "", false},
    {4, 1, 7, "", true},
    {5, 38, 9, "use:", true},
    {6, 12, 10, "velmo.exe [(-/+)c] <input_file> <output_file> <password>", true},
    {7, 36, 12, "Switches:", true},
    {8, 33, 11, "  +c   - code  ", true},
    {9, 33, 11, "  -c   - decode", true},
};

// The exit screen's rows from firstRow on; with colours, each text in its colour on the
// start-up background.
void ExpectExitScreen(const e2e::ScreenGrid& screen, int firstRow, bool colours) {
  for (const ExitLine& line : ExitScreen) {
    int row = firstRow + line.Row - 1;
    SCOPED_TRACE("exit screen row " + std::to_string(line.Row) + "\n" + screen.Text());
    std::string lead(static_cast<size_t>(line.Column - 1), ' ');
    int length = static_cast<int>(line.Text.size());
    if (line.Whole) {
      std::string whole = lead + line.Text;
      // Padding to the full width makes stray text after the line fail too: on 80 columns, "use:"
      // is compared with 37 spaces before it and 39 after.
      whole.resize(static_cast<size_t>(screen.Columns), ' ');
      EXPECT_EQ(screen.TextAt(1, row, screen.Columns), whole);
    } else {
      EXPECT_EQ(screen.TextAt(1, row, line.Column - 1), lead);
      // Rows 2 and 3 have an empty Text, which matches anything, so this check is what demands
      // that something starts in their column.
      EXPECT_NE(screen.Cell(line.Column, row).Glyph, ' ');
      EXPECT_EQ(screen.TextAt(line.Column, row, length), line.Text);
      // The colour check then covers the free wording as well: a row text of 40 characters
      // starting at column 16 gives 25 cells.
      length = static_cast<int>(screen.RowText(row).size()) - (line.Column - 1);
    }
    if (!colours) continue;
    std::vector<int> inks, papers, blinks;
    for (int column = line.Column; column < line.Column + length; ++column) {
      e2e::ScreenCell cell = screen.Cell(column, row);
      // A cell whose ink cannot be seen counts as having the expected colour, since its ink makes
      // no difference to the picture.
      inks.push_back(e2e::InkShows(cell) ? cell.Ink : line.Color);
      papers.push_back(cell.Paper);
      blinks.push_back(cell.Blink);
    }
    // A row that ends before the column makes length negative, and cast to size_t that would be a
    // huge count.
    size_t count = static_cast<size_t>(std::max(length, 0));
    EXPECT_EQ(inks, std::vector<int>(count, line.Color));
    EXPECT_EQ(papers, std::vector<int>(count, 0));
    EXPECT_EQ(blinks, std::vector<int>(count, 0));
  }
}

// Every mode the program took is given back: normal screen, no mouse or focus reports (set
// only by a session that used them), cursor shown, line wrap on, colours reset.
void ExpectTerminalRestored(const PtySession& session, bool reported = true) {
  for (int mode : {1049, 1003, 1006, 1004}) {
    e2e::ModeState state = session.Mode(mode);
    EXPECT_EQ(state.EverSet, mode == 1049 || reported) << "mode " << mode;
    EXPECT_FALSE(state.On) << "mode " << mode << " left on";
  }
  for (int mode : {1000, 1002, 1005, 1015})
    EXPECT_FALSE(session.Mode(mode).On) << mode;
  if (session.Mode(7).EverReset) {
    EXPECT_TRUE(session.Mode(7).On) << "line wrap left off";
  }
  EXPECT_FALSE(session.AltScreenShown());
  EXPECT_TRUE(session.CursorVisible());
  EXPECT_TRUE(session.PenIsDefault());
}

// The exit screen is written once, after the hand-back: the program's own screen still shows
// the main screen as it left it. A wrong command line reads nothing of the terminal's and turns
// no report on.
TEST(Platform, TheExitScreenIsLeftOnceOnTheNormalScreen) {
  struct Case {
    int Parameters;
    std::string ColorTerm;
  };
  const Case cases[] = {{1, ""}, {3, "truecolor"}, {5, "24bit"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("parameters " + std::to_string(c.Parameters) + ", COLORTERM " + c.ColorTerm);
    RunOptions options;
    options.Args = Parameters(c.Parameters);
    options.ColorTerm = c.ColorTerm;
    PtySession session(options);
    e2e::ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.Exited) << e2e::Describe(status) << "\n" << session.Diagnostics();
    EXPECT_EQ(status.Code, 2);  // a wrong command line

    const e2e::ScreenGrid& shown = session.LeftAltScreen();
    ASSERT_EQ(shown.Rows, 50) << session.Diagnostics();
    EXPECT_NE(shown.Text().find("Nazwa: "), std::string::npos) << shown.Text();
    EXPECT_EQ(shown.Text().find("Switches:"), std::string::npos) << shown.Text();

    ExpectTerminalRestored(session, false);
    e2e::ScreenGrid left = session.Screen();
    ExpectExitScreen(left, 1, true);
    // Below it only the line on standard error that says what was expected.
    EXPECT_EQ(left.RowText(10),
              "velmo: expected 4 words (+c|-c INPUT OUTPUT PASSWORD); see velmo --help");
    for (int row = 11; row <= left.Rows; ++row)
      EXPECT_EQ(left.RowText(row), "") << row;
    EXPECT_EQ(session.Output().find("Switches:"), session.Output().rfind("Switches:"));
  }
}

// The main screen (or what stands for it) is on the terminal.
bool ShowsSomething(const PtySession& session) {
  // Text on the normal screen does not count, as it is not the program's picture.
  if (!session.AltScreenShown()) return false;
  for (int row = 1; row <= session.Rows(); ++row) {
    if (!session.RowText(row).empty()) return true;
  }
  return false;
}

// A terminal without an alternate screen (mosh) shows the program's screen on its only one.
// The exit screen comes once, whole, below it: the main screen's rows stay above it.
TEST(Platform, WithoutAnAlternateScreenTheExitScreenShowsOnceBelowTheMainScreen) {
  RunOptions options;
  options.AltScreen = false;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  session.Pause(100);
  e2e::ScreenGrid main = session.Screen();
  session.SendKeys("\x1b");
  e2e::ExitStatus status = session.WaitForExit();
  ASSERT_TRUE(status.Exited) << e2e::Describe(status);
  e2e::ScreenGrid left = session.Screen();
  int copies = 0;
  for (const std::string& line : session.Scrollback())
    copies += line.find("Switches:") != std::string::npos;
  for (int row = 1; row <= left.Rows; ++row)
    copies += left.RowText(row).find("Switches:") != std::string::npos;
  EXPECT_EQ(copies, 1) << left.Text();
  // Nine rows of it, and the cursor on the row below.
  int first = left.Rows - 9;
  ExpectExitScreen(left, first, true);
  EXPECT_EQ(session.CursorRow(), left.Rows);
  EXPECT_EQ(session.CursorColumn(), 1);
  for (int row = 1; row < first; ++row)
    EXPECT_EQ(left.RowText(row), main.RowText(row + 10)) << row;
}

TEST(Platform, ABreakSignalEndsWithCode255AndTheTerminalRestored) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    PtySession session;
    // A signal that arrives before the program handles it would kill the process, and the status
    // would then not be an exit.
    ASSERT_TRUE(session.WaitFor([&] { return ShowsSomething(session); }, "the main screen"));
    session.Signal(signal);
    e2e::ExitStatus status = session.WaitForExit();
    ASSERT_TRUE(status.Exited) << e2e::Describe(status) << "\n" << session.Diagnostics();
    EXPECT_EQ(status.Code, 255);
    ExpectTerminalRestored(session);
    std::string left = session.Screen().Text();
    // The lines scrolled off the top are searched too, since "^C" may have moved out of the
    // window.
    for (const std::string& line : session.Scrollback())
      left += line + "\n";
    EXPECT_NE(left.find("^C"), std::string::npos) << left;
  }
}

// The notice names the size needed and the size there is. (A window smaller than the screen
// but not that small shows a view of it: small_window_test.)
TEST(Platform, AWindowTooSmallShowsANoticeUntilItGrows) {
  struct Size {
    int Columns;
    int Rows;
  };
  // One column too few, one row too few, and both at once, against the 40x12 needed.
  for (Size size : {Size{39, 50}, Size{80, 11}, Size{30, 10}}) {
    std::string have = std::to_string(size.Columns) + "x" + std::to_string(size.Rows);
    SCOPED_TRACE(have);
    RunOptions options;
    options.Columns = size.Columns;
    options.Rows = size.Rows;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForTextAnywhere("40x12"));
    EXPECT_TRUE(session.WaitForTextAnywhere(have));
    EXPECT_TRUE(session.WaitForTextAnywhere("Ctrl+C or Esc ends Velmo."));
    session.Resize(80, 50);
    EXPECT_TRUE(session.WaitFor(
        [&] {
          // Both conditions are needed, because the notice itself could pass for a picture.
          return ShowsSomething(session) &&
                 session.Screen().Text().find("40x12") == std::string::npos;
        },
        "the picture in place of the notice"));
  }
}

}  // namespace
