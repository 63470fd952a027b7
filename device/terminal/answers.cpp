// SPDX-License-Identifier: MIT
// The conversation: the queries asked and the answers still to come.
#include "device/terminal/answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/base/clock.h"
#include "device/terminal/link.h"

namespace {

// The requests whose times are kept, for the round trips of their answers: more than are ever
// awaited at once.
constexpr int AskedRing = 8;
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

// The status requests asked (the first with the other queries) and their answers: counted as
// the decoder reads them and as the hand-back drops them. Reached from the signal handlers
// through the hand-back.
struct TerminalAnswers {
  int64_t StatusAsked;
  int64_t LastAsked;
  int64_t AskedAt[AskedRing];
  int64_t SlowestTrip;
  int Asked;
  int AnswersSeen;
  uint32_t AnswersDecoded;
};

TerminalAnswers Answers = {};

void Ask(const char* queries) {
  int64_t now = MonotonicMicros();
  if (Answers.Asked == 0) Answers.StatusAsked = now;
  Answers.LastAsked = now;
  Answers.AskedAt[Answers.Asked % AskedRing] = now;
  Answers.Asked++;
  WriteAll(Link.OutputFd, queries, static_cast<int>(std::strlen(queries)));
}

// Answers come in the order of their requests: this one answers the oldest request still
// unanswered (an answer nobody asked for is counted, not timed).
void CountAnswer(int64_t now) {
  if (Answers.AnswersSeen < Answers.Asked) {
    int64_t trip = now - Answers.AskedAt[Answers.AnswersSeen % AskedRing];
    if (trip > Answers.SlowestTrip) Answers.SlowestTrip = trip;
  }
  Answers.AnswersSeen++;
}

// How long an answer may take from its request.
int64_t AnswerWait() {
  int64_t wait = TripsToWait * Answers.SlowestTrip;
  if (wait < AnswerWaitMicros) return AnswerWaitMicros;
  return wait < LongestAnswerWaitMicros ? wait : LongestAnswerWaitMicros;
}

}  // namespace

void AskStartQueries() {
  Ask(Link.LinuxConsole ? StatusRequest : StartQueries);
}

void AskStatus() {
  Ask(StatusRequest);
}

bool AnswersExpected(int64_t now) {
  if (!Link.Talking) return false;
  return Answers.AnswersSeen > 0 || now - Answers.StatusAsked < AnswerWaitMicros;
}

bool TerminalAnswered() {
  return Answers.AnswersSeen > 0;
}

int64_t AnswerDueMs(int64_t now) {
  if (Answers.AnswersSeen >= Answers.Asked) return 0;
  // Before any answer only the first request's second counts: a silent terminal stays silent.
  bool answered = Answers.AnswersSeen > 0;
  int64_t asked = answered ? Answers.LastAsked : Answers.StatusAsked;
  int64_t wait = answered ? AnswerWait() : AnswerWaitMicros;
  if (now - asked >= wait) return 0;
  return (asked + wait) / 1000;
}

bool NoteAnswers(uint32_t decoded, int64_t now) {
  if (decoded == Answers.AnswersDecoded) return false;
  for (; Answers.AnswersDecoded != decoded; ++Answers.AnswersDecoded)
    CountAnswer(now);
  return true;
}

// So that no report and no answer reaches the shell; what is there already is always taken.
// Async-signal-safe: the monotonic clock may be read in a signal handler too.
void DrainReports() {
  int matched = 0;
  constexpr int answerLength = sizeof(StatusAnswer) - 1;
  for (;;) {
    int64_t now = MonotonicMicros();
    int64_t due = AnswerDueMs(now);
    int left = due == 0 ? 0 : static_cast<int>(due - now / 1000);
    pollfd fd{Link.InputFd, POLLIN, 0};
    int ready = poll(&fd, 1, left < 0 ? 0 : left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fd.revents & POLLIN) == 0) {
      if (due == 0 || MonotonicMicros() / 1000 >= due) return;
      continue;
    }
    char bytes[512];
    ssize_t count = read(Link.InputFd, bytes, sizeof bytes);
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

void ForgetAnswers() {
  Answers = TerminalAnswers{};
}
