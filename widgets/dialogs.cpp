// Placeholder until the dialogs land.
#include "widgets/dialogs.h"

DialogBox HelpBox, AboutBox;

void ShowHelp() {}
void ShowAbout() {}
void HelpDialog(const DialogBox&) {}
void AboutDialog(const DialogBox&) {}
