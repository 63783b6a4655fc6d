#pragma once
// What the entity filter asks of the symbol definitions: the member chain of the definition that a
// symbol insert uses, so that an attribute search can look into the members.
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

class TSymbolMembersPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TSymbolMembersPort() = default;
  // Reads the definition at the address in the store; true with the first member of its chain
  // (nil for an empty definition), false when the definition cannot be read. The members lie in
  // the same store and are linked by their next addresses.
  virtual bool ReadSymbolDefFirstMember(TRecordStore& store, TEntityAddress definition, TEntityAddress& first) = 0;
};

// The default reads the stored definition (symbol_defs.h); the filter's tests put in definitions
// of their own.
template <>
TSymbolMembersPort& DefaultPort<TSymbolMembersPort>();
inline TSymbolMembersPort& SymbolMembersPort() { return Port<TSymbolMembersPort>(); }
// nullptr restores the default.
inline void InstallSymbolMembersPort(TSymbolMembersPort* port) { InstallPort(port); }

}  // namespace kv
