// SPDX-License-Identifier: MIT
// The end-to-end harness.
//
//   Code page 437      the harness's own glyph table
//   Colours            terminal colours back to DOS colour numbers
//   Screen grids       cells, rows and text
//   Output stream      private modes, mouse reports, escaping for messages
//   Processes          environment, argument lists, exit status
//   PtySession         the program in a pty, read through libvterm
//   RunRedirected      the program without a terminal of its own
#include "tests/harness/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

// Runs a program under test in a pseudo-terminal or with its streams redirected, and turns what it
// prints into values a test can compare. Bytes read from the terminal go into a raw log and, cut
// at whole sequences, into a libvterm emulator; its cells are then read back as code page 437
// glyphs and DOS colour numbers. Typed keys, mouse reports and the emulator's own answers share
// one outgoing queue, which is emptied by the same routine that reads. New output therefore
// reaches the screen only while a call that reads is running, and the waiting calls are loops
// around that routine.
extern char** environ;

namespace e2e {

// ---------------------------------------------------------------------------------------------
// Code page 437

namespace {

// Code 0 shows as a blank; 1-31 and 127 are the picture glyphs.
constexpr uint16_t Cp437Table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Other Unicode characters in common use for the same glyphs.
struct Alias {
  uint32_t CodePoint;
  int Code;
};
constexpr Alias Cp437Aliases[] = {
    {0x03B2, 0xE1}, {0x2126, 0xEA}, {0x00F0, 0xEB}, {0x03D5, 0xED}, {0x2205, 0xED}, {0x2300, 0xED},
    {0x00F8, 0xED}, {0x2208, 0xEE}, {0x20AC, 0xEE}, {0x2211, 0xE4}, {0x00A6, 0x7C}, {0x2713, 0xFB},
};

}  // namespace

// A code outside 0 to 255 gives 0, and code 0 gives a space, so going there and back through
// Cp437OfUnicode turns both into 32.
uint32_t UnicodeOfCp437(int code) {
  if (code < 0 || code > 255) return 0;
  return Cp437Table[code];
}

// The table is searched before the aliases, so an exact glyph wins over a lookalike. U+03B2, the
// Greek beta, is not in the table and comes out of the aliases as 0xE1, the code of the sharp s. A
// character found in neither gives -1.
int Cp437OfUnicode(uint32_t codePoint) {
  // Code point 0 is what the emulator reports for a cell nothing was written to. It has to count
  // as a blank here, since the searches below would give -1 for it.
  if (codePoint == 0 || codePoint == 0x20) return 32;
  // Starts at 1 because entry 0 is a second space, and a space must read as 32.
  for (int code = 1; code < 256; ++code) {
    if (Cp437Table[code] == codePoint) return code;
  }
  for (const Alias& alias : Cp437Aliases) {
    if (alias.CodePoint == codePoint) return alias.Code;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {

// ANSI numbers red, green, blue from the low bit; DOS blue, green, red.
constexpr int DosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
  uint8_t R, G, B;
};

// Indexed by DOS colour number. Entry 6 is the exception to the regular pattern: its green is
// 0x55, not 0xAA, which makes it brown. DosColorOf compares for equality, so a shade that is off
// by one matches nothing.
constexpr Rgb VgaColors[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// What the terminal's default colours are read as. CellOf keeps separate flags for them, so a cell
// in default ink can still be told from one set to colour 7.
constexpr int StartupInk = 7;
constexpr int StartupPaper = 0;

// Gives the DOS number of a terminal colour, or -1 when it is none of the sixteen. ANSI 1, red,
// becomes 4, and its bright form 9 becomes 8 + 4 = 12. Palette entries from 16 up give -1 even
// where their shade would match.
int DosColorOf(const VTermColor& color, bool background) {
  // The defaults are asked about first: libvterm marks them with a flag on top of an ordinary
  // indexed or RGB colour, so the tests further down would accept them as well.
  if (!background && VTERM_COLOR_IS_DEFAULT_FG(&color)) return StartupInk;
  if (background && VTERM_COLOR_IS_DEFAULT_BG(&color)) return StartupPaper;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    int index = color.indexed.idx;
    if (index < 8) return DosOfAnsi[index];
    if (index < 16) return 8 + DosOfAnsi[index - 8];
    return -1;
  }
  for (int dos = 0; dos < 16; ++dos) {
    const Rgb& vga = VgaColors[dos];
    if (color.rgb.red == vga.R && color.rgb.green == vga.G && color.rgb.blue == vga.B) {
      return dos;
    }
  }
  return -1;
}

// Translates one emulator cell into the form the tests compare, with reverse video already applied
// and a painted blank turned into a full block. PtySession::Cell and the scrollback hook both go
// through here, so both see the same glyphs.
ScreenCell CellOf(const VTermScreenCell& cell) {
  ScreenCell out;
  out.CodePoint = cell.chars[0];
  // Two kinds of cell have no single glyph and get -1: the right half of a double-width character,
  // which libvterm marks with 0xFFFFFFFF, and a character with combining marks, whose second entry
  // is not 0.
  bool single = cell.chars[0] != 0xFFFFFFFFu && (cell.chars[0] == 0 || cell.chars[1] == 0);
  out.Glyph = single ? Cp437OfUnicode(cell.chars[0]) : -1;
  out.Ink = DosColorOf(cell.fg, false);
  out.Paper = DosColorOf(cell.bg, true);
  out.DefaultInk = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
  out.DefaultPaper = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  // Swapped here so that Ink and Paper are the colours as seen. The default flags travel with
  // them: after the swap, DefaultInk means that the ink is the terminal's default background.
  if (cell.attrs.reverse) {
    std::swap(out.Ink, out.Paper);
    std::swap(out.DefaultInk, out.DefaultPaper);
  }
  out.Blink = cell.attrs.blink != 0;
  bool blank = out.Glyph == 32;
  // A blank with untouched ink on a set background is an area of plain colour, and is reported as
  // a full block in that colour. On ANSI background 4 the paper is DOS 1, so the cell becomes
  // glyph 219, ink 1, paper -1, Solid. A blank whose ink was also set stays glyph 32, and a
  // background outside the sixteen colours leaves the cell alone.
  if (blank && out.DefaultInk && !out.DefaultPaper && !out.Blink && !cell.attrs.reverse &&
      out.Paper >= 0) {
    out.Glyph = 219;
    out.CodePoint = UnicodeOfCp437(219);
    out.Ink = out.Paper;
    out.Paper = -1;
    out.DefaultInk = false;
    out.Solid = true;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Screen grids

bool InkShows(const ScreenCell& cell) {
  if (cell.Solid) return true;
  // Codes 32 and 255 (the no-break space) draw nothing, and ink on paper of its own colour cannot
  // be seen. A glyph of -1 still counts as showing when the colours differ.
  return cell.Glyph != 32 && cell.Glyph != 255 && cell.Ink != cell.Paper;
}

// Describes a cell by what the eye sees, so that different ways to paint one thing compare equal:
// a Solid cell of ink 1 and a blank on paper 1 both read "colour 1". Ink and blinking are left out
// where no ink shows.
std::string LookOf(const ScreenCell& cell) {
  if (cell.Solid) return "colour " + std::to_string(cell.Ink);
  if (!InkShows(cell)) return "colour " + std::to_string(cell.Paper);
  return "glyph " + std::to_string(cell.Glyph) + " ink " + std::to_string(cell.Ink) + " paper " +
         std::to_string(cell.Paper) + (cell.Blink ? " blinking" : "");
}

bool TextLooksAt(const ScreenGrid& screen, int column, int row, std::string_view text, int paper,
                 int length) {
  // Positions past the end of the text, and spaces within it, must look like plain paper. Other
  // characters are compared by glyph alone, without their colours. Text longer than the length is
  // compared only up to it.
  const std::string plain = "colour " + std::to_string(paper);
  for (int i = 0; i < length; ++i) {
    ScreenCell cell = screen.Cell(column + i, row);
    char want = i < static_cast<int>(text.size()) ? text[static_cast<size_t>(i)] : ' ';
    // The text holds code page 437 bytes; without the cast, codes above 127 would turn negative
    // where char is signed and match no glyph.
    bool same = want == ' ' ? LookOf(cell) == plain : cell.Glyph == static_cast<uint8_t>(want);
    if (!same) return false;
  }
  return true;
}

// Columns and rows count from 1 and the cells lie row by row: in a grid 80 wide, column 3 of row 2
// is index 82. A place outside the grid gives an empty ScreenCell, so callers may run over the
// edge.
ScreenCell ScreenGrid::Cell(int column, int row) const {
  if (column < 1 || column > Columns || row < 1 || row > Rows) return ScreenCell{};
  return Cells[static_cast<size_t>((row - 1) * Columns + (column - 1))];
}

// One byte per cell, the glyph's code page 437 code, so the result is exactly as long as asked. A
// cell without a single glyph shows as '?'.
std::string ScreenGrid::TextAt(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) {
    int glyph = Cell(column + i, row).Glyph;
    text += glyph < 0 ? '?' : static_cast<char>(glyph);
  }
  return text;
}

std::string ScreenGrid::RowText(int row) const {
  std::string text = TextAt(1, row, Columns);
  // On a row of blanks nothing is found and npos + 1 wraps to 0, so the whole string goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenGrid::Text() const {
  std::string text;
  for (int row = 1; row <= Rows; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    text += number + RowText(row) + "\n";
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Output stream

namespace {

// A private-mode sequence: CSI ? n ; ... h or l, at start.
struct ModeSequence {
  size_t Start = 0;
  size_t End = 0;  // one past the final byte
  // The numbers in the order written; an empty parameter, as between two semicolons, is passed
  // over.
  std::vector<int> Modes;
  bool Set = false;
  // True only for a sequence that is complete and ends in h or l; the other fields mean something
  // to the callers only then.
  bool Valid = false;
};

// Reads the sequence at start, which must lie within the stream. For ESC [ ? 1049 ; 25 h at 0 it
// gives the modes 1049 and 25, Set, and End 11. The first byte that is neither a digit nor a
// semicolon ends the sequence; if the stream stops before one, Valid stays false and End stays 0.
ModeSequence ParseModeSequence(std::string_view stream, size_t start) {
  ModeSequence seq;
  seq.Start = start;
  if (stream.substr(start, 3) != "\x1b[?") return seq;
  int number = 0;
  bool digits = false;
  for (size_t i = start + 3; i < stream.size(); ++i) {
    char c = stream[i];
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      if (digits) seq.Modes.push_back(number);
      number = 0;
      digits = false;
    } else {
      if (digits) seq.Modes.push_back(number);
      seq.End = i + 1;
      seq.Set = c == 'h';
      seq.Valid = c == 'h' || c == 'l';
      return seq;
    }
  }
  return seq;
}

bool NamesAltScreen(const ModeSequence& seq) {
  if (!seq.Valid) return false;
  for (int mode : seq.Modes) {
    // Three ways to ask for the alternate screen. One is enough even among other modes, as in ESC
    // [ ? 25 ; 1049 h.
    if (mode == 1049 || mode == 1047 || mode == 47) return true;
  }
  return false;
}

bool LeavesAltScreen(const ModeSequence& seq) {
  return NamesAltScreen(seq) && !seq.Set;
}

// Bytes up to an escape sequence still being written stay back, so that no sequence is
// looked at in halves.
size_t CompletePrefix(std::string_view bytes) {
  // Looking at the last escape is enough, because whatever comes before it can no longer grow. In
  // "ab" ESC "[3" the answer is 2, and once the "m" arrives it is 6, the full length.
  size_t esc = bytes.rfind('\x1b');
  if (esc == std::string_view::npos) return bytes.size();
  if (esc + 1 == bytes.size()) return esc;
  // Sequences of other kinds pass as soon as their second byte is there. FeedHeld looks only for
  // those starting with ESC [, and the emulator keeps its own place in the rest between writes.
  if (bytes[esc + 1] != '[') return bytes.size();
  for (size_t i = esc + 2; i < bytes.size(); ++i) {
    // 0x40 to 0x7E are the bytes that can end such a sequence; digits, semicolons and '?' lie
    // below them.
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return bytes.size();
  }
  return esc;
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  // Read as unsigned so that UTF-8 bytes, from 0x80 up, pass through unchanged; as negative
  // numbers they would fall under the control characters.
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c == '\n') {
      // The line break is both spelled out and kept, so a long message still breaks where the
      // output did.
      out += "\\n\n";
    } else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Button numbers of the xterm mouse protocols. 3 stands for no button, and the wheel directions
// start at 64. The report builders add motion and modifiers on top.
int MouseButtonCode(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return 0;
    case MouseButton::Middle:
      return 1;
    case MouseButton::Right:
      return 2;
    case MouseButton::None:
      return 3;
    case MouseButton::WheelUp:
      return 64;
    case MouseButton::WheelDown:
      return 65;
  }
  return 3;
}

}  // namespace

// Replays the stream to find a private mode's state at its end: the last valid sequence that names
// the mode decides On, while EverSet and EverReset remember both directions. After ESC [ ? 25 l
// and then ESC [ ? 25 h, mode 25 is on and both flags are true.
ModeState PrivateModeIn(std::string_view stream, int mode) {
  ModeState state;
  for (size_t at = stream.find("\x1b[?"); at != std::string_view::npos;
       at = stream.find("\x1b[?", at + 1)) {
    ModeSequence seq = ParseModeSequence(stream, at);
    if (!seq.Valid) continue;
    if (std::find(seq.Modes.begin(), seq.Modes.end(), mode) == seq.Modes.end()) continue;
    state.On = seq.Set;
    (seq.Set ? state.EverSet : state.EverReset) = true;
  }
  return state;
}

std::string SgrMouseReport(MouseAction action, MouseButton button, int column, int row,
                           int modifiers) {
  // The modifiers are added as given, so they must already be the protocol's bits: 4 for Shift, 8
  // for Alt, 16 for Ctrl. Dragging with the left button to column 10, row 5 gives 0 + 32 and the
  // report ESC [ < 32 ; 10 ; 5 M. A release keeps its button number and differs in the final m.
  int code = MouseButtonCode(button) + modifiers + (action == MouseAction::Motion ? 32 : 0);
  char report[48];
  std::snprintf(report, sizeof report, "\x1b[<%d;%d;%d%c", code, column, row,
                action == MouseAction::Release ? 'm' : 'M');
  return report;
}

std::string X10MouseReport(MouseAction action, MouseButton button, int column, int row) {
  // This older form has no separate ending for a release: code 3 says that some button went up,
  // not which one.
  int code = action == MouseAction::Release ? 3 : MouseButtonCode(button);
  if (action == MouseAction::Motion) code += 32;
  std::string report = "\x1b[M";
  report += static_cast<char>(32 + code);
  // Each value travels as one byte with 32 added, so 223 is the largest position that fits (32 +
  // 223 = 255); anything beyond is sent as 223. A left press at 1,1 ends in the bytes 32, 33, 33.
  report += static_cast<char>(32 + std::clamp(column, 1, 223));
  report += static_cast<char>(32 + std::clamp(row, 1, 223));
  return report;
}

// ---------------------------------------------------------------------------------------------
// Processes

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down, so less than a millisecond counts as time over. It stops at 0 because poll takes a
// negative timeout as a wait without end.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

std::string NameOf(const std::string& entry) {
  return entry.substr(0, entry.find('='));
}

// The test's own environment with the terminal's description replaced: TERM and COLORTERM as
// asked, no COLUMNS or LINES to contradict the pty's size.
std::vector<std::string> EnvironmentFor(const RunOptions& options) {
  // Variables named in the options are dropped from the inherited set too. Left in, the old value
  // would stand ahead of the new one, and getenv commonly returns the first it meets.
  std::vector<std::string> dropped = {"TERM", "COLORTERM", "COLUMNS", "LINES"};
  for (const std::string& entry : options.Env)
    dropped.push_back(NameOf(entry));
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (std::find(dropped.begin(), dropped.end(), NameOf(text)) == dropped.end()) {
      env.push_back(text);
    }
  }
  // An empty Term or ColorTerm leaves the variable out altogether, which is how a test runs the
  // program without one.
  if (!options.Term.empty()) env.push_back("TERM=" + options.Term);
  if (!options.ColorTerm.empty()) env.push_back("COLORTERM=" + options.ColorTerm);
  for (const std::string& entry : options.Env)
    env.push_back(entry);
  return env;
}

// Argument and environment arrays built before fork, so the child only calls exec.
struct ExecPlan {
  std::string Program;
  std::string Directory;
  // Owns the text that Argv and Envp point into. Once they are filled, adding a string or copying
  // the plan would leave them pointing at the wrong memory.
  std::vector<std::string> Strings;
  std::vector<char*> Argv;
  std::vector<char*> Envp;
};

// Fills an empty plan. Every string goes in before the first pointer is taken, because a growing
// vector moves its strings.
void MakeExecPlan(ExecPlan& plan, const RunOptions& options) {
  plan.Program = options.Program.empty() ? ProgramPath() : options.Program;
  plan.Directory = options.WorkingDirectory;
  std::vector<std::string> env = EnvironmentFor(options);
  plan.Strings.push_back(plan.Program);
  plan.Strings.insert(plan.Strings.end(), options.Args.begin(), options.Args.end());
  plan.Strings.insert(plan.Strings.end(), env.begin(), env.end());
  size_t argc = 1 + options.Args.size();
  // The first strings are the program and its arguments, the rest the environment: with two
  // arguments argc is 3, so strings 0 to 2 go to Argv and those from 3 on to Envp.
  for (size_t i = 0; i < plan.Strings.size(); ++i) {
    (i < argc ? plan.Argv : plan.Envp).push_back(plan.Strings[i].data());
  }
  plan.Argv.push_back(nullptr);
  plan.Envp.push_back(nullptr);
}

// In the child: the program starts with default signal handling whatever the test set, or
// whoever started the test (a shell ignores SIGINT and SIGQUIT in what it runs in the
// background, and the program keeps a break signal that it finds ignored).
[[noreturn]] void Exec(const ExecPlan& plan) {
  // A blocked signal stays blocked across execve, just as an ignored one stays ignored, so both
  // the mask and the dispositions are put back.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal = 1; signal < 32; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) std::signal(signal, SIG_DFL);
  }
  // execve returns only when it fails, so a missing directory and a program that cannot be run end
  // in the same message.
  if (plan.Directory.empty() || chdir(plan.Directory.c_str()) == 0)
    execve(plan.Program.c_str(), plan.Argv.data(), plan.Envp.data());
  static const char message[] = "harness: cannot run the program\n";
  ssize_t ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  // _exit rather than exit: this is still a copy of the test process, and exit would run its
  // handlers and write out its buffered output a second time.
  _exit(127);
}

// The test writes into pipes whose reader may be gone; that must end a write, not the test.
void IgnoreBrokenPipes() {
  // Holds for the whole test process from then on; Exec undoes it in the child.
  std::signal(SIGPIPE, SIG_IGN);
}

void SetNonBlocking(int fd) {
  // The flag belongs to the open file and not to the descriptor, so a duplicate shares it. The
  // callers set it only on the test's ends, which leaves the program's own streams blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
void SetCloseOnExec(int fd) {
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

std::string ProgramPath() {
  // The environment variable, when set and not empty, takes the place of the path built in. A
  // relative path is looked up from the run's working directory, since Exec changes there first.
  const char* override = std::getenv("VELMO_UNDER_TEST");
  if (override != nullptr && *override != '\0') return override;
  return VELMO_BINARY;
}

ExitStatus StatusOf(int raw) {
  ExitStatus status;
  if (WIFEXITED(raw)) {
    status.Exited = true;
    status.Code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    status.Signaled = true;
    status.Signal = WTERMSIG(raw);
  }
  return status;
}

std::string Describe(const ExitStatus& status) {
  // Comes first because a run that RunRedirected had to kill carries both TimedOut and a signal,
  // and running out of time is the news.
  if (status.TimedOut) return "still running";
  if (status.Exited) return "exit code " + std::to_string(status.Code);
  if (status.Signaled) return "ended by signal " + std::to_string(status.Signal);
  return "not started";
}

// ---------------------------------------------------------------------------------------------
// PtySession

struct EmulatorHooks {
  // libvterm calls this while it is being fed, with its answers to the program's queries. They are
  // only queued here; FlushReplies sends them. With answers off they are dropped, and the program
  // faces a terminal that stays silent.
  static void Reply(const char* bytes, size_t length, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (session->answers_) session->replies_.append(bytes, length);
  }

  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) session->altScreen_ = value->boolean != 0;
    return 1;
  }

  // Keeps each line that scrolls off the top as code page 437 text without its trailing blanks; a
  // blank line is kept as an empty string.
  static int PushLine(int columns, const VTermScreenCell* cells, void* user) {
    std::string text;
    for (int i = 0; i < columns; ++i) {
      int glyph = CellOf(cells[i]).Glyph;
      text += glyph < 0 ? '?' : static_cast<char>(glyph);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    static_cast<PtySession*>(user)->scrollback_.push_back(text);
    return 1;
  }

  static const VTermScreenCallbacks Callbacks;
};

// Entries left at zero are callbacks libvterm does without. The table is static because libvterm
// keeps the pointer, not a copy.
const VTermScreenCallbacks EmulatorHooks::Callbacks = [] {
  VTermScreenCallbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.settermprop = &EmulatorHooks::TermProp;
  callbacks.sb_pushline = &EmulatorHooks::PushLine;
  return callbacks;
}();

PtySession::PtySession(const RunOptions& options)
    : columns_(options.Columns),
      rows_(options.Rows),
      noAltScreen_(!options.AltScreen),
      answers_(options.Answers) {
  IgnoreBrokenPipes();
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorHooks::Reply, this);
  screen_ = vterm_obtain_screen(vterm_);
  // Switched on even for a session without an alternate screen; there FeedHeld keeps the switching
  // sequences from the emulator instead.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &EmulatorHooks::Callbacks, this);
  // Comes after the callbacks are set, so that the starting state, such as a visible cursor, is
  // reported to TermProp.
  vterm_screen_reset(screen_, 1);
  state_ = vterm_obtain_state(vterm_);

  ExecPlan plan;
  MakeExecPlan(plan, options);
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The size is given at creation, so the program finds the right one in its first look and needs
  // no SIGWINCH.
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) Exec(plan);
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty failed: " << std::strerror(errno);
    return;
  }
  // ReadOutput reads until nothing is left; on a blocking descriptor its last read would hang.
  SetNonBlocking(master_);
  SetCloseOnExec(master_);
}

