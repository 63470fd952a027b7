// SPDX-License-Identifier: MIT
// The progress bar. The coding run calls DrawProgressBar once per byte, so a call whose fill
// is unchanged computes the fill and stops.
#include "widgets/progress.h"

#include <cstdint>

#include "device/console/console.h"
#include "widgets/label.h"

constexpr int Hundred = 100;
constexpr int NearlyAll = 99;    // shown as 100 %: the bar is full by then
constexpr int PercentCells = 6;  // wide enough to wipe "100 %"

// Halves away from zero, as std::round gives, without the maths library: loading it costs a
// run of a small file more than its coding.
static double RoundHalfAway(double value) {
  constexpr double AllWhole = 4503599627370496.0;  // 2^52: every double from here on is whole
  if (!(value > -AllWhole && value < AllWhole)) return value;       // NaN as well
  double whole = static_cast<double>(static_cast<int64_t>(value));  // toward zero
  double rest = value - whole;                                      // exact below 2^52
  if (rest >= 0.5) return whole + 1;
  if (rest <= -0.5) return whole - 1;
  return whole;
}

// Round halves away from zero, held inside the fill's 16 bits.
static int16_t RoundedFill(double value) {
  double rounded = RoundHalfAway(value);
  if (!(rounded >= INT16_MIN)) return INT16_MIN;
  if (rounded > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(rounded);
}

// A position past the total fills the whole bar, as the redraw shows it, so that an input that
// grew during its run draws nothing more once the bar is full.
static int16_t ComputeFill(const ProgressBar& bar, int64_t position) {
  if (bar.Total == 0 || position == 0) return -1;
  if (bar.Total > 0 && position > bar.Total) return bar.Width;
  double total = static_cast<double>(bar.Total);
  return RoundedFill(bar.Width / (total / static_cast<double>(position)));
}

// ---- Positions known to give the same fill -------------------------------------------------
//
// Two divisions per byte are a large share of a coding run. For a positive Total and Width the
// fill never falls as Position grows (each step of the computation is monotonic, roundings
// included), so the positions that give one fill form a run; once its end is found, positions
// inside it take the fill without dividing. The end is found with the same computation, so the
// fill is exactly the one computed.

struct FillRun {
  const ProgressBar* Bar;
  int64_t Total;
  int16_t Width;
  int64_t First;
  int64_t Last;
  int16_t Fill;
};

static FillRun LatestRun;  // the program has one bar; another one takes its place

static int64_t LastPositionOfFill(const ProgressBar& bar, int64_t position, int16_t fill) {
  int64_t low = position;  // gives fill
  int64_t step = 1;
  int64_t high = INT64_MAX;  // past the run, unless the run reaches it
  while (low <= INT64_MAX - step) {
    if (ComputeFill(bar, low + step) != fill) {
      high = low + step;
      break;
    }
    low += step;
    if (step < INT64_MAX / 2) step *= 2;
  }
  if (high == INT64_MAX && ComputeFill(bar, INT64_MAX) == fill) return INT64_MAX;
  while (high - low > 1) {
    int64_t middle = low + (high - low) / 2;
    if (ComputeFill(bar, middle) == fill) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return low;
}

// Out of line, like the redraw, so that the per-byte path needs no stack frame of its own.
[[gnu::noinline]] static int16_t FillOutsideRun(const ProgressBar& bar) {
  int16_t fill = ComputeFill(bar, bar.Position);
  if (bar.Total > 0 && bar.Width >= 0 && bar.Position > 0)
    LatestRun = FillRun{
        &bar, bar.Total, bar.Width, bar.Position, LastPositionOfFill(bar, bar.Position, fill),
        fill};
  return fill;
}

static bool InLatestRun(const ProgressBar& bar) {
  const FillRun& run = LatestRun;
  return bar.Position <= run.Last && bar.Position >= run.First && run.Bar == &bar &&
         bar.Total == run.Total && bar.Width == run.Width;
}

static int16_t CurrentFill(const ProgressBar& bar) {
  if (InLatestRun(bar)) return LatestRun.Fill;
  return FillOutsideRun(bar);
}

static int64_t ComputePercent(const ProgressBar& bar) {
  if (bar.Total == 0) return bar.Position > 0 ? Hundred : 0;  // as any position past the total
  double percent =
      RoundHalfAway(static_cast<double>(bar.Position) / static_cast<double>(bar.Total) * Hundred);
  if (percent > Hundred) return Hundred;
  if (!(percent >= INT32_MIN)) return INT32_MIN;
  return static_cast<int64_t>(percent);
}

// Where the writes land in place, each one leaves the cursor where the next one goes, so a
// row takes one cursor move and one colour.
static void PutStrip(const ProgressBar& bar, int firstColumn, int lastColumn, uint16_t color,
                     uint8_t glyph, bool inPlace) {
  for (int row = bar.Y; row <= bar.Y + bar.Height - 1; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      if (!inPlace || column == firstColumn) {
        MoveCursor(column, row);
        SetTextColor(color & 0xFF);
      }
      WriteChar(glyph);
    }
  }
}

static void WritePercent(const ProgressBar& bar, const Str& digits) {
  MoveCursor(bar.PercentX, bar.PercentY);
  SetTextColor(bar.PercentColor & 0xFF);
  for (int i = 0; i < PercentCells; ++i)
    WriteChar(GlyphBlank);
  MoveCursor(bar.PercentX, bar.PercentY);
  WriteText(digits);
}

// Every cell of the columns and rows is on the screen, the screen's last cell (whose write
// scrolls) not among them: each write there lands where its cursor move put it.
static bool LandsInPlace(int firstColumn, int lastColumn, int firstRow, int lastRow) {
  return firstColumn >= 1 && firstRow >= 1 && lastColumn <= ScreenColumns() &&
         lastRow <= ScreenRows() && (lastColumn < ScreenColumns() || lastRow < ScreenRows());
}

static bool WritesLandInPlace(const ProgressBar& bar) {
  int lastColumn = bar.X + (bar.Fill > bar.Width ? bar.Fill : bar.Width);
  return LandsInPlace(bar.X, lastColumn, bar.Y, bar.Y + bar.Height - 1);
}

// The track goes down first and the fill over it. Where every write lands in place, the track's
// cells under the fill are left out: the cells, the cursor and the colours end as they would
// with every cell written twice.
static void PutTrackAndFill(const ProgressBar& bar, bool inPlace) {
  int firstTrack = bar.X;
  if (inPlace && bar.Fill >= 0) firstTrack = bar.X + bar.Fill + 1;
  PutStrip(bar, firstTrack, bar.X + bar.Width, bar.TrackColor, bar.TrackChar, inPlace);
  PutStrip(bar, bar.X, bar.X + bar.Fill, bar.FillColor, bar.FillChar, inPlace);
}

// ---- A bar still on the screen --------------------------------------------------------------
//
// A run redraws its bar at every change of the fill. Where the screen still holds the bar's
// latest draw (no cell of its rows changed since, the same bar in the same mode), only the
// cells between the fill drawn then and the new one change, and the percentage is written
// whole as always. Only for a bar whose every write lands in place, with a percentage of 0 to
// 100 standing clear of it, so that the cells, the cursor and the colours end as a full draw
// leaves them.

struct DrawnBar {
  const ProgressBar* Bar;  // null: none
  ProgressBar Look;        // the bar as drawn, its fill the one on the screen
  int ScreenRows;
  uint32_t RowsChanges;  // RowsChangeCount of the bar's rows after that draw
};

static DrawnBar LatestDraw;

static bool PercentClear(const ProgressBar& bar) {
  int last = bar.PercentX + PercentCells - 1;
  bool inPlace = LandsInPlace(bar.PercentX, last, bar.PercentY, bar.PercentY);
  bool beside = bar.PercentY < bar.Y || bar.PercentY > bar.Y + bar.Height - 1 ||
                bar.PercentX > bar.X + bar.Width || last < bar.X;
  return inPlace && beside;
}

static bool Steppable(const ProgressBar& bar, bool inPlace) {
  return inPlace && bar.ShowPercent && bar.Total > 0 && bar.Position >= 0 && bar.Fill >= -1 &&
         bar.Fill <= bar.Width && PercentClear(bar);
}

static uint64_t RowsOf(const ProgressBar& bar) {
  uint64_t rows = 0;
  for (int row = bar.Y; row <= bar.Y + bar.Height - 1; ++row)
    rows |= uint64_t{1} << (row - 1);
  return rows;
}

static bool SameLook(const ProgressBar& a, const ProgressBar& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
         a.FillColor == b.FillColor && a.TrackColor == b.TrackColor && a.FillChar == b.FillChar &&
         a.TrackChar == b.TrackChar && a.PercentColor == b.PercentColor &&
         a.PercentX == b.PercentX && a.PercentY == b.PercentY;
}

static bool StillDrawn(const ProgressBar& bar) {
  const DrawnBar& drawn = LatestDraw;
  return drawn.Bar == &bar && SameLook(drawn.Look, bar) && drawn.ScreenRows == ScreenRows() &&
         drawn.RowsChanges == RowsChangeCount(RowsOf(bar));
}

// The cells between the fill on the screen and the bar's fill.
static void PutChange(const ProgressBar& bar, int shown) {
  if (bar.Fill > shown)
    PutStrip(bar, bar.X + shown + 1, bar.X + bar.Fill, bar.FillColor, bar.FillChar, true);
  if (bar.Fill < shown)
    PutStrip(bar, bar.X + bar.Fill + 1, bar.X + shown, bar.TrackColor, bar.TrackChar, true);
}

static void NoteDrawn(const ProgressBar& bar, bool steppable) {
  LatestDraw.Bar = steppable ? &bar : nullptr;
  if (!steppable) return;
  LatestDraw.Look = bar;
  LatestDraw.ScreenRows = ScreenRows();
  LatestDraw.RowsChanges = RowsChangeCount(RowsOf(bar));
}

[[gnu::noinline]] static void Redraw(ProgressBar& bar) {
  SetBackground(ScreenGrey);
  if (bar.Total < bar.Position) bar.Fill = bar.Width;
  bool inPlace = WritesLandInPlace(bar);
  bool steppable = Steppable(bar, inPlace);
  if (steppable && StillDrawn(bar)) {
    PutChange(bar, LatestDraw.Look.Fill);
  } else {
    PutTrackAndFill(bar, inPlace);
  }
  bar.LastFill = bar.Fill;
  if (bar.ShowPercent) {
    int64_t percent = ComputePercent(bar);
    Str digits = NumberText(percent);
    AppendStr(digits, " %");
    WritePercent(bar, digits);
    if (percent == NearlyAll) WritePercent(bar, StrOf("100 %"));
  }
  NoteDrawn(bar, steppable);
}

int64_t LastQuietPosition(const ProgressBar& bar) {
  if (CurrentFill(bar) != bar.LastFill) return bar.Position - 1;
  // The latest run may still be one of this bar's former total or width (a bar with a negative
  // width gets no run of its own); it says nothing about the bar as it is now.
  if (!InLatestRun(bar)) return bar.Position;
  return LatestRun.Last;
}

void DrawProgressBar(ProgressBar& bar) {
  bar.Fill = CurrentFill(bar);
  if (bar.Fill == bar.LastFill) return;
  Redraw(bar);
}
