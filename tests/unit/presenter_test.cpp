// SPDX-License-Identifier: MIT
// The presenter's frames read back through a terminal emulator (libvterm) give the grid again:
// glyphs, colours in both palettes, blinking, the cursor; and frames carry only what changed.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/console/console.h"
#include "device/terminal/grid.h"
#include "device/terminal/presenter.h"
#include "device/text/cp437.h"

namespace {

// The VGA text palette, DOS colour order.
constexpr uint32_t Vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// ANSI index of each DOS colour (the swap is its own inverse).
constexpr int AnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Emulator {
  VTerm* Term;
  VTermScreen* Screen;
  bool CursorVisible;
};

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<Emulator*>(user)->CursorVisible = value->boolean;
  return 1;
}

void DropOutput(const char*, size_t, void*) {}

VTermScreenCallbacks Callbacks() {
  VTermScreenCallbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.settermprop = OnTermProp;
  return callbacks;
}

const VTermScreenCallbacks ScreenCallbacks = Callbacks();

struct EmulatorDeleter {
  void operator()(Emulator* e) const {
    vterm_free(e->Term);
    delete e;
  }
};
using EmulatorPtr = std::unique_ptr<Emulator, EmulatorDeleter>;

EmulatorPtr NewEmulator(int columns = 80, int rows = 50) {
  EmulatorPtr e(new Emulator{vterm_new(rows, columns), nullptr, true});
  vterm_set_utf8(e->Term, 1);
  vterm_output_set_callback(e->Term, DropOutput, nullptr);
  e->Screen = vterm_obtain_screen(e->Term);
  vterm_screen_enable_altscreen(e->Screen, 1);
  vterm_screen_set_callbacks(e->Screen, &ScreenCallbacks, e.get());
  vterm_screen_reset(e->Screen, 1);
  return e;
}

void Feed(Emulator& e, const char* bytes, int count) {
  vterm_input_write(e.Term, bytes, static_cast<size_t>(count));
}

int DosOfColor(const VTermColor& color, bool foreground) {
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&color)) return StartupInk;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&color)) return StartupPaper;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    int index = color.indexed.idx;
    return (index & 8) | AnsiOf[index & 7];
  }
  uint32_t rgb =
      (uint32_t{color.rgb.red} << 16) | (uint32_t{color.rgb.green} << 8) | color.rgb.blue;
  for (int i = 0; i < 16; ++i)
    if (Vga[i] == rgb) return i;
  return -1;
}

constexpr uint8_t FullBlock = 0xDB;

// A blank in the terminal's default ink on a colour of its own: a full block sent solid.
bool SentSolid(const VTermScreenCell& cell) {
  bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
  return blank && VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
         !cell.attrs.blink;
}

// A cell as the emulator shows it, in the console's terms; a solid block as the block in its
// colour, on the same colour.
Cell ShownCell(const Emulator& e, int column, int row) {
  VTermScreenCell cell;
  std::memset(&cell, 0, sizeof cell);
  vterm_screen_get_cell(e.Screen, VTermPos{row - 1, column - 1}, &cell);
  EXPECT_EQ(cell.width, 1) << "at " << column << "," << row;
  uint8_t paper = static_cast<uint8_t>(DosOfColor(cell.bg, false));
  if (SentSolid(cell)) return Cell{FullBlock, paper, paper, false};
  int glyph = cell.chars[0] == 0 ? ' ' : Cp437OfUnicode(cell.chars[0]);
  for (int code = 1; code < 32 && glyph < 0; ++code)
    if (Cp437Unicode[code] == cell.chars[0]) glyph = code;
  if (cell.chars[0] == Cp437Unicode[127]) glyph = 127;
  // A character the code page lacks: the letter itself, as the console holds it.
  uint32_t letter = glyph < 0 ? cell.chars[0] : 0;
  return Cell{static_cast<uint8_t>(glyph < 0 ? '?' : glyph),
              static_cast<uint8_t>(DosOfColor(cell.fg, true)), paper, cell.attrs.blink != 0,
              letter};
}

