// SPDX-License-Identifier: MIT
// File services over POSIX.
//
// Sections: error codes; paths; failing operations; open writers; opening; reading and
// writing; closing and dropping. Finding an output's place, creating it and putting it in place
// are in placing.cpp.
//
// Each file reads and writes through its own buffer, so the program's one-byte calls are not
// each a system call. A write the system refuses is reported at the call that sends the
// buffer out or at CloseFile, never lost in silence.
//
// An output takes its name only when it is complete: until CloseFile it has none (or a hidden
// one), so that a cancelled, failed or interrupted run leaves the user's file as it was and no
// incomplete file under its name. Its name is looked up once, through handles on directories,
// and never resolved again by name, so that nobody can swap a link under it meanwhile.
//
// Done means on the disk: the output's bytes are synced before its name is made to point at
// them, and its directory after, so that a power loss at any moment leaves either the older
// file or the new one whole under the name, and the new one once the run has said so.
#include "device/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/base/retried.h"
#include "device/files/activity.h"
#include "device/files/failure.h"
#include "device/files/identity.h"
#include "device/files/placing.h"
#include "device/files/streams.h"
#include "device/files/waiting.h"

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
    {EPIPE, ErrorWriteFault},
};

// ---- Paths --------------------------------------------------------------------------------

PathText CPath(const Str& path) {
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
  return Retried(stat, static_cast<const char*>(text.Chars), &info) == 0 && S_ISDIR(info.st_mode);
}

int CodeOfErrno(int error, const Str& path, Direction direction) {
  NoteFileFailure(error, path, direction == Direction::Writing);
  if (error == ENOENT) {
    return path.Length == 0 || ParentExists(path) ? ErrorFileNotFound : ErrorPathNotFound;
  }
  for (const ErrnoCode& entry : ErrnoCodes)
    if (entry.Errno == error) return entry.Code;
  if (error == EIO) return direction == Direction::Reading ? ErrorReadFault : ErrorWriteFault;
  return ErrorHardwareFailure;
}

// ---- Failing operations -------------------------------------------------------------------

