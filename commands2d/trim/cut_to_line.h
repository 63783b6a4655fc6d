#pragma once
// Cutting many entities at once against one straight cutting line (mode 546, F4 of the modify
// menu). The cutting line is given by two points or picked (a line or 3D line), then a side point,
// then selections: every selected line, circle and arc that reaches the cutting line loses its part
// on the side of the side point, and lines and arcs wholly on the other side are lengthened up to
// it. Selections repeat against the same cutting line until F8 asks for a new one; each run is one
// undo step, and a break keeps what was cut.
//
// A circle becomes an arc that keeps its identity. An arc cut twice with its middle on the side of
// the side point is split: the second piece is a copy placed right behind it, in sets 12 and 14. A
// copy the layer refuses leaves the arc as it was and is reported once after the count.
//
// Arcs follow the drawing's arc cut method (ArcCutMethod): 0 and 1 go by the end or crossing
// nearest the point the selection returned, 2 and 3 by the sides the arc's ends lie on.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kCutToLineMode = 546;
inline constexpr std::int16_t kCutToLineLabel = Msg(3644);
// Sets of one run: the entities cut so far (each is cut once) and the second pieces of splits.
inline constexpr std::int16_t kCutDoneSet = 15;
inline constexpr std::int16_t kCutPiecesSet = 14;
inline constexpr std::int16_t kCutSplitSet = 12;

// One change of a cut: an end that moves (a line's point, an arc's angle).
struct TCutChange {
  std::uint8_t valid = 0;
  TEntityRecord entity;
  std::uint8_t exact = 0;     // 1: cut at a crossing on the entity; 0: lengthened
  std::uint8_t startEnd = 0;  // 1: the start moves (line start point, arc start angle); 0: the end
  float distance = 0;         // squared planar distance the end moves (0 for exact changes)
  TVec3 newPoint{};
  float newAngle = 0;
};

// What a cut does to one entity: one change, two on one entity, or two on two pieces.
struct TCutResult {
  TCutChange first;
  TCutChange second;
  std::uint8_t twoPieces = 0;
};

// The cutting line of two points, as a line (type 1) in plan.
void MakeCuttingLine(TEntityRecord& record, const TVec3& first, const TVec3& second);

// The change one entity gets against the cutting line (a line or 3D line) and the side point;
// selection is the point the selection returned (for the arc cut by the pick). Nothing valid for
// other types, or when the entity does not reach the line.
TCutResult CutGeometry(const TEntityRecord& entity, const TEntityRecord& cuttingLine, const TVec3& side,
                       const TVec3& selection, std::int16_t arcMethod);

struct TEntityFilter;

// One run: every entity of the filter cut against the cutting line, as one undo step with the
// command's label; the count shown and answered.
std::int32_t CutSelection(const TEntityFilter& filter, const TEntityRecord& cuttingLine, const TVec3& side,
                          const TVec3& selection);

void RegisterCutToLineMode();

}  // namespace kv
