// SPDX-License-Identifier: MIT
// The texts of the Info panel: file name, numbers, size line and attribute letters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "coding/info_text.h"

namespace {

// Copies exactly Length bytes, so a wrong length fails the comparison even where the characters
// agree.
std::string Text(const Str& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars), s.Length);
}

}  // namespace

TEST(CodingInfoText, FileNameOfPath) {
  // The name starts after the last separator of either kind, but one that ends the path doesn't
  // count: "C:\DOCS\" gives "DOCS\". A drive's colon separates nothing.
  const char* cases[][2] = {
      {"", ""},
      {"C:\\DOCS\\LIST.TXT", "LIST.TXT"},
      {"LIST.TXT", "LIST.TXT"},
      {"C:LIST.TXT", "C:LIST.TXT"},
      {"C:\\DOCS\\", "DOCS\\"},
      {"\\", "\\"},
      {"/", "/"},
      {"/home/user/notes.txt", "notes.txt"},
      {"backup/", "backup/"},
      {"a\\b/c.txt", "c.txt"},
      {"a/b\\c.txt", "c.txt"},
      {"x", "x"},
  };
  for (auto& c : cases)
    EXPECT_EQ(Text(FileNameOfPath(StrOf(c[0]))), c[1]) << c[0];
}

TEST(CodingInfoText, TwoDigits) {
  // Two is the least width, not a limit: 4 gains a zero, while 1998 keeps all four digits, as a
  // year needs.
  const std::pair<uint16_t, const char*> cases[] = {
      {0, "00"}, {4, "04"}, {9, "09"}, {10, "10"}, {59, "59"}, {1998, "1998"}, {65535, "65535"}};
  for (auto& [number, text] : cases)
    EXPECT_EQ(Text(TwoDigits(number)), text) << number;
}

TEST(CodingInfoText, NumberText) {
  // INT64_MIN has no positive counterpart in 64 bits, so negating it before taking digits would
  // overflow.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1023, "1023"},
      {40960, "40960"},
      {2147483648LL, "2147483648"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (auto& [number, text] : cases)
    EXPECT_EQ(Text(NumberText(number)), text) << number;
}

TEST(CodingInfoText, SizeLineGivesKilobytesAndRemainingBytes) {
  // The part after the comma is a count of bytes from 0 to 1023, not a decimal fraction: 1536 is 1
  // * 1024 + 512, hence "1,512".
  const std::pair<int64_t, const char*> cases[] = {
      {0, "Rozmiar: 0,0 kB"},
      {1023, "Rozmiar: 0,1023 kB"},
      {1024, "Rozmiar: 1,0 kB"},
      {1025, "Rozmiar: 1,1 kB"},
      {1536, "Rozmiar: 1,512 kB"},
      {41943040, "Rozmiar: 40960,0 kB"},
      {5LL << 30, "Rozmiar: 5242880,0 kB"},
      {(5LL << 30) + 1023, "Rozmiar: 5242880,1023 kB"},
  };
  for (auto& [size, text] : cases)
    EXPECT_EQ(Text(SizeLineText(size)), text) << size;
}

TEST(CodingInfoText, AttributeLettersInTheirOrder) {
  // Each letter brings its own leading space. 63 sets the six low bits and so shows the whole
  // order; 64 sets none of them and reads like 0.
  const std::pair<uint16_t, const char*> cases[] = {
      {0, " N"},
      {AttrReadOnly | AttrArchive, " R A"},
      {AttrArchive, " A"},
      {AttrHidden | AttrDirectory, " H D"},
      {63, " R H S V D A"},
      {64, " N"},  // bits the panel does not know
  };
  for (auto& [word, text] : cases)
    EXPECT_EQ(Text(AttrLettersOf(word)), text) << word;
}
