// Frames for the terminal: which cells changed, the colour sequences that draw them, and the
// cursor placed and shown as the console has it.
#include "device/presenter.h"

#include <cstring>

#include "device/cp437.h"
#include "device/utf8.h"

namespace {

// Bytes under construction; never runs past its capacity.
struct Output {
  char* Data;
  int Length;
  int Capacity;
};

void Put(Output& out, const char* bytes, int count) {
  if (count > out.Capacity - out.Length) count = out.Capacity - out.Length;
  std::memcpy(out.Data + out.Length, bytes, static_cast<size_t>(count));
  out.Length += count;
}

void Put(Output& out, const char* text) {
  Put(out, text, static_cast<int>(std::strlen(text)));
}

void PutNumber(Output& out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0)
    Put(out, &digits[--count], 1);
}

void PutCursorTo(Output& out, int column, int row) {
  Put(out, "\x1b[");
  PutNumber(out, row);
  Put(out, ";");
  PutNumber(out, column);
  Put(out, "H");
}

// DOS numbers its colours blue, green, red from the low bit; ANSI red, green, blue.
constexpr uint8_t AnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  uint8_t R, G, B;
};

constexpr Rgb VgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Past the 16 colours, since a solid block's background may be a bright one.
constexpr int DefaultInk = 16;
constexpr int DefaultPaper = 16;

// The terminal's drawing colours: a DOS colour, or the terminal's own default.
struct Pen {
  int Ink;
  int Paper;
  bool Blink;
};

// The start-up colours show as the terminal's own, so that what the program leaves on the
// screen reads on light and dark themes alike. Other text on the start-up background keeps
// its black: the exit screen's white and light colours would vanish on a light theme.
Pen PenOf(const Cell& cell) {
  Pen pen{cell.Ink, cell.Paper, cell.Blink};
  if (cell.Paper == StartupPaper && cell.Ink == StartupInk) {
    pen.Ink = DefaultInk;
    pen.Paper = DefaultPaper;
  }
  return pen;
}

// base 30 for the text colour, 40 for the background.
void PutColor(Output& out, int base, int color, bool trueColor) {
  if (trueColor) {
    const Rgb& rgb = VgaPalette[color];
    PutNumber(out, base + 8);
    Put(out, ";2;");
    PutNumber(out, rgb.R);
    Put(out, ";");
    PutNumber(out, rgb.G);
    Put(out, ";");
    PutNumber(out, rgb.B);
  } else if (color < 8) {
    PutNumber(out, base + AnsiOfDos[color]);
  } else {
    PutNumber(out, base + 60 + AnsiOfDos[color - 8]);
  }
}

void PutSeparator(Output& out, bool& first) {
  if (!first) Put(out, ";");
  first = false;
}

// A pen the terminal may not know yet; Known false means "send it whole after a reset".
struct PenState {
  Pen Current;
  bool Known;
};

void PutPen(Output& out, PenState& state, Pen wanted, bool trueColor) {
  bool reset = !state.Known;
  bool blink = reset ? wanted.Blink : wanted.Blink != state.Current.Blink;
  bool ink = reset ? wanted.Ink != DefaultInk : wanted.Ink != state.Current.Ink;
  bool paper = reset ? wanted.Paper != DefaultPaper : wanted.Paper != state.Current.Paper;
  state.Current = wanted;
  state.Known = true;
  if (!reset && !blink && !ink && !paper) return;
  bool first = true;
  Put(out, "\x1b[");
  if (reset) {
    PutSeparator(out, first);
    Put(out, "0");
  }
  if (blink) {
    PutSeparator(out, first);
    Put(out, wanted.Blink ? "5" : "25");
  }
  if (ink) {
    PutSeparator(out, first);
    if (wanted.Ink == DefaultInk) {
      Put(out, "39");
    } else {
      PutColor(out, 30, wanted.Ink, trueColor);
    }
  }
  if (paper) {
    PutSeparator(out, first);
    if (wanted.Paper == DefaultPaper) {
      Put(out, "49");
    } else {
      PutColor(out, 40, wanted.Paper, trueColor);
    }
  }
  Put(out, "m");
}

// What the cell shows, as UTF-8: its letter, or its code page 437 glyph.
void PutGlyph(Output& out, const Cell& cell) {
  char utf8[4];
  int count = cell.Letter != 0 ? Utf8Bytes(cell.Letter, reinterpret_cast<uint8_t*>(utf8))
                               : Cp437Utf8(cell.Glyph, utf8);
  Put(out, utf8, count);
}

