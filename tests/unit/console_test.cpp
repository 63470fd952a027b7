// SPDX-License-Identifier: MIT
// The console's writing rules on the in-memory grid.
#include <gtest/gtest.h>

#include "device/console/console.h"
#include "device/terminal/grid.h"

namespace {

// Checks the console's rules by driving its calls and reading the result back from one in-memory
// grid that the tests share. A test that depends on size, cursor or cell contents calls
// SetTextMode first, since colours, cursor and text left by an earlier test would otherwise still
// be there. Columns and rows count from 1.
void ExpectGlyph(int column, int row, uint8_t glyph) {
  EXPECT_EQ(ScreenCell(column, row).Glyph, glyph) << "at " << column << "," << row;
}

void ExpectCursor(int column, int row) {
  EXPECT_EQ(CursorColumn(), column);
  EXPECT_EQ(CursorRow(), row);
}

}  // namespace

TEST(Console, TextModeSetsSizeColoursCursorAndBlanks) {
  SetTextMode(TextMode80x50);
  SetTextColor(14 + 16);
  SetBackground(4);
  MoveCursor(10, 40);
  WriteChar('x');
  SetCursorShape(CursorHiddenLine);
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(ScreenColumns(), 80);

  // Ink, paper, blink, cursor position and cursor shape were all set above, so this second call
  // has to reset them as well as change the size.
  SetTextMode(TextMode80x25);
  EXPECT_EQ(ScreenRows(), 25);
  EXPECT_EQ(Grid().Ink, StartupInk);
  EXPECT_EQ(Grid().Paper, StartupPaper);
  EXPECT_FALSE(Grid().Blink);
  EXPECT_TRUE(CursorVisible());
  ExpectCursor(1, 1);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      Cell cell = ScreenCell(column, row);
      ASSERT_EQ(cell.Glyph, ' ');
      ASSERT_EQ(cell.Ink, StartupInk);
      ASSERT_EQ(cell.Paper, StartupPaper);
      ASSERT_FALSE(cell.Blink);
    }
  // Glyph 0 rather than a space tells a cell outside the mode from a blank one on the screen.
  EXPECT_EQ(ScreenCell(1, 26).Glyph, 0) << "rows past the mode read as zero cells";
}

TEST(Console, WritesInCurrentColoursAndWrapsAfterColumn80) {
  SetTextMode(TextMode80x50);
  // 128 has its low four bits clear, so it gives ink 0 with blink on.
  SetTextColor(128);
  SetBackground(3);
  MoveCursor(79, 7);
  WriteText(StrOf("abc"));
  ExpectGlyph(79, 7, 'a');
  ExpectGlyph(80, 7, 'b');
  ExpectGlyph(1, 8, 'c');
  ExpectCursor(2, 8);
  Cell cell = ScreenCell(80, 7);
  EXPECT_EQ(cell.Ink, 0);
  EXPECT_EQ(cell.Paper, 3);
  EXPECT_TRUE(cell.Blink);
}

TEST(Console, WritingPastTheLastRowScrollsTheWholeScreen) {
  for (uint16_t mode : {TextMode80x25, TextMode80x50}) {
    SetTextMode(mode);
    int rows = ScreenRows();
    MoveCursor(5, 1);
    WriteChar('a');
    MoveCursor(6, 2);
    WriteChar('b');
    SetBackground(1);
    // Filling column 80 of the last row scrolls at once, without waiting for another character:
    // 'z' ends on row rows - 1, 'b' moves from row 2 to row 1, and 'a' is lost off the top.
    MoveCursor(80, rows);
    WriteChar('z');
    ExpectGlyph(5, 1, ' ');
    ExpectGlyph(6, 1, 'b');
    ExpectGlyph(80, rows - 1, 'z');
    ExpectCursor(1, rows);
    // The new last row is blank in the current colours.
    EXPECT_EQ(ScreenCell(80, rows).Glyph, ' ');
    EXPECT_EQ(ScreenCell(80, rows).Paper, 1);
  }
}

