/*
 * Copies an entity to the end of a layer's chain, together with its child chains and, if asked,
 * its attributes. The record goes in first to obtain an address, the children are copied next, and
 * the record is then written a second time with the ends of its new chains. Meanwhile the layer's
 * ends, count and extents live in a TLayerAppend; a failure after the first step takes the copy
 * out and restores them. The functions ending in In hand that state back to their caller, while
 * the others read the layer, check that it may be edited and store it after success.
 */
#include "database/records/entity_copy.h"

#include <cstring>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/files.h"
#include "database/ports/seams.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"

namespace kv {
namespace {

// The child-chain ends of the copy start empty: the chains are copied afresh.
void ClearChildEnds(TEntityRecord& copy) {
  // The copy began as a plain assignment and still names the source's children. Left so, both
  // entities would share one chain, and undoing the copy would free the children of the source.
  switch (copy.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d:
      SetNilAddress(copy.firstHole);
      SetNilAddress(copy.lastHole);
      break;
    // A polyline holds vertices as well as sub-contours, hence the fall through.
    case TEntityType::polyline:
      SetNilAddress(copy.firstVoid);
      SetNilAddress(copy.lastVoid);
      [[fallthrough]];
    case TEntityType::revsurf:
      SetNilAddress(copy.firstVertex);
      SetNilAddress(copy.lastVertex);
      break;
    case TEntityType::wall:
      SetNilAddress(copy.firstItem);
      SetNilAddress(copy.lastItem);
      break;
    case TEntityType::wallDim:
      for (TEntityAddress* a : {&copy.firstSub1, &copy.lastSub1, &copy.firstSub2, &copy.lastSub2}) SetNilAddress(*a);
      // The copy dimensions no wall until the wall dimensioning gives it one.
      std::memset(copy.WallLyr, ' ', kLayerNameLength);
      copy.WallLyrIndex = 0;
      break;
    default: break;
  }
}

// The source may lie in another store than the copy. Mind the argument order: the hole and
// sub-contour calls take the target store first, the path and dimension calls the source first,
// and as both have the same type the compiler will not notice a swap. The first chain that fails
// stops the rest, and whatever was made by then stays named in copy for UndoCopy to free.
bool CopyChildren(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy) {
  TRecordStore& source = RecordStoreOf(record);
  switch (record.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: return CopyHoleChain(record.firstHole, copy.firstHole, copy.lastHole, store, source);
    case TEntityType::polyline:
      return CopyPathChain(record.firstVertex, record.lastVertex, copy.firstVertex, copy.lastVertex, source, store) &&
             CopySubContours(record.firstVoid, copy.firstVoid, copy.lastVoid, store, source);
    case TEntityType::revsurf:
      return CopyPathChain(record.firstVertex, record.lastVertex, copy.firstVertex, copy.lastVertex, source, store);
    case TEntityType::wall: return CopyWallItems(record, copy);
    case TEntityType::wallDim:
      return CopyWallDimSubChain(record.firstSub1, source, store, copy.firstSub1, copy.lastSub1) &&
             CopyWallDimSubChain(record.firstSub2, source, store, copy.firstSub2, copy.lastSub2);
    default: return true;
  }
}

// Frees what the copy holds in the store, directly rather than through the child-chain port: the
// chains were made here and nobody else knows them yet.
void FreeCopiedChildren(TRecordStore& store, TEntityRecord& copy) {
  // Chains that the copying did not get to still have the nil ends set by ClearChildEnds.
  switch (copy.type) {
    case TEntityType::polygon:
    case TEntityType::slab3d: DeleteHoleChain(copy); break;
    case TEntityType::polyline:
      FreePathChain(store, copy.firstVertex, copy.lastVertex);
      FreeSubContours(copy);
      break;
    case TEntityType::revsurf: FreePathChain(store, copy.firstVertex, copy.lastVertex); break;
    case TEntityType::wall: FreeWallItems(copy); break;
    case TEntityType::wallDim:
      FreeWallDimSubChain(store, copy.firstSub1, copy.lastSub1);
      FreeWallDimSubChain(store, copy.firstSub2, copy.lastSub2);
      break;
    default: break;
  }
  if (!IsNilAddress(copy.attrHead)) FreeAttributeChain(store, copy.attrHead, copy.attrTail);
}

// Takes a half-made copy out again, as deleting it would: the old tail ends the chain once more,
// the layer's ends, count and extents are what they were, and the numbers that copied wall items
// drew from the layer are given back.
void UndoCopy(TRecordStore& store, TEntityRecord& copy, TLayerAppend& layer, const TLayerAppend& before,
              std::int32_t lastNumberBefore) {
  // The children go first, while the copy's record still names them; its own slots are freed
  // further down.
  FreeCopiedChildren(store, copy);
  // The old tail may point at the copy, whose slots are about to be freed. A layer that was empty
  // has no tail to mend, and without linking the tail was not touched.
  if (layer.link && !IsNilAddress(before.tail)) SetStoredNext(store, before.tail, NoRecord());
  layer.head = before.head;
  layer.tail = before.tail;
  layer.count = before.count;
  layer.min = before.min;
  layer.max = before.max;
  FreeRecordChain(store, copy.addr);
  SetNilAddress(copy.addr);
  if (copy.type == TEntityType::wall) {
    TLayerRecord numbered;
    // If copying the items moved the number from 7 to 9, it goes back to 7 here. The layer is
    // written just when the number has changed.
    if (ReadLayer(layer.layer, numbered) && numbered.lastindex != lastNumberBefore) {
      numbered.lastindex = lastNumberBefore;
      WriteLayer(numbered);
    }
  }
}

bool AddCopy(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy, TLayerAppend& layer,
             bool withAttributes, bool reload) {
  TEntityStyle style;
  SaveEntityStyle(style, record);
  copy = record;
  ClearChildEnds(copy);
  // Taken before the record is added, since that call changes the ends, count and extents in
  // layer, and UndoCopy needs the earlier values.
  const TLayerAppend before = layer;
  // A failure here returns without UndoCopy, as no children have been copied yet.
  if (!AddEntityRecordIn(store, copy, style, layer.layer, layer.symbolSearchStart, layer.count, layer.min, layer.max,
                         layer.extend, layer.tail, layer.head, layer.link)) {
    return false;
  }
  // Wall items draw their numbers from the layer as they are copied.
  const std::int32_t lastNumberBefore = copy.type == TEntityType::wall ? GetLayerLastNumber(layer.layer) : 0;
  bool copied = CopyChildren(store, record, copy);
  if (copied && withAttributes && !IsNilAddress(record.attrHead)) {
    copied = CopyAttributeChainIn(record.attrHead, RecordStoreOf(record), store, copy.attrHead, copy.attrTail);
  }
  if (copied) {
    // The assignment above already brought these over; setting them again matters where
    // AddEntityRecordIn has changed them, so this has to stay after that call.
    copy.user0 = record.user0;
    copy.user1 = record.user1;
    copy.user2 = record.user2;
    copy.user3 = record.user3;
    copy.visLvl = record.visLvl;
    copy.ovrshut = record.ovrshut;
    copy.index = 0;
    // The copy of a reference drawing has no store loaded for it yet.
    if (copy.type == TEntityType::xref) copy.defAddr = TEntityAddress{0, 0};
    TExtentsBox box{layer.min, layer.max};
    // This second write stores the chain ends that came into being after the record was added. The
    // extents are grown in a separate box and taken over just when the write succeeds.
    copied = WriteEntityRecord(copy, layer.extend ? &box : nullptr, layer.symbolSearchStart);
    if (copied && layer.extend) {
      layer.min = box.min;
      layer.max = box.max;
    }
  }
  if (!copied) {
    UndoCopy(store, copy, layer, before, lastNumberBefore);
    return false;
  }
  // Comes last, when the copy is completely stored and can no longer be undone.
  if (reload && copy.type == TEntityType::xref) ReferenceReloadPort().ReloadReferenceDrawing(copy);
  return true;
}

bool AddCopyToLayer(const TEntityRecord& record, TEntityRecord& copy, bool toCurrentLayer, bool withAttributes,
                    bool reload) {
  // The layer is read from the store and changed there just by the final WriteLayer, apart from
  // the numbers that wall items draw. A copy that fails therefore leaves the stored ends and count
  // as they were.
  TLayerRecord layer;
  const bool read = toCurrentLayer ? ReadCurrentLayer(layer) : ReadLayer(record.layer, layer);
  if (!read || !IsLayerEditableFor(layer.addr)) return false;
  TRecordStore& store = DrawingStore();
  TLayerAppend append = LayerAppendOf(layer);
  if (!AddCopy(store, record, copy, append, withAttributes, reload)) return false;
  layer.cnt = append.count;
  layer.min = append.min;
  layer.max = append.max;
  layer.first = append.head;
  layer.last = append.tail;
  // Copied wall items have drawn numbers from the stored layer meanwhile.
  layer.lastindex = GetLayerLastNumber(layer.addr);
  WriteLayer(layer);
  return true;
}

}  // namespace

// Always takes the attributes along and reloads a copied reference drawing.
bool AddEntityWithChildrenIn(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy,
                             TLayerAppend& layer) {
  return AddCopy(store, record, copy, layer, true, true);
}

// Does not reload: a copied reference drawing keeps the cleared store address that AddCopy gives
// it.
bool AddEntityCopyIn(TRecordStore& store, const TEntityRecord& record, TEntityRecord& copy, TLayerAppend& layer,
                     bool withAttributes) {
  return AddCopy(store, record, copy, layer, withAttributes, false);
}

bool AddEntityWithChildren(const TEntityRecord& record, TEntityRecord& copy, bool toCurrentLayer,
                           bool withAttributes) {
  return AddCopyToLayer(record, copy, toCurrentLayer, withAttributes, true);
}

// Differs from AddEntityWithChildren just in leaving a reference drawing unloaded; the children
// are copied here too.
bool AddEntityCopy(const TEntityRecord& record, TEntityRecord& copy, bool toCurrentLayer, bool withAttributes) {
  return AddCopyToLayer(record, copy, toCurrentLayer, withAttributes, false);
}

// A snapshot: copying changes the append and not the layer, so the caller has to carry the results
// back, as AddCopyToLayer does. Extents grow just while the drawing's switch for them is on.
TLayerAppend LayerAppendOf(const TLayerRecord& layer) {
  TLayerAppend append;
  append.layer = layer.addr;
  append.symbolSearchStart = SymbolDefPort().FirstSymbolDef(DrawingStore());
  append.count = layer.cnt;
  append.min = layer.min;
  append.max = layer.max;
  append.extend = DrawingState().extentsSwitch;
  append.head = layer.first;
  append.tail = layer.last;
  append.link = true;
  return append;
}

}  // namespace kv
