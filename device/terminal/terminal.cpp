// SPDX-License-Identifier: MIT
// The terminal: taking it and handing it back.
//
//   Taking and handing back  raw mode and the mode sequences, async-signal-safe
//   Opening and closing      prepared, then taken; closed once
#include "device/terminal/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "device/base/clock.h"
#include "device/base/signal_flags.h"
#include "device/terminal/answers.h"
#include "device/terminal/frames.h"
#include "device/terminal/link.h"
#include "device/terminal/window.h"

namespace {
// xterm's metaSendsEscape (1036) and altSendsEscape (1039), saved and restored by XTSAVE and
// XTRESTORE.
constexpr char AltSave[] = "\x1b[?1036;1039s";
constexpr char AltAsEscape[] = "\x1b[?1036;1039h";
constexpr char AltRestore[] = "\x1b[?1036;1039r";
// Any motion of the pointer (1003) in SGR form (1006), and focus in and out (1004).
constexpr char ReportsOn[] = "\x1b[?1003h\x1b[?1006h\x1b[?1004h";
// Before the hand-back, the cursor to the window's bottom row and one row further: where the
// terminal has no alternate screen (mosh, the Linux console) the final screen is then printed
// below what was shown, whole and once; elsewhere leaving the alternate screen puts the cursor
// back where it was anyway. Raw mode still holds, so the line feed keeps the column.
constexpr char BelowTheScreen[] = "\x1b[999;1H\n";

void Append(char* sequence, int& length, const char* text) {
  int count = static_cast<int>(std::strlen(text));
  std::memcpy(sequence + length, text, static_cast<size_t>(count));
  length += count;
}

// What taking the terminal set, undone in the reverse order: the reports, the Alt keys'
// settings, then the pen, the cursor, line wrapping and the normal screen.
void AppendHandBack(char* sequence, int& length, bool reports, bool altKeys) {
  if (reports) Append(sequence, length, "\x1b[?1004l\x1b[?1006l\x1b[?1003l");
  if (altKeys) Append(sequence, length, AltRestore);
  Append(sequence, length, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l");
}

// Set in this order, undone in the reverse one.
void PrepareSequences() {
  Link.TakeLength = 0;
  Link.RestoreLength = 0;
  if (!Link.OutputTty) return;
  Append(Link.TakeSequence, Link.TakeLength, "\x1b[?1049h\x1b[?7l");
  if (Link.InputTty) {
    // Alt+letter as ESC and the letter (xterm otherwise sets the eighth bit): the settings
    // saved first are restored, not reset, so a user's own choice survives the program.
    Append(Link.TakeSequence, Link.TakeLength, AltSave);
    Append(Link.TakeSequence, Link.TakeLength, AltAsEscape);
  }
  // The reports go on with the conversation (TalkToTerminal); turning them off costs nothing.
  Append(Link.RestoreSequence, Link.RestoreLength, BelowTheScreen);
  AppendHandBack(Link.RestoreSequence, Link.RestoreLength, Link.Reports, Link.InputTty);
}

// Keys arrive byte by byte as typed, Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+Z among them;
// reads never wait (VMIN and VTIME 0), which is what the wait needs.
void PrepareRawMode() {
  termios raw = Link.Saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | INPCK | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Link.Raw = raw;
}

}  // namespace

void TalkToTerminal() {
  if (!TalkHeldBack()) return;
  // Set first: a hand-back from a signal handler in between then waits for what is asked.
  Link.Talking = true;
  WriteAll(Link.OutputFd, ReportsOn, sizeof ReportsOn - 1);
  AskStartQueries();
}

bool TalkHeldBack() {
  return Link.Reports && !Link.Talking && TerminalTaken;
}

// ---- Taking and handing back ------------------------------------------------------------

// Taken again after a stop, the terminal is asked anew: the focus report some send as focus
// reporting is set comes before the answer, and the end waits for it.
void TakeTerminal() {
  if (Link.ControlFd >= 0) tcsetattr(Link.ControlFd, TCSANOW, &Link.Raw);
  if (Link.OutputTty) WriteAll(Link.OutputFd, Link.TakeSequence, Link.TakeLength);
  if (Link.Talking) WriteAll(Link.OutputFd, ReportsOn, sizeof ReportsOn - 1);
  if (Link.Talking && TerminalAnswered()) AskStatus();
  TerminalTaken = 1;
  RedrawSignal = 1;
  SignalArrived = 1;
}

void HandBackTerminal() {
  if (!TerminalTaken) return;
  TerminalTaken = 0;
  if (Link.OutputTty) WriteAll(Link.OutputFd, Link.RestoreSequence, Link.RestoreLength);
  if (Link.Reports && !Link.InputGone) {
    // Reports on their way as reporting went off come before this request's answer.
    if (AnswersExpected(MonotonicMicros())) AskStatus();
    DrainReports();
    tcflush(Link.InputFd, TCIFLUSH);
  }
  if (Link.ControlFd >= 0) tcsetattr(Link.ControlFd, TCSANOW, &Link.Saved);
}

// Every mode the program may have set goes back, as do the line editing, echo and signals of a
// terminal on standard input. Only what raw mode changes is touched, and set as a new terminal
// has it (Ctrl+S and Ctrl+Q, Enter as a line end; a break stays as it is): what else the user
// had set stays, such as IXANY, which raw mode leaves alone.
bool ResetTerminal() {
  char sequence[SequenceCapacity];
  int length = 0;
  AppendHandBack(sequence, length, true, true);
  bool written = WriteAll(1, sequence, length);
  termios modes{};
  if (isatty(0) == 1 && tcgetattr(0, &modes) == 0) {
    modes.c_iflag |= ICRNL | IXON;
    modes.c_oflag |= OPOST;
    modes.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(0, TCSADRAIN, &modes);
  }
  return written;
}

// ---- Opening and closing ----------------------------------------------------------------

// A sanitizer's report ends the program without a signal; it hands the terminal back first.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

bool TerminalPresent() {
  return Link.Opened && Link.InputTty && Link.OutputTty;
}

namespace {

// The Linux console shows only the eight dark backgrounds.
bool LinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strncmp(term, "linux", 5) == 0;
}

bool TrueColorTerminal() {
  const char* colorTerm = std::getenv("COLORTERM");
  if (colorTerm == nullptr) return false;
  return std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0;
}

// A terminal the program may use. A job started in the background would be stopped the
// moment it read or set its terminal, so there it runs as without one; and so it does on a
// terminal that says it cannot show a screen (TERM=dumb), where no escape sequence may go.
bool ForegroundTerminal(int fd) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

bool PrepareOn(int inputFd, int outputFd, bool inputTty, bool outputTty, TerminalTalk talk) {
  if (Link.Opened) return false;
  Link.Opened = true;
  Link.TakenAt = MonotonicMicros();
  Link.InputFd = inputFd;
  Link.OutputFd = outputFd;
  Link.InputTty = inputTty;
  Link.OutputTty = outputTty;
  Link.Reports = Link.InputTty && Link.OutputTty;
  Link.Talking = Link.Reports && talk == TerminalTalk::AtOnce;
  Link.LinuxConsole = LinuxConsole();
  Link.StopsDiscarded = getpgrp() == getsid(0);
  Link.ControlFd = Link.InputTty ? inputFd : (Link.OutputTty ? outputFd : -1);
  if (Link.ControlFd >= 0 && tcgetattr(Link.ControlFd, &Link.Saved) != 0) Link.ControlFd = -1;
  SetFrameColors(TrueColorTerminal(), Link.LinuxConsole);
  PrepareRawMode();
  PrepareSequences();
  ReadWindowSize();
  return true;
}

}  // namespace

bool PrepareTerminal(TerminalTalk talk) {
  return PrepareOn(0, 1, ForegroundTerminal(0), ForegroundTerminal(1), talk);
}

bool PrepareTerminalOnPipesForTests(int inputFd, int outputFd) {
  Link = TerminalLink{};
  TerminalTaken = 0;
  ForgetAnswers();
  ForgetFrames();
  ForgetWindow();
  return PrepareOn(inputFd, outputFd, true, true, TerminalTalk::AtOnce);
}

void TakeTerminalAtStart() {
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(HandBackTerminal);
  if (Link.ControlFd >= 0 || Link.OutputTty) TakeTerminal();
  if (Link.Talking) AskStartQueries();
}

bool MarkTerminalClosed() {
  if (!Link.Opened || Link.Closed) return false;
  Link.Closed = true;
  return true;
}
