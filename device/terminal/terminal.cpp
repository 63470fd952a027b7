// SPDX-License-Identifier: MIT
// The terminal: taking it and handing it back.
//
//   The conversation         the queries asked and the answers still to come
//   Taking and handing back  raw mode and the mode sequences, async-signal-safe
//   Opening and closing      the final screen left on the normal screen
#include "device/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device/clock.h"
#include "device/pacing.h"
#include "device/report.h"
#include "device/terminal_state.h"

TerminalState Term = {};
volatile sig_atomic_t TerminalTaken = 0;
volatile sig_atomic_t BreakSignal = 0;

namespace {
// Every terminal answers the status request, and terminals answer in order: its answer marks
// the end of every report and answer sent before it. An answer may take this long from its
// request; a terminal that leaves the first request unanswered that long answers none (script,
// expect) and is not waited for again.
constexpr int64_t AnswerWaitMicros = 1000000;
// Once answers have come, a link may be slower than that: an answer is waited for as long as
// this many of the slowest round trip seen, within the bound after it (a round trip is timed
// when the program reads the answer, and a program held up in a file call reads late).
constexpr int64_t TripsToWait = 3;
constexpr int64_t LongestAnswerWaitMicros = 10000000;
constexpr char StatusRequest[] = "\x1b[5n";
constexpr char StatusAnswer[] = "\x1b[0n";
// The queries the conversation begins with, in one batch that ends with the status request: whether
// the terminal knows synchronized output (DECRQM for mode 2026), which the Linux console, whose
// parser knows no DECRQM, is not asked.
constexpr char StartQueries[] = "\x1b[?2026$p\x1b[5n";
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
  Term.TakeLength = 0;
  Term.RestoreLength = 0;
  if (!Term.OutputTty) return;
  Append(Term.TakeSequence, Term.TakeLength, "\x1b[?1049h\x1b[?7l");
  if (Term.InputTty) {
    // Alt+letter as ESC and the letter (xterm otherwise sets the eighth bit): the settings
    // saved first are restored, not reset, so a user's own choice survives the program.
    Append(Term.TakeSequence, Term.TakeLength, AltSave);
    Append(Term.TakeSequence, Term.TakeLength, AltAsEscape);
  }
  // The reports go on with the conversation (TalkToTerminal); turning them off costs nothing.
  Append(Term.RestoreSequence, Term.RestoreLength, BelowTheScreen);
  AppendHandBack(Term.RestoreSequence, Term.RestoreLength, Term.Reports, Term.InputTty);
}

// Keys arrive byte by byte as typed, Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+Z among them;
// reads never wait (VMIN and VTIME 0), which is what the wait needs.
void PrepareRawMode() {
  termios raw = Term.Saved;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | INPCK | ISTRIP);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  Term.Raw = raw;
}

// A terminal that answered once answers every request; one that has not may still answer the
// first within its time. One never asked has nothing on its way.
bool AnswersExpected(int64_t now) {
  if (!Term.Talking) return false;
  return Term.AnswersSeen > 0 || now - Term.StatusAsked < AnswerWaitMicros;
}

void AskStatus(const char* queries) {
  int64_t now = MonotonicMicros();
  if (Term.Asked == 0) Term.StatusAsked = now;
  Term.LastAsked = now;
  Term.AskedAt[Term.Asked % AskedRing] = now;
  Term.Asked++;
  WriteAll(Term.OutputFd, queries, static_cast<int>(std::strlen(queries)));
}

// Answers come in the order of their requests: this one answers the oldest request still
// unanswered (an answer nobody asked for is counted, not timed).
void CountAnswer(int64_t now) {
  if (Term.AnswersSeen < Term.Asked) {
    int64_t trip = now - Term.AskedAt[Term.AnswersSeen % AskedRing];
    if (trip > Term.SlowestTrip) Term.SlowestTrip = trip;
  }
  Term.AnswersSeen++;
}

// How long an answer may take from its request.
int64_t AnswerWait() {
  int64_t wait = TripsToWait * Term.SlowestTrip;
  if (wait < AnswerWaitMicros) return AnswerWaitMicros;
  return wait < LongestAnswerWaitMicros ? wait : LongestAnswerWaitMicros;
}

// Reads and drops input until every status request asked has its answer or its time is up,
// so that no report and no answer reaches the shell; what is there already is always taken.
// Async-signal-safe: the monotonic clock may be read in a signal handler too.
void DrainReports() {
  int matched = 0;
  constexpr int answerLength = sizeof(StatusAnswer) - 1;
  for (;;) {
    int64_t now = MonotonicMicros();
    int64_t due = AnswerDueMs(now);
    int left = due == 0 ? 0 : static_cast<int>(due - now / 1000);
    pollfd fd{Term.InputFd, POLLIN, 0};
    int ready = poll(&fd, 1, left < 0 ? 0 : left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fd.revents & POLLIN) == 0) {
      if (due == 0 || MonotonicMicros() / 1000 >= due) return;
      continue;
    }
    char bytes[512];
    ssize_t count = read(Term.InputFd, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    int64_t readAt = MonotonicMicros();
    for (ssize_t i = 0; i < count; ++i) {
      matched = bytes[i] == StatusAnswer[matched] ? matched + 1 : (bytes[i] == StatusAnswer[0]);
      if (matched < answerLength) continue;
      matched = 0;
      CountAnswer(readAt);
    }
  }
}

}  // namespace

// ---- The conversation ----------------------------------------------------------------

