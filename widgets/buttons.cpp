// Placeholder until the buttons land.
#include "widgets/buttons.h"

void DrawButton(PushButton&) {}
void DrawBlueButton(PushButton&) {}
void DrawCheckBox(CheckBox&) {}
