// SPDX-License-Identifier: MIT
// The coding run and the Info panel on the in-memory screen, with real files in a temporary
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coding/info_text.h"
#include "coding/password_key.h"
#include "device/base/signal_flags.h"
#include "device/console/console.h"
#include "device/console/mouse.h"
#include "device/program/program.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"
#include "screen/info_panel.h"
#include "screen/main_screen.h"
#include "shell/coding_run.h"
#include "tests/unit/coding_files.h"
#include "tests/unit/simulate.h"
#include "tests/unit/test_screen.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const Str& s) {
  return std::string(reinterpret_cast<const char*>(s.Chars), s.Length);
}

// The files of the Info panel's own tests: large buffers, so in static storage.
JobFiles InfoFiles;

class CodingRun : public ::testing::Test {
 protected:
  fs::path Dir;

  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a modifiable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/velmo-run-XXXXXX";
    Dir = mkdtemp(pattern);
    // The records the run uses, as the main screen lays them out.
    BuildMainScreen();
    InputPathField.Text = StrOf("");
    OutputPathField.Text = StrOf("");
    CodeModeBox.Checked = true;
    StatusLine = TextLabel{};
    // A file an earlier test's output replaced, still held as the program holds one.
    ReleaseReplacedFile();
  }

  void TearDown() override { fs::remove_all(Dir); }

  JobOutcome Run(bool code, const fs::path& in, const fs::path& out, const char* password) {
    CodeModeBox.Checked = code;
    InputPathField.Text = StrOf(in.c_str());
    OutputPathField.Text = StrOf(out.c_str());
    PasswordEntry.Text = StrOf(password);
    return RunCodingFromFields();
  }

  // The run's first stage, and the panel drawn from what it read.
  CodingJob InfoJob{};
  bool ShowInfo(const fs::path& in) {
    InfoJob = CodingJob{};
    InfoJob.InputPath = StrOf(in.c_str());
    if (ReadInputInfo(InfoJob, InfoFiles).End != JobEnd::Going) return false;
    ShowInfoPanel(InfoLinesOf(InfoJob.InputPath, InfoJob.Info).Lines);
    return true;
  }

  std::string Status() { return RowGlyphs(42, 7, 47); }
  // The text on its light grey strip of 41 cells.
  std::string Padded(const std::string& text) {
    // The text may have at most 41 characters: the subtraction is unsigned, and a longer text
    // would ask for an enormous filler. Code 219 is the full block of code page 437.
    return text + std::string(41 - text.size(), static_cast<char>(219));
  }
};

}  // namespace

TEST_F(CodingRun, CodesAndDecodesRoundTrip) {
  // Up to a size past two blocks, so that the run reads and writes on between them.
  for (size_t size : {1u, 3u, 300u, 70000u, (2u << 20) + 70001u}) {
    std::string source = Pattern(size);
    WriteAll(Dir / "in", source);
    Run(true, Dir / "in", Dir / "coded", "tajne haslo");
    ASSERT_TRUE(ReadAll(Dir / "coded") == "ZRB" + Masked(source, "tajne haslo")) << size;
    EXPECT_EQ(Status(), Padded("Zakonczono pomyslnie ")) << size;
    EXPECT_TRUE(ScreenShows(67, 45, "100 %")) << size;
    EXPECT_EQ(RunProgress.Position, static_cast<int64_t>(size));
    EXPECT_EQ(ScreenCell(65, 45).Glyph, 219);

    Run(false, Dir / "coded", Dir / "decoded", "tajne haslo");
    EXPECT_TRUE(ReadAll(Dir / "decoded") == source) << size;
    EXPECT_EQ(RunProgress.Position, static_cast<int64_t>(size + 3));
    EXPECT_EQ(Status(), Padded("Zakonczono pomyslnie ")) << size;
  }
  EXPECT_NE(MaskByte(PasswordKey(StrOf("tajne haslo"))), 0);
}

