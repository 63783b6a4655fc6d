/*
 * Keeps the settings of a reference drawing as a chain of attribute records on its entity, and
 * derives its layer list and extents from the drawing loaded for it. Two stores are in play: the
 * owner store holds the entity and its attributes, the loaded store holds the referenced layers
 * and their entities. Additions pass through AddXrefAttribute, which also writes the entity back,
 * and the extents are built on the layer and entity walks. ListVisibleXrefLayers or other
 * XREF-LAYER additions must come before ComputeXrefExtents, which counts listed layers only.
 */
#include "files/xref/xref_attributes.h"

#include <algorithm>
#include <cctype>

#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"

namespace kv {

TRecordStore& XrefOwnerStore(const TEntityRecord& xref) { return RecordStoreOf(xref); }

TRecordStore* XrefStore(const TEntityRecord& xref) { return LoadedReferenceStore(xref); }

bool FindXrefAttribute(const TEntityRecord& xref, std::string_view name, TAttributeRecord& attribute) {
  // The search starts from attrHead of the record in hand, so a copy of the entity read before its
  // chain changed may start from an outdated head.
  return FindAttributeIn(XrefOwnerStore(xref), xref.attrHead, name, attribute);
}

bool XrefFileName(const TEntityRecord& xref, std::string& name) {
  TAttributeRecord attribute;
  // An attribute of another type counts as missing, and name is then left untouched.
  if (!FindXrefAttribute(xref, kXrefFileAttribute, attribute) || attribute.typ != kAttrString) return false;
  name = std::string(attribute.str.View());
  return true;
}

bool AddXrefAttribute(TEntityRecord& xref, TAttributeRecord& attribute) {
  if (!AddAttributeIn(attribute, XrefOwnerStore(xref), xref.attrHead, xref.attrTail)) return false;
  // The ends of the attribute chain are kept in the entity record; without this write the stored
  // entity would not know of a chain that has just begun or grown.
  WriteEntityRecord(xref);
  return true;
}

bool AddXrefString(TEntityRecord& xref, std::string_view name, std::string_view value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString(name);
  // A longer value is cut to kAttributeStringMax without notice; the result still reports success.
  a.str = TShortString(value.substr(0, kAttributeStringMax));
  return AddXrefAttribute(xref, a);
}

bool AddXrefInteger(TEntityRecord& xref, std::string_view name, std::int16_t value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrInteger);
  a.name = TShortString(name);
  a.Int = value;
  return AddXrefAttribute(xref, a);
}

bool AddXrefReal(TEntityRecord& xref, std::string_view name, float value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrReal);
  a.name = TShortString(name);
  a.rl = value;
  return AddXrefAttribute(xref, a);
}

bool SetXrefString(TEntityRecord& xref, std::string_view name, std::string_view value) {
  TAttributeRecord a;
  if (!FindXrefAttribute(xref, name, a)) return AddXrefString(xref, name, value);
  a.str = TShortString(value.substr(0, kAttributeStringMax));
  // Only the text of the first match changes and the chain keeps its links, so the entity itself
  // is not written here.
  return WriteAttribute(a);
}

void DeleteXrefAttributes(TEntityRecord& xref, std::string_view name) {
  // Each deletion shortens the chain, so the walk is bounded by the store's slots as any walk is.
  const std::int32_t limit = StoreWalkLimit(XrefOwnerStore(xref));
  TAttributeRecord a;
  // Each round searches afresh from the head, since the record found last is gone. With three
  // attributes of the name, three rounds delete and the fourth search ends the loop.
  for (std::int32_t i = 0; i < limit && FindXrefAttribute(xref, name, a); ++i) {
    DeleteAttribute(a, xref.attrHead, xref.attrTail);
    // A deletion can move the head or tail of the chain, so the stored entity has to follow before
    // the next round.
    WriteEntityRecord(xref);
  }
}

