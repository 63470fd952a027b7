// SPDX-License-Identifier: MIT
// The immutable flag, which holds for root too: set on a directory it stands for one where no
// file can be created, on a file for one that may not be written. Taken off again at the end.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

class Immutable {
 public:
  explicit Immutable(const std::string& path) : Path(path) { Set(true); }
  ~Immutable() { Set(false); }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool Held() const { return held; }

 private:
  void Set(bool on) {
    int handle = open(Path.c_str(), O_RDONLY | O_NONBLOCK);
    if (handle < 0) return;
    int flags = 0;
    if (ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      if (ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0 && on) held = true;
    }
    close(handle);
  }
  std::string Path;
  bool held = false;
};
