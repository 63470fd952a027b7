// SPDX-License-Identifier: MIT
// Moved; kept for the includes that still name the old place.
#pragma once
#include "device/base/signal_flags.h"
#include "device/program/program.h"
#include "device/terminal/link.h"
#include "device/terminal/terminal.h"
