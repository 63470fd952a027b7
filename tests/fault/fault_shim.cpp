// SPDX-License-Identifier: MIT
// A shim loaded with LD_PRELOAD into the program under test: it counts the program's file calls
// on the paths under one directory and on the handles opened there, and makes the Nth of them
// fail. Calls on anything else (the terminal, standard streams) pass untouched.
//
//   VELMO_FAULT_DIR     the directory whose files are watched (an absolute path)
//   VELMO_FAULT_AT      the call to fail, counting from 1; 0 or unset fails none
//   VELMO_FAULT_ERRNO   the error it fails with (default EIO)
//   VELMO_FAULT_LOG     a file that gets one line per watched call: "N name" (and " failed"),
//                       and after one that changed the files a line of what it did, for a
//                       model of the disk: "= open NAME INODE" (NAME "." for an unnamed file),
//                       "= write INODE BYTES", "= truncate INODE SIZE", "= sync INODE",
//                       "= syncfs", "= link INODE NAME", "= rename FROM TO", "= unlink NAME";
//                       "= say" for a write elsewhere (the screen, standard output) that shows
//                       the completed run's message, and "= exit CODE"
//   VELMO_FAULT_SIGNAL_ON_NAME  "NAME:SIGNAL": the signal is raised right after a link or a
//                       rename gives a watched file that name
//   VELMO_FAULT_NO_TMPFILE  when set, unnamed files are refused as by a file system without
//                       them (EOPNOTSUPP), not counted
//
// Built without the sanitizers: it is preloaded ahead of their runtime (which the test allows
// with verify_asan_link_order=0) and reaches the real calls through dlsym(RTLD_NEXT), which
// leads through the sanitizer's own interceptors to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in front of the C library's file calls: an exported function below asks whether its path
// or handle is watched, and if so lets Fails number the call and decide whether it fails. A
// failing call returns -1 without reaching the real function, except in close; the rest go on with
// their arguments through Real. Paths are matched by their text, handles by a mark that OpenAt
// sets after a successful open and close clears. The settings, the marks and the running count
// live in one static object, which Load fills from the environment at the first check.
constexpr int MaxHandles = 4096;

struct Shim {
  bool Loaded;
  char Dir[4096];
  size_t DirLength;
  long FailAt;
  int Error;
  bool NoTmpfile;
  char SignalName[256];
  int Signal;
  int Log;
  long Count;
  bool Tracked[MaxHandles];
};

// Static storage starts as zeros, so calls that arrive before any constructor has run find a
// usable state: not loaded, count 0, no handle marked.
Shim shim;

// RTLD_NEXT starts the search after this library. Calling open or write by name here would come
// back to the definitions below and be checked again.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using FstatFn = int (*)(int, struct stat*);
using FstatatFn = int (*)(int, const char*, struct stat*, int);

void Track(int handle, bool on);

// Standard streams the program was given on a watched file are watched too.
void TrackStandardStreams() {
  for (int handle = 0; handle <= 2; ++handle) {
    char link[32];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) continue;
    path[length] = '\0';
    bool under = std::strncmp(path, shim.Dir, shim.DirLength) == 0 && path[shim.DirLength] == '/';
    if (shim.DirLength > 0 && under) Track(handle, true);
  }
}

