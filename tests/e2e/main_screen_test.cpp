// SPDX-License-Identifier: MIT
// The main screen as the user sees it in an 80x50 terminal: frame, title row, panels, labels,
// fields, buttons, check boxes and the empty progress bar.
#include <string>

#include "tests/harness/harness.h"

namespace {

using e2e::PtySession;

// Tables of expected panels, labels and buttons are checked against one session's 80x50 character
// grid, each cell by glyph code, ink and paper. The text check goes through the single-cell check,
// so a mismatch names the exact cell. The test first waits for the part drawn last, because the
// later screen reads look once and do not wait. Only after the whole layout has been compared does
// it send Esc and expect exit code 0. Columns and rows count from 1.
constexpr int Blue = 1;
constexpr int Grey = 7;

std::string Glyph(int code) {
  return std::string(1, static_cast<char>(code));
}

// The count must not be negative: it becomes the string's unsigned length. Codes above 127 are
// stored as single bytes, so the result compares directly with what TextAt returns.
std::string Repeat(int code, int count) {
  return std::string(count, static_cast<char>(code));
}

testing::AssertionResult CellIs(const PtySession& session, int column, int row, int glyph, int ink,
                                int paper) {
  e2e::ScreenCell cell = session.Cell(column, row);
  // A blank's ink does not show.
  bool inkSeen = InkShows(e2e::ScreenCell{.Glyph = glyph, .Ink = ink, .Paper = paper});
  // Glyph and paper must match in every case. Ink is waived only when the expected cell would not
  // show it, so the expectation decides this and not the cell found.
  if (cell.Glyph == glyph && (cell.Ink == ink || !inkSeen) && cell.Paper == paper)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "cell (" << column << ", " << row << ") is glyph " << cell.Glyph << " ink " << cell.Ink
         << " paper " << cell.Paper << ", expected glyph " << glyph << " ink " << ink << " paper "
         << paper;
}

// Text from (column, row) in one ink on one paper.
testing::AssertionResult TextIs(const PtySession& session, int column, int row,
                                const std::string& text, int ink, int paper) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast through uint8_t matters where char is signed: byte 219 would otherwise arrive as
    // -37 and match no glyph.
    auto result = CellIs(session, column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]),
                         ink, paper);
    // Stops at the first wrong cell and adds the whole stretch as it stands on screen. An empty
    // text succeeds.
    if (!result) return result << " in \"" << session.TextAt(column, row, int(text.size())) << "\"";
  }
  return testing::AssertionSuccess();
}

// Width and Height are distances from the top left corner to the opposite borders, not cell
// counts: X 4 with Width 72 puts the right border in column 76, 73 cells in all.
struct Panel {
  const char* Caption;
  int X, Y, Width, Height, Color;
};

const Panel Panels[] = {
    {"Akcja:", 4, 39, 72, 9, 4},   {"Opcje:", 4, 6, 20, 5, 1},    {"Przyciski:", 4, 14, 20, 7, 1},
    {"", 7, 44, 66, 2, 9},         {"Pliki:", 4, 24, 72, 12, 14}, {"Info:", 28, 6, 26, 15, 9},
    {"Haslo:", 58, 11, 18, 10, 5},
};

struct Caption {
  const char* Text;
  int X, Y;
};

const Caption Labels[] = {
    {"Nazwa: ", 31, 10},
    {"Rozmiar: ", 31, 12},
    {"Attr:", 31, 14},
    {"Czas utw.: ", 31, 16},
    {"Data utw.: ", 31, 18},
    {"Podaj haslo:", 60, 14},
    {"Sciezka do pliku do zakodowania:", 7, 27},
    {"Sciezka do pliku wynikowego:", 7, 31},
};

// X and Y are the frame's top left corner, and the caption stands one row below. HotColumn is
// where its first letter goes, drawn in HotInk while the rest takes Color.
struct Button {
  const char* Caption;
  int X, Y, Color, HotColumn, HotInk, Paper;
};

const Button Buttons[] = {
    {"Start", 8, 17, 0, 12, 4, Grey},
    {"Help ", 58, 4, 15, 59, 10, Blue},
    {"About", 65, 4, 15, 66, 10, Blue},
    {"Close", 72, 4, 15, 73, 10, Blue},
};

