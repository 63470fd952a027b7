// SPDX-License-Identifier: MIT
// Terminal writes keep going until every byte is out: a terminal that takes bytes slowly
// (non-blocking output that is full) and signals arriving meanwhile (a resize) lose nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "device/terminal/link.h"

namespace {

constexpr int Total = 1 << 20;
int ReadEnd = -1;
char Received[Total];
volatile int ReceivedCount = 0;

// The slow reader: each timer tick takes a little of what waits in the pipe.
void OnTick(int) {
  int saved = errno;
  int room = Total - ReceivedCount;
  ssize_t count = read(ReadEnd, Received + ReceivedCount, room < 16384 ? room : 16384);
  if (count > 0) ReceivedCount = ReceivedCount + static_cast<int>(count);
  errno = saved;
}

TEST(TerminalWrite, AFullOutputInterruptedBySignalsStillGetsEveryByte) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ReadEnd = fds[0];
  ReceivedCount = 0;  // the test may run more than once in the process
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  std::vector<char> data(Total);
  for (int i = 0; i < Total; ++i)
    data[static_cast<size_t>(i)] = static_cast<char>(i * 31 + i / 4099);

  struct sigaction tick {};
  tick.sa_handler = OnTick;
  sigemptyset(&tick.sa_mask);
  struct sigaction previous {};
  sigaction(SIGALRM, &tick, &previous);
  itimerval every{{0, 2000}, {0, 2000}};
  setitimer(ITIMER_REAL, &every, nullptr);

  bool sent = WriteAll(fds[1], data.data(), Total);

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  for (;;) {
    ssize_t count = read(fds[0], Received + ReceivedCount, Total - ReceivedCount);
    if (count <= 0) break;
    ReceivedCount = ReceivedCount + static_cast<int>(count);
  }
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(sent);
  ASSERT_EQ(ReceivedCount, Total);
  EXPECT_EQ(std::memcmp(Received, data.data(), Total), 0);
}

}  // namespace
