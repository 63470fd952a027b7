// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "device/terminal/grid.h"
#include "tests/unit/test_screen.h"
#include "widgets/buttons.h"
#include "widgets/label.h"

namespace {

// Draws push buttons and check boxes on the in-memory screen and reads the cells back. Most tests
// start from FreshScreen, and those that care about untouched cells first fill the screen with
// dots in colours the widgets do not use. Besides glyphs and colours, they check the current
// colours left behind, since later writes depend on them. The blue button tests also cover
// repeated draws: an unchanged button writes no cells but leaves the cursor and colours of a full
// draw, while a change to the screen or the record brings a real redraw.
constexpr uint8_t Dot = '.';
// Inside this namespace these names hide the ones of the same name in test_screen.h.
const std::string TL = Glyphs({201}), H = Glyphs({205}), TR = Glyphs({187}), V = Glyphs({186}),
                  BL = Glyphs({200}), BR = Glyphs({188});

std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

TEST(DrawButton, GreyFrameRedHotLetterInsideUntouched) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  // A background other than the button's, so that the grey paper found afterwards must come from
  // DrawButton itself.
  SetBackground(2);
  // The far edge is X + Width, so width 12 takes 13 columns, 8 to 20, and height 2 takes three
  // rows, 17 to 19.
  PushButton start{8, 17, 12, 2, 0, StrOf("Start")};
  DrawButton(start);
  EXPECT_EQ(RowGlyphs(17, 8, 20), TL + Times(H, 11) + TR);
  EXPECT_EQ(RowGlyphs(18, 8, 20), V + "...Start..." + V);
  EXPECT_EQ(RowGlyphs(19, 8, 20), BL + Times(H, 11) + BR);
  EXPECT_TRUE(RunIs(17, 8, TL + Times(H, 11) + TR, 0, 7));
  EXPECT_TRUE(CellIs(12, 18, {'S', 4, 7, false}));
  EXPECT_TRUE(RunIs(18, 13, "tart", 0, 7));
  // The cell just before the caption keeps its painted colours: the inside is not filled.
  EXPECT_TRUE(CellIs(11, 18, {Dot, 3, 6, false}));
  EXPECT_TRUE(ColoursLeft(0, 7));
}

TEST(DrawBlueButton, BlueFrameLightGreenHotLetterAndHover) {
  const int colours[] = {15, 14};  // normal, then a hover highlight
  for (int color : colours) {
    SCOPED_TRACE(color);
    FreshScreen();
    PaintScreen(Dot, 3, 6);
    // The trailing blank belongs to the caption: its five cells fill columns 59 to 63, the whole
    // inside of the frame.
    PushButton help{58, 4, 6, 2, static_cast<uint16_t>(color), StrOf("Help ")};
    DrawBlueButton(help);
    EXPECT_TRUE(RunIs(4, 58, TL + Times(H, 5) + TR, color, 1));
    EXPECT_TRUE(CellIs(58, 5, {186, color, 1, false}));
    EXPECT_TRUE(CellIs(59, 5, {'H', 10, 1, false}));
    EXPECT_TRUE(RunIs(5, 60, "elp ", color, 1));
    EXPECT_TRUE(CellIs(64, 5, {186, color, 1, false}));
    EXPECT_TRUE(RunIs(6, 58, BL + Times(H, 5) + BR, color, 1));
    EXPECT_TRUE(ColoursLeft(color, 1));
  }
}

struct CentringCase {
  int16_t X;
  int16_t Width;
  const char* Caption;
  int FirstColumn;
};

TEST(DrawButton, CaptionCentring) {
  // In each case the caption starts at X + Width / 2 - Length / 2 in whole numbers. For "Wide
  // text" that is 30 + 2 - 4 = 28, so its nine letters run to column 36 and cover the frame at 30
  // and 34.
  const CentringCase cases[] = {
      {8, 12, "Start", 12},      // odd: (L-1)/2 left of the middle column 14
      {58, 6, "Help ", 59},      // odd
      {10, 10, "OK", 14},        // even: L/2 left of the middle column 15
      {20, 7, "Abcd", 21},       // odd width: middle column 23
      {30, 4, "Wide text", 28},  // wider than the inside: over both edges
      {40, 6, "Q", 43},
  };
  for (const CentringCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    FreshScreen();
    PushButton button{c.X, 10, c.Width, 2, 0, StrOf(c.Caption)};
    DrawButton(button);
    std::string caption = c.Caption;
    EXPECT_EQ(RowGlyphs(11, c.FirstColumn, c.FirstColumn + int(caption.size()) - 1), caption);
    EXPECT_EQ(ScreenCell(c.FirstColumn, 11).Ink, 4);
  }
}

