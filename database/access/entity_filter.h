#pragma once
// The entity filter: the cursor with which commands, the display, the object snap, macros and the
// automation server walk the entities of a drawing. A caller initialises a filter, narrows it with
// the setters and asks for the first and the following entity addresses:
//
//   TEntityFilter f;
//   InitEntityFilter(f);
//   FilterAllowType(f, 1);
//   TEntityRecord r;
//   for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) ...
//
// NextFilteredEntity takes the next link and the layer from the caller's copy of the record last
// returned, so the caller may change or delete the stored entity before asking for the next one;
// in a selection-set walk the set's cursor steps over a bucket freed under it.
//
// A candidate record is read only when a restriction needs it; an unrestricted walk follows the
// links alone. Every walk ends after as many candidates and layers as the store has slots, so a
// link cycle in a damaged file cannot hold it.
//
// Macros keep a filter as a 158-byte image followed by a buffer of 36 polygon points (432 bytes).
// An image is taken in only when every field makes sense (ReadFilterImage); the two pointers it
// once held (the store and the point buffer) are never taken from it and are written as 0.
#include <cstdint>
#include <string_view>

#include "database/selection/selection_sets.h"
#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;

inline constexpr int kFilterImageSize = 158;
inline constexpr int kMaxFilterPolygonPoints = 36;
inline constexpr int kFilterPointBufferSize = kMaxFilterPolygonPoints * 12;  // 432
inline constexpr int kFilterAttributeNameMax = 12;
inline constexpr int kFilterTypeCount = 38;  // type codes 0..37

// Scopes: the units digit of the scope word.
inline constexpr int kFilterScopeLayer = 0;         // the filter's layer
inline constexpr int kFilterScopeVisibleLayers = 1; // every visible layer, in list order
inline constexpr int kFilterScopeAllLayers = 2;     // every layer, closing each layer's group
inline constexpr int kFilterScopeChain = 3;         // the chain from the chain start
inline constexpr int kFilterScopeSelectionSet = 4;  // the members of a selection set
// Layer-permission modes: the tens digit.
inline constexpr int kFilterLayersAny = 0;
inline constexpr int kFilterLayersLocked = 1;    // only layers the user may not edit
inline constexpr int kFilterLayersEditable = 2;  // only layers the user may edit

// Chain errors of the walk's self-check (trace channel 20).
inline constexpr std::int16_t kFilterErrorBackLink = 220;
inline constexpr std::int16_t kFilterErrorLayer = 221;
inline constexpr std::int16_t kFilterErrorCandidate = 222;
inline constexpr std::int16_t kFilterErrorNext = 223;

struct TEntityFilter {
  TRecordStore* store = nullptr;  // the store walked
  std::int16_t scope = 0;         // units digit: what is walked; tens digit: layer permissions
  TEntityAddress chainStart{0, 0};
  std::int16_t setNumber = 0;
  TSelectionCursor setCursor{TEntityAddress{0, 0}};
  bool windowFlag = false;
  TVec3 windowMin{}, windowMax{};  // x and y ordered; z not tested
  bool stopAtLayerEnd = false;
  TEntityAddress layerLastEntity{0, 0};  // the layer's last entity when the walk entered it
  TEntityAddress layer{0, 0};            // the one layer of scope 0
  bool typeFlag = false;
  std::uint8_t allowedTypes[kFilterTypeCount] = {};
  bool groupFlag = false;
  bool singleFlag = false;
  bool skipMarked = false;
  bool attributeFlag = false;
  TShortString attributeName;  // at most 12 characters
  bool polygonFlag = false;
  std::int16_t polygonCount = 0;
  TVec3 polygonReference{}, polygonBound{};  // from NormalisePolygon
  TVec3* polygonPoints = nullptr;            // the caller's points, normalised in place
  bool crossing = false;
  bool editableOnly = false;
  bool zRangeFlag = false;
  float zMin = 0, zMax = 0;
  // In memory only: candidates and layers met since the first, for the walk's bound.
  std::int32_t walked = 0;
};

// ---- Setters -----------------------------------------------------------------------------------

