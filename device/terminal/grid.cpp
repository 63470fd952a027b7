// SPDX-License-Identifier: MIT
// The console's cell grid and its writing rules.
#include "device/terminal/grid.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "device/text/utf8.h"

// The grid's one owner is this file; everyone else reads it through Grid().
static ConsoleState Console = {
    .Columns = 80,
    .Rows = 25,
    .Cells = {},
    .CursorColumn = 1,
    .CursorRow = 1,
    .CursorShown = true,
    .Ink = StartupInk,
    .Paper = StartupPaper,
    .Blink = false,
    .Changes = 0,
    .Bells = 0,
    .RowChanges = {},
    .RowsWritten = 0,
};

// The blank takes the current colours, so clearing after a colour change repaints cells that
// already hold a space.
static Cell BlankCell() {
  return Cell{' ', Console.Ink, Console.Paper, Console.Blink};
}

// A cell has no padding, so its bytes are its fields: one 8-byte comparison.
static_assert(sizeof(Cell) == 8 && offsetof(Cell, Letter) == 4);
bool SameCell(const Cell& a, const Cell& b) {
  return std::memcmp(&a, &b, sizeof(Cell)) == 0;
}

const ConsoleState& Grid() {
  return Console;
}

// Nothing is checked here: callers keep column in 1..80 and row in 1..50. Column 3 of row 2 is
// index 1 * 80 + 2 = 82, in either mode.
static void PutCell(int column, int row, const Cell& cell) {
  Cell& target = Console.Cells[(row - 1) * ConsoleMaxColumns + (column - 1)];
  // Marked before the comparison, so a row rewritten with what it already holds still counts as
  // written. The one is 64 bits wide because rows go up to 50.
  Console.RowsWritten |= uint64_t{1} << (row - 1);
  if (SameCell(target, cell)) return;
  target = cell;
  Console.Changes++;
  Console.RowChanges[row - 1]++;
}

static void ChangeEveryRow() {
  Console.Changes++;
  for (uint32_t& changes : Console.RowChanges)
    changes++;
}

// Every cell of both modes' rows. One change is counted for the lot, since the count is only
// ever compared. The blank is copied onto the cells already filled, doubling each time, so
// that the library's wide copy does the work.
static void FillScreen() {
  const Cell blank = BlankCell();
  Cell* cells = Console.Cells;
  constexpr size_t Count = std::size(Console.Cells);
  size_t same = 0;
  // A grid that is already blank in these colours returns below with no change counted.
  while (same < Count && SameCell(cells[same], blank))
    same++;
  if (same == Count) return;
  cells[0] = blank;
  for (size_t filled = 1; filled < Count;) {
    // The filled part grows 1, 2, 4 up to 2048 cells, then the last copy takes the remaining 1952
    // of 4000. It never exceeds what is filled, so source and target don't overlap, as memcpy
    // requires.
    size_t more = filled < Count - filled ? filled : Count - filled;
    std::memcpy(cells + filled, cells, more * sizeof(Cell));
    filled += more;
  }
  ChangeEveryRow();
}

void SetTextMode(uint16_t mode) {
  int rows = (mode == TextMode80x50) ? 50 : 25;
  // Compared before Rows is overwritten; FillScreen counts nothing when the cells are already
  // blank, so the change of mode is counted here.
  if (rows != Console.Rows) ChangeEveryRow();
  Console.Rows = rows;
  // The colours come before FillScreen, whose blank is made from them.
  Console.Ink = StartupInk;
  Console.Paper = StartupPaper;
  Console.Blink = false;
  if (!Console.CursorShown) Console.Changes++;
  Console.CursorShown = true;
  FillScreen();
  Console.CursorColumn = 1;
  Console.CursorRow = 1;
}

void ClearScreen() {
  FillScreen();
  Console.CursorColumn = 1;
  Console.CursorRow = 1;
}

bool CellOnScreen(int column, int row) {
  // 257 reads as column 1, while 0 and -1 (255) are off the screen.
  column &= 0xFF;
  row &= 0xFF;
  return column >= 1 && column <= Console.Columns && row >= 1 && row <= Console.Rows;
}

