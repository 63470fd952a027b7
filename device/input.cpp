// Terminal input decoder: bytes from the terminal become the DOS key codes the program reads
// and the pointer state the mouse driver reports.
//
// Sections: key queue; key tables; pointer; sequence dispatch; byte states; public calls.
//
// The decoder is a small state machine over single bytes, so a sequence cut across reads
// decodes as if it had come whole. It keeps no buffer of the sequence itself, only the few
// numbers it needs, so no input can make it grow.
#include "device/input.h"

#include "device/cp437.h"

// ---- Key queue ----------------------------------------------------------------------------

// Fifteen keys, as the BIOS keyboard buffer held: a burst of keys that each wait (a toggle
// waits 300 ms) keeps the program busy for seconds, not minutes. A key without a character
// code takes one place with its scan code.
constexpr int KeyRingSize = 15;

struct QueuedKey {
  uint8_t Code;
  uint8_t Scan;
  bool Extended;  // read as 0, then Scan
  int64_t AtMs;   // when it came
};

struct KeyRing {
  QueuedKey Keys[KeyRingSize];
  int Head;
  int Count;
  bool ScanNext;  // the head key's 0 has been read
};

static KeyRing Keys;
static int64_t FeedMs;  // the time of the bytes being decoded

// A full queue drops the new key whole: an extended key never loses its second code.
static void PushKey(QueuedKey key) {
  if (Keys.Count == KeyRingSize) return;
  key.AtMs = FeedMs;
  Keys.Keys[(Keys.Head + Keys.Count) % KeyRingSize] = key;
  Keys.Count++;
}

static void PushChar(uint8_t code) {
  PushKey(QueuedKey{code, 0, false, 0});
}

static void PushScan(uint8_t scan) {
  PushKey(QueuedKey{0, scan, true, 0});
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

// The terminal's modifier parameter is 1 + (shift 1, alt 2, ctrl 4, meta 8).
static void PushNamedKey(NamedKey key, int modifier) {
  if (key == KeyNone) return;
  const ScanRow& row = ScanCodes[key];
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & (2 | 8)) {
    PushScan(row.Alt);
  } else if (bits & 4) {
    PushScan(row.Ctrl);
  } else if (bits & 1) {
    PushScan(row.Shift);
  } else {
    PushScan(row.Plain);
  }
}

// ESC [ n ~ and rxvt's forms with Shift ($), Ctrl (^) and both (@) in place of the tilde.
static void PushTildeKey(uint32_t n, int modifier) {
  if (n < sizeof TildeKeys / sizeof TildeKeys[0]) PushNamedKey(TildeKeys[n], modifier);
}

// Alt with a letter, a digit, '-' or '='; false for a byte that names no Alt key.
static bool PushAltKey(uint8_t b) {
  if (b >= 'a' && b <= 'z') {
    PushScan(AltLetterScan[b - 'a']);
  } else if (b >= 'A' && b <= 'Z') {
    PushScan(AltLetterScan[b - 'A']);
  } else if (b >= '1' && b <= '9') {
    PushScan(static_cast<uint8_t>(120 + (b - '1')));
  } else if (b == '0') {
    PushScan(129);
  } else if (b == '-') {
    PushScan(130);
  } else if (b == '=') {
    PushScan(131);
  } else {
    return false;
  }
  return true;
}

// A terminal that sends Alt as the eighth bit gives Alt+K as 'k' + 128, U+00EB in UTF-8 or the
// raw byte in an 8-bit locale. No entry field takes a character above 122, so reading all of
// U+00E1 to U+00FA as Alt+letter loses nothing typed.
static bool IsMetaLetter(uint32_t code) {
  return code >= 0xE1 && code <= 0xFA;
}

static void PushMetaLetter(uint32_t code) {
  PushScan(AltLetterScan[code - 0xE1]);
}

static NamedKey KeyOfFinal(uint8_t final) {
  for (const FinalKey& entry : FinalKeys)
    if (entry.Final == final) return entry.Key;
  return KeyNone;
}

// A typed character outside ASCII, as the code page 437 code that shows it.
static void PushCodePoint(uint32_t codePoint) {
  if (IsMetaLetter(codePoint)) {
    PushMetaLetter(codePoint);
    return;
  }
  if (codePoint == 0x03B2) codePoint = 0x00DF;  // beta, which the code page shares with sharp s
  int code = Cp437OfUnicode(codePoint);
  if (code >= 0) PushChar(static_cast<uint8_t>(code));
}

