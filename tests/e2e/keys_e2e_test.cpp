// SPDX-License-Identifier: MIT
// Keys and pointer reports as real terminals send them: Alt as ESC and the key or as the
// eighth bit, the Alt modes asked for and given back, rxvt's forms, Ctrl+Space, sequences
// that never finish, and motion reports that carry button bits.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr char Mark = 'x';
constexpr char AltSave[] = "\x1b[?1036;1039s";
constexpr char AltRestore[] = "\x1b[?1036;1039r";

// The program without parameters, its main screen drawn.
class Keys : public testing::Test {
 protected:
  PtySession Session{Velmo({})};

  void SetUp() override {
    ASSERT_TRUE(Session.WaitForText(31, 10, "Nazwa: "));
    ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  }

  testing::AssertionResult WaitForGlyph(int column, int row, int glyph, const std::string& what) {
    return Session.WaitFor([&] { return Session.Cell(column, row).Glyph == glyph; }, what);
  }
  // The direction box's mark, turned over by "%" (or a click): once it shows, the program
  // has read everything sent before.
  bool Coding = true;
  testing::AssertionResult DirectionTurned(const std::string& what) {
    Coding = !Coding;
    return WaitForGlyph(6, 9, Coding ? Mark : ' ', what);
  }
  testing::AssertionResult ToggleDirection(const std::string& what) {
    Session.SendKeys("%");
    return DirectionTurned("% after " + what);
  }
  testing::AssertionResult HelpShown() { return Session.WaitForText(23, 12, " Help"); }
  testing::AssertionResult HelpGone() {
    return Session.WaitFor([&] { return Session.TextAt(23, 12, 5) != " Help"; }, "Help closed");
  }
  // Tab, Tab: the input path field edits, its caret after the text.
  testing::AssertionResult EditInputPath() {
    Session.SendKeys("\t\t");
    return WaitForGlyph(22, 29, 221, "the input path's caret");
  }
};

// ---- Alt ----------------------------------------------------------------------------------

struct AltForm {
  const char* Name;
  const char* K;
  const char* U;
  const char* S;
  const char* O;
};

// ESC and the letter (the modes asked for), and the letter with bit 7 set as the raw byte (an
// 8-bit locale). In UTF-8 the same codes are letters (below).
const AltForm AltForms[] = {
    {"ESC and the letter", "\x1bk", "\x1bu", "\x1bs", "\x1bo"},
    {"raw eighth bit", "\xeb", "\xf5", "\xf3", "\xef"},
};

TEST(KeysAlt, AltLettersInEveryFormActOnTheMainScreen) {
  for (const AltForm& form : AltForms) {
    SCOPED_TRACE(form.Name);
    PtySession session(Velmo({}));
    ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
    bool marked = session.Cell(6, 9).Glyph == Mark;
    session.SendKeys(form.K);
    ASSERT_TRUE(session.WaitFor([&] { return (session.Cell(6, 9).Glyph == Mark) != marked; },
                                "Alt+K turns the direction over"));
    ASSERT_EQ(session.Cell(60, 19).Glyph, Mark);
    session.SendKeys(form.U);
    ASSERT_TRUE(session.WaitFor([&] { return session.Cell(60, 19).Glyph == ' '; },
                                "Alt+U shows the password"));
    session.SendKeys("\x08");
    ASSERT_TRUE(session.WaitForText(23, 12, " Help"));
    session.SendKeys(form.O);
    ASSERT_TRUE(
        session.WaitFor([&] { return session.TextAt(23, 12, 5) != " Help"; }, "Alt+O closes Help"));
    session.SendKeys(form.S);
    ASSERT_TRUE(WaitForStatus(session, "\"CAN`T READ FROM INPUT FILE\""));
    session.SendKeys("\x03");
    ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status);
  }
}

