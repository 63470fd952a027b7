// SPDX-License-Identifier: MIT
// The reference bench-coding holds Velmo's byte loop against: a file copied in blocks of 1 MiB,
// every byte xor a mask, the loop left to the compiler's widest vector unit (-O3 -march=native).
//
//   xor-copy <input> <output>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr int BlockSize = 1 << 20;
alignas(64) uint8_t In[BlockSize];
alignas(64) uint8_t Out[BlockSize];

bool SendAll(int to, ssize_t count) {
  for (ssize_t sent = 0; sent < count;) {
    ssize_t written = write(to, Out + sent, static_cast<size_t>(count - sent));
    if (written <= 0) return false;
    sent += written;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int from = open(argv[1], O_RDONLY);
  int to = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (from < 0 || to < 0) return 1;
  for (;;) {
    ssize_t count = read(from, In, sizeof In);
    if (count < 0) return 1;
    if (count == 0) break;
    for (ssize_t i = 0; i < count; ++i)
      Out[i] = In[i] ^ 0x5A;
    if (!SendAll(to, count)) return 1;
  }
  return close(to) == 0 ? 0 : 1;
}
