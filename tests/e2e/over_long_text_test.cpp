// SPDX-License-Identifier: MIT
// A path longer than its field, given on the command line: drawn whole, it runs past the
// strip and wraps onto the next row. Edited, its caret's cell lies off the screen; the caret is
// then not written, and the rest of the screen stays as it was until the first key cuts the
// text to the strip.
#include <string>

#include "coding_e2e.h"

namespace {

using namespace e2e;

constexpr int FieldRow = 29;

// Every row but the field's, as the eye sees it.
std::string OutsideTheFieldRow(const ScreenGrid& screen) {
  std::string looks;
  for (int row = 1; row <= screen.Rows; ++row) {
    if (row == FieldRow) continue;
    for (int column = 1; column <= screen.Columns; ++column)
      looks += LookOf(screen.Cell(column, row)) + "|";
    looks += "\n";
  }
  return looks;
}

TEST(OverLongText, ACommandLinePathPastTheScreenEditedLeavesTheOtherRowsAlone) {
  TempDir dir;
  std::string path = dir.Path.string() + "/";
  path += std::string(92 - path.size(), 'p');
  ASSERT_EQ(path.size(), 92u);
  WriteFile(path, Pattern(100));
  PtySession session(Velmo({"-c", path, dir / "out", "pw"}));
  ASSERT_TRUE(WaitForStatus(session, NotCoded));
  // Columns 7 to 80 of the field's row, then the rest at the start of the next.
  ASSERT_TRUE(session.WaitForText(1, FieldRow + 1, path.substr(74)));
  ScreenGrid before = session.Screen();

  session.SendMouse(MouseAction::Press, MouseButton::Left, 30, FieldRow);
  session.SendMouse(MouseAction::Release, MouseButton::Left, 30, FieldRow);
  session.Pause(1200);  // the caret blinks meanwhile
  EXPECT_EQ(OutsideTheFieldRow(session.Screen()), OutsideTheFieldRow(before))
      << session.Diagnostics();

  // The first key cuts the text to the strip; what stood past it stays.
  session.SendKeys("x");
  ASSERT_TRUE(session.WaitFor([&] { return session.Cell(72, FieldRow).Glyph == 221; },
                              "the caret after the cut text"));
  EXPECT_EQ(session.TextAt(7, FieldRow, 65), path.substr(0, 65));
  EXPECT_EQ(OutsideTheFieldRow(session.Screen()), OutsideTheFieldRow(before))
      << session.Diagnostics();
  session.SendKeys("\r\x03");
  ExitStatus status = session.WaitForExit();
  EXPECT_TRUE(status.Exited && status.Code == 1) << Describe(status);  // the refused run
}

}  // namespace