// Letters that were once read as Alt with the eighth bit ("ó" Alt+S, "ë" Alt+K, "ú" Alt+Z...)
// are letters on the main screen: no run, no toggle, the program goes on. The "%" after them
// turns the direction over once, so everything before it was read; Alt+K as ESC k still turns
// it back.
TEST_F(Keys, AccentedLettersOnTheMainScreenAreNoAltKeys) {
  std::string status = Session.TextAt(7, 42, 41);
  Session.SendKeys("óëéíúäöáõ");
  ASSERT_TRUE(ToggleDirection("the letters"));
  EXPECT_EQ(Session.TextAt(7, 42, 41), status);
  EXPECT_EQ(Session.Cell(60, 19).Glyph, Mark) << "the password still hidden";
  EXPECT_NE(Session.TextAt(23, 12, 5), " Help");
  Session.SendKeys("\x1bk");
  ASSERT_TRUE(DirectionTurned("Alt+K as ESC k"));
  EXPECT_FALSE(Session.Ended());
}

// The modes are saved, set, and restored on every end: keys, break signals, a fatal error.
TEST(KeysModes, AltAsEscapeIsAskedForAndGivenBackOnEveryEnd) {
  TempDir dir;
  WriteFile(dir / "in", "some bytes");
  struct End {
    const char* Name;
    std::vector<std::string> Args;
    const char* Key;  // nullptr: Signal, or none for an end of its own
    int Signal;
    int Code;
  };
  const End ends[] = {
      {"Esc", {}, "\x1b", 0, 0},
      {"Ctrl+C", {}, "\x03", 0, 0},
      {"SIGTERM", {}, nullptr, SIGTERM, 255},
      {"SIGHUP", {}, nullptr, SIGHUP, 255},
      {"a write error", {"+c", dir / "in", "/dev/full", "pw"}, nullptr, 0, 101},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.Name);
    RunOptions options;
    options.Args = end.Args;
    PtySession session(options);
    ASSERT_TRUE(session.WaitForOutput("\x1b[?1036;1039h"));
    size_t saved = session.Output().find(AltSave);
    size_t set = session.Output().find("\x1b[?1036;1039h");
    ASSERT_NE(saved, std::string::npos) << session.Diagnostics();
    EXPECT_LT(saved, set);
    EXPECT_TRUE(session.Mode(1036).On);
    EXPECT_TRUE(session.Mode(1039).On);
    if (end.Key != nullptr) {
      ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
      EXPECT_EQ(session.Output().find(AltRestore), std::string::npos);
      session.SendKeys(end.Key);
    } else if (end.Signal != 0) {
      ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
      session.Signal(end.Signal);
    }
    ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == end.Code) << Describe(status);
    size_t restored = session.Output().rfind(AltRestore);
    ASSERT_NE(restored, std::string::npos) << session.Diagnostics();
    EXPECT_GT(restored, set);
    EXPECT_LT(restored, session.Output().rfind("\x1b[?1049l"));
  }
}

// Without a terminal to read keys from, nothing is asked of the one written to.
TEST(KeysModes, NoAltModesWithoutKeysFromTheTerminal) {
  RunOptions options = Velmo({"+c", "/nonexistent/in", "/nonexistent/out", "pw"});
  Redirection how;
  how.In = Redirect::DevNull;
  how.Out = Redirect::Terminal;
  RedirectedRun run = RunRedirected(options, how);
  EXPECT_FALSE(run.Status.TimedOut);
  EXPECT_EQ(run.Terminal.find("1036"), std::string::npos) << run.Terminal;
}

// ---- Keys that terminals send -------------------------------------------------------------

TEST_F(Keys, CtrlSpaceTypesABlankAndEndsNothing) {
  Session.SendKeys(std::string("\0", 1));
  ASSERT_TRUE(ToggleDirection("NUL on the main screen"));
  ASSERT_TRUE(EditInputPath());
  Session.SendKeys(std::string("a\0b\r", 4));
  ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bata b"));
  ASSERT_TRUE(ToggleDirection("the edit"));
  EXPECT_FALSE(Session.Ended());
}

