// SPDX-License-Identifier: MIT
// The window the frames go to: its size, the view of a smaller one, the notice for a tiny one.
#include "device/terminal/window.h"

#include <sys/ioctl.h>

#include "device/terminal/grid.h"
#include "device/terminal/link.h"
#include "device/terminal/presenter.h"

namespace {

struct WindowView {
  int Columns;
  int Rows;
  int ViewScreenRows;  // the rows of the screen the view was placed on
  ViewFocus Focus;     // what FocusView last showed, on that screen
  // The size notice on screen, and for what window.
  bool NoticeShown;
  int NoticeColumns;
  int NoticeRows;
};

WindowView Window = {};

}  // namespace

void ReadWindowSize() {
  winsize size{};
  int fd = Link.OutputTty ? Link.OutputFd : Link.ControlFd;
  if (fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    Window.Columns = size.ws_col;
    Window.Rows = size.ws_row;
  } else {
    Window.Columns = ConsoleMaxColumns;
    Window.Rows = ConsoleMaxRows;
  }
}

bool WindowTooSmall() {
  return !WindowWorthAView(Window.Columns, Window.Rows);
}

void FitViewToWindow(ScreenView& view, int screenColumns, int screenRows) {
  if (Window.ViewScreenRows != screenRows) {
    Window.ViewScreenRows = screenRows;
    view.Left = 0;
    view.Top = 0;
    Window.Focus.Held = false;
  }
  RefitView(view, Window.Focus, Window.Columns, Window.Rows, screenColumns, screenRows);
}

void FocusView(ScreenView& view, int column1, int row1, int column2, int row2, int screenColumns,
               int screenRows) {
  FitViewToWindow(view, screenColumns, screenRows);
  Window.Focus = ViewFocus{true, column1, row1, column2, row2};
  RevealInView(view, column1, row1, column2, row2, screenColumns, screenRows);
}

bool NoticeCurrent() {
  return Window.NoticeShown && Window.NoticeColumns == Window.Columns &&
         Window.NoticeRows == Window.Rows;
}

int RenderNotice(char* out, int capacity) {
  Window.NoticeShown = true;
  Window.NoticeColumns = Window.Columns;
  Window.NoticeRows = Window.Rows;
  return RenderSizeNotice(ViewMinColumns, ViewMinRows, Window.Columns, Window.Rows, out, capacity);
}

void ForgetNotice() {
  Window.NoticeShown = false;
}

void ForgetWindow() {
  Window = WindowView{};
}
