// The terminal: taking and handing it back, its size, frames, and the paced look at input.
//
//   Taking and handing back  raw mode and the mode sequences, async-signal-safe
//   Window size              the view of a smaller window, the notice for a tiny one
//   Frames                   at once when they answer input, else paced to about 60 a second
//   The look                 input into the decoder; the idle wait in poll()
//   Under the notice         the program held; Ctrl+C or Esc lead it to its end
//   Opening and closing      the final screen left on the normal screen
#include "device/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device/clock.h"
#include "device/console.h"
#include "device/console_state.h"
#include "device/input.h"
#include "device/presenter.h"
#include "device/program.h"
#include "device/terminal_state.h"
#include "device/view.h"

TerminalState Term = {};
int PollCountdown = 0;
volatile sig_atomic_t TerminalTaken = 0;
volatile sig_atomic_t BreakSignal = 0;

static uint32_t FileActivity = 0;

void NoteFileActivity() {
  FileActivity++;
}

uint32_t FileActivityCount() {
  return FileActivity;
}

namespace {

// While a run works (it moved file bytes lately) the terminal is looked at by the clock: every
// this many PollDevice calls the clock is read (a run makes a few calls a byte, and reading
// the clock is dearer than a byte), and so it is at the end of each block of skipped queries.
constexpr int BusyStride = 4096;
// Otherwise every this many calls is a look: more than any of the program's loops makes in one
// pass, so that two looks running that found nothing new span a whole pass, and a loop that
// only polls has shown that it waits for input.
constexpr int IdleStride = 64;
// What a working look pays its queries by: a block of them may skip up to this many.
constexpr int WorkingQueryBudget = 1 << 24;
// While a run works the terminal is looked at this often: a block of skipped queries may end
// some tens of microseconds past it, and the look still comes within the millisecond.
constexpr int64_t LookIntervalMicros = 900;
constexpr int64_t FrameIntervalMicros = 16667;
// A run that moved file bytes this recently is never held up by the idle wait.
constexpr int64_t FileQuietMicros = 100000;
// The idle wait ends on input, a signal, a frame's or the screen's own change's time, and at
// the latest after this.
constexpr int IdleWaitMs = 1000;
constexpr int EscapeWaitMs = 5;
// The longest sleep under the notice; input and signals end it sooner.
constexpr int HoldWaitMs = 1000;
// Mouse reports already on their way when reporting is switched off: the terminal answers a
// status request after them, and all before the answer is read and dropped. Only a terminal
// that answered the request asked at the start is asked, and waited for as long as a few of
// its round trips, within these bounds.
constexpr int DrainRoundTrips = 4;
constexpr int DrainFloorMs = 100;
constexpr int DrainCeilingMs = 1000;
constexpr char StatusRequest[] = "\x1b[5n";
constexpr char StatusAnswer[] = "\x1b[0n";
// xterm's metaSendsEscape (1036) and altSendsEscape (1039), saved and restored by XTSAVE and
// XTRESTORE.
constexpr char AltSave[] = "\x1b[?1036;1039s";
constexpr char AltAsEscape[] = "\x1b[?1036;1039h";
constexpr char AltRestore[] = "\x1b[?1036;1039r";

char FrameBuffer[FrameCapacity];

void Append(char* sequence, int& length, const char* text) {
  int count = static_cast<int>(std::strlen(text));
  std::memcpy(sequence + length, text, static_cast<size_t>(count));
  length += count;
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
  if (Term.Reports) {
    Append(Term.TakeSequence, Term.TakeLength, "\x1b[?1003h\x1b[?1006h\x1b[?1004h");
    Append(Term.RestoreSequence, Term.RestoreLength, "\x1b[?1004l\x1b[?1006l\x1b[?1003l");
  }
  if (Term.InputTty) Append(Term.RestoreSequence, Term.RestoreLength, AltRestore);
  Append(Term.RestoreSequence, Term.RestoreLength, "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l");
}

// Keys arrive byte by byte as typed, Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+Z among them;
// reads never wait (VMIN and VTIME 0), which is what the look needs.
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

// Reads and drops input until the answer to a status request, so that no report reaches the
// shell; limitMs 0 takes only what is there already. Gives up when the terminal is silent or
// gone; true when the answer came.
bool DrainReports(int64_t limitMs) {
  // The monotonic clock is safe to read here, in a signal handler too.
  int64_t start = MonotonicMillis();
  int matched = 0;
  constexpr int answerLength = sizeof(StatusAnswer) - 1;
  while (matched < answerLength) {
    int64_t left = limitMs - (MonotonicMillis() - start);
    if (left < 0) break;
    pollfd fd{0, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fd.revents & POLLIN) == 0) break;
    char bytes[512];
    ssize_t count = read(0, bytes, sizeof bytes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count && matched < answerLength; ++i) {
      if (bytes[i] == StatusAnswer[matched]) {
        matched++;
      } else {
        matched = (bytes[i] == StatusAnswer[0]) ? 1 : 0;
      }
    }
  }
  return matched == answerLength;
}