// ---- Pointer ------------------------------------------------------------------------------

static PointerReport Pointer = {1, 1, 0};

// The pointer is a state that the program samples, so a press and its release that arrive in
// one read (a quick tap) would leave no press to see. Such a release is held back until the
// next look at the terminal.
static uint16_t PressedInThisRead;
static uint16_t HeldReleases;

constexpr int PointerLimit = 9999;

// Terminal button numbers (left, middle, right) as the driver's bits (left 1, right 2,
// middle 4).
static const uint16_t ButtonBits[4] = {1, 4, 2, 0};

static WheelTurn Wheel;

// Buttons 64 and 65 turn the wheel up and down, 66 and 67 left and right; Shift (4) turns a
// plain wheel sideways.
static void TurnWheel(int code) {
  int step = (code & 1) ? 1 : -1;
  bool sideways = (code & 2) != 0 || (code & 4) != 0;
  if (sideways) {
    Wheel.Columns += step;
  } else {
    Wheel.Rows += step;
  }
}

static void MovePointer(int column, int row) {
  if (column < 1 || row < 1) return;
  Pointer.Column = column > PointerLimit ? PointerLimit : column;
  Pointer.Row = row > PointerLimit ? PointerLimit : row;
}

static void PressButtons(uint16_t bits) {
  Pointer.Buttons |= bits;
  PressedInThisRead |= bits;
  HeldReleases &= static_cast<uint16_t>(~bits);
}

static void ReleaseButtons(uint16_t bits) {
  uint16_t held = bits & PressedInThisRead & Pointer.Buttons;
  Pointer.Buttons &= static_cast<uint16_t>(~(bits & ~held));
  HeldReleases |= held;
}

// code: the terminal's button code; released: an SGR release, or X10's button 3. Buttons
// change only by press and release: a motion report's button bits are no press (rxvt-unicode
// reports every plain move after a click as a drag of the left button).
static void ReportPointer(int code, int column, int row, bool released) {
  MovePointer(column, row);
  if (code & 32) return;
  if (code & 128) return;  // extra buttons hold nothing
  if (code & 64) {
    if (!released) TurnWheel(code);
    return;
  }
  int button = code & 3;
  if (button == 3) {
    ReleaseButtons(Pointer.Buttons);
  } else if (released) {
    ReleaseButtons(ButtonBits[button]);
  } else {
    PressButtons(ButtonBits[button]);
  }
}

// ---- Sequence dispatch --------------------------------------------------------------------

enum class Phase : uint8_t {
  Ground,
  Escape,        // ESC seen
  Csi,           // ESC [
  Ss3,           // ESC O
  StringStart,   // ESC P, ] , ^ or _: a string, or Alt with that byte when nothing follows
  String,        // DCS, OSC, PM, APC: swallowed up to BEL or ESC backslash
  StringEscape,  // ESC inside a string
  LegacyMouse,   // ESC [ M and three raw bytes
  ConsoleFKey,   // ESC [ [ (the Linux console's F1 to F5)
  Utf8,          // inside a multi-byte character
};

constexpr int MaxParams = 4;
constexpr uint32_t ParamLimit = 65535;

// A lone ESC, a sequence's first byte after ESC with nothing after it, and a lone first byte
// of a UTF-8 character are decided by time; other pieces are given up after a longer pause,
// so that a cut-off sequence cannot swallow the keys that follow.
constexpr int64_t EscapeWaitMs = 25;
constexpr int64_t AbandonWaitMs = 500;

struct Decoder {
  Phase State;
  int64_t LastByteMs;
  uint8_t First;      // the byte after ESC that began the sequence, or a UTF-8 lead byte
  bool Bare;          // nothing has come after it yet
  uint8_t Private;    // '<', '=', '>' or '?' at the head of a CSI
  bool Intermediate;  // a CSI with bytes 0x20-0x2F names nothing we know
  bool Malformed;     // too many parameters or sub-parameters
  bool AnyParam;
  int ParamIndex;
  uint32_t Params[MaxParams];
  int MouseBytes;
  uint8_t Mouse[3];
  uint32_t CodePoint;
  uint32_t MinCodePoint;  // below it the character was encoded too long
  int Continuations;      // bytes still to come
  bool DropChar;          // Alt with a non-ASCII character: nothing to type
};

