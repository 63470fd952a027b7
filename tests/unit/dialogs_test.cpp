// SPDX-License-Identifier: MIT
// The Help and About dialogs: their cells, and how their loop ends and what it leaves in
// MainKey.
#include <gtest/gtest.h>

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "shell/help_about.h"
#include "shell/interactive_loop.h"
#include "tests/unit/simulate.h"
#include "tests/unit/test_screen.h"

namespace {

void ExpectCell(int column, int row, uint8_t glyph, uint8_t ink, uint8_t paper) {
  Cell cell = ScreenCell(column, row);
  EXPECT_EQ(cell.Glyph, glyph) << column << "," << row;
  EXPECT_EQ(cell.Ink, ink) << column << "," << row;
  EXPECT_EQ(cell.Paper, paper) << column << "," << row;
}

void ExpectText(int column, int row, const std::string& text, uint8_t ink, uint8_t paper) {
  EXPECT_TRUE(ScreenShows(column, row, text)) << row << ": " << RowGlyphs(row, column, 80);
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    EXPECT_EQ(ScreenCell(column + i, row).Ink, ink) << column + i << "," << row;
    EXPECT_EQ(ScreenCell(column + i, row).Paper, paper) << column + i << "," << row;
  }
}

// The frame, the blue title bar, the solid body and the OK button of a box.
void ExpectFrame(const DialogBox& box, int okRow) {
  int right = box.X + box.Width;
  int bottom = box.Y + box.Height;
  ExpectCell(box.X, box.Y, 201, 14, 1);
  ExpectCell(right, box.Y, 187, 14, 1);
  ExpectCell(box.X, bottom, 200, 14, 1);
  ExpectCell(right, bottom, 188, 14, 1);
  ExpectCell(box.X, box.Y + 2, 204, 14, 1);
  ExpectCell(right, box.Y + 2, 185, 14, 1);
  for (int row : {box.Y + 1, box.Y + 3, bottom - 1}) {
    ExpectCell(box.X, row, 186, 14, 1);
    ExpectCell(right, row, 186, 14, 1);
  }
  for (int column = box.X + 1; column < right; ++column) {
    ExpectCell(column, box.Y, 205, 14, 1);
    ExpectCell(column, box.Y + 2, 205, 14, 1);
    ExpectCell(column, bottom, 205, 14, 1);
  }
  ExpectCell(right - 1, box.Y + 1, 219, 1, 1);
  ExpectCell(box.X + 1, box.Y + 3, 219, 7, 1);
  ExpectCell(right - 1, bottom - 1, 219, 7, 1);
  // OK: columns 32 to 46, hot letter at 38.
  ExpectCell(32, okRow, 201, 0, 7);
  ExpectCell(46, okRow + 2, 188, 0, 7);
  ExpectCell(38, okRow + 1, 'O', 4, 7);
  ExpectCell(39, okRow + 1, 'K', 0, 7);
}

// Opens the dialog with the keys already typed; returns once it has closed.
// The dialog's last key goes to MainKey, as the interactive loop takes it.
void OpenWithKeys(uint8_t (*open)(uint8_t), const char* keys, uint8_t keyOnEntry) {
  ClearTestScreen();
  SimulateInput(keys);
  MainKey = open(keyOnEntry);
}

void ExpectBox(const DialogBox& box, int x, int y, int width, int height) {
  EXPECT_EQ(box.X, x);
  EXPECT_EQ(box.Y, y);
  EXPECT_EQ(box.Width, width);
  EXPECT_EQ(box.Height, height);
}

void UseMouse() {
  SimulateMouseDriver(true);
  MouseReset();
  SetMouseWindow(0, 0, 78, 49);
}

}  // namespace

