#pragma once
// What the command engine asks of printing and plotting: its ports, each naming its implementer.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the hard-copy key asks of the program: a hard copy of the screen (and of the console's
// text), as the hard-copy option asks. Printing installs it; the default copies nothing.
class THardCopyPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~THardCopyPort() = default;
  virtual void ScreenHardCopy() = 0;
};
template <>
THardCopyPort& DefaultPort<THardCopyPort>();
inline THardCopyPort& HardCopyPort() { return Port<THardCopyPort>(); }
inline void InstallHardCopyPort(THardCopyPort* port) { InstallPort(port); }

}  // namespace kv
