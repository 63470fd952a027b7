// SPDX-License-Identifier: MIT
// The latest failure of a file call.
#include "device/file_failure.h"

#include <cstring>

#include "device/files.h"

namespace {

struct FileFailure {
  int Error;
  Str Path;
  bool Writing;
  const char* Why;  // or nullptr
};

FileFailure Latest;

// The codes the file services give without a system call behind them.
constexpr int CodesWithoutErrno[] = {ErrorReadPastEnd, ErrorNotOpen, ErrorNotOpenForInput,
                                     ErrorNotOpenForOutput};

// These codes come without a new note, so Latest may still describe an earlier, unrelated failure:
// a read past the end must not be blamed on a file that failed to open before.
bool CameFromSystem(int code) {
  for (int own : CodesWithoutErrno)
    if (own == code) return false;
  // Latest starts zeroed, so 0 means no failure has been noted yet.
  return Latest.Error != 0;
}

}  // namespace

void NoteFileFailure(int error, const Str& path, bool writing) {
  Latest.Error = error;
  Latest.Path = path;
  Latest.Writing = writing;
  // An older explanation must not stick to a new failure, so ExplainFileFailure has to come after
  // this call, as in RefuseInPlace.
  Latest.Why = nullptr;
}

void ExplainFileFailure(const char* why) {
  Latest.Why = why;
}

void AppendFileFailure(EndLine& line) {
  AppendWords(line, Latest.Writing ? "cannot write " : "cannot read ");
  AppendName(line, Latest.Path);
  AppendWords(line, ": ");
  AppendWords(line, std::strerror(Latest.Error));
  if (Latest.Why == nullptr) return;
  AppendWords(line, "; ");
  AppendWords(line, Latest.Why);
}

void ReportRuntimeError(const Str& runtimeError, int code) {
  EndLine line = StartEndLine();
  if (!CameFromSystem(code)) {
    AppendScreenText(line, runtimeError);
    ReportAtEnd(line);
    return;
  }
  AppendFileFailure(line);
  AppendWords(line, " (");
  Str words = runtimeError;
  // The full stop goes so that the bracket closes the words: "at 0001:0A12." ends as "at
  // 0001:0A12)".
  if (words.Length > 0 && words.Chars[words.Length - 1] == '.') CutStr(words, words.Length - 1);
  AppendScreenText(line, words);
  AppendWords(line, ")");
  ReportAtEnd(line);
}
