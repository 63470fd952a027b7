// SPDX-License-Identifier: MIT
#pragma once
#include "device/base/retried.h"
