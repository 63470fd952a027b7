// SPDX-License-Identifier: MIT
// The cells of a text from outside the program: what each byte run shows and how many cells
// the whole takes, whatever the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/text/utf8.h"

namespace {

// Splits UTF-8 text into screen cells and checks the outcome against tables. CellsOf walks a
// string with CellOfText and records what it returns as Shown values, which operator== compares
// and PrintTo prints on a mismatch. Two more tests shorten a text by whole cells and take
// characters through encoding and decoding.
struct Shown {
  int Bytes;
  int Glyph;
  uint32_t Letter;
};

std::vector<Shown> CellsOf(const std::string& bytes) {
  Str text = StrOf(bytes.c_str());
  std::vector<Shown> cells;
  // The step is the byte count CellOfText returned, so a cell of zero bytes would keep this loop
  // from ending.
  for (int at = 0; at < text.Length;) {
    TextCell cell = CellOfText(text, at);
    cells.push_back({cell.Bytes, cell.Glyph, cell.Letter});
    at += cell.Bytes;
  }
  EXPECT_EQ(TextCells(text), static_cast<int>(cells.size())) << bytes;
  return cells;
}

bool operator==(const Shown& a, const Shown& b) {
  return a.Bytes == b.Bytes && a.Glyph == b.Glyph && a.Letter == b.Letter;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
void PrintTo(const Shown& s, std::ostream* out) {
  *out << "{" << s.Bytes << " bytes, glyph " << s.Glyph << ", letter " << s.Letter << "}";
}

TEST(Utf8, EachCellOfAText) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<Shown> Cells;
  };
  // Letter is 0 where Glyph alone tells the cell; otherwise Glyph is '?' and Letter holds the
  // character, or 0xFFFD for one not shown as itself.
  const Case cases[] = {
      {"ASCII", "a~", {{1, 'a', 0}, {1, '~', 0}}},
      {"a letter of the code page", "\xc3\xb3", {{2, 0xA2, 0}}},
      {"a letter outside it", "\xc5\xbc\xce\xb2", {{2, '?', 0x17C}, {2, '?', 0x3B2}}},
      {"four bytes, one cell", "\xf0\x9d\x90\x80", {{4, '?', 0x1D400}}},
      {"stray bytes", "\xff\xc5.", {{1, 0xFF, 0}, {1, 0xC5, 0}, {1, '.', 0}}},
      {"cut off at the end", "\xe2\x96", {{1, 0xE2, 0}, {1, 0x96, 0}}},
      {"overlong", "\xc0\xaf", {{1, 0xC0, 0}, {1, 0xAF, 0}}},
      {"a surrogate", "\xed\xa0\x80", {{1, 0xED, 0}, {1, 0xA0, 0}, {1, 0x80, 0}}},
      {"wide", "\xe6\x97\xa5", {{3, '?', 0xFFFD}}},
      {"combining", "e\xcc\x81", {{1, 'e', 0}, {2, '?', 0xFFFD}}},
      {"a control outside ASCII", "\xc2\x85", {{2, '?', 0xFFFD}}},
      {"an ASCII control: its picture", "\x01\n", {{1, 0x01, 0}, {1, '\n', 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CellsOf(c.Bytes), c.Cells) << c.What;
}

TEST(Utf8, CutAndBackspaceTakeWholeCells) {
  Str text = StrOf("a\xc5\xbc\xff\xe6\x97\xa5z");
  // Of the five cells, four stay: 1 + 2 + 1 + 3 = 7 bytes, and the z goes.
  CutCells(text, 4);
  EXPECT_TRUE(StrIs(text, "a\xc5\xbc\xff\xe6\x97\xa5"));
  DropLastCell(text);
  EXPECT_TRUE(StrIs(text, "a\xc5\xbc\xff"));
  DropLastCell(text);
  DropLastCell(text);
  EXPECT_TRUE(StrIs(text, "a"));
  // A negative count empties the text.
  CutCells(text, -1);
  EXPECT_EQ(text.Length, 0);
  DropLastCell(text);
  EXPECT_EQ(text.Length, 0);
}

TEST(Utf8, BytesOfACharacterRoundTrip) {
  // These encode to 1, 2, 2, 3, 3, 4 and 4 bytes.
  for (uint32_t c : {0x41u, 0xF3u, 0x17Cu, 0x20ACu, 0xFFFDu, 0x1D400u, 0x10FFFFu}) {
    uint8_t bytes[4];
    int count = Utf8Bytes(c, bytes);
    uint32_t back = 0;
    EXPECT_EQ(Utf8Character(bytes, count, back), count) << c;
    EXPECT_EQ(back, c);
  }
}

}  // namespace
