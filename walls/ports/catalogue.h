#pragma once
// What the walls ask of the component catalogue: its ports, each naming its implementer.
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The database navigator on a table: the user browses it and picks a record. True when the
// navigator was left with Enter; the key (in: the record to start at, empty for the first) then
// holds the chosen record's key.
class TTableChooserPort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TTableChooserPort() = default;
  virtual bool ChooseTableRecord(std::string_view table, std::string& key) = 0;
};

// The default has no navigator: nothing is chosen.
template <>
TTableChooserPort& DefaultPort<TTableChooserPort>();
inline TTableChooserPort& TableChooserPort() { return Port<TTableChooserPort>(); }

}  // namespace kv
