// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "device/console/mouse.h"
#include "tests/unit/simulate.h"

namespace {

// Drives the mouse functions with simulated driver positions and terminal reports, then reads back
// cells, units, hover and clicks. Tests that need a pointer call this first, since driver, window
// and buttons outlast a test. The window is given in cells counted from 0, while positions are
// read back counted from 1, so 0 to 78 means columns 1 to 79. A failed reset leaves only this
// helper, with the window unset, and the calling test runs on.
void ResetWithDriver() {
  SimulateMouseDriver(true);
  ASSERT_TRUE(MouseReset());
  SetMouseWindow(0, 0, 78, 49);
}

// The pointer at a cell, with the buttons of an SGR button code held (3 = none).
void PointAt(int column, int row, int pressed = -1) {
  // Code 35 is 32 for motion plus 3 for no button, so the pointer is in place before the optional
  // press arrives.
  std::string report = "\033[<35;" + std::to_string(column) + ";" + std::to_string(row) + "M";
  if (pressed >= 0)
    report += "\033[<" + std::to_string(pressed) + ";" + std::to_string(column) + ";" +
              std::to_string(row) + "M";
  SimulateInput(report.c_str());
}

// Eight units a cell; the range then holds the pointer to the window (below).
TEST(Mouse, DriverUnitsMapToCells) {
  struct Case {
    uint16_t X, Y, Column, Row;
  };
  const Case cases[] = {
      {0, 0, 1, 1}, {7, 7, 1, 1}, {8, 8, 2, 2}, {624, 392, 79, 50}, {639, 399, 80, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnOfUnits(c.X), c.Column) << c.X;
    EXPECT_EQ(RowOfUnits(c.Y), c.Row) << c.Y;
  }
  EXPECT_EQ(HorizontalOfUnits(7), 3);
  EXPECT_EQ(HorizontalOfUnits(8), 4);
}

TEST(Mouse, TerminalCellsAreClampedToTheWindow) {
  ResetWithDriver();
  struct Case {
    int Column, Row;
    uint16_t ExpectColumn, ExpectRow;
  };
  const Case cases[] = {{1, 1, 1, 1}, {80, 50, 79, 50}, {200, 90, 79, 50}, {41, 13, 41, 13}};
  for (const Case& c : cases) {
    PointAt(c.Column, c.Row);
    EXPECT_EQ(MouseColumn(), c.ExpectColumn) << c.Column;
    EXPECT_EQ(MouseRow(), c.ExpectRow) << c.Row;
  }
  PointAt(12, 7);
  // Column 12 starts at unit 11 * 8 = 88, halved to 44; row 7 starts at unit 48.
  EXPECT_EQ(MouseX(), 44);
  EXPECT_EQ(MouseY(), 48);

  // A narrower window, given with its corners the wrong way round, still holds the pointer.
  SetMouseWindow(30, 20, 10, 5);
  PointAt(1, 1);
  EXPECT_EQ(MouseColumn(), 11);
  EXPECT_EQ(MouseRow(), 6);
  PointAt(80, 50);
  EXPECT_EQ(MouseColumn(), 31);
  EXPECT_EQ(MouseRow(), 21);
}

TEST(Mouse, HoverIsInclusiveOnEveryEdge) {
  ResetWithDriver();
  struct Case {
    int Column, Row;
    bool Over;
  };
  const Case cases[] = {
      {58, 4, true},  {64, 4, true},  {58, 6, true},  {64, 6, true},  {61, 5, true},
      {57, 5, false}, {65, 5, false}, {61, 3, false}, {61, 7, false}, {57, 3, false},
  };
  for (const Case& c : cases) {
    PointAt(c.Column, c.Row);
    EXPECT_EQ(MouseOver(58, 4, 64, 6), c.Over) << c.Column << "," << c.Row;
  }
  PointAt(10, 10);
  // Unlike the window, a rectangle with swapped corners is not put in order: it contains no cell.
  EXPECT_FALSE(MouseOver(11, 10, 9, 10));
  EXPECT_FALSE(MouseOver(10, 11, 10, 9));
  EXPECT_TRUE(MouseOver(10, 10, 10, 10));
  // Unsigned: a huge corner is a far one, not a negative one.
  EXPECT_FALSE(MouseOver(0xFFFF, 0, 0xFFFF, 50));
  EXPECT_TRUE(MouseOver(0, 0, 0xFFFF, 0xFFFF));
}

TEST(Mouse, ClickComparesTheWholeButtonWord) {
  ResetWithDriver();
  PointAt(60, 5, 0);  // left down
  EXPECT_EQ(MouseButtons(), 1);
  EXPECT_TRUE(MouseClicked(58, 4, 64, 6, 1));
  EXPECT_TRUE(MouseClicked(58, 4, 64, 6, 1));   // a state: true while held
  EXPECT_FALSE(MouseClicked(58, 4, 59, 6, 1));  // held outside the rectangle

  SimulateInput("\033[<2;60;5M");  // right too
  // Left counts 1, right 2 and middle 4, and a click needs the exact sum, so holding right as well
  // ends a left click.
  EXPECT_EQ(MouseButtons(), 3);
  EXPECT_FALSE(MouseClicked(58, 4, 64, 6, 1));
  EXPECT_TRUE(MouseClicked(58, 4, 64, 6, 3));

  SimulateInput("\033[<0;60;5m");  // left up, right still held
  EXPECT_EQ(MouseButtons(), 2);
  EXPECT_FALSE(MouseClicked(58, 4, 64, 6, 1));

  SimulateInput("\033[<1;60;5M");  // middle
  EXPECT_EQ(MouseButtons(), 6);

  SimulateInput("\033[O");  // focus lost
  EXPECT_EQ(MouseButtons(), 0);
  EXPECT_FALSE(MouseClicked(58, 4, 64, 6, 1));
}

TEST(Mouse, WithoutADriverEverythingIsInert) {
  SimulateMouseDriver(false);
  EXPECT_FALSE(MouseReset());
  SetMouseWindow(0, 0, 78, 49);
  MouseShow();
  MouseHide();
  PointAt(10, 10, 0);
  EXPECT_EQ(MouseButtons(), 0);
  EXPECT_EQ(MouseColumn(), 0);
  EXPECT_EQ(MouseRow(), 0);
  // The position reads 0,0, which lies inside this rectangle, so the result must come from the
  // missing driver and not from the comparison.
  EXPECT_FALSE(MouseOver(0, 0, 0xFFFF, 0xFFFF));
  EXPECT_FALSE(MouseClicked(0, 0, 0xFFFF, 0xFFFF, 1));
  // Even asking for no buttons, which matches the word of 0, is no click.
  EXPECT_FALSE(MouseClicked(0, 0, 0xFFFF, 0xFFFF, 0));
}

}  // namespace
