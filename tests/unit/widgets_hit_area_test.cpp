// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "device/console/mouse.h"
#include "tests/unit/simulate.h"
#include "widgets/hit_area.h"

namespace {

// The pointer at a one-based cell; the SGR code 35 moves it with no button, 0 presses the
// left button and 2 the right.
void PointAt(int column, int row, int code = 35) {
  std::string report = "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
                       std::to_string(row) + "M";
  SimulateInput(report.c_str());
}

struct PointCase {
  int Column, Row;
  bool Over;
};

// A button at 58, 4 of width 6 and height 2 answers on 58..64 by 4..6, its edges included.
TEST(HitArea, AFrameAreaHoldsItsEdgesAndNoMore) {
  SimulateMouseDriver(true);
  MouseReset();
  SetMouseWindow(PointerWindow.Column1, PointerWindow.Row1, PointerWindow.Column2,
                 PointerWindow.Row2);
  const CellArea area = FrameArea(58, 4, 6, 2);
  const PointCase cases[] = {{58, 4, true},  {64, 6, true},  {61, 5, true}, {57, 4, false},
                             {65, 6, false}, {64, 7, false}, {58, 3, false}};
  for (const PointCase& c : cases) {
    PointAt(c.Column, c.Row);
    EXPECT_EQ(PointerOver(area), c.Over) << c.Column << "," << c.Row;
  }
  PointAt(65, 7);
  EXPECT_TRUE(PointerOver(Grown(area, 1, 1)));
  EXPECT_FALSE(PointerOver(Grown(area, 1, 0)));
  PointAt(64, 6, 0);  // left held
  EXPECT_TRUE(LeftClicked(area));
  PointAt(64, 6, 2);  // and right: no longer the left button alone
  EXPECT_FALSE(LeftClicked(area));
  SimulateInput("\x1b[<0;64;6m\x1b[<2;64;6m");
  EXPECT_FALSE(LeftClicked(area));
}

}  // namespace