TEST_F(CodingRun, DecodingTheSignatureAloneGivesAnEmptyFileAndAnEmptyBar) {
  WriteAll(Dir / "zrb", "ZRB");
  Run(false, Dir / "zrb", Dir / "out", "x");
  EXPECT_TRUE(fs::exists(Dir / "out"));
  EXPECT_EQ(fs::file_size(Dir / "out"), 0u);
  // A run without data bytes still counts as completed, although the bar stays at 0 %.
  EXPECT_EQ(Status(), Padded("Zakonczono pomyslnie "));
  EXPECT_TRUE(ScreenShows(67, 45, "0 %"));
  EXPECT_EQ(ScreenCell(9, 45).Glyph, 177);
}

TEST_F(CodingRun, EmptyInputStopsSilently) {
  WriteAll(Dir / "empty", "");
  // A known text is drawn first, so that finding it unchanged afterwards proves the run wrote no
  // status of its own.
  StatusLine = TextLabel{StrOf("earlier"), 40, 7, 42, 128};
  DrawLabel(StatusLine);
  Run(true, Dir / "empty", Dir / "out", "x");
  EXPECT_FALSE(fs::exists(Dir / "out"));
  EXPECT_EQ(Status(), Padded("earlier"));
  // The Info panel is filled in before the run stops on the empty file.
  EXPECT_TRUE(ScreenShows(31, 12, "Rozmiar: 0,0 kB"));
}

TEST_F(CodingRun, SignatureRefusalsTouchNoOutput) {
  struct Case {
    bool Code;
    const char* Input;
    const char* Message;
  };
  const Case cases[] = {
      {true, "ZRB", "\"INPUT FILE IS ALREADY CODED\""},
      {true, "ZRBdata", "\"INPUT FILE IS ALREADY CODED\""},
      {false, "Z", "\"INPUT FILE ISN`T CODED\""},
      {false, "ZR", "\"INPUT FILE ISN`T CODED\""},
      {false, "ZRX", "\"INPUT FILE ISN`T CODED\""},
      {false, "plain text", "\"INPUT FILE ISN`T CODED\""},
  };
  for (const Case& c : cases) {
    WriteAll(Dir / "in", c.Input);
    WriteAll(Dir / "out", "keep me");
    Run(c.Code, Dir / "in", Dir / "out", "x");
    EXPECT_EQ(Status(), Padded(c.Message)) << c.Input;
    EXPECT_EQ(ReadAll(Dir / "out"), "keep me") << c.Input;
    EXPECT_EQ(ReadAll(Dir / "in"), c.Input);
    EXPECT_FALSE(CodingRunFiles().Input.Open);
  }
}

TEST_F(CodingRun, MissingInputShowsTheReadMessage) {
  // A name from before is planted to show that the panel keeps its old lines when the input can't
  // be read.
  NameLabel = TextLabel{StrOf("Nazwa: before"), 22, 31, 10, 0};
  Run(true, Dir / "missing", Dir / "out", "x");
  EXPECT_EQ(Status(), Padded("\"CAN`T READ FROM INPUT FILE\""));
  EXPECT_EQ(ScreenCell(7, 42).Blink, true);
  EXPECT_EQ(ScreenCell(7, 42).Ink, 0);
  EXPECT_EQ(Text(NameLabel.Text), "Nazwa: before");
  EXPECT_FALSE(fs::exists(Dir / "out"));
}

TEST_F(CodingRun, OutputThatCannotBeCreatedOrIsTheInputIsRefusedInTheOutputField) {
  std::string source = Pattern(500);
  WriteAll(Dir / "in", source);
  fs::create_hard_link(Dir / "in", Dir / "hard");
  fs::create_symlink(Dir / "in", Dir / "soft");
  fs::create_directory(Dir / "sub");
  const fs::path outputs[] = {Dir / "no-such-dir" / "out", Dir / "in", Dir / "sub" / ".." / "in",
                              Dir / "hard", Dir / "soft"};
  for (const fs::path& out : outputs) {
    Run(true, Dir / "in", out, "x");
    EXPECT_EQ(Text(OutputPathField.Text), "\"CAN`T WRITE TO FILE\"") << out;
    EXPECT_TRUE(ScreenShows(7, 33, "\"CAN`T WRITE TO FILE\"")) << out;
    EXPECT_EQ(Status(), Padded("Kodowanie...         ")) << out;
    EXPECT_TRUE(ReadAll(Dir / "in") == source) << out;
    EXPECT_FALSE(CodingRunFiles().Input.Open);
    EXPECT_FALSE(CodingRunFiles().Output.Open);
  }
}

