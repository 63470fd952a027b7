// SPDX-License-Identifier: MIT
// Terminal input decoder: bytes from the terminal become the DOS key codes the program reads
// and the pointer state the mouse driver reports.
//
// Sections: key queue; key tables; pointer; sequence dispatch; byte states; public calls.
//
// The decoder is a small state machine over single bytes, so a sequence cut across reads
// decodes as if it had come whole. All it keeps is the InputState record it is given.
#include "device/terminal/input.h"

#include "device/text/keys.h"
#include "device/text/utf8.h"

// ---- Key queue ----------------------------------------------------------------------------

// Ctrl+C and Esc: the keys that end the program.
static bool IsEndKey(const QueuedKey& key) {
  return key.Length == 1 && (key.Codes[0] == KeyCtrlC || key.Codes[0] == KeyEsc);
}

// The place in a full queue of the newest key that ends nothing (never the head, whose codes
// may be half read); 0 when every other key is an end key.
static int NewestOtherKey(const KeyRing& keys) {
  int place = keys.Count - 1;
  while (place > 0 && IsEndKey(keys.Keys[(keys.Head + place) % KeyRingSize]))
    place--;
  return place;
}

// The keys after it move up, in their order.
static void DropKeyAt(KeyRing& keys, int place) {
  for (; place + 1 < keys.Count; ++place)
    keys.Keys[(keys.Head + place) % KeyRingSize] = keys.Keys[(keys.Head + place + 1) % KeyRingSize];
  keys.Count--;
}

// A full queue drops the new key whole: an extended key never loses its second code, nor a
// character one of its bytes. An end key is never the one dropped: the newest other key makes
// way for it, so that no burst of keys keeps the program from ending.
static void PushKey(InputState& input, const uint8_t* codes, int length) {
  KeyRing& keys = input.Keys;
  QueuedKey key{};
  for (int i = 0; i < length; ++i)
    key.Codes[i] = codes[i];
  key.Length = static_cast<uint8_t>(length);
  key.AtMs = keys.FeedMs;
  if (keys.Count == KeyRingSize) {
    int place = IsEndKey(key) ? NewestOtherKey(keys) : 0;
    if (place == 0) return;
    DropKeyAt(keys, place);
  }
  keys.Keys[(keys.Head + keys.Count) % KeyRingSize] = key;
  keys.Count++;
}

static void PushChar(InputState& input, uint8_t code) {
  PushKey(input, &code, 1);
}

static void PushScan(InputState& input, uint8_t scan) {
  const uint8_t codes[2] = {0, scan};
  PushKey(input, codes, 2);
}

// A typed character outside ASCII is one key of its UTF-8 bytes.
static void PushCodePoint(InputState& input, uint32_t codePoint) {
  uint8_t bytes[4];
  int count = Utf8Bytes(codePoint, bytes);
  PushKey(input, bytes, count);
}

// ---- Key tables ---------------------------------------------------------------------------

enum NamedKey : uint8_t {
  KeyUp,
  KeyDown,
  KeyLeft,
  KeyRight,
  KeyHome,
  KeyEnd,
  KeyPageUp,
  KeyPageDown,
  KeyInsert,
  KeyDelete,
  KeyF1,
  KeyF2,
  KeyF3,
  KeyF4,
  KeyF5,
  KeyF6,
  KeyF7,
  KeyF8,
  KeyF9,
  KeyF10,
  KeyF11,
  KeyF12,
  KeyNone,
};

// Scan codes as the BIOS gives them: plain (shifted cursor keys read as plain), Shift, Ctrl,
// Alt.
struct ScanRow {
  uint8_t Plain, Shift, Ctrl, Alt;
};

static const ScanRow ScanCodes[KeyNone] = {
    {72, 72, 141, 152},   {80, 80, 145, 160},   {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140},
};

// Final bytes of ESC [ ... and ESC O ... that name a key.
struct FinalKey {
  uint8_t Final;
  NamedKey Key;
};

