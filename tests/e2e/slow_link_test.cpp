// SPDX-License-Identifier: MIT
// The conversation with a terminal over a slow link: answers to the program's queries that come
// late, after a short command-line run or an interactive session has ended, or split by the
// link. Nothing of them may be echoed by the terminal once the program has given it back, nor
// be left in its input for the shell.
//
// The test stands for the link, which delays each way (what Velmo writes reaches the terminal
// that much later, and what the terminal sends reaches Velmo that much later), for the
// terminal (it answers the status request and the mode query as kitty does, and sends the
// focus report VTE sends when focus reporting is set) and for the shell: a process holding the
// terminal starts Velmo, waits for it, then reads what is left in its input once anything on
// its way has come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "coding_e2e.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

// How long the shell leaves answers time to come after Velmo has ended, beyond a round trip,
// before it reads.
constexpr int ShellPauseMs = 500;

struct Send {
  int64_t AtMs;
  std::string Bytes;
};

struct Link {
  int DelayMs = 0;   // each way
  int SplitMs = -1;  // the status answer's ESC alone, the rest this much later (-1: whole)
};

// What Velmo wrote, as it reaches the terminal.
struct Arrival {
  int64_t AtMs;
  size_t End;  // Output up to here has come by then
};

struct Session {
  pid_t Shell = -1;
  int Master = -1;
  int Report = -1;     // what the shell found: "exit N" then the bytes left in its input
  std::string Output;  // as Velmo wrote it
  std::vector<Arrival> Arrivals;
  size_t Seen = 0;  // the part of Output the terminal has received
  std::string Found;
  std::vector<Send> Pending;  // on their way to Velmo
  size_t QueriesSeen = 0;
  size_t ModeQueriesSeen = 0;
  bool FocusSent = false;
  Link Way;
};

