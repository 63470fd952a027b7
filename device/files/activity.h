// SPDX-License-Identifier: MIT
// Each time a file's buffer is filled or written out: a sign that a run is moving, which keeps
// the pass's end from the idle wait.
#pragma once

#include <cstdint>

void NoteFileActivity();
uint32_t FileActivityCount();
