/*
 * Breaks an entity down into straight segments and isolated points and hands each to the caller's
 * callback together with a matrix. Points are passed untransformed, so the callback has to apply
 * the matrix. Both public functions start the same recursive walk with the identity matrix and
 * differ only in their callbacks: probing reports the two ends of each segment, drawing turns an
 * isolated point into a segment. A symbol insert multiplies its matrix into the current one and
 * sends its members through the walk again.
 */
#include "database/access/basic_vectoriser.h"

#include <algorithm>
#include <cmath>

#include "database/access/extents.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {
namespace {

// Borrowed pointers to callbacks that must outlive the walk. segment is called without a check and
// must be set; with point null, isolated points are dropped.
struct TSinks {
  const TSegmentSink* segment = nullptr;
  const TProbePointSink* point = nullptr;  // isolated points only; segment ends go to segment
};

// Rounds up, so a quarter turn gets 4 segments and 100 degrees gets 5 (4.44 rounded up). A zero
// sweep still gives one, and a sweep that is not finite is caught before the conversion to int,
// which would be undefined for it.
int SegmentsFor(double sweep) {
  const double turns = std::fabs(sweep) / double{TwoPi};
  if (!std::isfinite(turns)) return 1;
  return std::clamp(static_cast<int>(std::ceil(turns * kBasicSegmentsPerTurn)), 1, kBasicSegmentsPerTurn);
}

// The arc about the centre from the start angle through the sweep (negative: clockwise), at z.
void EmitArc(const TSinks& sinks, const TMat4& m, const TVec3& centre, double radius, double start, double sweep,
             float z) {
  const int n = SegmentsFor(sweep);
  TVec3 from{Single(centre.x + radius * std::cos(start)), Single(centre.y + radius * std::sin(start)), z};
  for (int k = 1; k <= n; ++k) {
    // Each angle is worked out from the start, not from the one before, so rounding errors do not
    // add up along the arc.
    const double a = start + sweep * k / n;
    const TVec3 to{Single(centre.x + radius * std::cos(a)), Single(centre.y + radius * std::sin(a)), z};
    (*sinks.segment)(from, to, m);
    from = to;
  }
}

void EmitPolyline(const TSinks& sinks, const TMat4& m, const TEntityRecord& record, TRecordStore& store) {
  WalkPath(store, record.firstVertex, [&](const TPathCursor& cursor) {
    // An open path has no piece after its last vertex, while a closed one goes on to emit the
    // closing piece: three vertices give two pieces or three.
    if (cursor.last && !record.pclos) {
      if (IsNilAddress(cursor.prev) && sinks.point) (*sinks.point)(cursor.pnt, m);  // a single vertex
      return false;
    }
    if (cursor.kind == kSegmentArc && IsArcBulge(cursor.bulge)) {
      TArcOfBulge arc;
      ArcFromBulge(cursor.pnt, cursor.nextPnt, cursor.bulge, arc);
      const double start = ArcTan2(double{cursor.pnt.y} - arc.centre.y, double{cursor.pnt.x} - arc.centre.x);
      // The bulge is the tangent of a quarter of the sweep: 1 gives a half turn, and -1 the same
      // clockwise.
      EmitArc(sinks, m, arc.centre, arc.radius, start, 4.0 * std::atan(double{cursor.bulge}), cursor.pnt.z);
    } else {
      (*sinks.segment)(cursor.pnt, cursor.nextPnt, m);
    }
    return !cursor.last;
  });
}

void Emit(const TSinks& sinks, const TEntityRecord& record, const TMat4& m, int depth);

void EmitSymbolMembers(const TSinks& sinks, const TEntityRecord& insert, const TMat4& outer, int depth) {
  // Ends the recursion when a symbol contains itself, directly or through others.
  if (depth >= kMaxSymbolNesting) return;
  TRecordStore& store = insert.store ? *insert.store : DrawingStore();
  TSymbolDefRecord definition;
  if (!ReadSymbolDefIn(store, definition, insert.defAddr)) return;
  TMat4 m;
  MulMatrix(insert.modmat, outer, m);
  // Bounds the walk, so a member chain that runs in a circle cannot hang it.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = definition.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntityFrom(member, at, store)) return;
    Emit(sinks, member, m, depth + 1);
    if (SameAddress(at, definition.last)) return;
    at = member.next;
  }
}

void Emit(const TSinks& sinks, const TEntityRecord& record, const TMat4& m, int depth) {
  const TSegmentSink& segment = *sinks.segment;
  switch (record.type) {
    case TEntityType::line:
    case TEntityType::line3:
    case TEntityType::auxline: segment(record.pt1, record.pt2, m); return;
    case TEntityType::circle:
      EmitArc(sinks, m, record.Center, std::fabs(record.Radius), 0, TwoPi, record.Center.z);
      return;
    case TEntityType::arc: {
      float start = record.Startang, end = record.Endang;
      NormaliseArcAngles(start, end);
      EmitArc(sinks, m, record.Center, std::fabs(record.Radius), start, double{end} - start, record.Center.z);
      return;
    }
    case TEntityType::pt:
      if (sinks.point) (*sinks.point)(record.mrkpnt, m);
      return;
    case TEntityType::chars: {
      TEntityRecord text = record;
      TVec3 c[4];
      TextFrame(text, c[0], c[1], c[2], c[3]);
      for (int i = 0; i < 4; ++i) segment(c[i], c[(i + 1) % 4], m);
      return;
    }
    case TEntityType::polygon: {
      const int n = std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
      for (int i = 0; i < n; ++i) {
        if (record.isln[i]) segment(record.poly[i], record.poly[(i + 1) % n], m);
        // A vertex is isolated when neither the edge leaving it nor the one arriving is drawn.
        // With four vertices and only edge 0 drawn, vertices 2 and 3 are reported as points.
        if (sinks.point && !record.isln[i] && !record.isln[(i + n - 1) % n]) (*sinks.point)(record.poly[i], m);
      }
      return;
    }
    case TEntityType::polyline:
      EmitPolyline(sinks, m, record, record.store ? *record.store : DrawingStore());
      return;
    case TEntityType::symbol: EmitSymbolMembers(sinks, record, m, depth); return;
    default: return;
  }
}

}  // namespace

void BasicProbeEntity(const TEntityRecord& record, const TProbePointSink& point) {
  const TSegmentSink ends = [&point](const TVec3& from, const TVec3& to, const TMat4& m) {
    point(from, m);
    point(to, m);
  };
  Emit({&ends, &point}, record, IdentityMatrix, 0);
}

void BasicVectoriseEntity(const TEntityRecord& record, const TSegmentSink& segment) {
  // A point entity is drawn as a segment of no length, so that picks find it.
  const TProbePointSink dot = [&segment](const TVec3& p, const TMat4& m) { segment(p, p, m); };
  Emit({&segment, &dot}, record, IdentityMatrix, 0);
}

}  // namespace kv
