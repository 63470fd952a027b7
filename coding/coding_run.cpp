// Placeholder until the coding run lands.
#include "coding/coding_run.h"

uint8_t RunKey = 0;

void RunCoding() {}
