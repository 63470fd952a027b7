// SPDX-License-Identifier: MIT
// Windows smaller than the screen: a view of it that the wheel scrolls and that follows the
// caret, the dialogs and the run; the notice of a window too small for a view, which holds the
// program; and resizing at any moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr int Caret = 221;

RunOptions Window(int columns, int rows, std::initializer_list<std::string> args = {}) {
  RunOptions options = Velmo(args);
  options.Columns = columns;
  options.Rows = rows;
  return options;
}

void Click(PtySession& session, int column, int row) {
  session.SendMouse(MouseAction::Press, MouseButton::Left, column, row);
  session.SendMouse(MouseAction::Release, MouseButton::Left, column, row);
}

// An input that lasts as long as the test wants, however fast the machine: a named pipe whose
// writer trickles its pieces (a run that waits in a read could answer nothing) until let go,
// then sends the rest at once. Always the same bytes in all.
class HeldPipe {
 public:
  static constexpr int PieceSize = 64 << 10;
  static constexpr int Pieces = 2048;  // 128 MiB: twenty seconds of trickle at the most

  explicit HeldPipe(std::string path) : Path(std::move(path)) {
    std::signal(SIGPIPE, SIG_IGN);
    Made = mkfifo(Path.c_str(), 0600) == 0;
    Writer = std::thread([this] { Write(); });
  }
  ~HeldPipe() {
    LetGo();
    Stopped = true;
    Writer.join();
    unlink(Path.c_str());
  }
  void LetGo() { Released = true; }
  bool Made = false;
  const std::string Path;

 private:
  // Waits for the program to open the pipe, or for the test to end.
  int OpenForWriting() {
    while (Made && !Stopped) {
      int fd = open(Path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
      }
      usleep(5000);
    }
    return -1;
  }
  void Write() {
    int fd = OpenForWriting();
    if (fd < 0) return;
    const std::string piece = Pattern(PieceSize);
    for (int sent = 0; sent < Pieces; ++sent) {
      if (!Released) usleep(10000);
      if (write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
    }
    close(fd);
  }
  std::atomic<bool> Released{false};
  std::atomic<bool> Stopped{false};
  std::thread Writer;
};

void Wheel(PtySession& session, MouseButton direction, int notches, int modifiers = 0) {
  for (int i = 0; i < notches; ++i)
    session.SendMouse(MouseAction::Press, direction, 40, 8, modifiers);
}

testing::AssertionResult WaitForGlyph(PtySession& session, int column, int row, int glyph,
                                      const char* what) {
  return session.WaitFor([&] { return session.Cell(column, row).Glyph == glyph; }, what);
}

// The final screen printed on the normal screen after the program left the alternate one.
bool ExitScreenPrinted(const PtySession& session) {
  const std::string& output = session.Output();
  size_t left = output.rfind("\x1b[?1049l");
  return left != std::string::npos && output.find("Switches:", left) != std::string::npos;
}

void ExpectEndsWithExitScreen(PtySession& session) {
  ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status) << session.Diagnostics();
  EXPECT_TRUE(ExitScreenPrinted(session)) << session.Diagnostics();
}

// The fields filled from the keyboard: the password, then both paths, each emptied first.
void FillFields(PtySession& session, const std::string& input, const std::string& output) {
  session.SendKeys("\tpw\t" + std::string(15, '\x7f') + input + "\t" + std::string(14, '\x7f') +
                   output + "\r");
}