PtySession::~PtySession() {
  // Once the child is reaped its number may belong to another process, hence the check before the
  // kill. Waiting after it leaves no zombie behind.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

// The log gets every byte at once; the emulator may lag behind by an unfinished sequence, which
// waits in held_. A test can thus find bytes in the output that the screen does not show yet.
void PtySession::Feed(std::string_view bytes) {
  output_.append(bytes);
  held_.append(bytes);
  FeedHeld(false);
}

// Gives the emulator every complete sequence; just before a sequence that leaves the
// alternate screen, keeps a copy of it (the emulator drops it at once). A terminal without an
// alternate screen never sees such a sequence.
void PtySession::FeedHeld(bool all) {
  size_t ready = all ? held_.size() : CompletePrefix(held_);
  // A view into held_, valid until the erase at the end.
  std::string_view bytes(held_.data(), ready);
  size_t fed = 0;
  for (size_t at = bytes.find("\x1b[?"); at != std::string_view::npos;
       at = bytes.find("\x1b[?", at + 1)) {
    ModeSequence seq = ParseModeSequence(bytes, at);
    // With an alternate screen, only leaving it matters here; without one, entering is caught as
    // well.
    if (!NamesAltScreen(seq) || (!LeavesAltScreen(seq) && !noAltScreen_)) continue;
    // What precedes the sequence must be drawn first: it completes the picture about to be copied,
    // and it may be what sets altScreen_. With "AB" before ESC [ ? 1049 l, the emulator gets "AB",
    // the copy is taken, and writing resumes at 2. Without an alternate screen it resumes at 10,
    // past the 8 bytes of the sequence.
    vterm_input_write(vterm_, bytes.data() + fed, at - fed);
    fed = noAltScreen_ ? seq.End : at;
    if (altScreen_) leftAlt_ = Screen();
  }
  vterm_input_write(vterm_, bytes.data() + fed, ready - fed);
  held_.erase(0, ready);
}

// Waits once, at most timeoutMs, then takes everything there is. It may return early or with
// nothing, so callers loop and check for themselves.
void PtySession::ReadOutput(int timeoutMs) {
  if (master_ < 0 || hangup_) return;
  // Room for writing is asked about only when something waits to be sent. A terminal nearly always
  // has room, so asking each time would end every wait at once.
  pollfd watch = {master_, static_cast<short>(POLLIN | (replies_.empty() ? 0 : POLLOUT)), 0};
  if (poll(&watch, 1, timeoutMs) < 0) return;
  if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[65536];
    for (;;) {
      ssize_t count = read(master_, buffer, sizeof buffer);
      if (count > 0) {
        Feed(std::string_view(buffer, static_cast<size_t>(count)));
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) break;
      hangup_ = true;  // EIO: the program and everything it started have closed the pty
      // The rest of a cut-off sequence can no longer come, so the emulator gets what was held
      // back.
      FeedHeld(true);
      break;
    }
  }
  // Feeding the emulator may just have produced answers, and the program may be waiting for them.
  FlushReplies();
}

