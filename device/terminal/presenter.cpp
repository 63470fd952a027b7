// SPDX-License-Identifier: MIT
// Frames for the terminal: which cells changed, the colour sequences that draw them, and the
// cursor placed and shown as the console has it.
#include "device/terminal/presenter.h"

#include <cstring>

#include "device/text/cp437.h"
#include "device/text/utf8.h"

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
constexpr Pen DefaultPen = {DefaultInk, DefaultPaper, false};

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

// The colour codes a terminal reads.
enum class Codes { Ansi16, TrueColor, Console };

Codes CodesOf(const PresenterState& presenter) {
  if (presenter.ConsoleColors) return Codes::Console;
  return presenter.TrueColor ? Codes::TrueColor : Codes::Ansi16;
}

void PutSeparator(Output& out, bool& first) {
  if (!first) Put(out, ";");
  first = false;
}

void PutCode(Output& out, bool& first, int code) {
  PutSeparator(out, first);
  PutNumber(out, code);
}

// base 30 for the text colour, 40 for the background; a colour 0-15.
void PutColor(Output& out, bool& first, int base, int color, Codes codes) {
  PutSeparator(out, first);
  if (codes == Codes::TrueColor) {
    const Rgb& rgb = VgaPalette[color];
    PutNumber(out, base + 8);
    Put(out, ";2;");
    PutNumber(out, rgb.R);
    Put(out, ";");
    PutNumber(out, rgb.G);
    Put(out, ";");
    PutNumber(out, rgb.B);
  } else {
    PutNumber(out, base + (color < 8 ? 0 : 60) + AnsiOfDos[color & 7]);
  }
}

bool Bright(int ink) {
  return ink >= 8 && ink < 16;
}

// On the console a bright ink is a dark one with the intensity set (SGR 1); the intensity stays
// through later inks until SGR 22 clears it, so both are sent where the brightness changes.
void PutConsoleInk(Output& out, bool& first, int from, int to) {
  if (Bright(to) != Bright(from)) PutCode(out, first, Bright(to) ? 1 : 22);
  if (to == DefaultInk) {
    PutCode(out, first, 39);
  } else {
    PutCode(out, first, 30 + AnsiOfDos[to & 7]);
  }
}

void PutInk(Output& out, bool& first, int from, int to, Codes codes) {
  if (codes == Codes::Console) {
    PutConsoleInk(out, first, from, to);
  } else if (to == DefaultInk) {
    PutCode(out, first, 39);
  } else {
    PutColor(out, first, 30, to, codes);
  }
}

void PutPaper(Output& out, bool& first, int to, Codes codes) {
  if (to == DefaultPaper) {
    PutCode(out, first, 49);
  } else {
    PutColor(out, first, 40, to, codes);
  }
}

// A pen the terminal may not know yet; Known false means "send it whole after a reset".
struct PenState {
  Pen Current;
  bool Known;
};

void PutPen(Output& out, PenState& state, Pen wanted, Codes codes) {
  bool reset = !state.Known;
  Pen from = reset ? DefaultPen : state.Current;
  bool blink = wanted.Blink != from.Blink;
  bool ink = wanted.Ink != from.Ink;
  bool paper = wanted.Paper != from.Paper;
  state.Current = wanted;
  state.Known = true;
  if (!reset && !blink && !ink && !paper) return;
  bool first = true;
  Put(out, "\x1b[");
  if (reset) PutCode(out, first, 0);
  if (blink) PutCode(out, first, wanted.Blink ? 5 : 25);
  if (ink) PutInk(out, first, from.Ink, wanted.Ink, codes);
  if (paper) PutPaper(out, first, wanted.Paper, codes);
  Put(out, "m");
}

// What a cell shows, as UTF-8: its letter, or its code page 437 glyph.
int GlyphBytes(uint8_t glyph, uint32_t letter, char* utf8) {
  if (letter != 0) return Utf8Bytes(letter, reinterpret_cast<uint8_t*>(utf8));
  return Cp437Utf8(glyph, utf8);
}

void PutGlyph(Output& out, const Cell& cell) {
  char utf8[4];
  Put(out, utf8, GlyphBytes(cell.Glyph, cell.Letter, utf8));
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
  presenter.Drawing = DefaultPen;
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
  return cell.Ink < 8 || !presenter.ConsoleColors;
}

