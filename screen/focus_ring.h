// SPDX-License-Identifier: MIT
// The focus ring of the main screen's three entry fields.
#pragma once

// Moves the focus around PasswordEntry -> InputPathField -> OutputPathField -> PasswordEntry
// and draws the three fields, editing the one that has the focus. A run of Tabs, however
// long, goes round the ring without nesting.
void NextField();
