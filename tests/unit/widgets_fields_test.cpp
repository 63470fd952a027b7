// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "device/console/mouse.h"
#include "screen/focus_ring.h"
#include "screen/main_screen.h"
#include "tests/unit/simulate.h"
#include "tests/unit/test_screen.h"
#include "widgets/fields.h"

namespace {

constexpr uint8_t Block = 219;
constexpr uint8_t Caret = 221;

// The three fields of the main screen's focus ring, as the layout fills them.
void SetUpRing() {
  FreshScreen();
  InputPathField = PathField{StrOf("C:\\Autoexec.bat"), 7, 29, 65, 1, 15, false};
  OutputPathField = PathField{StrOf("C:\\testcod.txt"), 7, 33, 65, 1, 15, false};
  PasswordEntry = PasswordField{StrOf(""), 60, 16, '*', true, 14, 1, 15, false};
}

void UseMouse() {
  SimulateMouseDriver(true);
  MouseReset();
  SetMouseWindow(0, 0, 78, 49);
}

void DropKeys() {
  while (KeyWaiting())
    ReadKeyCode();
}

// The strip X..X+Width on row y: text cells white on blue, the rest solid blue (a block
// shows its ink only, whatever background it was written on).
::testing::AssertionResult FieldShows(int x, int y, int width, const std::string& text) {
  auto shown = RunIs(y, x, text, 15, 1);
  if (!shown) return shown;
  for (int column = x + static_cast<int>(text.size()); column <= x + width; ++column) {
    Cell cell = ScreenCell(column, y);
    if (cell.Glyph != Block || cell.Ink != 1)
      return ::testing::AssertionFailure() << "strip cell (" << column << ", " << y << ") is glyph "
                                           << int(cell.Glyph) << " ink " << int(cell.Ink);
  }
  return ::testing::AssertionSuccess();
}

TEST(DrawPathField, InactiveFieldIsDrawnAndTheCursorHidden) {
  SetUpRing();
  ASSERT_TRUE(CursorVisible());
  DrawPathField(InputPathField);
  EXPECT_TRUE(FieldShows(7, 29, 65, "C:\\Autoexec.bat"));
  EXPECT_EQ(ScreenCell(73, 29).Glyph, ' ');
  EXPECT_FALSE(CursorVisible());
  EXPECT_TRUE(ColoursLeft(15, 7));
}

TEST(DrawPasswordField, MaskedShowsOneMaskPerCharacter) {
  SetUpRing();
  PasswordEntry.Text = StrOf("tajne");
  DrawPasswordField(PasswordEntry);
  EXPECT_TRUE(FieldShows(60, 16, 14, "*****"));
  PasswordEntry.Masked = false;
  DrawPasswordField(PasswordEntry);
  EXPECT_TRUE(FieldShows(60, 16, 14, "tajne"));
  PasswordEntry.Text = StrOf("");
  PasswordEntry.Masked = true;
  DrawPasswordField(PasswordEntry);
  EXPECT_TRUE(FieldShows(60, 16, 14, ""));
}

// Drawing never edits: keys typed before stay for whoever reads them next.
TEST(DrawPathField, AnActiveFieldIsDrawnNotEdited) {
  SetUpRing();
  InputPathField.Active = true;
  PasswordEntry.Active = true;
  SimulateInput("z\r");
  DrawPathField(InputPathField);
  DrawPasswordField(PasswordEntry);
  EXPECT_TRUE(StrIs(InputPathField.Text, "C:\\Autoexec.bat"));
  EXPECT_TRUE(InputPathField.Active && PasswordEntry.Active);
  EXPECT_TRUE(FieldShows(7, 29, 65, "C:\\Autoexec.bat"));
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 'z');
  DropKeys();
}

