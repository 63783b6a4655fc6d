#pragma once
// Symbol definitions carried between record stores: a drawing and the symbol and layer files it
// writes and reads. A copied definition takes its members, attributes, name, extents and count;
// the inserts among the members name their definitions, and are bound to the target list's ones
// by name after the copies, so a definition the target already has keeps the target's own.
#include <cstdint>
#include <vector>

#include "database/store/entity_address.h"
#include "database/symbols/symbol_defs.h"

namespace kv {

struct TRecordStore;

// A definition list of a store: its ends and count, as the store keeps them.
struct TSymbolDefList {
  TEntityAddress& head;
  TEntityAddress& tail;
  std::int16_t& count;
};

// Appends a copy of the definition (read from its own store) with its members and attributes to
// the target list. A copy that cannot be made whole is not made: what was appended is taken out
// again and the result is false. Without resolveInserts the copied inserts are left unbound, for a
// caller that binds them all afterwards.
bool CopySymbolDef(const TSymbolDefRecord& source, TSymbolDefRecord& copy, TRecordStore& target,
                   const TSymbolDefList& list, bool resolveInserts = true);

// Copies the definitions of the source list from `first` into the target list, skipping every one
// whose name the target has (its own stays; the info panel names it, messages 1407 and 1408).
// Copies into the drawing must be sound: every member is checked as the integrity check does, and a
// damaged one fails like a copy that could not be made. ok turns false at the first copy that
// fails, which ends the walk and takes every copy made so far out again: an import is whole or
// none. Afterwards the inserts among the members of the new copies are bound by name to the
// target's definitions. True when any definition was copied; imported (when given) gets the new
// copies' addresses, for a caller whose later step fails and takes them out again.
bool ImportSymbolDefs(TEntityAddress first, TRecordStore& source, TRecordStore& target, const TSymbolDefList& list,
                      bool& ok, std::vector<TEntityAddress>* imported = nullptr);

// Takes the definitions at the addresses out of the store's list, members and all.
void TakeOutSymbolDefs(const std::vector<TEntityAddress>& addresses, TRecordStore& store, const TSymbolDefList& list);

// The same into and out of the drawing's own definition list.
bool ImportSymbolDefsToDrawing(TEntityAddress first, TRecordStore& source, bool& ok,
                               std::vector<TEntityAddress>* imported = nullptr);
void TakeOutDrawingSymbolDefs(const std::vector<TEntityAddress>& addresses);

// Binds every insert without a definition address among the members of the store's definitions to
// the definition of its name in that store's list.
void RelinkInsertsInStore(TRecordStore& store, TEntityAddress head);

}  // namespace kv
