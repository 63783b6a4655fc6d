#pragma once
// Turns the reader's entity records into drawing entities: the dispatcher by kind, the set-up and
// storing every converted entity shares, and the converters of lines, points, circles, arcs,
// ellipses, splines, 3D faces and filled triangles. What the drawing has no counterpart for is kept
// in VX_ attributes on the stored entity. Kinds without a converter here are skipped.
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// What the converters leave for the driver: every entity stored by them (the driver's selection set
// needs them), and the offset every stored entity is moved by (non-zero only inside a block).
struct TDxfConvertState {
  TVec3 blockOffset{};
  std::vector<TAttributeRecord> pendingAttributes;
  // With this set, every stored entity also joins the selection set.
  int joinSet = 0;
  std::int64_t stored = 0;
  // Entities left out because a real of theirs is not one the drawing stores (IsStorableReal).
  std::int64_t refusedReals = 0;
  // Open scratch layers (symbol definitions in the making): their entities are not journalled.
  int scratchDepth = 0;
  TEntityAddress lastStored;
};
TDxfConvertState& DxfConvertState();

// nested: 1 inside a block. False for a kind that gives nothing.
bool ConvertDxfEntity(const dxfin::TDxfEntityRecord& record, TEntityRecord& entity, TEntityAddress layer, int nested,
                      float lineTypeFactor, std::int16_t lineType);
bool InitEntityForDxfKind(TEntityRecord& entity, std::int16_t kind, std::int16_t colour, float lineTypeFactor,
                          std::int16_t lineType, TEntityAddress layer);
// An entity with a real the drawing cannot store is left out (counted; the first one of an import
// shows message 7046 on the info line); every other one gets its colour through the colour map, the pending attributes
// attached, the block offset applied, the creation journalled. False when the entity is left out
// or the drawing refuses it.
inline constexpr std::int16_t kDxfUnstorableRealMessage = Msg(7046);
bool StoreImportedEntity(TEntityRecord& entity);

void AddImportAttribute(std::string_view name, std::int16_t value);
void AddImportAttribute(std::string_view name, float value);
void AddImportAttribute(std::string_view name, const TVec3& value);
void AddImportStringAttribute(std::string_view name, std::string_view value);

}  // namespace kv
