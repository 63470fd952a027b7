// SPDX-License-Identifier: MIT
// The quiet passes a block stands for, against the run's bar on the in-memory screen: the
// bar's own computation says where each block may end.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "coding/run_blocks.h"
#include "device/files/files.h"
#include "screen/main_screen.h"
#include "screen/run_view.h"

namespace {

// The fill the run's bar would have at position on total (drawn over the bar, if it differs).
int16_t FillAt(int64_t total, int64_t position) {
  ProgressBar probe = RunProgress;
  probe.Total = total;
  probe.Position = position;
  DrawProgressBar(probe);
  return probe.Fill;
}

// The positions at which a run draws its bar, and the total each time.
using Draws = std::vector<std::pair<int64_t, int64_t>>;

struct Buffers {
  int64_t Input, OutputRoom;
};

// One byte pass as the loop makes it: the buffers refilled or flushed when they run out, the
// bar drawn past its quiet position.
void BytePass(Buffers& buffers, int64_t length, int64_t& done, int64_t& total, int64_t& quietUntil,
              bool sizeKnown, Draws& draws) {
  if (buffers.Input == 0) buffers.Input = std::min<int64_t>(FileBufferSize, length - done);
  if (buffers.OutputRoom == 0) buffers.OutputRoom = FileBufferSize;
  --buffers.Input;
  --buffers.OutputRoom;
  ++done;
  if (done <= quietUntil) return;
  quietUntil = ShowRunProgress(sizeKnown, total, done);
  draws.emplace_back(done, total);
}

// Checks one block: its last pass keeps the fill, and unless a buffer bounds it, it ends where
// the bar would draw (a new fill, or an unknown size's total doubling).
void CheckBlock(int64_t passes, const Buffers& buffers, int64_t done, int64_t total,
                int64_t quietUntil, bool sizeKnown) {
  int16_t fill = RunProgress.Fill;
  EXPECT_EQ(FillAt(total, done + passes), fill) << done << " + " << passes;
  if (passes == buffers.Input - 1 || passes == buffers.OutputRoom) return;
  EXPECT_EQ(done + passes, quietUntil);
  bool doubles = !sizeKnown && done + passes == total;
  EXPECT_TRUE(doubles || FillAt(total, done + passes + 1) != fill) << done << " + " << passes;
}

// A coding run's bar over an input of length bytes, with the quiet passes as blocks or one
// byte a pass.
Draws WalkRun(int64_t length, bool sizeKnown, bool blocks) {
  BuildMainScreen();
  int64_t total = sizeKnown ? length : 1 << 16;
  ShowRunStart("", total);
  int64_t done = 0, quietUntil = 0;
  Buffers buffers{0, FileBufferSize};
  Draws draws;
  while (done < length) {
    BytePass(buffers, length, done, total, quietUntil, sizeKnown, draws);
    if (!blocks || done == length) continue;
    int64_t passes = QuietPasses(buffers.Input, buffers.OutputRoom, quietUntil, done);
    if (passes <= 0) continue;
    CheckBlock(passes, buffers, done, total, quietUntil, sizeKnown);
    buffers.Input -= passes;
    buffers.OutputRoom -= passes;
    done += passes;
  }
  return draws;
}

}  // namespace

TEST(QuietPasses, TheSmallestBoundCounts) {
  struct Case {
    int64_t Input, OutputRoom, QuietUntil, Done, Passes;
  };
  const Case cases[] = {
      {100, 50, 1000, 10, 50}, {100, 500, 1000, 10, 99}, {100, 500, 40, 10, 30},
      {1, 500, 1000, 10, 0},   {0, 500, 1000, 10, -1},   {100, 0, 1000, 10, 0},
      {100, 500, 10, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuietPasses(c.Input, c.OutputRoom, c.QuietUntil, c.Done), c.Passes) << c.Input;
}

// Each block ends where the bar would next draw or at a buffer's limit, and the bar draws at
// the same positions, on the same totals, as it does one byte a pass.
TEST(QuietPasses, BlocksDrawTheBarWhereOneByteAPassDoes) {
  const int64_t known[] = {1, 2, 3, 55, 56, 57, 100, 1000, 65536, 65539, 1 << 20};
  for (int64_t length : known)
    EXPECT_EQ(WalkRun(length, true, true), WalkRun(length, true, false)) << length;
  const int64_t unknown[] = {1, 65536, 65537, 200000, (1 << 20) + 3};
  for (int64_t length : unknown)
    EXPECT_EQ(WalkRun(length, false, true), WalkRun(length, false, false)) << length;
}

// Too long to walk one byte a pass: every block is checked on its own.
TEST(QuietPasses, BlocksOfALargeInputEndWhereTheBarDraws) {
  Draws draws = WalkRun(1000000007, true, true);
  EXPECT_EQ(RunProgress.Fill, RunProgress.Width) << "full at the end";
  EXPECT_GE(draws.size(), static_cast<size_t>(RunProgress.Width)) << "every fill shown";
  EXPECT_LE(draws.size(), static_cast<size_t>(RunProgress.Width) + 2) << "once each";
}