// Every field zero, the drawing store, scope 0 on the current layer.
void InitEntityFilter(TEntityFilter& filter);
// InitEntityFilter; when commands extend to all layers, scope 1 with the editable-only flag.
void InitEntityFilterAllLayers(TEntityFilter& filter);
// Word 0 also takes the current layer as the filter's layer.
void SetFilterScope(TEntityFilter& filter, std::int16_t word);
void SetFilterLayer(TEntityFilter& filter, TEntityAddress layer);
void SetFilterSelectionSet(TEntityFilter& filter, std::int16_t n);
void SetFilterChain(TEntityFilter& filter, TEntityAddress first);
// The item chain of a wall; an empty chain for any other type.
void SetFilterWallItems(TEntityFilter& filter, const TEntityRecord& record);
// The record's group, from its first entity to the one with the group-end flag.
void SetFilterGroup(TEntityFilter& filter, const TEntityRecord& record);
// The record alone.
void SetFilterSingle(TEntityFilter& filter, const TEntityRecord& record);
void SetFilterEditableOnly(TEntityFilter& filter);
void SetFilterSkipMarked(TEntityFilter& filter);
void SetFilterStopAtLayerEnd(TEntityFilter& filter);
void SetFilterWindow(TEntityFilter& filter, const TVec3& a, const TVec3& b);
// The points (at most 36 are used) are made counter-clockwise from their lowest point in place
// and stay the caller's.
void SetFilterPolygon(TEntityFilter& filter, TVec3* points, std::int16_t count);
void SetFilterCrossing(TEntityFilter& filter);
// Codes outside 0..37 allow nothing (but still switch the type test on).
void FilterAllowType(TEntityFilter& filter, int type);
void SetFilterAttributeName(TEntityFilter& filter, std::string_view name);
void SetFilterZRange(TEntityFilter& filter, float zMin, float zMax);
int FilterScope(const TEntityFilter& filter);
int FilterLayerMode(const TEntityFilter& filter);

// ---- Walking -----------------------------------------------------------------------------------

TEntityAddress FirstFilteredEntity(TEntityFilter& filter);
// A step changes only the walk's place in the filter: walked, layerLastEntity and setCursor (a
// macro's walk writes the image back only when one it shows moved).
TEntityAddress NextFilteredEntity(const TEntityRecord& record, TEntityFilter& filter);
// The same walk handing over the entities themselves: each candidate is read once, into the
// record, which holds the entity found when the answer is true (and is the caller's copy that the
// next step goes on from). For walks that visit whole records anyway, as the picks do.
bool FirstFilteredRecord(TEntityFilter& filter, TEntityRecord& record);
bool NextFilteredRecord(TEntityRecord& record, TEntityFilter& filter);
// None of stop-at-layer-end, window, polygon, attribute, type, group, single, z range and
// skip-marked is set.
bool IsSimpleFilter(const TEntityFilter& filter);
// The tests that need only the record (for candidates found elsewhere): in scope 0 the record's
// layer; the type, the stored mark and the z range.
bool EntityPassesFilter(const TEntityRecord& record, const TEntityFilter& filter);
// The tests a walk makes of a candidate it has read (mark, type, z range, attribute, window and
// polygon), for candidates found elsewhere in the walk's own order.
bool PassesFilterReadTests(const TEntityRecord& record, TEntityFilter& filter);
// Sets the group-end flag on the last entity of every layer, unless group closing is suppressed.
void CloseAllLayerGroups();
// The object snap suppresses group closing around its own walk.
void SetGroupClosingSuppressed(bool on);
bool IsGroupClosingSuppressed();

// Whether commands extend to all layers: the drawing setting of that name (TDrawingSettings), so
// it is saved and loaded with the drawing.
void SetCommandsOnAllLayers(bool on);
bool CommandsOnAllLayers();

// ---- Images ------------------------------------------------------------------------------------

// Takes a filter in from its image and point buffer when every field makes sense: the scope word
// not negative with a units digit 0..4, a set number 0..15, a polygon count 0..36, an attribute
// name of at most 12 characters, and every address (chain start, set cursor, layer last entity,
// layer) valid or nil. Otherwise false, and the filter is not changed. The store becomes
// DrawingStore and the polygon points are decoded into pointBuffer, which the filter then uses.
bool ReadFilterImage(const std::uint8_t (&image)[kFilterImageSize],
                     const std::uint8_t (&points)[kFilterPointBufferSize], TEntityFilter& filter,
                     TVec3 (&pointBuffer)[kMaxFilterPolygonPoints]);
// The filter's image, both pointers written as 0; the point buffer is written only while the
// polygon flag is set (and then only the points the filter holds).
void WriteFilterImage(const TEntityFilter& filter, std::uint8_t (&image)[kFilterImageSize],
                      std::uint8_t (&points)[kFilterPointBufferSize]);

}  // namespace kv
