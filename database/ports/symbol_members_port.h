#pragma once
// What the entity filter asks of the symbol definitions: the member chain of the definition that a
// symbol insert uses, so that an attribute search can look into the members.
#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;

class TSymbolMembersPort {
 public:
  virtual ~TSymbolMembersPort() = default;
  // Reads the definition at the address in the store; true with the first member of its chain
  // (nil for an empty definition), false when the definition cannot be read. The members lie in
  // the same store and are linked by their next addresses.
  virtual bool ReadSymbolDefFirstMember(TRecordStore& store, TEntityAddress definition, TEntityAddress& first) = 0;
};

// The default reads the stored definition (symbol_defs.h); the filter's tests put in definitions
// of their own.
TSymbolMembersPort& SymbolMembersPort();
// nullptr restores the default.
void InstallSymbolMembersPort(TSymbolMembersPort* port);

}  // namespace kv
