/*
 * Moves closed polylines into and out of another polyline's chain of sub-contours by re-pointing
 * their path and attribute chains, and tells beforehand whether a polyline fits as a hole.
 * Attaching and detaching share one rule: the new owner takes the chain addresses, then the old
 * record is stored with nil chains, and after that the old record is freed. Were it freed earlier,
 * the chains would go with it. Journal calls sit where the record concerned is still, or already,
 * whole. The two tests change nothing; they compare outlines segment by segment, straight or arc.
 */
#include "commands2d/holes/polyline_holes.h"

#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/regions/segment_chains.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "display/ports/annotation.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/construction.h"
#include "geometry/lines.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
namespace polyline_holes {

constexpr std::int16_t kOuterLost = Msg(1602);
constexpr std::int16_t kHolesAdded = Msg(5862);
constexpr std::int16_t kOneHoleAdded = Msg(5863);
constexpr std::int16_t kOwnsHoles = Msg(5867);

void Erase(const TEntityRecord& record) { EditDisplayPort().DrawEntity(record, kDrawErase); }
void Draw(const TEntityRecord& record) { EditDisplayPort().DrawEntity(record, kDrawDraw); }

// This changes the record in memory only. The caller must store it before the record is freed, or
// the stored copy would still name the chains.
void ClearChains(TEntityRecord& record) {
  SetNilAddress(record.firstVertex);
  SetNilAddress(record.lastVertex);
  SetNilAddress(record.attrHead);
  SetNilAddress(record.attrTail);
}

// Every segment of a closed outline, the closing one included.
std::vector<TPathCursor> Segments(TRecordStore& store, TEntityAddress head) {
  std::vector<TPathCursor> segments;
  WalkPath(store, head, [&](const TPathCursor& cursor) {
    segments.push_back(cursor);
    return true;
  });
  return segments;
}

// The mean angle is the arc's middle only while the end angle is counted on past the start: 270 to
// 450 degrees gives 360, whereas an end wrapped to 90 would give 180, the opposite side.
TVec3 ArcMiddle(const TArcOfBulge& arc) {
  const double m = (static_cast<double>(arc.startAngle) + arc.endAngle) / 2;
  return TVec3{static_cast<float>(arc.centre.x + arc.radius * std::cos(m)),
               static_cast<float>(arc.centre.y + arc.radius * std::sin(m)), arc.centre.z};
}

TVec3 SegmentMiddle(const TPathCursor& segment) {
  TArcOfBulge arc;
  // An arc segment from which no arc can be computed falls back to the middle of its chord.
  if (IsArcSegment(segment) && ArcFromBulge(segment.pnt, segment.nextPnt, segment.bulge, arc)) return ArcMiddle(arc);
  return TVec3{(segment.pnt.x + segment.nextPnt.x) / 2, (segment.pnt.y + segment.nextPnt.y) / 2, segment.pnt.z};
}

// Sums of the vertex roots (arc middles included) and of the area terms of an outline.
struct TFingerprint {
  // The area is kept doubled, as the cross products yield it.
  double x = 0, y = 0, area = 0;
};

// The sums do not depend on the starting vertex, and the absolute area drops the direction of
// travel. The square from (10,10) to (30,30) gives x = y = 2 * (3.162 + 5.477), about 17.28, and
// area 800, twice its 400.
TFingerprint Fingerprint(TRecordStore& store, TEntityAddress head) {
  TFingerprint f;
  for (const TPathCursor& s : Segments(store, head)) {
    // Roots separate outlines that plain sums would confuse: x values 10 and 30 add up to 40 just
    // as 15 and 25 do, but their roots add up to 8.64 and 8.87.
    f.x += SignedSqrt(s.pnt.x);
    f.y += SignedSqrt(s.pnt.y);
    TArcOfBulge arc;
    if (IsArcSegment(s) && ArcFromBulge(s.pnt, s.nextPnt, s.bulge, arc)) {
      const TVec3 middle = ArcMiddle(arc);
      f.x += SignedSqrt(middle.x);
      f.y += SignedSqrt(middle.y);
      const double sector = static_cast<double>(arc.radius) * arc.radius * (arc.endAngle - arc.startAngle);
      // Twice the signed area of the arc as seen from the origin: a chord part taken at the centre
      // plus the radius squared times the sweep. For a circle of two half arcs between (40,50) and
      // (60,50) the terms are -1000 + 314.16 and 1000 + 314.16, together 628.3, twice the area of
      // radius 10.
      f.area += (static_cast<double>(s.nextPnt.y) - s.pnt.y) * arc.centre.x -
                (static_cast<double>(s.nextPnt.x) - s.pnt.x) * arc.centre.y + (s.bulge > 0 ? sector : -sector);
    } else {
      f.area += static_cast<double>(s.pnt.x) * s.nextPnt.y - static_cast<double>(s.nextPnt.x) * s.pnt.y;
    }
  }
  f.area = std::fabs(f.area);
  return f;
}

bool SameFingerprint(const TFingerprint& a, const TFingerprint& b) {
  // The stored tolerance is squared, hence the root. The area limit of 10 applies to doubled
  // areas, so real areas may differ by just under 5.
  const double tolerance = std::sqrt(static_cast<double>(PointToleranceSq())) / 10;
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.area - b.area) < 10;
}

