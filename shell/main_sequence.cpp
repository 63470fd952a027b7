// Stand-in main sequence until the interactive program arrives: the main screen, then the
// exit screen at once for any parameters, or on Esc without them.
#include "shell/main_sequence.h"

#include "device/console.h"
#include "device/files.h"
#include "device/mouse.h"
#include "shell/main_screen.h"
#include "shell/start.h"

uint8_t MainKey = 0;

void RunMainSequence() {
  BuildMainScreen();
  HideCursor();
  MouseShow();
  if (ParameterCount() > 0) ShowExitScreen();
  for (;;) {
    if (KeyWaiting()) MainKey = ReadKeyCode();
    if (MainKey == 27) ShowExitScreen();
    MainKey = 0;
  }
}
void ToggleCodeMode() {}
void ToggleHidePassword() {}
