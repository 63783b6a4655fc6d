#pragma once
// The attributes of a reference-drawing entity (type 12) and what they mean: the referenced file's
// full name (VX-XREF), the name of its swap copy (SWAPNAME), the display override (XREF-HILITE,
// XREF-COLOR, XREF-LTYPE, XREF-SPACING), one XREF-LAYER per shown layer of the referenced drawing
// and the extents of those layers (XREF-MIN, XREF-MAX).
//
// The entity may live in the drawing or, nested, in the swap copy of another reference drawing:
// every operation works in the entity's own store and writes the entity back there.
#include <functional>
#include <string>
#include <string_view>

#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "display/ports/files.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

inline constexpr std::string_view kXrefFileAttribute = "VX-XREF";
inline constexpr std::string_view kXrefSwapAttribute = "SWAPNAME";
inline constexpr std::string_view kXrefHiliteAttribute = "XREF-HILITE";
inline constexpr std::string_view kXrefColourAttribute = "XREF-COLOR";
inline constexpr std::string_view kXrefLineTypeAttribute = "XREF-LTYPE";
inline constexpr std::string_view kXrefSpacingAttribute = "XREF-SPACING";
inline constexpr std::string_view kXrefLayerAttribute = "XREF-LAYER";
inline constexpr std::string_view kXrefMinAttribute = "XREF-MIN";
inline constexpr std::string_view kXrefMaxAttribute = "XREF-MAX";
// The longest full file name VX-XREF keeps, and the default line-type spacing of the override.
inline constexpr int kXrefFileNameMax = 80;
inline constexpr float kXrefDefaultSpacing = 384;

// The store the entity lives in.
TRecordStore& XrefOwnerStore(const TEntityRecord& xref);
// The store loaded for the entity, nullptr when none is (not loaded or refused).
TRecordStore* XrefStore(const TEntityRecord& xref);

bool FindXrefAttribute(const TEntityRecord& xref, std::string_view name, TAttributeRecord& attribute);
// The VX-XREF value; false when the entity has none.
bool XrefFileName(const TEntityRecord& xref, std::string& name);
// Appends the attribute to the entity's chain and writes the entity back; false when the store
// had no room.
bool AddXrefAttribute(TEntityRecord& xref, TAttributeRecord& attribute);
bool AddXrefString(TEntityRecord& xref, std::string_view name, std::string_view value);
bool AddXrefInteger(TEntityRecord& xref, std::string_view name, std::int16_t value);
bool AddXrefReal(TEntityRecord& xref, std::string_view name, float value);
// Sets the string attribute, adding it when missing.
bool SetXrefString(TEntityRecord& xref, std::string_view name, std::string_view value);
// Deletes every attribute of the name, writing the entity back after each.
void DeleteXrefAttributes(TEntityRecord& xref, std::string_view name);

// The override display: (off, 0, 0, 384) by default; without XREF-HILITE the rest is not read.
TXrefDisplayAttributes GetXrefDisplayAttrs(const TEntityRecord& xref);
// A layer name as XREF-LAYER holds it: its first 8 characters, trimmed and upper-cased.
std::string XrefLayerKey(std::string_view layerName);
bool XrefListsLayer(const TEntityRecord& xref, std::string_view layerName);
// One XREF-LAYER for every visible layer of the loaded store.
void ListVisibleXrefLayers(TEntityRecord& xref);
// Each layer record of the loaded store gets the extents of its own entities.
void UpdateXrefLayerExtents(const TEntityRecord& xref);
void UpdateStoreLayerExtents(TRecordStore& store);
// The joined extents of the listed, non-empty layers into XREF-MIN and XREF-MAX ((0, 0, 0) both
// when there is none).
void ComputeXrefExtents(TEntityRecord& xref);
// The joined extents of the visible layers of the loaded store, attributes untouched.
void XrefStoreExtents(const TEntityRecord& xref, TVec3& min, TVec3& max);
void VisibleLayerExtents(TRecordStore& store, TVec3& min, TVec3& max);

// The layers of a store in list order; stops when visit answers false. Bounded by the store's slot
// count.
struct TLayerRecord;
void WalkStoreLayers(TRecordStore& store, const std::function<bool(TLayerRecord&)>& visit);
// The entities of a layer's chain in the store; stops when visit answers false.
void WalkLayerEntities(TRecordStore& store, const TLayerRecord& layer, const std::function<bool(TEntityRecord&)>& visit);
// The same walk reading only the reference drawings (and the texts, whose reading looks up their
// fonts, as the whole walk did): the rest are passed over by their stored type, unread.
void WalkLayerReferences(TRecordStore& store, const TLayerRecord& layer, const std::function<bool(TEntityRecord&)>& visit);

}  // namespace kv
