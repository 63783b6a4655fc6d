/*
 * Carries out one stretch over the drawing: the area is set first as a window or a fence, then
 * StretchEntities walks the editable entities and TStretcher moves their points by entity type.
 * Each entity is changed in a working copy. Mark journals and erases it before its first change,
 * and Finish stores and redraws it after its own points and its attributes are done. The selection
 * set kStretchedSet links the stages: emptied at the start, it tells Mark and Finish what has been
 * touched, and at the end it supplies the walls whose junctions are rebuilt.
 */
#include "commands2d/change/stretch_entities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/ports/display.h"
#include "database/ports/engine.h"
#include "database/ports/walls.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_transform.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace stretch_entities {

// Junctions of a stretched wall are rebuilt, corners and tee sides included.
constexpr std::int16_t kStretchJunctionLevel = 4;

bool InArea(const TStretchRun& run, const TVec3& p, bool strict) { return IsInStretchArea(run, p, strict); }

// Test for entities that move as one piece: a fence is tested as a polygon together with its
// bounds, a window by its box alone.
bool WholeInArea(const TStretchRun& run, const TEntityRecord& r) {
  if (run.areaKind == kStretchAreaFence)
    return EntityWindowPort().IsEntityInWindow(r, run.fence, run.fenceCount, false, run.low, run.high);
  return EntityWindowPort().IsEntityInsideBox(r, run.low, run.high, false, true);
}

// Adds in double and rounds to float once; z is left alone. With a share of 0.5 the vector (5, 2)
// moves the point by (2.5, 1).
void Shift(TVec3& p, const TVec3& v, float share = 1) {
  p.x = static_cast<float>(double(p.x) + double(v.x) * share);
  p.y = static_cast<float>(double(p.y) + double(v.y) * share);
}
// Moves the point when it is in the area; whether it did.
bool MoveIn(const TStretchRun& run, TVec3& p, bool strict) {
  if (!InArea(run, p, strict)) return false;
  Shift(p, run.vector);
  return true;
}

// Once per entity, before its first point moves: journalled, taken off the screen, counted and
// gathered. The run's own set is the mark, so no later command sees a stored flag.
class TStretcher {
 public:
  explicit TStretcher(TStretchRun& run) : run_(run) {}

  // Must run while the entity still has its old shape, because both the journal and the erase work
  // from it. True on the first call for an entity; callers that move several points ignore the
  // result and may call it for each of them.
  bool Mark(TEntityRecord& r) {
    if (IsInSelectionSet(kStretchedSet, r)) return false;
    JournalEntityBeforeChange(r);
    EditDisplayPort().DrawEntity(r, kDrawErase);
    ++run_.stretchedCount;
    AddToSelectionSet(kStretchedSet, r);
    return true;
  }
  // Does nothing for an entity that was not marked. It stores the record it is given, so that has
  // to be the copy whose points were moved.
  void Finish(TEntityRecord& r) {
    if (!IsInSelectionSet(kStretchedSet, r)) return;
    UpdateEntity(r);
    EditDisplayPort().DrawEntity(r, kDrawDraw);
  }