std::string Describe(const Cell& c) {
  return "glyph " + std::to_string(c.Glyph) + " ink " + std::to_string(c.Ink) + " paper " +
         std::to_string(c.Paper) + (c.Blink ? " blink" : "") +
         (c.Letter != 0 ? " letter " + std::to_string(c.Letter) : "");
}

// What the eye sees of a cell. Glyph 0 shows as a blank; a steady full block fills its cell with
// its ink, as a blank on that colour would; a glyph in its paper's colour is a blank, and a
// blank shows only its paper.
Cell Seen(Cell c) {
  if (c.Glyph == 0) c.Glyph = ' ';
  if (c.Glyph == FullBlock && !c.Blink) c.Paper = c.Ink;
  if (c.Ink == c.Paper) c.Glyph = ' ';
  if (c.Glyph == ' ' || c.Glyph == 0xFF) {
    c.Ink = c.Paper;
    c.Blink = false;
  }
  return c;
}

// Every cell of the console as the emulator shows it, as the eye sees them.
void ExpectEmulatorShowsConsole(const Emulator& e) {
  for (int row = 1; row <= Grid().Rows; ++row)
    for (int column = 1; column <= Grid().Columns; ++column) {
      Cell want = Seen(ScreenCell(column, row));
      Cell got = Seen(ShownCell(e, column, row));
      ASSERT_EQ(Describe(got), Describe(want)) << "at " << column << "," << row;
    }
}

struct Frames {
  PresenterState Presenter{};
  std::vector<char> Buffer = std::vector<char>(FrameCapacity);

  int Send(Emulator& e) {
    int length = RenderFrame(Presenter, Grid(), Buffer.data(), FrameCapacity);
    EXPECT_LT(length, FrameCapacity);
    Feed(e, Buffer.data(), length);
    return length;
  }
};

void Put(int column, int row, uint8_t glyph, int ink, int paper, bool blink) {
  SetCell(column, row, Cell{glyph, static_cast<uint8_t>(ink), static_cast<uint8_t>(paper), blink});
}

}  // namespace

TEST(Cp437, KnownGlyphsAndReverseLookup) {
  struct Case {
    uint8_t Code;
    uint16_t Unicode;
  };
  const Case cases[] = {{0x01, 0x263A}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7},
                        {0xB3, 0x2502}, {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF},
                        {0xFE, 0x25A0}, {0xFF, 0x00A0}, {'A', 'A'},     {0x00, ' '}};
  for (const Case& c : cases)
    EXPECT_EQ(Cp437Unicode[c.Code], c.Unicode) << int(c.Code);
  for (int code = 128; code < 256; ++code)
    EXPECT_EQ(Cp437OfUnicode(Cp437Unicode[code]), code);
  EXPECT_EQ(Cp437OfUnicode(0x263A), -1) << "picture glyphs are not typed";
  EXPECT_EQ(Cp437OfUnicode(0x20AC), -1) << "the euro sign has no code";
}

TEST(Presenter, AllGlyphsRoundTrip) {
  SetTextMode(TextMode80x50);
  for (int code = 0; code < 256; ++code)
    Put(1 + code % 80, 1 + code / 80, code, code % 16, 7, false);
  for (int code = 0; code < 256; ++code)
    Put(1 + code % 80, 10 + code / 80, code, 7, 0, false);
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  ExpectEmulatorShowsConsole(*e);
}

TEST(Presenter, EveryColourPairInBothPalettes) {
  for (bool trueColor : {false, true}) {
    SetTextMode(TextMode80x50);
    int i = 0;
    for (int blink = 0; blink < 2; ++blink)
      for (int paper = 0; paper < 8; ++paper)
        for (int ink = 0; ink < 16; ++ink, ++i) {
          Put(1 + i % 80, 1 + i / 80, 'A' + ink, ink, paper, blink != 0);
          // The same pair on a blank and on a block.
          Put(1 + i % 80, 20 + i / 80, ' ', ink, paper, blink != 0);
          Put(1 + i % 80, 30 + i / 80, 0xDB, ink, paper, blink != 0);
        }
    EmulatorPtr e = NewEmulator();
    Frames frames;
    frames.Presenter.TrueColor = trueColor;
    frames.Send(*e);
    SCOPED_TRACE(trueColor ? "24-bit" : "16 colours");
    ExpectEmulatorShowsConsole(*e);
  }
}

