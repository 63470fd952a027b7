// SPDX-License-Identifier: MIT
// Push buttons in the grey and the blue style, and check boxes.
//
// The coding run redraws the Close button once per byte of its input, so DrawBlueButton keeps
// a note of its last draws: when a full draw changed no cell, the screen was already what the
// button draws; as long as no cell of the rows it wrote has changed since and the record is
// the same, a repeat draw would again change nothing, and only the cursor and colours it
// leaves are set.
#include "widgets/buttons.h"

#include <cstring>

#include "device/console/console.h"
#include "widgets/frames.h"
#include "widgets/label.h"

constexpr int HotInkGrey = 4;  // red on the grey style and on check boxes
constexpr int HotInkBlue = 10;
constexpr int BluePaper = 1;
constexpr int MarkInk = 0;
constexpr uint8_t BellCode = 7;

struct ButtonLook {
  int Paper;
  int HotInk;
  bool HotSetsPaper;  // the grey style sets its background again before the hot letter
};

constexpr ButtonLook GreyLook = {ScreenGrey, HotInkGrey, true};
constexpr ButtonLook BlueLook = {BluePaper, HotInkBlue, false};

static void DrawCaption(const PushButton& button, const ButtonLook& look) {
  int length = button.Caption.Length;
  MoveCursor(button.Width / 2 + button.X - length / 2, button.Y + 1);
  SetTextColor(look.HotInk);
  if (look.HotSetsPaper) SetBackground(look.Paper);
  if (length > 0) WriteChar(button.Caption.Chars[0]);
  SetTextColor(button.Color & 0xFF);
  for (int i = 1; i < length; ++i)
    WriteChar(button.Caption.Chars[i]);
}

static void DrawStyled(const PushButton& button, const ButtonLook& look) {
  SetBackground(look.Paper);
  SetTextColor(button.Color & 0xFF);
  DrawBoxOutline(button.X, button.Y, button.Width, button.Height);
  DrawCaption(button, look);
}

void DrawButton(PushButton& button) {
  DrawStyled(button, GreyLook);
}

// ---- Blue buttons that are already on screen -----------------------------------------------

struct SettledButton {
  const PushButton* Record;  // null: free
  PushButton Drawn;          // the record as it was drawn
  int ScreenRows;            // the mode it was drawn in
  uint64_t Rows;             // the rows that draw wrote in
  uint32_t RowsChanges;      // RowsChangeCount(Rows) after it
  int CursorColumn;          // where that draw left the cursor
  int CursorRow;
};

constexpr int SettledSlots = 4;  // Help, About, Close and one more
static SettledButton Settled[SettledSlots];
static int NextSettledSlot;

static bool SameButton(const SettledButton& slot, const PushButton& button) {
  const PushButton& drawn = slot.Drawn;
  return button.X == drawn.X && button.Y == drawn.Y && button.Width == drawn.Width &&
         button.Height == drawn.Height && button.Color == drawn.Color &&
         SameStr(button.Caption, drawn.Caption);
}

static SettledButton* SlotOf(const PushButton& button) {
  for (SettledButton& slot : Settled)
    if (slot.Record == &button) return &slot;
  return nullptr;
}

static SettledButton& FreshSlot(const PushButton& button) {
  SettledButton* slot = SlotOf(button);
  if (slot != nullptr) return *slot;
  SettledButton& taken = Settled[NextSettledSlot];
  NextSettledSlot = (NextSettledSlot + 1) % SettledSlots;
  taken.Record = &button;
  return taken;
}

// The draw depends on the cursor it finds only when its first cell is off the screen.
static bool StartsOnScreen(const PushButton& button) {
  int column = button.X & 0xFF;
  int row = button.Y & 0xFF;
  return column >= 1 && column <= ScreenColumns() && row >= 1 && row <= ScreenRows();
}

// Code 7 rings the bell without touching a cell: a draw with it changes nothing on screen
// and still rings, every time.
static bool RingsTheBell(const PushButton& button) {
  return std::memchr(button.Caption.Chars, BellCode, button.Caption.Length) != nullptr;
}

[[gnu::noinline]] static void DrawBlueButtonInFull(PushButton& button, SettledButton* slot) {
  uint32_t before = ScreenChangeCount();
  ClearRowsWritten();
  DrawStyled(button, BlueLook);
  if (ScreenChangeCount() != before || !StartsOnScreen(button) || RingsTheBell(button)) {
    if (slot != nullptr) slot->Record = nullptr;
    return;
  }
  SettledButton& settled = FreshSlot(button);
  settled.Drawn = button;
  settled.ScreenRows = ScreenRows();
  settled.Rows = RowsWritten();
  settled.RowsChanges = RowsChangeCount(settled.Rows);
  settled.CursorColumn = CursorColumn();
  settled.CursorRow = CursorRow();
}

// Drawing elsewhere on the screen (the progress bar, on every pass of a run) leaves the
// button's rows, and so the button, as they were.
static bool StillSettled(const SettledButton& slot, const PushButton& button) {
  return slot.ScreenRows == ScreenRows() && slot.RowsChanges == RowsChangeCount(slot.Rows) &&
         SameButton(slot, button);
}

void DrawBlueButton(PushButton& button) {
  SettledButton* slot = SlotOf(button);
  if (slot == nullptr || !StillSettled(*slot, button)) {
    DrawBlueButtonInFull(button, slot);
    return;
  }
  MoveCursor(slot->CursorColumn, slot->CursorRow);
  SetTextColor(button.Color & 0xFF);
  SetBackground(BluePaper);
}

// ---- Check boxes ---------------------------------------------------------------------------

void DrawCheckBox(CheckBox& box) {
  MoveCursor(box.X, box.Y);
  SetTextColor(MarkInk);
  SetBackground(box.MarkColor);
  WriteChar(box.Checked ? box.MarkChar : GlyphBlank);
  MoveCursor(box.X + 2, box.Y);
  SetTextColor(HotInkGrey);
  SetBackground(ScreenGrey);
  int length = box.Caption.Length;
  if (length > 0) WriteChar(box.Caption.Chars[0]);
  SetTextColor(box.Color & 0xFF);
  for (int i = 1; i < length; ++i)
    WriteChar(box.Caption.Chars[i]);
}