void PtySession::FlushReplies() {
  while (!replies_.empty() && !hangup_) {
    ssize_t count = write(master_, replies_.data(), replies_.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // full for now: the next read comes back to it
    // A write may take only part of the queue; the rest keeps its place and order.
    replies_.erase(0, static_cast<size_t>(count));
  }
}

void PtySession::WriteAll(std::string_view bytes) {
  // Goes behind answers still queued, so the program receives everything in the order it arose.
  replies_.append(bytes);
  auto deadline = Clock::now() + std::chrono::milliseconds(DefaultTimeoutMs);
  FlushReplies();
  while (!replies_.empty() && !hangup_) {
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program takes no input\n" << Diagnostics();
      return;
    }
    // Reading while waiting to write prevents a deadlock: a program stuck on writing its own
    // output would not get round to its input.
    ReadOutput(50);
  }
}

void PtySession::SendKeys(std::string_view bytes) {
  WriteAll(bytes);
}

void PtySession::SendMouse(MouseAction action, MouseButton button, int column, int row,
                           int modifiers) {
  WriteAll(SgrMouseReport(action, button, column, row, modifiers));
}

void PtySession::SendMouseX10(MouseAction action, MouseButton button, int column, int row) {
  WriteAll(X10MouseReport(action, button, column, row));
}

