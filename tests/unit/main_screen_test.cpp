// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "device/console/console.h"
#include "screen/main_screen.h"
#include "tests/unit/test_screen.h"

namespace {

// Code page 437 codes, compared with the raw glyph codes in the grid and not with Unicode: 219 is
// the full block, 177 the medium shade.
constexpr uint8_t Block = 219;
constexpr uint8_t Shade = 177;

// Copies exactly Length bytes, so the text needs no terminating zero and an empty caption gives an
// empty string.
std::string Text(const Str& text) {
  return std::string(reinterpret_cast<const char*>(text.Chars), text.Length);
}

// Width and Height are distances to the far border, not cell counts. ActionGroup at 4,39 with 72
// and 9 has its bottom right corner at column 76, row 48, and so covers 73 by 10 cells.
struct BoxRow {
  const GroupBox* Box;
  const char* Caption;
  int X, Y, Width, Height, Color;
};

// An empty caption, as ProgressGroup has, means a box without a title tab; the drawing test
// branches on it.
const BoxRow GroupBoxRows[] = {
    {&ActionGroup, "Akcja:", 4, 39, 72, 9, 4},      {&OptionsGroup, "Opcje:", 4, 6, 20, 5, 1},
    {&ButtonsGroup, "Przyciski:", 4, 14, 20, 7, 1}, {&ProgressGroup, "", 7, 44, 66, 2, 9},
    {&FilesGroup, "Pliki:", 4, 24, 72, 12, 14},     {&InfoGroup, "Info:", 28, 6, 26, 15, 9},
    {&PasswordGroup, "Haslo:", 58, 11, 18, 10, 5},
};

// Trailing blanks in Text count: they are compared with the record and looked for on the screen.
struct LabelRow {
  const TextLabel* Label;
  const char* Text;
  int X, Y;
};

const LabelRow LabelRows[] = {
    {&NameLabel, "Nazwa: ", 31, 10},
    {&SizeLabel, "Rozmiar: ", 31, 12},
    {&AttrLabel, "Attr:", 31, 14},
    {&TimeLabel, "Czas utw.: ", 31, 16},
    {&DateLabel, "Data utw.: ", 31, 18},
    {&PasswordPrompt, "Podaj haslo:", 60, 14},
    {&InputPathLabel, "Sciezka do pliku do zakodowania:", 7, 27},
    {&OutputPathLabel, "Sciezka do pliku wynikowego:", 7, 31},
};

struct ButtonRow {
  const PushButton* Button;
  const char* Caption;
  int X, Y, Width, Color;
  // HotColumn is a screen column, not an offset into the caption: Start has its border at column 8
  // and its S at 12. HotInk colours that first letter alone, and Paper lies behind the whole
  // button.
  int HotColumn, HotInk, Paper;
};

const ButtonRow ButtonRows[] = {
    {&StartButton, "Start", 8, 17, 12, 0, 12, 4, 7},
    {&HelpButton, "Help ", 58, 4, 6, 15, 59, 10, 1},
    {&AboutButton, "About", 65, 4, 6, 15, 66, 10, 1},
    {&CloseButton, "Close", 72, 4, 6, 15, 73, 10, 1},
};

// The status line is no part of the layout: it starts zeroed, as at the program's start, and
// only a run fills it (other tests in this process may have run one).
void BuildAsAtStart() {
  // The run test below leaves "Gotowe" in this global, so the zero checks would otherwise depend
  // on the order of the tests.
  StatusLine = TextLabel{};
  BuildMainScreen();
}

TEST(BuildMainScreen, FillsEveryRecord) {
  BuildAsAtStart();
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(MainFrame.X, 1);
  EXPECT_EQ(MainFrame.Y, 1);
  // Again distances: 1 + 78 puts the right border in column 79, and 1 + 49 the bottom one in row
  // 50, the last.
  EXPECT_EQ(MainFrame.Width, 78);
  EXPECT_EQ(MainFrame.Height, 49);
  EXPECT_EQ(MainFrame.Color, 15);
  EXPECT_EQ(MainFrame.Caption.Length, 67);
  // The version title is pinned by its length and first nine characters; other wording after them
  // passes as long as the length stays 67.
  EXPECT_EQ(Text(MainFrame.Caption).substr(0, 9), "Velmo 0.1");
  for (const BoxRow& row : GroupBoxRows) {
    SCOPED_TRACE(row.Caption);
    EXPECT_EQ(Text(row.Box->Caption), row.Caption);
    EXPECT_EQ(row.Box->X, row.X);
    EXPECT_EQ(row.Box->Y, row.Y);
    EXPECT_EQ(row.Box->Width, row.Width);
    EXPECT_EQ(row.Box->Height, row.Height);
    EXPECT_EQ(row.Box->Color, row.Color);
  }
  for (const LabelRow& row : LabelRows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(Text(row.Label->Text), row.Text);
    EXPECT_EQ(row.Label->ClearWidth, 0);
    EXPECT_EQ(row.Label->X, row.X);
    EXPECT_EQ(row.Label->Y, row.Y);
    EXPECT_EQ(row.Label->Color, 0);
  }
  for (const ButtonRow& row : ButtonRows) {
    SCOPED_TRACE(row.Caption);
    EXPECT_EQ(Text(row.Button->Caption), row.Caption);
    EXPECT_EQ(row.Button->X, row.X);
    EXPECT_EQ(row.Button->Y, row.Y);
    EXPECT_EQ(row.Button->Width, row.Width);
    // A height of 2 makes three rows: top border, caption, bottom border.
    EXPECT_EQ(row.Button->Height, 2);
    EXPECT_EQ(row.Button->Color, row.Color);
  }
  EXPECT_EQ(StatusLine.Text.Length, 0);
  EXPECT_EQ(StatusLine.X, 0);

  EXPECT_EQ(Text(CodeModeBox.Caption), "Koduj / Dekoduj");
  EXPECT_EQ(Text(HidePasswordBox.Caption), "Ukryj haslo");
  for (const CheckBox* box : {&CodeModeBox, &HidePasswordBox}) {
    EXPECT_EQ(box->MarkColor, 2);
    EXPECT_EQ(box->Color, 0);
    EXPECT_TRUE(box->Checked);
    EXPECT_EQ(box->MarkChar, 'x');
  }
  EXPECT_EQ(Text(InputPathField.Text), "C:\\Autoexec.bat");
  EXPECT_EQ(Text(OutputPathField.Text), "C:\\testcod.txt");
  EXPECT_EQ(OutputPathField.Y, 33);
  // The strip ends at column 7 + 65 = 72, which the drawing test checks with a block there and a
  // blank at 73.
  EXPECT_EQ(InputPathField.Width, 65);
  EXPECT_EQ(PasswordEntry.Text.Length, 0);
  EXPECT_EQ(PasswordEntry.MaskChar, '*');
  EXPECT_TRUE(PasswordEntry.Masked);
  EXPECT_EQ(PasswordEntry.Width, 14);
  EXPECT_FALSE(InputPathField.Active || OutputPathField.Active || PasswordEntry.Active);

  EXPECT_EQ(RunProgress.Total, 100);
  EXPECT_EQ(RunProgress.Position, 0);
  // The track runs from column 9 to 9 + 56 = 65, which is 57 cells, and the percentage starts at
  // 67 after a one-column gap.
  EXPECT_EQ(RunProgress.Width, 56);
  EXPECT_EQ(RunProgress.X, 9);
  EXPECT_EQ(RunProgress.Y, 45);
  EXPECT_EQ(RunProgress.PercentX, 67);
  EXPECT_EQ(RunProgress.PercentY, 45);
  EXPECT_EQ(RunProgress.LastFill, -1);
  EXPECT_TRUE(RunProgress.ShowPercent);
}

TEST(BuildMainScreen, DrawsTheScreen) {
  BuildMainScreen();
  // The window frame and its title row, white on blue.
  EXPECT_TRUE(RunIs(1, 1, TL + Times(H, 77) + TR, 15, 1));
  // One blank, 67 characters of caption and 9 blanks make 77 cells, filling columns 2 to 78
  // between the borders.
  EXPECT_TRUE(RunIs(2, 2, " " + Text(MainFrame.Caption) + std::string(9, ' '), 15, 1));
  EXPECT_TRUE(RunIs(3, 1, TeeR + Times(H, 77) + TeeL, 15, 1));
  EXPECT_TRUE(RunIs(50, 1, BL + Times(H, 77) + BR, 15, 1));
  // Mind the argument order: CellIs takes the column first, RunIs the row first.
  EXPECT_TRUE(CellIs(1, 30, {186, 15, 1, false}));
  EXPECT_TRUE(CellIs(79, 30, {186, 15, 1, false}));
  EXPECT_TRUE(CellIs(80, 30, {' ', 7, 7, false}));

  // Every group box with its tab, in its colour on grey, titles black.
  for (const BoxRow& row : GroupBoxRows) {
    SCOPED_TRACE(row.Caption);
    std::string caption = row.Caption;
    int length = static_cast<int>(caption.size());
    int right = row.X + row.Width;
    EXPECT_TRUE(CellIs(row.X, row.Y, {201, row.Color, 7, false}));
    EXPECT_TRUE(CellIs(right, row.Y + row.Height, {188, row.Color, 7, false}));
    EXPECT_TRUE(CellIs(row.X, row.Y + row.Height - 1, {186, row.Color, 7, false}));
    if (length == 0) {
      EXPECT_TRUE(RunIs(row.Y, row.X, TL + Times(H, row.Width - 1) + TR, row.Color, 7));
      continue;
    }
    // The title sits in a tab three rows high that straddles the top border. For "Akcja:" (6
    // characters, box at 4,39) the tab spans columns 6 to 15 in rows 38 to 40: a tee at 6, the
    // padded title at 7 to 14, and the tee at 4 + 5 + 6 = 15 where the border goes on.
    EXPECT_TRUE(RunIs(row.Y - 1, row.X + 2, TL + Times(H, length + 2) + TR, row.Color, 7));
    EXPECT_TRUE(RunIs(row.Y, row.X, TL + H + TeeL, row.Color, 7));
    EXPECT_TRUE(RunIs(row.Y, row.X + 3, " " + caption + " ", 0, 7));
    EXPECT_TRUE(CellIs(row.X + 5 + length, row.Y, {204, row.Color, 7, false}));
    EXPECT_TRUE(RunIs(row.Y + 1, row.X + 2, BL + Times(H, length + 2) + BR, row.Color, 7));
  }

  for (const LabelRow& row : LabelRows)
    EXPECT_TRUE(RunIs(row.Y, row.X, row.Text, 0, 7));

  // Check boxes: a black x on green, a red hot letter.
  EXPECT_TRUE(CellIs(6, 9, {'x', 0, 2, false}));
  // The hot letter is checked apart from its caption because RunIs takes a single ink for the
  // whole run.
  EXPECT_TRUE(CellIs(8, 9, {'K', 4, 7, false}));
  EXPECT_TRUE(RunIs(9, 9, "oduj / Dekoduj", 0, 7));
  EXPECT_TRUE(CellIs(60, 19, {'x', 0, 2, false}));
  EXPECT_TRUE(CellIs(62, 19, {'U', 4, 7, false}));
  EXPECT_TRUE(RunIs(19, 63, "kryj haslo", 0, 7));

  // Entry fields: white on blue strips; the password an empty strip.
  EXPECT_TRUE(RunIs(29, 7, "C:\\Autoexec.bat", 15, 1));
  EXPECT_TRUE(CellIs(72, 29, {Block, 1, 7, false}));
  EXPECT_TRUE(CellIs(73, 29, {' ', 7, 7, false}));
  EXPECT_TRUE(RunIs(33, 7, "C:\\testcod.txt", 15, 1));
  // The 14 characters of the path fill columns 7 to 20. From 21 on the strip consists of blocks in
  // ink 1, whereas the text cells have paper 1; both look blue, but the cells differ.
  EXPECT_TRUE(CellIs(21, 33, {Block, 1, 7, false}));
  for (int column = 60; column <= 74; ++column)
    EXPECT_EQ(ScreenCell(column, 16).Glyph, Block);
  EXPECT_EQ(ScreenCell(75, 16).Glyph, ' ');

  // Buttons with their hot letters.
  for (const ButtonRow& row : ButtonRows) {
    SCOPED_TRACE(row.Caption);
    std::string caption = row.Caption;
    int right = row.X + row.Width;
    EXPECT_TRUE(RunIs(row.Y, row.X, TL + Times(H, row.Width - 1) + TR, row.Color, row.Paper));
    EXPECT_TRUE(CellIs(row.X, row.Y + 1, {186, row.Color, row.Paper, false}));
    EXPECT_TRUE(CellIs(right, row.Y + 1, {186, row.Color, row.Paper, false}));
    EXPECT_TRUE(
        CellIs(row.HotColumn, row.Y + 1, {uint8_t(caption[0]), row.HotInk, row.Paper, false}));
    EXPECT_TRUE(RunIs(row.Y + 1, row.HotColumn + 1, caption.substr(1), row.Color, row.Paper));
    EXPECT_TRUE(RunIs(row.Y + 2, row.X, BL + Times(H, row.Width - 1) + BR, row.Color, row.Paper));
  }

  // The empty progress track and 0 %.
  EXPECT_TRUE(RunIs(45, 9, std::string(57, char(Shade)), 14, 7));
  // The trailing blanks belong to the run, which covers columns 67 to 72 in ink 15.
  EXPECT_TRUE(RunIs(45, 67, "0 %   ", 15, 7));

  // No status message: row 42 holds only borders.
  EXPECT_TRUE(RunIs(42, 5, std::string(71, ' '), 7, 7));
  // These are the side borders of ActionGroup, whose rows 39 to 48 include this one; the 71 blanks
  // lie between them.
  EXPECT_TRUE(CellIs(4, 42, {186, 4, 7, false}));
  EXPECT_TRUE(CellIs(76, 42, {186, 4, 7, false}));

  EXPECT_FALSE(CursorVisible());
  EXPECT_TRUE(ColoursLeft(15, 7));
}

TEST(RedrawMainScreen, GivesTheClearedScreenBack) {
  BuildAsAtStart();
  auto built = ScreenSnapshot();
  // Grey on grey gives the same blanks that the build leaves outside the frame, as in column 80,
  // so cells the redraw does not paint can still match the snapshot.
  SetTextColor(7);
  SetBackground(7);
  ClearScreen();
  RedrawMainScreen();
  EXPECT_TRUE(SameScreen(ScreenSnapshot(), built));
  EXPECT_EQ(Grid().Paper, 7);
}

TEST(RedrawMainScreen, AfterARunTheBarComesBackEmpty) {
  // The layout's own total, the smallest one, where a single step fills the bar, and one far
  // larger than the 57 cells of the track.
  const int64_t totals[] = {100, 1, 5000};
  for (int64_t total : totals) {
    SCOPED_TRACE(total);
    // Building again in each pass puts Position back to 0 and LastFill to -1, so no pass starts
    // from the full bar of the one before.
    BuildMainScreen();
    RunProgress.Total = total;
    RunProgress.Position = total;
    DrawProgressBar(RunProgress);
    // An ASSERT, since finding an empty bar after the redraw proves nothing unless it was full
    // before.
    ASSERT_EQ(RowGlyphs(45, 9, 65), std::string(57, char(Block)));
    // In order: text, clear width 40, column 6, row 42, ink 0.
    StatusLine = TextLabel{StrOf("Gotowe"), 40, 6, 42, 0};
    DrawLabel(StatusLine);
    SetTextColor(7);
    SetBackground(7);
    ClearScreen();
    RedrawMainScreen();
    EXPECT_TRUE(RunIs(45, 9, std::string(57, char(Shade)), 14, 7));
    EXPECT_TRUE(RunIs(45, 67, "0 %   ", 15, 7));
    // The redraw resets the record's progress as well as the picture, but keeps the total of the
    // run.
    EXPECT_EQ(RunProgress.Position, 0);
    EXPECT_EQ(RunProgress.Total, total);
    EXPECT_TRUE(RunIs(42, 6, "Gotowe", 0, 7));
    // Column 6 + 40 = 46 is the far end of the cleared strip, so the redraw repaints the label's
    // whole width and not just its six letters.
    EXPECT_EQ(ScreenCell(46, 42).Glyph, Block);
    EXPECT_TRUE(RunIs(2, 2, " " + Text(MainFrame.Caption), 15, 1));
  }
}

}  // namespace
