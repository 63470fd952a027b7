// SPDX-License-Identifier: MIT
// The wait for input.
//
//   Signals            acted on by the main line, a break left to the caller
//   Reading            the terminal's bytes into the decoder
//   Under the notice   the program held; Ctrl+C or Esc ask it to end
//   The pass's end     what changed presented, then sleep until input or the next thing due
#include "device/terminal/input_wait.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>

#include "device/base/clock.h"
#include "device/base/signal_flags.h"
#include "device/terminal/answers.h"
#include "device/terminal/frames.h"
#include "device/terminal/grid.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"
#include "device/terminal/view.h"
#include "device/terminal/window.h"
#include "device/text/keys.h"

namespace {
InputState TerminalInput = {};  // the decoder's state, read through TerminalInputState
}  // namespace

InputState& TerminalInputState() {
  return TerminalInput;
}

namespace {

// While a run works (it moved file bytes lately) the terminal is read at most this often, so
// that a run's passes cost no system call each; the look still comes within the millisecond.
constexpr int64_t LookIntervalMicros = 900;
// A run that moved file bytes this recently is never held up by the idle wait.
constexpr int64_t FileQuietMicros = 100000;
// The idle wait ends on input, a signal, a held-back frame's or the screen's own change's
// time, a pending Esc's decision; with none of them due it has no limit.
constexpr int NoLimit = -1;
// The screen's own change is due already: no wait.
constexpr int DueNow = -2;
// A run with the four words that ends within this moment never talks to the terminal: it
// would use neither the pointer nor an answer, since nobody reaches for Close that fast.
constexpr int64_t QuietRunMicros = 200000;
// The most one look reads, so that a terminal that never stops sending still lets the
// program's passes go on.
constexpr int64_t LookByteLimit = 1 << 20;

// What the previous pass's end saw, and when the terminal was read.
struct WaitState {
  int64_t LastLook;
  int64_t LastFileMove;
  uint32_t LookedChanges;
  uint32_t LookedFiles;
  int64_t ChangeDue;  // when the program changes the screen by itself next, 0 for never
  bool ButtonsRead;   // the program read the buttons since a release was held back
  // Ctrl+C or Esc came under the notice: the program is asked to end.
  bool Ending;
};

WaitState Wait = {};

}  // namespace

// ---- Signals ----------------------------------------------------------------------------

bool ActOnSignals() {
  if (!SignalArrived) return BreakSignal;
  SignalArrived = 0;
  if (BreakSignal) return true;
  if (ResizeSignal || RedrawSignal) {
    ResizeSignal = 0;
    RedrawSignal = 0;
    ReadWindowSize();
    RedrawWholeFrame();
  }
  return false;
}

// ---- Reading ----------------------------------------------------------------------------

