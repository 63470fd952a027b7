// SPDX-License-Identifier: MIT
// The Info panel's lines: one label each, from column 31 on a strip of 22 cells.
#include "screen/info_panel.h"

#include "screen/main_screen.h"

namespace {

constexpr int16_t InfoColumn = 31;
constexpr int16_t InfoClearWidth = 22;
constexpr int16_t FirstInfoRow = 10;

void DrawInfoLine(TextLabel& label, int16_t row, const Str& text) {
  label.X = InfoColumn;
  label.Y = row;
  label.Color = 0;
  label.ClearWidth = InfoClearWidth;
  label.Text = text;
  DrawLabel(label);
}

}  // namespace

void ShowInfoPanel(const Str (&lines)[5]) {
  TextLabel* labels[] = {&NameLabel, &SizeLabel, &AttrLabel, &TimeLabel, &DateLabel};
  for (int line = 0; line < 5; ++line)
    DrawInfoLine(*labels[line], static_cast<int16_t>(FirstInfoRow + 2 * line), lines[line]);
}
