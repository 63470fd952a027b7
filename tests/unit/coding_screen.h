// Reading the in-memory screen back in the coding, dialog and shell tests.
#pragma once

#include <string>

#include "device/console.h"

// The glyphs of columns first..last of a row.
inline std::string ScreenText(int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(ScreenCell(column, row).Glyph);
  return text;
}

// The glyphs from a column on, as many as text has, compared with it.
inline bool ScreenShows(int column, int row, const std::string& text) {
  return ScreenText(row, column, column + static_cast<int>(text.size()) - 1) == text;
}

// The 80x50 screen, light grey, as the main screen starts.
inline void ClearTestScreen() {
  SetTextMode(TextMode80x50);
  SetBackground(7);
  ClearScreen();
}