namespace {

// The wheel scrolls the view; it means nothing else to the program.
void ScrollByWheel() {
  WheelTurn turn = TakeWheel(TerminalInput);
  if (turn.Rows == 0 && turn.Columns == 0) return;
  ScrollViewBy(turn.Rows * WheelStep, turn.Columns * WheelStep);
}

// A release that came in the same read as its press is held back until the program has read
// the buttons, so that a quick tap is seen as a click. True when a button went up.
bool LetGoHeldButtons() {
  return Wait.ButtonsRead && ReleaseHeldButtons(TerminalInput);
}

// What the terminal sent, read in pieces no larger than the key queue has room for, so that
// keys typed ahead wait in the terminal instead of being dropped. A look reads on until the
// queue is full or the terminal has nothing more: a backlog of pointer reports collapses into
// the pointer's latest state (a click in it is seen once, not replayed), and once the program
// is busy everything waiting is read and keys past the fifteenth are dropped, so that no
// backlog outlasts the look. True when bytes came.
bool ReadBytes(InputState& input, int64_t now) {
  uint8_t bytes[4096];
  int64_t total = 0;
  while (total < LookByteLimit) {
    int wanted = BytesForKeys(input, now / 1000);
    if (wanted == 0) break;
    int room = static_cast<int>(sizeof bytes);
    if (wanted > 0 && wanted < room) room = wanted;
    ssize_t count = read(Link.InputFd, bytes, static_cast<size_t>(room));
    if (count <= 0) break;
    if (total == 0) {
      FeedInput(input, bytes, static_cast<int>(count), now / 1000);
    } else {
      FeedMoreInput(input, bytes, static_cast<int>(count), now / 1000);
    }
    total += count;
    // Fewer than the queue's room: nothing more waits. A busy program reads on until a read
    // finds nothing, since the terminal hands over no more than its own buffer at a time.
    if (wanted > 0 && count < room) break;
  }
  return total > 0;
}

// One read of what the terminal sent; true when there was something for the program: bytes,
// a button let go or a lone Esc decided.
bool ReadTerminal(int64_t now) {
  InputState& input = TerminalInput;
  bool got = LetGoHeldButtons();
  input.AnswerDueMs = AnswerDueMs(now);
  if (Link.InputTty && !Link.InputGone && ReadBytes(input, now)) {
    if (ReleasesHeld(input)) Wait.ButtonsRead = false;
    got = true;
  }
  if (NoteAnswers(StatusAnswers(input), now)) input.AnswerDueMs = AnswerDueMs(now);
  if (SyncOutputReported(input)) UseSyncFrames();
  bool queued = KeyQueued(input);
  SettleInput(input, now / 1000);
  if (KeyQueued(input) != queued) got = true;
  if (got) NoteInputUnshown(true);
  return got;
}

// Input for the program: none once it is asked to end.
bool ReadInput(int64_t now) {
  bool got = ReadTerminal(now);
  ScrollByWheel();
  if (Wait.Ending) {
    DiscardKeys(TerminalInput);
    ForgetButtons(TerminalInput);
  }
  return got;
}

// ---- Under the notice -------------------------------------------------------------------

// Only where the keys come from the terminal that shows the notice: without them nothing
// could end the hold.
bool NoticeHolds() {
  return WindowTooSmall() && TerminalTaken && Link.InputTty && Link.OutputTty && !Link.InputGone &&
         !Wait.Ending;
}

// Under the notice only Ctrl+C and Esc count; they end the hold and ask the program to end.
void DropInputUnderNotice() {
  while (KeyQueued(TerminalInput)) {
    uint8_t key = TakeKey(TerminalInput);
    if (key == KeyExtended) {
      TakeKey(TerminalInput);  // an extended key's scan code
    } else if (key == KeyCtrlC || key == KeyEsc) {
      AskToEnd();
    }
  }
  ForgetButtons(TerminalInput);
  TakeWheel(TerminalInput);
}

// While the window is too small for a view the program waits here, at the end of a pass:
// nothing it did could be seen, and a run pauses. Input that came before a resize is read
// first, so that the resize never lets it through.
void HoldUnderNotice() {
  for (;;) {
    DropInputUnderNotice();
    if (ActOnSignals() || !NoticeHolds()) return;
    PresentAndWait();
    ReadTerminal(MonotonicMicros());
  }
}

// ---- The pass's end ---------------------------------------------------------------------

// The pass drew something or moved file bytes since the previous pass's end; working: a run
// moved file bytes lately, so the terminal is read by the clock.
bool PassMoved(int64_t now, uint32_t files, bool& working) {
  uint32_t changes = ScreenChangeCount();
  bool filesMoved = files != Wait.LookedFiles;
  bool moved = filesMoved || changes != Wait.LookedChanges;
  if (filesMoved) Wait.LastFileMove = now;
  Wait.LookedChanges = changes;
  Wait.LookedFiles = files;
  working = now - Wait.LastFileMove < FileQuietMicros;
  return moved;
}

// The sooner of two waits in milliseconds, NoLimit being none.
int Sooner(int a, int64_t b) {
  if (b == NoLimit) return a;
  if (b > INT32_MAX) b = INT32_MAX;
  return a == NoLimit || b < a ? static_cast<int>(b) : a;
}

// The longest the idle wait may last: until a held-back frame is due, a lone Esc is to be
// decided, or the screen changes by itself; DueNow when the change is due already, so the
// program's next pass makes it before anything waits.
int IdleTimeout(int64_t now, int frameDueMs) {
  int timeout = Sooner(InputWaitMs(), frameDueMs);
  if (Wait.ChangeDue == 0) return timeout;
  int64_t left = Wait.ChangeDue - now;
  if (left <= 0) {
    Wait.ChangeDue = 0;
    return DueNow;
  }
  return Sooner(timeout, (left + 999) / 1000);
}

// Nothing new came, the pass drew nothing and moved no file byte, and no key waits: the next
// pass could only repeat this one, so the program sleeps until input comes or the next thing
// is due.
bool PassIsIdle(bool moved, bool working, bool input) {
  return !moved && !working && !input && Link.InputTty && !KeyQueued(TerminalInput);
}

// Signals acted on and the terminal read, now, unless a break is pending; gives that moment.
int64_t LookNow() {
  bool breaking = ActOnSignals();
  int64_t now = MonotonicMicros();
  if (!breaking) ReadInput(now);
  return now;
}

}  // namespace