static const FinalKey FinalKeys[] = {
    {'A', KeyUp},  {'B', KeyDown}, {'C', KeyRight}, {'D', KeyLeft}, {'H', KeyHome},
    {'F', KeyEnd}, {'P', KeyF1},   {'Q', KeyF2},    {'R', KeyF3},   {'S', KeyF4},
};

// ESC [ n ~ : n to key.
static const NamedKey TildeKeys[] = {
    KeyNone, KeyHome, KeyInsert, KeyDelete, KeyEnd, KeyPageUp, KeyPageDown,  // 0-6
    KeyHome, KeyEnd,  KeyNone,   KeyNone,   KeyF1,  KeyF2,     KeyF3,        // 7-13
    KeyF4,   KeyF5,   KeyNone,   KeyF6,     KeyF7,  KeyF8,     KeyF9,        // 14-20
    KeyF10,  KeyNone, KeyF11,    KeyF12,                                     // 21-24
};

// rxvt's final letters a to d: the cursor keys with Shift after ESC [, with Ctrl after ESC O.
static const NamedKey LetterArrowKeys[4] = {KeyUp, KeyDown, KeyRight, KeyLeft};

// Alt with a letter: the scan code of the letter's key, a to z.
static const uint8_t AltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// PageUp, PageDown and the cursor keys with Shift scroll the view too (pointer section).
static void TurnWheelByKey(InputState& input, NamedKey key, int bits);

// The terminal's modifier parameter is 1 + (shift 1, alt 2, ctrl 4, meta 8).
static void PushNamedKey(InputState& input, NamedKey key, int modifier) {
  if (key == KeyNone) return;
  const ScanRow& row = ScanCodes[key];
  int bits = modifier > 1 ? modifier - 1 : 0;
  TurnWheelByKey(input, key, bits);
  if (bits & (2 | 8)) {
    PushScan(input, row.Alt);
  } else if (bits & 4) {
    PushScan(input, row.Ctrl);
  } else if (bits & 1) {
    PushScan(input, row.Shift);
  } else {
    PushScan(input, row.Plain);
  }
}

// ESC [ n ~ and rxvt's forms with Shift ($), Ctrl (^) and both (@) in place of the tilde.
static void PushTildeKey(InputState& input, uint32_t n, int modifier) {
  if (n < sizeof TildeKeys / sizeof TildeKeys[0]) PushNamedKey(input, TildeKeys[n], modifier);
}

// Alt with a letter, a digit, '-' or '='; false for a byte that names no Alt key.
static bool PushAltKey(InputState& input, uint8_t b) {
  if (b >= 'a' && b <= 'z') {
    PushScan(input, AltLetterScan[b - 'a']);
  } else if (b >= 'A' && b <= 'Z') {
    PushScan(input, AltLetterScan[b - 'A']);
  } else if (b >= '1' && b <= '9') {
    PushScan(input, static_cast<uint8_t>(120 + (b - '1')));
  } else if (b == '0') {
    PushScan(input, 129);
  } else if (b == '-') {
    PushScan(input, 130);
  } else if (b == '=') {
    PushScan(input, 131);
  } else {
    return false;
  }
  return true;
}

// A terminal that sends Alt as the eighth bit in an 8-bit locale gives Alt+K as the raw byte
// 'k' + 128. Only such a byte that starts no UTF-8 character reads as Alt: in UTF-8 the same
// code is a letter ("ó" is not Alt+S), and Alt comes as ESC and the key.
static bool IsMetaLetter(uint32_t code) {
  return code >= 0xE1 && code <= 0xFA;
}

static void PushMetaLetter(InputState& input, uint32_t code) {
  PushScan(input, AltLetterScan[code - 0xE1]);
}

static NamedKey KeyOfFinal(uint8_t final) {
  for (const FinalKey& entry : FinalKeys)
    if (entry.Final == final) return entry.Key;
  return KeyNone;
}

// ---- Pointer ----------------------------------------------------------------------------

// The pointer is a state that the program samples, so a press and its release that arrive in
// one read (a quick tap) would leave no press to see. Such a release is held back
// (HeldReleases) until the caller lets it go.