// The shell's side: Velmo in the foreground, then what its terminal holds once it has ended.
[[noreturn]] void RunShell(const std::string& slaveName, const std::vector<std::string>& args,
                           int report, int pauseMs) {
  setsid();
  int slave = open(slaveName.c_str(), O_RDWR);
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  pid_t velmo = fork();
  if (velmo == 0) {
    close(report);
    std::vector<char*> argv;
    std::string program = e2e::ProgramPath();
    argv.push_back(program.data());
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    setenv("TERM", "xterm-256color", 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(velmo, &status, 0);
  std::string found = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n";
  (void)!write(report, found.data(), found.size());
  poll(nullptr, 0, pauseMs);
  termios settings{};
  tcgetattr(0, &settings);
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  tcsetattr(0, TCSANOW, &settings);
  char left[256];
  ssize_t count = read(0, left, sizeof left);
  if (count > 0) (void)!write(report, left, static_cast<size_t>(count));
  _exit(0);
}

Session Start(const std::vector<std::string>& args, Link way) {
  Session session;
  session.Way = way;
  session.Master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(session.Master);
  unlockpt(session.Master);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 50;
  ioctl(session.Master, TIOCSWINSZ, &size);
  std::string slaveName = ptsname(session.Master);
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  session.Shell = fork();
  if (session.Shell == 0) {
    close(session.Master);
    close(report[0]);
    RunShell(slaveName, args, report[1], 2 * way.DelayMs + ShellPauseMs);
  }
  close(report[1]);
  session.Report = report[0];
  return session;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Sends bytes over the link, behind what is on its way already.
void SendOver(Session& session, const std::string& bytes, int64_t extraMs = 0) {
  session.Pending.push_back({NowMs() + session.Way.DelayMs + extraMs, bytes});
}

// The terminal answers each query once it has come, in order.
void Answer(Session& session) {
  while (!session.Arrivals.empty() && session.Arrivals.front().AtMs <= NowMs()) {
    session.Seen = session.Arrivals.front().End;
    session.Arrivals.erase(session.Arrivals.begin());
  }
  std::string seen = session.Output.substr(0, session.Seen);
  if (!session.FocusSent && seen.find("\x1b[?1004h") != std::string::npos) {
    session.FocusSent = true;
    SendOver(session, "\x1b[I");
  }
  for (; session.ModeQueriesSeen < Count(seen, "\x1b[?2026$p"); ++session.ModeQueriesSeen)
    SendOver(session, "\x1b[?2026;2$y");
  for (; session.QueriesSeen < Count(seen, "\x1b[5n"); ++session.QueriesSeen) {
    if (session.Way.SplitMs < 0) {
      SendOver(session, "\x1b[0n");
    } else {
      SendOver(session, "\x1b");
      SendOver(session, "[0n", session.Way.SplitMs);
    }
  }
}

// Reads, answers and sends what is due for about ms.
void Converse(Session& session, int ms) {
  int64_t end = NowMs() + ms;
  while (NowMs() < end) {
    pollfd fds[2] = {{session.Master, POLLIN, 0}, {session.Report, POLLIN, 0}};
    poll(fds, 2, 5);
    char bytes[65536];
    if (fds[0].revents & POLLIN) {
      ssize_t count = read(session.Master, bytes, sizeof bytes);
      if (count > 0) {
        session.Output.append(bytes, static_cast<size_t>(count));
        session.Arrivals.push_back({NowMs() + session.Way.DelayMs, session.Output.size()});
      }
    }
    if (fds[1].revents & POLLIN) {
      ssize_t count = read(session.Report, bytes, sizeof bytes);
      if (count > 0) session.Found.append(bytes, static_cast<size_t>(count));
    }
    Answer(session);
    while (!session.Pending.empty() && session.Pending.front().AtMs <= NowMs()) {
      const std::string& data = session.Pending.front().Bytes;
      (void)!write(session.Master, data.data(), data.size());
      session.Pending.erase(session.Pending.begin());
    }
  }
}

bool Ended(const Session& session) {
  return session.Found.find("exit ") != std::string::npos;
}

// Runs until the shell has reported, then checks what the terminal echoed after the hand-back
// and what the shell found left.
void ExpectNothingReachedTheShell(Session& session, int exitCode) {
  int64_t end = NowMs() + 20000;
  while (NowMs() < end) {
    Converse(session, 50);
    int status = 0;
    if (waitpid(session.Shell, &status, WNOHANG) == session.Shell) break;
  }
  Converse(session, 50);
  ASSERT_TRUE(Ended(session)) << "Velmo never ended";
  EXPECT_EQ(session.Found.substr(0, session.Found.find('\n')), "exit " + std::to_string(exitCode));
  std::string left = session.Found.substr(session.Found.find('\n') + 1);
  EXPECT_EQ(left, "") << "left for the shell";
  size_t handedBack = session.Output.rfind("\x1b[?1049l");
  ASSERT_NE(handedBack, std::string::npos);
  std::string after = session.Output.substr(handedBack);
  for (const char* echo : {"[0n", "2026;", "[I"})
    EXPECT_EQ(after.find(echo), std::string::npos) << "echoed: " << echo + 0;
  close(session.Master);
  close(session.Report);
}

class SlowLink : public testing::TestWithParam<int> {};

// It ends before it would use the pointer or an answer: it asks nothing and turns no report on.
TEST_P(SlowLink, ATinyCommandLineRunLeavesNoAnswerBehind) {
  e2e::TempDir dir;
  e2e::WriteFile(dir / "in", "tiny");
  Session session = Start({"+c", dir / "in", dir / "out", "pw"}, {GetParam(), -1});
  ExpectNothingReachedTheShell(session, 0);
  EXPECT_EQ(e2e::ReadFile(dir / "out").substr(0, 3), "ZRB");
  for (const char* asked : {"\x1b[5n", "\x1b[?2026$p", "\x1b[?1003h", "\x1b[?1004h"})
    EXPECT_EQ(session.Output.find(asked), std::string::npos) << asked + 1;
}

TEST_P(SlowLink, AWrongCommandLineLeavesNoAnswerBehind) {
  Session session = Start({"one", "two"}, {GetParam(), -1});
  ExpectNothingReachedTheShell(session, 2);
}

// The main screen has reached the terminal.
void AwaitTheMainScreen(Session& session) {
  int64_t end = NowMs() + 10000;
  while (session.Output.find("Velmo 0.1") >= session.Seen && NowMs() < end)
    Converse(session, 5);
}

// Esc and Ctrl+C as soon as the main screen shows: the end's own question goes out before the
// program has heard from the terminal a second time.
TEST_P(SlowLink, AnInteractiveEndLeavesNoAnswerBehind) {
  for (const char* key : {"\x1b", "\x03"}) {
    SCOPED_TRACE(key[0] == 3 ? "Ctrl+C" : "Esc");
    Session session = Start({}, {GetParam(), -1});
    AwaitTheMainScreen(session);
    SendOver(session, key);
    ExpectNothingReachedTheShell(session, 0);
  }
}

// A run that goes on past the moment talks to the terminal (Close needs the pointer), and its end
// waits for the answers. The input is a named pipe that the test feeds until the terminal has
// seen the questions, then closes.
TEST(SlowLinkRun, ALongerRunTurnsTheReportsOnAndLeavesNoAnswerBehind) {
  e2e::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "in").c_str(), 0644), 0);
  Session session = Start({"+c", dir / "in", dir / "out", "pw"}, {30, -1});
  int feed = -1;
  int64_t end = NowMs() + 10000;
  while (feed < 0 && NowMs() < end) {
    Converse(session, 5);
    feed = open((dir / "in").c_str(), O_WRONLY | O_NONBLOCK);
  }
  ASSERT_GE(feed, 0) << "Velmo never opened its input";
  while (session.QueriesSeen == 0 && NowMs() < end) {
    (void)!write(feed, "x", 1);
    Converse(session, 20);
  }
  close(feed);
  EXPECT_NE(session.Output.find("\x1b[?1003h"), std::string::npos);
  ExpectNothingReachedTheShell(session, 0);
  EXPECT_EQ(e2e::ReadFile(dir / "out").substr(0, 3), "ZRB");
}

std::string DelayName(const testing::TestParamInfo<int>& delay) {
  return std::to_string(delay.param) + "ms";
}

INSTANTIATE_TEST_SUITE_P(Delays, SlowLink, testing::Values(30, 600, 1500), DelayName);

// The answer's ESC 120 ms before the rest: no lone Esc, so the main screen stays.
TEST(SlowLinkSplit, AnAnswerSplitByTheLinkIsReadAsOne) {
  Session session = Start({}, {30, 120});
  Converse(session, 800);
  EXPECT_FALSE(Ended(session)) << "the split answer ended the program";
  EXPECT_NE(session.Output.find("Velmo 0.1"), std::string::npos);
  // The terminal reported synchronized output: the frame of Alt+K's toggle comes bracketed in it.
  size_t mark = session.Output.size();
  SendOver(session, "\x1bk");
  Converse(session, 400);
  size_t begin = session.Output.find("\x1b[?2026h", mark);
  ASSERT_NE(begin, std::string::npos);
  EXPECT_LT(begin, session.Output.find("\x1b[?2026l", begin));
  EXPECT_EQ(session.Output.find("\x1b[?2026h", 0), begin) << "a frame bracketed before the report";
  SendOver(session, "\x03");
  ExpectNothingReachedTheShell(session, 0);
}

}  // namespace
