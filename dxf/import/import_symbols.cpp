/*
 * Gathers entities on a layer record of their own, makes a symbol definition from them and
 * disposes of what is left. The calls run open, define, close; defining leaves the scratch layer
 * open whether it succeeds or not, so a close must follow each successful open. Opening and
 * closing share the depth counter in the convert state.
 */
#include "dxf/import/import_symbols.h"

#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/attributes.h"
#include "database/store/record_store.h"
#include "dxf/import/entity_convert.h"
#include "symbols/library/symbol_define.h"

namespace kv {

// FreeImportSymbolName is defined with the plane symbols (plane_symbol.cpp), bounded there.

bool OpenImportScratch(TLayerRecord& scratch) {
  // A failed open leaves the depth alone, so it must not be paired with a close, which would count
  // down an outer layer's.
  if (!CreateLayerRecord(scratch)) return false;
  // Scratch layers nest: a block inside a block opens its own while the outer one is open.
  ++DxfConvertState().scratchDepth;
  return true;
}

bool DefineImportSymbol(std::string_view name, TLayerRecord& scratch, std::string_view marker,
                        TSymbolDefRecord& def) {
  TLayerRecord layer;
  if (!ReadLayer(scratch.addr, layer) || IsNilAddress(layer.first)) return false;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  TDefineSymbolOptions options;
  options.setExtents = true;
  options.replaceAttributes = true;
  options.journal = false;
  if (!DefineSymbolFromEntities(def, filter, TVec3{}, name, options)) return false;
  // A marker that cannot be added does not fail the definition: the read at the end decides the
  // result.
  if (!marker.empty() && ReadSymbolDef(def, def.addr)) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString(marker.substr(0, kAttributeNameMax));
    a.Int = 1;
    if (AddAttribute(a, def.attrHead, def.attrTail)) WriteSymbolDef(def);
  }
  return ReadSymbolDef(def, def.addr);
}

void CloseImportScratch(TLayerRecord& scratch) {
  TLayerRecord layer;
  if (ReadLayer(scratch.addr, layer)) {
    // Addresses are collected before anything is deleted, because the walk needs the next links
    // intact. The limit ends it on a chain that loops.
    std::vector<TEntityAddress> left;
    const std::int32_t limit = StoreWalkLimit(DrawingStore());
    TEntityRecord r;
    for (TEntityAddress at = layer.first; static_cast<std::int32_t>(left.size()) < limit && ReadEntity(r, at);
         at = r.next) {
      left.push_back(at);
      if (SameAddress(at, layer.last)) break;
    }
    for (TEntityAddress at : left)
      if (ReadEntity(r, at)) DeleteEntity(r);
    ReadLayer(scratch.addr, layer);
    FreeLayerRecord(layer);
  } else if (!IsNilAddress(scratch.addr)) {
    FreeLayerRecord(scratch);
  }
  SetNilAddress(scratch.addr);
  if (DxfConvertState().scratchDepth > 0) --DxfConvertState().scratchDepth;
}

}  // namespace kv
