// Placeholder until the input decoder lands: no keys, no pointer.
#include "device/input.h"

void FeedInput(const uint8_t*, int, int64_t) {}
void SettleInput(int64_t) {}
bool InputAwaitingEscape() { return false; }
bool KeyQueued() { return false; }
uint8_t TakeKey() { return 0; }
void DiscardKeys() {}
PointerReport LatestPointer() { return PointerReport{0, 0, 0}; }
