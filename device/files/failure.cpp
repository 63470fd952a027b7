// SPDX-License-Identifier: MIT
// The latest failure of a file call.
#include "device/files/failure.h"

#include <cstring>

#include "device/files/files.h"

namespace {

// Reports are built from this one record, which the next failure overwrites, so a text has to be
// made before another file call fails. Static storage starts it with Error 0 and the operation
// Program.
FileFailure Latest;

// The locations of the operations, in their order.
const uint16_t OperationOffsets[] = {0x0000, 0x0A12, 0x0B34, 0x0C56, 0x0D78, 0x0E9A, 0x0FBC};
constexpr uint16_t CodeSegment = 0x0001;

// The codes the file services give without a system call behind them.
constexpr int CodesWithoutErrno[] = {ErrorReadPastEnd, ErrorNotOpen, ErrorNotOpenForInput,
                                     ErrorNotOpenForOutput};

// The codes are checked first because Latest.Error may still hold an earlier failure's number when
// a call fails without a system call.
bool CameFromSystem(int code) {
  for (int own : CodesWithoutErrno)
    if (own == code) return false;
  return Latest.Error != 0;
}

// Gives four digits, highest first, with leading zeros kept: 0x0A12 becomes "0A12".
void AppendHex(Str& text, uint16_t value) {
  static const char Digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    AppendChar(text, static_cast<uint8_t>(Digits[(value >> shift) & 15]));
}

}  // namespace

const FileFailure& LatestFileFailure() {
  return Latest;
}

// Clears the previous explanation, so ExplainFileFailure has to come after this. The operation
// stays as it was until NoteFailingOperation sets it.
void NoteFileFailure(int error, const Str& path, bool writing) {
  Latest.Error = error;
  Latest.Path = path;
  Latest.Writing = writing;
  Latest.Why = nullptr;
}

void ExplainFileFailure(const char* why) {
  Latest.Why = why;
}

int NoteFailingOperation(FileOperation operation, int code) {
  Latest.Operation = operation;
  return code;
}

Str RuntimeErrorText(int code) {
  Str text = StrOf("Runtime error ");
  // Keeps the number to three digits: 5 shows as 005, 1234 as 234 and a negative code as 000.
  int shown = code < 0 ? 0 : code % 1000;
  AppendChar(text, static_cast<uint8_t>('0' + shown / 100));
  AppendChar(text, static_cast<uint8_t>('0' + shown / 10 % 10));
  AppendChar(text, static_cast<uint8_t>('0' + shown % 10));
  AppendStr(text, " at ");
  AppendHex(text, CodeSegment);
  AppendChar(text, ':');
  // The enum value is the index, so a new FileOperation needs its entry in OperationOffsets at the
  // same position.
  AppendHex(text, OperationOffsets[static_cast<int>(Latest.Operation)]);
  AppendChar(text, '.');
  return text;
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

void AppendRuntimeError(EndLine& line, const Str& runtimeError, int code) {
  if (!CameFromSystem(code)) {
    AppendScreenText(line, runtimeError);
    return;
  }
  AppendFileFailure(line);
  AppendWords(line, " (");
  Str words = runtimeError;
  // The final full stop is cut so that it does not stand before the closing bracket.
  if (words.Length > 0 && words.Chars[words.Length - 1] == '.') CutStr(words, words.Length - 1);
  AppendScreenText(line, words);
  AppendWords(line, ")");
}