constexpr int PointerLimit = 9999;

// Terminal button numbers (left, middle, right) as the driver's bits (left 1, right 2,
// middle 4).
static const uint16_t ButtonBits[4] = {1, 4, 2, 0};

// PageUp and PageDown, alone or with Shift, and the cursor keys with Shift alone turn the
// wheel too, so that the keyboard scrolls the view, except while an entry field is edited.
struct ViewKey {
  NamedKey Key;
  bool ShiftOnly;
  int Rows;
  int Columns;
};

static const ViewKey ViewKeys[] = {
    {KeyPageUp, false, -1, 0}, {KeyPageDown, false, 1, 0}, {KeyUp, true, -1, 0},
    {KeyDown, true, 1, 0},     {KeyLeft, true, 0, -1},     {KeyRight, true, 0, 1},
};

static void TurnWheelByKey(InputState& input, NamedKey key, int bits) {
  if (input.ViewKeysOff || (bits & ~1) != 0) return;
  for (const ViewKey& entry : ViewKeys) {
    if (entry.Key != key || (entry.ShiftOnly && bits != 1)) continue;
    input.Wheel.Rows += entry.Rows;
    input.Wheel.Columns += entry.Columns;
  }
}

// Buttons 64 and 65 turn the wheel up and down, 66 and 67 left and right; Shift (4) turns a
// plain wheel sideways.
static void TurnWheel(InputState& input, int code) {
  int step = (code & 1) ? 1 : -1;
  bool sideways = (code & 2) != 0 || (code & 4) != 0;
  if (sideways) {
    input.Wheel.Columns += step;
  } else {
    input.Wheel.Rows += step;
  }
}

static void MovePointer(InputState& input, int column, int row) {
  if (column < 1 || row < 1) return;
  input.Pointer.Column = column > PointerLimit ? PointerLimit : column;
  input.Pointer.Row = row > PointerLimit ? PointerLimit : row;
}

static void PressButtons(InputState& input, uint16_t bits) {
  input.Pointer.Buttons |= bits;
  input.PressedInThisRead |= bits;
  input.HeldReleases &= static_cast<uint16_t>(~bits);
}

static void ReleaseButtons(InputState& input, uint16_t bits) {
  uint16_t held = bits & input.PressedInThisRead & input.Pointer.Buttons;
  input.Pointer.Buttons &= static_cast<uint16_t>(~(bits & ~held));
  input.HeldReleases |= held;
}

// code: the terminal's button code; released: an SGR release, or X10's button 3. Buttons
// change only by press and release: a motion report's button bits are no press (rxvt-unicode
// reports every plain move after a click as a drag of the left button).
static void ReportPointer(InputState& input, int code, int column, int row, bool released) {
  MovePointer(input, column, row);
  if (code & 32) return;
  if (code & 128) return;  // extra buttons hold nothing
  if (code & 64) {
    if (!released) TurnWheel(input, code);
    return;
  }
  int button = code & 3;
  if (button == 3) {
    ReleaseButtons(input, input.Pointer.Buttons);
  } else if (released) {
    ReleaseButtons(input, ButtonBits[button]);
  } else {
    PressButtons(input, ButtonBits[button]);
  }
}

// ---- Sequence dispatch --------------------------------------------------------------------

constexpr uint32_t ParamLimit = 65535;

// A lone ESC, a sequence's first byte after ESC with nothing after it, and a lone first byte
// of a UTF-8 character are decided by time; other pieces are given up after a longer pause,
// so that a cut-off sequence cannot swallow the keys that follow.
constexpr int64_t LoneEscapeMs = 25;
constexpr int64_t AbandonWaitMs = 500;

static void StartSequence(InputState& input, Phase phase, uint8_t first) {
  input.Sequence.State = phase;
  input.Sequence.First = first;
  input.Sequence.Bare = true;
  input.Sequence.Private = 0;
  input.Sequence.Intermediate = false;
  input.Sequence.Malformed = false;
  input.Sequence.AnyParam = false;
  input.Sequence.ParamIndex = 0;
  for (uint32_t& param : input.Sequence.Params)
    param = 0;
  input.Sequence.MouseBytes = 0;
}