TXrefDisplayAttributes GetXrefDisplayAttrs(const TEntityRecord& xref) {
  TXrefDisplayAttributes result;
  result.spacing = kXrefDefaultSpacing;
  TAttributeRecord a;
  if (!FindXrefAttribute(xref, kXrefHiliteAttribute, a)) return result;
  // Only the lowest bit counts: 3 gives 1 and 2 gives 0. A value of 0 still lets the overrides
  // below be read, as it is the attribute's presence that matters.
  result.hilite = static_cast<std::uint8_t>(a.Int & 1);
  if (FindXrefAttribute(xref, kXrefColourAttribute, a)) result.colour = a.Int;
  if (FindXrefAttribute(xref, kXrefLineTypeAttribute, a)) result.lineType = a.Int;
  if (FindXrefAttribute(xref, kXrefSpacingAttribute, a)) result.spacing = a.rl;
  return result;
}

std::string XrefLayerKey(std::string_view layerName) {
  // The cut comes before the trimming, so leading blanks use up places: "  walls north" is cut to
  // "  walls " and ends as "WALLS".
  std::string key(layerName.substr(0, kLayerNameSize));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\0')) key.pop_back();
  std::size_t start = 0;
  while (start < key.size() && key[start] == ' ') ++start;
  key.erase(0, start);
  // The cast to unsigned char is needed because toupper is undefined for the negative values that
  // characters above 127 can have.
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool XrefListsLayer(const TEntityRecord& xref, std::string_view layerName) {
  const std::string key = XrefLayerKey(layerName);
  TRecordStore& store = XrefOwnerStore(xref);
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = xref.attrHead;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TAttributeRecord a;
    if (!ReadAttributeIn(a, store, at)) return false;
    // Only the name asked for is turned into a key; the stored value is compared as it stands, so
    // an entry must have been added in the form XrefLayerKey gives to be found.
    if (a.typ == kAttrString && SameAttributeName(a.name.View(), kXrefLayerAttribute) && a.str.View() == key) {
      return true;
    }
    at = a.next;
  }
  return false;
}

void WalkStoreLayers(TRecordStore& store, const std::function<bool(TLayerRecord&)>& visit) {
  // For the open drawing the head of the layer list is taken from the drawing state; for other
  // stores it is looked up in the store.
  TEntityAddress at = &store == &DrawingStore() ? DrawingState().firstLayer : FirstLayerOfStore(store);
  const std::int32_t limit = StoreWalkLimit(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayerIn(store, at, layer)) return;
    // Taken before the visit, because the visitor gets the record by reference and may change it.
    const TEntityAddress next = layer.next;
    if (!visit(layer)) return;
    at = next;
  }
}

void WalkLayerEntities(TRecordStore& store, const TLayerRecord& layer,
                       const std::function<bool(TEntityRecord&)>& visit) {
  TEntityAddress at = layer.first;
  const std::int32_t limit = StoreWalkLimit(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    // The link is read from the store and not from the entity, so an entity that cannot be read is
    // skipped and the walk still goes on. A layer that cannot be read ends WalkStoreLayers
    // instead.
    const TEntityAddress next = GetStoredNext(store, at);
    TEntityRecord entity;
    if (ReadEntityFrom(entity, at, store) && !visit(entity)) return;
    at = next;
  }
}

void WalkLayerReferences(TRecordStore& store, const TLayerRecord& layer,
                         const std::function<bool(TEntityRecord&)>& visit) {
  TEntityAddress at = layer.first;
  const std::int32_t limit = StoreWalkLimit(store);
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    const TEntityAddress next = GetStoredNext(store, at);
    const int type = StoredEntityType(store, at);
    if (type == static_cast<int>(TEntityType::xref) || type == static_cast<int>(TEntityType::chars)) {
      TEntityRecord entity;
      if (ReadEntityFrom(entity, at, store) && !visit(entity)) return;
    }
    at = next;
  }
}