void PtySession::SendFocus(bool gained) {
  WriteAll(gained ? "\x1b[I" : "\x1b[O");
}

void PtySession::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  // The emulator changes size before the program hears of it, so what the program draws in
  // response lands on a grid of the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel sends SIGWINCH to the program, as a terminal window would.
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::Signal(int signal) {
  if (pid_ > 0 && !reaped_) kill(pid_, signal);
}

// The terminal's own count of input waiting to be read, asked through a short-lived descriptor
// of the program's side: a descriptor kept open would hide the program's end from the reads.
int PtySession::UnreadInput() const {
  // -1 means that the count cannot be told, which WaitForInputRead does not take for an empty
  // queue.
  if (master_ < 0 || hangup_) return -1;
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return -1;
  // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal.
  int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  int count = 0;
  int result = ioctl(fd, FIONREAD, &count);
  close(fd);
  return result == 0 ? count : -1;
}

void PtySession::Reap(bool block) {
  if (reaped_ || pid_ <= 0) return;
  int raw = 0;
  pid_t result;
  do {
    result = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  // Without blocking, 0 means that the child is still running. The status is stored once, and
  // later calls return at the top.
  if (result != pid_) return;
  reaped_ = true;
  status_ = StatusOf(raw);
}

testing::AssertionResult PtySession::WaitFor(const std::function<bool()>& condition,
                                             std::string_view what, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Reads, then asks the condition, and only then looks for the end or the deadline. Text
    // printed just before the program ended still counts, and a timeout of 0 still gives one look.
    ReadOutput(0);
    if (condition()) return testing::AssertionSuccess();
    if (hangup_ || master_ < 0) {
      Reap(false);
      return testing::AssertionFailure() << "the program ended without showing " << what << "\n"
                                         << Diagnostics();
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      return testing::AssertionFailure()
             << "not shown within " << timeoutMs << " ms: " << what << "\n"
             << Diagnostics();
    }
    // Capped at 100 ms so that a condition depending on something other than output is asked again
    // too.
    ReadOutput(std::min(left, 100));
  }
}

