// SPDX-License-Identifier: MIT
// Entry fields: drawing, the caret's blink and the edit loop.
//
// Both kinds of field are drawn and edited through one view of their record; a path field
// is a password field that is never masked.
#include "widgets/fields.h"

#include "device/base/clock.h"
#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/text/keys.h"
#include "device/text/utf8.h"
#include "widgets/hit_area.h"
#include "widgets/label.h"

namespace {

constexpr uint8_t FirstTyped = 32;
constexpr uint8_t LastTyped = 126;

// A left click anywhere the pointer reaches, but column 79 and row 50, ends editing: the
// main screen's pointer window, read as one-based cells.
constexpr CellArea EditEndClickArea = {0, 0, 78, 49};

constexpr int32_t BlinkPeriod = 10000;
constexpr int32_t BlinkOnBelow = 5000;  // on while the counter is at most this

struct FieldView {
  const Str* Text;
  int16_t X;
  int16_t Y;
  int16_t Width;
  uint16_t FieldColor;
  uint16_t InkColor;
  bool Masked;
  uint8_t MaskChar;
};

FieldView ViewOf(const PathField& field) {
  return {&field.Text, field.X, field.Y, field.Width, field.FieldColor, field.InkColor, false, 0};
}

FieldView ViewOf(const PasswordField& field) {
  return {&field.Text,      field.X,        field.Y,      field.Width,
          field.FieldColor, field.InkColor, field.Masked, field.MaskChar};
}

// ---- Drawing -------------------------------------------------------------------------------

void DrawField(const FieldView& view) {
  for (int column = view.X; column <= view.X + view.Width; ++column) {
    SetTextColor(view.FieldColor & 0xFF);
    PutGlyph(column, view.Y, GlyphFullBlock);
  }
  SetBackground(view.FieldColor);
  MoveCursor(view.X, view.Y);
  SetTextColor(view.InkColor & 0xFF);
  if (!view.Masked) {
    WriteUserText(*view.Text);
    return;
  }
  for (int i = TextCells(*view.Text); i > 0; --i)
    WriteChar(view.MaskChar);
}

// A caret whose cell is off the screen (after a text longer than the strip, given on the
// command line) is not written, as the cursor is not moved there: written at the cursor, it
// would wrap and scroll the whole screen on every pass.
void DrawCaret(const FieldView& view, bool on) {
  int column = view.X + TextCells(*view.Text);
  MoveCursor(column, view.Y);
  SetTextColor(view.InkColor & 0xFF);
  if (CellOnScreen(column, view.Y)) WriteChar(on ? GlyphCaret : GlyphBlank);
}

// ---- Edit loop -----------------------------------------------------------------------------

// A key as the edit loop reads it: a code (0 for a key without a character), and for a typed
// character outside ASCII its UTF-8 bytes.
struct EditKey {
  uint8_t Code;
  uint8_t Bytes[4];
  int Count;
};

// The whole character, or nothing when it is not printable in one cell or the text has no
// room for all its bytes.
void AppendLetter(Str& text, const EditKey& key) {
  uint32_t letter = 0;
  if (Utf8Character(key.Bytes, key.Count, letter) != key.Count || !TakesOneCell(letter)) return;
  if (text.Length + key.Count > StrCapacity) return;
  for (int i = 0; i < key.Count; ++i)
    AppendChar(text, key.Bytes[i]);
}

void ApplyKey(Str& text, const EditKey& key, int16_t width) {
  if (key.Count > 0) {
    AppendLetter(text, key);
  } else if (key.Code >= FirstTyped && key.Code <= LastTyped) {
    AppendChar(text, key.Code);
  } else if (key.Code == KeyBackspace) {
    DropLastCell(text);
  }
  CutCells(text, width);
}

// A key without a character (a cursor or function key, Alt with a letter) is read whole and
// changes nothing. A typed character's bytes come together.
EditKey ReadEditKey() {
  EditKey key{ReadKeyCode(), {}, 0};
  Utf8Lead lead{};
  if (key.Code == KeyExtended) {
    ReadKeyCode();
  } else if (Utf8LeadOf(key.Code, lead)) {
    key.Bytes[key.Count++] = key.Code;
    while (key.Count <= lead.Continuations && KeyWaiting())
      key.Bytes[key.Count++] = ReadKeyCode();
  }
  return key;
}

enum class EditEnd { Finished, Tab };

// Each pass redraws the caret and looks at the keyboard and the mouse, and ends in the wait
// for input, which the caret's next change ends too. An end asked for ends editing as Esc.
// A window narrower than the screen shows the caret wherever it goes.
void KeepCaretInView(const FieldView& view) {
  int caretColumn = view.X + TextCells(*view.Text);
  KeepInView(caretColumn, view.Y, caretColumn, view.Y);
}

// The view shows text, which the keys change.
EditEnd RunEditLoop(const FieldView& view, Str& text) {
  KeepCaretInView(view);
  CaretBlink blink;
  StartBlink(blink);
  uint8_t lastKey = 0;
  do {
    AdvanceBlink(blink, MonotonicMicros());
    ExpectChangeAt(NextBlinkChange(blink));
    SetBackground(view.FieldColor);
    DrawCaret(view, blink.On);
    if (KeyWaiting()) {
      EditKey key = ReadEditKey();
      lastKey = key.Code;
      if (lastKey == KeyTab) {
        DrawCaret(view, false);
        return EditEnd::Tab;
      }
      ApplyKey(text, key, view.Width);
      KeepCaretInView(view);
      DrawField(view);
      DrawCaret(view, blink.On);
      SetBackground(ScreenGrey);
    }
  } while (lastKey != KeyEnter && lastKey != KeyEsc && !LeftClicked(EditEndClickArea) &&
           AwaitInput());
  return EditEnd::Finished;
}

// The keys that scroll the view elsewhere are the field's own while it is edited.
EditEnd EditField(const FieldView& view, Str& text) {
  SetViewKeys(false);
  EditEnd end = RunEditLoop(view, text);
  SetViewKeys(true);
  return end;
}

// Drawn, the field leaves the cursor hidden and the background grey.
void DrawIdle(const FieldView& view) {
  DrawField(view);
  SetCursorShape(CursorHiddenLine);
  SetBackground(ScreenGrey);
}

// True when the edit loop handed the focus on with Tab: the field is then still Active, and
// the focus ring clears its flag and draws it.
bool DrawAndEdit(const FieldView& view, Str& text, bool& active) {
  DrawField(view);
  SetBackground(ScreenGrey);
  if (active && EditField(view, text) == EditEnd::Tab) return true;
  active = false;
  DrawIdle(view);
  return false;
}

}  // namespace

