// SPDX-License-Identifier: MIT
// Standard streams and inputs that can be read only once.
#include "device/files/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "device/base/retried.h"
#include "device/files/identity.h"
#include "device/files/waiting.h"

namespace {

struct KeptStream {
  const FileVar* File;
  Str Path;
  int Handle;
  uint32_t Held;     // bytes of the buffer that hold the stream from its first byte
  bool Replayable;   // the buffer still holds the stream from its first byte
  bool AwaitWriter;  // a named pipe: its first read waits for a writer, not an end
};

KeptStream Kept{nullptr, {}, -1, 0, false, false};
bool ScreenWithheld = false;

int DuplicateHandle(int handle) {
  return fcntl(handle, F_DUPFD_CLOEXEC, 3);
}

bool IsKept(const FileVar& file) {
  return Kept.File == &file && Kept.Handle >= 0;
}

void LetGo() {
  if (Kept.Handle >= 0) close(Kept.Handle);
  Kept = KeptStream{nullptr, {}, -1, 0, false, false};
}

}  // namespace

bool IsDash(const Str& path) {
  return StrIs(path, "-");
}

bool StandardInputIsTerminal() {
  return isatty(0) == 1;
}

bool StandardOutputIsTerminal() {
  return isatty(1) == 1;
}

bool NamesStandardInput(const Str& path) {
  return IsDash(path) && !StandardInputIsTerminal();
}

bool NamesStandardOutput(const Str& path) {
  return IsDash(path) && !StandardOutputIsTerminal();
}

int DuplicateStandardInput() {
  return DuplicateHandle(0);
}

int DuplicateStandardOutput() {
  return DuplicateHandle(1);
}

bool ReadAsStream(const FileVar& file) {
  return file.Open && IsKept(file) && file.Handle == Kept.Handle;
}

void StartReadingAnew(FileVar& file) {
  if (Kept.File == &file) LetGo();
}

void KeepIfStream(FileVar& file, const struct stat& info, bool standard) {
  if (!standard && S_ISREG(info.st_mode)) return;
  LetGo();  // a stream kept before, never the handle just opened
  Kept = KeptStream{&file, file.Path, file.Handle, 0, true, S_ISFIFO(info.st_mode)};
}

bool ReopenKeptStream(FileVar& file) {
  if (!IsKept(file)) return false;
  if (!SameStr(file.Path, Kept.Path)) {  // bound to another name since
    LetGo();
    return false;
  }
  file.Open = true;
  file.Writing = false;
  file.Handle = Kept.Handle;
  file.Next = 0;
  // A stream read past its buffer goes on where it stands.
  file.Filled = Kept.Replayable ? Kept.Held : 0;
  file.HoldsStart = Kept.Replayable;
  return true;
}

bool ParkStream(const FileVar& file) {
  if (!ReadAsStream(file)) return false;
  if (Kept.Replayable) Kept.Held = file.Filled;
  return true;
}

// A read of a named pipe that no writer has opened yet gives its end at once, so the first
// waits until one has written or gone, or a break signal comes.
int BytesKeptBeforeRefill(FileVar& file, uint32_t& kept) {
  kept = 0;
  if (!ReadAsStream(file) || !Kept.Replayable) return 0;
  if (Kept.AwaitWriter) {
    Kept.AwaitWriter = false;
    if (AwaitHandle(Kept.Handle, false) != 0) return ErrorBroken;
  }
  if (file.Filled < FileBufferSize) {
    kept = file.Filled;
  } else {
    Kept.Replayable = false;
  }
  return 0;
}

void NoteOutputHandle(const struct stat& info) {
  struct stat standard {};
  if (Retried(fstat, 1, &standard) == 0 && SameIdentity(standard, info)) WithholdFinalScreen();
}

void WithholdFinalScreen() {
  ScreenWithheld = true;
}

bool FinalScreenWithheld() {
  return ScreenWithheld;
}
