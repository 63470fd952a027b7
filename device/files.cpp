// File services over POSIX.
//
// Sections: error codes; paths; code locations; open writers; calls that may wait; opening;
// reading and writing; putting an output in place; closing and dropping; names and stamps; the
// fatal path.
//
// Each file reads and writes through its own buffer, so the program's one-byte calls are not
// each a system call. A write the system refuses is reported at the call that sends the
// buffer out or at CloseFile, never lost in silence.
//
// An output takes its name only when it is complete: until CloseFile it has none (or a hidden
// one), so that a cancelled, failed or interrupted run leaves the user's file as it was and no
// incomplete file under its name.
#include "device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "device/console.h"
#include "device/file_failure.h"
#include "device/pacing.h"
#include "device/program.h"
#include "device/report.h"
#include "device/streams.h"
#include "device/terminal.h"
#include "device/wait.h"

// ---- Error codes --------------------------------------------------------------------------

constexpr int ErrorFileNotFound = 2;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorTooManyFiles = 4;
constexpr int ErrorAccessDenied = 5;
constexpr int ErrorReadPastEnd = 100;
constexpr int ErrorDiskFull = 101;
constexpr int ErrorNotOpen = 103;
constexpr int ErrorNotOpenForInput = 104;
constexpr int ErrorNotOpenForOutput = 105;
// Device errors: 150 plus the number DOS gave the fault.
constexpr int ErrorDriveNotReady = 152;
constexpr int ErrorWriteFault = 160;
constexpr int ErrorReadFault = 161;
constexpr int ErrorHardwareFailure = 162;

enum class Direction { Reading, Writing };

struct ErrnoCode {
  int Errno;
  int Code;
};

static const ErrnoCode ErrnoCodes[] = {
    {ENOTDIR, ErrorPathNotFound}, {ENAMETOOLONG, ErrorPathNotFound},
    {ELOOP, ErrorPathNotFound},   {EMFILE, ErrorTooManyFiles},
    {ENFILE, ErrorTooManyFiles},  {EACCES, ErrorAccessDenied},
    {EPERM, ErrorAccessDenied},   {EROFS, ErrorAccessDenied},
    {EISDIR, ErrorAccessDenied},  {ETXTBSY, ErrorAccessDenied},
    {ENOSPC, ErrorDiskFull},      {EDQUOT, ErrorDiskFull},
    {EFBIG, ErrorDiskFull},       {ENXIO, ErrorDriveNotReady},
    {ENODEV, ErrorDriveNotReady}, {ENOMEDIUM, ErrorDriveNotReady},
};

// ---- Paths --------------------------------------------------------------------------------

struct PathText {
  char Chars[StrCapacity + 1];
};

static PathText CPath(const Str& path) {
  PathText text{};
  std::memcpy(text.Chars, path.Chars, path.Length);
  text.Chars[path.Length] = '\0';
  return text;
}

// Whether the directory that would hold the path's last component exists: a missing name
// there is a missing file, anywhere earlier a missing path.
static bool ParentExists(const Str& path) {
  int end = path.Length;
  while (end > 1 && path.Chars[end - 1] == '/')
    end--;
  int slash = end - 1;
  while (slash >= 0 && path.Chars[slash] != '/')
    slash--;
  if (slash < 0) return true;  // the current directory
  Str parent = StrOfBytes(path.Chars, slash == 0 ? 1 : slash);
  PathText text = CPath(parent);
  struct stat info {};
  return stat(text.Chars, &info) == 0 && S_ISDIR(info.st_mode);
}

static int CodeOfErrno(int error, const Str& path, Direction direction) {
  NoteFileFailure(error, path, direction == Direction::Writing);
  if (error == ENOENT) {
    return path.Length == 0 || ParentExists(path) ? ErrorFileNotFound : ErrorPathNotFound;
  }
  for (const ErrnoCode& entry : ErrnoCodes)
    if (entry.Errno == error) return entry.Code;
  if (error == EIO) return direction == Direction::Reading ? ErrorReadFault : ErrorWriteFault;
  return ErrorHardwareFailure;
}

// ---- Code locations of the fatal path -------------------------------------------------------

// The location a runtime error names: one per operation, so that a report tells which call
// failed.
enum class Operation : uint8_t { Program, Read, Write, EndTest, Length, Close, Erase };

static const uint16_t OperationOffsets[] = {0x0000, 0x0A12, 0x0B34, 0x0C56, 0x0D78, 0x0E9A, 0x0FBC};
constexpr uint16_t CodeSegment = 0x0001;

