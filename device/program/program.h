// SPDX-License-Identifier: MIT
// The program's end and its parameters: the command line as words, starting the device layer,
// and every way the program ends. An end needs both the terminal and the file services:
// outputs put in place or dropped, the terminal handed back, the final screen printed. The
// break's end is in break.h.
#pragma once

#include <cstddef>

#include "device/terminal/terminal.h"
#include "device/text/str.h"

// The command line, taken once by main().
void SetParameters(int argc, char** argv);
int ParameterCount();
// Word n, 1..ParameterCount(), cut to 255 characters. With exactly four words the fourth, the
// password, is kept here and wiped from the process's argument list, so that other users'
// ps no longer shows it.
Str ParameterText(int n);
// Full length of word n in bytes, so that a caller can refuse a word that does not fit.
int ParameterLength(int n);
// The password read in place of the word "-": word 4 from now on.
void SetPasswordWord(const Str& password);
// The kept password (word 4) copied into to, and the kept copy wiped: from then on
// ParameterText(4) is empty.
void MovePassword(Str& to);

// A place that holds a password: left out of core dumps and wiped (explicit_bzero) at every end
// of the program, a signal's included. At most four; the same place is kept once.
void KeepSecret(void* bytes, size_t size);
void WipeSecrets();

// Starting the device layer, once the command line is taken: the terminal, when there is one,
// is prepared (signal handlers are installed in every case).
void StartDevices();
// Takes the terminal on standard input and output when they are terminals (idempotent).
// Installs the signal handlers in every case.
void OpenTerminal(TerminalTalk talk = TerminalTalk::AtOnce);
// The same on these descriptors, taken as a terminal whatever they are (a test gives pipes);
// settings change only where they are a terminal.
void OpenTerminalOnPipesForTests(int inputFd, int outputFd);
// Hands the terminal back (modes, mouse, cursor, colours), drains mouse reports in flight and
// every answer still to come, and prints the final screen on the normal screen (plain text
// lines when output is no terminal), unless standard output holds the coded bytes.
void CloseTerminal();

// Ends the program. With code 0 outputs still open are put in place as CloseFile does (a
// failure turns the end into the fatal one); with any other code they are dropped. Then the
// terminal is handed back, the final screen is printed and the kept line goes to standard
// error.
[[noreturn]] void EndProgram(int exitCode);
// The next end puts open outputs in place whatever its exit code: a run stopped with Close
// keeps what it wrote, and says so with exit code 1.
void KeepOutputsAtEnd();
// What a signal handler does before the process ends there: outputs dropped and the terminal
// handed back with prepared bytes.
void LeaveFromHandler();