  // The last argument of Check decides the border: false lets a point on it move, true leaves it.
  // Most cases change just the record in memory and rely on Finish to store it; vertices, holes,
  // whole translations and walls are written on the way.
  void Entity(TEntityRecord& r) {
    switch (r.type) {
      case TEntityType::line:
      case TEntityType::line3:
        Check(r, r.pt1, false);
        Check(r, r.pt2, false);
        break;
      case TEntityType::pt: Check(r, r.mrkpnt, false); break;
      case TEntityType::circle:
        if (WholeInArea(run_, r) && Mark(r)) Shift(r.Center, run_.vector);
        break;
      case TEntityType::ellipse:
        if (WholeInArea(run_, r) && Mark(r)) Shift(r.cent, run_.vector);
        break;
      case TEntityType::chars:
        if (WholeInArea(run_, r) && Mark(r)) Shift(r.start, run_.vector);
        break;
      case TEntityType::property:
        if (WholeInArea(run_, r) && Mark(r)) Shift(r.prop_strt, run_.vector);
        break;
      case TEntityType::bezier:
      case TEntityType::bSpline:
        // The stored count is clamped so that a bad value cannot lead past the end of the array.
        for (int i = 0; i < std::clamp<int>(r.num, 0, kMaxControlPoints); ++i) Check(r, r.control[i], false);
        break;
      case TEntityType::arc: Arc(r); break;
      case TEntityType::disTxt: Dimension(r); break;
      case TEntityType::polygon:
      case TEntityType::slab3d: Polygon(r); break;
      case TEntityType::contour:
        for (int i = 0; i < std::clamp<int>(r.cnpnt, 0, kMaxContourKnots); ++i) Check(r, r.cknot[i], true);
        // These two points take part only in mode 2; otherwise they keep their values.
        if (r.cmode == 2) {
          Check(r, r.ctang1, true);
          Check(r, r.ctang2, true);
        }
        break;
      case TEntityType::bezsurf:
        for (auto& row : r.bez)
          for (TVec3& p : row) Check(r, p, true);
        break;
      case TEntityType::skewbox:
        for (TVec3* p : {&r.spnt1, &r.spnt2, &r.spnt3, &r.spnt4}) Check(r, *p, true);
        break;
      case TEntityType::polyline: Polyline(r); break;
      case TEntityType::symbol:
      case TEntityType::xref:
      case TEntityType::arc3d:
      case TEntityType::cylin3d:
      case TEntityType::cone3d:
      case TEntityType::torus3d:
      case TEntityType::dome3d:
      case TEntityType::trunc3d:
      case TEntityType::revsurf:
        // Stored by the translation; visible attributes follow by their own test below, as those
        // of every other entity do.
        if (WholeInArea(run_, r) && Mark(r)) {
          TransformEntity(r, MakeTranslation(run_.vector.x, run_.vector.y, 0), true, false);
          // Tells StretchEntities that the record is already stored, so it redraws the entity
          // without a second update.
          moved_whole_ = true;
        }
        break;
      case TEntityType::wall: Wall(r); break;
      default: break;
    }
  }
  // Each visible attribute whose text lies wholly in the area moves with its text position.
  void Attributes(TEntityRecord& r) {
    TRecordStore& store = RecordStoreOf(r);
    // Bounds the walk, so a chain that runs in a circle still ends.
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityAddress at = r.attrHead;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      TAttributeRecord attribute;
      if (!ReadAttributeIn(attribute, store, at)) return;
      // Step on before the tests, since the continue below would otherwise read the same attribute
      // again.
      at = NextAttribute(attribute);
      TEntityRecord text;
      if (!AttributeToText(attribute, text) || !WholeInArea(run_, text)) continue;
      // The owner may be marked already by its own points. If not, the moved attribute alone makes
      // it count as stretched.
      Mark(r);
      Shift(attribute.positn, run_.vector);
      WriteAttribute(attribute);
    }
  }
  // Reading clears the flag; left set, it would make the next entity skip Finish and lose its
  // changes.
  bool TakeMovedWhole() {
    const bool was = moved_whole_;
    moved_whole_ = false;
    return was;
  }

 private:
  bool Check(TEntityRecord& r, TVec3& p, bool strict) {
    if (!InArea(run_, p, strict)) return false;
    Mark(r);
    Shift(p, run_.vector);
    return true;
  }

  // The end points in the area move; centre, radius and angles are rebuilt from them with the
  // old bulge, so the arc keeps its sweep.
  void Arc(TEntityRecord& r) {
    float start = r.Startang, end = r.Endang;
    NormaliseArcAngles(start, end);
    const double sweep = double(end) - start;
    TVec3 a = MakeVec(static_cast<float>(r.Center.x + r.Radius * std::cos(start)),
                      static_cast<float>(r.Center.y + r.Radius * std::sin(start)), r.Center.z);
    TVec3 b = MakeVec(static_cast<float>(r.Center.x + r.Radius * std::cos(end)),
                      static_cast<float>(r.Center.y + r.Radius * std::sin(end)), r.Center.z);
    const bool movedA = InArea(run_, a, true), movedB = InArea(run_, b, true);
    if (!movedA && !movedB) return;
    if (movedA) Shift(a, run_.vector);
    if (movedB) Shift(b, run_.vector);
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, chord = std::hypot(dx, dy);
    const double half = sweep / 2;
    // Leaves before Mark, so an arc that cannot be rebuilt is neither journalled nor counted. A
    // sweep of zero would divide by zero below.
    if (!(chord > 0) || !(std::sin(half) > 0)) return;  // the ends met: no arc through them
    Mark(r);
    // A chord is 2 * radius * sin(half sweep). For a half turn over a chord of 20 the radius is 10
    // and the offset 0, which puts the centre on the middle of the chord.
    const double radius = chord / (2 * std::sin(half));
    // The centre lies left of the chord (counter-clockwise from a to b), beyond it for a sweep
    // above a half turn.
    const double offset = radius * std::cos(half);
    // From the middle of the chord, go along its left normal by the offset. A quarter arc with
    // ends (20, 0) and (0, 30) has the middle (10, 15) and an offset of about 18.03, giving the
    // centre (-5, 5).
    const double cx = (double(a.x) + b.x) / 2 - dy / chord * offset;
    const double cy = (double(a.y) + b.y) / 2 + dx / chord * offset;
    r.Center.x = static_cast<float>(cx);
    r.Center.y = static_cast<float>(cy);
    r.Radius = static_cast<float>(radius);
    // atan2 answers between -pi and pi, so the end may come out below the start; the pair is
    // normalised again before it is stored.
    float s = static_cast<float>(std::atan2(double(a.y) - cy, double(a.x) - cx));
    float e = static_cast<float>(std::atan2(double(b.y) - cy, double(b.x) - cx));
    NormaliseArcAngles(s, e);
    r.Startang = s;
    r.Endang = e;
  }

  void Dimension(TEntityRecord& r) {
    // Kept because the text further down follows according to how far these two points moved.
    const TVec3 old1 = r.dmpt1, old2 = r.dmpt2;
    int h = 0;
    const int leaders = std::clamp<int>(r.dmlpts, 0, kMaxLeaderPoints);
    // Called once for each of dmpt1 and dmpt2 that moves, so the leader goes by half the vector
    // for one and by the whole vector for both.
    const auto leadersByHalf = [&] {
      if (!r.dmldr) return;
      for (int i = 0; i < leaders; ++i) Shift(r.dmldrpt[i], run_.vector, 0.5f);
    };
    if (InArea(run_, r.dmpt1, false)) {
      Mark(r);
      Shift(r.dmpt1, run_.vector);
      leadersByHalf();
      if (r.dmman) {
        Shift(r.dmpt3, run_.vector);
        ++h;
      }
    }
    if (InArea(run_, r.dmpt2, false)) {
      Mark(r);
      Shift(r.dmpt2, run_.vector);
      leadersByHalf();
      if (r.dmman) ++h;
    }
    if (InArea(run_, r.frstpt, false)) {
      Mark(r);
      Shift(r.frstpt, run_.vector);
      if (r.dmman) {
        // Compares coordinates rather than area tests: a vector with a zero component moves
        // nothing on that axis, and the text then stays put on it too.
        const bool dx = r.dmpt1.x != old1.x || r.dmpt2.x != old2.x;
        const bool dy = r.dmpt1.y != old1.y || r.dmpt2.y != old2.y;
        if (dx && dy) {
          r.dmtxtpt.x = r.dmpt1.x + (r.dmtxtpt.x - old1.x);
          r.dmtxtpt.y = r.dmpt1.y + (r.dmtxtpt.y - old1.y);
        } else if (dx) {
          r.dmtxtpt.x += run_.vector.x;
        } else if (dy) {
          r.dmtxtpt.y += run_.vector.y;
        }
      }
    }
    // With manual text, h counts how many of dmpt1 and dmpt2 moved; otherwise it stays 0. At 0 the
    // text and dmpt3 take the full vector, at 1 the text takes half, at 2 this step adds nothing.
    if (InArea(run_, r.dmtxtpt, false)) {
      if (h == 0) {
        Mark(r);
        Shift(r.dmtxtpt, run_.vector);
        Shift(r.dmpt3, run_.vector);
      } else if (h == 1) {
        Mark(r);
        Shift(r.dmtxtpt, run_.vector, 0.5f);
      }
    }
  }

  // Looks for a point in the area first and moves afterwards, because the polygon must be marked
  // before anything changes, even when only a hole has a vertex there.
  void Polygon(TEntityRecord& r) {
    const int n = std::clamp<int>(r.npnts, 0, kMaxPolygonVertices);
    bool touched = false;
    for (int i = 0; i < n && !touched; ++i) touched = InArea(run_, r.poly[i], true);
    const bool slab = r.type == TEntityType::slab3d;
    if (!touched && slab) touched = InArea(run_, r.thick, true);
    TRecordStore& store = DrawingStore();
    // The holes are read here only if the outline gave no answer; returning false ends the walk at
    // the first hit.
    if (!touched) {
      ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
        for (int i = 0; i < std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices); ++i)
          if (InArea(run_, hole.poly[i], true)) touched = true;
        return !touched;
      });
    }
    if (!touched) return;
    Mark(r);
    for (int i = 0; i < n; ++i) MoveIn(run_, r.poly[i], true);
    if (slab) MoveIn(run_, r.thick, true);
    UpdateEntity(r);
    // Points move in x and y but keep z, so a tilted polygon can leave its plane. It is counted
    // and kept as it is.
    if (IsPolygonNonPlanar(r)) ++run_.nonPlanarCount;
    // Copied out first, so that no hole is written while the chain is being walked.
    std::vector<TEntityRecord> holes;
    ForEachHole(store, r.firstHole, [&](const TEntityRecord& hole) {
      holes.push_back(hole);
      return true;
    });
    for (TEntityRecord& hole : holes) {
      bool moved = false;
      for (int i = 0; i < std::clamp<int>(hole.npnts, 0, kMaxPolygonVertices); ++i) moved |= MoveIn(run_, hole.poly[i], true);
      if (moved) WriteHoleRecord(hole);
    }
  }

  // The vertices in the area of the polyline's own path and of every sub-contour; bulges stay.
  void Polyline(TEntityRecord& r) {
    TRecordStore& store = RecordStoreOf(r);
    // Gathered before any is written: whether to mark the polyline is known only after its path
    // and sub-contours have been searched.
    std::vector<TPathCursor> moved;
    const auto collect = [&](TEntityAddress head) {
      WalkPath(store, head, [&](const TPathCursor& c) {
        if (InArea(run_, c.pnt, true)) moved.push_back(c);
        return true;
      });
    };
    collect(r.firstVertex);
    TEntityAddress at = r.firstVoid;
    for (std::int32_t i = 0; i < StoreWalkLimit(store) && !IsNilAddress(at); ++i) {
      TEntityRecord contour;
      // An unreadable sub-contour ends the search, but the vertices found so far still move.
      if (!ReadSubContour(contour, at, store)) break;
      collect(contour.firstVertex);
      at = contour.next;
    }
    if (moved.empty()) return;
    Mark(r);
    for (TPathCursor& c : moved) {
      Shift(c.pnt, run_.vector);
      WritePathVertex(c);
    }
  }

  // The walls stretch themselves: a trial on a copy first, so that a wall with nothing in the
  // area is neither journalled nor counted.
  void Wall(TEntityRecord& r) {
    TEntityRecord trial = r;
    // The last argument is false for the trial and true for the real stretch.
    if (!WallServicesPort().StretchWall(trial, run_, run_.vector, false)) return;
    // Read afresh, so the journal and the real stretch both start from the stored wall.
    ReadEntity(r, r.addr);
    Mark(r);
    WallServicesPort().StretchWall(r, run_, run_.vector, true);
  }

  TStretchRun& run_;
  bool moved_whole_ = false;
};

