// SPDX-License-Identifier: MIT
// The device layer on a real pseudo-terminal, inside a child process: a stop from outside hands
// the terminal back and the continue takes it again and redraws; a crash still restores the
// modes; mouse reports on their way at the end never reach whatever reads the terminal next; and
// a terminal that answers no status request is not asked at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/base/clock.h"
#include "device/console/console.h"
#include "device/program/program.h"
#include "device/terminal/frames.h"

namespace {

struct Child {
  pid_t Pid;  // the process the test waits for
  pid_t Job;  // the process running the device layer
  int Master;
  std::string Output;  // everything the child wrote to the terminal
  bool AnswerStatus;   // answer status requests as a terminal does
};

// Runs body in a child whose controlling terminal is a fresh 80x50 pseudo-terminal. With
// jobControl the child is a job as a shell starts it: its own process group in the
// foreground, below the session's leader (which passes its exit status on); without, it leads
// the session itself, as under a terminal emulator's or tmux's direct command.
Child StartInPty(void (*body)(), bool jobControl = false) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 50;
  ioctl(master, TIOCSWINSZ, &size);
  std::string slaveName = ptsname(master);
  int pids[2];
  EXPECT_EQ(pipe(pids), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    close(master);
    if (!jobControl) {
      body();
      _exit(0);
    }
    int go[2];
    (void)!pipe(go);
    pid_t job = fork();
    if (job == 0) {
      char ready;
      (void)!read(go[0], &ready, 1);
      body();
      _exit(0);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, job);
    (void)!write(pids[1], &job, sizeof job);
    (void)!write(go[1], "g", 1);
    int status = 0;
    waitpid(job, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  pid_t target = pid;
  if (jobControl) {
    EXPECT_EQ(read(pids[0], &target, sizeof target), static_cast<ssize_t>(sizeof target));
  }
  close(pids[0]);
  close(pids[1]);
  return Child{pid, target, master, "", true};
}

// The process state letter in /proc: 'T' when stopped.
char ProcessState(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return '?';
  char line[512] = {};
  size_t count = std::fread(line, 1, sizeof line - 1, file);
  std::fclose(file);
  std::string stat(line, count);
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool WaitForState(pid_t pid, char state) {
  int64_t end = MonotonicMillis() + 10000;
  while (ProcessState(pid) != state) {
    if (MonotonicMillis() > end) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

// Reads what the child writes until needle shows after position from, for up to 10 s.
bool ReadUntil(Child& child, const std::string& needle, size_t from = 0) {
  int64_t end = MonotonicMillis() + 10000;
  while (child.Output.find(needle, from) == std::string::npos) {
    int64_t left = end - MonotonicMillis();
    if (left <= 0) return false;
    pollfd fd{child.Master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
    char bytes[65536];
    ssize_t count = read(child.Master, bytes, sizeof bytes);
    if (count <= 0) return false;
    size_t before = child.Output.size();
    child.Output.append(bytes, static_cast<size_t>(count));
    if (child.AnswerStatus &&
        child.Output.find("\x1b[5n", before > 3 ? before - 3 : 0) != std::string::npos)
      (void)!write(child.Master, "\x1b[0n", 4);
  }
  return true;
}

int WaitForEnd(Child& child) {
  int status = 0;
  waitpid(child.Pid, &status, 0);
  close(child.Master);
  return status;
}

void DrawAndIdle() {
  OpenTerminal();
  SetTextMode(TextMode80x50);
  MoveCursor(30, 20);
  WriteText(StrOf("VelmoIdles"));
  for (;;)
    AwaitInput();
}

}  // namespace

TEST(TerminalPty, AStopHandsTheTerminalBackAndTheContinueRedraws) {
  Child child = StartInPty(DrawAndIdle, true);
  ASSERT_TRUE(ReadUntil(child, "VelmoIdles"));
  ASSERT_NE(child.Output.find("\x1b[?1049h"), std::string::npos);

  size_t mark = child.Output.size();
  kill(child.Job, SIGTSTP);
  ASSERT_TRUE(ReadUntil(child, "\x1b[?1049l", mark));
  EXPECT_TRUE(WaitForState(child.Job, 'T'));
  std::string handedBack = child.Output.substr(mark);
  for (const char* mode : {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?1004l", "\x1b[?25h", "\x1b[0m"})
    EXPECT_NE(handedBack.find(mode), std::string::npos) << mode + 1;
  termios settings{};
  tcgetattr(child.Master, &settings);
  EXPECT_NE(settings.c_lflag & ECHO, 0u) << "echo given back";

  mark = child.Output.size();
  kill(child.Job, SIGCONT);
  ASSERT_TRUE(ReadUntil(child, "VelmoIdles", mark)) << "no redraw after the continue";
  std::string retaken = child.Output.substr(mark);
  EXPECT_NE(retaken.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(retaken.find("\x1b[?1003h"), std::string::npos);
  EXPECT_NE(retaken.find("\x1b[2J"), std::string::npos);
  tcgetattr(child.Master, &settings);
  EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw mode again";

  kill(child.Job, SIGTERM);
  ASSERT_TRUE(ReadUntil(child, "^C", mark));
  int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

// Such a program cannot stop, so it keeps the terminal rather than leave it half given back.
TEST(TerminalPty, AStopThatCannotHappenKeepsTheTerminal) {
  Child child = StartInPty(DrawAndIdle);
  ASSERT_TRUE(ReadUntil(child, "VelmoIdles"));
  size_t mark = child.Output.size();
  kill(child.Job, SIGTSTP);
  kill(child.Job, SIGTERM);
  ASSERT_TRUE(ReadUntil(child, "^C", mark));
  EXPECT_EQ(child.Output.find("\x1b[?1049l"), child.Output.rfind("\x1b[?1049l"))
      << "the terminal was given back before the end";
  int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

TEST(TerminalPty, ACrashStillGivesTheModesBack) {
  Child child = StartInPty([] {
    OpenTerminal();
    SetTextMode(TextMode80x50);
    WriteText(StrOf("AboutToFail"));
    PresentNow();
    std::abort();
  });
  ASSERT_TRUE(ReadUntil(child, "AboutToFail"));
  ASSERT_TRUE(ReadUntil(child, "\x1b[?1049l"));
  EXPECT_NE(child.Output.find("\x1b[?1003l"), std::string::npos);
  int status = WaitForEnd(child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

// Any other signal that ends the program by default still gives the terminal back first.
TEST(TerminalPty, AnEndBySomeOtherSignalGivesTheTerminalBack) {
  for (int signal : {SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(signal);
    Child child = StartInPty(DrawAndIdle);
    ASSERT_TRUE(ReadUntil(child, "VelmoIdles"));
    size_t mark = child.Output.size();
    kill(child.Job, signal);
    ASSERT_TRUE(ReadUntil(child, "\x1b[?1049l", mark));
    EXPECT_NE(child.Output.find("\x1b[?1003l", mark), std::string::npos);
    int status = 0;
    waitpid(child.Pid, &status, 0);
    termios settings{};
    tcgetattr(child.Master, &settings);
    close(child.Master);
    EXPECT_NE(settings.c_lflag & ECHO, 0u) << "echo given back";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

namespace {

// Whoever reads the terminal next (the shell) gets the next key typed, and nothing before: the
// child ends with 0 when the first byte it reads is the Z the test types.
[[noreturn]] void ReadWhatFollows() {
  termios raw{};
  tcgetattr(0, &raw);
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  std::string read;
  char byte = 0;
  while (byte != 'Z') {
    pollfd fd{0, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0 || ::read(0, &byte, 1) != 1) _exit(2);
    read += byte;
  }
  _exit(read == "Z" ? 0 : 1);
}

}  // namespace

// A terminal that answered the status request asked at the start is asked again at the end,
// and the reports on their way before its answer are dropped.
TEST(TerminalPty, MouseReportsInFlightAtTheEndAreDropped) {
  Child child = StartInPty([] {
    OpenTerminal();
    SetTextMode(TextMode80x25);
    WriteText(StrOf("ending"));
    // A key typed after the start-up answer: once it is read, so is the answer.
    while (!KeyWaiting())
      AwaitInput();
    ReadKeyCode();
    CloseTerminal();
    ReadWhatFollows();
  });
  ASSERT_TRUE(ReadUntil(child, "\x1b[5n"));
  ASSERT_EQ(write(child.Master, "k", 1), 1);
  child.AnswerStatus = false;
  size_t asked = child.Output.find("\x1b[5n") + 1;
  ASSERT_TRUE(ReadUntil(child, "\x1b[5n", asked));
  // The pointer moved just before reporting was switched off.
  std::string late = "\x1b[<35;10;10M\x1b[<35;11;10M\x1b[M#!!\x1b[I\x1b[0n";
  ASSERT_EQ(write(child.Master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  // Left on the normal screen once the terminal is given back.
  ASSERT_TRUE(ReadUntil(child, "ending", child.Output.find("\x1b[?1049l")));
  ASSERT_EQ(write(child.Master, "Z", 1), 1);
  int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "reports left in the terminal's input";
}

// A terminal that answers no status request (script, expect) is asked once, at the start; once
// its answer's second is up it is not waited for: it gets its modes and the final screen back
// all the same, and whatever reads it next finds nothing left over.
TEST(TerminalPty, ASilentTerminalIsAskedOnceAndGivenBack) {
  Child child = StartInPty([] {
    OpenTerminal();
    SetTextMode(TextMode80x25);
    WriteText(StrOf("ending"));
    poll(nullptr, 0, 1100);
    CloseTerminal();
    ReadWhatFollows();
  });
  child.AnswerStatus = false;
  ASSERT_TRUE(ReadUntil(child, "\x1b[?1049l"));
  size_t handedBack = child.Output.find("\x1b[?1049l");
  ASSERT_TRUE(ReadUntil(child, "ending", handedBack));
  for (const char* mode : {"\x1b[?1003l", "\x1b[?1006l", "\x1b[?1004l", "\x1b[?25h", "\x1b[0m"})
    EXPECT_NE(child.Output.find(mode), std::string::npos) << mode + 1;
  size_t asked = child.Output.find("\x1b[5n");
  EXPECT_LT(asked, handedBack) << "asked at the start";
  EXPECT_EQ(child.Output.find("\x1b[5n", asked + 1), std::string::npos) << "asked again";
  ASSERT_EQ(write(child.Master, "Z", 1), 1);
  int status = WaitForEnd(child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "something left in the terminal's input";
}
