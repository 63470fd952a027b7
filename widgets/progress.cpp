// Placeholder until the progress bar lands.
#include "widgets/progress.h"

void DrawProgressBar(ProgressBar&) {}
