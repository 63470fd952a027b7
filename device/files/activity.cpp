// SPDX-License-Identifier: MIT
// The count of file calls that moved bytes.
#include "device/files/activity.h"

namespace {

uint32_t FileActivity = 0;

}  // namespace

void NoteFileActivity() {
  FileActivity++;
}

uint32_t FileActivityCount() {
  return FileActivity;
}
