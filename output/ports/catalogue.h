#pragma once
// What printing and plotting asks of the component catalogue: its ports, each naming its
// implementer.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The database navigator in its pen-colour kind: the user browses a pen table and picks a pen.
// table and key are OEM texts with their capacities; recNo is the physical record number (0 when
// the record cannot be named in 16 bits: the key names it then). keyCode 13 with cancel 0 means
// chosen; 27 with cancel 1 nothing chosen.
class TTableNavigatorPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TTableNavigatorPort() = default;
  virtual void NavigatePenTable(std::string& table, int tableCapacity, std::uint16_t& recNo, std::string& key,
                                int keyCapacity, std::int16_t& cancel, std::int16_t& keyCode,
                                std::int16_t colourScheme, std::int16_t penNumber) = 0;
};

// The default has no navigator: nothing is chosen (27, cancel 1).
template <>
TTableNavigatorPort& DefaultPort<TTableNavigatorPort>();
inline TTableNavigatorPort& TableNavigatorPort() { return Port<TTableNavigatorPort>(); }

}  // namespace kv
