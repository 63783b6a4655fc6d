#pragma once
// Identifying elements: mode 1119 picks the element under a point, highlights it and hands it to
// the mode that shows its data by kind (1122 the element data of walls, openings, junctions and
// building polylines, 1121 texts, 1120 everything else), whose keys adopt its properties as the
// current settings. A point given in a showing mode picks the next element at once.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kElementDataMode = 1119;
inline constexpr std::int16_t kIdentifyElementMode = 1120;
inline constexpr std::int16_t kIdentifyTextMode = 1121;
inline constexpr std::int16_t kElementSheetMode = 1122;
inline constexpr std::int16_t kChooseSelectionSetMode = 1126;
inline constexpr std::int16_t kIdentifyMenuNumber = 240;
// The selection set that holds the element of 1122 alone while it is shown.
inline constexpr int kElementSheetSet = 12;
// The automation event of a clicked element.
inline constexpr std::int16_t kElementClickedEvent = 133;

// The element nearest to the point on every layer; of a wall, the nearest of its openings and
// junctions when one lies within the aperture; of a polyline, its hole that lies nearer to the
// point than its outline. False when nothing lies near enough.
bool PickElement(TEntityRecord& record, const TVec3& point);

// The element handed to modes 1120 and 1121 in their block: its address, from which they read it
// afresh (it is the stored element, unchanged since the pick).
void PutIdentifiedElement(const TEntityRecord& element, std::uint8_t (&record)[kMode1120RecordSize]);
bool ReadIdentifiedElement(const std::uint8_t (&record)[kMode1120RecordSize], TEntityRecord& element);

void RegisterIdentifyModes();

}  // namespace kv
