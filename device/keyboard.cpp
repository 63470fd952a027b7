// Placeholder keyboard glue.
#include "device/console.h"
#include "device/input.h"
#include "device/terminal.h"

// KeyWaiting polls the device before it looks at the queue; ReadKeyCode does not poll.
void WaitMs(uint16_t) {}
bool KeyWaiting() {
  PollDevice();
  return KeyQueued();
}
uint8_t ReadKeyCode() { return TakeKey(); }