// Light grey on black is the terminal's own pen; white text on the start-up black keeps its
// black, so that it reads on a light theme too.
TEST(Presenter, StartUpColoursShowAsTheTerminalsOwn) {
  SetTextMode(TextMode80x25);
  WriteText(StrOf("grey"));
  SetTextColor(15);
  WriteText(StrOf("white"));
  PresenterState presenter{};
  std::vector<char> buffer(FrameCapacity);
  std::string frame(buffer.data(), RenderFrame(presenter, Grid(), buffer.data(), FrameCapacity));
  EXPECT_EQ(frame.find("\x1b[0mgrey"), std::string::npos) << "no pen needed for grey";
  EXPECT_NE(frame.find("grey\x1b[97;40mwhite"), std::string::npos) << frame.substr(0, 80);
}

TEST(Presenter, OnlyChangesAreSent) {
  SetTextMode(TextMode80x50);
  SetTextColor(14);
  SetBackground(1);
  ClearScreen();
  WriteText(StrOf("Velmo"));
  SetCursorShape(CursorHiddenLine);
  EmulatorPtr e = NewEmulator();
  Frames frames;
  EXPECT_GT(frames.Send(*e), 4000);
  EXPECT_FALSE(FramePending(frames.Presenter, Grid()));
  EXPECT_EQ(frames.Send(*e), 0);

  // Writing what is there already sends nothing either.
  MoveCursor(1, 1);
  WriteText(StrOf("Velmo"));
  EXPECT_EQ(frames.Send(*e), 0);

  MoveCursor(40, 30);
  SetTextColor(12 + 16);
  WriteChar(0xFE);
  EXPECT_TRUE(FramePending(frames.Presenter, Grid()));
  int length = frames.Send(*e);
  EXPECT_GT(length, 0);
  EXPECT_LT(length, 40);
  ExpectEmulatorShowsConsole(*e);
}

TEST(Presenter, CursorFollowsTheConsoleCursorAndItsShape) {
  SetTextMode(TextMode80x25);
  MoveCursor(48, 9);
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(e->Term), &cursor);
  EXPECT_EQ(cursor.col, 47);
  EXPECT_EQ(cursor.row, 8);
  EXPECT_TRUE(e->CursorVisible);

  SetCursorShape(CursorHiddenLine);
  EXPECT_GT(frames.Send(*e), 0);
  EXPECT_FALSE(e->CursorVisible);

  // A hidden cursor's moves send nothing; shown again, it stands where the console has it.
  MoveCursor(3, 20);
  EXPECT_EQ(frames.Send(*e), 0);
  SetCursorShape(CursorShownLine);
  frames.Send(*e);
  vterm_state_get_cursorpos(vterm_obtain_state(e->Term), &cursor);
  EXPECT_EQ(cursor.col, 2);
  EXPECT_EQ(cursor.row, 19);
  EXPECT_TRUE(e->CursorVisible);
}

TEST(Presenter, ModeChangeRedrawsWhole) {
  SetTextMode(TextMode80x50);
  SetBackground(4);
  ClearScreen();
  MoveCursor(80, 50);
  WriteText(StrOf("z"));  // scrolls
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  ExpectEmulatorShowsConsole(*e);

  SetTextMode(TextMode80x25);
  WriteText(StrOf("Error"));
  frames.Send(*e);
  ExpectEmulatorShowsConsole(*e);
  for (int row = 26; row <= 50; ++row)
    EXPECT_EQ(Describe(ShownCell(*e, 80, row)),
              Describe(Cell{' ', StartupInk, StartupPaper, false}));
}

