// SPDX-License-Identifier: MIT
// The view's arithmetic: its size from the window's, the wheel's scrolling and the least move
// that shows a rectangle, never off the screen.
#include <gtest/gtest.h>

#include <string>

#include "device/terminal/view.h"

namespace {

// Checks, with tables of before and after, how a view (a window-sized part of an 80x50 or 80x25
// screen) is sized and moved. The functions under test change a ScreenView in place, so the tests
// work on a copy and keep the starting view for the next comparison or message. Describe turns
// views into text, which makes a mismatch readable. Left and Top count from 0 while the
// rectangles' columns and rows count from 1, so a view shows rows Top + 1 to Top + Rows.
std::string Describe(const ScreenView& view) {
  return "left " + std::to_string(view.Left) + " top " + std::to_string(view.Top) + ", " +
         std::to_string(view.Columns) + "x" + std::to_string(view.Rows);
}

TEST(View, OnlyATinyWindowIsNotWorthOne) {
  // The limit is 40 columns by 12 rows, both included; falling one short in either direction is
  // enough to refuse.
  EXPECT_TRUE(WindowWorthAView(40, 12));
  EXPECT_TRUE(WindowWorthAView(80, 24));
  EXPECT_FALSE(WindowWorthAView(39, 50));
  EXPECT_FALSE(WindowWorthAView(80, 11));
  EXPECT_FALSE(WindowWorthAView(0, 0));
}

TEST(View, FitsTheWindowAndStaysOnTheScreen) {
  struct Case {
    ScreenView From;
    int WindowColumns, WindowRows, ScreenColumns, ScreenRows;
    ScreenView Want;
  };
  // The size is the smaller of window and screen, then Left and Top are held between 0 and screen
  // minus view. In the first case Top 30 becomes 50 - 24 = 26; in the fourth Left 30 becomes 80 -
  // 60 = 20 and Top 10 becomes 25 - 20 = 5.
  const Case cases[] = {
      {{0, 30, 0, 0}, 80, 24, 80, 50, {0, 26, 80, 24}},
      {{5, 5, 60, 20}, 100, 60, 80, 50, {0, 0, 80, 50}},  // a larger window shows it all
      {{5, 5, 60, 20}, 0, 0, 80, 50, {0, 0, 80, 50}},     // a window of unknown size too
      {{30, 10, 60, 20}, 60, 20, 80, 25, {20, 5, 60, 20}},
      {{-4, -2, 0, 0}, 40, 12, 80, 50, {0, 0, 40, 12}},
      {{12, 7, 0, 0}, 40, 12, 80, 50, {12, 7, 40, 12}},
  };
  for (const Case& c : cases) {
    ScreenView view = c.From;
    FitView(view, c.WindowColumns, c.WindowRows, c.ScreenColumns, c.ScreenRows);
    EXPECT_EQ(Describe(view), Describe(c.Want))
        << Describe(c.From) << " in " << c.WindowColumns << "x" << c.WindowRows;
  }
}

TEST(View, ScrollsByCellsToTheScreensEdges) {
  struct Case {
    ScreenView From;
    int Rows, Columns;
    ScreenView Want;
  };
  // A step past an edge stops at it: from Top 3, 30 rows down would give 33, but 50 - 24 = 26 is
  // the last place. A view as wide as the screen ignores sideways steps.
  const Case cases[] = {
      {{0, 0, 80, 24}, 3, 0, {0, 3, 80, 24}},     {{0, 3, 80, 24}, 30, 0, {0, 26, 80, 24}},
      {{0, 3, 80, 24}, -6, 0, {0, 0, 80, 24}},    {{0, 0, 80, 24}, 0, 3, {0, 0, 80, 24}},
      {{0, 0, 60, 20}, 0, 3, {3, 0, 60, 20}},     {{3, 0, 60, 20}, 0, 30, {20, 0, 60, 20}},
      {{20, 9, 60, 20}, -3, -3, {17, 6, 60, 20}}, {{0, 0, 80, 50}, 3, 3, {0, 0, 80, 50}},
  };
  for (const Case& c : cases) {
    ScreenView view = c.From;
    // Rows come before columns here, the reverse of Left and Top in the view.
    ScrollView(view, c.Rows, c.Columns, 80, 50);
    EXPECT_EQ(Describe(view), Describe(c.Want))
        << Describe(c.From) << " by " << c.Rows << " rows, " << c.Columns << " columns";
  }
}

TEST(View, MovesAsLittleAsItMustToShowARectangle) {
  struct Case {
    const char* What;
    ScreenView From;
    int Column1, Row1, Column2, Row2;
    ScreenView Want;
  };
  // A rectangle below or to the right is brought just inside the far edge: last row 45 in 24 rows
  // gives Top 45 - 24 = 21. One above gives its first row minus 1, 16 - 1 = 15. One too large for
  // the view shows its start: rows 11 to 37 are 27, more than 24, so Top is 10. The screen's edge
  // wins over the rectangle: row 60 asks for Top 36 and gets 26.
  const Case cases[] = {
      {"in view already", {0, 0, 80, 24}, 60, 16, 60, 16, {0, 0, 80, 24}},
      {"the last row in view", {0, 0, 80, 24}, 7, 24, 7, 24, {0, 0, 80, 24}},
      {"below", {0, 0, 80, 24}, 7, 42, 71, 45, {0, 21, 80, 24}},
      {"above", {0, 26, 80, 24}, 60, 16, 60, 16, {0, 15, 80, 24}},
      {"the first row in view", {0, 26, 80, 24}, 60, 27, 60, 27, {0, 26, 80, 24}},
      {"taller: its top", {0, 0, 80, 24}, 22, 11, 56, 37, {0, 10, 80, 24}},
      {"taller, from below", {0, 20, 80, 24}, 22, 11, 56, 37, {0, 10, 80, 24}},
      {"right of it", {0, 0, 60, 20}, 67, 5, 71, 5, {11, 0, 60, 20}},
      {"wider: its left part", {10, 0, 60, 20}, 7, 5, 71, 5, {6, 0, 60, 20}},
      {"corners either way round", {0, 0, 60, 20}, 71, 45, 67, 42, {11, 25, 60, 20}},
      {"beyond the screen", {0, 0, 80, 24}, 1, 60, 1, 60, {0, 26, 80, 24}},
      {"a whole screen shown", {0, 0, 80, 50}, 7, 42, 71, 45, {0, 0, 80, 50}},
  };
  for (const Case& c : cases) {
    ScreenView view = c.From;
    RevealInView(view, c.Column1, c.Row1, c.Column2, c.Row2, 80, 50);
    EXPECT_EQ(Describe(view), Describe(c.Want)) << c.What;
  }
}

// A resize keeps in view what the view was last moved to show; a view that keeps its size, or
// one with nothing to show, is only held on the screen.
TEST(View, AResizeShowsTheFocusAgain) {
  struct Case {
    const char* What;
    ScreenView From;
    ViewFocus Focus;
    int WindowColumns, WindowRows;
    ScreenView Want;
  };
  constexpr ViewFocus Run = {true, 7, 42, 71, 45};  // a run's status line and bar
  constexpr ViewFocus Help = {true, 22, 11, 56, 37};
  // For Run at 60x20, columns 7 to 71 are 65, too wide, so Left is 7 - 1 = 6, and Top is 45 - 20 =
  // 25. The caret at 60, 16 in 40x12 gives 60 - 40 = 20 and 16 - 12 = 4. With the size unchanged
  // the view stays at 0, 0 although Run lies outside it.
  const Case cases[] = {
      {"a run, the whole screen to 60x20", {0, 0, 80, 50}, Run, 60, 20, {6, 25, 60, 20}},
      {"a run, 80x24 to 60x20", {0, 21, 80, 24}, Run, 60, 20, {6, 25, 60, 20}},
      {"a dialog taller than the window", {0, 0, 80, 50}, Help, 60, 20, {0, 10, 60, 20}},
      {"the caret", {0, 0, 80, 50}, {true, 60, 16, 60, 16}, 40, 12, {20, 4, 40, 12}},
      {"no focus: held on the screen", {30, 30, 50, 20}, {}, 40, 12, {30, 30, 40, 12}},
      {"the same size: the wheel's place stays", {0, 0, 60, 20}, Run, 60, 20, {0, 0, 60, 20}},
      {"grown to the screen", {6, 25, 60, 20}, Run, 100, 60, {0, 0, 80, 50}},
  };
  for (const Case& c : cases) {
    ScreenView view = c.From;
    RefitView(view, c.Focus, c.WindowColumns, c.WindowRows, 80, 50);
    EXPECT_EQ(Describe(view), Describe(c.Want)) << c.What;
  }
}

}  // namespace
