// The Help and About dialogs.
//
// Sections: content tables; frame; modal loop; the two dialogs.
#include "widgets/dialogs.h"

#include "device/console.h"
#include "device/mouse.h"
#include "shell/main_screen.h"
#include "shell/main_sequence.h"
#include "velmo_version.h"
#include "widgets/label.h"

DialogBox HelpBox, AboutBox;

namespace {

// ---- Content tables -----------------------------------------------------------------------

struct HelpLine {
  int16_t RowOffset;
  const char* Text;
};

// All at column X+3, in black; every blank counts.
constexpr HelpLine HelpLines[] = {
    {4, "Gorace ;) klawisze:"},
    {6, "Alt  + K  - Koduj / Dekoduj"},
    {7, "Alt  + U  - Ukryj haslo"},
    {8, "Alt  + S  - Start"},
    {9, "Ctrl + C - Zamknij (Close)"},
    {10, "Ctrl + A - O Programie (About)"},
    {11, "Ctrl + H - Pomoc (Help) ;)"},
    {12, "Tab      - Przejscie"},
    {14, "Alt  + O  - Aby stad wyjsc ;)"},
    {15, "ENTER    - j/w"},
};

struct AboutLine {
  int16_t RowOffset;
  int Color;
  const char* Text;
};

// Each centred on the box's middle column: the product line, then the credits.
constexpr AboutLine AboutLines[] = {
    {4, 1, "Velmo " VELMO_VERSION " "},   {6, 5, "(c) 2026 the Velmo developers"},
    {8, 0, "Codes and decodes one file"}, {10, 9, "Release " VELMO_VERSION ", December 2026"},
    {12, 0, "A light one-byte mask,"},    {14, 0, "not encryption"},
};

struct DialogSize {
  int16_t Width;
  int16_t Height;
};

constexpr DialogSize HelpSize = {34, 26};
constexpr DialogSize AboutSize = {40, 22};

// ---- Frame --------------------------------------------------------------------------------

void DrawBorders(const DialogBox& box) {
  int right = box.X + box.Width;
  int bottom = box.Y + box.Height;
  PutGlyph(box.X, box.Y, 201);
  for (int column = box.X + 1; column <= right - 1; ++column)
    PutGlyph(column, box.Y, 205);
  PutGlyph(right, box.Y, 187);
  for (int row = box.Y + 1; row <= bottom - 1; ++row) {
    bool separator = row == box.Y + 2;
    PutGlyph(box.X, row, separator ? 204 : 186);
    PutGlyph(right, row, separator ? 185 : 186);
  }
  PutGlyph(box.X, bottom, 200);
  for (int column = box.X + 1; column <= right - 1; ++column) {
    PutGlyph(column, bottom, 205);
    PutGlyph(column, box.Y + 2, 205);
  }
}

// Full blocks show only their text colour, whatever the background.
void PaintBody(const DialogBox& box) {
  SetTextColor(box.BodyColor);
  for (int column = box.X + 1; column <= box.X + box.Width - 1; ++column)
    for (int row = box.Y + 3; row <= box.Y + box.Height - 1; ++row)
      PutGlyph(column, row, 219);
  SetTextColor(1);
  for (int column = box.X + 1; column <= box.X + box.Width - 1; ++column)
    PutGlyph(column, box.Y + 1, 219);
}

void PlaceOkButton(const DialogBox& box, PushButton& okButton) {
  okButton.Width = 14;
  okButton.Height = 2;
  okButton.X = static_cast<int16_t>(box.X + box.Width / 2 - okButton.Width / 2);
  okButton.Y = static_cast<int16_t>(box.Y + box.Height - 2 - 2);
  okButton.Caption = StrOf("OK");
  okButton.Color = 0;
}

// ---- Modal loop ---------------------------------------------------------------------------

// Ends on Enter or Ctrl+X (also Alt+O, whose second code is 24) or a left click on OK; leaves
// the last key in MainKey for the interactive loop.
void RunDialogLoop(PushButton& okButton) {
  uint16_t left = static_cast<uint16_t>(okButton.X);
  uint16_t top = static_cast<uint16_t>(okButton.Y);
  uint16_t right = static_cast<uint16_t>(okButton.X + okButton.Width);
  uint16_t bottom = static_cast<uint16_t>(okButton.Y + okButton.Height);
  MouseShow();
  bool done = false;
  do {
    MouseShow();
    okButton.Color = MouseOver(left, top, right, bottom) ? 15 : 0;
    DrawButton(okButton);
    if (MouseClicked(left, top, right, bottom, 1)) done = true;
    if (KeyWaiting()) MainKey = ReadKeyCode();
    if (MainKey == 24 || MainKey == 13) done = true;
  } while (!done);
  ClearScreen();
  RedrawMainScreen();
  MouseShow();
  WaitMs(300);
}

void FillBox(DialogBox& box, DialogSize size) {
  box.Width = size.Width;
  box.Height = size.Height;
  box.X = static_cast<int16_t>(39 - size.Width / 2);
  box.Y = static_cast<int16_t>(24 - size.Height / 2);
  box.FrameColor = 14;
  box.BodyColor = 7;
}

void ResetMainButton(PushButton& button) {
  button.Color = 15;
  DrawBlueButton(button);
}

}  // namespace

void DrawDialogFrame(const DialogBox& box, PushButton& okButton, const char* title) {
  KeepInView(box.X, box.Y, box.X + box.Width, box.Y + box.Height);
  SetTextColor(box.FrameColor & 0xFF);
  SetBackground(1);
  DrawBorders(box);
  PaintBody(box);
  SetTextColor(box.FrameColor & 0xFF);
  PutGlyph(box.X + box.Width, box.Y + box.Height, 188);
  PlaceOkButton(box, okButton);
  DrawButton(okButton);
  SetBackground(1);
  SetTextColor(box.FrameColor & 0xFF);
  MoveCursor(box.X + 1, box.Y + 1);
  WriteText(StrOf(title));
}

void DrawHelpContent(const DialogBox& box) {
  SetTextColor(0);
  SetBackground(box.BodyColor);
  for (const HelpLine& line : HelpLines) {
    MoveCursor(box.X + 3, box.Y + line.RowOffset);
    WriteText(StrOf(line.Text));
  }
}

void DrawAboutContent(const DialogBox& box) {
  SetTextColor(0);
  SetBackground(box.BodyColor);
  for (const AboutLine& line : AboutLines) {
    Str text = StrOf(line.Text);
    MoveCursor(box.X + box.Width / 2 - text.Length / 2, box.Y + line.RowOffset);
    SetTextColor(line.Color);
    WriteText(text);
  }
}

// ---- The two dialogs ----------------------------------------------------------------------

void HelpDialog(const DialogBox& box) {
  PushButton okButton{};
  DrawDialogFrame(box, okButton, " Help");
  DrawHelpContent(box);
  RunDialogLoop(okButton);
}

void AboutDialog(const DialogBox& box) {
  PushButton okButton{};
  DrawDialogFrame(box, okButton, " About this program...");
  DrawAboutContent(box);
  RunDialogLoop(okButton);
}

void ShowHelp() {
  ResetMainButton(HelpButton);
  FillBox(HelpBox, HelpSize);
  HelpDialog(HelpBox);
}

void ShowAbout() {
  ResetMainButton(AboutButton);
  FillBox(AboutBox, AboutSize);
  AboutDialog(AboutBox);
}
