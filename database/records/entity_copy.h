#pragma once
// Copies of entities with their child chains (polygon holes, polyline vertices and voids, the
// profile of a surface of revolution, wall items, the two point chains of a wall dimension) and
// their attributes, added at the tail of a layer: what copy, paste and the commands that leave
// their originals use.
//
// A copy that cannot be made whole is not made at all: when a child chain, the attributes or the
// record cannot be copied, everything copied so far is freed and the layer is as it was (its chain
// ends, count and extents, and the last number given on it).
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

// The layer that a copy is added to, as the caller holds it: the caller writes the layer back
// after a successful copy.
struct TLayerAppend {
  TEntityAddress layer;
  TEntityAddress symbolSearchStart;  // where a symbol insert's definition is looked up
  std::int32_t count = 0;
  TVec3 min{}, max{};  // the layer's extents, kept when extend is set
  bool extend = false;
  TEntityAddress head, tail;  // the layer's entity chain
  bool link = true;           // the copy joins the chain
};

struct TLayerRecord;
// The append state of a layer of the drawing store as it stands: its chain, count and extents,
// the drawing's extents switch and the first symbol definition.
TLayerAppend LayerAppendOf(const TLayerRecord& layer);

// Adds a copy of the record (read from its own store) to the layer in the store: the record's
// style, user words, visibility level and overshoot; number 0; no selection sets; a wall
// dimension forgets its wall (WallLyr blank, its number 0). A reference drawing's copy is loaded
// afresh (TReferenceReloadPort). False when the layer append or any copy fails.
bool AddEntityWithChildrenIn(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy,
                             TLayerAppend& layer);
// The same with the attributes only when asked, and no reference drawing loaded for the copy.
bool AddEntityCopyIn(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy, TLayerAppend& layer,
                     bool withAttributes);

// Into the drawing store, at the tail of the current layer or of the record's own layer, which must
// be editable; the layer is written back on success. The attributes follow when asked.
bool AddEntityWithChildren(const TEntityRecord& record, TEntityRecord& copy, bool toCurrentLayer,
                           bool withAttributes);
bool AddEntityCopy(const TEntityRecord& record, TEntityRecord& copy, bool toCurrentLayer, bool withAttributes);

}  // namespace kv