static uint32_t Param(InputState& input, int index) {
  return index <= input.Sequence.ParamIndex ? input.Sequence.Params[index] : 0;
}

static int ParamCount(InputState& input) {
  return input.Sequence.AnyParam ? input.Sequence.ParamIndex + 1 : 0;
}

// CSI ? 2026 ; Ps $ y: the terminal's answer to our DECRQM for synchronized output.
static bool IsSyncModeReport(InputState& input, uint8_t final) {
  const SequenceState& sequence = input.Sequence;
  return final == 'y' && sequence.Private == '?' && sequence.Intermediate &&
         sequence.IntermediateByte == '$' && !sequence.Malformed && ParamCount(input) == 2 &&
         Param(input, 0) == 2026 && Param(input, 1) <= 4;
}

static void DispatchCsi(InputState& input, uint8_t final) {
  if (IsSyncModeReport(input, final)) {
    input.SyncModeReport = static_cast<uint8_t>(Param(input, 1) + 1);
    return;
  }
  if (input.Sequence.Malformed || input.Sequence.Intermediate) return;
  if (input.Sequence.Private == '<') {
    if ((final == 'M' || final == 'm') && ParamCount(input) == 3)
      ReportPointer(input, static_cast<int>(Param(input, 0)), static_cast<int>(Param(input, 1)),
                    static_cast<int>(Param(input, 2)), final == 'm');
    return;
  }
  if (input.Sequence.Private != 0) return;
  int modifier = static_cast<int>(Param(input, 1));
  switch (final) {
    case '~':
      PushTildeKey(input, Param(input, 0), modifier);
      return;
    case '$':
      PushTildeKey(input, Param(input, 0), 2);
      return;
    case '^':
      PushTildeKey(input, Param(input, 0), 5);
      return;
    case '@':
      PushTildeKey(input, Param(input, 0), 6);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (ParamCount(input) == 0) PushNamedKey(input, LetterArrowKeys[final - 'a'], 2);
      return;
    case 'Z':
      PushScan(input, 15);
      return;
    case 'O':
      ForgetButtons(input);  // focus lost: a release may never arrive
      return;
    case 'n':
      input.StatusAnswerCount++;
      return;
    default:
      PushNamedKey(input, KeyOfFinal(final), modifier);
      return;
  }
}

static void DispatchSs3(InputState& input, uint8_t final) {
  int modifier = static_cast<int>(Param(input, 0));
  switch (final) {
    case 'M':
      PushChar(input, KeyEnter);  // keypad Enter
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      PushNamedKey(input, LetterArrowKeys[final - 'a'], 5);
      return;
    default:
      PushNamedKey(input, KeyOfFinal(final), modifier);
      return;
  }
}

static void DispatchLegacyMouse(InputState& input) {
  int code = input.Sequence.Mouse[0] - 32;
  ReportPointer(input, code < 0 ? 3 : code, input.Sequence.Mouse[1] - 32,
                input.Sequence.Mouse[2] - 32, false);
}

// ---- Byte states --------------------------------------------------------------------------

static void TakeByte(InputState& input, uint8_t b);

static bool StartUtf8(InputState& input, uint8_t lead, bool drop) {
  Utf8Lead form{};
  if (!Utf8LeadOf(lead, form)) return false;
  StartSequence(input, Phase::Utf8, lead);
  input.Sequence.CodePoint = form.Bits;
  input.Sequence.MinCodePoint = form.Least;
  input.Sequence.Continuations = form.Continuations;
  input.Sequence.DropChar = drop;
  return true;
}

// A UTF-8 lead byte that nothing followed: an 8-bit Alt+letter sent as the raw byte, unless
// ESC came before it.
static void PushLoneLead(InputState& input) {
  if (!input.Sequence.DropChar && IsMetaLetter(input.Sequence.First))
    PushMetaLetter(input, input.Sequence.First);
}

