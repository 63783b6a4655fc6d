#pragma once
// What the file layer tells of one file: its size, its three times and its volume serial number.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/date_time.h"
#include "foundation/files/file_helpers.h"

namespace kv {

class TFileInfo {
 public:
  TFileInfo() { Create(); }

  // Clears the handle, the valid flag and the size unit.
  void Create();
  // Opens the file for reading, denying others write access; valid tells whether that succeeded,
  // and then the fields are filled from the handle and the file is closed again.
  bool ReadInfo(std::string_view name);
  // Stores the unit and sets the size in it: size / 1024^(unit + 1) (0 kilobytes, 1 megabytes,
  // 2 gigabytes).
  void SetSizeUnit(std::uint8_t unit);
  // The times (local), the volume serial text and the size (also in the size unit) of an open
  // file; false when the file system cannot tell them.
  bool FillFromHandle(TWinHandle handle);

  TWinHandle handle = kInvalidWinHandle;
  std::string fileName;  // OEM
  bool valid = false;
  TDateTime creationTime = 0;
  TDateTime lastAccessTime = 0;
  TDateTime lastWriteTime = 0;
  // The file system id as "XXXX-XXXX": its high 16 bits, "-", its low 16 bits, upper-case hex.
  std::string volumeSerial;
  // The whole size: files of 4 GB and more keep their true size.
  std::int64_t size = 0;
  // The size in the size unit (kilobytes unless SetSizeUnit chose another).
  double sizeKB = 0;
  std::uint8_t sizeUnit = 0;
};

// The volume serial number as "XXXX-XXXX".
std::string VolumeSerialText(std::uint32_t serial);

}  // namespace kv
