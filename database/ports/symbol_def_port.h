#pragma once
// What the entity writer asks of the symbol definitions: the address of a definition by its name,
// so that every write of a symbol insert refreshes the insert's definition address, and the head
// of a store's definition list, where such a search starts.
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

class TSymbolDefPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TSymbolDefPort() = default;
  // The definition named name (long names included) in the store's definition list, searched from
  // start along the list; a nil address when there is none.
  virtual TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                                 const TShortString& name) = 0;
  // The first definition of the store's list; nil when it has none.
  virtual TEntityAddress FirstSymbolDef(TRecordStore& store) = 0;
};

// The default answers from the store's own definitions (symbol_defs.h); the writer's tests put in
// definitions of their own.
template <>
TSymbolDefPort& DefaultPort<TSymbolDefPort>();
inline TSymbolDefPort& SymbolDefPort() { return Port<TSymbolDefPort>(); }
// nullptr restores the default.
inline void InstallSymbolDefPort(TSymbolDefPort* port) { InstallPort(port); }

}  // namespace kv
