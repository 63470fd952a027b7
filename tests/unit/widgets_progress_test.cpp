// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/test_screen.h"
#include "widgets/progress.h"

namespace {

constexpr uint8_t Dot = '.';
constexpr uint8_t Block = 219;
constexpr uint8_t Shade = 177;

// The main screen's bar: track columns 9 to 65 of row 45, percentage at column 67.
ProgressBar RunBar(int64_t total) {
  ProgressBar bar{};
  bar.Total = total;
  bar.Width = 56;
  bar.Height = 1;
  bar.X = 9;
  bar.Y = 45;
  bar.FillColor = 1;
  bar.FillChar = Block;
  bar.TrackColor = 14;
  bar.TrackChar = Shade;
  bar.ShowPercent = true;
  bar.PercentColor = 15;
  bar.PercentX = 67;
  bar.PercentY = 45;
  return bar;
}

// Filled cells from column 9 on, then track up to column 65.
::testing::AssertionResult BarShows(int filledCells) {
  for (int column = 9; column <= 65; ++column) {
    bool filled = column < 9 + filledCells;
    auto result = CellIs(column, 45, {filled ? Block : Shade, filled ? 1 : 14, 7, false});
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

std::string PercentText() {
  return RowGlyphs(45, 67, 72);
}

struct FillCase {
  int64_t Total;
  int64_t Position;
  int16_t Fill;
  int FilledCells;
  const char* Percent;  // the six cells from column 67
};

TEST(DrawProgressBar, FillsAndPercentages) {
  // A computed 99 is never left on screen: "100 %" takes its place.
  const FillCase cases[] = {
      {100, 0, -1, 0, "0 %   "},     {100, 12, 7, 8, "12 %  "},     {112, 1, 1, 2, "1 %   "},
      {1000, 9, 1, 2, "1 %   "},     {1000, 980, 55, 56, "98 %  "}, {1000, 991, 55, 56, "100 % "},
      {1000, 992, 56, 57, "100 % "}, {100, 100, 56, 57, "100 % "},  {5, 12, 56, 57, "100 % "},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << "/" << c.Total);
    FreshScreen();
    PaintScreen(Dot, 3, 6);
    ProgressBar bar = RunBar(c.Total);
    bar.Position = c.Position;
    DrawProgressBar(bar);
    EXPECT_EQ(bar.Fill, c.Fill);
    EXPECT_EQ(bar.LastFill, c.Fill);
    EXPECT_TRUE(BarShows(c.FilledCells));
    EXPECT_EQ(PercentText(), c.Percent);
    EXPECT_TRUE(RunIs(45, 67, c.Percent, 15, 7));
    EXPECT_TRUE(CellIs(66, 45, {Dot, 3, 6, false}));
    EXPECT_TRUE(CellIs(73, 45, {Dot, 3, 6, false}));
    EXPECT_TRUE(ColoursLeft(15, 7));
  }
}

TEST(DrawProgressBar, ARunOfAThousandBytes) {
  FreshScreen();
  ProgressBar bar = RunBar(1000);
  DrawProgressBar(bar);  // a new bar: fill -1 differs from LastFill 0
  EXPECT_TRUE(BarShows(0));
  EXPECT_EQ(PercentText(), "0 %   ");
  for (int64_t position = 1; position <= 8; ++position) {
    bar.Position = position;
    DrawProgressBar(bar);
    EXPECT_EQ(bar.Fill, 0);
  }
  EXPECT_TRUE(BarShows(1));
  EXPECT_EQ(PercentText(), "0 %   ");
  bar.Position = 9;
  DrawProgressBar(bar);
  EXPECT_TRUE(BarShows(2));
  EXPECT_EQ(PercentText(), "1 %   ");
  bar.Position = 20;  // the fill stays 1: the percentage is not refreshed
  DrawProgressBar(bar);
  EXPECT_EQ(PercentText(), "1 %   ");
  bar.Position = 992;
  DrawProgressBar(bar);
  EXPECT_TRUE(BarShows(57));
  EXPECT_EQ(PercentText(), "100 % ");
  bar.Position = 0;
  DrawProgressBar(bar);
  EXPECT_TRUE(BarShows(0));
  EXPECT_EQ(PercentText(), "0 %   ");
}

// Past the total the bar stays full and quiet: an input that grows during its run costs no
// redraw per byte.
TEST(DrawProgressBar, UnchangedFillDrawsNothingAlsoPastTheTotal) {
  FreshScreen();
  ProgressBar bar = RunBar(100);
  bar.Position = 50;
  DrawProgressBar(bar);
  MoveCursor(30, 45);
  WriteChar('#');
  DrawProgressBar(bar);
  EXPECT_EQ(ScreenCell(30, 45).Glyph, '#');

  bar.Position = 101;
  DrawProgressBar(bar);
  EXPECT_EQ(bar.LastFill, 56);
  EXPECT_TRUE(BarShows(57));
  EXPECT_EQ(PercentText(), "100 % ");
  MoveCursor(30, 45);
  WriteChar('#');
  uint32_t before = ScreenChangeCount();
  bar.Position = 5000;
  DrawProgressBar(bar);
  EXPECT_EQ(ScreenCell(30, 45).Glyph, '#');
  EXPECT_EQ(ScreenChangeCount(), before);
  EXPECT_EQ(LastQuietPosition(bar), INT64_MAX);
}

TEST(DrawProgressBar, WithoutPercentNoTextAndNoNinetyNineRule) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  ProgressBar bar = RunBar(1000);
  bar.ShowPercent = false;
  bar.Position = 992;
  DrawProgressBar(bar);
  EXPECT_TRUE(BarShows(57));
  EXPECT_EQ(PercentText(), "......");
  EXPECT_TRUE(ColoursLeft(1, 7));
  bar.Position = 0;
  DrawProgressBar(bar);
  EXPECT_TRUE(ColoursLeft(14, 7));
}

TEST(DrawProgressBar, SeveralRowsAndAZeroTotal) {
  FreshScreen();
  ProgressBar bar = RunBar(0);
  bar.Height = 2;
  bar.Position = 5;  // past a total of 0: full
  DrawProgressBar(bar);
  EXPECT_EQ(bar.Fill, 56);
  EXPECT_TRUE(BarShows(57));
  EXPECT_EQ(RowGlyphs(46, 9, 65), std::string(57, char(Block)));
  EXPECT_EQ(ScreenCell(66, 46).Glyph, ' ');
  EXPECT_EQ(PercentText(), "100 % ");
  bar.Position = 0;
  DrawProgressBar(bar);
  EXPECT_EQ(bar.Fill, -1);
  EXPECT_EQ(RowGlyphs(46, 9, 65), std::string(57, char(Shade)));
  EXPECT_EQ(PercentText(), "0 %   ");
  bar.Total = 10;
  bar.Position = 5;
  DrawProgressBar(bar);
  EXPECT_EQ(RowGlyphs(46, 9, 38), std::string(29, char(Block)) + char(Shade));
  EXPECT_EQ(PercentText(), "50 %  ");
}

// What a bar's draws leave: every cell, the cursor and the colours.
struct Drawn {
  std::vector<Cell> Cells;
  int CursorColumn, CursorRow, Ink, Paper;
};

// A run of positions up, past the total, down to a part and back to 0, drawn on a screen whose
// other cells differ from the bar's; with full set, a cell of each of the bar's rows is written
// over and back before each draw, so that the bar is never taken to be still on the screen.
std::vector<Drawn> DrawSteps(ProgressBar bar, bool full) {
  FreshScreen();
  PaintScreen('x', 4, 6);
  SetBackground(7);
  std::vector<Drawn> steps;
  const int64_t positions[] = {0, 1, 2, 3, 10, 11, 40, 41, 99, 100, 130, 70, 69, 5, 0, 55};
  for (int64_t position : positions) {
    bar.Position = position;
    if (full) {
      for (int row = bar.Y; row <= bar.Y + bar.Height - 1; ++row) {
        Cell kept = ScreenCell(1, row);
        SetCell(1, row, Cell{'?', 2, 3, false});
        SetCell(1, row, kept);
      }
    }
    DrawProgressBar(bar);
    steps.push_back({ScreenSnapshot(), CursorColumn(), CursorRow(), Grid().Ink, Grid().Paper});
  }
  return steps;
}

// A bar redrawn over its latest draw changes only the cells between the two fills; the screen,
// the cursor and the colours end as its full draw leaves them, whatever the bar looks like.
TEST(DrawProgressBar, ARedrawOverTheLatestDrawEndsAsAFullDraw) {
  struct BarCase {
    const char* What;
    ProgressBar Bar;
  };
  ProgressBar tall = RunBar(100);
  tall.Y = 20;
  tall.Height = 3;
  tall.PercentY = 21;
  ProgressBar under = RunBar(100);  // the percentage over the bar's own cells
  under.PercentX = 30;
  ProgressBar corner = RunBar(100);  // the last cell of the screen, whose write scrolls
  corner.X = 24;
  corner.Y = 50;
  corner.PercentY = 49;
  ProgressBar wide = RunBar(100);  // the track runs off the screen
  wide.X = 70;
  wide.PercentY = 40;
  const BarCase cases[] = {{"the run's bar", RunBar(100)},
                           {"three rows", tall},
                           {"percentage over the bar", under},
                           {"the screen's last cell", corner},
                           {"off the screen", wide}};
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<Drawn> stepped = DrawSteps(c.Bar, false);
    std::vector<Drawn> full = DrawSteps(c.Bar, true);
    ASSERT_EQ(stepped.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(SameScreen(stepped[i].Cells, full[i].Cells));
      EXPECT_EQ(stepped[i].CursorColumn, full[i].CursorColumn);
      EXPECT_EQ(stepped[i].CursorRow, full[i].CursorRow);
      EXPECT_EQ(stepped[i].Ink, full[i].Ink);
      EXPECT_EQ(stepped[i].Paper, full[i].Paper);
    }
  }
}

