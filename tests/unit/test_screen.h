// SPDX-License-Identifier: MIT
// Reading the in-memory screen back in the unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/console/console.h"
#include "device/terminal/input.h"
#include "device/terminal/input_wait.h"

// Input an earlier test in this process left behind (a key, a held button, an Esc still being
// decided) goes, as at the program's start.
inline void ForgetEarlierInput() {
  TerminalInputState() = InputState{};
}

// An 80x50 screen of light grey blanks, current colours black on light grey.

inline void FreshScreen() {
  ForgetEarlierInput();
  SetTextMode(TextMode80x50);
  SetBackground(7);
  SetTextColor(0);
  ClearScreen();
}

// The 80x50 screen as the main screen clears it: light grey blanks in the start-up ink.
inline void ClearTestScreen() {
  ForgetEarlierInput();
  SetTextMode(TextMode80x50);
  SetBackground(7);
  ClearScreen();
}

// Every cell but the last one (which would scroll) set to glyph in ink on paper, so that cells
// a widget does not write stand out.
inline void PaintScreen(uint8_t glyph, int ink, int paper) {
  SetTextColor(ink);
  SetBackground(paper);
  for (int row = 1; row <= ScreenRows(); ++row) {
    for (int column = 1; column <= ScreenColumns(); ++column) {
      if (row == ScreenRows() && column == ScreenColumns()) continue;
      MoveCursor(column, row);
      WriteChar(glyph);
    }
  }
}

// Glyphs of columns first..last of a row.
inline std::string RowGlyphs(int row, int first, int last) {
  std::string glyphs;
  for (int column = first; column <= last; ++column)
    glyphs.push_back(static_cast<char>(ScreenCell(column, row).Glyph));
  return glyphs;
}

// The glyphs from a column on, as many as text has, compared with it.
inline bool ScreenShows(int column, int row, const std::string& text) {
  return RowGlyphs(row, column, column + static_cast<int>(text.size()) - 1) == text;
}

inline std::string Glyphs(std::initializer_list<uint8_t> codes) {
  return std::string(codes.begin(), codes.end());
}

// The double-line glyphs, and a run of one of them.
inline const std::string TL = Glyphs({201}), H = Glyphs({205}), TR = Glyphs({187}),
                         V = Glyphs({186}), BL = Glyphs({200}), BR = Glyphs({188}),
                         TeeL = Glyphs({185}), TeeR = Glyphs({204});

inline std::string Times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += s;
  return out;
}

struct CellLook {
  uint8_t Glyph;
  int Ink;
  int Paper;
  bool Blink;
};

inline ::testing::AssertionResult CellIs(int column, int row, CellLook look) {
  Cell cell = ScreenCell(column, row);
  if (cell.Glyph == look.Glyph && cell.Ink == look.Ink && cell.Paper == look.Paper &&
      cell.Blink == look.Blink)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "cell (" << column << ", " << row << ") is glyph " << int(cell.Glyph) << " ink "
         << int(cell.Ink) << " paper " << int(cell.Paper) << " blink " << cell.Blink
         << ", expected glyph " << int(look.Glyph) << " ink " << look.Ink << " paper " << look.Paper
         << " blink " << look.Blink;
}

// Checks every cell of columns first..last of a row against one ink and paper.
inline ::testing::AssertionResult RunIs(int row, int first, const std::string& glyphs, int ink,
                                        int paper) {
  for (size_t i = 0; i < glyphs.size(); ++i) {
    int column = first + static_cast<int>(i);
    auto result = CellIs(column, row, {static_cast<uint8_t>(glyphs[i]), ink, paper, false});
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ColoursLeft(int ink, int paper, bool blink = false) {
  if (Grid().Ink == ink && Grid().Paper == paper && Grid().Blink == blink)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "colours left ink " << int(Grid().Ink) << " paper " << int(Grid().Paper) << " blink "
         << Grid().Blink << ", expected ink " << ink << " paper " << paper << " blink " << blink;
}

// The whole screen, for comparing two drawings.
inline std::vector<Cell> ScreenSnapshot() {
  std::vector<Cell> cells;
  for (int row = 1; row <= ScreenRows(); ++row)
    for (int column = 1; column <= ScreenColumns(); ++column)
      cells.push_back(ScreenCell(column, row));
  return cells;
}

inline bool SameScreen(const std::vector<Cell>& a, const std::vector<Cell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].Glyph != b[i].Glyph || a[i].Ink != b[i].Ink || a[i].Paper != b[i].Paper ||
        a[i].Blink != b[i].Blink)
      return false;
  }
  return true;
}
