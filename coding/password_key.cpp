// SPDX-License-Identifier: MIT
// The password key and the coded file format.
#include "coding/password_key.h"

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
