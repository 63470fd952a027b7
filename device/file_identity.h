// Whether two bound files name one file on disk, by its device and inode, so that a hard or
// symbolic link to a file counts as that file.
#pragma once

#include "device/files.h"

// False when either name does not lead to an existing file.
bool SameFile(const FileVar& a, const FileVar& b);