TEST(Console, ControlCodesActInsteadOfBeingDrawn) {
  struct Case {
    int Column, Row;
    uint8_t Code;
    int WantColumn, WantRow;
  };
  // Backspace stops at column 1 instead of going up a row, line feed keeps the column, and
  // carriage return keeps the row.
  const Case cases[] = {
      {10, 5, 7, 10, 5},  {10, 5, 8, 9, 5},  {1, 5, 8, 1, 5},
      {10, 5, 10, 10, 6}, {10, 5, 13, 1, 5}, {80, 50, 13, 1, 50},
  };
  for (const Case& c : cases) {
    SetTextMode(TextMode80x50);
    MoveCursor(c.Column, c.Row);
    // The bell count is compared as a difference, so bells rung earlier do not matter.
    uint32_t bells = Grid().Bells;
    WriteChar(c.Code);
    ExpectCursor(c.WantColumn, c.WantRow);
    EXPECT_EQ(ScreenCell(c.Column, c.Row).Glyph, ' ') << "code " << int(c.Code);
    EXPECT_EQ(Grid().Bells - bells, c.Code == 7 ? 1u : 0u);
  }
  // A line feed on the last row scrolls.
  SetTextMode(TextMode80x25);
  MoveCursor(3, 2);
  WriteChar('q');
  MoveCursor(7, 25);
  WriteChar(10);
  ExpectCursor(7, 25);
  ExpectGlyph(3, 1, 'q');
}

TEST(Console, CursorMovesOffTheScreenAreIgnored) {
  struct Case {
    int Column, Row;
    int WantColumn, WantRow;
  };
  // A move with one bad coordinate is dropped whole, leaving the cursor at 4,4. Only the low byte
  // of each coordinate counts: 261 becomes 5 and 515 becomes 3. Row 26 is refused here because the
  // limit follows the current mode.
  const Case cases[] = {
      {0, 1, 4, 4},  {81, 1, 4, 4},    {1, 0, 4, 4}, {1, 51, 4, 4},
      {1, 26, 4, 4}, {80, 25, 80, 25}, {1, 1, 1, 1}, {256 + 5, 512 + 3, 5, 3},
  };
  for (const Case& c : cases) {
    SetTextMode(TextMode80x25);
    MoveCursor(4, 4);
    MoveCursor(c.Column, c.Row);
    ExpectCursor(c.WantColumn, c.WantRow);
  }
  SetTextMode(TextMode80x50);
  MoveCursor(80, 50);
  ExpectCursor(80, 50);
}

TEST(Console, TextColourBlinksFrom16AndBackgroundKeepsLowThreeBits) {
  struct Case {
    int Color;
    uint8_t Ink;
    bool Blink;
  };
  // Blink starts at 16 and the ink is the low four bits: 31 gives 15 blinking, and so does 143,
  // which is 128 + 15.
  const Case cases[] = {{0, 0, false},  {7, 7, false},  {15, 15, false}, {16, 0, true},
                        {31, 15, true}, {128, 0, true}, {143, 15, true}};
  for (const Case& c : cases) {
    SetTextColor(c.Color);
    EXPECT_EQ(Grid().Ink, c.Ink) << c.Color;
    EXPECT_EQ(Grid().Blink, c.Blink) << c.Color;
  }
  SetTextColor(128 + 9);
  // 13 keeps only its low three bits, 5; the dropped bit changes neither ink nor blink.
  SetBackground(13);
  EXPECT_EQ(Grid().Paper, 5);
  EXPECT_EQ(Grid().Ink, 9);
  EXPECT_TRUE(Grid().Blink);
}

TEST(Console, ClearScreenUsesCurrentColoursAndHomesTheCursor) {
  SetTextMode(TextMode80x50);
  SetTextColor(14);
  SetBackground(1);
  MoveCursor(30, 30);
  ClearScreen();
  ExpectCursor(1, 1);
  // The far corner shows that the clear reaches the last cell of the 50-row mode.
  Cell cell = ScreenCell(80, 50);
  EXPECT_EQ(cell.Glyph, ' ');
  EXPECT_EQ(cell.Ink, 14);
  EXPECT_EQ(cell.Paper, 1);
}

TEST(Console, ChangeCountMovesOnlyWhenSomethingShowsDifferently) {
  SetTextMode(TextMode80x50);
  MoveCursor(1, 1);
  WriteText(StrOf("same"));
  uint32_t before = ScreenChangeCount();
  MoveCursor(1, 1);
  WriteText(StrOf("same"));
  // Moving the cursor is not a change for this count, nor is setting the shape it already has.
  MoveCursor(40, 40);
  SetCursorShape(CursorShownLine);
  EXPECT_EQ(ScreenChangeCount(), before);
  SetCursorShape(CursorHiddenLine);
  EXPECT_NE(ScreenChangeCount(), before);
  // Taken again so that the '!' is measured apart from the hidden cursor.
  before = ScreenChangeCount();
  WriteChar('!');
  EXPECT_NE(ScreenChangeCount(), before);
}
