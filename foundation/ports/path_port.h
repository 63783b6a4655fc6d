#pragma once
// The numbered path slots of the path table, for the file layer, which lies below it. The default
// answers from the path table (foundation/paths.h); tests install a fake.
#include <string>
#include <string_view>
#include "foundation/core/port.h"

namespace kv {

inline constexpr int kPathSlotTemporary = 11;

class TPathPort {
 public:
  static constexpr std::string_view kImplementer = "foundation";  // a seam kept for tests: the service is its own folder's
  virtual ~TPathPort() = default;
  // The folder of a path slot as the path table expands it (an unset slot is the home directory),
  // ending in a separator ("/" or "\").
  virtual std::string PathSlot(int slot) = 0;
  // The home directory (an OEM text ending in "/").
  virtual std::string HomeFolder();
};

template <>
TPathPort& DefaultPort<TPathPort>();
inline TPathPort& PathPort() { return Port<TPathPort>(); }
inline void InstallPathPort(TPathPort* port) { InstallPort(port); }

}  // namespace kv
