// SPDX-License-Identifier: MIT
// The file calls the job makes, each giving 0 or the code of its failure, so that the job
// hands a failure back to its caller instead of ending the program where the call is.
//
// Today the file services end the program themselves on a failing read, write, end test,
// length or close, so these return 0 whenever they return at all.
#pragma once

#include <cstdint>

#include "device/files.h"

// The file call that failed, for the job's outcome.
enum class FileOperation : uint8_t { Program, Read, Write, EndTest, Length, Close, Erase };

inline int JobReadByte(FileVar& file, uint8_t& byte) {
  byte = ReadByte(file);
  return 0;
}
inline int JobWriteByte(FileVar& file, uint8_t byte) {
  WriteByte(file, byte);
  return 0;
}
inline int JobAtEnd(FileVar& file, bool& end) {
  end = AtEndOfFile(file);
  return 0;
}
inline int JobLength(FileVar& file, int64_t& length) {
  length = FileLength(file);
  return 0;
}
inline int JobClose(FileVar& file) {
  CloseFile(file);
  return 0;
}
inline int JobDiscard(FileVar& file) {
  DiscardFile(file);
  return 0;
}