int64_t AnswerDueMs(int64_t now) {
  if (Term.AnswersSeen >= Term.Asked) return 0;
  // Before any answer only the first request's second counts: a silent terminal stays silent.
  bool answered = Term.AnswersSeen > 0;
  int64_t asked = answered ? Term.LastAsked : Term.StatusAsked;
  int64_t wait = answered ? AnswerWait() : AnswerWaitMicros;
  if (now - asked >= wait) return 0;
  return (asked + wait) / 1000;
}

bool NoteAnswers(uint32_t decoded, int64_t now) {
  if (decoded == Term.AnswersDecoded) return false;
  for (; Term.AnswersDecoded != decoded; ++Term.AnswersDecoded)
    CountAnswer(now);
  return true;
}

void TalkToTerminal() {
  if (!TalkHeldBack()) return;
  // Set first: a hand-back from a signal handler in between then waits for what is asked.
  Term.Talking = true;
  WriteAll(Term.OutputFd, ReportsOn, sizeof ReportsOn - 1);
  AskStatus(Term.Presenter.ConsoleColors ? StatusRequest : StartQueries);
}

bool TalkHeldBack() {
  return Term.Reports && !Term.Talking && TerminalTaken;
}

// ---- Taking and handing back ------------------------------------------------------------

bool WriteAll(int fd, const char* bytes, int count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, static_cast<size_t>(count));
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{fd, POLLOUT, 0};
        if (poll(&out, 1, 1000) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    bytes += written;
    count -= static_cast<int>(written);
  }
  return true;
}

// Taken again after a stop, the terminal is asked anew: the focus report some send as focus
// reporting is set comes before the answer, and the end waits for it.
void TakeTerminal() {
  if (Term.ControlFd >= 0) tcsetattr(Term.ControlFd, TCSANOW, &Term.Raw);
  if (Term.OutputTty) WriteAll(Term.OutputFd, Term.TakeSequence, Term.TakeLength);
  if (Term.Talking) WriteAll(Term.OutputFd, ReportsOn, sizeof ReportsOn - 1);
  if (Term.Talking && Term.AnswersSeen > 0) AskStatus(StatusRequest);
  TerminalTaken = 1;
  RedrawSignal = 1;
  SignalArrived = 1;
}

void HandBackTerminal() {
  if (!TerminalTaken) return;
  TerminalTaken = 0;
  if (Term.OutputTty) WriteAll(Term.OutputFd, Term.RestoreSequence, Term.RestoreLength);
  if (Term.Reports && !Term.InputGone) {
    // Reports on their way as reporting went off come before this request's answer.
    if (AnswersExpected(MonotonicMicros())) AskStatus(StatusRequest);
    DrainReports();
    tcflush(Term.InputFd, TCIFLUSH);
  }
  if (Term.ControlFd >= 0) tcsetattr(Term.ControlFd, TCSANOW, &Term.Saved);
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

bool TerminalPresent() {
  return Term.Opened && Term.InputTty && Term.OutputTty;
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

void CloseAtExit() {
  CloseTerminal();
}

// A terminal the program may use. A job started in the background would be stopped the
// moment it read or set its terminal, so there it runs as without one; and so it does on a
// terminal that says it cannot show a screen (TERM=dumb), where no escape sequence may go.
bool ForegroundTerminal(int fd) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return isatty(fd) == 1 && tcgetpgrp(fd) == getpgrp();
}

}  // namespace

// A sanitizer's report ends the program without a signal; it hands the terminal back first.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

void OpenOn(int inputFd, int outputFd, bool inputTty, bool outputTty, TerminalTalk talk) {
  if (Term.Opened) return;
  Term.Opened = true;
  Term.TakenAt = MonotonicMicros();
  Term.InputFd = inputFd;
  Term.OutputFd = outputFd;
  Term.InputTty = inputTty;
  Term.OutputTty = outputTty;
  Term.Reports = Term.InputTty && Term.OutputTty;
  Term.Talking = Term.Reports && talk == TerminalTalk::AtOnce;
  Term.StopsDiscarded = getpgrp() == getsid(0);
  Term.ControlFd = Term.InputTty ? inputFd : (Term.OutputTty ? outputFd : -1);
  if (Term.ControlFd >= 0 && tcgetattr(Term.ControlFd, &Term.Saved) != 0) Term.ControlFd = -1;
  Term.Presenter.TrueColor = TrueColorTerminal();
  Term.Presenter.ConsoleColors = LinuxConsole();
  PrepareRawMode();
  PrepareSequences();
  ReadWindowSize();
  InstallSignalHandlers();
  std::atexit(CloseAtExit);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(HandBackTerminal);
  if (Term.ControlFd >= 0 || Term.OutputTty) TakeTerminal();
  if (Term.Talking) AskStatus(Term.Presenter.ConsoleColors ? StatusRequest : StartQueries);
}

}  // namespace

void OpenTerminal(TerminalTalk talk) {
  OpenOn(0, 1, ForegroundTerminal(0), ForegroundTerminal(1), talk);
}

void OpenTerminalOn(int inputFd, int outputFd) {
  OpenOn(inputFd, outputFd, true, true, TerminalTalk::AtOnce);
}

void CloseTerminal() {
  if (!Term.Opened || Term.Closed) return;
  Term.Closed = true;
  BlockSignals();
  HandBackTerminal();
  if (FinalScreenWithheld()) return;  // standard output holds the coded bytes
  PrintFinalScreen();
}
