#pragma once
// What the import builds symbol definitions from: a scratch layer record outside the drawing's
// layer list, on which the converters store the entities of a block, a tilted polyline or a
// hatch's paths. The definition takes copies of them as its members; whatever stays on the scratch
// layer is deleted with it, so the drawing keeps no record that no layer or definition reaches.
#include <string>
#include <string_view>

#include "database/layers/layers.h"
#include "database/symbols/symbol_defs.h"
#include "dxf/import/plane_symbol.h"

namespace kv {

// FreeImportSymbolName (the first free prefix + n) is plane_symbol.h's.
// Creates the scratch layer record; while it is open, stored entities are not journalled (they
// never reach the drawing as they are). False when the store has no room.
bool OpenImportScratch(TLayerRecord& scratch);
// Defines the name from every entity on the scratch layer; with a marker name the definition
// carries that integer attribute = 1. The entities stay on the scratch layer. False when the
// layer holds nothing or the definition cannot be made.
bool DefineImportSymbol(std::string_view name, TLayerRecord& scratch, std::string_view marker,
                        TSymbolDefRecord& def);
// Deletes every entity left on the scratch layer (children and attributes with it), frees the
// record and journals again as before.
void CloseImportScratch(TLayerRecord& scratch);

}  // namespace kv