// The walls of the run, gathered before any is changed again: rebuilding a junction stores the
// partner walls as well.
void RenewStretchedWallJunctions() {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kStretchedSet);
  std::vector<TEntityAddress> walls;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    if (r.type == TEntityType::wall) walls.push_back(r.addr);
  }
  for (TEntityAddress at : walls) {
    TEntityRecord wall;
    // Read again, as the junctions of an earlier wall may have stored this one since.
    if (ReadEntity(wall, at) && wall.type == TEntityType::wall)
      WallServicesPort().UpdateWallJunctions(wall, kStretchJunctionLevel, 1, 0);
  }
}

}  // namespace stretch_entities
}  // namespace

// Also drops an earlier fence. The area kind is left for the caller to set.
void SetStretchWindow(TStretchRun& run, const TVec3& a, const TVec3& b) {
  run.low = MakeVec(std::min(a.x, b.x), std::min(a.y, b.y), 0);
  run.high = MakeVec(std::max(a.x, b.x), std::max(a.y, b.y), 0);
  run.fenceCount = 0;
}

bool SetStretchFence(TStretchRun& run, const float (*points)[3], int count) {
  count = std::clamp(count, 0, kFenceMaxPoints);
  // Cleared before the check, so a refused fence leaves none behind and StretchEntities then skips
  // its walk.
  run.fenceCount = 0;
  if (count < 3) return false;
  for (int i = 0; i < count; ++i) run.fence[i] = MakeVec(points[i][0], points[i][1], 0);
  NormalisePolygon(run.fence, count, run.low, run.high);
  run.fenceCount = static_cast<std::int16_t>(count);
  return true;
}