testing::AssertionResult PtySession::WaitForText(int column, int row, std::string_view text,
                                                 int timeoutMs) {
  std::string what = "\"" + std::string(text) + "\" at column " + std::to_string(column) +
                     ", row " + std::to_string(row);
  // Compares code page 437 bytes, so text beyond ASCII must be given in that encoding and not in
  // UTF-8.
  return WaitFor([&] { return TextAt(column, row, static_cast<int>(text.size())) == text; }, what,
                 timeoutMs);
}

testing::AssertionResult PtySession::WaitForTextAnywhere(std::string_view text, int timeoutMs) {
  return WaitFor(
      [&] {
        for (int row = 1; row <= rows_; ++row) {
          // Rows are searched one by one without trailing blanks, so text that runs over into the
          // next row is not found.
          if (RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      "\"" + std::string(text) + "\"", timeoutMs);
}

testing::AssertionResult PtySession::WaitForOutput(std::string_view bytes, int timeoutMs) {
  // Searches the output from the start of the session: bytes that were already printed satisfy the
  // wait at once.
  return WaitFor([&] { return output_.find(bytes) != std::string::npos; },
                 "the bytes " + Escaped(bytes), timeoutMs);
}

// The kernel passes written bytes on to the terminal's queue a moment later: an empty queue
// counts when it is still empty 20 ms after it was first seen so.
testing::AssertionResult PtySession::WaitForInputRead(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int emptyLooks = 0;
  for (;;) {
    ReadOutput(0);
    int unread = UnreadInput();
    // Anything but 0 starts the count over, the -1 of a failed look included.
    emptyLooks = unread == 0 ? emptyLooks + 1 : 0;
    if (emptyLooks >= 2) return testing::AssertionSuccess();
    if (hangup_ || master_ < 0) {
      Reap(false);
      return testing::AssertionFailure() << "the program ended before reading all its input\n"
                                         << Diagnostics();
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      return testing::AssertionFailure()
             << unread << " bytes sent still unread after " << timeoutMs << " ms\n"
             << Diagnostics();
    }
    if (emptyLooks == 1) {
      Pause(std::min(left, 20));
    } else {
      ReadOutput(std::min(left, 2));
    }
  }
}

void PtySession::Pause(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (int left = ms; left > 0; left = MillisecondsLeft(deadline)) {
    // After the hangup ReadOutput returns at once, and this loop would spin; an empty poll sleeps
    // instead.
    if (hangup_ || master_ < 0) {
      poll(nullptr, 0, left);
    } else {
      ReadOutput(left);
    }
  }
}

ExitStatus PtySession::WaitForExit(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Reap(false);
    // Both are needed: the exit gives the status, and the hangup says that the last output has
    // been read. If something the program started keeps the terminal open, the status is returned
    // at the deadline. A program still running then is reported, not killed.
    if (reaped_ && hangup_) return status_;
    int left = MillisecondsLeft(deadline);
    if (left == 0) {
      if (reaped_) return status_;
      ExitStatus running;
      running.TimedOut = true;
      return running;
    }
    if (hangup_) {
      poll(nullptr, 0, std::min(left, 5));  // the pty is closed; the exit itself is close
    } else {
      ReadOutput(std::min(left, 50));
    }
  }
}

ScreenCell PtySession::Cell(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return ScreenCell{};
  VTermScreenCell cell;
  std::memset(&cell, 0, sizeof cell);
  // libvterm counts rows and columns from 0, the harness from 1.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return CellOf(cell);
}

// A copy, which stays as it was while the session goes on.
ScreenGrid PtySession::Screen() const {
  ScreenGrid grid;
  grid.Columns = columns_;
  grid.Rows = rows_;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column)
      grid.Cells.push_back(Cell(column, row));
  }
  return grid;
}

