#pragma once
// Symbol definitions made from entities of the drawing: the entities are copied, about a base
// point, into the definition's member chain, and a definition of the same name is replaced.
#include <cstdint>
#include <string_view>

#include "database/symbols/symbol_defs.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

struct TDefineSymbolOptions {
  bool deleteSources = false;      // the sources go (wall dimensions among them too)
  bool eraseSources = false;       // with updateDisplay: a source is erased, not redrawn plain
  bool updateDisplay = false;      // with deleteSources: the highlight of each source is taken off
  bool setExtents = false;         // min and max from the copies
  bool replaceAttributes = false;  // a redefined symbol loses its old attributes
  bool journal = true;             // one undo step, the deleted sources journalled in it
};

// Defines `name` (or defines it anew) from the filter's entities, moved by minus the base point.
// Wall dimensions are never members; a reference drawing gives the entities of the layers it
// shows, placed by its matrix (its definitions imported, the drawing's own names kept).
//
// Nothing changes unless every copy succeeds: the copies are made first, and only then are the old
// members (and attributes) of a definition of that name and, with deleteSources, the sources
// deleted. False, with the drawing as it was, when the sources use the symbol itself (directly or
// nested), or when a copy or the new definition does not fit.
bool DefineSymbolFromEntities(TSymbolDefRecord& def, TEntityFilter& filter, const TVec3& base,
                              std::string_view name, const TDefineSymbolOptions& options);

// A chain of entities that no layer or definition took: freed, children and all.
void FreeLayerChain(TEntityAddress first, TEntityAddress last);

}  // namespace kv
