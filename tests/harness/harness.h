// SPDX-License-Identifier: MIT
// The end-to-end harness: runs the velmo binary in a pseudo-terminal and reads its screen back
// through libvterm, or runs it with standard input and output redirected and collects what it
// writes. Every wait polls the program's output until a condition holds or a timeout passes.
//
// Cells are addressed as the program addresses them: one-based columns and rows. Glyphs are
// CP437 codes and colours DOS colour numbers, mapped back from what the terminal shows.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

// Generous: the test machine is a loaded two-core box. Waits normally end in milliseconds.
constexpr int DefaultTimeoutMs = 10000;

struct RunOptions {
  std::vector<std::string> Args;
  std::vector<std::string> Env;  // "NAME=value", added to (or replacing) the inherited ones
  int Columns = 80;
  int Rows = 50;
  std::string Term = "xterm-256color";
  std::string ColorTerm;         // COLORTERM, e.g. "truecolor"; empty leaves it unset
  std::string Program;           // empty: ProgramPath()
  std::string WorkingDirectory;  // empty: the test's own
  // false: a terminal without an alternate screen (mosh), to which modes 47, 1047 and 1049
  // mean nothing, not even the cursor saved and restored.
  bool AltScreen = true;
  bool Answers = true;  // false: a terminal that never answers the program's queries
};

// VELMO_UNDER_TEST when set, else the velmo binary of this build.
std::string ProgramPath();

struct ExitStatus {
  bool Exited = false;  // ended by itself; Code holds its exit code
  int Code = -1;
  bool Signaled = false;  // ended by a signal; Signal holds its number
  int Signal = 0;
  bool TimedOut = false;  // still running when the wait gave up (or killed after a timeout)
};
std::string Describe(const ExitStatus& status);
// A wait status as waitpid gives it.
ExitStatus StatusOf(int raw);

// Code page 437 in Unicode terms, the harness's own table (it must not trust the program's).
uint32_t UnicodeOfCp437(int code);
// The CP437 code showing this character, -1 when there is none. U+0020 and an empty cell
// read as 32 (the program shows code 0 as a blank too).
int Cp437OfUnicode(uint32_t codePoint);

// The program sends a steady full block as a blank on the block's colour, in the terminal's
// default ink: a pen it gives no other cell. Such a cell reads back as the block (glyph 219 in
// that ink), Solid set; its paper does not show.
struct ScreenCell {
  int Glyph = -1;  // CP437 code, -1 for a character CP437 lacks or a cell off the screen
  uint32_t CodePoint = 0;
  int Ink = -1;    // DOS colour 0-15; -1 for a colour that is none of the 16
  int Paper = -1;  // DOS colour 0-7 (a bright one would be a fault); -1 also for a solid block
  bool Blink = false;
  bool DefaultInk = false;    // the terminal's own default colour (read as 7)
  bool DefaultPaper = false;  // (read as 0)
  bool Solid = false;         // a full block sent as a blank on its colour
};

// Whether the cell's ink shows: not on a blank, nor on a glyph in its paper's colour. The program
// sends only what the eye can tell apart, so where the ink cannot show it is any colour.
bool InkShows(const ScreenCell& cell);
// What the eye sees of a cell, for comparisons: "colour N" for a cell that shows only a colour
// (a solid block, a blank, a glyph in its paper's colour), whichever of them was sent, since
// the program sends no change between them; else the glyph, its ink, paper and blink.
std::string LookOf(const ScreenCell& cell);

// A screen's cells, captured at one moment.
struct ScreenGrid {
  int Columns = 0;
  int Rows = 0;
  std::vector<ScreenCell> Cells;  // row by row
  int CursorColumn = 0;
  int CursorRow = 0;
  bool CursorVisible = false;

  ScreenCell Cell(int column, int row) const;
  // CP437 bytes of one row, '?' for characters CP437 lacks, trailing blanks dropped.
  std::string RowText(int row) const;
  // length cells from (column, row), blanks kept.
  std::string TextAt(int column, int row, int length) const;
  // Every row's text, joined by newlines, for failure messages.
  std::string Text() const;
};

// The text from (column, row) as the eye sees it on the paper: a blank in the text may show as
// any cell of that paper's colour only, and so may the fill after it up to length cells
// (a strip of solid blocks in the same colour, say).
bool TextLooksAt(const ScreenGrid& screen, int column, int row, std::string_view text, int paper,
                 int length);

// A private mode (CSI ? n h / l) as the program's output left it.
struct ModeState {
  bool EverSet = false;
  bool EverReset = false;
  bool On = false;
};
ModeState PrivateModeIn(std::string_view stream, int mode);

enum class MouseButton { Left, Middle, Right, None, WheelUp, WheelDown };
enum class MouseAction { Press, Release, Motion };
constexpr int MouseShift = 4;
constexpr int MouseAlt = 8;
constexpr int MouseCtrl = 16;
// The bytes an xterm sends for a mouse event at a one-based cell (SGR 1006 form, and the
// legacy X10 form, which cannot name the released button nor reach past cell 223).
std::string SgrMouseReport(MouseAction action, MouseButton button, int column, int row,
                           int modifiers = 0);
