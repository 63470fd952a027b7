// SPDX-License-Identifier: MIT
// Shared by the coding and program end-to-end tests: a temporary directory with files, and
// the program's cells as the user sees them.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace e2e {

namespace fs = std::filesystem;

// A run's refusals as the screen shows them.
constexpr char AlreadyCoded[] = "\"INPUT FILE IS ALREADY CODED\"";
constexpr char NotCoded[] = "\"INPUT FILE ISN`T CODED\"";
constexpr char CannotRead[] = "\"CAN`T READ FROM INPUT FILE\"";
constexpr char CannotWrite[] = "\"CAN`T WRITE TO FILE\"";
constexpr char NoPassword[] = "Nie wpisano hasla.";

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

// The first count bytes, for a file too large to read whole.
inline std::string ReadHead(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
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

// The status line's 41 cells at (column, row) of the window: the text, then the light grey
// strip.
inline testing::AssertionResult WaitForStatusAt(PtySession& session, int column, int row,
                                                const std::string& text) {
  return session.WaitFor([&] { return TextLooksAt(session.Screen(), column, row, text, 7, 41); },
                         "the status line \"" + text + "\"");
}

inline testing::AssertionResult WaitForStatus(PtySession& session, const std::string& text) {
  return WaitForStatusAt(session, 7, 42, text);
}

// The cell looks as a field's strip does at stripColumn: a solid block and a blank on the
// block's colour look the same, and the terminal may be sent either.
inline bool LooksAsStrip(PtySession& session, int column, int row, int stripColumn) {
  return LookOf(session.Cell(column, row)) == LookOf(session.Cell(stripColumn, row));
}

// For a run long enough to outlast the usual wait.
inline testing::AssertionResult WaitForStatusLong(PtySession& session, const std::string& text) {
  return session.WaitFor([&] { return TextLooksAt(session.Screen(), 7, 42, text, 7, 41); },
                         "the status line \"" + text + "\"", 60000);
}

// Until a run ends its output has no name, so a run that is writing shows only on its bar: the
// percentage past 0.
inline testing::AssertionResult WaitForProgress(PtySession& session) {
  return session.WaitFor(
      [&] {
        char first = session.TextAt(67, 45, 1)[0];
        return first >= '1' && first <= '9';
      },
      "the bar past 0 %", 60000);
}

// The names in a directory, sorted.
inline std::vector<std::string> NamesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool ShowsExitScreen(const ScreenGrid& screen) {
  return screen.TextAt(38, 5, 4) == "use:" && screen.TextAt(36, 7, 9) == "Switches:";
}

}  // namespace e2e
