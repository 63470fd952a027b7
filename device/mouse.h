// SPDX-License-Identifier: MIT
#pragma once
#include "device/console/mouse.h"
