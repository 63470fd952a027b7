// SPDX-License-Identifier: MIT
// The main screen: the widget records, their layout and defaults, and the two drawings.
#include "screen/main_screen.h"

#include <initializer_list>

#include "device/console/console.h"
#include "device/console/mouse.h"
#include "velmo_version.h"
#include "widgets/hit_area.h"

// Holds the screen's widget records, fills them from the layout tables and draws them.
// BuildMainScreen must run first, because it gives the records the places and colours that
// RedrawMainScreen relies on. The records are shared: the focus ring, the run's view and the
// command-line run change them, and a redraw shows them as they then stand. The first drawing
// follows the order of the tables, while the redraw has an order of its own.
WindowFrame MainFrame;
CheckBox CodeModeBox, HidePasswordBox;
GroupBox ActionGroup, OptionsGroup, ButtonsGroup, ProgressGroup, FilesGroup, InfoGroup,
    PasswordGroup;
// BuildMainScreen does not fill this one. PlaceStatusLine gives it its place, strip and colour
// when a run has something to say.
TextLabel StatusLine;
TextLabel NameLabel, SizeLabel, AttrLabel, TimeLabel, DateLabel;
TextLabel PasswordPrompt, InputPathLabel, OutputPathLabel;
PathField InputPathField, OutputPathField;
PasswordField PasswordEntry;
PushButton StartButton, HelpButton, AboutButton, CloseButton;
ProgressBar RunProgress;

namespace {

constexpr int ScreenPaper = 7;

// The product line fills the title row from column 2 to 78: 67 characters.
constexpr const char* Banner =
    "Velmo " VELMO_VERSION " - codes and decodes one file with a password byte by byte";

// One row of layout: the record to fill and the values it gets. The caption stays a plain literal
// here, and PlaceBox makes the Str.
struct BoxPlace {
  GroupBox* Box;
  const char* Caption;
  int16_t X, Y, Width, Height;
  uint16_t Color;
};

// In drawing order.
const BoxPlace GroupBoxPlaces[] = {
    {&ActionGroup, "Akcja:", 4, 39, 72, 9, 4},      {&OptionsGroup, "Opcje:", 4, 6, 20, 5, 1},
    {&ButtonsGroup, "Przyciski:", 4, 14, 20, 7, 1}, {&ProgressGroup, "", 7, 44, 66, 2, 9},
    {&FilesGroup, "Pliki:", 4, 24, 72, 12, 14},     {&InfoGroup, "Info:", 28, 6, 26, 15, 9},
    {&PasswordGroup, "Haslo:", 58, 11, 18, 10, 5},
};

struct LabelPlace {
  TextLabel* Label;
  const char* Text;
  int16_t X, Y;
  uint16_t Color;
};

// In drawing order; none of them clears a strip.
const LabelPlace LabelPlaces[] = {
    {&NameLabel, "Nazwa: ", 31, 10, 0},
    {&SizeLabel, "Rozmiar: ", 31, 12, 0},
    {&AttrLabel, "Attr:", 31, 14, 0},
    {&TimeLabel, "Czas utw.: ", 31, 16, 0},
    {&DateLabel, "Data utw.: ", 31, 18, 0},
    {&PasswordPrompt, "Podaj haslo:", 60, 14, 0},
    {&InputPathLabel, "Sciezka do pliku do zakodowania:", 7, 27, 0},
    {&OutputPathLabel, "Sciezka do pliku wynikowego:", 7, 31, 0},
};

struct ButtonPlace {
  PushButton* Button;
  const char* Caption;
  int16_t X, Y, Width, Height;
  uint16_t Color;
};

// Start in the grey style, then the three blue ones in drawing order.
const ButtonPlace StartPlace = {&StartButton, "Start", 8, 17, 12, 2, 0};
const ButtonPlace BluePlaces[] = {
    {&HelpButton, "Help ", 58, 4, 6, 2, 15},
    {&AboutButton, "About", 65, 4, 6, 2, 15},
    {&CloseButton, "Close", 72, 4, 6, 2, 15},
};

constexpr uint16_t MarkGreen = 2;
constexpr uint8_t MarkX = 'x';
constexpr uint16_t FieldBlue = 1;
constexpr uint16_t FieldWhite = 15;

// The bar draws only when its fill changes. After a cleared screen a position of 12 gives a
// fill of 0 or more and position 0 then gives -1, so the bar always comes back, empty.
constexpr int64_t RedrawProbePosition = 12;

// Assigns the whole record, so building the screen again drops whatever was changed in it since.
void PlaceBox(const BoxPlace& place) {
  *place.Box =
      GroupBox{place.X, place.Y, place.Width, place.Height, place.Color, StrOf(place.Caption)};
}

// The 0 is the clear width. ShowInfoPanel later gives the five info labels a strip of 22 cells.
void PlaceLabel(const LabelPlace& place) {
  *place.Label = TextLabel{StrOf(place.Text), 0, place.X, place.Y, place.Color};
}

void PlaceButton(const ButtonPlace& place) {
  *place.Button =
      PushButton{place.X, place.Y, place.Width, place.Height, place.Color, StrOf(place.Caption)};
}

void PlaceRunProgress() {
  RunProgress = ProgressBar{};
  // Stands only until ShowRunStart sets the total of a run.
  RunProgress.Total = 100;
  RunProgress.Position = 0;
  RunProgress.Width = 56;
  RunProgress.Height = 1;
  RunProgress.X = 9;
  RunProgress.Y = 45;
  RunProgress.FillColor = 1;
  RunProgress.FillChar = 219;
  RunProgress.TrackColor = 14;
  RunProgress.TrackChar = 177;
  RunProgress.ShowPercent = true;
  RunProgress.PercentColor = 15;
  // 56 + 9 + 2 = 67, to the right of the bar. RunCoding keeps the view open up to PercentX + 4, so
  // a bar that is moved or widened takes that edge along.
  RunProgress.PercentX = RunProgress.Width + RunProgress.X + 2;
  RunProgress.PercentY = RunProgress.Y;
}

// Labels and group boxes take the background they find.
void OnGrey() {
  SetBackground(ScreenPaper);
}

}  // namespace