// A call that gives a runtime error names its operation; a break names none.
int FailedIn(FileOperation operation, int code) {
  return code == 0 || code == ErrorBroken ? code : NoteFailingOperation(operation, code);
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

void ForgetWriter(FileVar& file) {
  for (FileVar*& slot : OpenWriters)
    if (slot == &file) slot = nullptr;
}

// ---- Opening ------------------------------------------------------------------------------

void MarkClosed(FileVar& file) {
  file.Open = false;
  file.Writing = false;
  file.Placing = false;
  file.Unnamed = false;
  file.Regular = false;
  file.HoldsStart = false;
  file.WritesBack = false;
  file.Handle = -1;
  file.Directory = -1;
  file.Replaces = -1;
  file.Syncs = -1;
  file.SyncsSystem = false;
  file.Mode = 0;
  file.Next = 0;
  file.Filled = 0;
  file.Room = 0;
  file.ShellSize = 0;
  file.ShellOffset = 0;
  file.Sent = 0;
  file.BackStarted = 0;
  file.BackSettled = 0;
  file.Name[0] = '\0';
  file.Scratch[0] = '\0';
}

// The handles that say where an output goes, let go once it is placed or dropped. Safe in a
// signal handler.
void ReleasePlace(FileVar& file) {
  if (file.Directory >= 0) close(file.Directory);
  if (file.Replaces >= 0) close(file.Replaces);
  if (file.Syncs >= 0) close(file.Syncs);
  file.Directory = -1;
  file.Replaces = -1;
  file.Syncs = -1;
}

int OpenHandle(int from, const char* name, int flags, mode_t mode) {
  int handle = -1;
  do {
    handle = openat(from, name, flags | O_CLOEXEC, mode);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

int ControlFile(int handle, int command, int argument) {
  int result = -1;
  do {
    result = fcntl(handle, command, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Opened without blocking, so that a named pipe with nobody at its other end cannot hang the
// program in open(); its reads and writes block as usual once this is undone. A terminal
// opened as an output does not become the program's own.
static int OpenNotWaiting(int from, const char* name, int flags) {
  return OpenHandle(from, name, flags | O_NONBLOCK | O_NOCTTY, 0666);
}

// 0 or errno.
static int BlockAgain(int handle) {
  int status = ControlFile(handle, F_GETFL, 0);
  if (status < 0 || ControlFile(handle, F_SETFL, status & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

int OpenWithoutWaiting(int from, const char* name, int flags) {
  int handle = OpenNotWaiting(from, name, flags);
  if (handle < 0) return -1;
  int error = BlockAgain(handle);
  if (error != 0) {
    close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

void CloseQuietly(FileVar& file);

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
  int handle = standard ? DuplicateStandardInput() : OpenNotWaiting(AT_FDCWD, text.Chars, O_RDONLY);
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Reading);
  struct stat info {};
  int error = Retried(fstat, handle, &info) != 0 ? errno : 0;
  if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;  // a directory is no file of bytes
  // O_NONBLOCK means nothing to a regular file's reads, so only other inputs need it undone.
  if (error == 0 && !standard && !S_ISREG(info.st_mode)) error = BlockAgain(handle);
  if (error != 0) {
    close(handle);
    return CodeOfErrno(error, file.Path, Direction::Reading);
  }
  MarkClosed(file);
  file.Open = true;
  file.HoldsStart = true;
  file.Handle = handle;
  KeepIfStream(file, info, standard);
  return 0;
}

void StartWriting(FileVar& file, int handle) {
  file.Open = true;
  file.Writing = true;
  file.Handle = handle;
  file.Room = FileBufferSize;
  file.WritesBack = file.Placing;  // an output of its own, written from its first byte
  RememberWriter(file);
}

// ---- Reading and writing ------------------------------------------------------------------

// Reads the next piece into the buffer; size is its length, 0 at the end of the file. 0 or the
// code.
static int Refill(FileVar& file, uint32_t& size) {
  size = 0;
  uint32_t kept = 0;
  if (BytesKeptBeforeRefill(file, kept) != 0) return ErrorBroken;
  bool stream = ReadAsStream(file);
  ssize_t count = 0;
  do {
    count = ReadWaiting(file.Handle, file.Buffer + kept, FileBufferSize - kept, stream);
  } while (count < 0 && errno == EINTR && !BreakPending());
  if (count < 0 && errno == EINTR) return ErrorBroken;
  if (count < 0)
    return FailedIn(FileOperation::Read, CodeOfErrno(errno, file.Path, Direction::Reading));
  NoteFileActivity();
  if (kept == 0 && file.Filled > 0) file.HoldsStart = false;  // the start is read over
  file.Next = kept;
  file.Filled = kept + static_cast<uint32_t>(count);
  size = static_cast<uint32_t>(count);
  return 0;
}

// Sends the buffered bytes; the error code, 0 when all were stored. A failure drops what is
// left, so that nothing tries to store it a second time. An output that is no file of its own
// (a pipe, a device) is waited for first.
int Flush(FileVar& file) {
  bool stream = !file.Placing && !file.Regular;
  uint32_t sent = 0;
  int code = 0;
  while (sent < file.Next) {
    ssize_t count = WriteWaiting(file.Handle, file.Buffer + sent, file.Next - sent, stream);
    if (count < 0 && errno == EINTR && !BreakPending()) continue;
    if (count < 0 && errno == EINTR) {
      code = ErrorBroken;
      break;
    }
    if (count <= 0) {
      code = CodeOfErrno(count < 0 ? errno : ENOSPC, file.Path, Direction::Writing);
      break;
    }
    sent += static_cast<uint32_t>(count);
  }
  file.Sent += sent;
  if (file.Next > 0) NoteFileActivity();
  file.Next = 0;
  return code;
}

static int RequireOpen(const FileVar& file, FileOperation operation) {
  return file.Open ? 0 : FailedIn(operation, ErrorNotOpen);
}

static int RequireReading(const FileVar& file, FileOperation operation) {
  int code = RequireOpen(file, operation);
  if (code == 0 && file.Writing) code = FailedIn(operation, ErrorNotOpenForInput);
  return code;
}

int ReadByteRefill(FileVar& file, uint8_t& byte) {
  uint32_t size = 0;
  int code = RequireReading(file, FileOperation::Read);
  if (code == 0) code = Refill(file, size);
  if (code == 0 && size == 0) code = FailedIn(FileOperation::Read, ErrorReadPastEnd);
  if (code == 0) byte = file.Buffer[file.Next++];
  return code;
}

int AtEndOfFileRefill(FileVar& file, bool& atEnd) {
  uint32_t size = 0;
  int code = RequireReading(file, FileOperation::EndTest);
  if (code == 0) code = Refill(file, size);
  atEnd = size == 0;
  return code;
}

int ReadFromStart(FileVar& file) {
  int code = RequireReading(file, FileOperation::Read);
  if (code != 0) return code;
  if (file.HoldsStart) {
    file.Next = 0;
    return 0;
  }
  if (lseek(file.Handle, 0, SEEK_SET) < 0)
    return FailedIn(FileOperation::Read, CodeOfErrno(errno, file.Path, Direction::Reading));
  file.Next = 0;
  file.Filled = 0;
  file.HoldsStart = true;
  return 0;
}

// ---- Writing back -------------------------------------------------------------------------

// Asks the device for a range of the output. A device error is a write fault; a file system
// that cannot do this (or a kernel) is simply not asked again. 0 or the code.
static int SyncRange(FileVar& file, int64_t from, int64_t count, unsigned int flags) {
  int result = 0;
  do {
    result = sync_file_range(file.Handle, from, count, flags);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  if (errno == EIO || errno == ENOSPC || errno == EDQUOT)
    return FailedIn(FileOperation::Write, CodeOfErrno(errno, file.Path, Direction::Writing));
  file.WritesBack = false;
  return 0;
}

constexpr unsigned int WaitForRange =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

// Each completed window is sent to the device, and the one before it waited for, so that two
// at most are under way.
static int WriteBackWindows(FileVar& file) {
  int code = 0;
  while (code == 0 && file.WritesBack && file.Sent - file.BackStarted >= WriteBackWindow) {
    code = SyncRange(file, file.BackStarted, WriteBackWindow, SYNC_FILE_RANGE_WRITE);
    file.BackStarted += WriteBackWindow;
    if (code == 0 && file.WritesBack && file.BackStarted - file.BackSettled > WriteBackWindow) {
      code = SyncRange(file, file.BackSettled, WriteBackWindow, WaitForRange);
      file.BackSettled += WriteBackWindow;
    }
  }
  return code;
}

static int SendBuffer(FileVar& file) {
  int code = FailedIn(FileOperation::Write, Flush(file));
  return code != 0 ? code : WriteBackWindows(file);
}

bool WriteBackPending(const FileVar& file) {
  return file.Open && file.WritesBack && (file.Next > 0 || file.BackSettled < file.Sent);
}

int SettleWriteBack(FileVar& file) {
  int code = RequireOpen(file, FileOperation::Write);
  if (code == 0 && file.Next > 0) code = SendBuffer(file);
  if (code == 0 && file.WritesBack && file.BackStarted < file.Sent) {
    code = SyncRange(file, file.BackStarted, file.Sent - file.BackStarted, SYNC_FILE_RANGE_WRITE);
    file.BackStarted = file.Sent;
  }
  if (code != 0) return code;
  int64_t count = file.Sent - file.BackSettled;
  if (count > WriteBackWindow) count = WriteBackWindow;
  if (file.WritesBack && count > 0) code = SyncRange(file, file.BackSettled, count, WaitForRange);
  file.BackSettled += count;
  return code;
}

int WriteByteFlush(FileVar& file, uint8_t byte) {
  int code = RequireOpen(file, FileOperation::Write);
  if (code == 0 && !file.Writing) code = FailedIn(FileOperation::Write, ErrorNotOpenForOutput);
  if (code == 0) code = SendBuffer(file);
  if (code == 0) file.Buffer[file.Next++] = byte;
  return code;
}

int FileLength(FileVar& file, int64_t& length) {
  length = 0;
  int code = RequireOpen(file, FileOperation::Length);
  if (code != 0) return code;
  struct stat info {};
  if (Retried(fstat, file.Handle, &info) != 0)
    return FailedIn(FileOperation::Length, CodeOfErrno(errno, file.Path, Direction::Reading));
  length = info.st_size;
  if (file.Writing) length += file.Next;  // appended, not yet sent
  return 0;
}

// ---- Closing and dropping -----------------------------------------------------------------

// Standard output as the shell gave it: what this run appended is cut off, never more, and
// the offset goes back, so that the next writer of the stream goes on from there. Safe in a
// signal handler.
static void GiveBackStream(const FileVar& file) {
  struct stat info {};
  if (fstat(file.Handle, &info) == 0 && info.st_size > file.ShellSize &&
      ftruncate(file.Handle, file.ShellSize) != 0) {
    // Nothing more can be done: the program is ending or the run was cancelled.
  }
  if (lseek(file.Handle, file.ShellOffset, SEEK_SET) < 0) {
    // As above.
  }
}

// Only calls that are safe in a signal handler. An unnamed output vanishes with its handle; a
// hidden name is removed; standard output, when it is a regular file, is given back as it was;
// any other output written directly (a device, a pipe) is left as it is.
static void DropOutput(FileVar& file) {
  if (file.Handle >= 0) {
    if (file.Regular) GiveBackStream(file);
    close(file.Handle);
  }
  if (file.Scratch[0] != '\0' && file.Directory >= 0) unlinkat(file.Directory, file.Scratch, 0);
  ReleasePlace(file);
  ForgetWriter(file);
  MarkClosed(file);
}

void DropOutputsNow() {
  for (FileVar* writer : OpenWriters)
    if (writer != nullptr && writer->Open) DropOutput(*writer);
}

// An output put in place at the program's end holds what the run wrote so far, not known to
// be all of it.
int CloseOpenOutputs() {
  for (FileVar* writer : OpenWriters) {
    if (writer == nullptr || !writer->Open) continue;
    int code = writer->Placing ? PlaceOutput(*writer, false) : CloseFile(*writer);
    if (code != 0) return code;
  }
  return 0;
}

bool OutputsOpen() {
  for (FileVar* writer : OpenWriters)
    if (writer != nullptr && writer->Open) return true;
  return false;
}

// Flushes and closes a file written directly or read; the first error code, 0 when all went
// well. A break leaves the file open, for the program's end to drop.
static int CloseDirect(FileVar& file) {
  if (ParkStream(file)) {
    MarkClosed(file);
    return 0;
  }
  int code = file.Writing ? Flush(file) : 0;
  // Standard output as a regular file is on the disk before the run says it is done.
  if (code == 0 && file.Regular) {
    int error = SyncWaiting(file.Handle, false);
    code = error == 0 || error == ErrorBroken ? error
                                              : CodeOfErrno(error, file.Path, Direction::Writing);
  }
  if (code == ErrorBroken) return code;
  int error = CloseWaiting(file.Handle);
  if (error == ErrorBroken) return error;
  if (error != 0 && code == 0)
    code = CodeOfErrno(error, file.Path, file.Writing ? Direction::Writing : Direction::Reading);
  ForgetWriter(file);
  MarkClosed(file);
  return code;
}

// A file opened again without being closed first: an output is dropped, not put in place; so
// is one written directly that a break kept from closing.
void CloseQuietly(FileVar& file) {
  if (file.Placing) {
    DropOutput(file);
    return;
  }
  if (CloseDirect(file) == ErrorBroken && file.Open && file.Writing) DropOutput(file);
}

int CloseFile(FileVar& file) {
  int code = RequireOpen(file, FileOperation::Close);
  if (code != 0) return code;
  if (file.Placing) return PlaceOutput(file, true);
  return FailedIn(FileOperation::Close, CloseDirect(file));
}

int DiscardFile(FileVar& file) {
  int code = RequireOpen(file, FileOperation::Close);
  if (code != 0) return code;
  if (file.Writing) {
    DropOutput(file);
    return 0;
  }
  return CloseDirect(file) == ErrorBroken ? ErrorBroken : 0;
}
