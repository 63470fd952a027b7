// SPDX-License-Identifier: MIT
// The Help and About dialogs of the main screen.
//
// Sections: content tables; the two dialogs.
#include "shell/help_about.h"

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "screen/main_screen.h"
#include "velmo_version.h"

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

// The main screen comes back whole after a dialog; the pause lets go of the key or the click
// that closed it.
uint8_t CloseDialog(PushButton& okButton, uint8_t key) {
  uint8_t lastKey = RunDialogLoop(okButton, key);
  ClearScreen();
  RedrawMainScreen();
  MouseShow();
  WaitMs(300);
  return lastKey;
}

// The dialog's main-screen button loses its hover colour, then the box is placed and drawn.
void OpenDialog(PushButton& mainButton, DialogBox& box, DialogSize size, const char* title,
                PushButton& okButton) {
  mainButton.Color = 15;
  DrawBlueButton(mainButton);
  PlaceDialogBox(box, size.Width, size.Height);
  DrawDialogFrame(box, okButton, title);
}

}  // namespace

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

uint8_t ShowHelp(uint8_t key) {
  PushButton okButton{};
  OpenDialog(HelpButton, HelpBox, HelpSize, " Help", okButton);
  DrawHelpContent(HelpBox);
  return CloseDialog(okButton, key);
}

uint8_t ShowAbout(uint8_t key) {
  PushButton okButton{};
  OpenDialog(AboutButton, AboutBox, AboutSize, " About this program...", okButton);
  DrawAboutContent(AboutBox);
  return CloseDialog(okButton, key);
}
