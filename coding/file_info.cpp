// Placeholder until the Info panel lands.
#include "coding/file_info.h"

int64_t SourceSize = 0;
Str AttrLetters;

bool ShowFileInfo(const Str&) { return false; }
Str FileNameOfPath(const Str& path) { return path; }
Str TwoDigits(uint16_t) { return Str{}; }
Str NumberText(int64_t) { return Str{}; }
