// The interactive loop: hover, clicks and shortcut keys of the main screen, until Close,
// Ctrl+C or Esc end the program through the exit screen.
#pragma once

[[noreturn]] void RunInteractiveLoop();