TEST_F(CodingRun, EmptyPasswordCreatesNoFileAndLeavesAnExistingOneAlone) {
  WriteAll(Dir / "in", "data");
  WriteAll(Dir / "out", "precious");
  Run(true, Dir / "in", Dir / "out", "");
  EXPECT_EQ(ReadAll(Dir / "out"), "precious");
  EXPECT_EQ(Status(), Padded("Nie wpisano hasla."));
  EXPECT_TRUE(ScreenCell(7, 42).Blink);
  Run(true, Dir / "in", Dir / "new", "");
  EXPECT_FALSE(fs::exists(Dir / "new"));
  EXPECT_FALSE(CodingRunFiles().Input.Open);
  EXPECT_FALSE(CodingRunFiles().Output.Open);
}

TEST_F(CodingRun, EscCancelsAndErasesTheOutputAndTheNextRunCodesAll) {
  std::string source = Pattern(200000);
  WriteAll(Dir / "in", source);
  SimulateInput("\x1b\x1b");  // the first is a lone Esc at once
  EXPECT_EQ(Run(true, Dir / "in", Dir / "out", "x").End, JobEnd::Cancelled);
  EXPECT_FALSE(fs::exists(Dir / "out"));
  EXPECT_EQ(Status(), Padded("Anulowano            "));
  EXPECT_EQ(RunProgress.Position, 0);
  EXPECT_TRUE(ScreenShows(67, 45, "0 %"));
  EXPECT_EQ(ScreenCell(9, 45).Glyph, 177);
  EXPECT_TRUE(ReadAll(Dir / "in") == source);

  EXPECT_EQ(ReadKeyCode(), 27);  // the second Esc, once its wait is over

  // Other keys are read and ignored, also an extended one: Down is 0 then 80.
  SimulateInput("x\x1b[B");
  Run(true, Dir / "in", Dir / "out", "x");
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(ReadAll(Dir / "out") == "ZRB" + Masked(source, "x"));
  EXPECT_EQ(Status(), Padded("Zakonczono pomyslnie "));
}

// Esc drops the run's output: an older file of that name keeps its bytes and no other file
// appears.
TEST_F(CodingRun, EscLeavesAnOlderOutputAsItWas) {
  WriteAll(Dir / "in", Pattern(200000));
  WriteAll(Dir / "out", "older");
  SimulateInput("\x1b\x1b");
  Run(true, Dir / "in", Dir / "out", "x");
  EXPECT_EQ(Status(), Padded("Anulowano            "));
  EXPECT_EQ(ReadAll(Dir / "out"), "older");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Dir))
    files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
  EXPECT_FALSE(CodingRunFiles().Output.Open);
  EXPECT_EQ(ReadKeyCode(), 27);
}

// Handles of this process that lead to a file no longer in any directory.
int DeletedFilesHeld() {
  int held = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With an error code, a link that can't be read is skipped instead of throwing; handles can
    // close while the directory is being listed.
    fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().find(" (deleted)") != std::string::npos) held++;
  }
  return held;
}

