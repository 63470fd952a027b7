// SPDX-License-Identifier: MIT
#pragma once
#include "device/files/files.h"
