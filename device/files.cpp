// File and program services over POSIX.
//
// Sections: error codes; paths; open writers; reading and writing; names and stamps; the
// command line; the program's end.
//
// Each file reads and writes through its own buffer, so the program's one-byte calls are not
// each a system call. A write the system refuses is reported at the call that sends the
// buffer out or at CloseFile, never lost in silence.
#include "device/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "device/console.h"
#include "device/report.h"
#include "device/terminal.h"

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

// Files open for writing, so that the program's end still stores what they hold: under DOS
// every written byte was on disk at once.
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

// ---- Reading and writing ------------------------------------------------------------------

static uint32_t Activity;

static void MarkClosed(FileVar& file) {
  file.Open = false;
  file.Writing = false;
  file.Handle = -1;
  file.Next = 0;
  file.Filled = 0;
  file.Room = 0;
}

static int OpenHandle(const Str& path, int flags) {
  PathText text = CPath(path);
  int handle = -1;
  do {
    handle = open(text.Chars, flags | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle;
}

static int CloseQuietly(FileVar& file);

void BindFile(FileVar& file, const Str& path) {
  if (file.Open) CloseQuietly(file);
  file.Path = path;
  MarkClosed(file);
}

int OpenRead(FileVar& file) {
  if (file.Open) CloseQuietly(file);
  // Not blocking in open(): a named pipe without a writer would hang the program there.
  int handle = OpenHandle(file.Path, O_RDONLY | O_NONBLOCK);
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Reading);
  fcntl(handle, F_SETFL, fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  struct stat info {};
  if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(handle);
    return ErrorAccessDenied;  // a directory is no file of bytes
  }
  MarkClosed(file);
  file.Open = true;
  file.Handle = handle;
  return 0;
}

int CreateFile(FileVar& file) {
  if (file.Open) CloseQuietly(file);
  int handle = OpenHandle(file.Path, O_WRONLY | O_CREAT | O_TRUNC);
  if (handle < 0) return CodeOfErrno(errno, file.Path, Direction::Writing);
  MarkClosed(file);
  file.Open = true;
  file.Writing = true;
  file.Handle = handle;
  file.Room = FileBufferSize;
  RememberWriter(file);
  return 0;
}

// Reads the next piece into the buffer and gives its size, 0 at the end of the file.
static uint32_t Refill(FileVar& file) {
  ssize_t count = 0;
  do {
    count = read(file.Handle, file.Buffer, FileBufferSize);
  } while (count < 0 && errno == EINTR);
  if (count < 0) FailIn(Operation::Read, CodeOfErrno(errno, file.Path, Direction::Reading));
  Activity++;
  file.Next = 0;
  file.Filled = static_cast<uint32_t>(count);
  return file.Filled;
}

// Sends the buffered bytes; the error code, 0 when all were stored. A failure drops what is
// left, so that the program's end does not try to store it a second time.
static int Flush(FileVar& file) {
  uint32_t sent = 0;
  int code = 0;
  while (sent < file.Next) {
    ssize_t count = write(file.Handle, file.Buffer + sent, file.Next - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      code = count < 0 ? CodeOfErrno(errno, file.Path, Direction::Writing) : ErrorDiskFull;
      break;
    }
    sent += static_cast<uint32_t>(count);
  }
  if (file.Next > 0) Activity++;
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

// Flushes and closes; the first error code, 0 when all went well.
static int CloseQuietly(FileVar& file) {
  int code = file.Writing ? Flush(file) : 0;
  if (close(file.Handle) != 0 && code == 0 && errno != EINTR)
    code = CodeOfErrno(errno, file.Path, file.Writing ? Direction::Writing : Direction::Reading);
  ForgetWriter(file);
  MarkClosed(file);
  return code;
}

void CloseFile(FileVar& file) {
  RequireOpen(file, Operation::Close);
  int code = CloseQuietly(file);
  if (code != 0) FailIn(Operation::Close, code);
}

void EraseFile(FileVar& file) {
  PathText text = CPath(file.Path);
  if (unlink(text.Chars) != 0)
    FailIn(Operation::Erase, CodeOfErrno(errno, file.Path, Direction::Writing));
}

// What is still buffered or waiting in the system's cache is dropped first: it would only be
// written out to be erased. Only a regular file is erased, so that an output naming a device
// such as /dev/null is closed and left in place.
void DiscardFile(FileVar& file) {
  RequireOpen(file, Operation::Close);
  PresentNow();  // what came before shows while the system drops the file's pages
  struct stat info {};
  bool regular = fstat(file.Handle, &info) == 0 && S_ISREG(info.st_mode);
  if (regular && file.Writing) {
    file.Next = 0;
    if (ftruncate(file.Handle, 0) != 0) {
      // Nothing lost: the file is erased next and its bytes were not wanted.
    }
  }
  CloseQuietly(file);
  if (regular) EraseFile(file);
}

uint32_t FileActivityCount() {
  return Activity;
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

// ---- The command line ---------------------------------------------------------------------

// The shell has already split the words; each argument stays one word, blanks and all.
static int ArgumentCount = 0;
static char** Arguments = nullptr;

void SetParameters(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
}

int ParameterCount() {
  return ArgumentCount > 1 ? ArgumentCount - 1 : 0;
}

Str ParameterText(int n) {
  if (n < 1 || n > ParameterCount()) return Str{};
  return StrOf(Arguments[n]);
}

int ParameterLength(int n) {
  if (n < 1 || n > ParameterCount()) return 0;
  return static_cast<int>(std::strlen(Arguments[n]));
}

// ---- The program's end --------------------------------------------------------------------

void EndProgram(int exitCode) {
  // The last screen shows before the outputs are written out, which can take a while after a
  // large run, so that the end answers at once.
  PresentNow();
  for (FileVar* writer : OpenWriters) {
    if (writer == nullptr || !writer->Open) continue;
    int code = CloseQuietly(*writer);
    // Bytes an ordinary end could not store make it a failed one, as the write would have been.
    if (code != 0 && exitCode == 0) FailIn(Operation::Close, code);
  }
  CloseTerminal();
  WriteEndReport();
  _exit(exitCode);
}

static void WriteHex(uint16_t value) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    WriteChar(static_cast<uint8_t>(Digits[(value >> shift) & 15]));
}

void WriteRuntimeError(int code) {
  WriteText(StrOf("Runtime error "));
  int shown = code < 0 ? 0 : code % 1000;
  WriteChar(static_cast<uint8_t>('0' + shown / 100));
  WriteChar(static_cast<uint8_t>('0' + shown / 10 % 10));
  WriteChar(static_cast<uint8_t>('0' + shown % 10));
  WriteText(StrOf(" at "));
  WriteHex(CodeSegment);
  WriteChar(':');
  WriteHex(OperationOffsets[static_cast<int>(FailingOperation)]);
  WriteText(StrOf("."));
  WriteChar(13);
  WriteChar(10);
}

void FatalIoError(int code) {
  WriteRuntimeError(code);
  ReportRuntimeError(code, CodeSegment, OperationOffsets[static_cast<int>(FailingOperation)]);
  EndProgram(code);
}