// The codes 1 to 3 are the first three results of both HoleMatches and CheckHolePlacement, which
// pass them on unchanged; renumbering either list in the header means changing them here.
bool ReadPolylines(TEntityAddress first, TEntityAddress second, TEntityRecord& a, TEntityRecord& b, int& code) {
  if (!ReadEntity(a, first)) {
    code = 1;
    return false;
  }
  if (!ReadEntity(b, second)) {
    code = 2;
    return false;
  }
  if (a.type != TEntityType::polyline || b.type != TEntityType::polyline) {
    code = 3;
    return false;
  }
  return true;
}

// The crossing points of two segments (lines or arcs).
int SegmentCrossings(const TPathCursor& a, const TPathCursor& b, TVec3& first, TVec3& second) {
  // Two straight segments give at most one point, so second stays unset then; callers may read
  // only as many points as the returned count.
  TArcOfBulge arcA, arcB;
  const bool isArcA = IsArcSegment(a) && ArcFromBulge(a.pnt, a.nextPnt, a.bulge, arcA);
  const bool isArcB = IsArcSegment(b) && ArcFromBulge(b.pnt, b.nextPnt, b.bulge, arcB);
  if (!isArcA && !isArcB) return IntersectSegments(a.pnt, a.nextPnt, b.pnt, b.nextPnt, first) ? 1 : 0;
  if (isArcA && isArcB) {
    return IntersectArcs(arcA.centre, arcA.radius, arcA.startAngle, arcA.endAngle, arcB.centre, arcB.radius,
                         arcB.startAngle, arcB.endAngle, first, second);
  }
  const TArcOfBulge& arc = isArcA ? arcA : arcB;
  const TPathCursor& line = isArcA ? b : a;
  return IntersectLineArc(arc.centre, arc.radius, arc.startAngle, arc.endAngle, line.pnt, line.nextPnt, true, first,
                          second);
}

// Distances are taken in the plane; z plays no part.
bool NearEnd(const TVec3& p, const TPathCursor& s, double tolerance) {
  const auto near = [&](const TVec3& q) { return std::hypot(p.x - q.x, p.y - q.y) <= tolerance; };
  return near(s.pnt) || near(s.nextPnt);
}

// A meeting point close to an end of either segment does not count, so a hole may touch the
// outline with a corner. Edge (10,70)-(70,70) against (45,40)-(45,100) meets at (45,70), at least
// 25 from all four ends, and does count.
bool ProperlyCross(const TPathCursor& a, const TPathCursor& b) {
  TVec3 points[2];
  const int count = SegmentCrossings(a, b, points[0], points[1]);
  const double tolerance = std::sqrt(static_cast<double>(PointToleranceSq()));
  for (int i = 0; i < count && i < 2; ++i) {
    if (!NearEnd(points[i], a, tolerance) && !NearEnd(points[i], b, tolerance)) return true;
  }
  return false;
}

}  // namespace polyline_holes
}  // namespace

bool SingleMember(int set, TEntityRecord& record) {
  if (SelectionSetCount(set) != 1) return false;
  TSelectionCursor cursor;
  const TEntityAddress member = FirstSelectionMember(set, cursor);
  return ReadEntity(record, member);
}

