// SPDX-License-Identifier: MIT
// The interactive program from outside: the keys of the main screen, hover colours and click
// areas, a coding run started from the screen and cancelled with Esc, and the two dialogs.
#include <string>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr char Mark = 'x';
constexpr int Block = 219;

// The program without parameters, its main screen drawn.
class Program : public testing::Test {
 protected:
  PtySession Session{Velmo({})};

  void SetUp() override {
    ASSERT_TRUE(Session.WaitForText(31, 10, "Nazwa: "));
    ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  }

  testing::AssertionResult WaitForGlyph(int column, int row, int glyph, const char* what) {
    return Session.WaitFor([&] { return Session.Cell(column, row).Glyph == glyph; }, what);
  }
  testing::AssertionResult WaitForInk(int column, int row, int ink, const char* what) {
    return Session.WaitFor([&] { return Session.Cell(column, row).Ink == ink; }, what);
  }
  testing::AssertionResult HelpShown() { return Session.WaitForText(23, 12, " Help"); }
  testing::AssertionResult AboutShown() {
    return Session.WaitForText(20, 14, " About this program...");
  }
  // The main screen is back where the dialog stood.
  testing::AssertionResult DialogGone() {
    return Session.WaitFor(
        [&] {
          return Session.TextAt(23, 12, 5) != " Help" && Session.TextAt(20, 14, 6) != " About";
        },
        "the dialog closed");
  }
  void ExpectEndsOnExitScreen() {
    ExitStatus status = Session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status) << Session.Diagnostics();
    EXPECT_TRUE(ShowsExitScreen(Session.Screen())) << Session.Diagnostics();
  }
  void Click(int column, int row) {
    Session.SendMouse(MouseAction::Press, MouseButton::Left, column, row);
  }
  void Release(int column, int row) {
    Session.SendMouse(MouseAction::Release, MouseButton::Left, column, row);
  }
  void Point(int column, int row) {
    Session.SendMouse(MouseAction::Motion, MouseButton::None, column, row);
  }
  // Tab edits the password first; Enter ends the editing.
  void TypePassword(const std::string& password) {
    Session.SendKeys("\t" + password + "\r");
    ASSERT_TRUE(Session.WaitForText(60, 16, std::string(password.size(), '*')));
  }
};

TEST_F(Program, KeysOfTheMainScreen) {
  // Alt+K and "%" (both 37) turn the direction box over.
  ASSERT_EQ(Session.Cell(6, 9).Glyph, Mark);
  Session.SendKeys("\x1bk");
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "Alt+K"));
  Session.SendKeys("%");
  ASSERT_TRUE(WaitForGlyph(6, 9, Mark, "%"));
  // Alt+U and Ctrl+V (both 22) show and hide the password.
  TypePassword("ab");
  Session.SendKeys("\x1bu");
  ASSERT_TRUE(Session.WaitForText(60, 16, "ab"));
  EXPECT_EQ(Session.Cell(60, 19).Glyph, ' ');
  Session.SendKeys("\x16");
  ASSERT_TRUE(Session.WaitForText(60, 16, "**"));
  EXPECT_EQ(Session.Cell(60, 19).Glyph, Mark);
  // Ctrl+H and Backspace open Help, Ctrl+A opens About.
  for (const char* key : {"\x08", "\x7f"}) {
    Session.SendKeys(key);
    ASSERT_TRUE(HelpShown()) << key;
    Session.SendKeys("\r");
    ASSERT_TRUE(DialogGone());
  }
  Session.SendKeys("\x01");
  ASSERT_TRUE(AboutShown());
  Session.SendKeys("\r");
  ASSERT_TRUE(DialogGone());
  // Alt+S runs the coding on the fields as they stand.
  Session.SendKeys("\x1bs");
  ASSERT_TRUE(WaitForStatus(Session, "\"CAN`T READ FROM INPUT FILE\""));
  // Ctrl+C ends the program.
  Session.SendKeys("\x03");
  ExpectEndsOnExitScreen();
}

TEST_F(Program, EscEndsTheProgram) {
  Session.SendKeys("\x1b");
  ExpectEndsOnExitScreen();
}