std::string PtySession::RowText(int row) const {
  std::string text = TextAt(1, row, columns_);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string PtySession::TextAt(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) {
    int glyph = Cell(column + i, row).Glyph;
    text += glyph < 0 ? '?' : static_cast<char>(glyph);
  }
  return text;
}

std::string PtySession::Utf8At(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) {
    uint32_t c = Cell(column + i, row).CodePoint;
    // Empty cells and the right halves of double-width characters become spaces. Combining marks
    // are lost, since CellOf keeps only the first code point.
    if (c == 0 || c == 0xFFFFFFFFu) c = ' ';
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: the full block U+2588 becomes E2 96 88. CellOf gives
      // painted blanks this code point, so they come out as blocks here.
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

int PtySession::CursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.col + 1;
}

int PtySession::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return pos.row + 1;
}

// Asks about the pen, the look the next character would get, and not about a cell. Foreground,
// background, bold, blink and reverse are checked; other attributes, such as underline, are not.
bool PtySession::PenIsDefault() const {
  VTermValue value;
  std::memset(&value, 0, sizeof value);
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &value);
  bool ink = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &value);
  bool paper = VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  int flags = 0;
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
    vterm_state_get_penattr(state_, attr, &value);
    flags += value.boolean;
  }
  return ink && paper && flags == 0;
}

