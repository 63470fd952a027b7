// SPDX-License-Identifier: MIT
// The user's own letters: Polish paths and passwords typed into the fields, names of any bytes
// shown in the Info panel and the fields without moving anything, and the fields' width
// counted in characters.
#include <string>
#include <vector>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr char Done[] = "Zakonczono pomyslnie ";
const std::string Block = "\u2588";

std::string Times(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += text;
  return out;
}

testing::AssertionResult WaitForUtf8(PtySession& session, int column, int row,
                                     const std::string& text, int cells) {
  return session.WaitFor(
      [&] { return session.Utf8At(column, row, cells) == text; },
      "\"" + text + "\" at column " + std::to_string(column) + ", row " + std::to_string(row));
}

TEST(Letters, APolishPathNameAndPasswordTypedCodeAsTheCommandLineDoes) {
  TempDir dir;
  const std::string name = "zażółć gęślą jaźń.txt";  // 21 characters
  const std::string source = Pattern(3000);
  WriteFile(dir / name, source);
  RunOptions options = Velmo({});
  options.WorkingDirectory = dir.Path.string();
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  // Tab edits the password, then the input path and the output path, each emptied first.
  session.SendKeys("\thasło\t" + std::string(15, '\x7f') + name + "\t" + std::string(14, '\x7f') +
                   "wynik_ż.zrb\r");
  // Enter leaves the output path: the strip follows each field's text.
  ASSERT_TRUE(WaitForUtf8(session, 7, 33, "wynik_ż.zrb", 11));
  ASSERT_TRUE(session.WaitFor([&] { return LooksAsStrip(session, 18, 33, 72); }, "the strip"));
  EXPECT_EQ(session.Utf8At(7, 29, 21), name);
  EXPECT_TRUE(LooksAsStrip(session, 28, 29, 72));
  EXPECT_EQ(session.Utf8At(60, 16, 5), "*****");
  EXPECT_TRUE(LooksAsStrip(session, 65, 16, 70));
  session.SendKeys("\x1bs");
  ASSERT_TRUE(WaitForStatus(session, Done));
  EXPECT_EQ(session.Utf8At(31, 10, 22), "Nazwa: zażółć gęślą ja");
  EXPECT_EQ(LookOf(session.Cell(53, 10)).rfind("colour ", 0), 0u) << "the name cut in its cells";
  session.SendKeys("\x03");
  EXPECT_TRUE(session.WaitForExit().Exited);

  RedirectedRun run = RunRedirected(Velmo({"+c", dir / name, dir / "cmd.zrb", "hasło"}));
  ASSERT_TRUE(run.Status.Exited && run.Status.Code == 0) << Describe(run.Status);
  std::string typed = ReadFile(dir / "wynik_ż.zrb");
  EXPECT_EQ(typed.size(), source.size() + 3);
  EXPECT_TRUE(typed == ReadFile(dir / "cmd.zrb"));
  EXPECT_EQ(NamesIn(dir.Path), (std::vector<std::string>{"cmd.zrb", "wynik_ż.zrb", name}));
}

// A name that is not UTF-8, one of wide characters and one with a combining accent: each byte
// of the bad sequence shows its code page 437 look-alike and each other character one
// replacement glyph, so the Info panel and the input field keep every cell after them where
// a plain name leaves it. Each is coded.
TEST(Letters, NamesOfAnyBytesAreCodedAndLeaveTheFrameInPlace) {
  struct Case {
    const char* What;
    std::string Name;
    int Cells;              // cells the name takes
    std::string Shown;      // its first five cells in the input field
    std::string InfoShown;  // the Info panel's name line, cut to 22 cells
  };
  const std::string tail = "_abcdefghijklmnop.txt";
  const Case cases[] = {
      {"plain", "plain" + tail, 26, "plain", "Nazwa: plain_abcdefghi"},
      {"invalid UTF-8", "z\xff\xc5" + tail, 24, "z\u00a0\u253c_a",
       "Nazwa: z\u00a0\u253c_abcdefghijk"},
      {"wide characters", "日本語" + tail, 24, "\ufffd\ufffd\ufffd_a",
       "Nazwa: \ufffd\ufffd\ufffd_abcdefghijk"},
      {"a combining accent", "e\u0301" + tail, 23, "e\ufffd_ab", "Nazwa: e\ufffd_abcdefghijkl"},
  };
  TempDir dir;
  const int dirCells = static_cast<int>(dir.Path.string().size()) + 1;
  std::string plainRow10, plainRow29;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    WriteFile(dir / c.Name, Pattern(500));
    // Decoding an input that is not coded is refused after the Info panel has been drawn:
    // the screen stays, and the run started from it then codes, and ends the program as a
    // command-line run does.
    PtySession session(Velmo({"-c", dir / c.Name, dir / "out", "pw"}));
    ASSERT_TRUE(WaitForStatus(session, NotCoded));
    EXPECT_EQ(session.Utf8At(31, 10, 22), c.InfoShown);
    EXPECT_EQ(session.Utf8At(7, 29, dirCells + 5), dir.Path.string() + "/" + c.Shown);
    int end = 7 + dirCells + c.Cells;
    EXPECT_EQ(session.Utf8At(end, 29, 73 - end), Times(Block, 73 - end));
    // Past the Info line and past the field strip every cell is as a plain name leaves it.
    std::string row10 = session.Utf8At(1, 10, 30) + session.Utf8At(54, 10, 27);
    std::string row29 = session.Utf8At(1, 29, 6) + session.Utf8At(73, 29, 8);
    if (plainRow10.empty()) {
      plainRow10 = row10;
      plainRow29 = row29;
    }
    EXPECT_EQ(row10, plainRow10);
    EXPECT_EQ(row29, plainRow29);
    session.SendKeys("%\x1bs");
    ExitStatus status = session.WaitForExit();
    EXPECT_TRUE(status.Exited && status.Code == 0) << Describe(status);
    std::string coded = ReadFile(dir / "out");
    EXPECT_EQ(coded.size(), 503u);
    EXPECT_EQ(coded.substr(0, 3), "ZRB");
    fs::remove(dir / "out");
  }
}

// Width counts characters: 70 letters of two bytes each leave 65 in a path field.
TEST(Letters, SeventyTypedLettersLeaveSixtyFive) {
  PtySession session(Velmo({}));
  ASSERT_TRUE(session.WaitForText(7, 29, "C:\\Autoexec.bat"));
  session.SendKeys("\t\t" + std::string(15, '\x7f') + Times("ż", 70) + "\r");
  ASSERT_TRUE(WaitForUtf8(session, 7, 29, Times("ż", 65) + Block, 66));
  session.SendKeys("\x03");
  EXPECT_TRUE(session.WaitForExit().Exited);
}

}  // namespace