static Decoder Input;
static uint32_t StatusAnswerCount;

static void StartSequence(Phase phase, uint8_t first) {
  Input.State = phase;
  Input.First = first;
  Input.Bare = true;
  Input.Private = 0;
  Input.Intermediate = false;
  Input.Malformed = false;
  Input.AnyParam = false;
  Input.ParamIndex = 0;
  for (uint32_t& param : Input.Params)
    param = 0;
  Input.MouseBytes = 0;
}

static uint32_t Param(int index) {
  return index <= Input.ParamIndex ? Input.Params[index] : 0;
}

static int ParamCount() {
  return Input.AnyParam ? Input.ParamIndex + 1 : 0;
}

static void DispatchCsi(uint8_t final) {
  if (Input.Malformed || Input.Intermediate) return;
  if (Input.Private == '<') {
    if ((final == 'M' || final == 'm') && ParamCount() == 3)
      ReportPointer(static_cast<int>(Param(0)), static_cast<int>(Param(1)),
                    static_cast<int>(Param(2)), final == 'm');
    return;
  }
  if (Input.Private != 0) return;
  int modifier = static_cast<int>(Param(1));
  switch (final) {
    case '~':
      PushTildeKey(Param(0), modifier);
      return;
    case '$':
      PushTildeKey(Param(0), 2);
      return;
    case '^':
      PushTildeKey(Param(0), 5);
      return;
    case '@':
      PushTildeKey(Param(0), 6);
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      if (ParamCount() == 0) PushNamedKey(LetterArrowKeys[final - 'a'], 2);
      return;
    case 'Z':
      PushScan(15);
      return;
    case 'O':
      ForgetButtons();  // focus lost: a release may never arrive
      return;
    case 'n':
      StatusAnswerCount++;
      return;
    default:
      PushNamedKey(KeyOfFinal(final), modifier);
      return;
  }
}

static void DispatchSs3(uint8_t final) {
  int modifier = static_cast<int>(Param(0));
  switch (final) {
    case 'M':
      PushChar(13);  // keypad Enter
      return;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      PushNamedKey(LetterArrowKeys[final - 'a'], 5);
      return;
    default:
      PushNamedKey(KeyOfFinal(final), modifier);
      return;
  }
}

static void DispatchLegacyMouse() {
  int code = Input.Mouse[0] - 32;
  ReportPointer(code < 0 ? 3 : code, Input.Mouse[1] - 32, Input.Mouse[2] - 32, false);
}

// ---- Byte states --------------------------------------------------------------------------

static void TakeByte(uint8_t b);

static bool StartUtf8(uint8_t lead, bool drop) {
  int continuations = 0;
  uint32_t bits = 0;
  uint32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    bits = lead & 0x1Fu;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    bits = lead & 0x0Fu;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    bits = lead & 0x07u;
    minimum = 0x10000;
  } else {
    return false;
  }
  StartSequence(Phase::Utf8, lead);
  Input.CodePoint = bits;
  Input.MinCodePoint = minimum;
  Input.Continuations = continuations;
  Input.DropChar = drop;
  return true;
}

// A UTF-8 lead byte that nothing followed: an 8-bit Alt+letter sent as the raw byte, unless
// ESC came before it.
static void PushLoneLead() {
  if (!Input.DropChar && IsMetaLetter(Input.First)) PushMetaLetter(Input.First);
}

static void GroundByte(uint8_t b) {
  if (b == 0x1B) {
    Input.State = Phase::Escape;
  } else if (b == 0x7F) {
    PushChar(8);
  } else if (b == 0) {
    PushChar(32);  // Ctrl+Space, a blank as the BIOS gives it
  } else if (b < 0x80) {
    PushChar(b);
  } else if (!StartUtf8(b, false) && IsMetaLetter(b)) {
    PushMetaLetter(b);
  }
}