std::string X10MouseReport(MouseAction action, MouseButton button, int column, int row);

// The program running in a pseudo-terminal of its own, watched through libvterm. Output is
// read only inside the waits (and while sending), so conditions are checked after each read.
class PtySession {
 public:
  explicit PtySession(const RunOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Input. Sending also reads output, so a program busy writing never blocks the test.
  void SendKeys(std::string_view bytes);
  void SendMouse(MouseAction action, MouseButton button, int column, int row, int modifiers = 0);
  void SendMouseX10(MouseAction action, MouseButton button, int column, int row);
  void SendFocus(bool gained);  // CSI I / CSI O
  // The new window size for the pty and the emulator; the program gets SIGWINCH.
  void Resize(int columns, int rows);
  void Signal(int signal);

  // Waits. Each returns failure with the screen and the output's tail in its message, so
  // ASSERT_TRUE(session.WaitForText(...)) explains itself. A program that has ended and whose
  // output is read fails the wait at once.
  testing::AssertionResult WaitFor(const std::function<bool()>& condition, std::string_view what,
                                   int timeoutMs = DefaultTimeoutMs);
  testing::AssertionResult WaitForText(int column, int row, std::string_view text,
                                       int timeoutMs = DefaultTimeoutMs);
  testing::AssertionResult WaitForTextAnywhere(std::string_view text,
                                               int timeoutMs = DefaultTimeoutMs);
  testing::AssertionResult WaitForOutput(std::string_view bytes, int timeoutMs = DefaultTimeoutMs);
  // Waits until the program has read every byte sent so far (what it does with them is its
  // own affair), so that what is sent next comes in a read of its own; a program that reads
  // nothing for long has stopped answering.
  testing::AssertionResult WaitForInputRead(int timeoutMs = DefaultTimeoutMs);
  // Bytes sent that the program has not read from its terminal yet; -1 once it has closed it
  // (or when that cannot be told).
  int UnreadInput() const;
  // Lets time pass, as between two keys a user types, reading output meanwhile.
  void Pause(int ms);
  // Waits for the end and for everything written before it.
  ExitStatus WaitForExit(int timeoutMs = DefaultTimeoutMs);
  bool Ended() const { return reaped_; }

  // The live screen (whichever of the normal and alternate screens is shown).
  ScreenCell Cell(int column, int row) const;
  std::string RowText(int row) const;
  std::string TextAt(int column, int row, int length) const;
  // length cells from (column, row) as UTF-8, each cell's character as the terminal shows it
  // (a blank for an empty cell, the full block for a solid one).
  std::string Utf8At(int column, int row, int length) const;
  ScreenGrid Screen() const;
  // The alternate screen as it stood just before the program last left it: what the program
  // showed when it ended. Empty (0x0) when it never left it.
  const ScreenGrid& LeftAltScreen() const { return leftAlt_; }
  // Rows scrolled off the top of the normal screen, oldest first.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreenShown() const { return altScreen_; }
  // The terminal's pen has the default colours and no blink, bold or reverse: colours reset.
  bool PenIsDefault() const;
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // Every byte the program wrote, as written.
  const std::string& Output() const { return output_; }
  ModeState Mode(int privateMode) const { return PrivateModeIn(output_, privateMode); }

  // Screen, cursor, status and the output's tail, for failure messages.
  std::string Diagnostics() const;

 private:
  friend struct EmulatorHooks;
  void ReadOutput(int timeoutMs);
  void Feed(std::string_view bytes);
  void FeedHeld(bool all);
  void FlushReplies();
  void WriteAll(std::string_view bytes);
  void Reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  int columns_ = 0;
  int rows_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::string output_;
  std::string held_;     // bytes not yet given to the emulator (an unfinished sequence)
  std::string replies_;  // the emulator's answers not yet written to the program
  ScreenGrid leftAlt_;
  std::vector<std::string> scrollback_;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  bool hangup_ = false;  // the pty's other side is closed: no more output will come
  bool noAltScreen_ = false;
  bool reaped_ = false;
  bool answers_ = true;
  ExitStatus status_;
};

// How standard input and output are connected when the program runs without a terminal of
// its own: a pipe (stdin gets Input, then end of file), /dev/null, or a pty that is not the
// other stream's.
enum class Redirect { Pipe, DevNull, Terminal };

struct Redirection {
  Redirect In = Redirect::Pipe;
  Redirect Out = Redirect::Pipe;
  std::string Input;
};

struct RedirectedRun {
  ExitStatus Status;
  std::string Stdout;    // with Out = Pipe
  std::string Stderr;    // always a pipe
  std::string Terminal;  // what reached the pty, with In or Out = Terminal
};

// Runs to the end (killed after timeoutMs, Status.TimedOut set).
RedirectedRun RunRedirected(const RunOptions& options, const Redirection& how = {},
                            int timeoutMs = DefaultTimeoutMs);
// Starts the program without a terminal and returns at once, for a test that signals it while
// it runs: standard input /dev/null, standard output and error into the file at logPath. The
// process id, -1 when it could not start; the caller reaps it.
pid_t StartDetached(const RunOptions& options, const std::string& logPath);

}  // namespace e2e