TEST(DrawButton, CaptionRowIsAlwaysTheSecond) {
  FreshScreen();
  PaintScreen(Dot, 3, 6);
  // Height 5 puts the frame on rows 10 to 15; the caption stays on row 11, not in the middle.
  PushButton tall{10, 10, 8, 5, 1, StrOf("Tall")};
  DrawButton(tall);
  EXPECT_EQ(RowGlyphs(11, 10, 18), V + ".Tall.." + V);
  EXPECT_EQ(RowGlyphs(13, 10, 18), V + "......." + V);
  EXPECT_EQ(RowGlyphs(11, 12, 15), "Tall");
  EXPECT_EQ(RowGlyphs(15, 10, 18), BL + Times(H, 7) + BR);
}

// The Close button's redraw on every byte of a run skips the draw once the button is on
// screen; what the user sees and the colours left must be those of the full draw.
TEST(DrawBlueButton, RepeatDrawMatchesTheFullDraw) {
  FreshScreen();
  PushButton close{72, 4, 6, 2, 15, StrOf("Close")};
  DrawBlueButton(close);
  auto drawn = ScreenSnapshot();
  int column = CursorColumn();
  int row = CursorRow();
  for (int repeat = 0; repeat < 3; ++repeat) {
    // Colours and cursor are disturbed before each repeat, so a draw that skips the cells must
    // still set both itself.
    SetTextColor(128 + 3);
    SetBackground(5);
    MoveCursor(1, 1);
    // Taken after the disturbance, so that the comparison covers the button's draw alone.
    uint32_t before = ScreenChangeCount();
    DrawBlueButton(close);
    EXPECT_EQ(ScreenChangeCount(), before);
    EXPECT_TRUE(SameScreen(ScreenSnapshot(), drawn));
    EXPECT_EQ(CursorColumn(), column);
    EXPECT_EQ(CursorRow(), row);
    EXPECT_TRUE(ColoursLeft(15, 1));
  }
}

TEST(DrawBlueButton, RedrawsAfterTheScreenOrTheRecordChanged) {
  FreshScreen();
  PushButton close{72, 4, 6, 2, 15, StrOf("Close")};
  DrawBlueButton(close);
  // The second draw makes the button one already known to be on screen, the state in which a wrong
  // skip could happen.
  DrawBlueButton(close);
  auto drawn = ScreenSnapshot();

  // Something else draws over the button.
  TextLabel over{StrOf("xxxxxxx"), 0, 72, 5, 2};
  SetBackground(7);
  // The seven letters cover columns 72 to 78 of row 5, caption and both sides of the frame.
  DrawLabel(over);
  DrawBlueButton(close);
  EXPECT_TRUE(SameScreen(ScreenSnapshot(), drawn));

  // The screen is cleared.
  ClearScreen();
  DrawBlueButton(close);
  DrawBlueButton(close);
  EXPECT_EQ(RowGlyphs(5, 72, 78), V + "Close" + V);

  // Hover colour, then a caption changed in place.
  close.Color = 14;
  DrawBlueButton(close);
  EXPECT_TRUE(CellIs(72, 4, {201, 14, 1, false}));
  EXPECT_TRUE(CellIs(74, 5, {'l', 14, 1, false}));
  // The record, its place and the caption's length stay the same, so only a comparison of the
  // characters can notice this change.
  close.Caption.Chars[1] = 'L';
  DrawBlueButton(close);
  EXPECT_TRUE(CellIs(74, 5, {'L', 14, 1, false}));
  EXPECT_TRUE(ColoursLeft(14, 1));

  // The same record drawn somewhere else.
  close.X = 10;
  DrawBlueButton(close);
  DrawBlueButton(close);
  EXPECT_EQ(RowGlyphs(5, 10, 16), V + "CLose" + V);
}