TEST(MainScreen, ShowsTheWholeLayoutAndLeavesOnEsc) {
  PtySession session;
  ASSERT_TRUE(session.Started());
  // The password field is drawn last.
  ASSERT_TRUE(session.WaitFor(
      [&] {
        // Blocks alone do not end the wait: the last of the fifteen, in column 60 + 14 = 74, must
        // have ink 1 too.
        return session.TextAt(60, 16, 15) == Repeat(219, 15) && session.Cell(74, 16).Ink == 1;
      },
      "the main screen"));

  // Window frame and title row, white on blue.
  EXPECT_TRUE(TextIs(session, 1, 1, Glyph(201) + Repeat(205, 77) + Glyph(187), 15, Blue));
  EXPECT_TRUE(TextIs(session, 1, 3, Glyph(204) + Repeat(205, 77) + Glyph(185), 15, Blue));
  EXPECT_TRUE(TextIs(session, 1, 50, Glyph(200) + Repeat(205, 77) + Glyph(188), 15, Blue));
  EXPECT_TRUE(CellIs(session, 1, 2, 186, 15, Blue));
  EXPECT_TRUE(CellIs(session, 79, 25, 186, 15, Blue));
  // The 77 cells between the borders in columns 1 and 79. Index 0 is a blank, so a banner of 67
  // characters ends at index 67 and leaves 77 - 68 = 9 blanks.
  std::string title = session.TextAt(2, 2, 77);
  EXPECT_EQ(title.substr(0, 10), " Velmo 0.1");
  EXPECT_EQ(title.substr(68), std::string(9, ' '));
  EXPECT_NE(title[67], ' ') << "the banner is 67 characters: " << title;
  // The expected text is the one just read, so this line really checks the colours.
  EXPECT_TRUE(TextIs(session, 2, 2, title, 15, Blue));

  for (const Panel& panel : Panels) {
    SCOPED_TRACE(panel.Caption);
    std::string caption = panel.Caption;
    int length = static_cast<int>(caption.size());
    int right = panel.X + panel.Width;
    int bottom = panel.Y + panel.Height;
    EXPECT_TRUE(CellIs(session, panel.X, panel.Y, 201, panel.Color, Grey));
    EXPECT_TRUE(CellIs(session, right, panel.Y, 187, panel.Color, Grey));
    EXPECT_TRUE(CellIs(session, panel.X, bottom, 200, panel.Color, Grey));
    EXPECT_TRUE(CellIs(session, right, bottom, 188, panel.Color, Grey));
    EXPECT_TRUE(CellIs(session, right, bottom - 1, 186, panel.Color, Grey));
    // A panel without a caption has no tab around its top border, so the checks below do not apply
    // to it.
    if (length == 0) continue;
    // The caption sits in a three-row tab across the top border. For "Akcja:", six characters at X
    // 4, the tab's sides are columns 6 and 15, with a blank on each side of the text.
    EXPECT_TRUE(TextIs(session, panel.X + 2, panel.Y - 1,
                       Glyph(201) + Repeat(205, length + 2) + Glyph(187), panel.Color, Grey));
    EXPECT_TRUE(CellIs(session, panel.X + 2, panel.Y, 185, panel.Color, Grey));
    EXPECT_TRUE(TextIs(session, panel.X + 3, panel.Y, " " + caption + " ", 0, Grey));
    EXPECT_TRUE(CellIs(session, panel.X + 5 + length, panel.Y, 204, panel.Color, Grey));
    EXPECT_TRUE(TextIs(session, panel.X + 2, panel.Y + 1,
                       Glyph(200) + Repeat(205, length + 2) + Glyph(188), panel.Color, Grey));
  }

  for (const Caption& label : Labels)
    EXPECT_TRUE(TextIs(session, label.X, label.Y, label.Text, 0, Grey));

  EXPECT_TRUE(TextIs(session, 7, 29, "C:\\Autoexec.bat", 15, Blue));
  // The strip fills the field after its text: 7 + 15 = 22, and 51 blocks reach column 72. The
  // shorter path below starts its strip at 21 and needs 52 to end in the same column.
  EXPECT_EQ(session.TextAt(22, 29, 51), Repeat(219, 51));
  EXPECT_EQ(session.Cell(72, 29).Ink, 1);
  EXPECT_TRUE(TextIs(session, 7, 33, "C:\\testcod.txt", 15, Blue));
  EXPECT_EQ(session.TextAt(21, 33, 52), Repeat(219, 52));

  for (const Button& button : Buttons) {
    SCOPED_TRACE(button.Caption);
    std::string caption = button.Caption;
    EXPECT_TRUE(CellIs(session, button.X, button.Y, 201, button.Color, button.Paper));
    EXPECT_TRUE(CellIs(session, button.X, button.Y + 1, 186, button.Color, button.Paper));
    EXPECT_TRUE(CellIs(session, button.HotColumn, button.Y + 1, static_cast<uint8_t>(caption[0]),
                       button.HotInk, button.Paper));
    EXPECT_TRUE(TextIs(session, button.HotColumn + 1, button.Y + 1, caption.substr(1), button.Color,
                       button.Paper));
  }

  EXPECT_TRUE(CellIs(session, 6, 9, 'x', 0, 2));
  EXPECT_TRUE(CellIs(session, 8, 9, 'K', 4, Grey));
  EXPECT_TRUE(TextIs(session, 9, 9, "oduj / Dekoduj", 0, Grey));
  EXPECT_TRUE(CellIs(session, 60, 19, 'x', 0, 2));
  EXPECT_TRUE(CellIs(session, 62, 19, 'U', 4, Grey));
  EXPECT_TRUE(TextIs(session, 63, 19, "kryj haslo", 0, Grey));

  // The empty bar covers columns 9 to 65. The percentage's trailing blanks are compared too, up to
  // column 72, just inside the border in column 73.
  EXPECT_TRUE(TextIs(session, 9, 45, Repeat(177, 57), 14, Grey));
  EXPECT_TRUE(TextIs(session, 67, 45, "0 %   ", 15, Grey));

  // No status message yet: row 42 holds only the borders.
  EXPECT_TRUE(CellIs(session, 4, 42, 186, 4, Grey));
  EXPECT_EQ(session.TextAt(5, 42, 71), std::string(71, ' '));
  EXPECT_EQ(session.Cell(40, 42).Paper, Grey);
  EXPECT_TRUE(CellIs(session, 76, 42, 186, 4, Grey));

  session.SendKeys("\x1b");
  e2e::ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited) << e2e::Describe(status);
  EXPECT_EQ(status.Code, 0);
}

}  // namespace
