// SPDX-License-Identifier: MIT
// The Info panel: five lines about the input file, in the Info group.
#pragma once

#include "device/text/str.h"

// Draws the name, size, attribute, time and date lines, in that order, from their texts.
void ShowInfoPanel(const Str (&lines)[5]);