void ListVisibleXrefLayers(TEntityRecord& xref) {
  TRecordStore* store = XrefStore(xref);
  if (!store) return;
  WalkStoreLayers(*store, [&](TLayerRecord& layer) {
    // Nothing here looks for keys already listed, so a second call on the same entity adds the
    // layers again.
    if (layer.Visible) AddXrefString(xref, kXrefLayerAttribute, XrefLayerKey(std::string_view(layer.name, kLayerNameSize)));
    return true;
  });
}

void UpdateStoreLayerExtents(TRecordStore& store) {
  WalkStoreLayers(store, [&](TLayerRecord& layer) {
    TExtentsAccumulator box;
    WalkLayerEntities(store, layer, [&](TEntityRecord& entity) {
      ExtentsAccumulator(entity, box);
      return true;
    });
    // A layer without entities gets the box the accumulator starts with; ComputeXrefExtents
    // therefore passes over layers whose cnt is 0.
    layer.min = box.min;
    layer.max = box.max;
    WriteLayerIn(store, layer);
    return true;
  });
}

void UpdateXrefLayerExtents(const TEntityRecord& xref) {
  if (TRecordStore* store = XrefStore(xref)) UpdateStoreLayerExtents(*store);
}

namespace {
namespace xref_attributes {

// The first layer sets the box instead of joining it, which keeps the caller's zero start out of
// the result: layers spanning x 5 to 9 and 12 to 20 give 5 to 20, not 0 to 20.
void Widen(bool& first, const TLayerRecord& layer, TVec3& min, TVec3& max) {
  if (first) {
    min = layer.min;
    max = layer.max;
    first = false;
    return;
  }
  min = {std::min(min.x, layer.min.x), std::min(min.y, layer.min.y), std::min(min.z, layer.min.z)};
  max = {std::max(max.x, layer.max.x), std::max(max.y, layer.max.y), std::max(max.z, layer.max.z)};
}

}  // namespace xref_attributes
}  // namespace

void ComputeXrefExtents(TEntityRecord& xref) {
  // Must come first: the walk below joins the extents held in the layer records, which this call
  // brings up to date.
  UpdateXrefLayerExtents(xref);
  TVec3 min{}, max{};
  bool first = true;
  if (TRecordStore* store = XrefStore(xref)) {
    WalkStoreLayers(*store, [&](TLayerRecord& layer) {
      if (layer.cnt > 0 && XrefListsLayer(xref, std::string_view(layer.name, kLayerNameSize))) {
        xref_attributes::Widen(first, layer, min, max);
      }
      return true;
    });
  }
  // The old pair goes before the new one is added, or every call would leave one more pair in the
  // chain.
  DeleteXrefAttributes(xref, kXrefMinAttribute);
  DeleteXrefAttributes(xref, kXrefMaxAttribute);
  for (const auto& [name, value] : {std::pair{kXrefMinAttribute, min}, std::pair{kXrefMaxAttribute, max}}) {
    TAttributeRecord a;
    InitAttribute(a, kAttrPoint);
    a.name = TShortString(name);
    a.Pnt = value;
    if (!AddXrefAttribute(xref, a)) return;
  }
  // The drawing's own entity: its layer's extents take the new box in, so that a zoom to the
  // whole drawing finds it.
  if (&XrefOwnerStore(xref) == &DrawingStore()) StoreEntity(xref, false, true, true);
}

// Joins the extents as the layer records hold them, without measuring entities, so the result is
// only as current as those records.
void VisibleLayerExtents(TRecordStore& store, TVec3& min, TVec3& max) {
  min = max = TVec3{};
  bool first = true;
  WalkStoreLayers(store, [&](TLayerRecord& layer) {
    if (layer.Visible) xref_attributes::Widen(first, layer, min, max);
    return true;
  });
}

void XrefStoreExtents(const TEntityRecord& xref, TVec3& min, TVec3& max) {
  // Both stay at (0, 0, 0) when no store is loaded, the same answer as for a store without visible
  // layers.
  min = max = TVec3{};
  if (TRecordStore* store = XrefStore(xref)) VisibleLayerExtents(*store, min, max);
}

}  // namespace kv
