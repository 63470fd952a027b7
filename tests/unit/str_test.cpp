// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "device/text/str.h"

TEST(Str, CutsToCapacityOnAssignment) {
  std::string longer(300, 'a');
  Str text = StrOf(longer.c_str());
  EXPECT_EQ(text.Length, 255);
  // Already full at 255, the text drops the appended character and its last one stays 'a'.
  AppendChar(text, 'b');
  EXPECT_EQ(text.Length, 255);
  EXPECT_EQ(text.Chars[254], 'a');
}

TEST(Str, CutAppendAndCompare) {
  Str text = StrOf("Velmo");
  AppendStr(text, " 0.1");
  EXPECT_TRUE(StrIs(text, "Velmo 0.1"));
  CutStr(text, 5);
  EXPECT_TRUE(StrIs(text, "Velmo"));
  // A negative length, here -3, empties the text, and a negative byte count below does the same
  // even with a null pointer.
  CutStr(text, -3);
  EXPECT_EQ(text.Length, 0);
  EXPECT_EQ(StrOfBytes(nullptr, -1).Length, 0);
}

TEST(Str, TrimEndDropsOnlyTrailingBlanks) {
  Str text = StrOf("  +c   - code  ");
  TrimEnd(text);
  EXPECT_TRUE(StrIs(text, "  +c   - code"));
  // With no other character to stop at, trimming must end at length 0.
  Str blanks = StrOf("   ");
  TrimEnd(blanks);
  EXPECT_EQ(blanks.Length, 0);
}
