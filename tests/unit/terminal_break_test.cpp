// SPDX-License-Identifier: MIT
// A break signal is acted on at the next key read or write: "^C" and a line end go to the
// cursor, waiting keys are dropped, and the program ends with code 255, its screen left behind
// as text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "device/console/console.h"
#include "device/program/program.h"
#include "device/terminal/terminal.h"
#include "tests/unit/simulate.h"

namespace {

// The device layer as it runs with neither stream a terminal; the final screen goes to
// standard error, where the death test reads it.
void StartWithoutTerminal() {
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  dup2(2, 1);
  OpenTerminal();
  SetTextMode(TextMode80x25);
  MoveCursor(3, 2);
  WriteText(StrOf("Velmo"));
}

enum class Next { Write, KeyRead, KeyTest, PassEnd, Wait };

void BreakThen(int signal, Next next) {
  StartWithoutTerminal();
  SimulateInput("k");
  raise(signal);
  // Reading the screen back is neither a key read nor a write.
  if (ScreenCell(3, 2).Glyph != 'V') std::abort();
  switch (next) {
    case Next::Write:
      WriteChar('x');
      break;
    case Next::KeyRead:
      ReadKeyCode();
      break;
    case Next::KeyTest:
      for (int i = 0; i < 100000; ++i)
        KeyWaiting();
      break;
    case Next::PassEnd:
      AwaitInput();
      break;
    case Next::Wait:
      WaitMs(10);
      break;
  }
  std::abort();
}

// The break comes while the program waits: a helper process sends it a moment later.
void BreakDuring(Next wait) {
  StartWithoutTerminal();
  pid_t program = getpid();
  if (fork() == 0) {
    usleep(100000);
    kill(program, SIGTERM);
    _exit(0);
  }
  if (wait == Next::KeyRead) ReadKeyCode();
  if (wait == Next::Wait) WaitMs(30000);
  std::abort();
}

}  // namespace

TEST(TerminalBreak, EndsWithCaretCAt255OnTheNextKeyReadOrWrite) {
  struct Case {
    int Signal;
    Next Then;
  };
  const Case cases[] = {{SIGTERM, Next::Write}, {SIGINT, Next::KeyRead},  {SIGHUP, Next::KeyTest},
                        {SIGQUIT, Next::Write}, {SIGTERM, Next::PassEnd}, {SIGINT, Next::Wait}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Signal);
    EXPECT_EXIT(BreakThen(c.Signal, c.Then), testing::ExitedWithCode(255), "^\n  Velmo\\^C\n$");
  }
}

TEST(TerminalBreak, ABreakWhileAKeyReadOrAWaitSleepsEndsItThere) {
  for (Next wait : {Next::KeyRead, Next::Wait}) {
    SCOPED_TRACE(static_cast<int>(wait));
    EXPECT_EXIT(BreakDuring(wait), testing::ExitedWithCode(255), "^\n  Velmo\\^C\n$");
  }
}

TEST(TerminalBreak, TheLineEndScrollsOnTheLastRow) {
  auto run = [] {
    StartWithoutTerminal();
    MoveCursor(75, 25);
    WriteText(StrOf("end"));
    raise(SIGTERM);
    WriteChar('x');
    std::abort();
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(255), "\n {74}end\\^C\n$");
}
