#pragma once
// The area fill of entities that carry a fill colour: the entity's outline is projected into device
// pixels and filled row by row with an active-edge list, each row's spans handed to the graphics
// device as runs of pixels. Lines fill a band 10 pixels wide, points a square, curves are stepped
// as the display steps them (at most 1,000 points), other entities fill the faces the face
// vectoriser gives them.
//
// The scan-line fill is kept rather than the device's own polygon fill: an entity with a hatch
// header keeps the pixels of its hatch colour, which compares the device's pixels row by row, and
// both kinds of fill must give the same pixels.
#include <cstdint>
#include <memory>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/matrices.h"

namespace kv {

inline constexpr int kFillPointsMax = 1000;
inline constexpr int kFillHalfWidth = 5;   // pixels of half a line's band
inline constexpr int kFillRunMax = 1600;   // pixels of one run handed to the device, less one
inline constexpr std::int16_t kFillOutOfMemory = Msg(2640);
inline constexpr std::int16_t kFillTooManyPoints = Msg(2641);

// The outcome of a fill (FillEntityArea): go on, or the break key's answer.
inline constexpr std::int16_t kFillDone = 0;
inline constexpr std::int16_t kFillStopped = -1;
inline constexpr std::int16_t kFillSkipped = -2;

// One active edge: the x step per row, the current x and the index of the edge's first vertex.
struct TFillEdge {
  double step = 0;
  double x = 0;
  int key = 0;
};

// A polygon in device pixels (x to the right, y along the device's rows), at most capacity points.
struct TFillPointList {
  int count = 0;
  int capacity = 0;
  std::unique_ptr<TVec3[]> points;
  std::unique_ptr<int[]> order;
  std::unique_ptr<TFillEdge[]> edges;
};
// False when memory is short (the list then holds nothing).
bool AllocFillPointList(TFillPointList& list, int n);
void FreeFillPointList(TFillPointList& list);

// The entity's "FILLCOLR" value; without one a palette slot 240 + (colour mod 16) made half as
// bright as the entity's colour, in the palette and the device.
std::int16_t GetFillColour(const TEntityRecord& entity);

// Fills the polygon: rows from the smallest y (at least the active area's top) to the largest (at
// most its bottom), spans from the left edge's x + 1.5 to the right edge's x, within the active
// area's columns. Horizontal edges are never active. Pixels get fillValue; an entity with a hatch
// header keeps the pixels of its hatch colour that differ from compareValue. The break key is
// polled after each row: its last answer (kBreakNone, kBreakSkip or kBreakStop).
int ScanFillPolygon(const TFillPointList& list, int compareValue, int fillValue, const TEntityRecord& entity);

// Fills (draw) or erases to colour 0 the entity's area in the current view: kFillDone, or
// kFillStopped / kFillSkipped when the break key ended it. A polyline of more than 1,000 points is
// not filled (message 2641).
std::int16_t FillEntityArea(const TEntityRecord& entity, bool draw);
// The same with the entity's points taken through the matrix first (an insert's member); lines,
// points, 3D lines and texts are not filled.
std::int16_t FillEntityAreaWithMatrix(const TEntityRecord& entity, bool draw, const TMat4& matrix);

// The outline of a circle, arc or ellipse as a closed polyline in the drawing store (at most 1,000
// straight vertices, stepped as the context's curves are); empty path for any other entity.
void CurveOutlineToPolyline(const TDisplayContext& context, const TEntityRecord& entity, TEntityRecord& polyline);

}  // namespace kv