bool FindHoleNear(const TEntityRecord& polyline, const TVec3& point, TEntityRecord& hole) {
  TRecordStore& store = RecordStoreOf(polyline);
  // The aperture in pixels becomes a world distance and is then squared, so PathSegmentDistance
  // has to yield squared distances as well. The hole argument keeps its old content when nothing
  // is near enough.
  const double aperture = static_cast<double>(PickAperture()) * GeometryState().WorldPixelSize;
  double best = aperture * aperture;
  bool found = false;
  TEntityAddress at = polyline.firstVoid;
  // The guard ends the walk even if a damaged chain runs in a circle.
  for (std::int32_t guard = PathWalkLimit(store); !IsNilAddress(at) && guard > 0; --guard) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, store)) break;
    for (const TPathCursor& s : polyline_holes::Segments(store, sub.firstVertex)) {
      const double d = PathSegmentDistance(s, point);
      if (d < best) {
        best = d;
        hole = sub;
        found = true;
      }
    }
    at = sub.next;
  }
  return found;
}

void UpdateHoleTexts(TEntityRecord& polyline, bool draw) {
  float length = 0, area = 0;
  // Both measures must succeed before the texts are touched; otherwise they keep their old values.
  if (!PolylineLength(polyline, length, true) || !PolylineArea(polyline, area, true)) return;
  ComputedTextsPort().UpdateComputedTexts(polyline, length, area);
  if (draw) polyline_holes::Draw(polyline);
}

// The journal entry must come before the unlinking, while the polyline still has the hole that
// undo has to bring back. The polyline is left erased on the display; UpdateHoleTexts with draw
// set shows it again.
void RemoveHole(TEntityRecord& polyline, const TEntityRecord& hole, bool journal) {
  polyline_holes::Erase(polyline);
  if (journal) JournalEntityBeforeChange(polyline);
  UnlinkSubContour(polyline, hole);
  UpdateEntity(polyline);
  ReadEntity(polyline, polyline.addr);
}

bool DetachHole(TEntityRecord& polyline, TEntityRecord& hole, bool journal, int set, bool addToSet) {
  using namespace polyline_holes;
  if (!IsNilAddress(polyline.attrHead)) Erase(polyline);
  if (journal) JournalEntityBeforeChange(polyline);
  TEntityRecord released;
  MakeSubContour(polyline, released);
  // From here until the hole is cleared, two records name the same path. The failure return below
  // comes before the hole's own record is altered, so the hole then still owns its path.
  released.firstVertex = hole.firstVertex;
  released.lastVertex = hole.lastVertex;
  if (!AddEntity(released, CurrentEntityStyle(), polyline.layer)) {
    ReportEntityNotStored();
    return false;
  }
  // Read back first, so that the update below changes only these fields of what is now stored.
  ReadEntity(released, released.addr);
  released.attrHead = hole.attrHead;
  released.attrTail = hole.attrTail;
  released.index = hole.index;
  released.Typ = hole.Typ;
  UpdateEntity(released);
  Draw(released);
  if (addToSet) AddToSelectionSet(set, released);
  // Journalled only now, when path, attributes, number and kind are all in the stored record.
  if (journal) JournalEntityCreated(released);
  // The chains belong to the new polyline now: freeing the hole must not take them along.
  ClearChains(hole);
  WriteSubContour(hole);
  // Taken afresh from the store, because UpdateEntity writes this record back and an older copy
  // would overwrite newer values.
  ReadEntity(polyline, polyline.addr);
  UnlinkSubContour(polyline, hole);
  UpdateEntity(polyline);
  ReadEntity(polyline, polyline.addr);
  return true;
}

