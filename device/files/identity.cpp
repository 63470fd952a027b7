// SPDX-License-Identifier: MIT
// Whether two bound files name one file on disk.
#include "device/files/identity.h"

#include <sys/stat.h>

#include <cstring>

#include "device/base/retried.h"
#include "device/files/streams.h"

static bool Identify(const Str& path, struct stat& info) {
  char name[StrCapacity + 1];
  std::memcpy(name, path.Chars, path.Length);
  name[path.Length] = '\0';
  return Retried(stat, static_cast<const char*>(name), &info) == 0;
}

static bool IdentifyHandle(int handle, struct stat& info) {
  return handle >= 0 && Retried(fstat, handle, &info) == 0;
}

bool SameIdentity(const struct stat& first, const struct stat& second) {
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// An open input is the file it was opened on; "-" is the standard stream it names.
static bool IdentifyInput(const FileVar& input, struct stat& info) {
  if (input.Open) return IdentifyHandle(input.Handle, info);
  if (NamesStandardInput(input.Path)) return IdentifyHandle(0, info);
  return Identify(input.Path, info);
}

static bool IdentifyOutput(const Str& path, struct stat& info) {
  if (NamesStandardOutput(path)) return IdentifyHandle(1, info);
  return Identify(path, info);
}

bool SameFile(const FileVar& input, const FileVar& output) {
  struct stat first {};
  struct stat second {};
  if (!IdentifyInput(input, first) || !IdentifyOutput(output.Path, second)) return false;
  return SameIdentity(first, second);
}

bool IsStandardOutput(const Str& path) {
  struct stat named {};
  struct stat standard {};
  if (!IdentifyOutput(path, named) || !IdentifyHandle(1, standard)) return false;
  return SameIdentity(named, standard);
}

bool SameOpenFile(const FileVar& input, const FileVar& output) {
  int replaced = output.Placing ? output.Replaces : output.Handle;
  struct stat first {};
  struct stat second {};
  if (!IdentifyHandle(input.Handle, first) || !IdentifyHandle(replaced, second)) return false;
  return SameIdentity(first, second);
}