int64_t DrainLimitMs() {
  int64_t limit = Term.RoundTrip / 1000 * DrainRoundTrips;
  if (limit < DrainFloorMs) return DrainFloorMs;
  return limit < DrainCeilingMs ? limit : DrainCeilingMs;
}

// A terminal that answers is told by its answer (most take well under a millisecond); one that
// answers nothing (script, expect) is never waited for.
void AskStatus() {
  Term.StatusAsked = MonotonicMicros();
  Term.Answers = false;
  Term.AnswersBeforeAsk = StatusAnswers();
  WriteAll(1, StatusRequest, sizeof StatusRequest - 1);
}

}  // namespace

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

void TakeTerminal() {
  if (Term.ControlFd >= 0) tcsetattr(Term.ControlFd, TCSANOW, &Term.Raw);
  if (Term.OutputTty) WriteAll(1, Term.TakeSequence, Term.TakeLength);
  TerminalTaken = 1;
  RedrawSignal = 1;
  SignalArrived = 1;
}

void HandBackTerminal() {
  if (!TerminalTaken) return;
  TerminalTaken = 0;
  if (Term.OutputTty) WriteAll(1, Term.RestoreSequence, Term.RestoreLength);
  if (Term.Reports && !Term.InputGone) {
    // The start-up answer may be waiting still unread.
    if (!Term.Answers && DrainReports(0)) Term.Answers = true;
    if (Term.Answers) {
      WriteAll(1, StatusRequest, sizeof StatusRequest - 1);
      DrainReports(DrainLimitMs());
    }
    tcflush(0, TCIFLUSH);
  }
  if (Term.ControlFd >= 0) tcsetattr(Term.ControlFd, TCSANOW, &Term.Saved);
}

// ---- Window size ------------------------------------------------------------------------

namespace {

void ReadWindowSize() {
  winsize size{};
  int fd = Term.OutputTty ? 1 : Term.ControlFd;
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    Term.WindowColumns = size.ws_col;
    Term.WindowRows = size.ws_row;
  } else {
    Term.WindowColumns = ConsoleMaxColumns;
    Term.WindowRows = ConsoleMaxRows;
  }
}

bool WindowTooSmall() {
  return !WindowWorthAView(Term.WindowColumns, Term.WindowRows);
}

// The view follows the window's size and the screen's mode; a new mode is a new screen, shown
// from its top-left.
void FitViewToWindow() {
  if (Term.ViewScreenRows != Console.Rows) {
    Term.ViewScreenRows = Console.Rows;
    Term.Presenter.View.Left = 0;
    Term.Presenter.View.Top = 0;
  }
  FitView(Term.Presenter.View, Term.WindowColumns, Term.WindowRows, Console.Columns, Console.Rows);
}

bool NoticeCurrent() {
  return Term.NoticeShown && Term.NoticeColumns == Term.WindowColumns &&
         Term.NoticeRows == Term.WindowRows;
}

void ShowSizeNotice() {
  int length = RenderSizeNotice(ViewMinColumns, ViewMinRows, Term.WindowColumns, Term.WindowRows,
                                FrameBuffer, FrameCapacity);
  WriteAll(1, FrameBuffer, length);
  Term.NoticeShown = true;
  Term.NoticeColumns = Term.WindowColumns;
  Term.NoticeRows = Term.WindowRows;
  // The program's screen is drawn whole again once it fits.
  Term.Presenter.Valid = false;
}

