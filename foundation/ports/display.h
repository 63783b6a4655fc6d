#pragma once
// What the foundation asks of the display: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the foundation asks of the display: rows of pixel bytes written to and read from the
// graphics device.
class TDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDisplayPort() = default;
  // Writes count pixel bytes to row y from x1 to x2.
  virtual void DevicePutBits(int x1, int y, int x2, const std::uint8_t* buffer, int count) = 0;
  // Reads the pixel bytes of row y from x1 to x2 (x1 <= x2) into the buffer.
  virtual void DeviceGetBits(int x1, int y, int x2, std::uint8_t* buffer, int count) = 0;
};

template <>
TDisplayPort& DefaultPort<TDisplayPort>();
inline TDisplayPort& DisplayPort() { return Port<TDisplayPort>(); }
inline void InstallDisplayPort(TDisplayPort* port) { InstallPort(port); }

}  // namespace kv