// The counters are added to and not reset here, so counts for a single run need a fresh
// TStretchRun.
void StretchEntities(TStretchRun& run) {
  using namespace stretch_entities;
  // Must come before the first Mark: an entity left over from an earlier run would pass as marked
  // and be changed without being journalled.
  ClearSelectionSet(kStretchedSet);
  BeginUndoStep();
  if (run.areaKind != kStretchAreaFence || run.fenceCount >= 3) {
    TStretcher stretcher(run);
    TEntityFilter filter;
    InitEntityFilterAllLayers(filter);
    SetFilterEditableOnly(filter);
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at);
         at = NextFilteredEntity(r, filter)) {
      if (!ReadEntity(r, at)) break;
      // The walk goes on from r, which therefore stays as it was read while the copy is changed.
      TEntityRecord work = r;
      stretcher.Entity(work);
      const bool movedWhole = stretcher.TakeMovedWhole();
      stretcher.Attributes(work);
      if (movedWhole) {
        EditDisplayPort().DrawEntity(work, kDrawDraw);
      } else {
        stretcher.Finish(work);
      }
    }
    // Runs after the last wall has been stretched, and inside the undo step, so one undo also
    // takes back the junctions.
    RenewStretchedWallJunctions();
  }
  EndUndoStep(kStretchLabel);
}

}  // namespace kv