TEST_F(Program, TabStartsEditingThePassword) {
  Session.SendKeys("\t");
  ASSERT_TRUE(WaitForGlyph(60, 16, 221, "the caret"));
  Session.SendKeys("pq\t");
  ASSERT_TRUE(Session.WaitForText(60, 16, "**"));
  Session.SendKeys("\x08\x08\x08/tmp\r");  // the input path: Backspace, then typing
  ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec./tmp"));
}

TEST_F(Program, HoverColoursOfButtonsAndBoxes) {
  struct Case {
    int Column, Row;   // where the pointer goes
    int CellX, CellY;  // a frame or caption cell of the widget
    int Lit, Unlit;
  };
  const Case cases[] = {
      {72, 4, 72, 4, 12, 15},   // Close
      {64, 6, 58, 4, 12, 15},   // Help, its far corner
      {65, 5, 65, 4, 12, 15},   // About
      {20, 19, 8, 17, 15, 0},   // Start
      {60, 19, 63, 19, 15, 0},  // Ukryj haslo
      {21, 9, 9, 9, 15, 0},     // Koduj / Dekoduj
  };
  for (const Case& c : cases) {
    Point(c.Column, c.Row);
    EXPECT_TRUE(WaitForInk(c.CellX, c.CellY, c.Lit, "lit")) << c.Column << "," << c.Row;
    Point(40, 30);
    EXPECT_TRUE(WaitForInk(c.CellX, c.CellY, c.Unlit, "unlit")) << c.Column << "," << c.Row;
  }
  // Just outside the frames: nothing lights.
  Point(79, 7);
  Point(40, 30);
  Point(72, 7);
  Point(9, 20);
  Session.SendKeys("%");  // a key read after the moves: the passes have seen them
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "%"));
  EXPECT_EQ(Session.Cell(72, 4).Ink, 15);
  EXPECT_EQ(Session.Cell(8, 17).Ink, 0);
}

TEST_F(Program, TheDirectionBoxKeepsItsColourInTheFourColumnsAfterItsCaption) {
  Point(6, 9);
  ASSERT_TRUE(WaitForInk(9, 9, 15, "lit"));
  Point(23, 9);
  Session.SendKeys("%");
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "toggled"));
  EXPECT_EQ(Session.Cell(9, 9).Ink, 15);  // kept, though the pointer is off the caption
  Point(30, 9);
  ASSERT_TRUE(WaitForInk(9, 9, 0, "unlit"));
  Point(25, 9);
  Session.SendKeys("%");
  ASSERT_TRUE(WaitForGlyph(6, 9, Mark, "toggled back"));
  EXPECT_EQ(Session.Cell(9, 9).Ink, 0);
  // A click in the gap toggles the box.
  Click(25, 9);
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "clicked"));
  Release(25, 9);
}

TEST_F(Program, TheLastLetterOfUkryjHasloIsNotPartOfItsBox) {
  Click(72, 19);
  Session.SendKeys("%");  // read while the button is held on the last letter
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "%"));
  Release(72, 19);
  EXPECT_EQ(Session.Cell(60, 19).Glyph, Mark);
  Click(71, 19);
  ASSERT_TRUE(WaitForGlyph(60, 19, ' ', "clicked"));
  Release(71, 19);
}

TEST_F(Program, TheRowBelowAnEntryFieldStartsEditingIt) {
  // While the button is held each edit ends at once and starts again; a key typed meanwhile
  // goes into the field.
  Click(74, 17);
  Session.SendKeys("q");
  ASSERT_TRUE(Session.WaitForText(60, 16, "*"));
  Release(74, 17);
}

TEST_F(Program, EscCancelsARunStartedFromTheScreen) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  std::string out = dir / "out";
  // The password, then the two paths, each emptied first.
  Session.SendKeys("\tpw\t" + std::string(15, '\x7f') + (dir / "big") + "\t" +
                   std::string(14, '\x7f') + out + "\r");
  ASSERT_TRUE(Session.WaitForText(7, 33, out));
  Click(12, 18);  // Start
  ASSERT_TRUE(WaitForStatus(Session, "Kodowanie...         "));
  Release(12, 18);
  ASSERT_TRUE(Session.WaitForText(31, 12, "Rozmiar: 5242880,0 kB"));
  ASSERT_TRUE(WaitForProgress(Session));
  Session.SendKeys("\x1b");
  ASSERT_TRUE(WaitForStatus(Session, "Anulowano            "));
  EXPECT_TRUE(Session.WaitForText(67, 45, "0 %"));
  EXPECT_EQ(Session.Cell(9, 45).Glyph, 177);
  // The output never had a name, and gets none.
  EXPECT_EQ(NamesIn(dir.Path), std::vector<std::string>{"big"});
  // The program goes on: another Esc ends it.
  Session.SendKeys("\x1b");
  ExpectEndsOnExitScreen();
}