// ---- Frames -----------------------------------------------------------------------------

bool FrameWanted() {
  if (!Term.OutputTty || !TerminalTaken) return false;
  if (WindowTooSmall()) return !NoticeCurrent();
  FitViewToWindow();
  return FramePending(Term.Presenter, Console);
}

void SendFrame(int64_t now) {
  Term.LastFrame = now;
  if (WindowTooSmall()) {
    ShowSizeNotice();
    return;
  }
  Term.NoticeShown = false;
  int length = RenderFrame(Term.Presenter, Console, FrameBuffer, FrameCapacity);
  if (length > 0) WriteAll(1, FrameBuffer, length);
}

// A frame sent while input waits to be shown answers it, and the pace lets the next one go at
// once too.
void SendPacedFrame(int64_t now) {
  Term.FrameAnswered = Term.InputUnshown;
  Term.InputUnshown = false;
  SendFrame(now);
}

// Sends a wanted frame when it is due; else the milliseconds until it is, or -1 for none. A
// frame that answers input is due at once, and so is the one after it (the rest of the
// answer, when a look came in the middle of it); only frames that follow one another by
// themselves (a run, a resize) keep the pace.
int PresentWhenDue(int64_t now) {
  if (!FrameWanted()) return -1;
  int64_t due = Term.LastFrame + FrameIntervalMicros;
  bool answer = Term.InputUnshown || Term.FrameAnswered;
  if (now < due && !answer) return static_cast<int>((due - now + 999) / 1000);
  SendPacedFrame(now);
  return -1;
}

// ---- The look ---------------------------------------------------------------------------

void ActOnSignals() {
  if (!SignalArrived) return;
  SignalArrived = 0;
  if (BreakSignal) RunBreak();
  if (ResizeSignal || RedrawSignal) {
    ResizeSignal = 0;
    RedrawSignal = 0;
    ReadWindowSize();
    Term.Presenter.Valid = false;
    Term.NoticeShown = false;
  }
}

void HoldUnderNotice();
bool NoticeHolds();
void LeadToEnd(bool endKeyTaken);

// The wheel scrolls the view; it means nothing else to the program.
void ScrollByWheel() {
  WheelTurn turn = TakeWheel();
  if (turn.Rows == 0 && turn.Columns == 0) return;
  FitViewToWindow();
  ScrollView(Term.Presenter.View, turn.Rows * WheelStep, turn.Columns * WheelStep, Console.Columns,
             Console.Rows);
}

// One read of what the terminal sent; true when there was something for the program: bytes,
// a button let go or a lone Esc decided.
bool ReadTerminal(int64_t now) {
  uint16_t buttons = LatestPointer().Buttons;
  ReleaseHeldButtons();
  bool got = LatestPointer().Buttons != buttons;
  int wanted = BytesForKeys(now / 1000);
  if (Term.InputTty && !Term.InputGone && wanted != 0) {
    uint8_t bytes[4096];
    size_t room = wanted < 0 || wanted > static_cast<int>(sizeof bytes)
                      ? sizeof bytes
                      : static_cast<size_t>(wanted);
    ssize_t count = read(0, bytes, room);
    if (count > 0) {
      FeedInput(bytes, static_cast<int>(count), now / 1000);
      got = true;
    }
  }
  bool queued = KeyQueued();
  SettleInput(now / 1000);
  if (KeyQueued() != queued) got = true;
  if (!Term.Answers && StatusAnswers() > Term.AnswersBeforeAsk) {
    Term.Answers = true;
    Term.RoundTrip = now - Term.StatusAsked;
  }
  if (got) Term.InputUnshown = true;
  return got;
}

// Input for the program: none while the notice holds it.
bool ReadInput(int64_t now) {
  if (NoticeHolds()) HoldUnderNotice();
  bool endKeyTaken = !KeyQueued();
  bool got = ReadTerminal(now);
  ScrollByWheel();
  if (Term.Ending) LeadToEnd(endKeyTaken);
  return got;
}