static void EscapeByte(uint8_t b) {
  if (b == 0x1B) {
    PushChar(27);  // the first of two is a lone Esc; the second waits its turn
    return;
  }
  Input.State = Phase::Ground;
  if (b == '[') {
    StartSequence(Phase::Csi, b);
  } else if (b == 'O') {
    StartSequence(Phase::Ss3, b);
  } else if (b == 'P' || b == ']' || b == '^' || b == '_') {
    StartSequence(Phase::StringStart, b);
  } else if (b >= 0x80) {
    StartUtf8(b, true);
  } else {
    PushAltKey(b);  // other punctuation and controls name no key: both bytes go
  }
}

// rxvt ends its Shift keys with '$' (ESC [ 2 $ for Shift+Insert), which elsewhere is an
// intermediate byte: after one bare number it is the final.
static bool RxvtShiftFinal(uint8_t b) {
  return b == '$' && Input.AnyParam && Input.ParamIndex == 0 && Input.Private == 0 &&
         !Input.Intermediate;
}

static void CsiByte(uint8_t b) {
  Input.Bare = false;
  if (RxvtShiftFinal(b)) {
    Input.State = Phase::Ground;
    DispatchCsi(b);
  } else if (b >= '0' && b <= '9') {
    uint32_t& param = Input.Params[Input.ParamIndex];
    param = param * 10 + (b - '0');
    if (param > ParamLimit) param = ParamLimit;
    Input.AnyParam = true;
  } else if (b == ';') {
    Input.AnyParam = true;
    if (Input.ParamIndex + 1 < MaxParams) {
      Input.ParamIndex++;
    } else {
      Input.Malformed = true;
    }
  } else if (b >= 0x3C && b <= 0x3F) {
    if (Input.AnyParam || Input.Private != 0) Input.Malformed = true;
    Input.Private = b;
  } else if (b == ':') {
    Input.Malformed = true;
  } else if (b >= 0x20 && b <= 0x2F) {
    Input.Intermediate = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    bool bare = !Input.AnyParam && Input.Private == 0 && !Input.Intermediate;
    Input.State = Phase::Ground;
    if (bare && b == 'M') {
      Input.State = Phase::LegacyMouse;
    } else if (bare && b == '[') {
      Input.State = Phase::ConsoleFKey;
    } else {
      DispatchCsi(b);
    }
  } else {
    // A control or non-ASCII byte cannot be part of the sequence: drop what came so far and
    // take the byte afresh.
    Input.State = Phase::Ground;
    TakeByte(b);
  }
}

static void Ss3Byte(uint8_t b) {
  Input.Bare = false;
  if (b >= '0' && b <= '9') {
    uint32_t& param = Input.Params[0];
    param = param * 10 + (b - '0');
    if (param > ParamLimit) param = ParamLimit;
    Input.AnyParam = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    Input.State = Phase::Ground;
    DispatchSs3(b);
  } else {
    Input.State = Phase::Ground;
    TakeByte(b);
  }
}

static void StringByte(uint8_t b) {
  if (b == 0x07) {
    Input.State = Phase::Ground;
  } else if (b == 0x1B) {
    Input.State = Phase::StringEscape;
  }
}

static void StringEscapeByte(uint8_t b) {
  if (b == '\\') {
    Input.State = Phase::Ground;
    return;
  }
  // An ESC that is no terminator ends the string and begins a new sequence.
  Input.State = Phase::Escape;
  TakeByte(b);
}

static void LegacyMouseByte(uint8_t b) {
  Input.Mouse[Input.MouseBytes++] = b;
  if (Input.MouseBytes < 3) return;
  Input.State = Phase::Ground;
  DispatchLegacyMouse();
}

static void ConsoleFKeyByte(uint8_t b) {
  Input.State = Phase::Ground;
  if (b >= 'A' && b <= 'E') PushNamedKey(static_cast<NamedKey>(KeyF1 + (b - 'A')), 1);
}

static void Utf8Byte(uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    // A cut-off character types nothing; a lone lead byte is an 8-bit Alt+letter.
    if (Input.Bare) PushLoneLead();
    Input.State = Phase::Ground;
    TakeByte(b);
    return;
  }
  Input.Bare = false;
  Input.CodePoint = (Input.CodePoint << 6) | (b & 0x3Fu);
  if (--Input.Continuations > 0) return;
  Input.State = Phase::Ground;
  bool valid = Input.CodePoint >= Input.MinCodePoint && Input.CodePoint <= 0x10FFFF &&
               (Input.CodePoint < 0xD800 || Input.CodePoint > 0xDFFF);
  if (valid && !Input.DropChar) PushCodePoint(Input.CodePoint);
}

