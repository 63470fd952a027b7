// Placeholder until the terminal presenter lands: nothing is drawn.
#include "device/terminal.h"

void OpenTerminal() {}
bool TerminalPresent() { return false; }
void PollDevice() {}
void PresentNow() {}
void WaitForInput(int) {}
void CloseTerminal() {}

#include "device/device.h"
#include "device/files.h"

void StartDevices(int argc, char** argv) {
  SetParameters(argc, argv);
  OpenTerminal();
}