bool SameCell(const Cell& a, const Cell& b) {
  return a.Glyph == b.Glyph && a.Ink == b.Ink && a.Paper == b.Paper && a.Blink == b.Blink &&
         a.Letter == b.Letter;
}

constexpr uint8_t FullBlock = 219;

// What a cleared terminal shows in every cell.
constexpr Cell ClearedCell = {' ', StartupInk, StartupPaper, false};

void StartFullFrame(PresenterState& presenter, const ConsoleState& console, Output& out) {
  Put(out, "\x1b[0m\x1b[?25l\x1b[2J");
  for (Cell& cell : presenter.Shown)
    cell = ClearedCell;
  presenter.ShownRows = console.Rows;
  presenter.ShownView = presenter.View;
  presenter.Valid = true;
  presenter.CursorShown = false;
  presenter.CursorColumn = 0;
  presenter.CursorRow = 0;
}

bool IsBlankGlyph(uint8_t glyph) {
  return glyph == ' ' || glyph == 0 || glyph == 255;
}

// In plain text a glyph drawn in its own paper's colour shows nothing, as on the screen.
Cell PlainCell(const Cell& cell) {
  return cell.Ink == cell.Paper ? Cell{' ', cell.Ink, cell.Paper, cell.Blink} : cell;
}

// The last column of a row that shows anything, 0 for an empty row.
int RowEnd(const ConsoleState& console, int row, bool colors) {
  for (int column = console.Columns; column >= 1; --column) {
    const Cell& cell = console.Cells[(row - 1) * ConsoleMaxColumns + (column - 1)];
    if (!IsBlankGlyph(colors ? cell.Glyph : PlainCell(cell).Glyph)) return column;
    if (colors && cell.Paper != StartupPaper) return column;
  }
  return 0;
}

// The cells in view: columns Left + 1 to Right, rows Top + 1 to Bottom, always on the screen.
struct ViewBounds {
  int Left, Top, Right, Bottom;
};

ViewBounds Bounds(const ScreenView& view, const ConsoleState& console) {
  ScreenView fitted = view;
  FitView(fitted, view.Columns, view.Rows, console.Columns, console.Rows);
  return {fitted.Left, fitted.Top, fitted.Left + fitted.Columns, fitted.Top + fitted.Rows};
}

// Where the terminal's cursor stands for the console's, in the window's cells; false when the
// console's cursor is hidden or out of view.
bool CursorWanted(const ViewBounds& view, const ConsoleState& console, int& column, int& row) {
  if (!console.CursorShown) return false;
  if (console.CursorColumn <= view.Left || console.CursorColumn > view.Right) return false;
  if (console.CursorRow <= view.Top || console.CursorRow > view.Bottom) return false;
  column = console.CursorColumn - view.Left;
  row = console.CursorRow - view.Top;
  return true;
}

// A blinking block keeps its glyph: a blank would not blink. So does a bright one where the
// terminal has no bright backgrounds.
bool ShowsSolid(const PresenterState& presenter, const Cell& cell) {
  if (cell.Glyph != FullBlock || cell.Blink) return false;
  return cell.Ink < 8 || !presenter.DarkPapersOnly;
}

}  // namespace

bool FramePending(const PresenterState& presenter, const ConsoleState& console) {
  if (!presenter.Valid || presenter.ShownRows != console.Rows) return true;
  if (!SameView(presenter.View, presenter.ShownView)) return true;
  if (presenter.ShownChanges != console.Changes || presenter.ShownBells != console.Bells)
    return true;
  int column = 0;
  int row = 0;
  bool shown = CursorWanted(Bounds(presenter.View, console), console, column, row);
  if (presenter.CursorShown != shown) return true;
  return shown && (presenter.CursorColumn != column || presenter.CursorRow != row);
}

namespace {

// Where the terminal's cursor stands while a frame is built: one-based window cells.
struct FrameCursor {
  int Column;
  int Row;
};

// One changed cell at a cell of the window: a steady full block as a blank on its colour.
void PutChangedCell(PresenterState& presenter, Output& output, PenState& pen, const Cell& cell,
                    int onColumn, int onRow, FrameCursor& at) {
  // A visible cursor would flicker along the cells being drawn.
  if (presenter.CursorShown) Put(output, "\x1b[?25l");
  presenter.CursorShown = false;
  if (at.Row != onRow || at.Column != onColumn) PutCursorTo(output, onColumn, onRow);
  if (ShowsSolid(presenter, cell)) {
    PutPen(output, pen, Pen{DefaultInk, cell.Ink, false}, presenter.TrueColor);
    Put(output, " ");
  } else {
    PutPen(output, pen, PenOf(cell), presenter.TrueColor);
    PutGlyph(output, cell);
  }
  at.Row = onRow;
  at.Column = onColumn + 1;  // past the last column no move is assumed
}

// The cursor where the console has it, when that cell is in view; hidden otherwise.
void PutCursor(PresenterState& presenter, const ConsoleState& console, const ViewBounds& view,
               Output& output, FrameCursor& at) {
  int cursorColumn = 0;
  int cursorRow = 0;
  bool cursorShown = CursorWanted(view, console, cursorColumn, cursorRow);
  if (cursorShown) {
    if (at.Row != cursorRow || at.Column != cursorColumn) {
      PutCursorTo(output, cursorColumn, cursorRow);
      at = FrameCursor{cursorColumn, cursorRow};
    }
    if (!presenter.CursorShown) Put(output, "\x1b[?25h");
  } else if (presenter.CursorShown) {
    Put(output, "\x1b[?25l");
  }
  presenter.CursorShown = cursorShown;
}

}  // namespace

