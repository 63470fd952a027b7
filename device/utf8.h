// SPDX-License-Identifier: MIT
#pragma once
#include "device/text/utf8.h"