TEST(SmallWindow, AWholeRunInAnEightyByTwentyFourWindow) {
  TempDir dir;
  std::string source = Pattern(70000);
  WriteFile(dir / "in", source);
  PtySession session(Window(80, 24));
  // The screen's top-left part shows first.
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  EXPECT_EQ(session.Cell(80, 1).Glyph, ' ');
  EXPECT_EQ(session.Cell(79, 1).Glyph, 187);

  // Three rows a notch, down to the screen's last row.
  Wheel(session, MouseButton::WheelDown, 1);
  ASSERT_TRUE(session.WaitForText(31, 7, "Nazwa: "));
  Wheel(session, MouseButton::WheelDown, 9);
  ASSERT_TRUE(session.WaitForText(67, 19, "0 %"));
  EXPECT_TRUE(WaitForGlyph(session, 1, 24, 200, "the frame's last row at the bottom"));

  // Tab edits the password, out of view above: the view comes up just far enough for its caret
  // (screen row 16 on the window's first row).
  session.SendKeys("\t");
  ASSERT_TRUE(WaitForGlyph(session, 60, 1, Caret, "the password's caret"));
  session.SendKeys("pw\r");
  ASSERT_TRUE(session.WaitForText(60, 1, "**"));

  // A click on a field in the scrolled view: window row 14 is screen row 29.
  Click(session, 30, 14);
  ASSERT_TRUE(WaitForGlyph(session, 22, 14, Caret, "the input path's caret"));
  session.SendKeys(std::string(15, '\x7f') + (dir / "in") + "\r");
  ASSERT_TRUE(session.WaitForText(7, 14, dir / "in"));
  Click(session, 30, 19);  // the output field's row below its strip
  ASSERT_TRUE(WaitForGlyph(session, 21, 18, Caret, "the output path's caret"));
  session.SendKeys(std::string(14, '\x7f') + (dir / "out") + "\r");
  ASSERT_TRUE(session.WaitForText(7, 18, dir / "out"));

  // Alt+S: the status line and the bar come into view, down to the bar's row at the bottom.
  session.SendKeys("\x1bs");
  ASSERT_TRUE(WaitForStatusAt(session, 7, 21, "Zakonczono pomyslnie "));
  EXPECT_TRUE(session.WaitForText(67, 24, "100 %"));
  EXPECT_TRUE(session.Cell(40, 21).Solid) << "the status strip is sent solid";
  std::string coded = ReadFile(dir / "out");
  ASSERT_EQ(coded.size(), source.size() + 3);
  EXPECT_EQ(coded.substr(0, 3), "ZRB");
  RedirectedRun decode = RunRedirected(Velmo({"-c", dir / "out", dir / "back", "pw"}));
  EXPECT_TRUE(decode.Status.Exited && decode.Status.Code == 0) << Describe(decode.Status);
  EXPECT_TRUE(ReadFile(dir / "back") == source);

  session.SendKeys("\x1b");
  ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status);
  // The exit screen shows from its top-left, and is left on the normal screen.
  EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
  EXPECT_TRUE(ExitScreenPrinted(session));
}

// A dialog comes into view as it opens: of the Help box, taller than the window, its top part.
// A window narrower than a field follows its caret as it is typed along: in a 60-column window
// the password's 14 letters (screen columns 60 to 73) and the caret after them stay in view,
// and a long path keeps its caret on the last column.
TEST(SmallWindow, TheViewFollowsTheCaretAlongAField) {
  PtySession session(Window(60, 20));
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  session.SendKeys("\t" + std::string(14, 'p'));
  ASSERT_TRUE(session.WaitForText(46, 16, std::string(14, '*')));
  EXPECT_TRUE(WaitForGlyph(session, 60, 16, Caret, "the password's caret after 14 letters"));
  // Tab to the input path, emptied, then 64 letters: row 29 on the window's last row.
  session.SendKeys("\t" + std::string(15, '\x7f') + std::string(64, 'q'));
  ASSERT_TRUE(WaitForGlyph(session, 60, 20, Caret, "the path's caret after 64 letters"));
  EXPECT_EQ(session.TextAt(1, 20, 59), std::string(59, 'q'));
}

TEST(SmallWindow, ADialogThatOpensComesIntoView) {
  PtySession session(Window(60, 20));
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  session.SendKeys("\x08");
  // The box spans columns 22 to 56 and rows 11 to 37: screen row 11 on the window's first.
  ASSERT_TRUE(session.WaitForText(23, 2, " Help"));
  EXPECT_EQ(session.Cell(22, 1).Glyph, 201);
  EXPECT_EQ(session.Cell(56, 1).Glyph, 187);
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(23, 2, 5) != " Help"; }, "closed"));
  // Sideways, three columns a notch in a window narrower than the screen.
  Wheel(session, MouseButton::WheelDown, 2, MouseShift);
  // Window row 1 is screen row 11: the Opcje box's corner at column 24, the Info box's edge at
  // column 28.
  ASSERT_TRUE(WaitForGlyph(session, 18, 1, 188, "the view six columns to the right"));
  EXPECT_EQ(session.Cell(22, 1).Glyph, 186);
  session.SendKeys("\x1b");
  ExpectEndsWithExitScreen(session);
}

