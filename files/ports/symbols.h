#pragma once
// What drawing files, layers and reference drawings ask of the symbols: the symbol definitions of
// another store carried into the drawing.
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

class TSymbolFilesPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TSymbolFilesPort() = default;
  // Copies the definitions of the source store's list from `first` that the drawing lacks into the
  // drawing's list; false when a copy failed (then none is kept). The default copies nothing.
  virtual bool ImportSymbolDefs(TEntityAddress /*first*/, TRecordStore& /*source*/) { return true; }
};

template <>
inline TSymbolFilesPort& DefaultPort<TSymbolFilesPort>() {
  static TSymbolFilesPort none;
  return none;
}
inline TSymbolFilesPort& SymbolFilesPort() { return Port<TSymbolFilesPort>(); }

}  // namespace kv