// Reads nothing new from the terminal: the report shows the state as of the last read, the one the
// failed check saw.
std::string PtySession::Diagnostics() const {
  std::string text = "screen (" + std::string(altScreen_ ? "alternate" : "normal") + "), cursor " +
                     std::to_string(CursorColumn()) + "," + std::to_string(CursorRow()) +
                     (cursorVisible_ ? " shown" : " hidden") + ", program " +
                     (reaped_ ? Describe(status_) : "running") + ":\n" + Screen().Text();
  constexpr size_t Tail = 600;
  // With 1000 bytes of output the tail starts at 400; it may start inside a sequence.
  size_t from = output_.size() > Tail ? output_.size() - Tail : 0;
  text += "last output bytes (" + std::to_string(output_.size()) + " in all):\n" +
          Escaped(std::string_view(output_).substr(from)) + "\n";
  return text;
}

// ---------------------------------------------------------------------------------------------
// RunRedirected

namespace {

// The ends of one stream the parent reads, and what it collects into.
struct Collector {
  int Fd;
  std::string* Into;
};

// The -1 makes a second call harmless and marks the end as gone for the checks in RunRedirected.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool OpenPipe(int ends[2]) {
  // Close-on-exec matters: a program that inherited the writing end of its own input pipe would
  // never see that input end. The copies dup2 makes do not carry the flag, so streams 0 to 2
  // survive.
  if (pipe2(ends, O_CLOEXEC) == 0) return true;
  ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
  return false;
}