TEST(DialogsDraw, HelpCells) {
  OpenWithKeys(ShowHelp, "\r", 8);
  ExpectBox(HelpBox, 22, 11, 34, 26);
  ClearTestScreen();
  PushButton ok{};
  DrawDialogFrame(HelpBox, ok, " Help");
  DrawHelpContent(HelpBox);
  EXPECT_EQ(ok.X, 32);
  EXPECT_EQ(ok.Y, 33);
  ExpectFrame(HelpBox, 33);
  ExpectText(23, 12, " Help", 14, 1);
  const char* lines[][2] = {
      {"15", "Gorace ;) klawisze:"},           {"17", "Alt  + K  - Koduj / Dekoduj"},
      {"18", "Alt  + U  - Ukryj haslo"},       {"19", "Alt  + S  - Start"},
      {"20", "Ctrl + C - Zamknij (Close)"},    {"21", "Ctrl + A - O Programie (About)"},
      {"22", "Ctrl + H - Pomoc (Help) ;)"},    {"23", "Tab      - Przejscie"},
      {"25", "Alt  + O  - Aby stad wyjsc ;)"}, {"26", "ENTER    - j/w"},
  };
  for (auto& line : lines)
    ExpectText(25, std::stoi(line[0]), line[1], 0, 7);
  ExpectCell(24, 15, 219, 7, 1);  // body left of the text
  ExpectCell(57, 20, ' ', 7, 7);  // outside the frame, untouched
}

TEST(DialogsDraw, AboutCellsAreCentred) {
  OpenWithKeys(ShowAbout, "\r", 1);
  ExpectBox(AboutBox, 19, 13, 40, 22);
  ClearTestScreen();
  PushButton ok{};
  DrawDialogFrame(AboutBox, ok, " About this program...");
  DrawAboutContent(AboutBox);
  EXPECT_EQ(ok.Y, 31);
  ExpectFrame(AboutBox, 31);
  ExpectText(20, 14, " About this program...", 14, 1);
  ExpectText(34, 17, "Velmo 0.1 ", 1, 7);
  const int rows[] = {19, 21, 23, 25, 27};
  const uint8_t inks[] = {5, 0, 9, 0, 0};
  for (int i = 0; i < 5; ++i) {
    int row = rows[i];
    int first = 20;
    while (first < 59 && ScreenCell(first, row).Glyph == 219)
      ++first;
    int last = 58;
    while (last > first && ScreenCell(last, row).Glyph == 219)
      --last;
    int length = last - first + 1;
    ASSERT_GT(length, 0) << row;
    EXPECT_EQ(first, 39 - length / 2) << row;
    EXPECT_EQ(ScreenCell(first, row).Ink, inks[i]) << row;
    EXPECT_EQ(ScreenCell(first, row).Paper, 7) << row;
  }
}

TEST(DialogsLoop, ClosingKeysAndWhatTheyLeave) {
  struct Case {
    const char* Keys;
    uint8_t Left;
  };
  const Case cases[] = {
      {"\r", 13},     // Enter
      {"\x18", 24},   // Ctrl+X
      {"\x1bo", 24},  // Alt+O: 0, then its scan code
      {"a%\r", 13},   // other keys are stored and ignored
  };
  for (uint8_t (*open)(uint8_t) : {ShowHelp, ShowAbout})
    for (const Case& c : cases) {
      OpenWithKeys(open, c.Keys, 0);
      EXPECT_EQ(MainKey, c.Left) << c.Keys;
      EXPECT_FALSE(KeyWaiting()) << c.Keys;
    }
}

TEST(DialogsLoop, LeftClickOnOkClosesAndLeavesTheLastKey) {
  UseMouse();
  // Tab read in the same pass as the click stays in MainKey for the interactive loop.
  OpenWithKeys(ShowHelp, "\x1b[<0;33;34M\t", 0);
  EXPECT_EQ(MainKey, 9);
  SimulateInput("\x1b[<0;33;34m");
  OpenWithKeys(ShowAbout, "\x1b[<0;46;33Mz", 0);
  EXPECT_EQ(MainKey, 'z');
}

TEST(DialogsLoop, ClickWithAnotherButtonOrOutsideDoesNotClose) {
  UseMouse();
  // Left and right held together: the click does not count, so "z" is replaced by Enter.
  OpenWithKeys(ShowHelp, "\x1b[<0;33;34M\x1b[<2;33;34Mz\r", 0);
  EXPECT_EQ(MainKey, 13);
  SimulateInput("\x1b[<0;33;34m\x1b[<2;33;34m");
  // Just below the OK button of Help.
  OpenWithKeys(ShowHelp, "\x1b[<0;40;36Mz\r", 0);
  EXPECT_EQ(MainKey, 13);
}
