// SPDX-License-Identifier: MIT
// The password key and the coded file format.
#include "coding/password_key.h"

#include <cstring>

#if defined(__x86_64__) && __has_include(<sys/platform/x86.h>)
// The C library's header is C: g++ takes its _Bool as bool, clang++ is told so.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define WIDE_UNITS_KNOWN 1
#else
#define WIDE_UNITS_KNOWN 0
#endif

// The nearest integer to the square root of sum: k with k*k - k < sum <= k*k + k.
static int32_t NearestRoot(int32_t sum) {
  int32_t k = 0;
  while (k * k + k < sum)
    ++k;
  return k;
}

int32_t PasswordKey(const Str& password) {
  int32_t sum = 0;
  for (int i = 0; i < password.Length; ++i)
    sum += password.Chars[i] ^ PasswordConstant;
  int32_t k = NearestRoot(sum);
  return k * k;
}

uint8_t MaskByte(int32_t key) {
  return static_cast<uint8_t>((key ^ (key / 4)) & 0xFF);
}

bool CarriesSignature(const uint8_t* bytes, int count) {
  return count >= 3 && bytes[0] == Signature[0] && bytes[1] == Signature[1] &&
         bytes[2] == Signature[2];
}

namespace {

// 64 bytes as eight words, which every vector unit xors whole.
using Lanes = uint64_t __attribute__((vector_size(64)));

// Loads and stores go through memcpy: the two blocks may stand at any offset from each other.
__attribute__((always_inline)) inline void MaskLanes(const uint8_t* from, uint8_t* to,
                                                     uint32_t count, uint8_t mask) {
  Lanes masks = Lanes{} + mask * 0x0101010101010101u;
  uint32_t i = 0;
  for (; i + sizeof(Lanes) <= count; i += sizeof(Lanes)) {
    Lanes lanes;
    std::memcpy(&lanes, from + i, sizeof lanes);
    lanes ^= masks;
    std::memcpy(to + i, &lanes, sizeof lanes);
  }
  for (; i < count; ++i)
    to[i] = TransformByte(from[i], mask);
}

#if WIDE_UNITS_KNOWN
__attribute__((target("avx512f"))) void MaskLanesAvx512(const uint8_t* from, uint8_t* to,
                                                        uint32_t count, uint8_t mask) {
  MaskLanes(from, to, count, mask);
}

__attribute__((target("avx2"))) void MaskLanesAvx2(const uint8_t* from, uint8_t* to, uint32_t count,
                                                   uint8_t mask) {
  MaskLanes(from, to, count, mask);
}
#endif

}  // namespace

// The unit is asked of the C library, which learnt it as the program started: asking the
// processor again costs a run of a small file more than its coding where the machine is
// virtual. The SSE2 every x86-64 has is the floor, so one package runs anywhere.
void TransformBlock(const uint8_t* from, uint8_t* to, uint32_t count, uint8_t mask) {
#if WIDE_UNITS_KNOWN
  if (CPU_FEATURE_ACTIVE(AVX512F)) return MaskLanesAvx512(from, to, count, mask);
  if (CPU_FEATURE_ACTIVE(AVX2)) return MaskLanesAvx2(from, to, count, mask);
#endif
  MaskLanes(from, to, count, mask);
}
