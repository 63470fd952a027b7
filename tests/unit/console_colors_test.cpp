// SPDX-License-Identifier: MIT
// The frames for the Linux console (TERM=linux) read back by the kernel console's own rules
// (tests/harness/kernel_console.h), compared cell by cell with the attribute bytes the DOS
// screen held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/console/console.h"
#include "device/terminal/grid.h"
#include "device/terminal/presenter.h"
#include "device/text/cp437.h"
#include "screen/main_screen.h"
#include "shell/help_about.h"
#include "tests/harness/kernel_console.h"
#include "widgets/dialogs.h"

namespace {

using kernel_console::KernelConsole;
using kernel_console::VgaCell;

// The code page 437 code the console's default font shows for a character.
int GlyphOf(uint32_t codePoint) {
  int glyph = Cp437OfUnicode(codePoint);
  for (int code = 1; code < 32 && glyph < 0; ++code)
    if (Cp437Unicode[code] == codePoint) glyph = code;
  if (codePoint == Cp437Unicode[127]) glyph = 127;
  return glyph;
}

// What the eye sees of a glyph on an attribute byte. A full block shows its ink; a blank, and a
// glyph in its paper's colour, only the paper, with the top bit, which shows as blinking or as
// a bright paper as the display has it.
std::string Seen(int glyph, uint8_t attribute) {
  int ink = attribute & 0x0F;
  int paper = (attribute >> 4) & 0x07;
  bool top = (attribute & 0x80) != 0;
  if (glyph == 0xDB && !top) return "solid " + std::to_string(ink);
  if (glyph == ' ' || glyph == 0 || glyph == 0xFF || (ink == paper && !top))
    return "solid " + std::to_string(paper) + (top ? " top bit" : "");
  return "glyph " + std::to_string(glyph) + " ink " + std::to_string(ink) + " paper " +
         std::to_string(paper) + (top ? " top bit" : "");
}

// The DOS screen's attribute byte of a console cell.
uint8_t AttributeOf(const Cell& cell) {
  return static_cast<uint8_t>(cell.Ink | (cell.Paper << 4) | (cell.Blink ? 0x80 : 0));
}

void ExpectConsoleShowsScreen(const KernelConsole& console) {
  EXPECT_EQ(console.Faults, "");
  int wrong = 0;
  for (int row = 1; row <= ScreenRows(); ++row)
    for (int column = 1; column <= ScreenColumns(); ++column) {
      Cell want = ScreenCell(column, row);
      const VgaCell& got = console.Cells[static_cast<size_t>((row - 1) * 80 + column - 1)];
      std::string seen = Seen(GlyphOf(got.CodePoint), got.Attribute);
      std::string meant = Seen(want.Glyph, AttributeOf(want));
      if (seen != meant && ++wrong <= 5)
        ADD_FAILURE() << "at " << column << "," << row << ": " << seen << ", meant " << meant;
    }
  EXPECT_EQ(wrong, 0) << "cells that differ";
}

struct ConsoleFrames {
  PresenterState Presenter{};
  std::vector<char> Buffer = std::vector<char>(FrameCapacity);
  KernelConsole Shown;

  ConsoleFrames() { Presenter.ConsoleColors = true; }

  std::string Send() {
    std::string frame(Buffer.data(), static_cast<size_t>(RenderFrame(
                                         Presenter, Grid(), Buffer.data(), FrameCapacity)));
    Shown.Feed(frame);
    return frame;
  }
};

}  // namespace

// The whole main screen, Help opened over it and closed again: each frame builds on the
// console's state the one before left, intensity and all.
TEST(ConsoleColors, TheMainScreenAndHelpReadAsTheKernelReadsThem) {
  BuildMainScreen();
  ConsoleFrames frames;
  frames.Send();
  SCOPED_TRACE("the main screen");
  ExpectConsoleShowsScreen(frames.Shown);

  DialogBox box{22, 11, 34, 26, 14, 7};
  PushButton ok{};
  DrawDialogFrame(box, ok, " Help");
  DrawHelpContent(box);
  frames.Send();
  SCOPED_TRACE("Help open");
  ExpectConsoleShowsScreen(frames.Shown);

  ClearScreen();
  RedrawMainScreen();
  frames.Send();
  SCOPED_TRACE("Help closed");
  ExpectConsoleShowsScreen(frames.Shown);
}

// Every ink on every paper, steady and blinking, as a letter, a blank and a full block, in an
// order that passes from each ink to every other: bright to dark and back.
TEST(ConsoleColors, EveryColourPairInEveryOrder) {
  SetTextMode(TextMode80x50);
  int i = 0;
  for (int blink = 0; blink < 2; ++blink)
    for (int paper = 0; paper < 8; ++paper)
      for (int from = 0; from < 16; ++from)
        for (int to : {from, (from + 7) % 16, 15 - from}) {
          int row = 1 + i / 80;
          int column = 1 + i % 80;
          ++i;
          if (row > 48) break;
          MoveCursor(column, row);
          SetBackground(paper);
          SetTextColor(to + (blink != 0 ? 16 : 0));
          WriteChar(static_cast<uint8_t>(row % 3 == 0 ? 0xDB : row % 3 == 1 ? 'A' + to : ' '));
        }
  ConsoleFrames frames;
  frames.Presenter.TrueColor = true;  // COLORTERM says so: the console would cut it down
  std::string frame = frames.Send();
  ExpectConsoleShowsScreen(frames.Shown);
  EXPECT_NE(frame.find("\x1b[1;"), std::string::npos) << "bright inks by the intensity";
  EXPECT_NE(frame.find("22;3"), std::string::npos) << "and back by clearing it";
}

// A bright block keeps its glyph, which the console draws in the bright ink; a dark one goes as
// a blank on its colour.
TEST(ConsoleColors, BrightBlocksKeepTheirGlyph) {
  SetTextMode(TextMode80x25);
  for (int ink = 0; ink < 16; ++ink) {
    MoveCursor(1 + ink, 1);
    SetBackground(3);
    SetTextColor(ink);
    WriteChar(0xDB);
  }
  ConsoleFrames frames;
  frames.Send();
  ExpectConsoleShowsScreen(frames.Shown);
  for (int ink = 0; ink < 16; ++ink) {
    const VgaCell& cell = frames.Shown.Cells[static_cast<size_t>(ink)];
    EXPECT_EQ(GlyphOf(cell.CodePoint), ink < 8 ? ' ' : 0xDB) << "ink " << ink;
    EXPECT_EQ(ink < 8 ? cell.Attribute >> 4 : cell.Attribute & 0x0F, ink);
  }
}

// The screen left behind at the end, in the console's codes too.
TEST(ConsoleColors, TheFinalScreenReadsAsTheKernelReadsIt) {
  SetTextMode(TextMode80x25);
  const int inks[] = {15, 13, 11, 9, 10, 12, 11, 7, 3};
  for (int row = 1; row <= 9; ++row) {
    MoveCursor(10, row);
    SetTextColor(inks[row - 1]);
    WriteText(StrOf("line of text"));
  }
  PresenterState presenter{};
  presenter.ConsoleColors = true;
  std::vector<char> buffer(FrameCapacity);
  std::string text(buffer.data(), static_cast<size_t>(RenderScreenText(
                                      Grid(), true, presenter, buffer.data(), FrameCapacity)));
  KernelConsole shown;
  std::string lines;
  for (char c : text)
    lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  shown.Feed(lines);
  ExpectConsoleShowsScreen(shown);
}
