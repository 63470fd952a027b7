// Shared by the coding and program end-to-end tests: a temporary directory with files, and
// the program's cells as the user sees them.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/harness/harness.h"

namespace e2e {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/velmo-e2e-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(Path); }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  fs::path Path;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that never begin with the signature.
inline std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 13 + 5) % 256);
  if (size > 0) bytes[0] = 'Q';
  return bytes;
}

// A sparse file of that many bytes, read back as zeros.
inline void SparseFile(const std::string& path, long long size) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  if (ftruncate(fileno(file), size) != 0) std::perror("ftruncate");
  std::fclose(file);
}

inline RunOptions Velmo(std::initializer_list<std::string> args) {
  RunOptions options;
  options.Args = args;
  return options;
}

// The status line's 41 cells: the text, then the light grey strip.
inline std::string StatusCells(const std::string& text) {
  return text + std::string(41 - text.size(), static_cast<char>(219));
}

inline testing::AssertionResult WaitForStatus(PtySession& session, const std::string& text) {
  return session.WaitForText(7, 42, StatusCells(text));
}

inline bool ShowsExitScreen(const ScreenGrid& screen) {
  return screen.TextAt(38, 5, 4) == "use:" && screen.TextAt(36, 7, 9) == "Switches:";
}

}  // namespace e2e
