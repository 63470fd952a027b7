// SPDX-License-Identifier: MIT
// File services: files of one-byte records over POSIX, buffered so that the program's one-byte
// reads and writes are not each a system call; attributes and DOS time stamps. Every call gives
// back what happened: it never writes on the screen nor ends the program; the caller takes the
// fatal path (program/runtime_error.h) with the code it got.
//
// Error codes: 0 success, 2 no such file, 3 path not found, 4 too many open files, 5 access
// denied, 100 a read found no byte, 101 a write stored no byte, 103 file not open, 150 plus a
// number for device errors; ErrorBroken when a break signal ended a call that waited.
#pragma once

#include <cstdint>

#include "device/files/stamps.h"
#include "device/text/str.h"

// A block of 1 MiB: on ext4 and tmpfs larger blocks gain nothing, smaller ones cost calls.
constexpr int FileBufferSize = 1 << 20;
// An output's bytes are sent to the device in windows of this size while the run goes, the
// window before waited on, so that few dirty pages pile up and the final sync has little left.
constexpr int64_t WriteBackWindow = 4 << 20;

// Room for one component of a name (the system's limit and its end), and for a link's text.
constexpr int NameCapacity = 256;
constexpr int LinkTextCapacity = 4096;

// The runtime error codes the file services give (the program's exit code on the fatal path).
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
// A break signal came while a call waited (or before it): no runtime error and none noted; the
// caller ends as a break does.
constexpr int ErrorBroken = -1;

// A file variable: the bound path and, while open, the descriptor and its buffer. Globals start
// zeroed, which is a closed, unbound file.
struct FileVar {
  Str Path;
  bool Open;
  bool Writing;
  // An output written under no name of its own (Unnamed) or, where the file system cannot do
  // that, under a hidden one (Scratch); CloseFile gives it its name (Name in Directory).
  bool Placing;
  bool Unnamed;
  bool Regular;     // an output written directly (standard output) is a regular file
  bool HoldsStart;  // while reading: the buffer holds the file from its first byte
  bool WritesBack;  // while placing: the device is sent the output a window at a time
  int Handle;
  int Directory;      // while placing: a path handle on the directory that gets the output's name
  int Replaces;       // while placing: a path handle on the file the output replaces, or -1
  uint32_t Next;      // next buffer index to read or write
  uint32_t Filled;    // bytes of the buffer that hold read data (0 while writing)
  uint32_t Room;      // bytes of the buffer that may be written (0 while reading)
  int64_t ShellSize;  // a regular standard output: its size and offset before the run
  int64_t ShellOffset;
  int64_t Sent;         // while writing: the bytes sent out of the buffer so far
  int64_t BackStarted;  // while writing back: the bytes whose writing the device was asked for
  int64_t BackSettled;  // and those the device has written
  // While placing: what makes the name lasting once it is made, the directory opened for
  // reading, or (SyncsSystem) where that cannot be read another handle on the output, whose
  // file system is synced whole.
  int Syncs;
  bool SyncsSystem;
  uint32_t Mode;  // while placing: the permission bits the output takes just before its name
  char Name[NameCapacity];
  char Scratch[NameCapacity];  // a name of the output in Directory that must go if it is dropped
  uint8_t Buffer[FileBufferSize];
};

// A path as the system takes it, ended by a zero byte.
struct PathText {
  char Chars[StrCapacity + 1];
};
PathText CPath(const Str& path);