TEST(Presenter, BellRingsOncePerFrame) {
  SetTextMode(TextMode80x25);
  PresenterState presenter{};
  std::vector<char> buffer(FrameCapacity);
  RenderFrame(presenter, Grid(), buffer.data(), FrameCapacity);
  WriteChar(7);
  WriteChar(7);
  EXPECT_TRUE(FramePending(presenter, Grid()));
  std::string frame(buffer.data(), RenderFrame(presenter, Grid(), buffer.data(), FrameCapacity));
  EXPECT_EQ(frame, "\a");
}

// Text from outside the program: letters the code page lacks go as their own UTF-8, stray
// bytes as their code page 437 glyphs, other widths as the replacement glyph, one cell each;
// a letter replaced by another is a change like any other.
TEST(Presenter, LettersGoAsUtf8OneCellEach) {
  SetTextMode(TextMode80x25);
  SetTextColor(15);
  SetBackground(1);
  MoveCursor(3, 2);
  WriteUserText(StrOf("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xff\xc5 \xe6\x97\xa5 e\xcc\x81|"));
  EXPECT_EQ(CursorColumn(), 3 + 15);
  EmulatorPtr e = NewEmulator(80, 25);
  Frames frames;
  frames.Send(*e);
  ExpectEmulatorShowsConsole(*e);
  MoveCursor(5, 2);
  WriteUserText(StrOf("\xc5\x9b"));
  int length = frames.Send(*e);
  std::string frame(frames.Buffer.data(), length);
  EXPECT_NE(frame.find("\xc5\x9b"), std::string::npos);
  EXPECT_EQ(frame.find("\xc3\xb3"), std::string::npos) << "only the changed cell";
  ExpectEmulatorShowsConsole(*e);
  std::vector<char> buffer(FrameCapacity);
  std::string text(buffer.data(),
                   RenderScreenText(Grid(), false, PresenterState{}, buffer.data(), FrameCapacity));
  EXPECT_EQ(text, "\n  za\u015b\u00f3\u0142\u0107 \u00a0\u253c \ufffd e\ufffd|\n");
}

TEST(Presenter, FinalScreenAsPlainTextLines) {
  SetTextMode(TextMode80x25);
  MoveCursor(16, 1);
  SetTextColor(15);
  WriteText(StrOf("Velmo \xB3 \x01"));
  SetBackground(1);
  MoveCursor(1, 3);
  WriteText(StrOf("  x   "));
  MoveCursor(1, 24);
  WriteChar(0xFF);
  std::vector<char> buffer(FrameCapacity);
  std::string text(buffer.data(),
                   RenderScreenText(Grid(), false, PresenterState{}, buffer.data(), FrameCapacity));
  EXPECT_EQ(text, std::string(15, ' ') + "Velmo \u2502 \u263A\n\n  x\n");
}

// What the eye sees: a glyph in its paper's colour (a strip, a hidden mark) is a blank, also at
// the end of a row, where it is dropped with the blanks.
TEST(Presenter, FinalScreenAsPlainTextShowsSameColourCellsAsBlanks) {
  SetTextMode(TextMode80x25);
  SetBackground(7);
  SetTextColor(0);
  MoveCursor(3, 2);
  WriteText(StrOf("Nie\xDB"));
  SetTextColor(7);
  WriteText(StrOf("\xDB\xDBx\xDB"));
  SetTextColor(15);
  WriteText(StrOf("\xDB"));
  SetTextColor(7);
  WriteText(StrOf("\xDB\xDB  "));
  SetTextColor(128);  // blinking black on black
  SetBackground(0);
  MoveCursor(1, 4);
  WriteText(StrOf("hidden"));
  SetTextColor(0);
  SetBackground(7);
  MoveCursor(1, 5);
  WriteText(StrOf("\xDB"));
  SetTextColor(7);
  WriteText(StrOf("\xDB"));
  std::vector<char> buffer(FrameCapacity);
  std::string text(buffer.data(),
                   RenderScreenText(Grid(), false, PresenterState{}, buffer.data(), FrameCapacity));
  EXPECT_EQ(text, "\n  Nie\u2588    \u2588\n\n\n\u2588\n");
}

