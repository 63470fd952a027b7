// SPDX-License-Identifier: MIT
// Attributes and DOS time stamps of a file.
#include "device/files/stamps.h"

#include <sys/stat.h>

#include <ctime>

#include "device/base/retried.h"
#include "device/files/files.h"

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
  if (Retried(stat, static_cast<const char*>(text.Chars), &info) != 0) return 0;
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
  if (Retried(fstat, file.Handle, &info) != 0) return 0;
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
