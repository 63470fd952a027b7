// SPDX-License-Identifier: MIT
// An output's place: the name looked up through handles, the rights over an older file there,
// the output created unnamed (or hidden) beside it, and at its close put in place at one
// stroke, on the disk before the name is made and the name on the disk after.
//
// Sections: finding an output's place; the rights over an older file; creating an output;
// putting an output in place.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "device/base/retried.h"
#include "device/files/failure.h"
#include "device/files/files.h"
#include "device/files/identity.h"
#include "device/files/placing.h"
#include "device/files/streams.h"
#include "device/files/waiting.h"

// ---- Finding an output's place ------------------------------------------------------------

// As many links as the kernel follows in one name.
constexpr int MostLinks = 40;

// "", "." and ".." (and a name ending in a slash, whose last component is "") name no entry a
// file could be linked to.
static bool NamesNoEntry(const char* last) {
  return last[0] == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0;
}

static const char* LastComponent(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash == nullptr ? name : slash + 1;
}

// Opens the directory that holds a name's last component, relative to from (a path handle),
// and copies that component into last; -1 with errno set on failure.
static int OpenHolder(int from, const char* name, char* last) {
  const char* part = LastComponent(name);
  size_t length = std::strlen(part);
  if (length >= NameCapacity) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char directory[LinkTextCapacity];
  size_t prefix = static_cast<size_t>(part - name);
  if (prefix == 0) {
    std::strcpy(directory, ".");
  } else {
    std::memcpy(directory, name, prefix == 1 ? 1 : prefix - 1);  // "/" stays "/"
    directory[prefix == 1 ? 1 : prefix - 1] = '\0';
  }
  std::memcpy(last, part, length + 1);
  return OpenHandle(from, directory, O_PATH | O_DIRECTORY, 0);
}

// How far the kernel guards sticky directories, by one of its settings (fs.protected_symlinks,
// fs.protected_regular, fs.protected_fifos): 0, 1 or 2; 1, as most systems set it, when that
// cannot be read.
static int ProtectionLevel(const char* setting) {
  int handle = OpenHandle(AT_FDCWD, setting, O_RDONLY, 0);
  if (handle < 0) return 1;
  char value = '1';
  ssize_t count = Retried(read, handle, static_cast<void*>(&value), size_t{1});
  close(handle);
  return count == 1 && value >= '0' && value <= '2' ? value - '0' : 1;
}

static bool SymlinksProtected() {
  return ProtectionLevel("/proc/sys/fs/protected_symlinks") != 0;
}

// The kernel's rule for following a link, applied to a link read by its handle: in a sticky
// directory everyone may write, only the follower's own links and the directory owner's.
static bool MayFollow(const struct stat& directory, const struct stat& link) {
  bool guarded = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  if (!guarded || link.st_uid == geteuid() || link.st_uid == directory.st_uid) return true;
  return !SymlinksProtected();
}

// A link of /proc such as /dev/stdout's /proc/self/fd/1 that names an open pipe, socket or
// the like ("pipe:[4711]") leads nowhere by its text: open() goes through it to the open file
// itself, and so does the output. Only the process itself has such links.
constexpr int ThroughOpenFile = -1;
constexpr long ProcFileSystem = 0x9fa0;

static bool OnFileSystem(int handle, long type) {
  struct statfs system {};
  return fstatfs(handle, &system) == 0 && system.f_type == type;
}

static bool NamesOpenFile(int directory, const char* text) {
  return text[0] != '/' && OnFileSystem(directory, ProcFileSystem);
}

// Moves the place from a link to the name its text gives, relative to the link's directory;
// the text is read from a handle on the link, so the link checked is the link read. Gives 0
// or errno, or ThroughOpenFile; 0 with the place unchanged when the entry is no link any more
// (it is looked at again).
static int FollowLink(FileVar& file) {
  int link = OpenHandle(file.Directory, file.Name, O_PATH | O_NOFOLLOW, 0);
  if (link < 0) return errno;
  struct stat directory {};
  struct stat linkInfo {};
  char text[LinkTextCapacity];
  ssize_t length = 0;
  int error = 0;
  if (Retried(fstat, file.Directory, &directory) != 0 || Retried(fstat, link, &linkInfo) != 0) {
    error = errno;
  } else if (S_ISLNK(linkInfo.st_mode)) {
    if (!MayFollow(directory, linkInfo)) {
      error = EACCES;
    } else if ((length = Retried(readlinkat, link, "", text, sizeof text - 1)) < 0) {
      error = errno;
    }
  }
  close(link);
  if (error != 0 || !S_ISLNK(linkInfo.st_mode)) return error;
  text[length] = '\0';
  if (NamesOpenFile(file.Directory, text)) return ThroughOpenFile;
  int holder = OpenHolder(file.Directory, text, file.Name);
  if (holder < 0) return errno;
  close(file.Directory);
  file.Directory = holder;
  return NamesNoEntry(file.Name) ? EISDIR : 0;
}