// A cell as the terminal is told to draw it. Where the ink cannot show, neither its colour nor
// (but on the console, where it is the paper's top bit) the blink tells two cells apart, and a
// solid block is a blank on its colour; it keeps its own pen only when it is sent.
struct SentCell {
  uint8_t Glyph;
  uint32_t Letter;  // 0, or the character shown instead of the glyph
  Pen Colors;
  bool InkShows;
  bool Solid;
};

SentCell SentOf(const PresenterState& presenter, const Cell& cell) {
  if (ShowsSolid(presenter, cell)) return {' ', 0, Pen{DefaultInk, cell.Ink, false}, false, true};
  SentCell sent{cell.Glyph, cell.Letter, PenOf(cell), true, false};
  bool hidden = cell.Ink == cell.Paper && !(presenter.ConsoleColors && cell.Blink);
  if (hidden || (cell.Glyph == 0 && cell.Letter == 0)) {
    sent.Glyph = ' ';
    sent.Letter = 0;
  }
  sent.InkShows = sent.Letter != 0 || !IsBlankGlyph(sent.Glyph);
  return sent;
}

bool LookSame(const PresenterState& presenter, const SentCell& a, const SentCell& b) {
  if (a.Glyph != b.Glyph || a.Letter != b.Letter || a.InkShows != b.InkShows ||
      a.Colors.Paper != b.Colors.Paper)
    return false;
  if (a.InkShows) return a.Colors.Ink == b.Colors.Ink && a.Colors.Blink == b.Colors.Blink;
  return !presenter.ConsoleColors || a.Colors.Blink == b.Colors.Blink;
}

// The pen for a cell: where its ink cannot show, the terminal's ink (and blink) stays, but for
// the default ink on a paper of its own, which marks a solid block.
Pen PenFor(const PresenterState& presenter, const SentCell& sent, const Pen& current) {
  if (sent.InkShows || sent.Solid) return sent.Colors;
  Pen pen = current;
  pen.Paper = sent.Colors.Paper;
  if (presenter.ConsoleColors) pen.Blink = sent.Colors.Blink;
  if (pen.Ink == DefaultInk && pen.Paper != DefaultPaper) pen.Ink = sent.Colors.Ink;
  return pen;
}

int SentBytes(const SentCell& sent, char* utf8) {
  return GlyphBytes(sent.Glyph, sent.Letter, utf8);
}

