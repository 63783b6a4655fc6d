#pragma once
// The numbered path slots of the path table. Until the path table is built, the default answers
// slot 11 (temporary files) with the user's private state folder and every other slot with "".
#include <string>

namespace kv {

inline constexpr int kPathSlotTemporary = 11;

class TPathPort {
 public:
  virtual ~TPathPort() = default;
  // The folder of a path slot, ending in "/", or "" when the slot is not set.
  virtual std::string PathSlot(int slot) = 0;
  // The home directory (an OEM text ending in "/"). Until the home directory is found at start-up
  // it is the current folder.
  virtual std::string HomeFolder();
};

TPathPort& PathPort();
void InstallPathPort(TPathPort* port);

}  // namespace kv
