// SPDX-License-Identifier: MIT
// What the Info panel shows of a file besides its size: the DOS attribute word and the packed
// DOS time stamp of its last write.
#pragma once

#include <cstdint>

struct FileVar;

// Attribute word bits.
constexpr uint16_t AttrReadOnly = 1;
constexpr uint16_t AttrHidden = 2;
constexpr uint16_t AttrSystem = 4;
constexpr uint16_t AttrVolume = 8;
constexpr uint16_t AttrDirectory = 16;
constexpr uint16_t AttrArchive = 32;

struct DateTime {
  uint16_t Year, Month, Day, Hour, Minute, Second;
};

// Never stop: 0 when the file cannot be examined.
uint16_t FileAttributes(FileVar& file);
uint32_t FileStamp(FileVar& file);
DateTime UnpackStamp(uint32_t stamp);
// Local time to the packed DOS format, years clamped to 1980..2107.
uint32_t PackStamp(int year, int month, int day, int hour, int minute, int second);