static void GroundByte(InputState& input, uint8_t b) {
  if (b == 0x1B) {
    input.Sequence.State = Phase::Escape;
  } else if (b == 0x7F) {
    PushChar(input, KeyBackspace);
  } else if (b == 0) {
    PushChar(input, 32);  // Ctrl+Space, a blank as the BIOS gives it
  } else if (b < 0x80) {
    PushChar(input, b);
  } else if (!StartUtf8(input, b, false) && IsMetaLetter(b)) {
    PushMetaLetter(input, b);
  }
}

static void EscapeByte(InputState& input, uint8_t b) {
  if (b == 0x1B) {
    PushChar(input, KeyEsc);  // the first of two is a lone Esc; the second waits its turn
    return;
  }
  input.Sequence.State = Phase::Ground;
  if (b == '[') {
    StartSequence(input, Phase::Csi, b);
  } else if (b == 'O') {
    StartSequence(input, Phase::Ss3, b);
  } else if (b == 'P' || b == ']' || b == '^' || b == '_') {
    StartSequence(input, Phase::StringStart, b);
  } else if (b >= 0x80) {
    StartUtf8(input, b, true);
  } else if (b < 0x20) {
    // A control byte is no Alt key: the Esc came alone, and the byte is a key of its own (GNU
    // screen holds a typed Esc back and sends it with the next key, Ctrl+C among them).
    PushChar(input, KeyEsc);
    GroundByte(input, b);
  } else {
    PushAltKey(input, b);  // other punctuation names no key: both bytes go
  }
}

// rxvt ends its Shift keys with '$' (ESC [ 2 $ for Shift+Insert), which elsewhere is an
// intermediate byte: after one bare number it is the final.
static bool RxvtShiftFinal(InputState& input, uint8_t b) {
  return b == '$' && input.Sequence.AnyParam && input.Sequence.ParamIndex == 0 &&
         input.Sequence.Private == 0 && !input.Sequence.Intermediate;
}

static void CsiByte(InputState& input, uint8_t b) {
  input.Sequence.Bare = false;
  if (RxvtShiftFinal(input, b)) {
    input.Sequence.State = Phase::Ground;
    DispatchCsi(input, b);
  } else if (b >= '0' && b <= '9') {
    uint32_t& param = input.Sequence.Params[input.Sequence.ParamIndex];
    param = param * 10 + (b - '0');
    if (param > ParamLimit) param = ParamLimit;
    input.Sequence.AnyParam = true;
  } else if (b == ';') {
    input.Sequence.AnyParam = true;
    if (input.Sequence.ParamIndex + 1 < MaxParams) {
      input.Sequence.ParamIndex++;
    } else {
      input.Sequence.Malformed = true;
    }
  } else if (b >= 0x3C && b <= 0x3F) {
    if (input.Sequence.AnyParam || input.Sequence.Private != 0) input.Sequence.Malformed = true;
    input.Sequence.Private = b;
  } else if (b == ':') {
    input.Sequence.Malformed = true;
  } else if (b >= 0x20 && b <= 0x2F) {
    input.Sequence.Intermediate = true;
    input.Sequence.IntermediateByte = b;
  } else if (b >= 0x40 && b <= 0x7E) {
    bool bare =
        !input.Sequence.AnyParam && input.Sequence.Private == 0 && !input.Sequence.Intermediate;
    input.Sequence.State = Phase::Ground;
    if (bare && b == 'M') {
      input.Sequence.State = Phase::LegacyMouse;
    } else if (bare && b == '[') {
      input.Sequence.State = Phase::ConsoleFKey;
    } else {
      DispatchCsi(input, b);
    }
  } else {
    // A control or non-ASCII byte cannot be part of the sequence: drop what came so far and
    // take the byte afresh.
    input.Sequence.State = Phase::Ground;
    TakeByte(input, b);
  }
}

