// Decoding of terminal input: bytes from the terminal become DOS key codes in the key queue
// and pointer reports in the pointer state. The decoder survives any byte stream: a sequence
// it does not know is swallowed whole. Only device/ uses this header.
#pragma once

#include <cstdint>

// Feeds bytes read from the terminal; nowMs dates them (a lone Esc, or a lone first byte of a
// longer sequence, is decided after a wait). Alt arrives as ESC and the key, or as the letter
// with its eighth bit set (U+00E1 to U+00FA, or that byte alone); Ctrl+Space (NUL) is a blank.
void FeedInput(const uint8_t* bytes, int count, int64_t nowMs);
// Decides a pending lone Esc (or lone first byte) once its wait has passed.
void SettleInput(int64_t nowMs);
// An Esc is pending: the caller should look again within a few tens of milliseconds.
bool InputAwaitingEscape();
// The answers to the status request (CSI 5 n) decoded so far; they read as no key.
uint32_t StatusAnswers();

// The key queue, in ReadKeyCode's terms: 0 then the scan code for keys without a character.
// It holds fifteen keys, as the BIOS buffer did; a key that finds it full is dropped.
bool KeyQueued();
// How many bytes the terminal reader may take now: while the program takes its keys, no more
// than the queue has room for (one byte is at least one key), so that typing and pasting ahead
// lose nothing; -1 (as many as there are) once a key has waited long, when the program is busy
// and keys beyond fifteen are dropped.
int BytesForKeys(int64_t nowMs);
uint8_t TakeKey();
void DiscardKeys();

// The pointer as the terminal last reported it, in one-based cells of the terminal, and the
// button word (bit 0 left, bit 1 right, bit 2 middle). Buttons change by press and release
// reports alone (a motion report only moves the pointer); a lost focus drops held buttons.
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
// For the window too small for a view: every button reads as up until pressed again, and a
// key goes into the queue as if typed.
void ForgetButtons();
void QueueKey(uint8_t code);
