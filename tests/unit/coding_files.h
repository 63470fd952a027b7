// SPDX-License-Identifier: MIT
// Files for the coding tests: whole files read and written, a source that never carries the
// signature, and what coding it with a password gives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coding/password_key.h"

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 13 + 5) % 256);
  if (size >= 1) bytes[0] = 'Q';  // never the signature
  return bytes;
}

inline std::string Masked(const std::string& bytes, const char* password) {
  uint8_t mask = MaskByte(PasswordKey(StrOf(password)));
  std::string out = bytes;
  for (char& c : out)
    c = static_cast<char>(static_cast<uint8_t>(c) ^ mask);
  return out;
}
