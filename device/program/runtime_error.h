// SPDX-License-Identifier: MIT
// The fatal path of a file call that failed: the runtime error where the cursor is, the reason
// on standard error, and the end with the code.
#pragma once

// ErrorBroken ends as the break does. Any other code: "Runtime error NNN at XXXX:XXXX." and a
// line end at the cursor, the failed file and its reason kept for standard error, and the end
// with that exit code.
[[noreturn]] void EndWithRuntimeError(int code);