static void Ss3Byte(InputState& input, uint8_t b) {
  input.Sequence.Bare = false;
  if (b >= '0' && b <= '9') {
    uint32_t& param = input.Sequence.Params[0];
    param = param * 10 + (b - '0');
    if (param > ParamLimit) param = ParamLimit;
    input.Sequence.AnyParam = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    input.Sequence.State = Phase::Ground;
    DispatchSs3(input, b);
  } else {
    input.Sequence.State = Phase::Ground;
    TakeByte(input, b);
  }
}

// No answer of a terminal holds a control byte but its end: one that comes inside a string
// was typed (a string begun by stray bytes would otherwise swallow Ctrl+C and Enter for as
// long as keys keep coming), so the string is given up and the byte taken afresh.
static void StringByte(InputState& input, uint8_t b) {
  if (b == 0x07) {
    input.Sequence.State = Phase::Ground;
  } else if (b == 0x1B) {
    input.Sequence.State = Phase::StringEscape;
  } else if (b < 0x20) {
    input.Sequence.State = Phase::Ground;
    TakeByte(input, b);
  }
}

static void StringEscapeByte(InputState& input, uint8_t b) {
  if (b == '\\') {
    input.Sequence.State = Phase::Ground;
    return;
  }
  // An ESC that is no terminator ends the string and begins a new sequence.
  input.Sequence.State = Phase::Escape;
  TakeByte(input, b);
}

static void LegacyMouseByte(InputState& input, uint8_t b) {
  input.Sequence.Mouse[input.Sequence.MouseBytes++] = b;
  if (input.Sequence.MouseBytes < 3) return;
  input.Sequence.State = Phase::Ground;
  DispatchLegacyMouse(input);
}

static void ConsoleFKeyByte(InputState& input, uint8_t b) {
  input.Sequence.State = Phase::Ground;
  if (b >= 'A' && b <= 'E') PushNamedKey(input, static_cast<NamedKey>(KeyF1 + (b - 'A')), 1);
}

static void Utf8Byte(InputState& input, uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    // A cut-off character types nothing; a lone lead byte is an 8-bit Alt+letter.
    if (input.Sequence.Bare) PushLoneLead(input);
    input.Sequence.State = Phase::Ground;
    TakeByte(input, b);
    return;
  }
  input.Sequence.Bare = false;
  input.Sequence.CodePoint = (input.Sequence.CodePoint << 6) | (b & 0x3Fu);
  if (--input.Sequence.Continuations > 0) return;
  input.Sequence.State = Phase::Ground;
  if (Utf8Valid(input.Sequence.CodePoint, input.Sequence.MinCodePoint) && !input.Sequence.DropChar)
    PushCodePoint(input, input.Sequence.CodePoint);
}

static void TakeByte(InputState& input, uint8_t b) {
  switch (input.Sequence.State) {
    case Phase::Ground:
      GroundByte(input, b);
      return;
    case Phase::Escape:
      EscapeByte(input, b);
      return;
    case Phase::Csi:
      CsiByte(input, b);
      return;
    case Phase::Ss3:
      Ss3Byte(input, b);
      return;
    case Phase::StringStart:
      input.Sequence.State = Phase::String;
      input.Sequence.Bare = false;
      StringByte(input, b);
      return;
    case Phase::String:
      StringByte(input, b);
      return;
    case Phase::StringEscape:
      StringEscapeByte(input, b);
      return;
    case Phase::LegacyMouse:
      LegacyMouseByte(input, b);
      return;
    case Phase::ConsoleFKey:
      ConsoleFKeyByte(input, b);
      return;
    case Phase::Utf8:
      Utf8Byte(input, b);
      return;
  }
}

// ---- Public calls -------------------------------------------------------------------------

// The first byte of a sequence, alone after its wait, reads as what ESC with that byte would
// read as if it began nothing: ESC O and ESC P as Alt+O and Alt+P, ESC [ and ESC ] as
// nothing, as ESC with other punctuation. A lone UTF-8 lead byte is an 8-bit Alt+letter.
static void SettleBare(InputState& input) {
  Phase phase = input.Sequence.State;
  input.Sequence.State = Phase::Ground;
  if (phase != Phase::Utf8) {
    PushAltKey(input, input.Sequence.First);
  } else {
    PushLoneLead(input);
  }
}

