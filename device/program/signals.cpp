// SPDX-License-Identifier: MIT
// Signals: the break signals, a stop from outside and the continue after it, window size
// changes, crashes and the other signals that end a program. Handlers only set flags or hand
// the terminal back with prepared bytes; the break itself is carried out on the main line.
#include "device/program/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "device/base/signal_flags.h"
#include "device/program/program.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"

namespace {

volatile sig_atomic_t StoppedTaken = 0;  // the terminal was handed back for a stop

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The other signals whose default is to end the program.
constexpr int EndSignals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                              SIGPOLL, SIGPWR,  SIGXCPU, SIGSYS,    SIGSTKFLT};
constexpr int CrashCount = sizeof(CrashSignals) / sizeof(CrashSignals[0]);
struct sigaction PreviousCrashAction[CrashCount];

// A crash may come from an overflowing stack; its handler runs on a stack of its own.
alignas(16) char CrashStack[1 << 16];

// The first break signal is acted on at the next key read or write, or at once when the
// program waits in a file call that might never return (the call ends with EINTR, and gives
// the break back); a second one while the first waits (the program may be stuck elsewhere)
// ends it at once. No output is put in place.
void OnBreak(int) {
  if (BreakSignal || BreakRunning) {
    LeaveFromHandler();
    _exit(255);
  }
  BreakSignal = 1;
  SignalArrived = 1;
}

void OnResize(int) {
  ResizeSignal = 1;
  SignalArrived = 1;
}

// A break signal interrupts the call it comes in (no SA_RESTART), so that a file call that
// waits returns to act on it; the others let the call go on.
void Install(int signal, void (*handler)(int), int flags = SA_RESTART) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

// Gives the terminal back, stops as the default action would, and takes it again on the way
// out (the continue handler redraws).
void OnStop(int) {
  if (Link.StopsDiscarded) return;
  int savedErrno = errno;
  StoppedTaken = TerminalTaken;
  HandBackTerminal();
  Install(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Install(SIGTSTP, OnStop);
  // A process group orphaned while the program ran is not stopped either: the terminal is
  // taken again at once, as the continue handler would have done.
  if (StoppedTaken) {
    StoppedTaken = 0;
    TakeTerminal();
  }
  errno = savedErrno;
}

void OnContinue(int) {
  int savedErrno = errno;
  if (StoppedTaken || TerminalTaken) {
    StoppedTaken = 0;
    TakeTerminal();
  }
  errno = savedErrno;
}

// Drops the outputs and hands the terminal back, then ends as the default action would.
void OnEnd(int signal) {
  LeaveFromHandler();
  Install(signal, SIG_DFL);
  sigset_t end;
  sigemptyset(&end);
  sigaddset(&end, signal);
  sigprocmask(SIG_UNBLOCK, &end, nullptr);
  raise(signal);
}

// Hands the terminal back and lets the crash take its course: a fault raised by the program
// strikes again under the previous handler (a sanitizer's report, or the default core dump).
void OnCrash(int signal, siginfo_t* info, void*) {
  WipeSecrets();
  HandBackTerminal();
  for (int i = 0; i < CrashCount; ++i) {
    if (CrashSignals[i] != signal) continue;
    struct sigaction previous = PreviousCrashAction[i];
    if (previous.sa_handler == SIG_IGN) previous.sa_handler = SIG_DFL;
    sigaction(signal, &previous, nullptr);
  }
  if (info == nullptr || info->si_code <= 0 || signal == SIGABRT) raise(signal);
}

void InstallCrashHandlers() {
  stack_t stack{};
  stack.ss_sp = CrashStack;
  stack.ss_size = sizeof CrashStack;
  sigaltstack(&stack, nullptr);
  for (int i = 0; i < CrashCount; ++i) {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(CrashSignals[i], &action, &PreviousCrashAction[i]);
  }
}

// What the program found in place of its handler, and whether that stays.
enum class Keeps { Ignored, AnyHandler };

bool Kept(const struct sigaction& previous, Keeps keeps) {
  if (keeps == Keeps::Ignored) return previous.sa_handler == SIG_IGN;
  return (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL;
}

// The handler goes in and what it replaced comes back in the same call; what is to stay is put
// back. The caller holds the signals meanwhile, so none meets the handler it was not meant for.
void InstallKeeping(int signal, void (*handler)(int), int flags, Keeps keeps) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  struct sigaction previous {};
  if (sigaction(signal, &action, &previous) == 0 && Kept(previous, keeps))
    sigaction(signal, &previous, nullptr);
}

}  // namespace

// A signal ignored by whoever started the program (nohup) stays ignored; a handler some tool
// put there before the program started (a profiler's tick) stays too.
void InstallSignalHandlers() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : BreakSignals)
    sigaddset(&held, signal);
  for (int signal : EndSignals)
    sigaddset(&held, signal);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  for (int signal : BreakSignals)
    InstallKeeping(signal, OnBreak, 0, Keeps::Ignored);
  for (int signal : EndSignals)
    InstallKeeping(signal, OnEnd, SA_RESTART, Keeps::AnyHandler);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  // A closed output pipe shows as a failed write, not as a sudden death.
  Install(SIGPIPE, SIG_IGN);
  // So does a write past the size limit set for the program's files.
  Install(SIGXFSZ, SIG_IGN);
  InstallCrashHandlers();
}

void BlockSignals() {
  sigset_t set;
  sigemptyset(&set);
  AddWakeSignals(set);
  for (int signal : EndSignals)
    sigaddset(&set, signal);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}