// What the name leads to; Through: an open file reached through a link of /proc.
enum class Found { Nothing, Regular, Other, Through };

// A path handle on the regular file just seen, so that it is the one replaced and described;
// false when the entry changed in between (it is looked at again).
static bool HoldEntry(FileVar& file, const struct stat& entry, int& error) {
  file.Replaces = OpenHandle(file.Directory, file.Name, O_PATH | O_NOFOLLOW, 0);
  struct stat held {};
  if (file.Replaces < 0 || Retried(fstat, file.Replaces, &held) != 0) {
    error = errno;
    return true;
  }
  if (SameIdentity(held, entry)) return true;
  close(file.Replaces);
  file.Replaces = -1;
  return false;
}

// Where the output's name leads, followed through handles: the directory that holds the final
// entry (file.Directory), its name (file.Name) and what is there (entry); an existing regular
// file is held (file.Replaces). Gives 0 or errno.
static int FindPlace(FileVar& file, const char* path, Found& found, struct stat& entry) {
  file.Directory = OpenHolder(AT_FDCWD, path, file.Name);
  if (file.Directory < 0) return errno;
  for (int look = 0; look <= MostLinks; ++look) {
    if (Retried(fstatat, file.Directory, static_cast<const char*>(file.Name), &entry,
                AT_SYMLINK_NOFOLLOW) != 0) {
      found = Found::Nothing;
      return errno == ENOENT ? 0 : errno;
    }
    int error = 0;
    if (S_ISREG(entry.st_mode)) {
      found = Found::Regular;
      if (HoldEntry(file, entry, error)) return error;
    } else if (!S_ISLNK(entry.st_mode)) {
      found = Found::Other;
      return 0;
    } else if ((error = FollowLink(file)) == ThroughOpenFile) {
      found = Found::Through;
      return 0;
    } else if (error != 0) {
      return error;
    }
  }
  return ELOOP;
}

// ---- The rights over an older file ----------------------------------------------------------

// Why the latest output was refused beyond the system's reason, or nullptr.
static const char* RefusedBecause = nullptr;

static int Refuse(int error, const char* because) {
  RefusedBecause = because;
  return error;
}

// The kernel's rule for the shell's ">" on an existing file in a sticky directory: a regular
// file or a named pipe of another user, unless the directory is that user's too, is not opened
// where everyone may write the directory, nor at level 2 where its group may. Gives 0 or
// EACCES.
static int ShellMayOpen(const struct stat& directory, const struct stat& entry) {
  if ((directory.st_mode & S_ISVTX) == 0) return 0;
  if (entry.st_uid == directory.st_uid || entry.st_uid == geteuid()) return 0;
  bool fifo = S_ISFIFO(entry.st_mode);
  if (!fifo && !S_ISREG(entry.st_mode)) return 0;
  int level =
      ProtectionLevel(fifo ? "/proc/sys/fs/protected_fifos" : "/proc/sys/fs/protected_regular");
  bool open = level == 0 || ((directory.st_mode & S_IWOTH) == 0 &&
                             (level < 2 || (directory.st_mode & S_IWGRP) == 0));
  if (open) return 0;
  return Refuse(EACCES, fifo ? "another user's named pipe in a sticky directory is guarded "
                               "(fs.protected_fifos)"
                             : "another user's file in a sticky directory is guarded "
                               "(fs.protected_regular)");
}

static bool MayOverrideOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_FOWNER)) != 0;
}

static bool HasAttribute(int handle, uint64_t attribute) {
  struct statx info {};
  return statx(handle, "", AT_EMPTY_PATH, 0, &info) == 0 &&
         (info.stx_attributes & info.stx_attributes_mask & attribute) != 0;
}