bool AttachHoles(TEntityRecord& polyline, TEntityFilter& filter, int& count) {
  using namespace polyline_holes;
  count = 0;
  SetGaugeHighlight(true);
  TEntityRecord outer;
  // Checked before anything is erased or journalled, so a refusal leaves the drawing as it was,
  // with count 0.
  if (!SingleMember(kOuterPolylineSet, outer) || !SameAddress(outer.addr, polyline.addr)) {
    ShowInfoMessage(kOuterLost);
    SetGaugeHighlight(false);
    return false;
  }
  Erase(polyline);
  // One entry covers all the holes added below; it has to precede the first AddSubContour to hold
  // the polyline's former state.
  JournalEntityBeforeChange(polyline);
  // The caller's filter itself is narrowed and stays so after the return.
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  // The members are taken first: each one taken leaves the drawing, and with it the filter's walk.
  std::vector<TEntityAddress> members;
  TEntityRecord q;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(q, at);
       at = NextFilteredEntity(q, filter)) {
    members.push_back(at);
  }
  if (members.empty()) ShowInfoMessage(kOwnsHoles);
  for (const TEntityAddress at : members) {
    if (BreakPort().CheckBreak() != kBreakNone) break;
    if (!ReadEntity(q, at)) continue;
    if (!IsNilAddress(q.firstVoid)) {
      ShowInfoMessage(kOwnsHoles);
      Draw(q);
      continue;
    }
    // The outer polyline may be among the filtered ones and cannot become its own hole.
    if (SameAddress(q.addr, polyline.addr)) continue;
    // A polyline that cannot leave its layer keeps its chains.
    if (!IsLayerEditableFor(q.layer)) continue;
    TEntityRecord sub;
    // The sub-contour is made before the polyline is journalled or erased; if that fails, this
    // polyline is still untouched and the holes already added remain.
    if (!AddSubContour(polyline, sub)) break;
    // The deletion is journalled while the record still names its chains, so that undo can restore
    // it with path and attributes.
    JournalEntityDeletion(q);
    Erase(q);
    sub.firstVertex = q.firstVertex;
    sub.lastVertex = q.lastVertex;
    sub.attrHead = q.attrHead;
    sub.attrTail = q.attrTail;
    sub.index = q.index;
    sub.Typ = q.Typ;
    // A hole is marked closed whatever the polyline's own flag was.
    sub.pclos = true;
    WriteSubContour(sub);
    // Unlinked before the record goes, so that deleting it frees none of what moved.
    ClearChains(q);
    UpdateEntity(q);
    DeleteEntity(q);
    ++count;
  }
  ReadEntity(polyline, polyline.addr);
  UpdateHoleTexts(polyline, true);
  SetGaugeHighlight(false);
  // True also after a break or when no polyline qualified; count tells how many were taken.
  return true;
}

void ShowHoleCount(int n) {
  if (n == 1) {
    ShowInfoMessage(polyline_holes::kOneHoleAdded);
  } else if (n > 1) {
    TShortString text = IntToText(n);
    AppendMessageText(text, kShortStringMax, polyline_holes::kHolesAdded);
    ShowInputLine(text.View());
  }
}

int HoleMatches(TEntityAddress owner, TEntityAddress candidate) {
  using namespace polyline_holes;
  TEntityRecord o, c;
  int code = 0;
  if (!ReadPolylines(owner, candidate, o, c, code)) return code;
  // Asked before the owner's holes, so a candidate with holes gives 4 even for an owner without
  // any.
  if (!IsNilAddress(c.firstVoid)) return kHoleCandidateHasHoles;
  if (IsNilAddress(o.firstVoid)) return 0;
  TRecordStore& store = RecordStoreOf(o);
  const TFingerprint wanted = Fingerprint(RecordStoreOf(c), c.firstVertex);
  TEntityAddress at = o.firstVoid;
  for (std::int32_t guard = PathWalkLimit(store); !IsNilAddress(at) && guard > 0; --guard) {
    TEntityRecord sub;
    if (!ReadSubContour(sub, at, store)) break;
    if (SameFingerprint(Fingerprint(store, sub.firstVertex), wanted)) return kHoleAlreadyThere;
    at = sub.next;
  }
  return 0;
}

int CheckHolePlacement(TEntityAddress outer, TEntityAddress candidate) {
  using namespace polyline_holes;
  TEntityRecord o, c;
  int code = 0;
  if (!ReadPolylines(outer, candidate, o, c, code)) return code;
  const std::vector<TPathCursor> own = Segments(RecordStoreOf(o), o.firstVertex);
  const std::vector<TPathCursor> theirs = Segments(RecordStoreOf(c), c.firstVertex);
  // Corners and segment middles are sampled, with the outer polyline's holes counted as outside.
  // This test comes first, so a candidate drawn all around the outer polyline gives 4, not 5.
  for (const TPathCursor& s : theirs) {
    if (ClassifyPointInPolyline(o, s.pnt, true) < 0 || ClassifyPointInPolyline(o, SegmentMiddle(s), true) < 0) {
      return kPlacementOutside;
    }
  }
  bool outerOutside = false;
  for (const TPathCursor& s : own) {
    if (ClassifyPointInPolyline(c, s.pnt, false) < 0 || ClassifyPointInPolyline(c, SegmentMiddle(s), false) < 0) {
      outerOutside = true;
      break;
    }
  }
  // Points on the outline are not outside, so two identical outlines pass the first test and end
  // here.
  if (!outerOutside) return kPlacementEnclosing;
  // Needed because the samples can all lie inside while an edge leaves in between: an edge from x
  // 10 to 70 has its middle at 40 and misses a notch from 45 to 55.
  for (const TPathCursor& a : theirs) {
    for (const TPathCursor& b : own) {
      if (ProperlyCross(a, b)) return kPlacementCrossing;
    }
  }
  return 0;
}

}  // namespace kv