int RenderFrame(PresenterState& presenter, const ConsoleState& console, char* out, int capacity) {
  Output output{out, 0, capacity};
  PenState pen{Pen{DefaultInk, DefaultPaper, false}, false};
  if (!presenter.Valid || presenter.ShownRows != console.Rows ||
      !SameView(presenter.View, presenter.ShownView)) {
    StartFullFrame(presenter, console, output);
    pen.Known = true;
  }
  ViewBounds view = Bounds(presenter.View, console);
  FrameCursor at{presenter.CursorColumn, presenter.CursorRow};
  for (int r = view.Top + 1; r <= view.Bottom; ++r) {
    for (int c = view.Left + 1; c <= view.Right; ++c) {
      int index = (r - 1) * ConsoleMaxColumns + (c - 1);
      const Cell& cell = console.Cells[index];
      if (SameCell(cell, presenter.Shown[index])) continue;
      PutChangedCell(presenter, output, pen, cell, c - view.Left, r - view.Top, at);
      presenter.Shown[index] = cell;
    }
  }
  PutCursor(presenter, console, view, output, at);
  presenter.CursorColumn = at.Column;
  presenter.CursorRow = at.Row;
  presenter.ShownChanges = console.Changes;
  // Several beeps in one frame ring once.
  if (presenter.ShownBells != console.Bells) Put(output, "\a");
  presenter.ShownBells = console.Bells;
  return output.Length;
}

int RenderScreenText(const ConsoleState& console, bool colors, bool trueColor, char* out,
                     int capacity) {
  Output output{out, 0, capacity};
  int lastRow = 0;
  for (int row = 1; row <= console.Rows; ++row)
    if (RowEnd(console, row, colors) > 0) lastRow = row;
  for (int row = 1; row <= lastRow; ++row) {
    PenState pen{Pen{DefaultInk, DefaultPaper, false}, false};
    int end = RowEnd(console, row, colors);
    for (int column = 1; column <= end; ++column) {
      const Cell& cell = console.Cells[(row - 1) * ConsoleMaxColumns + (column - 1)];
      if (colors) PutPen(output, pen, PenOf(cell), trueColor);
      PutGlyph(output, colors ? cell : PlainCell(cell));
    }
    // A line end in a coloured pen would paint the rest of the line.
    if (pen.Known) Put(output, "\x1b[0m");
    Put(output, "\n");
  }
  return output.Length;
}

int RenderSizeNotice(int needColumns, int needRows, int haveColumns, int haveRows, char* out,
                     int capacity) {
  Output output{out, 0, capacity};
  Put(output, "\x1b[0m\x1b[?25l\x1b[2J");
  // Short lines, so that they fit the narrow windows that show them.
  constexpr int LineCount = 5;
  char line[LineCount][40];
  Output lines[LineCount];
  for (int i = 0; i < LineCount; ++i)
    lines[i] = Output{line[i], 0, 40};
  Put(lines[0], "Velmo needs a window of");
  PutNumber(lines[1], needColumns);
  Put(lines[1], "x");
  PutNumber(lines[1], needRows);
  Put(lines[1], " characters or more;");
  Put(lines[2], "this one is ");
  PutNumber(lines[2], haveColumns);
  Put(lines[2], "x");
  PutNumber(lines[2], haveRows);
  Put(lines[2], ".");
  Put(lines[3], "Enlarge it to go on.");
  Put(lines[4], "Ctrl+C or Esc ends Velmo.");
  for (int i = 0; i < LineCount && i < haveRows; ++i) {
    PutCursorTo(output, 1, i + 1);
    Put(output, lines[i].Data, lines[i].Length < haveColumns ? lines[i].Length : haveColumns);
  }
  return output.Length;
}