void StartBlink(CaretBlink& blink) {
  blink = CaretBlink{1, false, false, 0};
}

// Passes within one tick keep the tick's state; the pass-counted blink this follows changed
// its state only when its counter moved.
void AdvanceBlink(CaretBlink& blink, int64_t nowMicros) {
  int64_t tick = nowMicros / MicrosPerBlinkTick;
  int64_t elapsed = blink.Started ? tick - blink.LastTick : 1;
  blink.Started = true;
  if (elapsed <= 0) return;
  blink.LastTick = tick;
  int64_t counter = blink.Counter - elapsed;
  // Ticks past the reset count on into the next period, so that each period lasts its
  // 10000 ticks however long the passes are; a pass that lands on 0 shows the caret.
  bool landedOnZero = false;
  if (counter <= 0) {
    counter = BlinkPeriod - (-counter) % BlinkPeriod;
    landedOnZero = counter == BlinkPeriod;
  }
  blink.On = landedOnZero || counter <= BlinkOnBelow;
  blink.Counter = static_cast<int32_t>(counter);
}

// Off, the caret comes on when the counter reaches the on range; on, it goes off at the tick
// after the counter's next reset (the very next tick when the pass itself reset it).
int64_t NextBlinkChange(const CaretBlink& blink) {
  int64_t ticks = blink.Counter - BlinkOnBelow;
  if (blink.On) ticks = blink.Counter == BlinkPeriod ? 1 : blink.Counter + 1;
  return (blink.LastTick + ticks) * MicrosPerBlinkTick;
}

void DrawPathField(const PathField& field) {
  DrawIdle(ViewOf(field));
}

void DrawPasswordField(const PasswordField& field) {
  DrawIdle(ViewOf(field));
}

bool EditPathField(PathField& field) {
  return DrawAndEdit(ViewOf(field), field.Text, field.Active);
}

bool EditPasswordField(PasswordField& field) {
  return DrawAndEdit(ViewOf(field), field.Text, field.Active);
}
