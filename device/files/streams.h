// SPDX-License-Identifier: MIT
// Inputs and outputs that are no regular files: "-" for standard input or output, and inputs
// such as a pipe, a named pipe or a character device, which can be read only once. Such an
// input stays open across the run's openings of it: each OpenRead starts it again at its first
// byte, from the bytes kept in its buffer (up to a buffer's worth: enough for the size and
// signature checks before the loop), and its size is unknown until it ends.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "device/files/files.h"

// The word "-", and whether the standard streams are terminals a person uses.
bool IsDash(const Str& path);
bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// "-" names standard input (as an input) or standard output (as an output) when that stream
// is no terminal; on a terminal it is a file named "-".
bool NamesStandardInput(const Str& path);
bool NamesStandardOutput(const Str& path);
// A handle of the stream's own, or -1 with errno set.
int DuplicateStandardInput();
int DuplicateStandardOutput();

// The open input is read once, as a stream: its size is unknown until it ends.
bool ReadAsStream(const FileVar& file);
// The next OpenRead of the file opens it afresh: a stream kept from an earlier run is let go.
void StartReadingAnew(FileVar& file);

// For the file services. After a successful open for reading: a standard input or a file that
// is no regular one is kept.
void KeepIfStream(FileVar& file, const struct stat& info, bool standard);
// OpenRead: true when the file was given its kept stream again, from the first byte.
bool ReopenKeptStream(FileVar& file);
// Closing for reading: true when the handle stays open as the kept stream.
bool ParkStream(const FileVar& file);
// Refill: where the next piece goes in the buffer (kept). A kept stream appends to what it holds
// while the buffer has room, so that the bytes can be read again from the start. A named pipe
// that no writer has opened yet is waited for first; 0, or ErrorBroken when a break ended that.
int BytesKeptBeforeRefill(FileVar& file, uint32_t& kept);
// A direct output that is standard output itself (as "-" or as /dev/stdout): the final screen
// is withheld from it.
void NoteOutputHandle(const struct stat& info);

// Standard output is the run's output (or the same file): the final screen is not printed
// there, where it would follow the coded bytes.
void WithholdFinalScreen();
bool FinalScreenWithheld();
