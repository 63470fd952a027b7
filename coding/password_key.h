// SPDX-License-Identifier: MIT
// The password key and the coded file format: "ZRB" then every source byte xor the mask.
#pragma once

#include <cstdint>

#include "device/text/str.h"

// Fixes the file format (a file decodes only with the same value); it is no secret.
constexpr uint8_t PasswordConstant = 0xA7;
constexpr uint8_t Signature[3] = {'Z', 'R', 'B'};

// A perfect square 0..65025 from the sum of (character xor PasswordConstant).
int32_t PasswordKey(const Str& password);
// Bits 0-7 of the key xor bits 2-9.
uint8_t MaskByte(int32_t key);
inline uint8_t TransformByte(uint8_t byte, uint8_t mask) {
  return byte ^ mask;
}
// count bytes from from, each xor the mask, into to, in the widest vector unit the machine has.
void TransformBlock(const uint8_t* from, uint8_t* to, uint32_t count, uint8_t mask);
// At least three bytes, the first three 'Z', 'R', 'B'.
bool CarriesSignature(const uint8_t* bytes, int count);
