// SPDX-License-Identifier: MIT
// Whether two bound files name one file on disk, by its device and inode, so that a hard or
// symbolic link to a file counts as that file.
#pragma once

#include <sys/stat.h>

#include "device/files/files.h"

// One file: the same device and inode.
bool SameIdentity(const struct stat& first, const struct stat& second);

// The input by its handle when it is open, else by its name; "-" as either is the standard
// stream it names. False when either does not lead to an existing file.
bool SameFile(const FileVar& input, const FileVar& output);
// The output's name leads to the file standard output is ("-", /dev/stdout, or its name).
bool IsStandardOutput(const Str& path);
// The same test on what was opened: an input open for reading against the file an output
// replaces (or the device it writes), so that no second look at a name can miss an alias.
// False when the output replaces nothing.
bool SameOpenFile(const FileVar& input, const FileVar& output);