// The first pass of the edit loop shows the caret after the text, on the field colour. A text
// one cell past the strip (given on the command line) puts that cell where the redraw after
// the cut does not reach, so it is still there once Enter ended editing; Tab turns it off.
TEST(EditPathField, TheCaretFollowsTheTextOnTheFieldColour) {
  SetUpRing();
  OutputPathField.Text = StrOf(std::string(66, 'a').c_str());
  OutputPathField.Active = true;
  SimulateInput("\r");
  EditPathField(OutputPathField);
  EXPECT_TRUE(CellIs(73, 33, {Caret, 15, 1, false}));
  PasswordEntry.Text = StrOf(std::string(15, 'p').c_str());
  PasswordEntry.Active = true;
  SimulateInput("\r");
  EditPasswordField(PasswordEntry);
  EXPECT_TRUE(CellIs(75, 16, {Caret, 15, 1, false}));  // right after 15 masks
  InputPathField.Text = StrOf("abc");
  InputPathField.Active = true;
  SimulateInput("\t");
  EXPECT_TRUE(EditPathField(InputPathField));
  EXPECT_TRUE(CellIs(10, 29, {' ', 15, 1, false}));
}

struct BlinkStep {
  int64_t Tick;  // ticks since the first pass
  bool On;
  int32_t Counter;
};

TEST(CaretBlink, PhasesFollowElapsedTime) {
  const BlinkStep steps[] = {
      {0, true, 10000},     {0, true, 10000},  // no time has passed: unchanged
      {1, false, 9999},     {4999, false, 5001},  {5000, true, 5000},
      {9999, true, 1},      {10000, true, 10000}, {10001, false, 9999},
      {15000, true, 5000},  {40000, true, 10000},  // a stall of whole periods ends on a reset: on
      {40001, false, 9999},
  };
  const int64_t start = 123456789;
  CaretBlink blink;
  StartBlink(blink);
  for (const BlinkStep& step : steps) {
    SCOPED_TRACE(step.Tick);
    AdvanceBlink(blink, start + step.Tick * MicrosPerBlinkTick);
    EXPECT_EQ(blink.On, step.On);
    EXPECT_EQ(blink.Counter, step.Counter);
  }
  // One period of 10000 ticks lasts half a second.
  EXPECT_EQ(10000 * MicrosPerBlinkTick, 500000);
}

// However long a pass takes, the caret shows what one tick at a time would show at that moment:
// ticks that run past the reset count on into the next period.
TEST(CaretBlink, LongPassesKeepTheTickByTickPhase) {
  const int64_t passTicks[] = {3, 7, 200, 4999, 12345};
  for (int64_t pass : passTicks) {
    SCOPED_TRACE(pass);
    CaretBlink blink;
    StartBlink(blink);
    AdvanceBlink(blink, 0);
    int32_t counter = 10000;
    for (int64_t tick = 1; tick <= 60000; ++tick) {
      bool on = --counter <= 5000;
      if (counter <= 0) counter = 10000;
      if (tick % pass != 0) continue;
      AdvanceBlink(blink, tick * MicrosPerBlinkTick);
      ASSERT_EQ(blink.On, on) << tick;
      ASSERT_EQ(blink.Counter, counter) << tick;
    }
  }
}

// The caret changes exactly at the time NextBlinkChange names, and at no tick before it: from
// the first pass's on, from off, from on, and from the on of a reset.
TEST(CaretBlink, TheNextChangeComesWhenForetold) {
  const int64_t passTicks[] = {0, 1, 4000, 5000, 9999, 10000};
  for (int64_t pass : passTicks) {
    SCOPED_TRACE(pass);
    CaretBlink blink;
    StartBlink(blink);
    AdvanceBlink(blink, 0);
    AdvanceBlink(blink, pass * MicrosPerBlinkTick);
    bool on = blink.On;
    int64_t change = NextBlinkChange(blink);
    ASSERT_EQ(change % MicrosPerBlinkTick, 0);
    for (int64_t tick = pass + 1; tick < change / MicrosPerBlinkTick; ++tick) {
      CaretBlink later = blink;
      AdvanceBlink(later, tick * MicrosPerBlinkTick);
      ASSERT_EQ(later.On, on) << tick;
    }
    AdvanceBlink(blink, change);
    EXPECT_NE(blink.On, on);
  }
}

struct EditCase {
  const char* Name;
  const char* Before;
  const char* Keys;
  const char* After;
};