// The whole path is kept; the file is left closed.
void BindFile(FileVar& file, const Str& path);
// Reporting calls: they return the error code and the caller goes on.
int OpenRead(FileVar& file);
// A regular output, or a new one, is written under no name in its directory and takes its name
// only at CloseFile, replacing an existing file at one stroke, with that file's permission
// bits, extended attributes (its ACL among them) and, where the system allows, its owner; until
// then the existing file stays as it was. The name is looked up once, through handles: a link
// is followed as open() would follow it, and the output is placed in the directory the link
// leads to. A device, a named pipe (refused without a reader) and standard output (as "-") are
// written directly. An existing file that may not be written is refused, and so is one in a
// directory where no file can be created (it could only be emptied and written in place), one
// the rename could not replace (a sticky directory, an append-only or immutable file) and one
// the kernel would not let the shell's ">" open (fs.protected_regular and fs.protected_fifos);
// so is a directory without room for the output's name. The output is readable by its owner
// alone until it is complete.
int CreateFile(FileVar& file);

// The calls below give 0 or the runtime error code; the failure is noted (failure.h).
int ReadByteRefill(FileVar& file, uint8_t& byte);
int WriteByteFlush(FileVar& file, uint8_t byte);
int AtEndOfFileRefill(FileVar& file, bool& atEnd);

inline int ReadByte(FileVar& file, uint8_t& byte) {
  if (file.Next < file.Filled) {
    byte = file.Buffer[file.Next++];
    return 0;
  }
  return ReadByteRefill(file, byte);
}
inline int WriteByte(FileVar& file, uint8_t byte) {
  if (file.Next < file.Room) {
    file.Buffer[file.Next++] = byte;
    return 0;
  }
  return WriteByteFlush(file, byte);
}
inline int AtEndOfFile(FileVar& file, bool& atEnd) {
  if (file.Next < file.Filled) {
    atEnd = false;
    return 0;
  }
  return AtEndOfFileRefill(file, atEnd);
}
// Block access for a copy loop, over what needs no system call: the bytes ReadByte would give
// next and the room WriteByte would fill next; MoveOnBuffered takes or fills count of them.
inline uint32_t BytesBuffered(const FileVar& file) {
  return file.Next < file.Filled ? file.Filled - file.Next : 0;
}
inline uint32_t RoomBuffered(const FileVar& file) {
  return file.Next < file.Room ? file.Room - file.Next : 0;
}
inline uint8_t* NextBuffered(FileVar& file) {
  return file.Buffer + file.Next;
}
inline void MoveOnBuffered(FileVar& file, uint32_t count) {
  file.Next += count;
}

// The next read gives the file's first byte again: from the buffer while it holds the start.
int ReadFromStart(FileVar& file);
// Whether an output has bytes the device has not yet written (its buffer's among them), and
// waits for one window of them; the run waits for them a window at a time, answering between.
bool WriteBackPending(const FileVar& file);
int SettleWriteBack(FileVar& file);

int FileLength(FileVar& file, int64_t& length);
// Writes out what is buffered, puts an output in place and closes; not open: error 103. An
// output with a name of its own is on the disk, its name too, before this returns: its bytes
// are synced before the name is made, and the directory after; standard output is synced when
// it is a regular file. A failure before the name is made puts nothing in place.
int CloseFile(FileVar& file);
// The latest output put in place since the latest CreateFile, for the line a break leaves;
// false when there is none.
bool OutputPlaced(Str& path);
// The file an output replaced is let go (the system frees its bytes) only here, or at the
// program's end. That takes a large file a while, so the caller, while one is held, brings the
// screen up to date first.
bool ReplacedFileHeld();
void ReleaseReplacedFile();
// Closes an output without putting it in place: its bytes are thrown away and no name is
// erased. One written directly is left as it is, but standard output, when it is a regular
// file, is cut back to the size it had and its offset put back. The system takes a while to
// drop a large file's pages, so the caller brings the screen up to date first.
int DiscardFile(FileVar& file);
// For the signal handlers: every open output dropped as DiscardFile does, with calls that are
// safe in a handler.
void DropOutputsNow();
// For the program's ordinary end: every open output put in place as CloseFile does, up to the
// first that fails, whose code it gives.
int CloseOpenOutputs();
// An output is open: the end has one to put in place or drop.
bool OutputsOpen();