// Reads what is there; false once the stream is at its end.
bool Collect(Collector& collector) {
  char buffer[65536];
  for (;;) {
    ssize_t count = read(collector.Fd, buffer, sizeof buffer);
    if (count > 0) {
      collector.Into->append(buffer, static_cast<size_t>(count));
      continue;
    }
    if (count < 0 && (errno == EINTR)) continue;
    // Nothing more for now. Any other failure counts as the end, among them the EIO a terminal
    // gives once its other side is closed.
    if (count < 0 && errno == EAGAIN) return true;
    return false;
  }
}

}  // namespace

// Returns without waiting, so the caller has to wait for the process, or gets -1 if the fork
// failed. The program stays in the test's session and process group, so signals sent to that group
// reach it too.
pid_t StartDetached(const RunOptions& options, const std::string& logPath) {
  ExecPlan plan;
  MakeExecPlan(plan, options);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    Exec(plan);
  }
  return pid;
}

RedirectedRun RunRedirected(const RunOptions& options, const Redirection& how, int timeoutMs) {
  IgnoreBrokenPipes();
  RedirectedRun run;
  ExecPlan plan;
  MakeExecPlan(plan, options);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  // One terminal serves input and output alike. Standard error always goes to a pipe, and the
  // given input is written only to a pipe, not typed at the terminal.
  bool terminal = how.In == Redirect::Terminal || how.Out == Redirect::Terminal;
  if (how.In == Redirect::Pipe && !OpenPipe(in)) return run;
  if (how.Out == Redirect::Pipe && !OpenPipe(out)) return run;
  if (!OpenPipe(err)) return run;
  if (terminal) {
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(options.Rows);
    size.ws_col = static_cast<unsigned short>(options.Columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
      return run;
    }
    SetCloseOnExec(master);
    SetCloseOnExec(slave);
  }

  pid_t pid = fork();
  if (pid == 0) {
    if (terminal) {
      // Only the leader of a session without a terminal can take one, so setsid comes first. The
      // program then finds this terminal as its controlling one, not the test's.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
    }
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    auto source = [&](Redirect redirect, int pipeEnd) {
      return redirect == Redirect::Pipe ? pipeEnd : redirect == Redirect::DevNull ? null : slave;
    };
    dup2(source(how.In, in[0]), 0);
    dup2(source(how.Out, out[1]), 1);
    dup2(err[1], 2);
    Exec(plan);
  }
  // The parent must let go of the program's ends, or its own copies would keep the streams from
  // ever reaching their end.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  CloseFd(slave);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return run;
  }

  std::vector<Collector> collectors;
  if (out[0] >= 0) collectors.push_back({out[0], &run.Stdout});
  collectors.push_back({err[0], &run.Stderr});
  if (master >= 0) collectors.push_back({master, &run.Terminal});
  for (Collector& collector : collectors)
    SetNonBlocking(collector.Fd);
  size_t written = 0;
  if (in[1] >= 0) {
    SetNonBlocking(in[1]);
    // With no input to send, closing now lets the program see the end of its input at once.
    if (how.Input.empty()) CloseFd(in[1]);
  }

  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool reaped = false;
  bool killed = false;
  int raw = 0;
  while (!reaped || !collectors.empty()) {
    std::vector<pollfd> watch;
    for (const Collector& collector : collectors)
      watch.push_back({collector.Fd, POLLIN, 0});
    if (in[1] >= 0) watch.push_back({in[1], POLLOUT, 0});
    int left = MillisecondsLeft(deadline);
    // Capped at 20 ms because poll does not report that the child has exited; waitpid below has to
    // be asked regularly.
    poll(watch.data(), watch.size(), std::min(left, 20));
    for (size_t i = 0; i < collectors.size();) {
      if (!Collect(collectors[i])) {
        close(collectors[i].Fd);
        // The next collector moves into this place, so the index stays where it is.
        collectors.erase(collectors.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (in[1] >= 0) {
      ssize_t count = write(in[1], how.Input.data() + written, how.Input.size() - written);
      if (count > 0) written += static_cast<size_t>(count);
      // A full pipe or an interruption is tried again in the next round. Any other error, such as
      // a program that closed its input, ends the sending without failing the run.
      if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == how.Input.size()) {
        CloseFd(in[1]);
      }
    }
    if (!reaped && waitpid(pid, &raw, WNOHANG) == pid) reaped = true;
    if (!reaped && !killed && MillisecondsLeft(deadline) == 0) {
      // Killed once; the loop then goes on to reap the program and to gather what it had written.
      kill(pid, SIGKILL);
      killed = true;
    }
    // Anything the program left running that still holds a stream is not waited for.
    if (reaped && MillisecondsLeft(deadline) == 0) break;
  }
  for (Collector& collector : collectors)
    close(collector.Fd);
  CloseFd(in[1]);
  if (!reaped) waitpid(pid, &raw, 0);
  run.Status = StatusOf(raw);
  // Set beside the kill signal that StatusOf found, so a test can tell this end from a program
  // killed by something else.
  run.Status.TimedOut = killed;
  return run;
}

}  // namespace e2e
