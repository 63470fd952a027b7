// SPDX-License-Identifier: MIT
// Decoding of terminal input: bytes from the terminal become DOS key codes in the key queue
// and pointer reports in the pointer state. The decoder survives any byte stream: a sequence
// it does not know is swallowed whole. Every call works on the state record it is given, so a
// test starts from a fresh one. Only device/ uses this header.
#pragma once

#include <cstdint>

// The pointer as the terminal last reported it, in one-based cells of the terminal, and the
// button word (bit 0 left, bit 1 right, bit 2 middle). Buttons change by press and release
// reports alone (a motion report only moves the pointer); a lost focus drops held buttons.
struct PointerReport {
  int Column;
  int Row;
  uint16_t Buttons;
};
// Wheel notches turned since the last call: rows positive downwards, columns positive to the
// right (a sideways wheel, or the wheel with Shift). The wheel holds no button.
struct WheelTurn {
  int Rows;
  int Columns;
};

// ---- The decoder's state (only input.cpp looks inside) -----------------------------------

// Fifteen keys, as the BIOS keyboard buffer held: a burst of keys that each wait (a toggle
// waits 300 ms) keeps the program busy for seconds, not minutes. A key is read as its codes in
// turn: a character's byte or UTF-8 bytes, or 0 and the scan code for a key without one.
constexpr int KeyRingSize = 15;

struct QueuedKey {
  uint8_t Codes[4];
  uint8_t Length;
  int64_t AtMs;  // when it came
};

struct KeyRing {
  QueuedKey Keys[KeyRingSize];
  int Head;
  int Count;
  int Taken;       // codes of the head key read already
  int64_t FeedMs;  // the time of the bytes being decoded
};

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

// The sequence being read: no buffer of its bytes, only the few numbers it needs, so no input
// can make it grow.
struct SequenceState {
  Phase State;
  int64_t LastByteMs;
  uint8_t First;             // the byte after ESC that began the sequence, or a UTF-8 lead byte
  bool Bare;                 // nothing has come after it yet
  uint8_t Private;           // '<', '=', '>' or '?' at the head of a CSI
  bool Intermediate;         // a CSI with bytes 0x20-0x2F names nothing we know
  uint8_t IntermediateByte;  // the last of them ('$' in a mode report)
  bool Malformed;            // too many parameters or sub-parameters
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

// A fresh record (InputState{}) is the decoder at rest: no key, the pointer at the top-left
// cell with no button held.
struct InputState {
  KeyRing Keys;
  PointerReport Pointer = {1, 1, 0};
  uint16_t PressedInThisRead;  // buttons pressed in the read under way
  uint16_t HeldReleases;       // releases held back until ReleaseHeldButtons
  WheelTurn Wheel;
  SequenceState Sequence;
  uint32_t StatusAnswerCount;
  bool ViewKeysOff;  // an entry field takes PageUp, PageDown and Shift+arrows as keys only
  // The terminal's report of synchronized output (mode 2026): its DECRPM value plus one, 0
  // while none came.
  uint8_t SyncModeReport;
  // Until then (in the milliseconds that date the bytes) an answer to a query of ours may
  // still come: nothing pending is decided before, so that an answer the link splits is read
  // whole and its ESC is never a lone Esc. 0 when no answer is awaited.
  int64_t AnswerDueMs;
};

// ---- Decoding ----------------------------------------------------------------------------

// Feeds bytes read from the terminal; nowMs dates them (a lone Esc, or a lone first byte of a
// longer sequence, is decided after a wait). A typed character outside ASCII is queued as its
// UTF-8 bytes. Alt arrives as ESC and the key, or as the letter with its eighth bit set where
// that byte starts no UTF-8 character; ESC with a control byte is Esc and that key; Ctrl+Space
// (NUL) is a blank.
void FeedInput(InputState& input, const uint8_t* bytes, int count, int64_t nowMs);
// More bytes of the same read, taken in pieces: a press and its release in one read are
// still seen as such.
void FeedMoreInput(InputState& input, const uint8_t* bytes, int count, int64_t nowMs);
// Decides a pending lone Esc (or lone first byte) once its wait has passed.
void SettleInput(InputState& input, int64_t nowMs);
// When SettleInput decides what is pending (an Esc, or the start of a longer sequence), in the
// milliseconds that dated its bytes; 0 when nothing is.
int64_t InputSettlesAt(const InputState& input);
// The answers to the status request (CSI 5 n) decoded so far; they read as no key.
uint32_t StatusAnswers(const InputState& input);
// The terminal reported synchronized output (mode 2026) as one it knows, set or reset.
bool SyncOutputReported(const InputState& input);

// The key queue, in ReadKeyCode's terms: 0 then the scan code for keys without a character.
// It holds fifteen keys, as the BIOS buffer did; a key that finds it full is dropped, but for
// Ctrl+C and Esc, for which the newest other key makes way.
bool KeyQueued(const InputState& input);
// How many bytes the terminal reader may take now: while the program takes its keys, no more
// than the queue has room for (one byte is at least one key), so that typing and pasting ahead
// lose nothing; -1 (as many as there are) once a key has waited long, when the program is busy
// and keys beyond fifteen are dropped.
int BytesForKeys(const InputState& input, int64_t nowMs);
uint8_t TakeKey(InputState& input);
void DiscardKeys(InputState& input);

PointerReport LatestPointer(const InputState& input);
WheelTurn TakeWheel(InputState& input);
// A release that came in the same read as its press is held back so that the press can be
// seen; the wait lets the held ones go once the program has read the buttons. True when a
// button went up.
bool ReleaseHeldButtons(InputState& input);
bool ReleasesHeld(const InputState& input);
// For the window too small for a view: every button reads as up until pressed again.
void ForgetButtons(InputState& input);
// PageUp, PageDown and Shift with a cursor key also turn the wheel while on (console.h).
void SetViewKeys(InputState& input, bool scroll);