TEST(Presenter, FinalScreenWithColoursReadsBackAsTheConsole) {
  SetTextMode(TextMode80x25);
  SetTextColor(10);
  MoveCursor(12, 6);
  WriteText(StrOf("velmo.exe"));
  SetBackground(7);
  MoveCursor(1, 8);
  WriteText(StrOf("main screen row on grey   "));
  SetBackground(0);
  SetTextColor(7);
  MoveCursor(1, 9);
  WriteText(StrOf("Runtime error 101 at 0000:0000."));
  std::vector<char> buffer(FrameCapacity);
  int length = RenderScreenText(Grid(), true, PresenterState{}, buffer.data(), FrameCapacity);
  std::string text(buffer.data(), length);
  EXPECT_TRUE(text.ends_with("error 101 at 0000:0000.\x1b[0m\n")) << "no pen left on a line end";
  // Printed on a fresh screen (line feeds as a terminal's output processing makes them).
  std::string lines;
  for (char c : text)
    lines += (c == '\n') ? std::string("\r\n") : std::string(1, c);
  EmulatorPtr e = NewEmulator();
  Feed(*e, lines.data(), static_cast<int>(lines.size()));
  ExpectEmulatorShowsConsole(*e);
}

// Both sizes and the way out, in lines that fit a window of 30 columns.
TEST(Presenter, SizeNoticeNamesBothSizesAndTheEnd) {
  std::vector<char> buffer(4096);
  std::string notice(buffer.data(), RenderSizeNotice(40, 12, 30, 10, buffer.data(), 4096));
  EmulatorPtr e = NewEmulator();
  Feed(*e, notice.data(), static_cast<int>(notice.size()));
  std::string shown;
  for (int row = 1; row <= 10; ++row)
    for (int column = 1; column <= 80; ++column) {
      VTermScreenCell cell;
      std::memset(&cell, 0, sizeof cell);
      vterm_screen_get_cell(e->Screen, VTermPos{row - 1, column - 1}, &cell);
      char c = cell.chars[0] ? static_cast<char>(cell.chars[0]) : ' ';
      if (column > 30) {
        EXPECT_EQ(c, ' ') << "past the window at " << column << "," << row;
      }
      shown += c;
    }
  EXPECT_NE(shown.find("40x12"), std::string::npos) << shown;
  EXPECT_NE(shown.find("30x10"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Ctrl+C or Esc ends Velmo."), std::string::npos) << shown;
  // Cut to a narrow window, never wrapped into a broken picture.
  std::string narrow(buffer.data(), RenderSizeNotice(40, 12, 10, 2, buffer.data(), 4096));
  EXPECT_EQ(narrow.find("characters"), std::string::npos);
  EXPECT_EQ(narrow.find("Enlarge"), std::string::npos);
  EXPECT_EQ(narrow.find("Ctrl+C"), std::string::npos);
}

// ---- Solid blocks ---------------------------------------------------------------------------

namespace {

constexpr char BlockUtf8[] = "\xE2\x96\x88";

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// Row 1: a steady block in each of the 16 inks on paper 3; row 2: the same, blinking.
void PutBlocks() {
  SetTextMode(TextMode80x25);
  for (int ink = 0; ink < 16; ++ink) {
    Put(1 + ink, 1, FullBlock, ink, 3, false);
    Put(1 + ink, 2, FullBlock, ink, 3, true);
  }
}

VTermScreenCell EmulatorCell(const Emulator& e, int column, int row) {
  VTermScreenCell cell;
  std::memset(&cell, 0, sizeof cell);
  vterm_screen_get_cell(e.Screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

}  // namespace

// Strips, fields and dialog interiors show solid whatever the font: a steady block is a blank on
// its ink (bright ones on SGR 100-107 or 24-bit colour); a blinking one keeps its glyph.
TEST(Presenter, SteadyBlocksGoAsBlanksOnTheirInk) {
  for (bool trueColor : {false, true}) {
    SCOPED_TRACE(trueColor ? "24-bit" : "16 colours");
    PutBlocks();
    EmulatorPtr e = NewEmulator();
    Frames frames;
    frames.Presenter.TrueColor = trueColor;
    frames.Send(*e);
    ExpectEmulatorShowsConsole(*e);
    for (int ink = 0; ink < 16; ++ink) {
      VTermScreenCell steady = EmulatorCell(*e, 1 + ink, 1);
      EXPECT_TRUE(SentSolid(steady)) << "ink " << ink;
      EXPECT_EQ(DosOfColor(steady.bg, false), ink);
      VTermScreenCell blinking = EmulatorCell(*e, 1 + ink, 2);
      if (ink == 3) {
        EXPECT_EQ(blinking.chars[0], uint32_t{' '}) << "a block in its paper's colour shows none";
        continue;
      }
      EXPECT_EQ(blinking.chars[0], 0x2588u) << "ink " << ink;
      EXPECT_TRUE(blinking.attrs.blink);
    }
  }
  PutBlocks();
  Frames frames;
  std::string frame(frames.Buffer.data(),
                    RenderFrame(frames.Presenter, Grid(), frames.Buffer.data(), FrameCapacity));
  EXPECT_EQ(Count(frame, BlockUtf8), 15) << "only the blinking ones that show";
  for (const char* bright : {"\x1b[104m", "[100m", "[107m"})
    EXPECT_NE(frame.find(bright), std::string::npos) << bright;
}

// The Linux console has no bright backgrounds: there a bright block keeps its glyph (its ink
// bright by the intensity attribute).
TEST(Presenter, WithoutBrightPapersBrightBlocksKeepTheirGlyph) {
  PutBlocks();
  EmulatorPtr e = NewEmulator();
  vterm_state_set_bold_highbright(vterm_obtain_state(e->Term), 1);
  Frames frames;
  frames.Presenter.ConsoleColors = true;
  frames.Send(*e);
  for (int ink = 0; ink < 16; ++ink) {
    VTermScreenCell cell = EmulatorCell(*e, 1 + ink, 1);
    if (ink < 8) {
      EXPECT_TRUE(SentSolid(cell)) << "ink " << ink;
      EXPECT_EQ(DosOfColor(cell.bg, false), ink);
    } else {
      EXPECT_EQ(cell.chars[0], 0x2588u) << "ink " << ink;
      EXPECT_EQ(DosOfColor(cell.fg, true), ink);
      EXPECT_EQ(DosOfColor(cell.bg, false), 3);
    }
  }
}

// A solid strip costs no more than the glyphs did: one pen, then a byte a cell.
TEST(Presenter, ASolidStripIsOnePenAndItsBlanks) {
  SetTextMode(TextMode80x25);
  SetBackground(7);
  ClearScreen();
  Frames frames;
  EmulatorPtr e = NewEmulator();
  frames.Send(*e);
  MoveCursor(22, 9);
  SetTextColor(1);
  for (int i = 0; i < 51; ++i)
    WriteChar(FullBlock);
  SetCursorShape(CursorHiddenLine);
  std::string frame(frames.Buffer.data(), static_cast<size_t>(frames.Send(*e)));
  EXPECT_EQ(frame, "\x1b[?25l\x1b[9;22H\x1b[39;44m" + std::string(51, ' '))
      << "the pen the last frame left changes only where it must";
  ExpectEmulatorShowsConsole(*e);
}

// A cell whose ink cannot show changes only with its paper: a blank in another ink, a glyph
// written in its paper's colour, a steady block of the paper's colour and back, and (but on
// the console, where it is the paper's top bit) a blinking blank send nothing; a new paper or a
// glyph that shows does.
TEST(Presenter, OnlyWhatTheEyeCanTellApartIsSent) {
  for (bool console : {false, true}) {
    SCOPED_TRACE(console ? "the console" : "16 colours");
    SetTextMode(TextMode80x25);
    SetCursorShape(CursorHiddenLine);
    SetBackground(7);
    ClearScreen();
    EmulatorPtr e = NewEmulator();
    Frames frames;
    frames.Presenter.ConsoleColors = console;
    frames.Send(*e);
    Put(10, 5, ' ', 14, 7, false);
    Put(11, 5, 'x', 7, 7, false);
    Put(12, 5, 0, 1, 7, false);
    Put(15, 5, FullBlock, 7, 3, false);  // a strip in the screen's grey
    EXPECT_EQ(frames.Send(*e), 0);
    Put(15, 5, ' ', 0, 7, false);
    EXPECT_EQ(frames.Send(*e), 0);
    Put(13, 5, ' ', 0, 7, true);
    EXPECT_EQ(frames.Send(*e) > 0, console);
    Put(14, 5, ' ', 14, 1, false);
    EXPECT_GT(frames.Send(*e), 0);
    Put(11, 5, 'x', 0, 7, false);
    EXPECT_GT(frames.Send(*e), 0);
    ExpectEmulatorShowsConsole(*e);
  }
}

// The pen carries from frame to frame, but not over a hand-back: whatever another program left
// in the terminal's pen, the frame after the terminal is taken again starts from a reset.
TEST(Presenter, ThePenStartsFromAResetAfterTheTerminalWasHandedBack) {
  SetTextMode(TextMode80x25);
  SetCursorShape(CursorHiddenLine);
  SetBackground(1);
  SetTextColor(14);
  WriteText(StrOf("Velmo"));
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  const std::string shell = "\x1b[0m\x1b[2J\x1b[5;31;42m";  // a shell in colours of its own
  Feed(*e, shell.data(), static_cast<int>(shell.size()));
  frames.Presenter.Valid = false;
  std::string frame(frames.Buffer.data(), static_cast<size_t>(frames.Send(*e)));
  EXPECT_EQ(frame.rfind("\x1b[0m", 0), 0u) << frame.substr(0, 40);
  ExpectEmulatorShowsConsole(*e);
}

// What a key into a field costs: the letter over the caret after a backspace, and the caret one
// further on, in the pen the terminal has already.
TEST(Presenter, ALetterTypedIsABackspaceAndTwoGlyphs) {
  SetTextMode(TextMode80x50);
  SetCursorShape(CursorHiddenLine);
  SetBackground(1);
  SetTextColor(15);
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  MoveCursor(7, 29);
  WriteChar(221);  // the caret
  frames.Send(*e);
  MoveCursor(7, 29);
  WriteChar('a');
  WriteChar(221);
  std::string frame(frames.Buffer.data(), static_cast<size_t>(frames.Send(*e)));
  EXPECT_EQ(frame, "\ba\xe2\x96\x8c");
  ExpectEmulatorShowsConsole(*e);
}

// Between two changes on a row, a cell that needs no pen of its own goes again in place of a
// move over it; a solid one, which does, is moved over.
TEST(Presenter, AShortGapIsDrawnAgainOrMovedOver) {
  SetTextMode(TextMode80x25);
  SetCursorShape(CursorHiddenLine);
  SetBackground(7);
  SetTextColor(0);
  ClearScreen();
  MoveCursor(20, 5);
  SetTextColor(7);
  WriteChar(FullBlock);
  EmulatorPtr e = NewEmulator();
  Frames frames;
  frames.Send(*e);
  SetTextColor(0);
  MoveCursor(10, 5);
  WriteText(StrOf("x y"));
  MoveCursor(10, 5);
  WriteChar('X');
  MoveCursor(12, 5);
  WriteChar('Y');
  MoveCursor(21, 5);
  WriteChar('Z');
  MoveCursor(19, 5);
  WriteChar('W');
  std::string frame(frames.Buffer.data(), static_cast<size_t>(frames.Send(*e)));
  EXPECT_NE(frame.find("X Y"), std::string::npos) << frame;
  EXPECT_NE(frame.find("W\x1b[CZ"), std::string::npos) << frame;
  ExpectEmulatorShowsConsole(*e);
}

// ---- The view -------------------------------------------------------------------------------

namespace {

// Every cell a glyph of its own place, in colours of its own.
void PutPattern() {
  SetTextMode(TextMode80x50);
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column <= 80; ++column)
      Put(column, row, static_cast<uint8_t>('0' + (column + row) % 64), column % 16, row % 8,
          false);
}

// The emulator, a window of view.Columns x view.Rows, shows the screen's cells of the view.
void ExpectWindowShowsView(const Emulator& e, const ScreenView& view) {
  for (int row = 1; row <= view.Rows; ++row)
    for (int column = 1; column <= view.Columns; ++column) {
      Cell want = Seen(ScreenCell(view.Left + column, view.Top + row));
      ASSERT_EQ(Describe(Seen(ShownCell(e, column, row))), Describe(want))
          << "window cell " << column << "," << row;
    }
}

}  // namespace

TEST(Presenter, AViewShowsItsPartOfTheScreenAndOnlyItsChanges) {
  PutPattern();
  SetCursorShape(CursorHiddenLine);
  ScreenView view{10, 20, 60, 20};
  EmulatorPtr e = NewEmulator(60, 20);
  Frames frames;
  frames.Presenter.View = view;
  frames.Send(*e);
  ExpectWindowShowsView(*e, view);
  EXPECT_FALSE(FramePending(frames.Presenter, Grid()));

  // A change out of view sends nothing; one in view sends that cell.
  Put(5, 5, 'A', 4, 1, false);
  Put(75, 45, 'A', 4, 1, false);
  EXPECT_EQ(frames.Send(*e), 0);
  Put(11, 21, 'B', 4, 1, false);
  int length = frames.Send(*e);
  EXPECT_GT(length, 0);
  EXPECT_LT(length, 30);
  ExpectWindowShowsView(*e, view);

  // Scrolled, the view is drawn whole.
  view = ScreenView{20, 30, 60, 20};
  frames.Presenter.View = view;
  EXPECT_TRUE(FramePending(frames.Presenter, Grid()));
  EXPECT_GT(frames.Send(*e), 60 * 20);
  ExpectWindowShowsView(*e, view);
  EXPECT_FALSE(FramePending(frames.Presenter, Grid()));
}

// A view beyond the screen (a mode with fewer rows) shows the part that is on it.
TEST(Presenter, AViewIsHeldOnTheScreen) {
  SetTextMode(TextMode80x25);
  WriteText(StrOf("Error"));
  EmulatorPtr e = NewEmulator(60, 20);
  Frames frames;
  frames.Presenter.View = ScreenView{40, 30, 60, 20};
  frames.Send(*e);
  ExpectWindowShowsView(*e, ScreenView{20, 5, 60, 20});
}

TEST(Presenter, TheCursorShowsOnlyInViewAtItsPlaceThere) {
  SetTextMode(TextMode80x50);
  MoveCursor(15, 25);
  EmulatorPtr e = NewEmulator(60, 20);
  Frames frames;
  frames.Presenter.View = ScreenView{10, 20, 60, 20};
  frames.Send(*e);
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(e->Term), &cursor);
  EXPECT_EQ(cursor.col, 4);
  EXPECT_EQ(cursor.row, 4);
  EXPECT_TRUE(e->CursorVisible);

  // Out of view it is hidden, and stays so without a frame on every look.
  MoveCursor(5, 5);
  EXPECT_TRUE(FramePending(frames.Presenter, Grid()));
  frames.Send(*e);
  EXPECT_FALSE(e->CursorVisible);
  EXPECT_FALSE(FramePending(frames.Presenter, Grid()));
  MoveCursor(70, 39);
  frames.Send(*e);
  vterm_state_get_cursorpos(vterm_obtain_state(e->Term), &cursor);
  EXPECT_EQ(cursor.col, 59);
  EXPECT_EQ(cursor.row, 18);
  EXPECT_TRUE(e->CursorVisible);
}