// A sequence's first byte with nothing after it, then a key a moment later: the key counts.
// ESC P and ESC O read as Alt+P and Alt+O, which type nothing into a field.
TEST_F(Keys, ASequenceThatNeverFinishesSwallowsNoLaterKey) {
  struct Case {
    const char* Bytes;
    const char* Key;
    int PauseMs;  // past the Esc wait, or for a string begun past the pause that gives it up
  };
  const Case cases[] = {
      {"\x1b]", "a", 100},   {"\x1bP", "b", 100},    {"\x1b_", "c", 100}, {"\x1b^", "d", 100},
      {"\x1b[", "e", 100},   {"\x1bO", "f", 100},    {"\xc3", "g", 100},  {"\x1b]0;ti", "h", 700},
      {"\x1b[1;", "i", 700}, {"\x1bP1$r", "j", 700},
  };
  ASSERT_TRUE(EditInputPath());
  std::string text = "C:\\Autoexec.bat";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
    Session.SendKeys(c.Bytes);
    ASSERT_TRUE(Session.WaitForInputRead());
    Session.Pause(c.PauseMs);
    Session.SendKeys(c.Key);
    text += c.Key;
    ASSERT_TRUE(Session.WaitForText(7, 29, text));
  }
  Session.SendKeys("\r");
  ASSERT_TRUE(ToggleDirection("the edit"));
  EXPECT_EQ(Session.TextAt(7, 29, static_cast<int>(text.size())), text);
}

// rxvt-unicode's Shift keys end in '$', its Ctrl keys in '^'; they are whole keys, and the key
// after each comes through. In a field they type nothing.
TEST_F(Keys, RxvtModifiedKeysReadAsTheirKeys) {
  ASSERT_TRUE(EditInputPath());
  Session.SendKeys(
      "\x1b[2$1\x1b[3$2\x1b[5$3\x1b[6$4\x1b[7$5\x1b[8$6\x1b[a7\x1b[d8\x1b[7^9\x1b[8^0");
  ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bat1234567890"));
  Session.SendKeys("\r");
  ASSERT_TRUE(ToggleDirection("the edit"));
}

// In a field every key that arrives as an extended code changes nothing: the letter after it
// follows the text directly, and Backspace takes that letter away again.
TEST_F(Keys, ExtendedKeysChangeNoField) {
  struct Key {
    const char* Name;
    const char* Bytes;
  };
  const Key keys[] = {
      {"Up", "\x1b[A"},
      {"Down", "\x1b[B"},
      {"Right", "\x1b[C"},
      {"Left", "\x1b[D"},
      {"Left (SS3)", "\x1bOD"},
      {"Home", "\x1b[H"},
      {"Home (1~)", "\x1b[1~"},
      {"End", "\x1b[F"},
      {"End (SS3)", "\x1bOF"},
      {"Insert", "\x1b[2~"},
      {"Delete", "\x1b[3~"},
      {"PageUp", "\x1b[5~"},
      {"PageDown", "\x1b[6~"},
      {"F1", "\x1bOP"},
      {"F4", "\x1bOS"},
      {"F5", "\x1b[15~"},
      {"F10", "\x1b[21~"},
      {"F12", "\x1b[24~"},
      {"console F1", "\x1b[[A"},
      {"Shift+Tab", "\x1b[Z"},
      {"Ctrl+Left", "\x1b[1;5D"},
      {"Shift+Up", "\x1b[1;2A"},
      {"Shift+PageDown", "\x1b[6;2~"},
      {"Alt+F1", "\x1b[1;3P"},
      {"Alt+K", "\x1bk"},
      {"Alt+1",
       "\x1b"
       "1"},
  };
  ASSERT_TRUE(EditInputPath());
  for (const Key& key : keys) {
    SCOPED_TRACE(key.Name);
    Session.SendKeys(std::string(key.Bytes) + "a");
    ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bata"));
    Session.SendKeys("\x7f");
    ASSERT_TRUE(Session.WaitFor([&] { return Session.Cell(22, 29).Glyph != 'a'; }, "a taken away"));
    EXPECT_EQ(Session.TextAt(7, 29, 15), "C:\\Autoexec.bat");
  }
  Session.SendKeys("\r");
  ASSERT_TRUE(ToggleDirection("the edit"));
  EXPECT_EQ(Session.TextAt(7, 29, 15), "C:\\Autoexec.bat");
  EXPECT_EQ(LookOf(Session.Cell(22, 29)).rfind("colour ", 0), 0u) << "nothing after the text";
}

// The characters past "z" are typed too: "~/notes.txt" stays as written.
TEST_F(Keys, TildeAndBracesAreTyped) {
  ASSERT_TRUE(EditInputPath());
  Session.SendKeys(std::string(15, '\x7f') + "~/{a|b}.txt\r");
  // Enter leaves the field: the strip follows the text.
  ASSERT_TRUE(Session.WaitFor(
      [&] {
        return Session.TextAt(7, 29, 11) == "~/{a|b}.txt" && LooksAsStrip(Session, 18, 29, 72);
      },
      "the typed path and the strip after it"));
}

