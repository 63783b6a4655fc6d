#pragma once
// The pixels of the current graphics device, row by row from the top, for tests that compare what
// was drawn: a picture drawn twice in exclusive-or must give the image back byte for byte.
#include <cstdint>
#include <vector>

#include "display/devices/gdt_device.h"

namespace kv::testing {

using TDeviceImage = std::vector<std::uint8_t>;

// Empty when the device cannot give its pixels.
inline TDeviceImage DeviceImage(int width, int height) {
  TDeviceImage bits(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (!DeviceGetBits(0, static_cast<std::int16_t>(height - 1), static_cast<std::int16_t>(width - 1), 0, bits)) {
    bits.clear();
  }
  return bits;
}

}  // namespace kv::testing
