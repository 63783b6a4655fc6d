#pragma once
// The numbered path slots of the path table, for the file layer, which lies below it. The default
// answers from the path table (foundation/paths.h); tests install a fake.
#include <string>

namespace kv {

inline constexpr int kPathSlotTemporary = 11;

class TPathPort {
 public:
  virtual ~TPathPort() = default;
  // The folder of a path slot as the path table expands it (an unset slot is the home directory),
  // ending in a separator ("/" or "\").
  virtual std::string PathSlot(int slot) = 0;
  // The home directory (an OEM text ending in "/").
  virtual std::string HomeFolder();
};

TPathPort& PathPort();
void InstallPathPort(TPathPort* port);

}  // namespace kv
