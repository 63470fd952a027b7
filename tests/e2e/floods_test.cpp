// SPDX-License-Identifier: MIT
// Floods of input and the end keys: whatever the terminal sends, Esc on the main screen and
// Ctrl+C end the program within the time of fifteen keys that each wait 300 ms. A recorded
// random session, a long paste into a field, thousands of pointer reports, and Esc sent
// together with Ctrl+C as GNU screen sends them. (A burst of toggles: keys_e2e_test.cpp.)
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coding_e2e.h"

namespace {

using namespace e2e;

using Clock = std::chrono::steady_clock;

// Fifteen keys that each wait 300 ms, and room for a loaded test machine.
constexpr int FifteenToggles = 15 * 300;
constexpr int Margin = 2000;

int MillisecondsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::string Base64Decoded(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    size_t digit = digits.find(c);
    if (digit == std::string::npos) continue;  // the padding
    bits = (bits << 6) | static_cast<unsigned>(digit);
    count += 6;
    if (count < 8) continue;
    count -= 8;
    bytes += static_cast<char>((bits >> count) & 0xFF);
  }
  return bytes;
}

// Plays a step of the recorded session (tests/e2e/data/random_session.txt), then its pause.
void PlayStep(PtySession& session, const std::string& line) {
  std::istringstream step(line);
  std::string kind;
  int pauseMs = 0;
  step >> kind >> pauseMs;
  if (kind == "write") {
    std::string text;
    step >> text;
    if (text != "-") session.SendKeys(Base64Decoded(text));
  } else if (kind == "resize") {
    int columns = 0;
    int rows = 0;
    step >> columns >> rows;
    session.Resize(columns, rows);
  } else if (kind == "signal") {
    std::string name;
    step >> name;
    ASSERT_EQ(name, "TSTP");
    session.Signal(SIGTSTP);
  } else {
    FAIL() << "a step of no known kind: " << line;
  }
  session.Pause(pauseMs);
}

// Key bytes, escape-sequence pieces with pointer reports among them, floods of random bytes, a
// resize and a stop signal. The session leaves the left button held over the output field;
// Enter then Ctrl+C ends the program all the same.
TEST(Floods, ARecordedRandomSessionStillEndsOnCtrlC) {
  std::ifstream recording(VELMO_TEST_DATA "/random_session.txt");
  ASSERT_TRUE(recording.good());
  RunOptions options;
  options.Columns = 200;
  options.Rows = 60;
  options.Term = "screen";
  options.Answers = false;
  PtySession session(options);
  session.Pause(300);
  int steps = 0;
  for (std::string line; std::getline(recording, line);) {
    if (line.empty() || line[0] == '#') continue;
    PlayStep(session, line);
    steps++;
  }
  ASSERT_EQ(steps, 24);
  ASSERT_FALSE(session.Ended()) << Describe(session.WaitForExit(0));
  session.Pause(1000);
  session.SendKeys("\r");
  session.Pause(400);
  auto sent = Clock::now();
  session.SendKeys("\x03");
  ExitStatus status = session.WaitForExit(FifteenToggles + Margin);
  EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status) << session.Diagnostics();
  EXPECT_LT(MillisecondsSince(sent), FifteenToggles + Margin);
}

// The program without parameters, its main screen drawn.
class Flood : public testing::Test {
 protected:
  PtySession Session{Velmo({})};

  void SetUp() override { ASSERT_TRUE(Session.WaitForText(7, 29, "C:\\Autoexec.bat")); }

  // Sends the bytes in one write and waits for the end.
  void ExpectEndWithin(const std::string& bytes, int timeoutMs) {
    auto sent = Clock::now();
    Session.SendKeys(bytes);
    ExitStatus status = Session.WaitForExit(timeoutMs);
    ASSERT_TRUE(status.Exited) << Describe(status) << Session.Diagnostics();
    EXPECT_EQ(status.Code, 0);
    EXPECT_TRUE(ShowsExitScreen(Session.Screen())) << Session.Diagnostics();
    EXPECT_LT(MillisecondsSince(sent), timeoutMs);
  }
};

