#pragma once
// The corner constructions the fillet and chamfer commands are built on (and, later, the polyline
// corner fillet and the join of two entities): the corner of two picked lines, moving line ends,
// the fillet arc of two lines, of two arcs or circles, and of a line and an arc or circle.
//
// Every construction works in x and y; z is carried where a record keeps one. The radius is the
// drawing's FilletRadius and trimming follows TrimAfterFillet (corner_settings.h). New arcs and
// circles go to the current layer and are journalled as created; the caller holds the undo step
// and journals the picked entities before their change. A new entity the layer refuses is reported
// once (ReportEntityNotStored) and then nothing is trimmed: a corner is never left cut open without
// its arc.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The corner of two lines: K, which end of each line stays and the direction from it towards the
// other end.
struct TLineCorner {
  TVec3 Corner{};
  TVec3 KeptEndA{}, KeptEndB{};
  // 1: the second point goes to the corner (the first stays); 0: the first point goes.
  std::uint8_t MoveSecondA = 0, MoveSecondB = 0;
  float DirA = 0, DirB = 0;  // in (-pi, pi]
};

// The results of the fillets.
inline constexpr int kFilletDone = 0;
inline constexpr int kFilletRadiusTooLarge = 1;  // line and arc: R above 1e8; two lines: the arc failed its check
inline constexpr int kFilletNone = 2;            // no corner, no fillet of that radius
inline constexpr int kFilletNotStored = 3;       // the layer refused the new entity (already reported)

// The corner of lines A and B picked at pickA and pickB. False, silently, when a line is 1 unit long
// or shorter; false with info message 451 when they are parallel or do not meet. A line keeps the
// end on whose side of the corner it was picked.
bool LineLineCorner(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                    TLineCorner& corner);
// When enabled: each line read afresh by its address, erased, the chosen end (the second with its
// flag set) moved in x and y to its point, stored when it passes the entity check, and drawn.
void MoveLineEnds(const TEntityRecord& A, const TEntityRecord& B, bool moveSecondA, bool moveSecondB,
                  const TVec3& pointA, const TVec3& pointB, bool enabled);
// The fillet arc of two lines in A's style; with R 0 no arc, the lines only meet at the corner.
// kFilletDone, kFilletRadiusTooLarge (the arc failed the entity check), kFilletNone (no corner),
// kFilletNotStored. With addToSet the arc joins set setNumber.
int FilletLineLine(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, std::int16_t setNumber,
                   bool addToSet, const TVec3& pickB);
// The fillet arc touching arcs or circles A and B from outside, its centre the candidate nearer the
// pick (the one counter-clockwise of cA -> cB on a tie), in the current style and heights. A and B
// stay. Info message 451 when no such circle exists. kFilletDone, kFilletNone or kFilletNotStored.
int FilletArcArc(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pick);

// The fillet of line A and arc or circle B (the fillet circle on the side of the line where B was
// picked), or with makeCircle a full circle, which may also fill the gap between them on its own
// radius (returned in gapRadius). Which (1 or 2) names the chosen pick and whose style and heights
// the new entity takes. A full circle B and makeCircle never trim. kFilletDone (also when nothing
// could be made), kFilletRadiusTooLarge (|R| above 1e8), kFilletNone (|R| below the point
// tolerance, no fillet of a line apart from B), kFilletNotStored.
int FilletLineArc(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                  std::int16_t which, bool makeCircle, float& gapRadius, bool addToSet, std::int16_t setNumber);
int FilletLineArcShort(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                       std::int16_t which, bool makeCircle, float& gapRadius);

// The direction from centre to point, in [0, 2pi).
float AngleFrom(const TVec3& point, const TVec3& centre);

// The entity can still be read by its address, with its type, on the layer it was picked on.
bool EntityStillThere(const TEntityRecord& record);

}  // namespace kv
