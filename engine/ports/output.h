#pragma once
// What the command engine asks of printing and plotting: its ports, each naming its implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the hard-copy key asks of the program: a hard copy of the screen (and of the console's
// text), as the hard-copy option asks. Printing installs it; the default copies nothing.
// A hard copy of a screen area: the route's kind (2 a bitmap file), the target, the hard-copy
// mode and the copy's options (two colours, inverted, the printer's flag and page size, and a real
// that the routes pass along).
struct THardCopyRequest {
  int kind = 0;
  std::string target;
  std::int32_t mode = 0;
  bool monochrome = false, inverted = false;
  std::uint8_t printerFlag = 0;
  std::int16_t printSize = 0;
  double real = 0;
};

class THardCopyPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~THardCopyPort() = default;
  virtual void ScreenHardCopy() = 0;
  // The device settings' hard-copy mode that the copies below are handed.
  virtual std::int32_t HardCopyMode() { return 0; }
  // The whole graphics screen and the drawing window; the route's answer (0 done).
  virtual int HardCopyScreen(const THardCopyRequest&) { return 0; }
  virtual int HardCopyDrawingWindow(const THardCopyRequest&) { return 0; }
};
template <>
THardCopyPort& DefaultPort<THardCopyPort>();
inline THardCopyPort& HardCopyPort() { return Port<THardCopyPort>(); }
inline void InstallHardCopyPort(THardCopyPort* port) { InstallPort(port); }

}  // namespace kv
