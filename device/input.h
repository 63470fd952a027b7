// SPDX-License-Identifier: MIT
// Moved; kept for the includes that still name the old place.
#pragma once
#include "device/terminal/input.h"
