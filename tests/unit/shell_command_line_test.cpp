// SPDX-License-Identifier: MIT
// The command line's switch word and the words too long to be taken whole.
#include <gtest/gtest.h>

#include <string>

#include "device/program/break.h"
#include "device/program/program.h"
#include "shell/command_line.h"

TEST(ShellCommandLine, SwitchWordsComparedWholeAndCaseSensitively) {
  const std::pair<const char*, bool> cases[] = {
      {"+c", true},     {"+C", true},  {"-c", false}, {"-C", false}, {"-d", true},
      {"decode", true}, {"-cc", true}, {"c", true},   {"-", true},   {"", true},
  };
  for (auto& [word, codes] : cases)
    EXPECT_EQ(SwitchCodes(StrOf(word)), codes) << word;
}

TEST(ShellCommandLine, AWordLongerThanATextMakesTheLineAWrongOne) {
  std::string fits(255, 'a');
  std::string tooLong(256, 'a');
  char program[] = "velmo";
  char mode[] = "+c";
  char password[] = "pw";
  char* line[] = {program, mode, fits.data(), fits.data(), password, nullptr};
  SetParameters(5, line);
  EXPECT_TRUE(CommandLineFits());
  line[3] = tooLong.data();
  SetParameters(5, line);
  EXPECT_FALSE(CommandLineFits());
  SetParameters(1, line);  // no command-line run for the tests after this one
}
