// SPDX-License-Identifier: MIT
// The terminal over pipes, as a test gives it descriptors: the pace of frames, the wait at a
// pass's end, and the hand-back with the final screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "device/base/clock.h"
#include "device/console/console.h"
#include "device/files/activity.h"
#include "device/program/program.h"
#include "device/terminal/frames.h"
#include "device/terminal/input_wait.h"

namespace {

TEST(FramePace, AnAnswerGoesAtOnceAndSoDoesTheFrameAfterItOthersKeepThePace) {
  struct Case {
    const char* What;
    FramePace Pace;
    int64_t Now;
    int64_t Wait;
  };
  const int64_t last = 1000000;
  const Case cases[] = {
      {"input unshown", {last, true, false}, last + 10, 0},
      {"the frame after an answer", {last, false, true}, last + 10, 0},
      {"a frame by itself, soon after the last",
       {last, false, false},
       last + 10,
       FrameIntervalMicros - 10},
      {"a frame by itself, a frame's time later",
       {last, false, false},
       last + FrameIntervalMicros,
       0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameWaitMicros(c.Pace, c.Now), c.Wait) << c.What;
  FramePace pace{last, true, false};
  NoteFrameSent(pace, last + 5);
  EXPECT_TRUE(pace.FrameAnswered);
  EXPECT_FALSE(pace.InputUnshown);
  NoteFrameSent(pace, last + 6);
  EXPECT_FALSE(pace.FrameAnswered);
  EXPECT_EQ(FrameWaitMicros(pace, last + 7), FrameIntervalMicros - 1);
}

struct PipeChild {
  pid_t Pid;
  int Input;   // what the test writes, the program's keys
  int Output;  // what the program writes
  std::string Seen;
};

// Reads what the child wrote until text appears (from offset on) or the limit passes.
bool ReadUntil(PipeChild& child, const std::string& text, size_t from = 0, int limitMs = 5000) {
  int64_t end = MonotonicMillis() + limitMs;
  while (child.Seen.find(text, from) == std::string::npos) {
    int left = static_cast<int>(end - MonotonicMillis());
    if (left <= 0) return false;
    pollfd fd{child.Output, POLLIN, 0};
    if (poll(&fd, 1, left) <= 0) continue;
    char bytes[65536];
    ssize_t count = read(child.Output, bytes, sizeof bytes);
    if (count <= 0) return child.Seen.find(text, from) != std::string::npos;
    child.Seen.append(bytes, static_cast<size_t>(count));
  }
  return true;
}

// The program's side: a screen, then passes that end in the wait until q comes.
[[noreturn]] void DrawAndWaitForQ(int input, int output) {
  // As a fresh process would: no terminal taken, no input left and no file bytes moved by an
  // earlier test.
  ForgetWaitForTests(FileActivityCount());
  OpenTerminalOnPipesForTests(input, output);
  SetTextMode(TextMode80x25);
  MoveCursor(10, 5);
  WriteText(StrOf("PipeFrame"));
  int passes = 0;
  for (;;) {
    passes++;
    if (KeyWaiting() && ReadKeyCode() == 'q') break;
    AwaitInput();
  }
  MoveCursor(10, 6);
  // An idle program sleeps in the wait: a handful of passes, not thousands.
  WriteText(StrOf(passes < 50 ? "FewPasses" : "ManyPasses"));
  CloseTerminal();
  _exit(0);
}

PipeChild StartOverPipes() {
  int keys[2];
  int frames[2];
  EXPECT_EQ(pipe(keys), 0);
  EXPECT_EQ(pipe(frames), 0);
  fcntl(frames[1], F_SETPIPE_SZ, 1 << 20);
  // A terminal in raw mode never holds up a read; nor does this pipe.
  fcntl(keys[0], F_SETFL, O_NONBLOCK);
  pid_t pid = fork();
  if (pid == 0) {
    close(keys[1]);
    close(frames[0]);
    DrawAndWaitForQ(keys[0], frames[1]);
  }
  close(keys[0]);
  close(frames[1]);
  return PipeChild{pid, keys[1], frames[0], {}};
}

TEST(TerminalPipe, FramesGoOutTheWaitSleepsAndTheHandBackLeavesTheScreen) {
  PipeChild child = StartOverPipes();
  ASSERT_TRUE(ReadUntil(child, "\x1b[5n"));
  ASSERT_TRUE(ReadUntil(child, "PipeFrame"));
  size_t taken = child.Seen.find("\x1b[?1049h");
  ASSERT_NE(taken, std::string::npos);
  EXPECT_LT(taken, child.Seen.find("PipeFrame"));
  ASSERT_EQ(write(child.Input, "\x1b[0n", 4), 4);
  usleep(300000);  // the program idles in its wait meanwhile
  size_t mark = child.Seen.size();
  ASSERT_EQ(write(child.Input, "q", 1), 1);
  // Asked again at the end, since it answered at the start.
  ASSERT_TRUE(ReadUntil(child, "\x1b[5n", mark));
  ASSERT_EQ(write(child.Input, "\x1b[0n", 4), 4);
  ASSERT_TRUE(ReadUntil(child, "\x1b[?1049l", mark));
  size_t handedBack = child.Seen.find("\x1b[?1049l", mark);
  // The final screen on the normal screen, after the hand-back.
  ASSERT_TRUE(ReadUntil(child, "FewPasses", handedBack)) << child.Seen.substr(handedBack);
  EXPECT_NE(child.Seen.find("PipeFrame", handedBack), std::string::npos);
  for (const char* mode : {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?1004l", "\x1b[?25h"})
    EXPECT_NE(child.Seen.find(mode, mark), std::string::npos) << mode + 1;
  int status = 0;
  waitpid(child.Pid, &status, 0);
  close(child.Input);
  close(child.Output);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
