// SPDX-License-Identifier: MIT
// TERM=linux: the program's stream read by the kernel console's rules shows, cell for cell,
// what an xterm shows of the same screen, on the main screen and after Help has been opened
// and closed.
#include <string>

#include "coding_e2e.h"
#include "tests/harness/kernel_console.h"

namespace {

using namespace e2e;

// What the eye sees on the console, in LookOf's words: a full block shows its ink; a blank, and
// a glyph in its paper's colour, only the paper.
std::string SeenOnConsole(const kernel_console::VgaCell& cell) {
  int glyph = Cp437OfUnicode(cell.CodePoint);
  int ink = cell.Attribute & 0x0F;
  int paper = (cell.Attribute >> 4) & 0x07;
  bool blink = (cell.Attribute & 0x80) != 0;
  if (glyph == 219 && !blink) return "colour " + std::to_string(ink);
  if (glyph == 32 || glyph == 255 || ink == paper) return "colour " + std::to_string(paper);
  return "glyph " + std::to_string(glyph) + " ink " + std::to_string(ink) + " paper " +
         std::to_string(paper) + (blink ? " blinking" : "");
}

void OpenAndCloseHelp(PtySession& session) {
  session.SendKeys("\x08");
  ASSERT_TRUE(session.WaitForText(23, 12, " Help"));
  session.SendKeys("\r");
  ASSERT_TRUE(session.WaitFor([&] { return session.TextAt(23, 12, 5) != " Help"; }, "closed"));
  session.Pause(400);
}

TEST(LinuxConsole, TheStreamReadsAsTheKernelReadsIt) {
  RunOptions console = Velmo({});
  console.Term = "linux";
  PtySession onConsole(console);
  PtySession inXterm(Velmo({}));
  for (PtySession* session : {&onConsole, &inXterm}) {
    ASSERT_TRUE(session->WaitForText(31, 10, "Nazwa: "));
    session->Pause(300);
  }
  for (const char* stage : {"the main screen", "Help opened and closed"}) {
    SCOPED_TRACE(stage);
    kernel_console::KernelConsole shown;
    shown.Feed(onConsole.Output());
    EXPECT_EQ(shown.Faults, "");
    ScreenGrid want = inXterm.Screen();
    int wrong = 0;
    for (int row = 1; row <= 50; ++row)
      for (int column = 1; column <= 80; ++column) {
        std::string got =
            SeenOnConsole(shown.Cells[static_cast<size_t>((row - 1) * 80 + column - 1)]);
        std::string meant = LookOf(want.Cell(column, row));
        if (got != meant && ++wrong <= 5)
          ADD_FAILURE() << "at " << column << "," << row << ": " << got << ", meant " << meant;
      }
    EXPECT_EQ(wrong, 0);
    OpenAndCloseHelp(onConsole);
    OpenAndCloseHelp(inXterm);
  }
  onConsole.SendKeys("\x1b");
  inXterm.SendKeys("\x1b");
  EXPECT_TRUE(onConsole.WaitForExit().Exited);
  EXPECT_TRUE(inXterm.WaitForExit().Exited);
}

}  // namespace
