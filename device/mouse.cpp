// Placeholder mouse driver: absent.
#include "device/mouse.h"

// Answers as if no mouse were there: reset gives false, buttons and positions read 0, both hit
// tests fail, and the show, hide, range and window calls do nothing.
bool MouseReset() { return false; }
void MouseShow() {}
void MouseHide() {}
uint16_t MouseButtons() { return 0; }
uint16_t MouseX() { return 0; }
uint16_t MouseY() { return 0; }
uint16_t MouseColumn() { return 0; }
uint16_t MouseRow() { return 0; }
void SetMouseRange(uint16_t, uint16_t, uint16_t, uint16_t) {}
void SetMouseWindow(uint16_t, uint16_t, uint16_t, uint16_t) {}
bool MouseOver(uint16_t, uint16_t, uint16_t, uint16_t) { return false; }
bool MouseClicked(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return false; }
