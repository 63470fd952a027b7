// SPDX-License-Identifier: MIT
// Names in the lines outside the screen: what a terminal would take for a command shows as '?',
// the user's letters stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "device/program/report.h"

namespace {

std::string NameLine(const std::string& name) {
  EndLine line{};
  AppendName(line, StrOfBytes(reinterpret_cast<const uint8_t*>(name.data()),
                              static_cast<int>(name.size())));
  return std::string(line.Bytes, static_cast<size_t>(line.Length));
}

TEST(ReportNames, ControlsShowAsQuestionMarksAndLettersStay) {
  struct Case {
    const char* What;
    std::string Name;
    std::string Shown;
  };
  const Case cases[] = {
      {"plain", "out.zrb", "'out.zrb'"},
      {"C0 and DEL", std::string("a\x1b]0;t\x07\x7f", 8),
       "'a?]0;t?"
       "?'"},
      {"raw C1: CSI, OSC, ST",
       "\x9b"
       "31m\x9d"
       "0;t\x9c",
       "'?31m?0;t?'"},
      {"C1 as UTF-8",
       "\xc2\x9b"
       "31m\xc2\x9d",
       "'?31m?'"},
      {"letters whose bytes reach 0x80-0x9F", "wynik_\xc4\x99\xc5\x82\xc5\x9b",
       "'wynik_\xc4\x99\xc5\x82\xc5\x9b'"},
      {"no-break space and a lone Latin-1 byte", "\xc2\xa0\xe9", "'\xc2\xa0\xe9'"},
      {"a cut-off letter before a C1 byte",
       "\xc4\x9b\x9b"
       "x\xc4",
       "'\xc4\x9b?x\xc4'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameLine(c.Name), c.Shown) << c.What;
}

}  // namespace
