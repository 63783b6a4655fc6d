#pragma once
// Cutting the entities of a selection set with a plane given by three points: the part of every
// polygon, slab and 3D line on the positive side of the plane goes to an output layer as a new
// entity, the cut ones stay as they were. Optionally the crossings of the cut polygons are chained
// into an outline that the solid kernel splits into new faces, and quadrilaterals are stretched
// towards the plane first (the extend run), replacing the faces of an earlier run.
#include <cstdint>
#include <vector>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/plane_section.h"
#include "geometry/vectors.h"

namespace kv {

// The working state of one section run, held by the caller for the run's duration.
struct TSectionContext {
  TEntityRecord work;  // the entity being cut
  TEntityRecord line;  // the 3D line being shortened, and what AddSectionEntity copies
  TPlane plane{};      // unit normal
  std::int16_t crossingCount = 0;
  std::int16_t segmentCount = 0;
  TEntityRecord faceTemplate;  // the first new polygon or slab of the run; thick as an offset
  bool templateTaken = false;
  TEntityAddress outputLayer;
  std::vector<TVec3> moved;  // kSectionListMax entries while a run holds it
  std::int16_t movedCount = 0;
  float extension = 0;
  bool extend = false;
  std::vector<TVec3> crossings;             // of the polygon in hand, kSectionListMax entries
  std::vector<TSectionSegment> segments;    // of the whole run, kSectionListMax entries
};

// The entry point: the first polygon, slab or 3D line of the selection set decides. 3D lines are
// shortened; polygons and slabs are cut, and with bothSides cut again by the opposite half-space
// (p1 and p3 exchanged) without stretching, that second run's result being the answer. False for
// any other selection.
bool SectionBySelection(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& direction, bool extend,
                        bool outline, bool bothSides, TEntityAddress outputLayer, int selectionSet);
// The type code of the first polygon, slab or 3D line of the set, -1 when there is none.
int FirstSelectedType(int selectionSet);
// Cuts every polygon and slab of the set that has a vertex strictly on the positive side. False
// for collinear plane points (nothing changes) or when no entity reached the positive side.
bool PlaneSection(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& direction, bool extend,
                  bool outline, TEntityAddress outputLayer, int selectionSet);
// Every 3D line of the set through TrimLineToPlane; true when one of them answered true.
bool TrimLinesToPlane(const TVec3& p1, const TVec3& p2, const TVec3& p3, TEntityAddress outputLayer,
                      int selectionSet);
// The line in context.line: left alone (true) when wholly on the negative side; otherwise its
// negative end moves to the crossing point and the line goes to the output layer.
bool TrimLineToPlane(TSectionContext& context);
// Adds a copy of context.line to the output layer in the current style, keeping its user fields,
// and draws it when the layer is on; reports it as not stored and answers false on failure.
bool AddSectionEntity(TSectionContext& context);
// 2 all vertices on the plane; 1 none on the negative side; -1 none on the positive side; 0 the
// plane crosses the polygon.
int ClassifyPolygonPlane(const TEntityRecord& polygon, const TPlane& plane);
// The part of the polygon or slab on the positive side as a new record in result (not stored);
// result is meaningful only when 0 is answered, else the answer is the polygon's class (or 0
// turned into the class when fewer than 3 points remain); -2 for another type, and for a part that
// needs more points than an outline holds.
int ClipPolygonToPlane(const TPlane& plane, const TEntityRecord& polygon, TEntityRecord& result);
// The same, the part as one record or, when it needs more points than an outline holds, as the
// solid kernel's convex pieces of it: 0 with the parts; -2 also when the kernel cannot cut it.
int ClipPolygonToPlane(const TPlane& plane, const TEntityRecord& polygon, std::vector<TEntityRecord>& parts);
// -2 for another type or a line shorter than the point tolerance; 2 both ends on the plane; 1 on
// the positive side (perhaps touching); -1 on the negative side; 0 crossing: result runs from the
// positive end to the crossing point.
int ClipLine3DToPlane(const TPlane& plane, const TEntityRecord& line, TEntityRecord& result);

}  // namespace kv
