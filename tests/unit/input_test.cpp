// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "device/console/console.h"
#include "device/terminal/input.h"

namespace {

// The decoder's state: every test starts from a fresh one.
InputState State;

class Input : public ::testing::Test {
 protected:
  void SetUp() override { State = InputState{}; }
};

class Wheel : public Input {};

constexpr int64_t Later = 1000;  // past any wait the decoder might be in

std::vector<int> Drain() {
  std::vector<int> codes;
  while (KeyQueued(State))
    codes.push_back(TakeKey(State));
  return codes;
}

void Feed(const std::string& bytes, int64_t nowMs) {
  FeedInput(State, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
            nowMs);
}

// Feeds the bytes at t = 0 and lets every wait pass.
std::vector<int> Decode(const std::string& bytes) {
  Feed(bytes, 0);
  SettleInput(State, Later);
  return Drain();
}

struct KeyCase {
  std::string Bytes;
  std::vector<int> Codes;
};

const KeyCase KeyCases[] = {
    {"a", {'a'}},
    {"Z~ ", {'Z', '~', ' '}},
    {"\r", {13}},
    {"\t", {9}},
    {"\x7f", {8}},
    {"\x08", {8}},
    {"\x01\x03\x1a", {1, 3, 26}},
    {"\033[Z", {0, 15}},
    {"\033q\033w\033e\033r\033t\033y\033u\033i\033o\033p",
     {0, 16, 0, 17, 0, 18, 0, 19, 0, 20, 0, 21, 0, 22, 0, 23, 0, 24, 0, 25}},
    {"\033a\033s\033d\033f\033g\033h\033j\033k\033l",
     {0, 30, 0, 31, 0, 32, 0, 33, 0, 34, 0, 35, 0, 36, 0, 37, 0, 38}},
    {"\033z\033x\033c\033v\033b\033n\033m", {0, 44, 0, 45, 0, 46, 0, 47, 0, 48, 0, 49, 0, 50}},
    {"\033Q\033M\033X", {0, 16, 0, 50, 0, 45}},
    {"\0331\0335\0339\0330\033-\033=", {0, 120, 0, 124, 0, 128, 0, 129, 0, 130, 0, 131}},
    {"\033OP\033OQ\033OR\033OS", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"\033[11~\033[12~\033[13~\033[14~\033[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"\033[17~\033[18~\033[19~\033[20~\033[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"\033[23~\033[24~", {0, 133, 0, 134}},
    {"\033[[A\033[[E", {0, 59, 0, 63}},
    {"\033[A\033[B\033[D\033[C", {0, 72, 0, 80, 0, 75, 0, 77}},
    {"\033OA\033OB\033OD\033OC", {0, 72, 0, 80, 0, 75, 0, 77}},
    {"\033[H\033[F\033OH\033OF", {0, 71, 0, 79, 0, 71, 0, 79}},
    {"\033[1~\033[4~\033[7~\033[8~", {0, 71, 0, 79, 0, 71, 0, 79}},
    {"\033[5~\033[6~\033[2~\033[3~", {0, 73, 0, 81, 0, 82, 0, 83}},
    {"\033[1;5D\033[1;5C\033Od\033Oc\033O5D", {0, 115, 0, 116, 0, 115, 0, 116, 0, 115}},
    {"\033[1;2A\033[3;5~\033[1;3P\033[15;2~", {0, 72, 0, 147, 0, 104, 0, 88}},
    // Unknown sequences vanish whole, and what follows them still decodes.
    {"\033[?1;2c\033[>0;276;0cx", {'x'}},
    {"\033[38:2:1m\033[1;2;3;4;5;6Hy", {'y'}},
    {"\033]11;rgb:0000/0000/0000\x07z", {'z'}},
    {"\033]11;rgb:0000/0000/0000\033\\z", {'z'}},
    {"\033P1$r0m\033\\q", {'q'}},
    {"\033_Gi=1;OK\033\\w", {'w'}},
    {"\033Ox\033[99~\033[200~k\033[201~", {'k'}},
    {"\033,", {}},
    // A control byte inside a string is a key: no terminal's answer holds one.
    {"\033]0;ti\x03\033P1$r\r\033_G\x01", {3, 13, 1}},
    // ESC with a control byte is Esc, then that key (GNU screen sends a typed Esc so).
    {"\033\x03\033\r\033\t\033\x08", {27, 3, 27, 13, 27, 9, 27, 8}},
    {std::string("\033\0\033\x01", 4), {27, ' ', 27, 1}},
    // A character outside ASCII as its UTF-8 bytes, whatever its width; a cut-off one vanishes.
    {"\xc3\xbc\xc5\xbc\xe2\x96\x91\xc2\xa0",
     {0xC3, 0xBC, 0xC5, 0xBC, 0xE2, 0x96, 0x91, 0xC2, 0xA0}},
    {"\xe2\x82\xac\xf0\x9f\x98\x80\xc3", {0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
    {"\xc3x\xe2\x96y", {'x', 'y'}},
    {"\xc0\x81\xe0\x80\xa9\xed\xa0\x80!", {'!'}},
    {"\033\xc3\xa9"
     "a",
     {'a'}},
    // Ctrl+Space sends NUL: a blank, as the BIOS gives it.
    {std::string("\0a\0", 3), {' ', 'a', ' '}},
    // U+00E1 to U+00FA in UTF-8 are letters, never Alt ("ë" is no Alt+K, "ó" no Alt+S).
    {"\xc3\xab\xc3\xb3\xc3\xa1\xc3\xba", {0xC3, 0xAB, 0xC3, 0xB3, 0xC3, 0xA1, 0xC3, 0xBA}},
    // Alt as the eighth bit: only the raw byte of an 8-bit locale that starts no UTF-8
    // character, alone or before other keys (K, U, S, O, then A and Z).
    {"\xeb\xf5\xf3\xef", {0, 37, 0, 22, 0, 31, 0, 24}},
    {"\xe1k\xfa\x1b[A\xe0x\xfby", {0, 30, 'k', 0, 44, 0, 72, 'x', 'y'}},
    {"\033\xeb\xc3\xab", {0xC3, 0xAB}},  // ESC with a raw byte names nothing
    // rxvt's Shift keys read as the keys without Shift, its Ctrl keys as the Ctrl keys.
    {"\033[2$\033[3$\033[5$\033[6$\033[7$\033[8$", {0, 82, 0, 83, 0, 73, 0, 81, 0, 71, 0, 79}},
    {"\033[a\033[b\033[c\033[d", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"\033[2^\033[3^\033[5^\033[6^\033[7^\033[8^\033[11^",
     {0, 146, 0, 147, 0, 132, 0, 118, 0, 119, 0, 117, 0, 94}},
    {"\033[5@\033[3@", {0, 132, 0, 147}},
    {"\033[2$x\033[3^y", {0, 82, 'x', 0, 147, 'y'}},
    // Elsewhere '$' is an intermediate: the whole sequence goes.
    {"\033[2;1$yk\033[?1$pq", {'k', 'q'}},
};

TEST_F(Input, DecodesEachSequenceToItsKeyCodes) {
  for (const KeyCase& c : KeyCases) {
    EXPECT_EQ(Decode(c.Bytes), c.Codes) << "bytes: " << testing::PrintToString(c.Bytes);
    EXPECT_EQ(InputSettlesAt(State), 0);
  }
}

TEST_F(Input, SplitReadsDecodeAsWhole) {
  for (const KeyCase& c : KeyCases) {
    std::string bytes = c.Bytes;
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      Feed(bytes.substr(0, cut), 0);
      Feed(bytes.substr(cut), 10);
      SettleInput(State, Later);
      EXPECT_EQ(Drain(), c.Codes) << testing::PrintToString(bytes) << " cut at " << cut;
    }
  }
}

TEST_F(Input, LoneEscIsDecidedAfterItsWait) {
  Feed("\033", 100);
  EXPECT_NE(InputSettlesAt(State), 0);
  SettleInput(State, 120);
  EXPECT_FALSE(KeyQueued(State));
  SettleInput(State, 140);
  EXPECT_EQ(Drain(), std::vector<int>{27});
  EXPECT_EQ(InputSettlesAt(State), 0);

  // An Esc followed a while later by a letter is Esc then the letter, not Alt.
  Feed("\033", 200);
  Feed("a", 260);
  EXPECT_EQ(Drain(), (std::vector<int>{27, 'a'}));

  // Two at once: the first is a lone Esc at once, the second after its wait.
  Feed("\033\033", 300);
  EXPECT_EQ(Drain(), std::vector<int>{27});
  SettleInput(State, 340);
  EXPECT_EQ(Drain(), std::vector<int>{27});

  // Alt+O and Alt+P look like the start of longer sequences until the wait says otherwise.
  Feed("\033O", 400);
  Feed("\033P", 440);
  SettleInput(State, 480);
  EXPECT_EQ(Drain(), (std::vector<int>{0, 24, 0, 25}));
}

// The first byte of a longer sequence with nothing after it reads, after its wait, as ESC
// with that byte would if it began nothing; the key typed after it is never swallowed.
TEST_F(Input, ALoneFirstByteIsDecidedAfterItsWaitAndTheNextKeyCounts) {
  const KeyCase cases[] = {
      {"\033", {27}}, {"\033O", {0, 24}}, {"\033P", {0, 25}}, {"\033]", {}},
      {"\033^", {}},  {"\033_", {}},      {"\033[", {}},      {"\xeb", {0, 37}},
      {"\xc3", {}},   {"\033\xc3", {}},   {"\033\xeb", {}},
  };
  int64_t now = 0;
  for (const KeyCase& c : cases) {
    std::vector<int> expected = c.Codes;
    expected.push_back('x');
    Feed(c.Bytes, now);
    EXPECT_NE(InputSettlesAt(State), 0);
    Feed("x", now + 100);
    EXPECT_EQ(Drain(), expected) << testing::PrintToString(c.Bytes);
    EXPECT_EQ(InputSettlesAt(State), 0);
    now += 1000;
  }
}

TEST_F(Input, CutOffSequencesAreGivenUpAfterAPause) {
  const char* pieces[] = {"\033]0;title", "\033[1;", "\033P1$r", "\033[M !"};
  int64_t now = 0;
  for (const char* piece : pieces) {
    Feed(piece, now);
    Feed("x", now + 100);  // soon after: still part of the sequence
    Feed("y", now + 700);
    EXPECT_EQ(Drain(), std::vector<int>{'y'}) << testing::PrintToString(std::string(piece));
    now += 1000;
  }
}

TEST_F(Input, SgrMouseReportsSetPositionAndButtons) {
  Decode("\033[O\033[<35;12;7M");  // nothing held from before; the pointer moves
  PointerReport p = LatestPointer(State);
  EXPECT_EQ(p.Column, 12);
  EXPECT_EQ(p.Row, 7);
  EXPECT_EQ(p.Buttons, 0);

  struct Step {
    const char* Bytes;
    uint16_t Buttons;
  };
  const Step steps[] = {
      {"\033[<0;12;7M", 1},   // left down
      {"\033[<2;12;7M", 3},   // right down too
      {"\033[<64;12;7M", 3},  // wheel: no change
      {"\033[<0;12;7m", 2},   // left up
      {"\033[<1;12;7M", 6},   // middle down
      {"\033[<2;12;7m", 4},   // right up
      {"\033[<1;12;7m", 0},   // middle up
      {"\033[<0;13;8M", 1},   // left down
      {"\033[<32;13;8M", 1},  // drag with left held
      {"\033[<35;13;8M", 1},  // motion with nothing held: a report, no release
      {"\033[<0;13;8m", 0},   // left up
      {"\033[<32;14;9M", 0},  // a drag report presses nothing
  };
  for (const Step& s : steps) {
    Decode(s.Bytes);
    EXPECT_EQ(LatestPointer(State).Buttons, s.Buttons)
        << testing::PrintToString(std::string(s.Bytes));
  }
  EXPECT_EQ(LatestPointer(State).Column, 14);
  EXPECT_EQ(LatestPointer(State).Row, 9);
  EXPECT_TRUE(Drain().empty());
}

// After a click rxvt-unicode reports every plain move as a drag of the left button: motion
// only moves the pointer, and a report with the release letter never presses.
TEST_F(Input, MotionAndReleaseReportsNeverPress) {
  struct Report {
    int Code;
    char Final;  // 'M' or 'm' for SGR, 'X' for X10
  };
  const Report reports[] = {
      {32, 'M'}, {33, 'M'}, {34, 'M'}, {48, 'M'}, {32, 'X'}, {33, 'X'}, {34, 'X'},
      {35, 'X'}, {96, 'X'}, {0, 'm'},  {2, 'm'},  {32, 'm'}, {64, 'm'},
  };
  Decode("\033[<0;5;5M");
  Decode("\033[<0;5;5m");
  int column = 20;
  for (const Report& r : reports) {
    std::string bytes = "\033[M";
    if (r.Final == 'X') {
      bytes += {static_cast<char>(32 + r.Code), static_cast<char>(32 + column), 32 + 18};
    } else {
      bytes = "\033[<" + std::to_string(r.Code) + ";" + std::to_string(column) + ";18" + r.Final;
    }
    Feed(bytes, 0);
    EXPECT_EQ(LatestPointer(State).Buttons, 0) << testing::PrintToString(bytes);
    EXPECT_EQ(LatestPointer(State).Column, column) << testing::PrintToString(bytes);
    EXPECT_EQ(LatestPointer(State).Row, 18);
    ReleaseHeldButtons(State);
    EXPECT_EQ(LatestPointer(State).Buttons, 0);
    column++;
  }
  TakeWheel(State);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(Input, LegacyMouseReportsAndFocus) {
  Decode("\033[M !!");  // left down at 1,1
  EXPECT_EQ(LatestPointer(State).Buttons, 1);
  EXPECT_EQ(LatestPointer(State).Column, 1);
  Decode("\033[M@*+");  // drag to 10,11
  EXPECT_EQ(LatestPointer(State).Column, 10);
  EXPECT_EQ(LatestPointer(State).Row, 11);
  Decode("\033[M#*+");  // release
  EXPECT_EQ(LatestPointer(State).Buttons, 0);

  Decode("\033[<0;5;5M\033[<2;5;5M\033[I");
  EXPECT_EQ(LatestPointer(State).Buttons, 3);
  Decode("\033[O");
  EXPECT_EQ(LatestPointer(State).Buttons, 0);
  EXPECT_TRUE(Drain().empty());
}

// The terminal's answer to a status request types nothing; each one is counted, whole or cut
// across two reads.
TEST_F(Input, StatusAnswersTypeNothingAndAreCounted) {
  uint32_t before = StatusAnswers(State);
  EXPECT_EQ(Decode("\033[0nx"), std::vector<int>{'x'});
  Feed("\033[", 0);
  Feed("0n", 1);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(StatusAnswers(State), before + 2);
}

// The answer to DECRQM for synchronized output: set or reset means the terminal knows the mode;
// 0 (unknown) and another mode's report do not. None of them types anything.
TEST_F(Input, TheModeReportForSynchronizedOutputIsReadAndTypesNothing) {
  struct Case {
    const char* Bytes;
    bool Known;
  };
  const Case cases[] = {
      {"\033[?2026;2$y", true},  {"\033[?2026;1$y", true}, {"\033[?2026;0$y", false},
      {"\033[?2026;4$y", false}, {"\033[?25;1$y", false},  {"\033[2026;2$y", false},
  };
  for (const Case& c : cases) {
    State = InputState{};
    EXPECT_TRUE(Decode(std::string(c.Bytes) + "x") == std::vector<int>{'x'}) << c.Bytes + 1;
    EXPECT_EQ(SyncOutputReported(State), c.Known) << c.Bytes + 1;
  }
}

// While an answer is awaited, a pending ESC (or a sequence begun) waits for it: an answer the
// link splits anywhere reads whole, and a lone Esc is decided once the answer's time is up.
TEST_F(Input, NothingPendingIsDecidedWhileAnAnswerIsAwaited) {
  const char* pieces[][2] = {{"\033", "[0n"}, {"\033[", "0n"}, {"\033[0", "n"}};
  for (const auto& piece : pieces) {
    State = InputState{};
    State.AnswerDueMs = 1000;
    Feed(piece[0], 0);
    SettleInput(State, 900);
    EXPECT_TRUE(Drain().empty()) << piece[0] + 1;
    EXPECT_EQ(InputSettlesAt(State), 1000) << piece[0] + 1;
    Feed(piece[1], 950);
    EXPECT_TRUE(Drain().empty()) << piece[0] + 1;
    EXPECT_EQ(StatusAnswers(State), 1u) << piece[0] + 1;
  }
  State = InputState{};
  State.AnswerDueMs = 1000;
  Feed("\033", 0);
  SettleInput(State, 999);
  EXPECT_TRUE(Drain().empty());
  SettleInput(State, 1000);
  EXPECT_EQ(Drain(), std::vector<int>{27});
}

// A quick tap comes as press and release in one read: the press stays visible until the next
// look lets the release go. A release in a later read takes effect at once.
TEST_F(Input, APressAndItsReleaseInOneReadShowTheClickUntilTheNextLook) {
  Feed("\033[<0;5;6M\033[<0;5;6m", 0);
  EXPECT_EQ(LatestPointer(State).Buttons, 1);
  ReleaseHeldButtons(State);
  EXPECT_EQ(LatestPointer(State).Buttons, 0);

  Feed("\033[<2;5;6M", 0);
  Feed("\033[<2;5;6m", 0);
  EXPECT_EQ(LatestPointer(State).Buttons, 0);

  Feed("\033[<0;5;6M\033[<0;5;6m\033[<0;5;6M", 0);  // pressed again: nothing held back
  ReleaseHeldButtons(State);
  EXPECT_EQ(LatestPointer(State).Buttons, 1);
}

// Fifteen keys, as the BIOS buffer held; an extended key is one of them, with both its codes.
TEST_F(Input, KeyQueueHoldsFifteenKeysAndKeepsExtendedKeysWhole) {
  std::vector<int> codes = Decode(std::string(300, 'k'));
  EXPECT_EQ(codes.size(), 15u);

  codes = Decode(std::string(14, 'k') + "\033[A\033[B");  // Up fits, Down does not
  EXPECT_EQ(codes.size(), 16u);
  EXPECT_EQ(codes[14], 0);
  EXPECT_EQ(codes[15], 72);
  Feed("ab\033[A", 0);
  EXPECT_TRUE(KeyQueued(State));
  EXPECT_EQ(TakeKey(State), 'a');
  EXPECT_EQ(TakeKey(State), 'b');
  EXPECT_EQ(TakeKey(State), 0);
  EXPECT_TRUE(KeyQueued(State));  // the scan code is still to come
  DiscardKeys(State);
  EXPECT_FALSE(KeyQueued(State));
}

// Ctrl+C and Esc are never the key dropped: the newest other key makes way for them (an
// extended key whole), and the keys keep their order.
TEST_F(Input, AFullQueueDropsAnotherKeyForAnEndKey) {
  auto ks = [](int count, std::vector<int> tail) {
    std::vector<int> codes(static_cast<size_t>(count), 'k');
    codes.insert(codes.end(), tail.begin(), tail.end());
    return codes;
  };
  const KeyCase cases[] = {
      {std::string(300, 'k') + "\x03", ks(14, {3})},
      {std::string(300, 'k') + "\x03\033\x03", ks(12, {3, 27, 3})},
      {std::string(14, 'k') + "\033[A\x03", ks(14, {3})},
      {std::string(15, '\x03') + "\033\033" + std::string(15, 'k'), std::vector<int>(15, 3)},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(Decode(c.Bytes), c.Codes) << testing::PrintToString(c.Bytes);
}

TEST_F(Input, SurvivesRandomBytesAndRecovers) {
  std::mt19937 random(12345);
  int64_t now = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(1 + random() % 64);
    for (uint8_t& b : bytes)
      b = static_cast<uint8_t>(random());
    FeedInput(State, bytes.data(), static_cast<int>(bytes.size()), now);
    now += random() % 50;
    Drain();
    PointerReport p = LatestPointer(State);
    EXPECT_GE(p.Column, 1);
    EXPECT_GE(p.Row, 1);
    EXPECT_EQ(p.Buttons & ~7, 0);
  }
  // Whatever state the garbage left, a pause brings the decoder back.
  SettleInput(State, now + Later);
  Drain();
  Feed("\033[B", now + 2 * Later);
  EXPECT_EQ(Drain(), (std::vector<int>{0, 80}));
}

}  // namespace

TEST_F(Wheel, NotchesCountByDirectionAndHoldNoButton) {
  Decode("\033[O");  // no button held from before
  TakeWheel(State);
  // up, down, down, Shift+down, sideways right, sideways left, and a release form ignored
  Decode(
      "\033[<64;5;5M\033[<65;5;5M\033[<65;5;5M\033[<69;5;5M\033[<67;5;5M\033[<66;5;5M"
      "\033[<65;5;5m");
  WheelTurn turn = TakeWheel(State);
  EXPECT_EQ(turn.Rows, 1);
  EXPECT_EQ(turn.Columns, 1);
  EXPECT_EQ(LatestPointer(State).Buttons, 0);
  turn = TakeWheel(State);
  EXPECT_EQ(turn.Rows, 0);
  EXPECT_EQ(turn.Columns, 0);
}

// PageUp and PageDown (alone or with Shift) and Shift with a cursor key turn the wheel as
// well as reading as their keys; plain cursor keys and Ctrl or Alt forms do not, nor does any
// of them while an entry field has them.
TEST_F(Wheel, ViewKeysTurnItOutsideFields) {
  struct Case {
    const char* Bytes;
    int Rows;
    int Columns;
  };
  const Case cases[] = {
      {"\033[5~", -1, 0},   {"\033[6~", 1, 0},   {"\033[5;2~", -1, 0}, {"\033[6$", 1, 0},
      {"\033[1;2A", -1, 0}, {"\033[1;2B", 1, 0}, {"\033[1;2D", 0, -1}, {"\033[1;2C", 0, 1},
      {"\033[a", -1, 0},    {"\033[d", 0, -1},   {"\033[A", 0, 0},     {"\033OC", 0, 0},
      {"\033[5;5~", 0, 0},  {"\033[1;3B", 0, 0}, {"\033[1;6C", 0, 0},  {"\033[H", 0, 0},
  };
  TakeWheel(State);
  for (const Case& c : cases) {
    for (bool field : {false, true}) {
      SetViewKeys(State, !field);
      std::vector<int> codes = Decode(c.Bytes);
      WheelTurn turn = TakeWheel(State);
      EXPECT_EQ(codes.size(), 2u) << c.Bytes;
      EXPECT_EQ(turn.Rows, field ? 0 : c.Rows) << c.Bytes << " field " << field;
      EXPECT_EQ(turn.Columns, field ? 0 : c.Columns) << c.Bytes << " field " << field;
    }
  }
}
