// Placeholder until the frames land.
#include "widgets/frames.h"

void DrawBoxOutline(int16_t, int16_t, int16_t, int16_t) {}
void DrawGroupBox(GroupBox&) {}
void DrawWindowFrame(WindowFrame&) {}