// Whether the rename at the end may replace the held file, asked now, so that a run that
// could not put its output in place is refused before it reads its input. Gives 0 or errno.
static int MayReplace(FileVar& file) {
  struct stat directory {};
  struct stat held {};
  if (Retried(fstat, file.Directory, &directory) != 0 || Retried(fstat, file.Replaces, &held) != 0)
    return errno;
  int error = ShellMayOpen(directory, held);
  if (error != 0) return error;
  if ((directory.st_mode & S_ISVTX) != 0 && held.st_uid != geteuid() &&
      directory.st_uid != geteuid() && !MayOverrideOwner())
    return Refuse(EPERM, "in a sticky directory only its owner may replace it");
  if (HasAttribute(file.Replaces, STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE))
    return Refuse(EPERM, "it is append-only or immutable");
  // An immutable directory takes no new file, which is refused as such.
  if (HasAttribute(file.Directory, STATX_ATTR_APPEND))
    return Refuse(EPERM, "its directory is append-only, so no file in it can be replaced");
  return 0;
}

// A named pipe as the output, under the same rule as a regular file.
static int MayOpenDirectly(FileVar& file, const struct stat& entry) {
  struct stat directory {};
  if (Retried(fstat, file.Directory, &directory) != 0) return errno;
  return ShellMayOpen(directory, entry);
}

// ---- Creating an output -------------------------------------------------------------------

// A fresh hidden name in the output's directory: ".velmo-" and sixteen hex digits. Uniqueness
// comes from the exclusive creation (or link) that follows, which is repeated on a clash.
static void MakeScratchName(FileVar& file) {
  static uint64_t Counter = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t mix = (static_cast<uint64_t>(getpid()) << 40) ^
                 static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ ++Counter;
  std::strcpy(file.Scratch, ".velmo-");
  static const char Digits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i)
    file.Scratch[7 + i] = Digits[(mix >> (60 - 4 * i)) & 15];
  file.Scratch[23] = '\0';
}

constexpr int ScratchAttempts = 100;

// A handle's entry in /proc, the name through which an unnamed file can be linked and a path
// handle read.
struct HandleName {
  char Chars[40];
};

static HandleName NameOfHandle(int handle) {
  HandleName name{};
  std::snprintf(name.Chars, sizeof name.Chars, "/proc/self/fd/%d", handle);
  return name;
}

// Gives an unnamed file a name in the directory through its entry in /proc.
static bool LinkHandle(int handle, int directory, const char* name) {
  HandleName own = NameOfHandle(handle);
  return Retried(linkat, AT_FDCWD, static_cast<const char*>(own.Chars), directory, name,
                 AT_SYMLINK_FOLLOW) == 0;
}

// The unnamed file linked under a fresh hidden name (file.Scratch); 0 or errno.
static int LinkUnderScratch(FileVar& file, int handle) {
  for (int attempt = 0; attempt < ScratchAttempts; ++attempt) {
    MakeScratchName(file);
    if (LinkHandle(handle, file.Directory, file.Scratch)) return 0;
    if (errno != EEXIST) break;
  }
  int error = errno;
  file.Scratch[0] = '\0';
  return error;
}

// Readable by its owner alone until it is complete: it takes its final permission bits only
// just before its name.
constexpr mode_t UnplacedMode = 0600;

// The output's file in its directory: unnamed where the file system can do that, else under a
// hidden name. Gives the handle, or -1 with errno set.
static int OpenUnplaced(FileVar& file) {
  int handle = OpenHandle(file.Directory, ".", O_TMPFILE | O_WRONLY, UnplacedMode);
  if (handle >= 0) {
    // An unnamed file gets its name through /proc; without /proc it would never get one.
    HandleName own = NameOfHandle(handle);
    if (Retried(faccessat, AT_FDCWD, static_cast<const char*>(own.Chars), F_OK,
                AT_SYMLINK_NOFOLLOW) == 0) {
      file.Unnamed = true;
      return handle;
    }
    close(handle);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    // Any other failure is a real one: those three are how a file system or kernel without
    // unnamed files says so.
    return -1;
  }
  for (int attempt = 0; attempt < ScratchAttempts; ++attempt) {
    MakeScratchName(file);
    handle = OpenHandle(file.Directory, file.Scratch, O_WRONLY | O_CREAT | O_EXCL, UnplacedMode);
    if (handle >= 0 || errno != EEXIST) break;
  }
  if (handle < 0) file.Scratch[0] = '\0';
  return handle;
}