// The fill of every call must be exactly Round(Width / (Total / Position)) in double, however
// the positions come: one by one, in jumps, backwards, across different totals.
TEST(DrawProgressBar, FillAlwaysFollowsTheComputation) {
  FreshScreen();
  auto expected = [](const ProgressBar& bar) -> int {
    if (bar.Total == 0 || bar.Position == 0) return -1;
    double fill = std::round(bar.Width / (double(bar.Total) / double(bar.Position)));
    return fill > 32767 ? 32767 : int(fill);
  };
  const int64_t totals[] = {1, 3, 112, 1000, 999983, (int64_t(1) << 40) + 7};
  for (int64_t total : totals) {
    SCOPED_TRACE(total);
    ProgressBar bar = RunBar(total);
    int64_t step = total / 5000 + 1;
    for (int64_t position = 0; position <= total + 3 * step; position += step) {
      bar.Position = position;
      DrawProgressBar(bar);
      ASSERT_EQ(bar.Fill, position > total ? 56 : expected(bar)) << position;
    }
    uint64_t state = 12345;
    for (int i = 0; i < 2000; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      bar.Position = int64_t(state >> 33) % (total + 2);
      DrawProgressBar(bar);
      // Past the total the bar is drawn full and its fill cut to the width.
      ASSERT_EQ(bar.Fill, bar.Position > total ? 56 : expected(bar)) << bar.Position;
    }
  }
}

}  // namespace

