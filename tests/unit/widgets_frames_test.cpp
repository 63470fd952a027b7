// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/test_screen.h"
#include "widgets/frames.h"

namespace {

// Frames are drawn over a screen painted with dots, and the cells are read back to compare glyphs,
// ink and background. No frame uses a dot, so a surviving one shows a cell left alone. Each test
// starts from a fresh screen because cells and current colours are shared state. RowGlyphs and
// RunIs take the row first, CellIs the column first.
constexpr uint8_t Dot = '.';

// Width and height are distances between corners, not cell counts: 10 + 6 puts the right edge at
// column 16, 5 + 3 the bottom at row 8.
TEST(DrawBoxOutline, EdgesInTheCurrentColoursInsideUntouched) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  SetTextColor(12);
  SetBackground(2);
  DrawBoxOutline(10, 5, 6, 3);
  EXPECT_EQ(RowGlyphs(5, 9, 17), "." + TL + Times(H, 5) + TR + ".");
  EXPECT_EQ(RowGlyphs(6, 9, 17), "." + V + "....." + V + ".");
  EXPECT_EQ(RowGlyphs(7, 9, 17), "." + V + "....." + V + ".");
  EXPECT_EQ(RowGlyphs(8, 9, 17), "." + BL + Times(H, 5) + BR + ".");
  EXPECT_EQ(RowGlyphs(4, 9, 17), ".........");
  EXPECT_TRUE(RunIs(5, 10, TL + Times(H, 5) + TR, 12, 2));
  EXPECT_TRUE(CellIs(11, 6, {Dot, 3, 6, false}));
}

// At width 1 the corners are neighbours, so the run between them has width - 1 = 0 glyphs.
TEST(DrawBoxOutline, NarrowBoxesHaveNoEdgeRuns) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  DrawBoxOutline(10, 5, 1, 1);
  EXPECT_EQ(RowGlyphs(5, 10, 12), TL + TR + ".");
  EXPECT_EQ(RowGlyphs(6, 10, 12), BL + BR + ".");
}

TEST(DrawGroupBox, TitleTabAcrossTheTopBorder) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  SetBackground(7);
  SetTextColor(11);
  GroupBox box{28, 6, 26, 15, 9, StrOf("Info:")};
  DrawGroupBox(box);
  // The tab spans X+2 .. X+5+L = 30 .. 38.
  EXPECT_EQ(RowGlyphs(5, 28, 40), ".." + TL + Times(H, 7) + TR + "..");
  EXPECT_EQ(RowGlyphs(6, 28, 40), TL + H + TeeL + " Info: " + TeeR + H + H);
  EXPECT_EQ(RowGlyphs(7, 28, 40), V + "." + BL + Times(H, 7) + BR + "..");
  EXPECT_EQ(RowGlyphs(6, 50, 54), Times(H, 4) + TR);
  EXPECT_TRUE(RunIs(6, 31, " Info: ", 0, 7));
  EXPECT_TRUE(RunIs(6, 28, TL + H + TeeL, 9, 7));
  EXPECT_TRUE(RunIs(5, 30, TL + Times(H, 7) + TR, 9, 7));
  EXPECT_TRUE(CellIs(38, 7, {188, 9, 7, false}));
  EXPECT_EQ(RowGlyphs(21, 28, 54), BL + Times(H, 25) + BR);
  // The caption is written in ink 0, so the box's colour 9 must be set again before the draw ends.
  EXPECT_TRUE(ColoursLeft(9, 7));
}

TEST(DrawGroupBox, EmptyCaptionDrawsOnlyTheOutline) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  SetBackground(7);
  GroupBox box{7, 44, 66, 2, 9, StrOf("")};
  DrawGroupBox(box);
  EXPECT_EQ(RowGlyphs(43, 7, 73), std::string(67, '.'));
  EXPECT_EQ(RowGlyphs(44, 7, 73), TL + Times(H, 65) + TR);
  EXPECT_EQ(RowGlyphs(45, 7, 73), V + std::string(65, '.') + V);
  EXPECT_TRUE(ColoursLeft(9, 7));
}

TEST(DrawGroupBox, LongCaptionRunsPastTheRightBorder) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  SetBackground(7);
  GroupBox box{10, 5, 8, 3, 4, StrOf("ABCDEF")};  // tab 12 .. 21, border at 18
  DrawGroupBox(box);
  EXPECT_EQ(RowGlyphs(5, 10, 22), TL + H + TeeL + " ABCDEF " + TeeR + ".");
  EXPECT_EQ(RowGlyphs(4, 10, 22), ".." + TL + Times(H, 8) + TR + ".");
  EXPECT_EQ(RowGlyphs(6, 10, 22), V + "." + BL + Times(H, 8) + BR + ".");
  // The caption's leading blank is at column 13, so E lands on 18, over the corner: the outline
  // must be drawn before the tab.
  EXPECT_TRUE(CellIs(18, 5, {'E', 0, 7, false}));
  EXPECT_TRUE(CellIs(18, 6, {205, 4, 7, false}));  // the tab's bottom edge over the border
}

// The frame sets background 1 itself, whatever was current. Its title fills 15 cells, columns 2 to
// 16; the dots from 17 to 30 stay.
TEST(DrawWindowFrame, BlueFrameTitleRowAndSeparator) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  SetTextColor(0);
  SetBackground(7);
  WindowFrame frame{1, 1, 30, 6, 15, StrOf("Title")};
  DrawWindowFrame(frame);
  EXPECT_EQ(RowGlyphs(1, 1, 32), TL + Times(H, 29) + TR + ".");
  EXPECT_EQ(RowGlyphs(2, 1, 32), V + " Title         " + std::string(14, '.') + V + ".");
  EXPECT_EQ(RowGlyphs(3, 1, 32), TeeR + Times(H, 29) + TeeL + ".");
  EXPECT_EQ(RowGlyphs(4, 1, 32), V + std::string(29, '.') + V + ".");
  EXPECT_EQ(RowGlyphs(7, 1, 32), BL + Times(H, 29) + BR + ".");
  EXPECT_TRUE(RunIs(2, 1, V + " Title         ", 15, 1));
  EXPECT_TRUE(RunIs(3, 1, TeeR + Times(H, 29) + TeeL, 15, 1));
  EXPECT_TRUE(CellIs(31, 7, {188, 15, 1, false}));
  EXPECT_TRUE(ColoursLeft(15, 1));
}

}  // namespace