int InputWaitMs() {
  int64_t settles = InputSettlesAt(TerminalInput);
  if (settles == 0) return NoLimit;
  int64_t left = settles - MonotonicMillis();
  return left < 0 ? 0 : Sooner(NoLimit, left);
}

void LookAtTerminal() {
  LookNow();
}

void PresentAndWait() {
  PresentNow();
  WaitForInput(InputWaitMs());
}

void NoteButtonsRead() {
  Wait.ButtonsRead = true;
}

void ExpectScreenChangeAt(int64_t micros) {
  Wait.ChangeDue = micros;
}

void AskToEnd() {
  Wait.Ending = true;
}

void ForgetWaitForTests(uint32_t fileActivity) {
  Wait = WaitState{};
  Wait.LookedFiles = fileActivity;
  TerminalInput = InputState{};
}

bool EndPass(uint32_t fileActivity) {
  if (ActOnSignals()) return true;
  int64_t now = MonotonicMicros();
  if (TalkHeldBack() && now - Link.TakenAt >= QuietRunMicros) TalkToTerminal();
  bool working = false;
  bool moved = PassMoved(now, fileActivity, working);
  if (working && now - Wait.LastLook < LookIntervalMicros) {
    PresentWhenDue(now);
    return !Wait.Ending;
  }
  // The hold may last long: what follows is dated after it.
  if (NoticeHolds()) {
    HoldUnderNotice();
    if (BreakSignal) return true;
    now = MonotonicMicros();
  }
  Wait.LastLook = now;
  bool input = ReadInput(now);
  int frameDueMs = PresentWhenDue(now);
  if (!PassIsIdle(moved, working, input) || Wait.Ending) return !Wait.Ending;
  int timeout = IdleTimeout(now, frameDueMs);
  if (timeout == DueNow) return true;
  // The program took the input it had without changing the screen.
  NoteInputUnshown(false);
  WaitForInput(timeout);
  now = LookNow();
  if (BreakSignal) return true;
  Wait.LastLook = now;
  PresentWhenDue(now);
  return !Wait.Ending;
}

// The signals whose handlers set SignalArrived are held off until the wait begins, so that one
// coming just before it ends the wait rather than wait with it. A program that waits for the
// user uses the pointer: the reports go on first.
void WaitForInput(int timeoutMs) {
  TalkToTerminal();
  sigset_t wake;
  sigset_t previous;
  sigemptyset(&wake);
  AddWakeSignals(wake);
  sigprocmask(SIG_BLOCK, &wake, &previous);
  pollfd fd{Link.InputFd, POLLIN, 0};
  bool watch = Link.InputTty && !Link.InputGone;
  timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  int ready = SignalArrived ? 0
                            : ppoll(watch ? &fd : nullptr, watch ? 1 : 0,
                                    timeoutMs < 0 ? nullptr : &timeout, &previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal is gone: the same end as SIGHUP.
    Link.InputGone = true;
    BreakSignal = 1;
    SignalArrived = 1;
  }
}

void SleepMs(int ms) {
  poll(nullptr, 0, ms);
}