// A completed run replaces an older output whole, and lets the old file go once its outcome
// shows, so that its space is free again.
TEST_F(CodingRun, ACompletedRunReplacesAnOlderOutputAndLetsItGo) {
  std::string source = Pattern(100000);
  WriteAll(Dir / "in", source);
  WriteAll(Dir / "out", std::string(300000, 'o'));
  int before = DeletedFilesHeld();
  Run(true, Dir / "in", Dir / "out", "x");
  EXPECT_EQ(Status(), Padded("Zakonczono pomyslnie "));
  EXPECT_TRUE(ReadAll(Dir / "out") == "ZRB" + Masked(source, "x"));
  EXPECT_EQ(DeletedFilesHeld(), before);
  EXPECT_FALSE(CodingRunFiles().Output.Open);
}

TEST_F(CodingRun, InfoPanelLines) {
  WriteAll(Dir / "in", std::string(1536, 'a'));
  std::tm when{};
  when.tm_year = 1998 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 4;
  when.tm_isdst = -1;
  std::time_t stamp = std::mktime(&when);
  struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (Dir / "in").c_str(), times, 0), 0);
  chmod((Dir / "in").c_str(), 0444);
  ASSERT_TRUE(ShowInfo(Dir / "in"));
  EXPECT_EQ(InfoJob.Info.Size, 1536);
  const std::pair<int, std::string> lines[] = {
      {10, "Nazwa: in"},           {12, "Rozmiar: 1,512 kB"},     {14, "Attr: R A"},
      {16, "Czas utw.: 09:05:04"}, {18, "Data utw.: 07-03-1998"},
  };
  for (auto& [row, text] : lines) {
    EXPECT_EQ(RowGlyphs(row, 31, 53), text + std::string(23 - text.size(), static_cast<char>(219)))
        << row;
    EXPECT_EQ(ScreenCell(31, row).Ink, 0);
    EXPECT_EQ(ScreenCell(53, row).Ink, 7);
  }
  EXPECT_TRUE(InfoFiles.Input.Open) << "the run reads on from the Info panel's opening";
  CloseFile(InfoFiles.Input);
}

TEST_F(CodingRun, InfoPanelCutsLongLinesAndShowsHugeSizes) {
  fs::path big = Dir / "a-very-long-file-name.bin";
  {
    std::FILE* file = std::fopen(big.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ftruncate(fileno(file), (5LL << 30) + 1023), 0);
    std::fclose(file);
  }
  ASSERT_TRUE(ShowInfo(big));
  EXPECT_EQ(InfoJob.Info.Size, (5LL << 30) + 1023);
  EXPECT_EQ(Text(SizeLabel.Text), "Rozmiar: 5242880,1023 ");  // cut to 22
  EXPECT_EQ(Text(NameLabel.Text), "Nazwa: a-very-long-fil");
  EXPECT_EQ(Text(AttrLabel.Text), "Attr: A");
  CloseFile(InfoFiles.Input);
}

// Bytes handled as a block stand for passes that redraw the Close button as the pointer
// leaves it: wherever the pointer is (no driver, away from Close, over it), the output is
// every byte masked and the bar ends full.
TEST_F(CodingRun, BytesHandledAsABlockGiveTheOutputOfTheirPasses) {
  struct Case {
    bool Driver;
    int Column, Row;
  };
  const Case cases[] = {{false, 1, 1}, {true, 1, 1}, {true, 75, 5}};
  const std::string source = Pattern(150000);
  WriteAll(Dir / "in", source);
  for (const Case& c : cases) {
    SimulateMouseDriver(c.Driver);
    MouseReset();
    std::string pointer =
        "\x1b[<35;" + std::to_string(c.Column) + ";" + std::to_string(c.Row) + "M";
    SimulateInput(pointer.c_str());
    Run(true, Dir / "in", Dir / "out", "x");
    ASSERT_EQ(Status(), Padded("Zakonczono pomyslnie ")) << c.Column;
    EXPECT_TRUE(ReadAll(Dir / "out") == "ZRB" + Masked(source, "x")) << c.Column;
    EXPECT_EQ(RunProgress.Position, static_cast<int64_t>(source.size())) << c.Column;
    EXPECT_TRUE(ScreenShows(67, 45, "100 %")) << c.Column;
  }
}
