// SPDX-License-Identifier: MIT
// The Linux console's reading of a stream, for the tests: a small interpreter with the
// kernel console's SGR handling (the intensity that a bright code or SGR 1 sets and only SGR 0
// or 22 clear, the eight colours, the blink attribute as the top bit of the cell's attribute
// byte), cursor moves and the whole-screen erase, giving the screen buffer as /dev/vcsa shows
// it. Private modes and other sequences are passed over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kernel_console {

// The kernel's colour table: SGR colour n is VGA colour ColorTable[n].
constexpr uint8_t ColorTable[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t DefaultColor = 0x07;  // light grey on black, as the console starts

// A cell of the console's screen buffer: the character (as the program sent it, before the
// console's font mapping) and the attribute byte, as /dev/vcsa shows it.
struct VgaCell {
  uint32_t CodePoint;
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
    Cells[static_cast<size_t>(Row * 80 + Column)] = VgaCell{codePoint, Attribute()};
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

}  // namespace kernel_console