// 20,000 letters typed into the input path field at once, then Esc to leave it and Esc to end.
TEST_F(Flood, APasteIntoAFieldThenEscEnds) {
  Session.SendKeys("\t\t");
  ASSERT_TRUE(Session.WaitFor([&] { return Session.Cell(22, 29).Glyph == 221; }, "the caret"));
  std::string paste;
  for (int i = 0; i < 20000; ++i)
    paste += static_cast<char>('a' + i % 26);
  ExpectEndWithin(paste + "\x1b\x1b", 5000);
}

// 20,000 reports: moves, presses and releases over the three fields, then Ctrl+C.
TEST_F(Flood, ThousandsOfPointerReportsOverTheFieldsThenCtrlCEnd) {
  struct Spot {
    int Column, Row;
  };
  const Spot fields[] = {{65, 16}, {30, 29}, {40, 34}};
  std::string reports;
  for (int i = 0; i < 20000; ++i) {
    const Spot& spot = fields[i / 3 % 3];
    MouseAction action = i % 3 == 0   ? MouseAction::Motion
                         : i % 3 == 1 ? MouseAction::Press
                                      : MouseAction::Release;
    reports += SgrMouseReport(action, MouseButton::Left, spot.Column + i % 5, spot.Row);
  }
  ExpectEndWithin(reports + "\x03", 5000);
}

// GNU screen holds a typed Esc back and sends it with the next key: Esc then Ctrl+C in one
// write is Esc, then Ctrl+C. On the main screen the Esc ends the program; in a field it ends
// the edit and Ctrl+C the program.
TEST(FloodsEsc, EscAndCtrlCInOneWriteEnd) {
  for (bool inField : {false, true}) {
    SCOPED_TRACE(inField ? "in a field" : "on the main screen");
    PtySession session(Velmo({}));
    ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
    if (inField) {
      session.SendKeys("\t\t");
      ASSERT_TRUE(session.WaitFor([&] { return session.Cell(22, 29).Glyph == 221; }, "caret"));
    }
    session.SendKeys("\x1b\x03");
    ExitStatus status = session.WaitForExit(Margin);
    ASSERT_TRUE(status.Exited && status.Code == 0) << Describe(status) << session.Diagnostics();
  }
}

// Ctrl+C ends the program wherever it is read, as on the main screen: in a field being edited,
// in a dialog, in a run (cancelled on the way, as by Esc).
TEST(FloodsCtrlC, CtrlCEndsTheProgramWhereverItIsRead) {
  TempDir dir;
  SparseFile(dir / "big", 5LL << 30);
  struct Case {
    const char* Where;
    std::vector<std::string> Args;
    int Code;
  };
  const Case cases[] = {
      {"a field", {}, 0},
      {"a dialog", {}, 0},
      {"a run", {"+c", dir / "big", dir / "out", "pw"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    RunOptions options;
    options.Args = c.Args;
    PtySession session(options);
    std::string where = c.Where;
    if (where == "a field") {
      ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
      session.SendKeys("\t");
      ASSERT_TRUE(session.WaitFor([&] { return session.Cell(60, 16).Glyph == 221; }, "caret"));
    } else if (where == "a dialog") {
      ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
      session.SendKeys("\x08");
      ASSERT_TRUE(session.WaitForText(23, 12, " Help"));
    } else {
      ASSERT_TRUE(WaitForProgress(session));
    }
    session.SendKeys("\x03");
    ExitStatus status = session.WaitForExit(Margin);
    ASSERT_TRUE(status.Exited && status.Code == c.Code)
        << Describe(status) << session.Diagnostics();
    EXPECT_TRUE(ShowsExitScreen(session.Screen())) << session.Diagnostics();
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

}  // namespace
