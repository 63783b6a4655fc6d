/*
 * Fetches a file's size, times and volume serial through the platform layer and keeps them in
 * converted form. ReadInfo opens the file, fills the fields and closes it, while FillFromHandle
 * also serves a caller that already holds an open handle.
 */
#include "foundation/files/file_info.h"

#include <cmath>
#include <cstdio>

#include "platform/files/files.h"

namespace kv {

std::string VolumeSerialText(std::uint32_t serial) {
  // Nine characters and the terminator have to fit; 0x1A2B003C gives "1A2B-003C".
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                static_cast<unsigned>(serial & 0xFFFFu));
  return text;
}

void TFileInfo::Create() {
  handle = kInvalidWinHandle;
  valid = false;
  sizeUnit = 0;
}

bool TFileInfo::ReadInfo(std::string_view name) {
  fileName = std::string(name);
  valid = OpenFileShared(name, 1, 1, handle) == 0;
  if (valid) {
    FillFromHandle(handle);
    CloseHandleChecked(handle);
  }
  return valid;
}

void TFileInfo::SetSizeUnit(std::uint8_t unit) {
  sizeUnit = unit;
  // Unit 1 divides by 1024^2, so 3145728 bytes become 3.0.
  sizeKB = static_cast<double>(size) / std::pow(1024.0, unit + 1);
}

bool TFileInfo::FillFromHandle(TWinHandle fileHandle) {
  platform::TFileInformation info;
  if (!platform::GetFileInformation(fileHandle, info)) return false;
  creationTime = UnixToLocalDateTime(info.creation.seconds, info.creation.nanoseconds);
  lastAccessTime = UnixToLocalDateTime(info.lastAccess.seconds, info.lastAccess.nanoseconds);
  lastWriteTime = UnixToLocalDateTime(info.lastWrite.seconds, info.lastWrite.nanoseconds);
  volumeSerial = VolumeSerialText(info.volumeSerial);
  size = info.size;
  // Recomputes sizeKB for the new size.
  SetSizeUnit(sizeUnit);
  return true;
}

}  // namespace kv
