// SPDX-License-Identifier: MIT
// Fuzz target for the terminal input decoder: what any byte stream, cut into reads at any
// moments, may leave in the key queue and the pointer state.
//
// An input is a series of looks at the terminal. Each look is a control byte and then the
// bytes read in it: bits 0-4 of the control byte give their count (0 to 31, fewer at the end
// of the input), bit 5 says that the program takes every queued key after the look, and bits
// 6-7 pick the pause before the look (0, 5, 30 or 600 ms: within and past the Esc wait, past
// the pause that gives up a cut-off sequence).
//
// The checks: an extended key is always whole and its scan code one the BIOS gives (never 3,
// which would end the program); a code above 127 is the first byte of a whole UTF-8
// character; the queue never holds more than it can; the pointer stays on cells 1 to 9999 and
// the button word in bits 0-2; the wheel turns at most one notch per scroll key's or
// report's worth of bytes; a long pause brings the decoder back to rest, after which a plain
// key decodes as itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/terminal/input.h"

namespace {

constexpr int KeyQueueLimit = 256;
constexpr int PointerLimit = 9999;
constexpr int ShortestTurn = 3;  // ESC [ a, rxvt's Shift+Up
constexpr int64_t Pauses[4] = {0, 5, 30, 600};

int64_t Now = 0;
InputState State;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "input decoder: %s\n", what);
  std::abort();
}

// Scan codes of the keys the decoder names, as the BIOS gives them: Shift+Tab; Alt with a
// letter, a digit, '-' or '='; F1 to F12 plain and with Shift, Ctrl and Alt; the cursor block
// plain, with Ctrl and with Alt.
bool KnownScan(int scan) {
  struct Range {
    int First, Last;
  };
  static const Range known[] = {
      {15, 25},  {30, 38},   {44, 50},   {59, 68},   {71, 73},   {75, 75},   {77, 77},
      {79, 113}, {115, 141}, {145, 147}, {151, 153}, {155, 155}, {157, 157}, {159, 163},
  };
  for (const Range& range : known)
    if (scan >= range.First && scan <= range.Last) return true;
  return false;
}

// The continuation bytes a typed character's first byte says follow it, -1 for a byte that
// starts none.
int Continuations(uint8_t lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// Takes every queued key; returns how many codes there were.
int TakeAllKeys() {
  int codes = 0;
  while (KeyQueued(State)) {
    uint8_t code = TakeKey(State);
    codes++;
    int follow = Continuations(code);
    Check(follow >= 0, "a code above 127 that starts no character");
    for (int i = 0; i < follow; ++i) {
      Check(KeyQueued(State) && (TakeKey(State) & 0xC0) == 0x80,
            "a character cut short in the queue");
      codes++;
    }
    if (code != 0) continue;
    Check(KeyQueued(State), "an extended key without its scan code");
    uint8_t scan = TakeKey(State);
    codes++;
    Check(KnownScan(scan), "an extended key with a scan code no key gives");
  }
  Check(codes <= KeyQueueLimit, "more keys than the queue holds");
  return codes;
}

void CheckPointer() {
  PointerReport pointer = LatestPointer(State);
  Check(pointer.Column >= 1 && pointer.Column <= PointerLimit, "pointer column out of range");
  Check(pointer.Row >= 1 && pointer.Row <= PointerLimit, "pointer row out of range");
  Check((pointer.Buttons & ~7) == 0, "a button beyond left, right and middle");
}

// Notches and bytes since the input began.
void CheckWheel(int& notches, int bytes) {
  WheelTurn turn = TakeWheel(State);
  notches += std::abs(turn.Rows) + std::abs(turn.Columns);
  Check(notches * ShortestTurn <= bytes, "more wheel notches than reports and scroll keys");
}

void Feed(const char* bytes) {
  FeedInput(State, reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(std::strlen(bytes)),
            Now);
}

// Whatever the previous input left: a fresh decoder, at rest, nothing queued or held, the
// pointer at the top-left cell.
void StartAfresh() {
  Now += 10000;
  State = InputState{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartAfresh();
  int notches = 0;
  int bytes = 0;
  size_t at = 0;
  while (at < size) {
    uint8_t control = data[at++];
    size_t count = control & 31u;
    if (count > size - at) count = size - at;
    Now += Pauses[control >> 6];
    // As the program looks: held releases go first, then the read, then the waits decided.
    ReleaseHeldButtons(State);
    FeedInput(State, data + at, static_cast<int>(count), Now);
    SettleInput(State, Now);
    at += count;
    bytes += static_cast<int>(count);
    CheckPointer();
    CheckWheel(notches, bytes);
    if (control & 32u) TakeAllKeys();
  }
  // A long pause settles every sequence, and a plain key then reads as itself.
  Now += 1000;
  SettleInput(State, Now);
  Check(InputSettlesAt(State) == 0, "still inside a sequence after a long pause");
  TakeAllKeys();
  Feed("\x1b[B");
  Check(KeyQueued(State) && TakeKey(State) == 0 && KeyQueued(State) && TakeKey(State) == 80,
        "Down lost");
  Check(!KeyQueued(State), "more than Down");
  Feed("\x1b[O");
  Check(LatestPointer(State).Buttons == 0, "a button held after the focus was lost");
  CheckPointer();
  return 0;
}