void SettleInput(InputState& input, int64_t nowMs) {
  input.Keys.FeedMs = nowMs;
  if (input.Sequence.State == Phase::Ground) return;
  if (nowMs < input.AnswerDueMs) return;
  int64_t quiet = nowMs - input.Sequence.LastByteMs;
  if (input.Sequence.State == Phase::Escape) {
    if (quiet >= LoneEscapeMs) {
      input.Sequence.State = Phase::Ground;
      PushChar(input, KeyEsc);
    }
    return;
  }
  if (input.Sequence.Bare) {
    if (quiet >= LoneEscapeMs) SettleBare(input);
    return;
  }
  if (quiet >= AbandonWaitMs) input.Sequence.State = Phase::Ground;
}

bool ReleaseHeldButtons(InputState& input) {
  bool wentUp = (input.Pointer.Buttons & input.HeldReleases) != 0;
  input.Pointer.Buttons &= static_cast<uint16_t>(~input.HeldReleases);
  input.HeldReleases = 0;
  return wentUp;
}

bool ReleasesHeld(const InputState& input) {
  return input.HeldReleases != 0;
}

void FeedInput(InputState& input, const uint8_t* bytes, int count, int64_t nowMs) {
  input.PressedInThisRead = 0;
  FeedMoreInput(input, bytes, count, nowMs);
}

void FeedMoreInput(InputState& input, const uint8_t* bytes, int count, int64_t nowMs) {
  SettleInput(input, nowMs);
  for (int i = 0; i < count; ++i)
    TakeByte(input, bytes[i]);
  if (count > 0) input.Sequence.LastByteMs = nowMs;
}

int64_t InputSettlesAt(const InputState& input) {
  const SequenceState& sequence = input.Sequence;
  if (sequence.State == Phase::Ground) return 0;
  bool lone = sequence.State == Phase::Escape || sequence.Bare;
  int64_t settles = sequence.LastByteMs + (lone ? LoneEscapeMs : AbandonWaitMs);
  return settles > input.AnswerDueMs ? settles : input.AnswerDueMs;
}

uint32_t StatusAnswers(const InputState& input) {
  return input.StatusAnswerCount;
}

bool SyncOutputReported(const InputState& input) {
  return input.SyncModeReport == 2 || input.SyncModeReport == 3;
}

bool KeyQueued(const InputState& input) {
  return input.Keys.Count > 0;
}

// A program that takes its keys leaves none waiting this long; one that does is busy (a toggle
// waits 300 ms).
constexpr int64_t BusyReaderMs = 300;

int BytesForKeys(const InputState& input, int64_t nowMs) {
  const KeyRing& keys = input.Keys;
  if (keys.Count > 0 && nowMs - keys.Keys[keys.Head].AtMs >= BusyReaderMs) return -1;
  return KeyRingSize - keys.Count;
}

uint8_t TakeKey(InputState& input) {
  KeyRing& keys = input.Keys;
  if (keys.Count == 0) return 0;
  const QueuedKey& key = keys.Keys[keys.Head];
  uint8_t code = key.Codes[keys.Taken++];
  if (keys.Taken < key.Length) return code;
  keys.Taken = 0;
  keys.Head = (keys.Head + 1) % KeyRingSize;
  keys.Count--;
  return code;
}

void DiscardKeys(InputState& input) {
  input.Keys.Head = 0;
  input.Keys.Count = 0;
  input.Keys.Taken = 0;
}

WheelTurn TakeWheel(InputState& input) {
  WheelTurn turn = input.Wheel;
  input.Wheel = WheelTurn{};
  return turn;
}

PointerReport LatestPointer(const InputState& input) {
  return input.Pointer;
}

void ForgetButtons(InputState& input) {
  input.Pointer.Buttons = 0;
  input.HeldReleases = 0;
}

void SetViewKeys(InputState& input, bool scroll) {
  input.ViewKeysOff = !scroll;
}