static Operation FailingOperation = Operation::Program;

[[noreturn]] static void FailIn(Operation operation, int code) {
  FailingOperation = operation;
  FatalIoError(code);
}

// ---- Open writers -------------------------------------------------------------------------

// Files open for writing, so that the program's end puts them in place or drops them.
constexpr int MaxOpenWriters = 8;
static FileVar* OpenWriters[MaxOpenWriters];

static void RememberWriter(FileVar& file) {
  for (FileVar*& slot : OpenWriters) {
    if (slot == nullptr) {
      slot = &file;
      return;
    }
  }
}

static void ForgetWriter(FileVar& file) {
  for (FileVar*& slot : OpenWriters)
    if (slot == &file) slot = nullptr;
}

// ---- Calls that may wait ------------------------------------------------------------------

// A read or write of a pipe or a slow device can wait for ever, and a restarted call would wait
// again after a break signal. So while one is under way the break ends the program from its
// handler; a break that came just before is acted on here.
static void EnterWait() {
  FileCallWaiting = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (BreakSignal) {
    FileCallWaiting = 0;
    RunBreak();
  }
}

static void LeaveWait() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  FileCallWaiting = 0;
}

static ssize_t ReadWaiting(int handle, uint8_t* bytes, size_t count) {
  EnterWait();
  ssize_t result = read(handle, bytes, count);
  LeaveWait();
  return result;
}

static ssize_t WriteWaiting(int handle, const uint8_t* bytes, size_t count) {
  EnterWait();
  ssize_t result = write(handle, bytes, count);
  LeaveWait();
  return result;
}

// A close of a file on a network can wait too. It is not repeated after EINTR: the handle is
// gone either way.
static int CloseWaiting(int handle) {
  EnterWait();
  int result = close(handle);
  LeaveWait();
  return result;
}

// ---- Opening ------------------------------------------------------------------------------

static void MarkClosed(FileVar& file) {
  file.Open = false;
  file.Writing = false;
  file.Placing = false;
  file.Unnamed = false;
  file.Regular = false;
  file.Handle = -1;
  file.Next = 0;
  file.Filled = 0;
  file.Room = 0;
  file.Scratch[0] = '\0';
}