static void TakeByte(uint8_t b) {
  switch (Input.State) {
    case Phase::Ground:
      GroundByte(b);
      return;
    case Phase::Escape:
      EscapeByte(b);
      return;
    case Phase::Csi:
      CsiByte(b);
      return;
    case Phase::Ss3:
      Ss3Byte(b);
      return;
    case Phase::StringStart:
      Input.State = Phase::String;
      Input.Bare = false;
      StringByte(b);
      return;
    case Phase::String:
      StringByte(b);
      return;
    case Phase::StringEscape:
      StringEscapeByte(b);
      return;
    case Phase::LegacyMouse:
      LegacyMouseByte(b);
      return;
    case Phase::ConsoleFKey:
      ConsoleFKeyByte(b);
      return;
    case Phase::Utf8:
      Utf8Byte(b);
      return;
  }
}

// ---- Public calls -------------------------------------------------------------------------

// The first byte of a sequence, alone after its wait, reads as what ESC with that byte would
// read as if it began nothing: ESC O and ESC P as Alt+O and Alt+P, ESC [ and ESC ] as
// nothing, as ESC with other punctuation. A lone UTF-8 lead byte is an 8-bit Alt+letter.
static void SettleBare() {
  Phase phase = Input.State;
  Input.State = Phase::Ground;
  if (phase != Phase::Utf8) {
    PushAltKey(Input.First);
  } else {
    PushLoneLead();
  }
}

void SettleInput(int64_t nowMs) {
  FeedMs = nowMs;
  if (Input.State == Phase::Ground) return;
  int64_t quiet = nowMs - Input.LastByteMs;
  if (Input.State == Phase::Escape) {
    if (quiet >= EscapeWaitMs) {
      Input.State = Phase::Ground;
      PushChar(27);
    }
    return;
  }
  if (Input.Bare) {
    if (quiet >= EscapeWaitMs) SettleBare();
    return;
  }
  if (quiet >= AbandonWaitMs) Input.State = Phase::Ground;
}

void ReleaseHeldButtons() {
  Pointer.Buttons &= static_cast<uint16_t>(~HeldReleases);
  HeldReleases = 0;
}

void FeedInput(const uint8_t* bytes, int count, int64_t nowMs) {
  SettleInput(nowMs);
  PressedInThisRead = 0;
  for (int i = 0; i < count; ++i)
    TakeByte(bytes[i]);
  if (count > 0) Input.LastByteMs = nowMs;
}

bool InputAwaitingEscape() {
  return Input.State != Phase::Ground;
}

uint32_t StatusAnswers() {
  return StatusAnswerCount;
}

bool KeyQueued() {
  return Keys.Count > 0;
}

// A program that takes its keys leaves none waiting this long; one that does is busy (a toggle
// waits 300 ms).
constexpr int64_t BusyReaderMs = 300;

int BytesForKeys(int64_t nowMs) {
  if (Keys.Count > 0 && nowMs - Keys.Keys[Keys.Head].AtMs >= BusyReaderMs) return -1;
  return KeyRingSize - Keys.Count;
}

uint8_t TakeKey() {
  if (Keys.Count == 0) return 0;
  const QueuedKey& key = Keys.Keys[Keys.Head];
  if (key.Extended && !Keys.ScanNext) {
    Keys.ScanNext = true;
    return 0;
  }
  uint8_t code = key.Extended ? key.Scan : key.Code;
  Keys.ScanNext = false;
  Keys.Head = (Keys.Head + 1) % KeyRingSize;
  Keys.Count--;
  return code;
}

void DiscardKeys() {
  Keys.Head = 0;
  Keys.Count = 0;
  Keys.ScanNext = false;
}

WheelTurn TakeWheel() {
  WheelTurn turn = Wheel;
  Wheel = WheelTurn{};
  return turn;
}

PointerReport LatestPointer() {
  return Pointer;
}

void ForgetButtons() {
  Pointer.Buttons = 0;
  HeldReleases = 0;
}

void QueueKey(uint8_t code) {
  PushChar(code);
}