// PageUp, PageDown and Shift with a cursor key scroll the view as the wheel does, three rows or
// columns a press; in an entry field they are its keys, which type nothing and move nothing.
TEST(SmallWindow, PageKeysAndShiftArrowsScrollTheViewOutsideFields) {
  PtySession session(Window(60, 24));
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  struct Press {
    const char* Name;
    const char* Bytes;
    int Column, Row;  // where "Nazwa: " shows after it
  };
  const Press presses[] = {
      {"PageDown", "\x1b[6~", 31, 7},       {"PageUp", "\x1b[5~", 31, 10},
      {"Shift+Down", "\x1b[1;2B", 31, 7},   {"Shift+Up", "\x1b[1;2A", 31, 10},
      {"Shift+Right", "\x1b[1;2C", 28, 10}, {"Shift+Left", "\x1b[1;2D", 31, 10},
  };
  for (const Press& press : presses) {
    SCOPED_TRACE(press.Name);
    session.SendKeys(press.Bytes);
    ASSERT_TRUE(session.WaitForText(press.Column, press.Row, "Nazwa: "));
  }
  // Tab, Tab: the input path edits, the view brought down to its row (screen row 29 on the
  // window's last row).
  session.SendKeys("\t\t");
  ASSERT_TRUE(WaitForGlyph(session, 22, 24, Caret, "the input path's caret"));
  session.SendKeys("\x1b[6~\x1b[1;2C\x1b[1;2B\x1b[5~a\r");
  ASSERT_TRUE(session.WaitForText(7, 24, "C:\\Autoexec.bata"));
  session.SendKeys("\x1b");
  ExpectEndsWithExitScreen(session);
}

// Under the notice nothing reaches the program: the keys and the click here would have turned
// both boxes over, opened Help and started editing.
TEST(SmallWindow, TheNoticeOfATinyWindowHoldsInputUntilItGrows) {
  PtySession session(Window(30, 10));
  ASSERT_TRUE(session.WaitForTextAnywhere("30x10"));
  EXPECT_TRUE(session.WaitForTextAnywhere("Ctrl+C or Esc ends Velmo."));
  session.SendKeys("\x1bk\x1bu%\x08\t");
  Click(session, 8, 9);
  // A size the notice names is drawn after the input above has been read.
  session.Resize(31, 10);
  ASSERT_TRUE(session.WaitForTextAnywhere("31x10"));
  session.Resize(80, 50);
  ASSERT_TRUE(session.WaitForText(31, 10, "Nazwa: "));
  // Keys read from now on act; by the second, the first has acted.
  session.SendKeys("%\x1bu");
  ASSERT_TRUE(WaitForGlyph(session, 60, 19, ' ', "Alt+U"));
  EXPECT_EQ(session.Cell(6, 9).Glyph, ' ') << "only the \"%\" after the notice turned it over";
  EXPECT_NE(session.TextAt(23, 12, 5), " Help");
  EXPECT_EQ(session.TextAt(60, 16, 15), std::string(15, static_cast<char>(219)));

  // Small again: Ctrl+C ends the program as on the main screen.
  session.Resize(30, 10);
  ASSERT_TRUE(session.WaitForTextAnywhere("30x10"));
  session.SendKeys("\x03");
  ExpectEndsWithExitScreen(session);
}