void MoveCursor(int column, int row) {
  if (!CellOnScreen(column, row)) return;
  Console.CursorColumn = column & 0xFF;
  Console.CursorRow = row & 0xFF;
}

void SetTextColor(int color) {
  Console.Ink = static_cast<uint8_t>(color & 15);
  // Unsigned, so a negative colour blinks too; 20 gives ink 4, blinking.
  Console.Blink = static_cast<unsigned>(color) >= 16;
}

void SetBackground(int color) {
  Console.Paper = static_cast<uint8_t>(color & 7);
}

static void ScrollUp() {
  // Top to bottom, so each row is read before it is overwritten. The zero-based index row is the
  // one-based row below. PutCell counts only cells that differ, but marks every screen row
  // written.
  for (int row = 1; row < Console.Rows; ++row)
    for (int column = 1; column <= Console.Columns; ++column)
      PutCell(column, row, Console.Cells[row * ConsoleMaxColumns + (column - 1)]);
  Cell blank = BlankCell();
  for (int column = 1; column <= Console.Columns; ++column)
    PutCell(column, Console.Rows, blank);
}

static void NextRow() {
  if (Console.CursorRow < Console.Rows) {
    Console.CursorRow++;
  } else {
    ScrollUp();
  }
}

// The cell at the cursor in the current colours; the cursor moves on as a write's does.
static void PutAtCursor(uint8_t glyph, uint32_t letter) {
  PutCell(Console.CursorColumn, Console.CursorRow,
          Cell{glyph, Console.Ink, Console.Paper, Console.Blink, letter});
  if (Console.CursorColumn < Console.Columns) {
    Console.CursorColumn++;
  } else {
    // Column 80 wraps at once, so writing the last cell of the last row scrolls the screen.
    Console.CursorColumn = 1;
    NextRow();
  }
}

void SetCell(int column, int row, const Cell& cell) {
  PutCell(column, row, cell);
}

void PutChar(uint8_t c) {
  switch (c) {
    case 7:
      Console.Bells++;
      return;
    case 8:
      // Moves back without erasing, and stops at column 1.
      if (Console.CursorColumn > 1) Console.CursorColumn--;
      return;
    case 10:
      // The column stays; only code 13 returns it to 1.
      NextRow();
      return;
    case 13:
      Console.CursorColumn = 1;
      return;
    default:
      break;
  }
  PutAtCursor(c, 0);
}

void PutText(const Str& text) {
  for (int i = 0; i < text.Length; ++i)
    PutChar(text.Chars[i]);
}

void PutUserText(const Str& text) {
  for (int at = 0; at < text.Length;) {
    TextCell cell = CellOfText(text, at);
    // Goes past PutChar, so codes such as 7 or 10 are drawn.
    PutAtCursor(cell.Glyph, cell.Letter);
    at += cell.Bytes;
  }
}

void SetCursorShape(uint8_t startLine) {
  bool shown = (startLine & 0x20) == 0;
  if (shown != Console.CursorShown) Console.Changes++;
  Console.CursorShown = shown;
}

int ScreenColumns() {
  return Console.Columns;
}
int ScreenRows() {
  return Console.Rows;
}

Cell ScreenCell(int column, int row) {
  // Unlike CellOnScreen, nothing is masked: column 257 is outside. The zero cell has glyph 0, not
  // a space.
  if (column < 1 || column > Console.Columns || row < 1 || row > Console.Rows) return Cell{};
  return Console.Cells[(row - 1) * ConsoleMaxColumns + (column - 1)];
}

int CursorColumn() {
  return Console.CursorColumn;
}
int CursorRow() {
  return Console.CursorRow;
}
bool CursorVisible() {
  return Console.CursorShown;
}
uint32_t ScreenChangeCount() {
  return Console.Changes;
}

void ClearRowsWritten() {
  Console.RowsWritten = 0;
}

uint64_t RowsWritten() {
  return Console.RowsWritten;
}

uint32_t RowsChangeCount(uint64_t rows) {
  uint32_t count = 0;
  // Each turn clears the lowest set bit: 0b1010 adds the counts of rows 2 and 4. Bits above 49
  // would index past RowChanges.
  for (; rows != 0; rows &= rows - 1)
    count += Console.RowChanges[std::countr_zero(rows)];
  return count;
}