// The longest the idle wait may last: until a held-back frame is due, a lone Esc is to be
// decided, or the screen changes by itself; -1 when the change is due already, so the
// program's next pass makes it before anything waits.
int IdleTimeout(int64_t now, int frameDueMs) {
  int timeout = IdleWaitMs;
  if (frameDueMs >= 0 && frameDueMs < timeout) timeout = frameDueMs;
  if (InputAwaitingEscape() && EscapeWaitMs < timeout) timeout = EscapeWaitMs;
  if (Term.ChangeDue == 0) return timeout;
  int64_t left = Term.ChangeDue - now;
  if (left <= 0) {
    Term.ChangeDue = 0;
    return -1;
  }
  return left < timeout * int64_t{1000} ? static_cast<int>((left + 999) / 1000) : timeout;
}

// Nothing new, nothing drawn, no key waiting to be read and no file byte moved in two looks
// running (a whole pass of the program's loop lies between them): it is idle and waits in
// poll() until input comes or the next thing is due.
void Look(int64_t now) {
  bool wasBusy = Term.Busy;
  Term.LastLook = now;
  bool input = ReadInput(now);
  uint32_t changes = ScreenChangeCount();
  uint32_t files = FileActivityCount();
  if (files != Term.LookedFiles) Term.LastFileMove = now;
  Term.Working = now - Term.LastFileMove < FileQuietMicros;
  bool moved = input || changes != Term.LookedChanges || files != Term.LookedFiles || Term.Working;
  Term.LookedChanges = changes;
  Term.LookedFiles = files;
  Term.Busy = moved;
  PollCountdown = Term.Working ? BusyStride : IdleStride;
  int frameDueMs = PresentWhenDue(now);
  if (moved || wasBusy || !Term.InputTty || KeyQueued()) return;
  int timeout = IdleTimeout(now, frameDueMs);
  if (timeout < 0) return;
  // The program took the input it had without changing the screen.
  Term.InputUnshown = false;
  WaitForInput(timeout);
  ActOnSignals();
  now = MonotonicMicros();
  Term.LastLook = now;
  if (ReadInput(now)) Term.Busy = true;
  PresentWhenDue(now);
}

// ---- Under the notice --------------------------------------------------------------------

constexpr uint8_t CtrlCKey = 3;
constexpr uint8_t EnterKey = 13;
constexpr uint8_t EscKey = 27;

// Only where the keys come from the terminal that shows the notice: without them nothing
// could end the hold.
bool NoticeHolds() {
  return WindowTooSmall() && TerminalTaken && Term.InputTty && Term.OutputTty && !Term.InputGone &&
         !Term.Ending;
}

// Under the notice only Ctrl+C and Esc count; they end the hold for the program's end.
void DropInputUnderNotice() {
  while (KeyQueued()) {
    uint8_t key = TakeKey();
    if (key == 0) {
      TakeKey();  // an extended key's scan code
    } else if (key == CtrlCKey || key == EscKey) {
      Term.Ending = true;
      Term.EndKey = EnterKey;  // so that Esc comes first
    }
  }
  ForgetButtons();
  TakeWheel();
}

// While the window is too small for a view the program waits here, where it would read
// input: nothing it did could be seen, and a run pauses. Input that came before a resize is
// read first, so that the resize never lets it through.
void HoldUnderNotice() {
  while (NoticeHolds()) {
    if (FrameWanted()) SendFrame(MonotonicMicros());
    WaitForInput(InputAwaitingEscape() ? EscapeWaitMs : HoldWaitMs);
    ReadTerminal(MonotonicMicros());
    DropInputUnderNotice();
    ActOnSignals();
  }
}

// After Ctrl+C or Esc under the notice the keyboard gives Esc and Enter in turn, and nothing
// else reaches the program until it ends: Esc ends it from the main screen and ends editing
// and a run on the way there, Enter closes a dialog.
void LeadToEnd(bool endKeyTaken) {
  DiscardKeys();
  ForgetButtons();
  if (endKeyTaken) Term.EndKey = Term.EndKey == EscKey ? EnterKey : EscKey;
  QueueKey(Term.EndKey);
}

}  // namespace