// A caller may leave out the draws up to LastQuietPosition: they would draw nothing, and the
// draw just past it changes the bar.
TEST(DrawProgressBar, LastQuietPositionIsWhereTheNextDrawChangesTheBar) {
  FreshScreen();
  const int64_t totals[] = {1, 7, 112, 1000, 999983};
  for (int64_t total : totals) {
    SCOPED_TRACE(total);
    ProgressBar bar = RunBar(total);
    bar.Position = 1;
    DrawProgressBar(bar);
    while (bar.Position < total) {
      int64_t quiet = LastQuietPosition(bar);
      ASSERT_GE(quiet, bar.Position);
      for (int64_t position :
           {bar.Position + 1, bar.Position + (quiet - bar.Position) / 2, quiet}) {
        if (position <= bar.Position || position > quiet) continue;
        ProgressBar probe = bar;
        probe.Position = position;
        uint32_t before = ScreenChangeCount();
        DrawProgressBar(probe);
        ASSERT_EQ(ScreenChangeCount(), before) << position;
      }
      if (quiet >= total) break;
      int16_t fill = bar.LastFill;
      bar.Position = quiet + 1;
      DrawProgressBar(bar);
      ASSERT_NE(bar.LastFill, fill) << bar.Position;
    }
  }
}

// A bar whose width was changed takes none of the quiet positions of its former width.
TEST(DrawProgressBar, LastQuietPositionFollowsAChangedWidth) {
  FreshScreen();
  ProgressBar bar = RunBar(1000);
  bar.Position = 9;
  DrawProgressBar(bar);  // fill 1 up to position 26
  bar.Width = -100;
  DrawProgressBar(bar);  // fill -1, which position 15 leaves
  int64_t quiet = LastQuietPosition(bar);
  EXPECT_LT(quiet, 15);
  ProgressBar probe = bar;
  probe.Position = 15;
  DrawProgressBar(probe);
  EXPECT_NE(probe.LastFill, bar.LastFill);
}