TEST(EditPathField, EditLoopKeys) {
  const std::string seventy(70, 'q');
  const std::string sixtyFive(65, 'q');
  const EditCase cases[] = {
      {"typing", "C:", "\\dir\\a.txt\r", "C:\\dir\\a.txt"},
      {"backspace", "abc", "\b\bX\r", "aX"},
      {"backspace on empty", "", "\b\b\r", ""},
      {"full field", sixtyFive.c_str(), "z\r", sixtyFive.c_str()},
      {"enter cuts an over-long text", seventy.c_str(), "\r", sixtyFive.c_str()},
      {"esc keeps the edit and cuts", seventy.c_str(), "\x1b", sixtyFive.c_str()},
      {"cursor and function keys type nothing", "ab", "\x1b[D\x1bOP\x1b[3~\x1b[Z\r", "ab"},
      {"32..126 typed, other controls change nothing", "a", "{|}~\x01\x1a\r", "a{|}~"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUpRing();
    InputPathField.Text = StrOf(c.Before);
    InputPathField.Active = true;
    SimulateInput(c.Keys);
    EditPathField(InputPathField);
    DropKeys();
    EXPECT_TRUE(StrIs(InputPathField.Text, c.After));
    EXPECT_FALSE(InputPathField.Active);
    EXPECT_TRUE(FieldShows(7, 29, 65, c.After));
    EXPECT_FALSE(CursorVisible());
    EXPECT_TRUE(ColoursLeft(15, 7));
  }
}

// A text past the screen's edge (92 characters from column 7) wraps onto the next row; edited,
// its caret's cell is off the screen and is not written, so no row but the field's changes.
TEST(EditPathField, ACaretOffTheScreenIsNotWritten) {
  SetUpRing();
  InputPathField.Text = StrOf(std::string(92, 'q').c_str());
  DrawPathField(InputPathField);
  std::vector<Cell> before = ScreenSnapshot();
  ASSERT_EQ(ScreenCell(18, 30).Glyph, 'q');
  InputPathField.Active = true;
  SimulateInput("\x1b");
  EditPathField(InputPathField);
  std::vector<Cell> after = ScreenSnapshot();
  std::string changed;
  for (size_t at = 0; at < after.size() && changed.empty(); ++at) {
    int row = static_cast<int>(at) / ScreenColumns() + 1;
    if (row != 29 && !SameCell(before[at], after[at]))
      changed =
          "column " + std::to_string(at % ScreenColumns() + 1) + ", row " + std::to_string(row);
  }
  EXPECT_EQ(changed, "") << "the first cell changed outside the field's row";
  EXPECT_TRUE(FieldShows(7, 29, 65, std::string(65, 'q').c_str()));
}

// A letter outside ASCII goes in as its UTF-8 bytes and takes one cell: its code page 437
// glyph where there is one, else the letter itself. Backspace takes it whole; a character of
// another width (wide, combining, a control) is not typed.
TEST(EditPathField, LettersOutsideAsciiTakeOneCellEach) {
  SetUpRing();
  InputPathField.Text = StrOf("");
  InputPathField.Active = true;
  SimulateInput("\xc5\xbc\xc3\xb3\xc5\x82w\xe6\x97\xa5\xcc\x81\xc2\x85\xce\xb2x\b\r");
  EditPathField(InputPathField);
  EXPECT_TRUE(StrIs(InputPathField.Text, "\xc5\xbc\xc3\xb3\xc5\x82w\xce\xb2"));
  const CellLook ascii[] = {{'?', 15, 1, false},
                            {0xA2, 15, 1, false},
                            {'?', 15, 1, false},
                            {'w', 15, 1, false},
                            {'?', 15, 1, false}};
  const uint32_t letters[] = {0x17C, 0, 0x142, 0, 0x3B2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(CellIs(7 + i, 29, ascii[i])) << i;
    EXPECT_EQ(ScreenCell(7 + i, 29).Letter, letters[i]) << i;
  }
  EXPECT_EQ(ScreenCell(12, 29).Glyph, Block);
}

// Width and mask count characters, not bytes: 70 typed letters of two bytes leave 65, and a
// five-letter password shows five asterisks.
TEST(EntryFields, LettersCountOnceForWidthAndMask) {
  SetUpRing();
  InputPathField.Active = true;
  // 60 letters there and 10 typed (the key queue holds 15): five of them find no room.
  std::string letters;
  for (int i = 0; i < 60; ++i)
    letters += "\xc5\xbc";
  InputPathField.Text = StrOf(letters.c_str());
  std::string typed;
  for (int i = 0; i < 10; ++i)
    typed += "\xc5\xbc";
  SimulateInput((typed + "\r").c_str());
  EditPathField(InputPathField);
  EXPECT_EQ(InputPathField.Text.Length, 130);
  PasswordEntry.Active = true;
  SimulateInput("has\xc5\x82o\r");
  EditPasswordField(PasswordEntry);
  EXPECT_TRUE(StrIs(PasswordEntry.Text, "has\xc5\x82o"));
  EXPECT_TRUE(FieldShows(60, 16, 14, "*****"));
}

TEST(EditPathField, TextPastTheStripStaysOnScreenAfterTheCut) {
  SetUpRing();
  InputPathField.Text = StrOf(std::string(70, 'q').c_str());
  InputPathField.Active = true;
  SimulateInput("\r");
  EditPathField(InputPathField);
  EXPECT_EQ(InputPathField.Text.Length, 65);
  EXPECT_TRUE(RunIs(29, 73, "qqqq", 15, 1));  // drawn whole at the start, never wiped
  EXPECT_EQ(ScreenCell(72, 29).Glyph, Block);
}

TEST(EditPasswordField, TypedPasswordStaysMasked) {
  SetUpRing();
  PasswordEntry.Active = true;
  SimulateInput("sekret\r");
  EditPasswordField(PasswordEntry);
  EXPECT_TRUE(StrIs(PasswordEntry.Text, "sekret"));
  EXPECT_TRUE(FieldShows(60, 16, 14, "******"));
  PasswordEntry.Active = true;
  SimulateInput("0123456789\r");  // 16 characters would not fit: cut to 14
  EditPasswordField(PasswordEntry);
  EXPECT_TRUE(StrIs(PasswordEntry.Text, "sekret01234567"));
  EXPECT_TRUE(FieldShows(60, 16, 14, std::string(14, '*')));
}

struct ClickCase {
  const char* Name;
  const char* Press;
  const char* Typed;  // what reaches the field from "ab\r" typed with the press held
};

TEST(EditPathField, LeftClickEndsEditing) {
  const ClickCase cases[] = {
      {"left press inside the screen", "\x1b[<0;10;5M", "a"},
      {"left press at column 78, row 49", "\x1b[<0;78;49M", "a"},
      {"left press in column 79", "\x1b[<0;79;5M", "ab"},
      {"left press in row 50", "\x1b[<0;10;50M", "ab"},
      {"left and right together", "\x1b[<0;10;5M\x1b[<2;10;5M", "ab"},
      {"right alone", "\x1b[<2;10;5M", "ab"},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUpRing();
    UseMouse();
    OutputPathField.Text = StrOf("");
    OutputPathField.Active = true;
    SimulateInput(c.Press);
    SimulateInput("ab\r");
    EditPathField(OutputPathField);
    EXPECT_TRUE(StrIs(OutputPathField.Text, c.Typed));
    EXPECT_FALSE(OutputPathField.Active);
    SimulateInput("\x1b[<0;10;5m\x1b[<2;10;5m");
    DropKeys();
  }
}

TEST(EditPathField, HeldButtonEndsEditingWithoutAKey) {
  SetUpRing();
  UseMouse();
  SimulateInput("\x1b[<0;30;29M");
  InputPathField.Active = true;
  EditPathField(InputPathField);
  EXPECT_FALSE(InputPathField.Active);
  EXPECT_TRUE(StrIs(InputPathField.Text, "C:\\Autoexec.bat"));
  SimulateInput("\x1b[<0;30;29m");
}

struct RingCase {
  const char* Name;
  bool* Active;
  const char* Password;  // texts after "1\t2\t3\t4\r"
  const char* Input;
  const char* Output;
};

TEST(NextField, TabGoesRoundTheRingFromEachField) {
  const RingCase cases[] = {
      {"from the password", &PasswordEntry.Active, "14", "C:\\Autoexec.bat2", "C:\\testcod.txt3"},
      {"from the input path", &InputPathField.Active, "3", "C:\\Autoexec.bat14",
       "C:\\testcod.txt2"},
      {"from the output path", &OutputPathField.Active, "2", "C:\\Autoexec.bat3",
       "C:\\testcod.txt14"},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetUpRing();
    *c.Active = true;
    SimulateInput("1\t2\t3\t4\r");
    // Tab hands the focus on; the caller moves it round the ring.
    bool handedOn = false;
    if (c.Active == &PasswordEntry.Active) {
      handedOn = EditPasswordField(PasswordEntry);
    } else {
      handedOn =
          EditPathField(c.Active == &InputPathField.Active ? InputPathField : OutputPathField);
    }
    EXPECT_TRUE(handedOn);
    NextField();
    EXPECT_TRUE(StrIs(PasswordEntry.Text, c.Password));
    EXPECT_TRUE(StrIs(InputPathField.Text, c.Input));
    EXPECT_TRUE(StrIs(OutputPathField.Text, c.Output));
    EXPECT_FALSE(PasswordEntry.Active || InputPathField.Active || OutputPathField.Active);
    EXPECT_TRUE(FieldShows(60, 16, 14, std::string(PasswordEntry.Text.Length, '*')));
    EXPECT_TRUE(FieldShows(7, 29, 65, c.Input));
    EXPECT_TRUE(FieldShows(7, 33, 65, c.Output));
    // The output path is drawn last.
    EXPECT_EQ(CursorRow(), 33);
    EXPECT_EQ(CursorColumn(), 7 + OutputPathField.Text.Length);
    EXPECT_TRUE(ColoursLeft(15, 7));
  }
}

TEST(NextField, WithNoFieldActiveStartsWithThePassword) {
  SetUpRing();
  SimulateInput("p\r");
  NextField();
  EXPECT_TRUE(StrIs(PasswordEntry.Text, "p"));
  EXPECT_FALSE(PasswordEntry.Active);
  EXPECT_TRUE(StrIs(InputPathField.Text, "C:\\Autoexec.bat"));
}

// ---- A long run of Tabs ----------------------------------------------------------------------

constexpr size_t ProbeStackSize = 1 << 20;
constexpr uint8_t StackPaint = 0xA5;

int TabsToType;

void* TypeTabsThenEnter(void*) {
  SetUpRing();
  std::string keys(TabsToType, '\t');
  keys += '\r';
  SimulateInput(keys.c_str());
  NextField();
  return nullptr;
}

// The deepest the run went into a painted stack of its own.
__attribute__((no_sanitize_address)) size_t UntouchedBytes(const uint8_t* stack) {
  size_t untouched = 0;
  while (untouched < ProbeStackSize && stack[untouched] == StackPaint)
    ++untouched;
  return untouched;
}

size_t StackUsedWithTabs(int tabs) {
  TabsToType = tabs;
  auto* stack = static_cast<uint8_t*>(std::aligned_alloc(4096, ProbeStackSize));
  std::memset(stack, StackPaint, ProbeStackSize);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, ProbeStackSize);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attributes, TypeTabsThenEnter, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  size_t used = ProbeStackSize - UntouchedBytes(stack);
  std::free(stack);
  return used;
}

TEST(NextField, ARunOfTabsDoesNotDeepenTheStack) {
  // The key queue holds 15 keys: 14 Tabs and the Enter that ends the run.
  size_t few = StackUsedWithTabs(2);
  size_t many = StackUsedWithTabs(14);
  EXPECT_GT(few, 256u);
  // The device layer's occasional look at the terminal goes a little deeper; a call level per
  // Tab would add hundreds of bytes 12 times.
  EXPECT_LE(many, few + 1024) << "2 Tabs used " << few << " bytes, 14 Tabs " << many;
  EXPECT_FALSE(PasswordEntry.Active);
}

}  // namespace