TEST(SmallWindow, CtrlCOrEscUnderTheNoticeEndsTheProgramWhereverItIs) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  std::string out = dir / "out";
  struct Case {
    const char* Where;
    const char* Key;
  };
  const Case cases[] = {
      {"the main screen", "\x03"},
      {"a field being edited", "\x1b"},
      {"a dialog", "\x03"},
      {"a run", "\x1b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    PtySession session(Window(80, 50));
    ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
    std::string where = c.Where;
    if (where == "a field being edited") {
      session.SendKeys("\t");
      ASSERT_TRUE(WaitForGlyph(session, 60, 16, Caret, "the caret"));
    } else if (where == "a dialog") {
      session.SendKeys("\x08");
      ASSERT_TRUE(session.WaitForText(23, 12, " Help"));
    } else if (where == "a run") {
      FillFields(session, dir / "big", out);
      ASSERT_TRUE(session.WaitForText(7, 33, out));
      session.SendKeys("\x1bs");
      ASSERT_TRUE(WaitForStatus(session, "Kodowanie...         "));
      // Under way: the bar's percentage has left 0 (the output takes its name only at the end).
      ASSERT_TRUE(session.WaitFor(
          [&] {
            char digit = session.TextAt(67, 45, 1)[0];
            return digit >= '1' && digit <= '9';
          },
          "the run under way"));
    }
    session.Resize(30, 10);
    ASSERT_TRUE(session.WaitForTextAnywhere("30x10"));
    session.SendKeys(c.Key);
    ExpectEndsWithExitScreen(session);
    // The run was cancelled on the way: no output, and nothing else left beside the input.
    if (where == "a run") {
      EXPECT_FALSE(fs::exists(out));
      int entries = 0;
      for (const auto& entry : fs::directory_iterator(dir.Path)) {
        (void)entry;
        entries++;
      }
      EXPECT_EQ(entries, 1);
    }
  }
}

// Resized during a run, the program keeps the run's status line and bar in view and ends the
// run with the same screen as a run left alone.
TEST(SmallWindow, ResizingDuringARunKeepsTheScreenWhole) {
  TempDir dir;
  std::string out = dir / "out";
  auto start = [&](PtySession& session, const std::string& input) {
    ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
    FillFields(session, input, out);
    ASSERT_TRUE(session.WaitForText(7, 33, out));
    session.SendKeys("\x1bs");
    ASSERT_TRUE(WaitForStatus(session, "Kodowanie...         "));
  };
  ScreenGrid want;
  {
    HeldPipe input(dir / "in");
    ASSERT_TRUE(input.Made);
    PtySession alone(Window(80, 50));
    start(alone, input.Path);
    input.LetGo();
    ASSERT_TRUE(WaitForStatusLong(alone, "Zakonczono pomyslnie "));
    want = alone.Screen();
    alone.SendKeys("\x1b");
    ASSERT_TRUE(alone.WaitForExit().Exited);
  }

  HeldPipe input(dir / "in");
  ASSERT_TRUE(input.Made);
  PtySession resized(Window(80, 50));
  start(resized, input.Path);
  // The run's status line and bar stay in view: screen columns 7 to 66 and rows 26 to 45, the
  // status line (row 42) on window row 17 and the bar (row 45) on the last.
  resized.Resize(60, 20);
  ASSERT_TRUE(resized.WaitForText(1, 17, "Kodowanie."));
  EXPECT_TRUE(WaitForGlyph(resized, 1, 20, 186, "the bar's row, its box's left edge"));
  // Scrolled away with the wheel, then resized: in view again, the bar on the last row.
  Wheel(resized, MouseButton::WheelUp, 10);
  ASSERT_TRUE(resized.WaitFor([&] { return resized.TextAt(1, 17, 10) != "Kodowanie."; },
                              "the view scrolled up"));
  resized.Resize(80, 24);
  ASSERT_TRUE(resized.WaitForText(7, 21, "Kodowanie."));
  EXPECT_TRUE(WaitForGlyph(resized, 7, 24, 186, "the bar's row"));
  input.LetGo();
  resized.Resize(80, 50);
  ASSERT_TRUE(WaitForStatusLong(resized, "Zakonczono pomyslnie "));
  ASSERT_TRUE(resized.WaitForText(67, 45, "100 %"));
  // Cell for cell as the eye sees them (the window drawn whole against one drawn by changes),
  // but for the Info panel's time and date: a pipe's follow its writes.
  ScreenGrid got = resized.Screen();
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column <= 80; ++column)
      if (row != 16 && row != 18) {
        ASSERT_EQ(LookOf(got.Cell(column, row)), LookOf(want.Cell(column, row)))
            << "at " << column << "," << row << "\n"
            << got.Text();
      }
  EXPECT_EQ(fs::file_size(out), uintmax_t{HeldPipe::PieceSize} * HeldPipe::Pieces + 3);
}

}  // namespace
