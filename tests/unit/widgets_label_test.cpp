// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/test_screen.h"
#include "widgets/label.h"

namespace {

// Labels are drawn on a fresh or dotted screen, then both the cells and the label's own text are
// checked, since a draw may shorten that text for good. A positive clear width W paints a strip of
// W + 1 cells from X and cuts the text to W characters, so at least one strip cell stays visible
// after it.
constexpr uint8_t Dot = '.';
constexpr uint8_t Block = 219;

TextLabel Label(const char* text, int16_t clearWidth, int16_t x, int16_t y, uint16_t color) {
  return TextLabel{StrOf(text), clearWidth, x, y, color};
}

struct LabelCase {
  const char* Name;
  const char* Text;
  int16_t ClearWidth;
  const char* TextAfter;
  // Twelve cells: for "abcd" with width 4, one dot, four letters in 10 to 13, a block in 14 and
  // six dots.
  std::string Row;  // columns 9..20 of row 5 for a label at column 10
};

TEST(DrawLabel, ClearsCutsAndWrites) {
  const std::string b(1, static_cast<char>(Block));
  const LabelCase cases[] = {
      {"no strip, never cut", "Nazwa: longer than any strip", 0, "Nazwa: longer than any strip",
       ".Nazwa: long"},
      {"exact fit keeps the last strip cell", "abcd", 4, "abcd", ".abcd" + b + "......"},
      {"longer text is cut", "abcdefgh", 3, "abc", ".abc" + b + "......."},
      {"shorter text on the strip", "ab", 5, "ab", ".ab" + b + b + b + b + "....."},
      {"negative width paints nothing, empties the text", "abc", -2, "", "............"},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshScreen();
    PaintScreen(Dot, 3, 6);
    SetBackground(7);
    TextLabel label = Label(c.Text, c.ClearWidth, 10, 5, 0);
    DrawLabel(label);
    EXPECT_TRUE(StrIs(label.Text, c.TextAfter));
    EXPECT_EQ(RowGlyphs(5, 9, 20), c.Row);
    EXPECT_EQ(ScreenCell(9, 5).Ink, 3) << "the cell before the label is not written";
  }
}

// The strip changes only the ink, to 7; its blocks keep background 3. Width 3 covers columns 20 to
// 23, so 24 is still as the fresh screen left it.
TEST(DrawLabel, StripIsGreyTextTakesTheBackgroundAndColoursStay) {
  FreshScreen();
  SetBackground(3);
  TextLabel label = Label("Hi", 3, 20, 7, 14);
  DrawLabel(label);
  EXPECT_TRUE(CellIs(20, 7, {'H', 14, 3, false}));
  EXPECT_TRUE(CellIs(21, 7, {'i', 14, 3, false}));
  EXPECT_TRUE(CellIs(22, 7, {Block, 7, 3, false}));
  EXPECT_TRUE(CellIs(23, 7, {Block, 7, 3, false}));
  EXPECT_TRUE(CellIs(24, 7, {' ', 0, 7, false}));
  EXPECT_TRUE(ColoursLeft(14, 3));
}

// In colour 128 the ink is 0 and the rest is the blink bit. It must not reach the strip, yet it
// stays set after the draw.
TEST(DrawLabel, BlinkingBlackTextOnASteadyStrip) {
  FreshScreen();
  TextLabel label = Label("Blad", 40, 6, 42, 128);
  DrawLabel(label);
  EXPECT_TRUE(CellIs(6, 42, {'B', 0, 7, true}));
  EXPECT_TRUE(CellIs(9, 42, {'d', 0, 7, true}));
  EXPECT_TRUE(CellIs(10, 42, {Block, 7, 7, false}));
  EXPECT_TRUE(CellIs(46, 42, {Block, 7, 7, false}));
  EXPECT_TRUE(CellIs(47, 42, {' ', 0, 7, false}));
  EXPECT_TRUE(ColoursLeft(0, 7, true));
}

// The 32 characters are cut to 22, so a second draw finds nothing to cut. The shorter text then
// needs the whole strip repainted, or old digits would show in columns 39 to 52.
TEST(DrawLabel, ShorteningIsPermanentAndLeavesNoRemains) {
  FreshScreen();
  TextLabel label = Label("Rozmiar: 12345678901234567890123", 22, 31, 12, 0);
  DrawLabel(label);
  EXPECT_EQ(label.Text.Length, 22);
  DrawLabel(label);
  EXPECT_EQ(RowGlyphs(12, 31, 53), "Rozmiar: 1234567890123" + std::string(1, char(Block)));
  label.Text = StrOf("Nazwa: a");
  DrawLabel(label);
  EXPECT_EQ(RowGlyphs(12, 31, 54), "Nazwa: a" + std::string(15, char(Block)) + " ");
}

// The change counter covers the whole screen, so a changed cell is noticed wherever it lies.
TEST(DrawLabel, EmptyZeroLabelWritesNothing) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  uint32_t before = ScreenChangeCount();
  TextLabel label{};
  DrawLabel(label);
  EXPECT_EQ(ScreenChangeCount(), before);
}

}  // namespace