// ---- Pointer ------------------------------------------------------------------------------

// After a click rxvt-unicode reports every plain move as a drag of the left button. Passing
// over Start and over Close that way starts no run and ends nothing.
TEST_F(Keys, MotionReportsWithButtonBitsAfterAClickDoNothing) {
  struct Form {
    const char* Name;
    bool X10;
  };
  const Form forms[] = {{"SGR", false}, {"X10", true}};
  std::string status = Session.TextAt(7, 42, 41);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.Name);
    // A click on the direction box, released.
    Session.SendMouse(MouseAction::Press, MouseButton::Left, 8, 9);
    Session.SendMouse(MouseAction::Release, MouseButton::Left, 8, 9);
    ASSERT_TRUE(DirectionTurned("the click"));
    struct Pass {
      const char* Over;
      int Column, Row;
      int LitColumn, LitRow, LitInk;  // a cell of the button, in its hover colour
    };
    const Pass passes[] = {{"Start", 12, 18, 8, 17, 15}, {"Close", 75, 5, 72, 4, 12}};
    for (const Pass& pass : passes) {
      for (int column = pass.Column - 3; column <= pass.Column; ++column) {
        if (form.X10) {
          Session.SendMouseX10(MouseAction::Motion, MouseButton::Left, column, pass.Row);
        } else {
          Session.SendMouse(MouseAction::Motion, MouseButton::Left, column, pass.Row);
        }
        // The button lights: the move was seen.
        ASSERT_TRUE(Session.WaitFor(
            [&] { return Session.Cell(pass.LitColumn, pass.LitRow).Ink == pass.LitInk; },
            std::string(pass.Over) + " lit"));
      }
      ASSERT_TRUE(ToggleDirection(std::string("the moves over ") + pass.Over));
      EXPECT_EQ(Session.TextAt(7, 42, 41), status) << pass.Over;
      EXPECT_FALSE(Session.Ended());
      Session.SendMouse(MouseAction::Motion, MouseButton::Left, 40, 47);
    }
  }
  // A real press on Start still starts a run.
  Session.SendMouse(MouseAction::Press, MouseButton::Left, 12, 18);
  ASSERT_TRUE(WaitForStatus(Session, "\"CAN`T READ FROM INPUT FILE\""));
  Session.SendMouse(MouseAction::Release, MouseButton::Left, 12, 18);
}

// ---- A burst of keys ----------------------------------------------------------------------

// Every toggle waits 300 ms. The queue holds fifteen keys, as the BIOS buffer did, and an end
// key is never the one dropped, so after 300 Alt+K in one burst Ctrl+C or Esc still ends the
// program within the time of fifteen toggles, not of three hundred: sent once the burst is
// read, or at once in the same write.
TEST(KeysBurst, TheEndKeyAfterABurstOfTogglesEndsWithinFifteenOfThem) {
  struct Case {
    const char* Name;
    const char* Key;
    bool SameWrite;
  };
  const Case cases[] = {
      {"Ctrl+C once the burst is read", "\x03", false},
      {"Ctrl+C in the same write", "\x03", true},
      {"Esc in the same write", "\x1b", true},
  };
  std::string burst;
  for (int i = 0; i < 300; ++i)
    burst += "\x1bk";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtySession session(Velmo({}));
    ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
    auto sent = std::chrono::steady_clock::now();
    if (c.SameWrite) {
      session.SendKeys(burst + c.Key);
    } else {
      session.SendKeys(burst);
      ASSERT_TRUE(session.WaitFor([&] { return session.Cell(6, 9).Glyph != Mark; },
                                  "the first Alt+K of the burst"));
      ASSERT_TRUE(session.WaitForInputRead(15 * 300 + 5000));
      sent = std::chrono::steady_clock::now();
      session.SendKeys(c.Key);
    }
    ExitStatus status = session.WaitForExit(15 * 300 + 5000);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - sent)
                    .count();
    ASSERT_TRUE(status.Exited) << Describe(status);
    EXPECT_EQ(status.Code, 0);
    EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
    EXPECT_LT(took, 15 * 300 + 2000);
  }
}

}  // namespace