TEST_F(Program, DialogCellsAndTheirOkButton) {
  Session.SendKeys("\x08");
  ASSERT_TRUE(HelpShown());
  EXPECT_EQ(Session.Cell(22, 11).Glyph, 201);
  EXPECT_EQ(Session.Cell(22, 11).Ink, 14);
  EXPECT_EQ(Session.Cell(22, 11).Paper, 1);
  EXPECT_EQ(Session.Cell(56, 37).Glyph, 188);
  EXPECT_EQ(Session.TextAt(25, 17, 27), "Alt  + K  - Koduj / Dekoduj");
  EXPECT_EQ(Session.Cell(25, 17).Ink, 0);
  EXPECT_EQ(Session.Cell(25, 17).Paper, 7);
  EXPECT_EQ(Session.Cell(24, 17).Glyph, Block);
  EXPECT_EQ(Session.Cell(38, 34).Glyph, 'O');
  EXPECT_EQ(Session.Cell(38, 34).Ink, 4);
  // OK follows the pointer.
  Point(46, 35);
  ASSERT_TRUE(WaitForInk(32, 33, 15, "OK lit"));
  Point(47, 35);
  ASSERT_TRUE(WaitForInk(32, 33, 0, "OK unlit"));
  Session.SendKeys("\x1bo");  // Alt+O
  ASSERT_TRUE(DialogGone());

  Session.SendKeys("\x01");
  ASSERT_TRUE(AboutShown());
  EXPECT_EQ(Session.TextAt(34, 17, 10), "Velmo 0.1 ");
  EXPECT_EQ(Session.Cell(34, 17).Ink, 1);
  EXPECT_EQ(Session.Cell(32, 31).Glyph, 201);
  Session.SendKeys("\x18");  // Ctrl+X
  ASSERT_TRUE(DialogGone());
  // The main screen is whole again.
  EXPECT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  EXPECT_TRUE(Session.WaitForText(67, 45, "0 %"));
}

TEST_F(Program, AClickOnOkClosesAndAnEscReadByTheDialogEndsTheProgram) {
  Click(60, 5);  // Help
  ASSERT_TRUE(HelpShown());
  Release(60, 5);
  Session.SendKeys("\x1b");
  Click(40, 34);  // OK, after the Esc
  ExpectEndsOnExitScreen();
}

TEST_F(Program, TabLeftByADialogOpenedWithItsButtonStartsEditing) {
  Click(66, 5);  // About
  ASSERT_TRUE(AboutShown());
  Release(66, 5);
  Session.SendKeys("\t");
  Click(33, 32);  // OK
  ASSERT_TRUE(DialogGone());
  Release(33, 32);
  // Typed before the editing starts, a key would take the Tab's place in MainKey.
  ASSERT_TRUE(WaitForGlyph(60, 16, 221, "the caret"));
  Session.SendKeys("zz\r");
  ASSERT_TRUE(Session.WaitForText(60, 16, "**"));
}

TEST_F(Program, TabLeftByADialogOpenedWithItsKeyDoesNothing) {
  Session.SendKeys("\x08");
  ASSERT_TRUE(HelpShown());
  Session.SendKeys("\t");
  Click(40, 35);  // the OK button's lowest row, below the output field
  ASSERT_TRUE(DialogGone());
  Release(40, 35);
  Session.SendKeys("zz%");  // not typed into a field; "%" shows they were read
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "%"));
  EXPECT_EQ(Session.Cell(60, 16).Glyph, Block);
}

// The release arrives during the 300 ms after the toggle: the next click test must see it.
TEST_F(Program, AClickTogglesOnce) {
  Click(8, 9);
  ASSERT_TRUE(WaitForGlyph(6, 9, ' ', "clicked"));
  Release(8, 9);
  Session.SendKeys("\x1bu");
  ASSERT_TRUE(WaitForGlyph(60, 19, ' ', "Alt+U"));
  EXPECT_EQ(Session.Cell(6, 9).Glyph, ' ');
}
}  // namespace
