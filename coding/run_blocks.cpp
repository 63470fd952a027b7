// SPDX-License-Identifier: MIT
// The passes a block stands for.
#include "coding/run_blocks.h"

int64_t QuietPasses(int64_t inputBuffered, int64_t outputRoom, int64_t quietUntil, int64_t done) {
  int64_t passes = inputBuffered - 1;
  if (outputRoom < passes) passes = outputRoom;
  if (quietUntil - done < passes) passes = quietUntil - done;
  return passes;
}