// Room for the names and one value of a file's extended attributes (the system's limits).
constexpr int AttributeListCapacity = 1 << 16;
static char AttributeNames[AttributeListCapacity];
static char AttributeValue[AttributeListCapacity];

static bool IsAclAttribute(const char* name) {
  return std::strncmp(name, "system.posix_acl_", 17) == 0;
}

// The access ACL opens the file to others, so it comes with the permission bits at the end.
static bool IsAccessAcl(const char* name) {
  return std::strcmp(name, "system.posix_acl_access") == 0;
}

// An attribute the new file may go without: one the program may not set (security.* for a
// user) or the file system does not hold. An ACL may not be lost: without it the permission
// bits alone would give the owning group the ACL's mask.
static bool MayGoWithout(const char* name, int error) {
  if (IsAclAttribute(name)) return false;
  return error == EPERM || error == EACCES || error == EOPNOTSUPP;
}

// The old file's extended attributes onto the output's handle: the access ACL alone (access)
// or all the others. They are read through the path handle's entry in /proc, which needs no
// permission on the file (user attributes aside, which need read access). File capabilities
// are left behind, as a write to the old file would have cleared them. Gives 0 or errno.
static int CopyAttributes(int to, int from, bool access) {
  HandleName source = NameOfHandle(from);
  ssize_t length = Retried(listxattr, static_cast<const char*>(source.Chars), AttributeNames,
                           sizeof AttributeNames);
  if (length < 0) return errno == EOPNOTSUPP || errno == ENOENT ? 0 : errno;
  for (ssize_t at = 0; at < length;
       at += static_cast<ssize_t>(std::strlen(AttributeNames + at)) + 1) {
    const char* name = AttributeNames + at;
    if (std::strcmp(name, "security.capability") == 0 || IsAccessAcl(name) != access) continue;
    ssize_t size = Retried(getxattr, static_cast<const char*>(source.Chars), name,
                           static_cast<void*>(AttributeValue), sizeof AttributeValue);
    if (size < 0 && errno == ENODATA) continue;  // gone meanwhile
    if (size < 0 && !MayGoWithout(name, errno)) return errno;
    if (size < 0) continue;
    if (Retried(fsetxattr, to, name, static_cast<const void*>(AttributeValue),
                static_cast<size_t>(size), 0) == 0)
      continue;
    if (!MayGoWithout(name, errno)) return errno;
  }
  return 0;
}

// The replacement keeps what a write to the old file would have kept: its extended attributes,
// its permission bits, and its owner and group where the system allows (root, or a group of
// one's own); the set-user and set-group bits go, as such a write would have cleared them.
// All but the access ACL and the bits are taken now, those two at the end. Gives 0 or errno.
static int TakeOverAttributes(FileVar& file, int handle) {
  struct stat info {};
  if (Retried(fstat, file.Replaces, &info) != 0) return errno;
  if (Retried(fchown, handle, info.st_uid, info.st_gid) != 0) {
    // Not allowed: the output is the user's own, with the old file's permission bits.
  }
  file.Mode = info.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX);
  return CopyAttributes(handle, file.Replaces, false);
}

// The permission bits a default ACL of the directory lets through to a new file: the owner's
// entry, the mask (or without one the owning group's) and the others' entry.
static mode_t DefaultAclMode(const uint8_t* acl, ssize_t size) {
  constexpr int Header = 4;
  constexpr int Entry = 8;
  mode_t owner = 0, group = 0, mask = 0, others = 0;
  bool masked = false;
  for (ssize_t at = Header; at + Entry <= size; at += Entry) {
    int tag = acl[at] | acl[at + 1] << 8;
    mode_t bits = static_cast<mode_t>((acl[at + 2] | acl[at + 3] << 8) & 7);
    if (tag == 0x01) owner = bits;
    if (tag == 0x04) group = bits;
    if (tag == 0x10) mask = bits, masked = true;
    if (tag == 0x20) others = bits;
  }
  return (owner << 6) | ((masked ? mask : group) << 3) | others;
}