void Load() {
  if (shim.Loaded) return;
  shim.Loaded = true;
  shim.Log = -1;
  const char* dir = getenv("VELMO_FAULT_DIR");
  if (dir != nullptr && std::strlen(dir) < sizeof shim.Dir) {
    std::strcpy(shim.Dir, dir);
    shim.DirLength = std::strlen(dir);
    while (shim.DirLength > 1 && shim.Dir[shim.DirLength - 1] == '/')
      shim.Dir[--shim.DirLength] = '\0';
  }
  const char* at = getenv("VELMO_FAULT_AT");
  shim.FailAt = at != nullptr ? std::strtol(at, nullptr, 10) : 0;
  const char* error = getenv("VELMO_FAULT_ERRNO");
  shim.Error = error != nullptr ? static_cast<int>(std::strtol(error, nullptr, 10)) : EIO;
  shim.NoTmpfile = getenv("VELMO_FAULT_NO_TMPFILE") != nullptr;
  const char* signal = getenv("VELMO_FAULT_SIGNAL_ON_NAME");
  const char* colon = signal != nullptr ? std::strchr(signal, ':') : nullptr;
  if (colon != nullptr && static_cast<size_t>(colon - signal) < sizeof shim.SignalName) {
    std::memcpy(shim.SignalName, signal, static_cast<size_t>(colon - signal));
    shim.Signal = static_cast<int>(std::strtol(colon + 1, nullptr, 10));
  }
  const char* log = getenv("VELMO_FAULT_LOG");
  if (log != nullptr) {
    shim.Log = Real<OpenFn>("open")(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  TrackStandardStreams();
}

// Compares text only; relative names, ".." and links are not resolved. With "/tmp/x", the path
// "/tmp/x/in" has '/' at index 6 and matches, "/tmp/x" itself ends there and matches, and
// "/tmp/xy" has 'y' and does not.
bool Watched(const char* path) {
  Load();
  if (shim.DirLength == 0 || path == nullptr) return false;
  if (std::strncmp(path, shim.Dir, shim.DirLength) != 0) return false;
  char next = path[shim.DirLength];
  return next == '\0' || next == '/';
}

// The range check comes before the index, since AT_FDCWD and the result of a failed open are
// negative.
bool WatchedHandle(int handle) {
  Load();
  return handle >= 0 && handle < MaxHandles && shim.Tracked[handle];
}

// A path under the directory, a name relative to a handle opened there, or a watched handle's
// entry in /proc.
bool WatchedAt(int dirfd, const char* path) {
  if (Watched(path)) return true;
  if (path == nullptr) return false;
  // AT_FDCWD is never a marked handle, so a name relative to the current directory does not count.
  // An empty path takes this way too and stands for the handle itself.
  if (path[0] != '/') return WatchedHandle(dirfd);
  constexpr char Proc[] = "/proc/self/fd/";
  if (std::strncmp(path, Proc, sizeof Proc - 1) != 0) return false;
  // sizeof counts the closing zero, hence the minus 1: the prefix is 14 characters, and
  // "/proc/self/fd/7" leaves "7", so handle 7 is asked about.
  return WatchedHandle(static_cast<int>(std::strtol(path + sizeof Proc - 1, nullptr, 10)));
}

// Handles outside the table are passed over silently; the calls on them then go through uncounted.
void Track(int handle, bool on) {
  if (handle >= 0 && handle < MaxHandles) shim.Tracked[handle] = on;
}

// Counts a watched call; true when this one is to fail (errno is set then).
bool Fails(const char* name) {
  long n = ++shim.Count;
  bool fail = n == shim.FailAt;
  if (shim.Log >= 0) {
    // The length snprintf returns is used as the write size, so names must stay short enough for
    // the line to fit. If the third call is a write and is to fail, the line is "3 write failed".
    char line[96];
    int length = std::snprintf(line, sizeof line, "%ld %s%s\n", n, name, fail ? " failed" : "");
    Real<WriteFn>("write")(shim.Log, line, static_cast<size_t>(length));
  }
  // Set after the log line is written, because that write may change errno.
  if (fail) errno = shim.Error;
  return fail;
}

// A line of what a call did, after it succeeded; not counted.
void Note(const char* format, ...) {
  if (shim.Log < 0) return;
  char line[512] = "= ";
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(line + 2, sizeof line - 3, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  size_t end = std::strlen(line);
  line[end++] = '\n';
  Real<WriteFn>("write")(shim.Log, line, end);
}

unsigned long InodeOf(int handle) {
  struct stat info {};
  return Real<FstatFn>("fstat")(handle, &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
}

unsigned long InodeAt(int dirfd, const char* path) {
  struct stat info {};
  return Real<FstatatFn>("fstatat")(dirfd, path, &info, AT_SYMLINK_NOFOLLOW) == 0
             ? static_cast<unsigned long>(info.st_ino)
             : 0;
}

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

void SignalOnName(const char* path) {
  if (shim.Signal != 0 && std::strcmp(BaseName(path), shim.SignalName) == 0) raise(shim.Signal);
}

bool Unnamed(int flags) {
  // O_TMPFILE consists of several bits and shares O_DIRECTORY's, so all of them must be present; a
  // test for any bit would take a plain directory open for an unnamed file.
  return (flags & O_TMPFILE) == O_TMPFILE;
}

int OpenAt(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  using OpenAtFn = int (*)(int, const char*, int, ...);
  bool watched = WatchedAt(dirfd, path);
  if (watched && Unnamed(flags) && shim.NoTmpfile) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (watched && Fails(name)) return -1;
  int handle = Real<OpenAtFn>("openat")(dirfd, path, flags, mode);
  if (watched && handle >= 0) {
    Track(handle, true);
    bool created = (flags & O_CREAT) != 0 || Unnamed(flags);
    if (created) Note("open %s %lu", Unnamed(flags) ? "." : BaseName(path), InodeOf(handle));
  }
  return handle;
}

mode_t ModeArgument(int flags, va_list arguments) {
  // The caller passes a mode only with these flags; reading an argument that was not passed is
  // undefined.
  if ((flags & O_CREAT) != 0 || Unnamed(flags)) return static_cast<mode_t>(va_arg(arguments, int));
  return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("open", AT_FDCWD, path, flags, mode);
}

// Logged under the same name as open, so the log reads alike whichever of the two the program
// calls.
int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAt("openat", dirfd, path, flags, mode);
}

ssize_t read(int handle, void* bytes, size_t count) {
  // Fails must stay on the right of the &&: it counts whenever it is called, so an unwatched
  // handle must not get that far.
  if (WatchedHandle(handle) && Fails("read")) return -1;
  return Real<ssize_t (*)(int, void*, size_t)>("read")(handle, bytes, count);
}

// The completed run's message, wherever the program shows it.
static bool SaysDone(const void* bytes, size_t count) {
  return memmem(bytes, count, "Zakonczono", 10) != nullptr;
}

ssize_t write(int handle, const void* bytes, size_t count) {
  bool watched = WatchedHandle(handle);
  if (watched && Fails("write")) return -1;
  ssize_t written = Real<WriteFn>("write")(handle, bytes, count);
  if (watched && written > 0) Note("write %lu %zd", InodeOf(handle), written);
  if (!watched && handle != shim.Log && written > 0 && SaysDone(bytes, count)) Note("say");
  return written;
}

int fsync(int handle) {
  if (WatchedHandle(handle) && Fails("fsync")) return -1;
  int result = Real<int (*)(int)>("fsync")(handle);
  if (WatchedHandle(handle) && result == 0) Note("sync %lu", InodeOf(handle));
  return result;
}

int fdatasync(int handle) {
  if (WatchedHandle(handle) && Fails("fdatasync")) return -1;
  int result = Real<int (*)(int)>("fdatasync")(handle);
  if (WatchedHandle(handle) && result == 0) Note("sync %lu", InodeOf(handle));
  return result;
}

// Any handle may stand for the file system; the watched directory is on it.
int syncfs(int handle) {
  Load();
  if (shim.DirLength > 0 && Fails("syncfs")) return -1;
  int result = Real<int (*)(int)>("syncfs")(handle);
  if (result == 0) Note("syncfs");
  return result;
}

void _exit(int code) {
  Load();
  Note("exit %d", code);
  Real<void (*)(int)>("_exit")(code);
  __builtin_unreachable();
}

// The handle is gone even when close reports a failure, as on Linux.
int close(int handle) {
  // Asked before the real close, while the mark is still there.
  bool watched = WatchedHandle(handle);
  bool fail = watched && Fails("close");
  // Runs even when the call is to fail, so the handle is really released and does not leak.
  int result = Real<int (*)(int)>("close")(handle);
  // The system hands out freed numbers again; a mark left behind would make an unrelated file
  // count as watched.
  if (watched) Track(handle, false);
  if (fail) {
    // Set again, since the real close ran after Fails and may have changed errno.
    errno = shim.Error;
    return -1;
  }
  return result;
}

int fstat(int handle, struct stat* info) {
  if (WatchedHandle(handle) && Fails("fstat")) return -1;
  return Real<int (*)(int, struct stat*)>("fstat")(handle, info);
}

int fstat64(int handle, struct stat64* info) {
  if (WatchedHandle(handle) && Fails("fstat")) return -1;
  return Real<int (*)(int, struct stat64*)>("fstat64")(handle, info);
}

// Uses Watched, not WatchedAt, so a path in /proc/self/fd is not counted here.
int stat(const char* path, struct stat* info) {
  if (Watched(path) && Fails("stat")) return -1;
  return Real<int (*)(const char*, struct stat*)>("stat")(path, info);
}

int stat64(const char* path, struct stat64* info) {
  if (Watched(path) && Fails("stat")) return -1;
  return Real<int (*)(const char*, struct stat64*)>("stat64")(path, info);
}

int lstat(const char* path, struct stat* info) {
  if (Watched(path) && Fails("lstat")) return -1;
  return Real<int (*)(const char*, struct stat*)>("lstat")(path, info);
}

int lstat64(const char* path, struct stat64* info) {
  if (Watched(path) && Fails("lstat")) return -1;
  return Real<int (*)(const char*, struct stat64*)>("lstat64")(path, info);
}

int faccessat(int dirfd, const char* path, int mode, int flags) {
  if (WatchedAt(dirfd, path) && Fails("faccessat")) return -1;
  return Real<int (*)(int, const char*, int, int)>("faccessat")(dirfd, path, mode, flags);
}

off_t lseek(int handle, off_t offset, int whence) {
  if (WatchedHandle(handle) && Fails("lseek")) return -1;
  return Real<off_t (*)(int, off_t, int)>("lseek")(handle, offset, whence);
}

off64_t lseek64(int handle, off64_t offset, int whence) {
  if (WatchedHandle(handle) && Fails("lseek")) return -1;
  return Real<off64_t (*)(int, off64_t, int)>("lseek64")(handle, offset, whence);
}

int ftruncate(int handle, off_t length) {
  if (WatchedHandle(handle) && Fails("ftruncate")) return -1;
  int result = Real<int (*)(int, off_t)>("ftruncate")(handle, length);
  if (WatchedHandle(handle) && result == 0)
    Note("truncate %lu %lld", InodeOf(handle), static_cast<long long>(length));
  return result;
}

int ftruncate64(int handle, off64_t length) {
  if (WatchedHandle(handle) && Fails("ftruncate")) return -1;
  int result = Real<int (*)(int, off64_t)>("ftruncate64")(handle, length);
  if (WatchedHandle(handle) && result == 0)
    Note("truncate %lu %lld", InodeOf(handle), static_cast<long long>(length));
  return result;
}

int sync_file_range(int handle, off64_t from, off64_t count, unsigned int flags) {
  if (WatchedHandle(handle) && Fails("sync_file_range")) return -1;
  return Real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range")(handle, from, count,
                                                                               flags);
}

int fchmod(int handle, mode_t mode) {
  if (WatchedHandle(handle) && Fails("fchmod")) return -1;
  return Real<int (*)(int, mode_t)>("fchmod")(handle, mode);
}

int fchown(int handle, uid_t owner, gid_t group) {
  if (WatchedHandle(handle) && Fails("fchown")) return -1;
  return Real<int (*)(int, uid_t, gid_t)>("fchown")(handle, owner, group);
}

int fcntl(int handle, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  bool watched = WatchedHandle(handle);
  if (watched && Fails("fcntl")) return -1;
  int result = Real<int (*)(int, int, ...)>("fcntl")(handle, command, argument);
  if (watched && (command == F_DUPFD || command == F_DUPFD_CLOEXEC)) Track(result, true);
  return result;
}

int fcntl64(int handle, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (WatchedHandle(handle) && Fails("fcntl")) return -1;
  return Real<int (*)(int, int, ...)>("fcntl64")(handle, command, argument);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  bool watched = WatchedAt(olddirfd, oldpath) || WatchedAt(newdirfd, newpath);
  if (watched && Fails("linkat")) return -1;
  int result = Real<int (*)(int, const char*, int, const char*, int)>("linkat")(
      olddirfd, oldpath, newdirfd, newpath, flags);
  if (watched && result == 0) {
    Note("link %lu %s", InodeAt(newdirfd, newpath), BaseName(newpath));
    SignalOnName(newpath);
  }
  return result;
}

int symlinkat(const char* text, int dirfd, const char* path) {
  bool watched = WatchedAt(dirfd, path);
  if (watched && Fails("symlinkat")) return -1;
  return Real<int (*)(const char*, int, const char*)>("symlinkat")(text, dirfd, path);
}

int rename(const char* from, const char* to) {
  bool watched = Watched(from) || Watched(to);
  if (watched && Fails("rename")) return -1;
  int result = Real<int (*)(const char*, const char*)>("rename")(from, to);
  if (watched && result == 0) Note("rename %s %s", BaseName(from), BaseName(to));
  return result;
}

int renameat(int fromdirfd, const char* from, int todirfd, const char* to) {
  bool watched = WatchedAt(fromdirfd, from) || WatchedAt(todirfd, to);
  if (watched && Fails("renameat")) return -1;
  int result =
      Real<int (*)(int, const char*, int, const char*)>("renameat")(fromdirfd, from, todirfd, to);
  if (watched && result == 0) {
    Note("rename %s %s", BaseName(from), BaseName(to));
    SignalOnName(to);
  }
  return result;
}

int unlinkat(int dirfd, const char* path, int flags) {
  bool watched = WatchedAt(dirfd, path);
  if (watched && Fails("unlinkat")) return -1;
  int result = Real<int (*)(int, const char*, int)>("unlinkat")(dirfd, path, flags);
  if (watched && result == 0) Note("unlink %s", BaseName(path));
  return result;
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) {
  if (WatchedAt(dirfd, path) && Fails("fstatat")) return -1;
  return Real<int (*)(int, const char*, struct stat*, int)>("fstatat")(dirfd, path, info, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* info, int flags) {
  if (WatchedAt(dirfd, path) && Fails("fstatat")) return -1;
  return Real<int (*)(int, const char*, struct stat64*, int)>("fstatat64")(dirfd, path, info,
                                                                           flags);
}

ssize_t readlinkat(int dirfd, const char* path, char* text, size_t size) {
  // The handle is also asked about by itself, because WatchedAt ignores dirfd when the path is
  // absolute.
  if ((WatchedHandle(dirfd) || WatchedAt(dirfd, path)) && Fails("readlinkat")) return -1;
  return Real<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat")(dirfd, path, text, size);
}

ssize_t listxattr(const char* path, char* names, size_t size) {
  // AT_FDCWD adds no relative names; what WatchedAt brings over Watched here is the /proc/self/fd
  // form of a marked handle.
  if (WatchedAt(AT_FDCWD, path) && Fails("listxattr")) return -1;
  return Real<ssize_t (*)(const char*, char*, size_t)>("listxattr")(path, names, size);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
  if (WatchedAt(AT_FDCWD, path) && Fails("getxattr")) return -1;
  return Real<ssize_t (*)(const char*, const char*, void*, size_t)>("getxattr")(path, name, value,
                                                                                size);
}

int fsetxattr(int handle, const char* name, const void* value, size_t size, int flags) {
  if (WatchedHandle(handle) && Fails("fsetxattr")) return -1;
  return Real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr")(handle, name, value,
                                                                                size, flags);
}

int unlink(const char* path) {
  bool watched = Watched(path);
  if (watched && Fails("unlink")) return -1;
  int result = Real<int (*)(const char*)>("unlink")(path);
  if (watched && result == 0) Note("unlink %s", BaseName(path));
  return result;
}

}  // extern "C"
