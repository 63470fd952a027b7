// The frames for the Linux console (TERM=linux) read back by the kernel console's own rules: a
// small interpreter of what the program sends, with the console's SGR handling (the intensity
// that a bright code or SGR 1 sets and only SGR 0 or 22 clears, the eight colours, the blink
// attribute as the top bit of the cell's attribute byte), compared cell by cell with the
// attribute bytes the DOS screen held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/console.h"
#include "device/console_state.h"
#include "device/cp437.h"
#include "device/presenter.h"
#include "shell/main_screen.h"
#include "widgets/dialogs.h"

namespace {

// The kernel's colour table: SGR colour n is VGA colour ColorTable[n].
constexpr uint8_t ColorTable[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t DefaultColor = 0x07;  // light grey on black, as the console starts

struct VgaCell {
  int Glyph;  // code page 437, -1 for a character it lacks
  uint8_t Attribute;
};

// The console's state as its SGR handling keeps it (the colour byte and the attributes) and
// the screen buffer as /dev/vcsa shows it.
struct KernelConsole {
  std::vector<VgaCell> Cells = std::vector<VgaCell>(80 * 50, VgaCell{' ', DefaultColor});
  int Column = 0;
  int Row = 0;
  uint8_t Color = DefaultColor;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  std::string Faults;  // codes this reading leaves out

  // build_attr() of a colour console: reverse swaps the colours, the blink and the intensity
  // flip the top bits.
  uint8_t Attribute() const {
    uint8_t a = Color;
    if (Reverse) a = static_cast<uint8_t>((a & 0x88) | (((a >> 4) | (a << 4)) & 0x77));
    if (Blink) a ^= 0x80;
    if (Bold) a ^= 0x08;
    return a;
  }

  void Sgr(const std::vector<int>& codes) {
    for (int code : codes) {
      if (code == 0) {
        Color = DefaultColor;
        Bold = Blink = Reverse = false;
      } else if (code == 1) {
        Bold = true;
      } else if (code == 22) {
        Bold = false;
      } else if (code == 5 || code == 25) {
        Blink = code == 5;
      } else if (code == 7 || code == 27) {
        Reverse = code == 7;
      } else if (code >= 30 && code <= 37) {
        Color = static_cast<uint8_t>((Color & 0xF0) | ColorTable[code - 30]);
      } else if (code == 39) {
        Color = static_cast<uint8_t>((Color & 0xF0) | (DefaultColor & 0x0F));
      } else if (code >= 40 && code <= 47) {
        Color = static_cast<uint8_t>((Color & 0x0F) | (ColorTable[code - 40] << 4));
      } else if (code == 49) {
        Color = static_cast<uint8_t>((Color & 0x0F) | (DefaultColor & 0xF0));
      } else if (code >= 90 && code <= 97) {
        Bold = true;  // for good: later inks 30-37 stay bright
        Color = static_cast<uint8_t>((Color & 0xF0) | ColorTable[code - 90]);
      } else if (code >= 100 && code <= 107) {
        Color = static_cast<uint8_t>((Color & 0x0F) | (ColorTable[code - 100] << 4));
      } else {
        Faults += "SGR " + std::to_string(code) + "; ";  // 38 and 48 are cut down to 16
      }
    }
  }

  void Csi(char final, bool isPrivate, const std::vector<int>& params) {
    if (isPrivate) return;  // modes: the cursor, wrapping, the screens
    if (final == 'm') Sgr(params.empty() ? std::vector<int>{0} : params);
    if (final == 'C') Column += params.empty() || params[0] == 0 ? 1 : params[0];
    if (final == 'H') {
      Row = (params.size() > 0 && params[0] > 0 ? params[0] : 1) - 1;
      Column = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
    }
    if (final == 'J' && params.size() == 1 && params[0] == 2) {
      // The erase character: the colours and the blink, normal intensity.
      bool bold = Bold;
      Bold = false;
      for (VgaCell& cell : Cells)
        cell = VgaCell{' ', Attribute()};
      Bold = bold;
    }
  }

  void Put(uint32_t codePoint) {
    int glyph = Cp437OfUnicode(codePoint);
    for (int code = 1; code < 32 && glyph < 0; ++code)
      if (Cp437Unicode[code] == codePoint) glyph = code;
    if (codePoint == Cp437Unicode[127]) glyph = 127;
    Cells[static_cast<size_t>(Row * 80 + Column)] = VgaCell{glyph, Attribute()};
    if (Column < 79) Column++;  // wrapping is off
  }

  // Returns the bytes used by the sequence at text[at] (an ESC).
  size_t Escape(const std::string& text, size_t at) {
    if (at + 1 >= text.size() || text[at + 1] != '[') return 2;
    size_t i = at + 2;
    bool isPrivate = i < text.size() && text[i] == '?';
    if (isPrivate) ++i;
    std::vector<int> params;
    int value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        params.push_back(value);
        value = 0;
        any = false;
      } else {
        if (any || !params.empty()) params.push_back(value);
        Csi(c, isPrivate, params);
        return i + 1 - at;
      }
    }
    return text.size() - at;
  }

  void Feed(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
      auto byte = static_cast<uint8_t>(text[at]);
      if (byte == 0x1B) {
        at += Escape(text, at);
      } else if (byte < 0x20) {
        if (byte == '\r') Column = 0;
        if (byte == '\b' && Column > 0) Column--;
        if (byte == '\n') Row++;
        at++;
      } else if (byte < 0x80) {
        Put(byte);
        at++;
      } else {
        int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        uint32_t codePoint = byte & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
          codePoint = (codePoint << 6) | (static_cast<uint8_t>(text[at + k]) & 0x3F);
        Put(codePoint);
        at += static_cast<size_t>(length);
      }
    }
  }
};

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
      std::string seen = Seen(got.Glyph, got.Attribute);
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
                                         Presenter, Console, Buffer.data(), FrameCapacity)));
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
    EXPECT_EQ(cell.Glyph, ink < 8 ? ' ' : 0xDB) << "ink " << ink;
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
                                      Console, true, presenter, buffer.data(), FrameCapacity)));
  KernelConsole shown;
  std::string lines;
  for (char c : text)
    lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  shown.Feed(lines);
  ExpectConsoleShowsScreen(shown);
}