// What the system would have given a new file made with the usual 0666: that less the umask,
// or where the directory has a default ACL, what it lets through. Gives 0 or errno.
static int LearnNewMode(FileVar& file) {
  mode_t mask = umask(0);
  umask(mask);
  HandleName directory = NameOfHandle(file.Directory);
  ssize_t size =
      Retried(getxattr, static_cast<const char*>(directory.Chars), "system.posix_acl_default",
              static_cast<void*>(AttributeValue), sizeof AttributeValue);
  if (size < 0 && errno != ENODATA && errno != EOPNOTSUPP) return errno;
  mode_t allowed =
      size < 0 ? ~mask : DefaultAclMode(reinterpret_cast<uint8_t*>(AttributeValue), size);
  file.Mode = 0666 & allowed;
  return 0;
}

// What will make the output's name last: the directory opened for reading or, where it may
// not be read, another handle on the output, whose file system is then synced whole. 0 or
// errno.
static int OpenNameSync(FileVar& file, int handle) {
  file.Syncs = OpenHandle(file.Directory, ".", O_RDONLY | O_DIRECTORY, 0);
  if (file.Syncs >= 0) return 0;
  if (errno != EACCES) return errno;
  file.SyncsSystem = true;
  file.Syncs = ControlFile(handle, F_DUPFD_CLOEXEC, 0);
  return file.Syncs >= 0 ? 0 : errno;
}

static bool NoFileCanBeCreated(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// An older file in a directory that takes no new file could only be emptied and written in
// place, and any end but a complete run would lose it; so it is refused, and the line on
// standard error says why.
static int RefuseInPlace(FileVar& file, int error) {
  int code = CodeOfErrno(error, file.Path, Direction::Writing);
  ExplainFileFailure("no file can be created in its directory, so the older file is not written");
  return code;
}

// What the output needs before the run reads a byte: what it keeps of the older file or the
// bits a new one gets, and what syncs its name. 0 or errno.
static int PrepareUnplaced(FileVar& file, int handle, bool exists) {
  int error = exists ? TakeOverAttributes(file, handle) : LearnNewMode(file);
  if (error == 0) error = OpenNameSync(file, handle);
  return error;
}

// ---- Room for the output's name ------------------------------------------------------------

constexpr long TmpfsFileSystem = 0x01021994;

// The probe's name goes again; a removal that fails is tried once more, so that a passing fault
// leaves no trace. Gives 0 or errno.
static int RemoveProbe(FileVar& file) {
  int error = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool gone = Retried(unlinkat, file.Directory, static_cast<const char*>(file.Scratch), 0) == 0;
    error = gone || errno == ENOENT ? 0 : errno;
    if (error == 0) break;
  }
  file.Scratch[0] = '\0';
  return error;
}

// The probe stands for the name the end makes: the output's own (a new file) or a hidden one
// (a replaced file's entry is taken over by the rename). An entry's room grows with its
// name's length, so the hidden name is drawn out to the output's where that is longer.
static void MakeProbeName(FileVar& file, bool exists) {
  MakeScratchName(file);
  size_t length = std::strlen(file.Scratch);
  size_t wanted = exists ? length : std::strlen(file.Name);
  while (length < wanted && length + 1 < sizeof file.Scratch)
    file.Scratch[length++] = '-';
  file.Scratch[length] = '\0';
}

// An unnamed output gets its name only at the end, and a directory with no room for one more
// (a full disk or quota, an index at its limit) would refuse it after the whole run. A name made
// and taken away again finds that out before the input is read: a link that leads nowhere, with
// a text short enough to need no block of its own. Errors that say nothing of room are left to
// the end. A hidden output holds its name from the start; on tmpfs a name takes no room at all,
// and in an append-only directory the probe could not be taken away. Gives 0 or errno.
static int RoomForName(FileVar& file, bool exists) {
  if (!file.Unnamed || OnFileSystem(file.Directory, TmpfsFileSystem)) return 0;
  if (HasAttribute(file.Directory, STATX_ATTR_APPEND)) return 0;
  for (int attempt = 0; attempt < ScratchAttempts; ++attempt) {
    MakeProbeName(file, exists);
    if (Retried(symlinkat, ".velmo", file.Directory, static_cast<const char*>(file.Scratch)) == 0)
      return RemoveProbe(file);
    if (errno != EEXIST) break;
  }
  int error = errno;
  file.Scratch[0] = '\0';
  if (error != ENOSPC && error != EDQUOT) return 0;
  return Refuse(error, "its directory has no room for a new name");
}

