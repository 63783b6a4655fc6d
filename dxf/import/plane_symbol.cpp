/*
 * Finds a free symbol definition name by counting up a number behind a prefix, and wraps one
 * entity into a new definition. The entity is stored first, because that yields the chain ends,
 * the count and the extents that the definition record then takes over. The marker attribute comes
 * last, and a failure undoes the steps before it.
 */
#include "dxf/import/plane_symbol.h"

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"

namespace kv {

namespace {
// Names are tried up to this number: the drawing holds far fewer definitions.
constexpr int kMaxPlaneSymbolNumber = 1000000;

TEntityAddress NoPlaneSymbolAddress() {
  TEntityAddress nil;
  SetNilAddress(nil);
  return nil;
}
}  // namespace

std::string FreeImportSymbolName(std::string_view prefix) {
  TSymbolDefRecord found;
  std::string name;
  // With prefix0 and prefix1 taken, the loop stops at prefix2, the first name the search does not
  // find.
  for (int n = 0; n < kMaxPlaneSymbolNumber; ++n) {
    name = std::string(prefix) + std::to_string(n);
    if (!FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), name, found)) break;
  }
  return name;
}

bool DefineImportPlaneSymbol(std::string_view name, TEntityRecord& member, std::string_view marker) {
  TEntityAddress head = NoPlaneSymbolAddress(), tail = NoPlaneSymbolAddress();
  std::int32_t count = 0;
  TVec3 min{}, max{};
  TEntityStyle style;
  SaveEntityStyle(style, member);
  // The member is stored on no layer from the start: a definition's members belong to none.
  if (!AddEntityRecordIn(DrawingStore(), member, style, NoPlaneSymbolAddress(), FirstSymbolDef(), count, min, max,
                         true, tail, head, true))
    return false;
  TSymbolDefRecord def;
  TEntityAddress address;
  if (!AddSymbolDef(address) || !ReadSymbolDef(def, address)) {
    // No definition refers to the stored member yet, so it is freed by itself.
    FreeEntity(member);
    return false;
  }
  def.name = TShortString(name);
  def.first = head;
  def.last = tail;
  def.min = min;
  def.max = max;
  def.cnt = count;
  TAttributeRecord a;
  InitAttribute(a, kAttrInteger);
  // A marker longer than an attribute name allows is cut here.
  a.name = TShortString(marker.substr(0, kAttributeNameMax));
  a.Int = 1;
  if (!AddAttribute(a, def.attrHead, def.attrTail) || !WriteSymbolDef(def)) {
    DeleteSymbolDef(def);
    return false;
  }
  return true;
}

}  // namespace kv
