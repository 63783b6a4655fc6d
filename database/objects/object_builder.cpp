/*
 * Reads a record at a store address and turns it into an object: each Create function fills a
 * record, returns null if the read fails, then loads the record into a new object. Entities and
 * attributes take their class from the type code in the record, so the read has to come before the
 * object is made. RecordKindName maps record kinds to display names.
 */
#include "database/objects/object_builder.h"

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/symbols/symbol_defs.h"

namespace kv {

std::unique_ptr<TEntity> CreateEntityObject(TEntityAddress address) {
  auto record = std::make_unique<TEntityRecord>();  // large: kept off the stack
  if (!ReadEntity(*record, address)) return nullptr;
  auto object = NewEntityObject(static_cast<int>(record->type));
  // NewEntityObject gives null for a code without a class, such as 12, and that null is passed on.
  if (object) object->LoadFromRecord(*record);
  return object;
}

std::unique_ptr<TLayer> CreateLayerObject(TEntityAddress address) {
  TLayerRecord record;
  if (!ReadLayer(address, record)) return nullptr;
  auto object = std::make_unique<TLayer>();
  object->LoadFromRecord(record);
  return object;
}

std::unique_ptr<TSymbolDef> CreateSymbolDefObject(TEntityAddress address) {
  TSymbolDefRecord record;
  if (!ReadSymbolDef(record, address)) return nullptr;
  auto object = std::make_unique<TSymbolDef>();
  object->LoadSymbolDef(record);
  return object;
}

std::unique_ptr<TAttribut> CreateAttributeObject(TEntityAddress address) {
  TAttributeRecord record;
  if (!ReadAttribute(record, address)) return nullptr;
  auto object = NewAttributeObject(record.typ);
  if (object) object->LoadFromRecord(record);
  return object;
}

std::string_view RecordKindName(int kind) {
  switch (kind) {
    case kKindDrawing: return "Drawing";
    case kKindAttribute: return "Attribut";
    case kKindSymbolDef: return "TSymbolDef";
    case kKindSymbolGroup:
    case kKindLayerGroup: return "SymbolDefList";
    case kKindLayer: return "TLayer";
    default: return EntityClassName(kind);
  }
}

}  // namespace kv
