#pragma once
// What the drawing database asks of the component catalogue: its ports, each naming its
// implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the database links ask of the building-component catalogue: which quantity attribute is in
// use, its current quantity key, and the line that shows the current component.
class TCataloguePort {
 public:
  static constexpr std::string_view kImplementer = "catalogue";
  virtual ~TCataloguePort() = default;
  // 1 quantity elements, 2 building groups, any other value articles.
  virtual std::uint8_t QuantityMode() = 0;
  // Empties the catalogue's current quantity key text.
  virtual void ClearCurrentQuantityKey() = 0;
  // Shows the current link of the view state again on the info line and the status bar.
  virtual void ShowCurrentComponentInfo() = 0;
};

// The default: quantity mode 0 (articles), and nothing to clear or show.
template <>
TCataloguePort& DefaultPort<TCataloguePort>();
inline TCataloguePort& CataloguePort() { return Port<TCataloguePort>(); }
// nullptr restores the default.
inline void InstallCataloguePort(TCataloguePort* port) { InstallPort(port); }

}  // namespace kv