static int OpenHandle(const char* name, int flags, mode_t mode) {
  int handle = -1;
  do {
    handle = open(name, flags | O_CLOEXEC, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

// Opened without blocking, so that a named pipe with nobody at its other end cannot hang the
// program in open(); its reads and writes block as usual.
static int OpenWithoutWaiting(const char* name, int flags) {
  int handle = OpenHandle(name, flags | O_NONBLOCK, 0666);
  if (handle < 0) return -1;
  int status = fcntl(handle, F_GETFL);
  if (status < 0 || fcntl(handle, F_SETFL, status & ~O_NONBLOCK) != 0) {
    int error = errno;
    close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

static void CloseQuietly(FileVar& file);

void BindFile(FileVar& file, const Str& path) {
  if (file.Open) CloseQuietly(file);
  file.Path = path;
  MarkClosed(file);
}

int OpenRead(FileVar& file) {
  if (file.Open) CloseQuietly(file);
  if (ReopenKeptStream(file)) return 0;
  PathText text = CPath(file.Path);
  bool standard = NamesStandardInput(file.Path);
  int handle = standard ? DuplicateStandardInput() : OpenWithoutWaiting(text.Chars, O_RDONLY);
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Reading);
  struct stat info {};
  if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;  // a directory is no file of bytes
    close(handle);
    return CodeOfErrno(error, file.Path, Direction::Reading);
  }
  MarkClosed(file);
  file.Open = true;
  file.Handle = handle;
  KeepIfStream(file, info, standard);
  return 0;
}

static void StartWriting(FileVar& file, int handle) {
  file.Open = true;
  file.Writing = true;
  file.Handle = handle;
  file.Room = FileBufferSize;
  RememberWriter(file);
}

enum class Way { Place, Direct, Refuse };

// How an output is written. Placed: a regular file (Target is it, links resolved) or a new one
// (Target is the name as given). Directly: no regular file, or no name a file could be linked
// to (a dangling link, a name ending in a slash, "", "." or ".."). Refused, with the code: a
// name the system cannot look at, as the open would have been.
static Way ChooseWay(FileVar& file, const char* name, bool& exists, int& code) {
  struct stat info {};
  exists = stat(name, &info) == 0;
  if (!exists && errno != ENOENT) {
    code = CodeOfErrno(errno, file.Path, Direction::Writing);
    return Way::Refuse;
  }
  if (exists) {
    if (!S_ISREG(info.st_mode)) return Way::Direct;
    if (realpath(name, file.Target) != nullptr) return Way::Place;
    code = CodeOfErrno(errno, file.Path, Direction::Writing);
    return Way::Refuse;
  }
  if (lstat(name, &info) == 0) return Way::Direct;
  const char* last = std::strrchr(name, '/');
  last = last == nullptr ? name : last + 1;
  if (*last == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0)
    return Way::Direct;
  std::strcpy(file.Target, name);
  return Way::Place;
}

// The directory part of the target ("." for a bare name) followed by "/" and tail, in to.
static bool BesideTarget(const FileVar& file, const char* tail, char* to) {
  const char* slash = std::strrchr(file.Target, '/');
  int length = slash == nullptr ? 0 : static_cast<int>(slash - file.Target) + 1;
  int tailLength = static_cast<int>(std::strlen(tail));
  if (length + tailLength + 2 > FileNameCapacity) return false;
  if (length == 0) {
    std::strcpy(to, tail[0] == '\0' ? "." : "./");
    std::strcat(to, tail);
    return true;
  }
  std::memcpy(to, file.Target, static_cast<size_t>(length));
  std::strcpy(to + length, tail);
  return true;
}

// A fresh hidden name beside the target: ".velmo-" and sixteen hex digits. Uniqueness comes
// from the exclusive creation (or link) that follows, which is repeated on a clash.
static bool MakeScratchName(FileVar& file) {
  static uint64_t Counter = 0;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t mix = (static_cast<uint64_t>(getpid()) << 40) ^
                 static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^ ++Counter;
  char tail[32] = ".velmo-";
  static const char Digits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i)
    tail[7 + i] = Digits[(mix >> (60 - 4 * i)) & 15];
  tail[23] = '\0';
  return BesideTarget(file, tail, file.Scratch);
}

constexpr int ScratchAttempts = 100;

// A handle's entry in /proc, the name through which an unnamed file can be linked.
struct HandleName {
  char Chars[40];
};

static HandleName NameOfHandle(int handle) {
  HandleName name{};
  std::snprintf(name.Chars, sizeof name.Chars, "/proc/self/fd/%d", handle);
  return name;
}

// The output's file in the target's directory: unnamed where the file system can do that,
// else under a hidden name. Gives the handle, or -1 with errno set.
static int OpenUnplaced(FileVar& file) {
  char directory[FileNameCapacity];
  if (!BesideTarget(file, "", directory)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int handle = OpenHandle(directory, O_TMPFILE | O_WRONLY, 0666);
  if (handle >= 0) {
    // An unnamed file gets its name through /proc; without /proc it would never get one.
    HandleName own = NameOfHandle(handle);
    if (faccessat(AT_FDCWD, own.Chars, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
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
    if (!MakeScratchName(file)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    handle = OpenHandle(file.Scratch, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (handle >= 0 || errno != EEXIST) break;
  }
  if (handle < 0) file.Scratch[0] = '\0';
  return handle;
}

// The replacement keeps the permission bits of the file it replaces, and its owner and group
// where the system allows (root, or a group of one's own); the set-user and set-group bits go,
// as a write to the old file would have cleared them.
static bool TakeOverMode(int handle, const char* name) {
  struct stat old {};
  if (stat(name, &old) != 0) return false;
  if (fchown(handle, old.st_uid, old.st_gid) != 0) {
    // Not allowed: the output is the user's own, with the old file's permission bits.
  }
  return fchmod(handle, old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX)) == 0;
}

static bool NoFileCanBeCreated(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// -1: write the output directly; else the reporting code.
static int CreateUnplaced(FileVar& file, bool exists) {
  // Replacing a file that may not be written would get round its protection.
  if (exists && faccessat(AT_FDCWD, file.Target, W_OK, AT_EACCESS) != 0)
    return CodeOfErrno(errno, file.Path, Direction::Writing);
  int handle = OpenUnplaced(file);
  if (handle < 0) {
    if (exists && NoFileCanBeCreated(errno)) return -1;
    return CodeOfErrno(errno, file.Path, Direction::Writing);
  }
  if (exists && !TakeOverMode(handle, file.Target)) {
    int code = CodeOfErrno(errno, file.Path, Direction::Writing);
    close(handle);
    if (file.Scratch[0] != '\0') unlink(file.Scratch);
    MarkClosed(file);
    return code;
  }
  file.Placing = true;
  StartWriting(file, handle);
  return 0;
}

int CreateFile(FileVar& file) {
  if (file.Open) CloseQuietly(file);
  MarkClosed(file);
  PathText text = CPath(file.Path);
  bool exists = false;
  int code = 0;
  bool standard = NamesStandardOutput(file.Path);
  Way way = standard ? Way::Direct : ChooseWay(file, text.Chars, exists, code);
  if (way == Way::Refuse) return code;
  if (way == Way::Place) {
    code = CreateUnplaced(file, exists);
    if (code >= 0) return code;
  }
  int handle = standard ? DuplicateStandardOutput()
                        : OpenWithoutWaiting(text.Chars, O_WRONLY | O_CREAT | O_TRUNC);
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Writing);
  struct stat info {};
  if (fstat(handle, &info) != 0) {
    code = CodeOfErrno(errno, file.Path, Direction::Writing);
    close(handle);
    return code;
  }
  NoteOutputHandle(info);
  file.Regular = S_ISREG(info.st_mode);
  StartWriting(file, handle);
  return 0;
}

// ---- Reading and writing ------------------------------------------------------------------

// Reads the next piece into the buffer and gives its size, 0 at the end of the file.
static uint32_t Refill(FileVar& file) {
  uint32_t kept = BytesKeptBeforeRefill(file);
  ssize_t count = 0;
  do {
    count = ReadWaiting(file.Handle, file.Buffer + kept, FileBufferSize - kept);
  } while (count < 0 && errno == EINTR);
  if (count < 0) FailIn(Operation::Read, CodeOfErrno(errno, file.Path, Direction::Reading));
  NoteFileActivity();
  file.Next = kept;
  file.Filled = kept + static_cast<uint32_t>(count);
  return static_cast<uint32_t>(count);
}

// Sends the buffered bytes; the error code, 0 when all were stored. A failure drops what is
// left, so that nothing tries to store it a second time.
static int Flush(FileVar& file) {
  uint32_t sent = 0;
  int code = 0;
  while (sent < file.Next) {
    ssize_t count = WriteWaiting(file.Handle, file.Buffer + sent, file.Next - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      code = CodeOfErrno(count < 0 ? errno : ENOSPC, file.Path, Direction::Writing);
      break;
    }
    sent += static_cast<uint32_t>(count);
  }
  if (file.Next > 0) NoteFileActivity();
  file.Next = 0;
  return code;
}

static void RequireOpen(FileVar& file, Operation operation) {
  if (!file.Open) FailIn(operation, ErrorNotOpen);
}

uint8_t ReadByteRefill(FileVar& file) {
  RequireOpen(file, Operation::Read);
  if (file.Writing) FailIn(Operation::Read, ErrorNotOpenForInput);
  if (Refill(file) == 0) FailIn(Operation::Read, ErrorReadPastEnd);
  return file.Buffer[file.Next++];
}

bool AtEndOfFileRefill(FileVar& file) {
  RequireOpen(file, Operation::EndTest);
  if (file.Writing) FailIn(Operation::EndTest, ErrorNotOpenForInput);
  return Refill(file) == 0;
}

void WriteByteFlush(FileVar& file, uint8_t byte) {
  RequireOpen(file, Operation::Write);
  if (!file.Writing) FailIn(Operation::Write, ErrorNotOpenForOutput);
  int code = Flush(file);
  if (code != 0) FailIn(Operation::Write, code);
  file.Buffer[file.Next++] = byte;
}

int64_t FileLength(FileVar& file) {
  RequireOpen(file, Operation::Length);
  struct stat info {};
  if (fstat(file.Handle, &info) != 0)
    FailIn(Operation::Length, CodeOfErrno(errno, file.Path, Direction::Reading));
  int64_t length = info.st_size;
  if (file.Writing) length += file.Next;  // appended, not yet sent
  return length;
}

// ---- Putting an output in place -----------------------------------------------------------

// The file an output replaced, held open so that the system lets its bytes go only when the
// screen shows what came after (a large file takes it a while); -1 for none.
static int ReplacedHandle = -1;

static void HoldReplaced(const char* name) {
  ReleaseReplacedFile();
  ReplacedHandle = OpenHandle(name, O_PATH | O_NOFOLLOW, 0);
}

void ReleaseReplacedFile() {
  if (ReplacedHandle < 0) return;
  PresentNow();
  close(ReplacedHandle);
  ReplacedHandle = -1;
}

[[noreturn]] static void FailPlacing(FileVar& file, int error) {
  FailIn(Operation::Close, CodeOfErrno(error, file.Path, Direction::Writing));
}

// Gives the unnamed file a name through its entry in /proc.
static bool LinkUnnamed(int handle, const char* name) {
  HandleName own = NameOfHandle(handle);
  return linkat(AT_FDCWD, own.Chars, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

static void CloseForPlacing(FileVar& file) {
  int handle = file.Handle;
  file.Handle = -1;  // gone, whatever close() says
  if (CloseWaiting(handle) != 0 && errno != EINTR) FailPlacing(file, errno);
}

// The output, closed under its hidden name, takes the target's name at one stroke.
static void RenameOverTarget(FileVar& file) {
  CloseForPlacing(file);
  HoldReplaced(file.Target);
  if (rename(file.Scratch, file.Target) != 0) FailPlacing(file, errno);
}

// A free name takes the file by a link. A taken one is replaced at one stroke: the file is
// linked under a hidden name and renamed over the old one.
static void PlaceUnnamed(FileVar& file) {
  if (LinkUnnamed(file.Handle, file.Target)) {
    int handle = file.Handle;
    file.Handle = -1;
    if (CloseWaiting(handle) != 0 && errno != EINTR) {
      int error = errno;
      unlink(file.Target);  // the name was free a moment ago: this is the output, incomplete
      FailPlacing(file, error);
    }
    return;
  }
  if (errno != EEXIST) FailPlacing(file, errno);
  bool linked = false;
  for (int attempt = 0; attempt < ScratchAttempts && !linked; ++attempt) {
    if (!MakeScratchName(file)) FailPlacing(file, ENAMETOOLONG);
    linked = LinkUnnamed(file.Handle, file.Scratch);
    if (!linked && errno != EEXIST) {
      int error = errno;
      file.Scratch[0] = '\0';
      FailPlacing(file, error);
    }
  }
  if (!linked) FailPlacing(file, EEXIST);
  RenameOverTarget(file);
}

static void PlaceOutput(FileVar& file) {
  int code = Flush(file);
  if (code != 0) FailIn(Operation::Close, code);
  if (file.Unnamed) {
    PlaceUnnamed(file);
  } else {
    RenameOverTarget(file);
  }
  file.Scratch[0] = '\0';
  ForgetWriter(file);
  MarkClosed(file);
}

// ---- Closing and dropping -----------------------------------------------------------------

// Only calls that are safe in a signal handler. An unnamed output vanishes with its handle; a
// hidden name is removed; an output written directly is emptied if it is a regular file.
static void DropOutput(FileVar& file) {
  if (file.Handle >= 0) {
    if (!file.Placing && file.Regular && ftruncate(file.Handle, 0) != 0) {
      // Nothing more can be done: the program is ending or the run was cancelled.
    }
    close(file.Handle);
  }
  if (file.Scratch[0] != '\0') unlink(file.Scratch);
  ForgetWriter(file);
  MarkClosed(file);
}

void DropOutputsNow() {
  for (FileVar* writer : OpenWriters)
    if (writer != nullptr && writer->Open) DropOutput(*writer);
}

void CloseOpenOutputs() {
  for (FileVar* writer : OpenWriters)
    if (writer != nullptr && writer->Open) CloseFile(*writer);
}

// Flushes and closes a file written directly or read; the first error code, 0 when all went
// well.
static int CloseDirect(FileVar& file) {
  if (ParkStream(file)) {
    MarkClosed(file);
    return 0;
  }
  int code = file.Writing ? Flush(file) : 0;
  if (CloseWaiting(file.Handle) != 0 && code == 0 && errno != EINTR)
    code = CodeOfErrno(errno, file.Path, file.Writing ? Direction::Writing : Direction::Reading);
  ForgetWriter(file);
  MarkClosed(file);
  return code;
}

// A file opened again without being closed first: an output is dropped, not put in place.
static void CloseQuietly(FileVar& file) {
  if (file.Placing) {
    DropOutput(file);
    return;
  }
  CloseDirect(file);
}

void CloseFile(FileVar& file) {
  RequireOpen(file, Operation::Close);
  if (file.Placing) {
    PlaceOutput(file);
    return;
  }
  int code = CloseDirect(file);
  if (code != 0) FailIn(Operation::Close, code);
}

void EraseFile(FileVar& file) {
  PathText text = CPath(file.Path);
  if (unlink(text.Chars) != 0)
    FailIn(Operation::Erase, CodeOfErrno(errno, file.Path, Direction::Writing));
}

void DiscardFile(FileVar& file) {
  RequireOpen(file, Operation::Close);
  PresentNow();  // what came before shows while the system drops the file's pages
  if (file.Writing) {
    DropOutput(file);
  } else {
    CloseDirect(file);
  }
}

// ---- Names and stamps ---------------------------------------------------------------------

// A name starting with a dot is hidden, as such names are in a listing; "." and ".." are not.
static bool HiddenName(const Str& path) {
  int end = path.Length;
  while (end > 1 && path.Chars[end - 1] == '/')
    end--;
  int start = end;
  while (start > 0 && path.Chars[start - 1] != '/')
    start--;
  int length = end - start;
  if (length == 0 || path.Chars[start] != '.') return false;
  if (length == 1) return false;
  if (length == 2 && path.Chars[start + 1] == '.') return false;
  return true;
}

uint16_t FileAttributes(FileVar& file) {
  PathText text = CPath(file.Path);
  struct stat info {};
  if (stat(text.Chars, &info) != 0) return 0;
  uint16_t attributes = 0;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= AttrReadOnly;
  if (HiddenName(file.Path)) attributes |= AttrHidden;
  if (S_ISDIR(info.st_mode)) {
    attributes |= AttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes |= AttrArchive;
  } else {
    attributes |= AttrSystem;
  }
  return attributes;
}

constexpr int FirstStampYear = 1980;
constexpr int LastStampYear = 2107;

uint32_t PackStamp(int year, int month, int day, int hour, int minute, int second) {
  // Outside the format's years the nearest moment it can hold is given.
  if (year < FirstStampYear) return PackStamp(FirstStampYear, 1, 1, 0, 0, 0);
  if (year > LastStampYear) return PackStamp(LastStampYear, 12, 31, 23, 59, 58);
  uint32_t date = static_cast<uint32_t>(((year - FirstStampYear) << 9) | (month << 5) | day);
  uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return (date << 16) | time;
}

uint32_t FileStamp(FileVar& file) {
  if (!file.Open) return 0;
  struct stat info {};
  if (fstat(file.Handle, &info) != 0) return 0;
  struct tm local {};
  time_t written = info.st_mtime;
  if (localtime_r(&written, &local) == nullptr) return 0;
  return PackStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec);
}

DateTime UnpackStamp(uint32_t stamp) {
  uint32_t date = stamp >> 16;
  uint32_t time = stamp & 0xFFFF;
  DateTime result{};
  result.Year = static_cast<uint16_t>(FirstStampYear + (date >> 9));
  result.Month = static_cast<uint16_t>((date >> 5) & 15);
  result.Day = static_cast<uint16_t>(date & 31);
  result.Hour = static_cast<uint16_t>(time >> 11);
  result.Minute = static_cast<uint16_t>((time >> 5) & 63);
  result.Second = static_cast<uint16_t>(2 * (time & 31));
  return result;
}

// ---- The fatal path ----------------------------------------------------------------------

static void AppendHex(Str& text, uint16_t value) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    AppendChar(text, static_cast<uint8_t>(Digits[(value >> shift) & 15]));
}

// "Runtime error NNN at XXXX:XXXX.", the same words on the screen and on standard error.
static Str RuntimeErrorText(int code) {
  Str text = StrOf("Runtime error ");
  int shown = code < 0 ? 0 : code % 1000;
  AppendChar(text, static_cast<uint8_t>('0' + shown / 100));
  AppendChar(text, static_cast<uint8_t>('0' + shown / 10 % 10));
  AppendChar(text, static_cast<uint8_t>('0' + shown % 10));
  AppendStr(text, " at ");
  AppendHex(text, CodeSegment);
  AppendChar(text, ':');
  AppendHex(text, OperationOffsets[static_cast<int>(FailingOperation)]);
  AppendChar(text, '.');
  return text;
}

void WriteRuntimeError(int code) {
  WriteText(RuntimeErrorText(code));
  WriteChar(13);
  WriteChar(10);
}

void FatalIoError(int code) {
  WriteRuntimeError(code);
  ReportRuntimeError(RuntimeErrorText(code), code);
  EndProgram(code);
}