// The output written unnamed (or hidden) in its directory; 0 or the reporting code.
static int CreateUnplaced(FileVar& file, bool exists) {
  // Replacing a file that may not be written would get round its protection.
  if (exists && Retried(faccessat, file.Directory, static_cast<const char*>(file.Name), W_OK,
                        AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    return CodeOfErrno(errno, file.Path, Direction::Writing);
  int error = exists ? MayReplace(file) : 0;
  if (error != 0) return CodeOfErrno(error, file.Path, Direction::Writing);
  int handle = OpenUnplaced(file);
  if (handle < 0) {
    if (exists && NoFileCanBeCreated(errno)) return RefuseInPlace(file, errno);
    return CodeOfErrno(errno, file.Path, Direction::Writing);
  }
  error = RoomForName(file, exists);
  if (error == 0) error = PrepareUnplaced(file, handle, exists);
  if (error != 0) {
    close(handle);
    if (file.Scratch[0] != '\0') unlinkat(file.Directory, file.Scratch, 0);
    return CodeOfErrno(error, file.Path, Direction::Writing);
  }
  file.Placing = true;
  StartWriting(file, handle);
  return 0;
}

// An output written directly on a handle just opened. Standard output ("-") is written as it
// is, whatever it is (the shell made and named it); under a name only a device or a named pipe
// is, and a regular file found there (swapped in meanwhile) is refused, never emptied. 0 or the
// reporting code.
static int StartDirect(FileVar& file, int handle, bool standard) {
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Writing);
  struct stat info {};
  int error = Retried(fstat, handle, &info) != 0 ? errno : 0;
  if (error == 0 && !standard && S_ISREG(info.st_mode)) error = EACCES;
  if (error != 0) {
    close(handle);
    return CodeOfErrno(error, file.Path, Direction::Writing);
  }
  NoteOutputHandle(info);
  file.Regular = standard && S_ISREG(info.st_mode);
  if (file.Regular) {
    // What the shell gave is kept: a run that does not complete cuts back to it.
    off_t offset = lseek(handle, 0, SEEK_CUR);
    file.ShellSize = info.st_size;
    file.ShellOffset = offset < 0 ? info.st_size : offset;
  }
  StartWriting(file, handle);
  return 0;
}

static int CreateDirect(FileVar& file, int from, const char* name, int flags) {
  return StartDirect(file, OpenWithoutWaiting(from, name, O_WRONLY | flags), false);
}

// The latest output put in place whole, for the line a break leaves.
static Str PlacedPath;
static bool Placed = false;

// The output's place looked up and the output created there; 0 or the reporting code.
static int CreateInPlace(FileVar& file, const char* path) {
  Found found = Found::Nothing;
  struct stat entry {};
  int error = FindPlace(file, path, found, entry);
  if (error == 0 && found == Found::Other) error = MayOpenDirectly(file, entry);
  if (error != 0) return CodeOfErrno(error, file.Path, Direction::Writing);
  if (found == Found::Other) return CreateDirect(file, file.Directory, file.Name, O_NOFOLLOW);
  if (found == Found::Through) return CreateDirect(file, file.Directory, file.Name, 0);
  return CreateUnplaced(file, found == Found::Regular);
}

int CreateFile(FileVar& file) {
  if (file.Open) CloseQuietly(file);
  MarkClosed(file);
  Placed = false;
  RefusedBecause = nullptr;
  if (NamesStandardOutput(file.Path)) return StartDirect(file, DuplicateStandardOutput(), true);
  PathText text = CPath(file.Path);
  // "", a name ending in a slash, "." and "..": whatever the open makes of them.
  if (NamesNoEntry(LastComponent(text.Chars)))
    return CreateDirect(file, AT_FDCWD, text.Chars, O_CREAT);
  int code = CreateInPlace(file, text.Chars);
  if (code != 0 && RefusedBecause != nullptr) ExplainFileFailure(RefusedBecause);
  if (!file.Placing) ReleasePlace(file);
  return code;
}
// ---- Putting an output in place -----------------------------------------------------------

// The file an output replaced, held open so that the system lets its bytes go only when the
// screen shows what came after (a large file takes it a while); -1 for none.
static int ReplacedHandle = -1;

bool ReplacedFileHeld() {
  return ReplacedHandle >= 0;
}

void ReleaseReplacedFile() {
  if (ReplacedHandle < 0) return;
  close(ReplacedHandle);
  ReplacedHandle = -1;
}

static void HoldReplaced(FileVar& file) {
  ReleaseReplacedFile();
  ReplacedHandle = file.Replaces;
  file.Replaces = -1;
}

// The code of a failure while placing, from errno or ErrorBroken.
static int FailedPlacing(FileVar& file, int error) {
  if (error == ErrorBroken) return error;
  return FailedIn(FileOperation::Close, CodeOfErrno(error, file.Path, Direction::Writing));
}

// From the moment the output has its name, a break leaves it there and says so.
static void NotePlaced(FileVar& file, bool whole) {
  PlacedPath = file.Path;
  Placed = whole;
}

static int CloseForPlacing(FileVar& file) {
  int handle = file.Handle;
  file.Handle = -1;  // gone, whatever close() says
  int error = CloseWaiting(handle);
  return error == 0 ? 0 : FailedPlacing(file, error);
}

// The output, closed under its hidden name, takes its own name at one stroke.
static int RenameOverTarget(FileVar& file, bool whole) {
  int code = CloseForPlacing(file);
  if (code != 0) return code;
  if (Retried(renameat, file.Directory, static_cast<const char*>(file.Scratch), file.Directory,
              static_cast<const char*>(file.Name)) != 0)
    return FailedPlacing(file, errno);
  file.Scratch[0] = '\0';
  NotePlaced(file, whole);
  HoldReplaced(file);
  return 0;
}

// A free name takes the file by a link. A taken one is replaced at one stroke: the file is
// linked under a hidden name only now, closed and renamed over the old one at once.
static int PlaceUnnamed(FileVar& file, bool whole) {
  if (LinkHandle(file.Handle, file.Directory, file.Name)) {
    NotePlaced(file, whole);
    int handle = file.Handle;
    file.Handle = -1;
    int error = CloseWaiting(handle);
    if (error != 0 && error != ErrorBroken) {
      unlinkat(file.Directory, file.Name, 0);  // the name was free a moment ago: this is the
                                               // output, not known to be whole
      Placed = false;
    }
    return error == 0 ? 0 : FailedPlacing(file, error);
  }
  if (errno != EEXIST) return FailedPlacing(file, errno);
  int error = LinkUnderScratch(file, file.Handle);
  if (error != 0) return FailedPlacing(file, error);
  return RenameOverTarget(file, whole);
}

// The permission bits (and the access ACL of an older file) that keep others out of the output
// until now; 0 or errno.
static int GiveFinalMode(FileVar& file) {
  int error = file.Replaces >= 0 ? CopyAttributes(file.Handle, file.Replaces, true) : 0;
  if (error == 0 && Retried(fchmod, file.Handle, static_cast<mode_t>(file.Mode)) != 0)
    error = errno;
  return error;
}

// The name made lasting; it is in place already, so a failure here is a runtime error with the
// output whole under its name.
static int SyncName(FileVar& file) {
  int error = SyncWaiting(file.Syncs, file.SyncsSystem);
  if (error == 0 || error == ErrorBroken) return error;
  int code = CodeOfErrno(error, file.Path, Direction::Writing);
  ExplainFileFailure("the output is in place, but its name may not outlast a power loss");
  return FailedIn(FileOperation::Close, code);
}

// Every byte and the final mode on the disk before the name points at them, the name on the
// disk before anything says the run is done. A failure before the name is made leaves the
// older file as it was, and the output for the program's end to drop.
int PlaceOutput(FileVar& file, bool whole) {
  int code = FailedIn(FileOperation::Close, Flush(file));
  if (code != 0) return code;
  int error = GiveFinalMode(file);
  if (error == 0) error = SyncWaiting(file.Handle, false);
  if (error != 0) return FailedPlacing(file, error);
  code = file.Unnamed ? PlaceUnnamed(file, whole) : RenameOverTarget(file, whole);
  if (code != 0) return code;
  ForgetWriter(file);  // in place: no end drops it any more
  code = SyncName(file);
  if (code != 0) return code;
  ReleasePlace(file);
  MarkClosed(file);
  return 0;
}

bool OutputPlaced(Str& path) {
  if (!Placed) return false;
  path = PlacedPath;
  return true;
}