void PutSent(Output& out, const SentCell& sent) {
  char utf8[4];
  Put(out, utf8, SentBytes(sent, utf8));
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

// The shortest move there: a backspace for the cell just drawn, a move forward along the row,
// or one to the cell. Past the window's last column the terminal may hold the cursor on it,
// so from there only the move to the cell is sure.
// The cursor stands on the row, at a column the terminal surely holds it on.
bool OnRow(const FrameCursor& at, int row, int lastColumn) {
  return at.Row == row && at.Column >= 1 && at.Column <= lastColumn;
}

void PutMoveTo(Output& out, const FrameCursor& at, int column, int row, int lastColumn) {
  if (at.Row == row && at.Column == column) return;
  bool onRow = OnRow(at, row, lastColumn);
  if (onRow && column == at.Column - 1) {
    Put(out, "\b");
  } else if (onRow && column > at.Column) {
    Put(out, "\x1b[");
    if (column - at.Column > 1) PutNumber(out, column - at.Column);
    Put(out, "C");
  } else {
    PutCursorTo(out, column, row);
  }
}

bool SamePen(const Pen& a, const Pen& b) {
  return a.Ink == b.Ink && a.Paper == b.Paper && a.Blink == b.Blink;
}

// The cells a frame passes over on its row, drawn again as they stand where that costs no more
// than the move over them and needs no pen of their own; true when they were.
bool RedrawGap(const PresenterState& presenter, const ConsoleState& console, const ViewBounds& view,
               Output& output, const Pen& pen, FrameCursor& at, int onColumn, int onRow) {
  int gap = onColumn - at.Column;
  if (!OnRow(at, onRow, view.Right - view.Left) || gap < 1 || gap > 3) return false;
  int moveCost = gap == 1 ? 3 : 4;  // ESC [ C, ESC [ n C
  char bytes[16];
  int length = 0;
  for (int column = at.Column; column < onColumn; ++column) {
    const Cell& cell =
        console.Cells[(view.Top + onRow - 1) * ConsoleMaxColumns + (view.Left + column - 1)];
    SentCell sent = SentOf(presenter, cell);
    if (!SamePen(PenFor(presenter, sent, pen), pen)) return false;
    length += SentBytes(sent, bytes + length);
    if (length > moveCost) return false;
  }
  Put(output, bytes, length);
  at.Column = onColumn;
  return true;
}

// One changed cell at a cell of the window: a steady full block as a blank on its colour.
void PutChangedCell(PresenterState& presenter, const ConsoleState& console, const ViewBounds& view,
                    Output& output, PenState& pen, const SentCell& sent, int onColumn, int onRow,
                    FrameCursor& at) {
  // A visible cursor would flicker along the cells being drawn.
  if (presenter.CursorShown) Put(output, "\x1b[?25l");
  presenter.CursorShown = false;
  if (!RedrawGap(presenter, console, view, output, pen.Current, at, onColumn, onRow))
    PutMoveTo(output, at, onColumn, onRow, view.Right - view.Left);
  PutPen(output, pen, PenFor(presenter, sent, pen.Current), CodesOf(presenter));
  PutSent(output, sent);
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
    PutMoveTo(output, at, cursorColumn, cursorRow, view.Right - view.Left);
    at = FrameCursor{cursorColumn, cursorRow};
    if (!presenter.CursorShown) Put(output, "\x1b[?25h");
  } else if (presenter.CursorShown) {
    Put(output, "\x1b[?25l");
  }
  presenter.CursorShown = cursorShown;
}

}  // namespace

int RenderFrame(PresenterState& presenter, const ConsoleState& console, char* out, int capacity) {
  Output output{out, 0, capacity};
  if (!presenter.Valid || presenter.ShownRows != console.Rows ||
      !SameView(presenter.View, presenter.ShownView)) {
    StartFullFrame(presenter, console, output);
  }
  PenState pen{presenter.Drawing, true};
  ViewBounds view = Bounds(presenter.View, console);
  FrameCursor at{presenter.CursorColumn, presenter.CursorRow};
  for (int r = view.Top + 1; r <= view.Bottom; ++r) {
    for (int c = view.Left + 1; c <= view.Right; ++c) {
      int index = (r - 1) * ConsoleMaxColumns + (c - 1);
      const Cell& cell = console.Cells[index];
      // Cells alike in every field look alike, whatever the terminal.
      if (SameCell(cell, presenter.Shown[index])) continue;
      SentCell sent = SentOf(presenter, cell);
      if (LookSame(presenter, sent, SentOf(presenter, presenter.Shown[index]))) continue;
      PutChangedCell(presenter, console, view, output, pen, sent, c - view.Left, r - view.Top, at);
      presenter.Shown[index] = cell;
    }
  }
  presenter.Drawing = pen.Current;
  PutCursor(presenter, console, view, output, at);
  presenter.CursorColumn = at.Column;
  presenter.CursorRow = at.Row;
  presenter.ShownChanges = console.Changes;
  // Several beeps in one frame ring once.
  if (presenter.ShownBells != console.Bells) Put(output, "\a");
  presenter.ShownBells = console.Bells;
  return output.Length;
}

int RenderScreenText(const ConsoleState& console, bool colors, const PresenterState& presenter,
                     char* out, int capacity) {
  Output output{out, 0, capacity};
  int lastRow = 0;
  for (int row = 1; row <= console.Rows; ++row)
    if (RowEnd(console, row, colors) > 0) lastRow = row;
  for (int row = 1; row <= lastRow; ++row) {
    PenState pen{DefaultPen, false};
    int end = RowEnd(console, row, colors);
    for (int column = 1; column <= end; ++column) {
      const Cell& cell = console.Cells[(row - 1) * ConsoleMaxColumns + (column - 1)];
      if (colors) PutPen(output, pen, PenOf(cell), CodesOf(presenter));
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