void BuildMainScreen() {
  // The mode comes before any drawing: the layout reaches down to row 49, which a 25-row screen
  // does not have.
  SetTextMode(TextMode80x50);
  SetBackground(ScreenPaper);
  ClearScreen();
  SetMouseWindow(PointerWindow.Column1, PointerWindow.Row1, PointerWindow.Column2,
                 PointerWindow.Row2);

  MainFrame = WindowFrame{1, 1, 78, 49, 15, StrOf(Banner)};
  DrawWindowFrame(MainFrame);

  // Both boxes start checked, so the program opens set to code and with the password hidden.
  CodeModeBox = CheckBox{StrOf("Koduj / Dekoduj"), 6, 9, MarkGreen, 0, true, MarkX};
  DrawCheckBox(CodeModeBox);
  HidePasswordBox = CheckBox{StrOf("Ukryj haslo"), 60, 19, MarkGreen, 0, true, MarkX};
  DrawCheckBox(HidePasswordBox);

  // The drawing reads the record, not the table row, so each record is filled just before it is
  // drawn.
  for (const BoxPlace& place : GroupBoxPlaces) {
    PlaceBox(place);
    DrawGroupBox(*place.Box);
  }
  for (const LabelPlace& place : LabelPlaces) {
    PlaceLabel(place);
    DrawLabel(*place.Label);
  }

  // The closing false leaves the field without the focus, as in the other two. With no field
  // active, the first step of the focus ring goes to PasswordEntry.
  InputPathField = PathField{StrOf("C:\\Autoexec.bat"), 7, 29, 65, FieldBlue, FieldWhite, false};
  DrawPathField(InputPathField);
  OutputPathField = PathField{StrOf("C:\\testcod.txt"), 7, 33, 65, FieldBlue, FieldWhite, false};
  DrawPathField(OutputPathField);

  PlaceButton(StartPlace);
  DrawButton(*StartPlace.Button);
  for (const ButtonPlace& place : BluePlaces) {
    PlaceButton(place);
    DrawBlueButton(*place.Button);
  }
  // The background is console state shared by all drawing, so it goes back to grey once the
  // buttons are done.
  OnGrey();

  PlaceRunProgress();
  DrawProgressBar(RunProgress);

  PasswordEntry = PasswordField{StrOf(""), 60, 16, '*', true, 14, FieldBlue, FieldWhite, false};
  DrawPasswordField(PasswordEntry);
}

// Neither sets the mode nor clears the screen, and leaves the layout as it is: typed paths, check
// marks and button colours come back from the records.
void RedrawMainScreen() {
  OnGrey();
  DrawLabel(StatusLine);
  TextLabel* const labels[] = {&NameLabel, &SizeLabel,      &AttrLabel,       &TimeLabel,
                               &DateLabel, &InputPathLabel, &OutputPathLabel, &PasswordPrompt};
  for (TextLabel* label : labels) {
    // Set again before each widget, since the one drawn before may have left another background
    // and a label takes what it finds.
    OnGrey();
    DrawLabel(*label);
  }
  OnGrey();
  DrawPathField(InputPathField);
  OnGrey();
  DrawPathField(OutputPathField);
  OnGrey();
  DrawPasswordField(PasswordEntry);
  OnGrey();
  DrawButton(StartButton);
  OnGrey();
  DrawBlueButton(CloseButton);
  // Labels, fields and buttons are on the screen before the boxes and the window frame around
  // them. This order works only while DrawGroupBox and DrawWindowFrame leave their insides alone.
  for (GroupBox* box : {&ActionGroup, &OptionsGroup, &ButtonsGroup}) {
    OnGrey();
    DrawGroupBox(*box);
  }
  for (PushButton* button : {&AboutButton, &HelpButton}) {
    OnGrey();
    DrawBlueButton(*button);
  }
  for (GroupBox* box : {&ProgressGroup, &InfoGroup, &FilesGroup, &PasswordGroup}) {
    OnGrey();
    DrawGroupBox(*box);
  }
  for (CheckBox* box : {&CodeModeBox, &HidePasswordBox}) {
    OnGrey();
    DrawCheckBox(*box);
  }
  OnGrey();
  DrawWindowFrame(MainFrame);
  OnGrey();
  // Both drawings are needed: position 0 alone would draw nothing for a bar that was already
  // empty. The total stays that of the latest run.
  RunProgress.Position = RedrawProbePosition;
  DrawProgressBar(RunProgress);
  RunProgress.Position = 0;
  DrawProgressBar(RunProgress);
  OnGrey();
}

// Read by JobFromFields when a job is made up, so the box must be set before that.
bool CodeMode() {
  return CodeModeBox.Checked;
}
