// Decoding of terminal input: bytes from the terminal become DOS key codes in the key queue
// and pointer reports in the pointer state. The decoder survives any byte stream: a sequence
// it does not know is swallowed whole. Only device/ uses this header.
#pragma once

#include <cstdint>

// Feeds bytes read from the terminal; nowMs dates them (a lone Esc is decided after a wait).
void FeedInput(const uint8_t* bytes, int count, int64_t nowMs);
// Decides a pending lone Esc once its wait has passed.
void SettleInput(int64_t nowMs);
// An Esc is pending: the caller should look again within a few tens of milliseconds.
bool InputAwaitingEscape();
// The answers to the status request (CSI 5 n) decoded so far; they read as no key.
uint32_t StatusAnswers();

// The key queue, in ReadKeyCode's terms: 0 then the scan code for keys without a character.
bool KeyQueued();
uint8_t TakeKey();
void DiscardKeys();

// The pointer as the terminal last reported it, in one-based cells of the terminal, and the
// button word (bit 0 left, bit 1 right, bit 2 middle). A lost focus drops held buttons.
struct PointerReport {
  int Column;
  int Row;
  uint16_t Buttons;
};
PointerReport LatestPointer();
// Wheel notches turned since the last call: rows positive downwards, columns positive to the
// right (a sideways wheel, or the wheel with Shift). The wheel holds no button.
struct WheelTurn {
  int Rows;
  int Columns;
};
WheelTurn TakeWheel();
// A release that came in the same read as its press is held back so that the press can be
// seen; each look at the terminal lets the held ones go first.
void ReleaseHeldButtons();
