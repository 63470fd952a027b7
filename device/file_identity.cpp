// Whether two bound files name one file on disk.
#include "device/file_identity.h"

#include <sys/stat.h>

#include <cstring>

static bool Identify(const Str& path, struct stat& info) {
  char name[StrCapacity + 1];
  std::memcpy(name, path.Chars, path.Length);
  name[path.Length] = '\0';
  return stat(name, &info) == 0;
}

bool SameFile(const FileVar& a, const FileVar& b) {
  struct stat first {};
  struct stat second {};
  if (!Identify(a.Path, first) || !Identify(b.Path, second)) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
