// SPDX-License-Identifier: MIT
// The password key and the coded file format.
#include "coding/password_key.h"

#include <cstring>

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

// The unit is chosen when the program starts (AVX-512, AVX2 or the SSE2 every x86-64 has), so
// one package runs at each machine's speed. Loads and stores go through memcpy: the two blocks
// may stand at any offset from each other.
#if defined(__x86_64__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void TransformBlock(const uint8_t* from, uint8_t* to, uint32_t count, uint8_t mask) {
  using Lanes = uint8_t __attribute__((vector_size(64)));
  Lanes masks = Lanes{} + mask;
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
