// SPDX-License-Identifier: MIT
#pragma once
#include "device/text/str.h"
