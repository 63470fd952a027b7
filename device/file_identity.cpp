// SPDX-License-Identifier: MIT
// Whether two bound files name one file on disk.
#include "device/file_identity.h"

#include <sys/stat.h>

#include <cstring>

#include "device/retried.h"

static bool Identify(const Str& path, struct stat& info) {
  // The extra byte holds the terminator of a path of full length.
  char name[StrCapacity + 1];
  std::memcpy(name, path.Chars, path.Length);
  name[path.Length] = '\0';
  return Retried(stat, static_cast<const char*>(name), &info) == 0;
}

static bool IdentifyHandle(int handle, struct stat& info) {
  return handle >= 0 && Retried(fstat, handle, &info) == 0;
}

bool SameIdentity(const struct stat& first, const struct stat& second) {
  // Inode numbers repeat across file systems, so the device must match too.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SameFile(const FileVar& a, const FileVar& b) {
  struct stat first {};
  struct stat second {};
  if (!Identify(a.Path, first) || !Identify(b.Path, second)) return false;
  return SameIdentity(first, second);
}

bool SameOpenFile(const FileVar& input, const FileVar& output) {
  // A placed output writes to a new file with its own inode, so the file it will replace is
  // compared instead; Replaces is -1 when the name was free, which gives false. A direct output is
  // compared by its handle.
  int replaced = output.Placing ? output.Replaces : output.Handle;
  struct stat first {};
  struct stat second {};
  if (!IdentifyHandle(input.Handle, first) || !IdentifyHandle(replaced, second)) return false;
  return SameIdentity(first, second);
}