void KeepInView(int column1, int row1, int column2, int row2) {
  FitViewToWindow();
  RevealInView(Term.Presenter.View, column1, row1, column2, row2, Console.Columns, Console.Rows);
}

int ScreenColumnAt(int windowColumn) {
  return windowColumn + Term.Presenter.ShownView.Left;
}

int ScreenRowAt(int windowRow) {
  return windowRow + Term.Presenter.ShownView.Top;
}

void PollDeviceSlow() {
  PollCountdown = Term.Working ? BusyStride : IdleStride;
  ActOnSignals();
  int64_t now = MonotonicMicros();
  if (Term.Working && now - Term.LastLook < LookIntervalMicros) return;
  Look(now);
}

int QueriesUntilLook() {
  if (PollCountdown <= 1) return 0;
  return (Term.Working ? WorkingQueryBudget : 0) + PollCountdown - 1;
}

void CountSkippedQueries(int count) {
  if (!Term.Working) {
    PollCountdown -= count;
    return;
  }
  if (MonotonicMicros() - Term.LastLook >= LookIntervalMicros) PollCountdown = 0;
}

void ExpectChangeAt(int64_t micros) {
  Term.ChangeDue = micros;
}

void LookAtTerminal() {
  ActOnSignals();
  ReadInput(MonotonicMicros());
}

void PresentNow() {
  ActOnSignals();
  if (FrameWanted()) SendPacedFrame(MonotonicMicros());
}

// The signals whose handlers set SignalArrived are held off until the wait begins, so that one
// coming just before it ends the wait rather than wait with it.
void WaitForInput(int timeoutMs) {
  sigset_t wake;
  sigset_t previous;
  sigemptyset(&wake);
  AddWakeSignals(wake);
  sigprocmask(SIG_BLOCK, &wake, &previous);
  pollfd fd{0, POLLIN, 0};
  bool watch = Term.InputTty && !Term.InputGone;
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int ready = SignalArrived ? 0
                            : ppoll(watch ? &fd : nullptr, watch ? 1 : 0,
                                    timeoutMs < 0 ? nullptr : &timeout, &previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal is gone: the same end as SIGHUP.
    Term.InputGone = true;
    BreakSignal = 1;
    SignalArrived = 1;
  }
}

void SleepMs(int ms) {
  poll(nullptr, 0, ms);
}

bool TerminalPresent() {
  return Term.Opened && Term.InputTty && Term.OutputTty;
}

// ---- Opening and closing ----------------------------------------------------------------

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

void OpenTerminal() {
  if (Term.Opened) return;
  Term.Opened = true;
  Term.InputTty = ForegroundTerminal(0);
  Term.OutputTty = ForegroundTerminal(1);
  Term.Reports = Term.InputTty && Term.OutputTty;
  Term.StopsDiscarded = getpgrp() == getsid(0);
  Term.ControlFd = Term.InputTty ? 0 : (Term.OutputTty ? 1 : -1);
  if (Term.ControlFd >= 0 && tcgetattr(Term.ControlFd, &Term.Saved) != 0) Term.ControlFd = -1;
  Term.Presenter.TrueColor = TrueColorTerminal();
  Term.Presenter.DarkPapersOnly = LinuxConsole();
  PrepareRawMode();
  PrepareSequences();
  ReadWindowSize();
  InstallSignalHandlers();
  std::atexit(CloseAtExit);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(HandBackTerminal);
  if (Term.ControlFd >= 0 || Term.OutputTty) TakeTerminal();
  if (Term.Reports) AskStatus();
}

void CloseTerminal() {
  if (!Term.Opened || Term.Closed) return;
  Term.Closed = true;
  BlockSignals();
  if (FrameWanted()) SendFrame(MonotonicMicros());
  HandBackTerminal();
  // What the program leaves on its screen stays readable after it ends.
  int length = RenderScreenText(Console, Term.OutputTty, Term.Presenter.TrueColor, FrameBuffer,
                                FrameCapacity);
  WriteAll(1, FrameBuffer, length);
}
