// SPDX-License-Identifier: MIT
#pragma once
#include "device/text/cp437.h"