TEST(DrawBlueButton, LongCaptionChangedFarInIsRedrawn) {
  FreshScreen();
  PushButton wide{10, 20, 30, 2, 15, StrOf("A caption of 23 letters")};
  DrawBlueButton(wide);
  DrawBlueButton(wide);
  // The middle column is 10 + 15 = 25 and 23 / 2 is 11, so the caption starts at 14.
  int first = 10 + 15 - wide.Caption.Length / 2;
  EXPECT_EQ(RowGlyphs(21, first, first + wide.Caption.Length - 1), "A caption of 23 letters");
  // Chars counts from 0, so this is the cell at column 14 + 20 = 34. A check of just the caption's
  // beginning would miss it.
  wide.Caption.Chars[20] = 'X';
  DrawBlueButton(wide);
  EXPECT_TRUE(CellIs(first + 20, 21, {'X', 15, 1, false}));
}

// Code 7 in a caption rings the bell rather than taking a cell: every draw rings it again.
TEST(DrawBlueButton, ABellInTheCaptionRingsOnEveryDraw) {
  FreshScreen();
  PushButton bell{10, 20, 6, 2, 15, StrOf("Ok\a")};
  // The count is compared as a difference, so bells rung earlier do not matter.
  uint32_t before = Grid().Bells;
  for (int draw = 0; draw < 3; ++draw)
    DrawBlueButton(bell);
  EXPECT_EQ(Grid().Bells - before, 3u);
  EXPECT_EQ(RowGlyphs(21, 12, 13), "Ok");
}

TEST(DrawBlueButton, ButtonsTakeTurnsWithoutMixingUp) {
  FreshScreen();
  PushButton help{58, 4, 6, 2, 15, StrOf("Help ")};
  PushButton about{65, 4, 6, 2, 15, StrOf("About")};
  for (int pass = 0; pass < 3; ++pass) {
    DrawBlueButton(help);
    // A draw leaves the cursor right after the caption: 59 + 5 = 64 here, 66 + 5 = 71 for the
    // other button. Alternating them shows that neither gets the other's position.
    EXPECT_EQ(CursorColumn(), 64);
    DrawBlueButton(about);
    EXPECT_EQ(CursorColumn(), 71);
    EXPECT_EQ(CursorRow(), 5);
  }
  help.Color = 12;
  DrawBlueButton(help);
  EXPECT_TRUE(CellIs(60, 5, {'e', 12, 1, false}));
  // Column 67 belongs to the second button, which keeps its colour when the first is recoloured.
  EXPECT_TRUE(CellIs(67, 5, {'b', 15, 1, false}));
}

struct CheckCase {
  bool Checked;
  uint8_t Mark;
};

TEST(DrawCheckBox, MarkOnItsColourHotLetterRedCaptionOnGrey) {
  const CheckCase cases[] = {{true, 'x'}, {false, ' '}};
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.Checked);
    FreshScreen();
    PaintScreen(Dot, 3, 6);
    SetBackground(1);
    CheckBox box{StrOf("Koduj / Dekoduj"), 6, 9, 2, 0, c.Checked, 'x'};
    DrawCheckBox(box);
    // The unchecked box writes a blank in the mark's colours, so the painted dot must be gone in
    // both cases.
    EXPECT_TRUE(CellIs(6, 9, {c.Mark, 0, 2, false}));
    // The caption starts two columns after the mark, and the cell between them is not written.
    EXPECT_TRUE(CellIs(7, 9, {Dot, 3, 6, false}));
    EXPECT_TRUE(CellIs(8, 9, {'K', 4, 7, false}));
    EXPECT_TRUE(RunIs(9, 9, "oduj / Dekoduj", 0, 7));
    // Fifteen letters from column 8 end at 22, so column 23 must still show the paint.
    EXPECT_TRUE(CellIs(23, 9, {Dot, 3, 6, false}));
    EXPECT_TRUE(ColoursLeft(0, 7));
  }
}

TEST(DrawCheckBox, HoverRecoloursOnlyTheCaptionTail) {
  FreshScreen();
  CheckBox box{StrOf("Ukryj haslo"), 60, 19, 2, 15, true, 'x'};
  DrawCheckBox(box);
  // The hot letter stays red whatever the box's colour.
  EXPECT_TRUE(CellIs(62, 19, {'U', 4, 7, false}));
  EXPECT_TRUE(RunIs(19, 63, "kryj haslo", 15, 7));
  EXPECT_TRUE(ColoursLeft(15, 7));
}

}  // namespace
