/*
 * Cuts, crosses and merges walls by changing the range back .. front of their axes and then
 * putting their openings and junctions in order. TrimWallToWall and CrossWalls turn the crossing
 * of two axes into a piece of the wall's range and give it to CutWallPiece, which lets
 * DropItemsOutsideRange sort the items. MergeWalls works the other way: it widens one range, takes
 * over the other wall's items and lays them on the new carrier through RefitAllItems. The records
 * are copies of stored walls, so the order of storing and rereading around each join matters.
 * Partners are journalled before they change when the journal flag asks for it.
 */
#include "walls/edit/wall_cuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_copy.h"
#include "database/records/wall_items.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/constants.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace wall_cuts {

// Items within this much of the wall's new range stay on it.
constexpr float kItemSlack = 1;
// A cut of TrimWallToWall reaches this far past the wall's end, so that the end goes whole.
constexpr float kBeyondEnd = 100;
// The bound of the turn shifts that bring two arcs of one circle side by side.
constexpr int kTurnShiftLimit = 64;

// Callers that do their own drawing pass redraw as false, as TrimWallToWall does.
void EraseIf(const TEntityRecord& wall, bool redraw) {
  if (redraw) EraseWall(wall);
}
void DrawIf(const TEntityRecord& wall, bool redraw) {
  if (redraw) DrawWall(wall);
}

// The partner's half of the junction removed from the partner, which is stored.
void RemovePartnerHalf(const TEntityRecord& junction, bool journal, bool redraw) {
  TEntityRecord partner, back;
  if (!FindJunctionPartner(junction, partner, back)) return;
  JournalWallIf(partner, journal);
  // Erased before the half is unlinked, while the record still matches the picture on the screen.
  EraseIf(partner, redraw);
  UnlinkWallItem(back, partner);
  StoreWall(partner);
  DrawIf(partner, redraw);
}

// The partner's half of the junction named after the wall, the partner journalled first.
bool PointPartnerHalfAt(const TEntityRecord& junction, TEntityRecord& wall, bool journal, TEntityRecord* partnerOut) {
  TEntityRecord partner, back;
  // A junction whose pair is broken has no half to rename; false tells the caller to leave its own
  // half alone as well.
  if (!FindJunctionPartner(junction, partner, back)) return false;
  JournalWallIf(partner, journal);
  SetJunctionPartner(back, wall);
  WriteEntityPieces(back);
  if (partnerOut) *partnerOut = partner;
  return true;
}

// The range of an arc is a length along it, so a full turn at a dis of 100 or -100 is about 628.3.
double TurnLength(const TWallAxis& axis) { return double{TwoPi} * std::fabs(double{axis.dis}); }

}  // namespace wall_cuts
}  // namespace

using namespace wall_cuts;

// The piece t1 .. t2, given in either order, must overlap the wall's range. On a wall 0 .. 100, a
// cut of 60 .. 120 leaves 0 .. 60, a cut of -10 .. 30 leaves 30 .. 100, and a cut of 40 .. 60
// leaves 0 .. 40 in newWall and 60 .. 100 in wall. A cut of -10 .. 110 deletes the wall.
TWallCut CutWallPiece(TEntityRecord& wall, TEntityRecord& newWall, bool journal, bool redraw, float t1, float t2) {
  const float hi = std::max(t1, t2), lo = std::min(t1, t2);
  if (hi >= wall.Bound.front && lo <= wall.Bound.back) {
    // Nothing of the wall would stay: it goes, its junctions' halves leaving its partners.
    DeleteWallUndoable(wall);
    return TWallCut::kDeleted;
  }
  EraseIf(wall, redraw);
  JournalWallIf(wall, journal);
  TWallCut result = TWallCut::kShortened;
  if (hi >= wall.Bound.front) {
    wall.Bound.front = lo;
    StoreWall(wall);
    // The items are measured against the wall's range, so the new front has to be set first; the
    // wall is stored again afterwards because unlinking changes its record.
    DropItemsOutsideRange(wall, journal, redraw, hi, lo);
    StoreWall(wall);
  } else if (lo > wall.Bound.back) {
    // The copy is made while the wall still has its full range, so both parts start with the items
    // and each then drops those beyond its own end. On failure the erased wall is drawn again
    // unchanged.
    if (!AddEntityWithChildren(wall, newWall, false, true)) {
      DrawIf(wall, redraw);
      return TWallCut::kFailed;
    }
    RereadWall(wall);
    // The copy must not share the first wall's number, so it is cleared before a new one is given.
    ClearEntityNumber(newWall);
    EnsureEntityNumber(newWall);
    RereadWall(newWall);
    if (journal) JournalEntityCreated(newWall);
    newWall.Bound.front = lo;
    wall.Bound.back = hi;
    StoreWall(newWall);
    StoreWall(wall);
    DropItemsOutsideRange(newWall, journal, redraw, hi, lo);
    StoreWall(newWall);
    DropItemsOutsideRange(wall, journal, redraw, hi, lo);
    StoreWall(wall);
    DrawIf(newWall, redraw);
    result = TWallCut::kSplit;
  } else {
    wall.Bound.back = hi;
    DropItemsOutsideRange(wall, journal, redraw, hi, lo);
    StoreWall(wall);
  }
  DrawIf(wall, redraw);
  return result;
}

void DropItemsOutsideRange(TEntityRecord& wall, bool journal, bool redraw, float hi, float lo) {
  const float from = wall.Bound.back - kItemSlack, to = wall.Bound.front + kItemSlack;
  // Gathered first, because unlinking an item during the walk would change the chain being walked.
  std::vector<TEntityRecord> items;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    items.push_back(item);
    return true;
  });
  for (TEntityRecord item : items) {
    // With the slack of 1, a wall of 0 .. 60 keeps an item of 50 .. 61 and drops one of 50 .. 62.
    const bool inside = from <= item.Bound.back && item.Bound.front <= to;
    if (item.type == TEntityType::wallOpen) {
      if (inside) continue;
      TEntityRecord fresh;
      if (FetchEntity(fresh, item.addr)) UnlinkWallItem(fresh, wall);
      continue;
    }
    if (item.type != TEntityType::walljunc) continue;
    if (!inside) {
      // The partner loses its half only when the junction reaches into the cut piece: for a cut of
      // 40 .. 60 its back is at most 59 and its front at least 41. After a split, a junction
      // outside this part may belong to the other one, and its partner half must then survive.
      if (item.Bound.back <= hi - kItemSlack && item.Bound.front >= lo + kItemSlack)
        RemovePartnerHalf(item, journal, redraw);
      TEntityRecord fresh;
      if (FetchEntity(fresh, item.addr)) UnlinkWallItem(fresh, wall);
      StoreWall(wall);
      continue;
    }
    TEntityRecord partner;
    // The junction stays, so its partner is made to name this wall; after a split, the partner's
    // half may still name the other part.
    if (!PointPartnerHalfAt(item, wall, journal, &partner)) continue;
    TEntityRecord fresh;
    if (!FetchEntity(fresh, item.addr)) continue;
    fresh.index = NextEntityNumber(wall.layer);
    WriteEntityPieces(fresh);
  }
}

void TrimWallToWall(TEntityRecord& wall, const TEntityRecord& other, TVec3& point, bool journal) {
  // A copy of the old axis: the cut changes wall.Bound, while the tests below compare with the
  // range before it.
  const TWallAxis axis = wall.Bound;
  const TVec3 local = AxisWorldToLocal(axis, point);
  ClearAxisError();
  const float k = AxisCrossingSine(axis, other.Bound, point);
  const TVec3 crossing = IntersectAxes(axis, other.Bound, k);
  TakeAxisError();
  const float c = AxisWorldToLocal(axis, crossing).y;
  float kept = 0;
  TEntityRecord buffer;
  if (axis.back <= c && c <= axis.front) {
    // On a wall 0 .. 100 crossed at 70, a pick at 90 cuts -100 .. 70 and keeps 70 .. 100; a pick
    // at 20 cuts 70 .. 200 and keeps 0 .. 70.
    if (c <= local.y || local.y <= axis.back) {
      CutWallPiece(wall, buffer, journal, false, c, axis.back - kBeyondEnd);
      kept = wall.Bound.back;
    } else {
      CutWallPiece(wall, buffer, journal, false, axis.front + kBeyondEnd, c);
      kept = wall.Bound.front;
    }
  } else {
    // The crossing lies beyond the wall, so nothing is cut and the nearer end is reported; a join
    // can then lengthen the wall from there.
    kept = std::fabs(c - axis.back) < std::fabs(c - axis.front) ? axis.back : axis.front;
  }
  point = AxisLocalToWorld(wall.Bound, {wall.Bound.dis, kept, local.z});
}

bool CrossWalls(TEntityRecord& first, TEntityRecord& second, const TVec3& point, bool journal) {
  ClearAxisError();
  const float k = AxisCrossingSine(first.Bound, second.Bound, point);
  const TVec3 crossing = IntersectAxes(first.Bound, second.Bound, k);
  // Axes that do not cross end the work here, before either wall has been changed.
  if (TakeAxisError() != kAxisOk) return false;
  const float a = AxisWorldToLocal(first.Bound, crossing).y;
  const float b = AxisWorldToLocal(second.Bound, crossing).y;
  const float w1 = first.Bound.width / 2, w2 = second.Bound.width / 2;
  // The crossing must lie inside both walls with half the other's width to spare: on a first wall
  // 0 .. 100 crossed by a wall 20 wide, strictly between 10 and 90.
  if (!(a - w2 > first.Bound.back && a + w2 < first.Bound.front && b - w1 > second.Bound.back &&
        b + w1 < second.Bound.front))
    return false;
  JournalWallIf(first, journal);
  TEntityRecord newWall;
  // The first wall stays whole and the second loses a piece as wide as the first. With b at 50 and
  // a width of 20 that is 40 .. 60, and both remaining ends are then joined to the first wall.
  const TWallCut cut = CutWallPiece(second, newWall, journal, true, b + w1, b - w1);
  if (cut == TWallCut::kFailed || cut == TWallCut::kDeleted) return false;
  RereadWall(first);
  RereadWall(second);
  EraseWall(first);
  EraseWall(second);
  bool joined = JoinWallToWallSide(second, first, crossing, true, false);
  if (joined) {
    StoreWall(second);
    StoreWall(first);
    if (cut == TWallCut::kSplit) {
      EraseWall(newWall);
      // The join before has changed the first wall, so the second join must start from its stored
      // state.
      RereadWall(first);
      RereadWall(newWall);
      if (JoinWallToWallSide(newWall, first, crossing, true, false)) {
        StoreWall(newWall);
        StoreWall(first);
      }
      RereadWall(newWall);
      DrawWall(newWall);
    }
  }
  RereadWall(first);
  RereadWall(second);
  DrawWall(first);
  DrawWall(second);
  return joined;
}

bool MergeWalls(TEntityRecord& first, TEntityRecord& second, const TVec3& point, bool journal) {
  const TWallAxis a1 = first.Bound;
  // Positive when the point lies towards the front of the first wall, so the merge happens at that
  // end; otherwise at the back.
  const float x1 = AxisAlongToNormalised(a1, AxisWorldToLocal(a1, point));
  const bool atEnd = x1 > 0;
  if (!AxesCoincide(a1, second.Bound, 1)) {
    ShowInfoMessage(kMergeNotOnCarrier);
    return false;
  }
  if (std::fabs(double{a1.width} - second.Bound.width) > 1) {
    ShowInfoMessage(kMergeOtherThickness);
    return false;
  }
  TWallAxis a2 = second.Bound;
  // The end of the second wall that meets the first: with the same sense, the first's front meets
  // the second's back, and with opposite senses front meets front.
  float x2 = -x1;
  if (!AxesSameSense(a1, a2)) {
    x2 = x1;
    a2 = ReverseAxis(a2);
  }
  // One place on a circle has many values a full turn apart. At radius 100, a second wall starting
  // at -528.3 is shifted by 628.3 to start at 100, where a first wall of 0 .. 100 ends.
  if (a1.curved != 0) {
    const float t2 = static_cast<float>(TurnLength(a2)), t1 = static_cast<float>(TurnLength(a1));
    if (t2 > 0) {
      for (int i = 0; i < kTurnShiftLimit && atEnd && a2.back < a1.back; ++i) a2 = ShiftAxisRange(a2, t2);
      for (int i = 0; i < kTurnShiftLimit && atEnd && a2.back > a1.back + t1; ++i) a2 = ShiftAxisRange(a2, -t2);
      for (int i = 0; i < kTurnShiftLimit && !atEnd && a2.front > a1.front; ++i) a2 = ShiftAxisRange(a2, -t2);
      for (int i = 0; i < kTurnShiftLimit && !atEnd && a2.front < a1.front - t1; ++i) a2 = ShiftAxisRange(a2, t2);
    }
  }
  TWallAxis merged = a1;
  if (atEnd) {
    // A gap of up to 1 is bridged: behind a front of 100, a back of 100.5 is accepted and one of
    // 102 refused. Nothing has been changed up to this point.
    if (a2.back + 1 < a1.front) {
      ShowInfoMessage(kMergeOverlap);
      return false;
    }
    merged.front = a2.front;
  } else {
    if (a2.front - 1 > a1.back) {
      ShowInfoMessage(kMergeOverlap);
      return false;
    }
    merged.back = a2.back;
  }
  // Both are erased as they stand: the display's record of where a wall lies follows the erasing.
  EraseWall(first);
  EraseWall(second);
  // The second's own end junctions go first, while it is still there to journal as changed; its
  // deletion is journalled after, so that Undo brings it back before it restores them.
  RereadWall(second);
  RemoveEndCornerJunctions(second, journal, x2 > 0 ? 1.0f : -1.0f);
  RereadWall(second);
  if (journal) JournalEntityDeleted(second);
  RereadWall(first);
  JournalWallIf(first, journal);
  RemoveEndCornerJunctions(first, journal, atEnd ? 1.0f : -1.0f);
  RereadWall(first);
  first.Bound.back = merged.back;
  first.Bound.front = merged.front;
  StoreWall(first);
  RereadWall(second);
  // Noted before the move, which takes the items away from the second wall.
  const bool hadItems = !IsNilAddress(second.firstItem);
  // The items must change hands before the second wall is deleted, or they would still hang on it.
  MoveWallItems(second, first);
  UpdateEntity(first);
  DeleteEntity(second);
  RereadWall(first);
  if (hadItems) {
    RefitAllItems(first, journal);
    RereadWall(first);
    StoreWall(first);
  }
  DrawWall(first);
  return true;
}

// The item's ends and one corner are fixed as world points, the carrier is exchanged, and the
// points are measured on the new one, so the item keeps its place even when the new axis runs the
// other way.
void RefitItemAxis(TWallAxis& itemAxis, const TEntityRecord& wall) {
  TWallAxis old = itemAxis;
  // An item without length would give the same point twice, so 50 .. 50 is widened to 49 .. 51.
  if (!(old.front - old.back > Epsilon)) {
    old.back -= 1;
    old.front += 1;
  }
  const TVec3 start = AxisLocalToWorld(old, AxisNormalisedToLocal(old, 0, -1, 0));
  const TVec3 end = AxisLocalToWorld(old, AxisNormalisedToLocal(old, 0, 1, 0));
  const TVec3 corner = AxisLocalToWorld(old, AxisFlaggedToLocal(old, 0, 0, 0));
  TWallAxis& a = itemAxis;
  a.curved = wall.Bound.curved;
  a.vecx = wall.Bound.vecx;
  a.vecy = wall.Bound.vecy;
  a.dis = wall.Bound.dis;
  a.width = wall.Bound.width;
  const float s = AxisWorldToLocal(a, start).y, e = AxisWorldToLocal(a, end).y;
  // On an axis of opposite sense the two ends change places; sorting them keeps back below front.
  a.back = std::min(s, e);
  a.front = std::max(s, e);
  SetAxisFlagsFromPoint(a, AxisWorldToLocal(a, corner));
}

// The journal flag covers the partners alone, so the caller has to journal the wall itself
// beforehand.
void RefitAllItems(TEntityRecord& wall, bool journal) {
  std::vector<TEntityRecord> items;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc) items.push_back(item);
    return true;
  });
  for (TEntityRecord item : items) {
    RefitItemAxis(item.Bound, wall);
    WriteEntityPieces(item);
    if (item.type != TEntityType::walljunc) continue;
    TEntityRecord partner;
    if (!PointPartnerHalfAt(item, wall, journal, &partner)) continue;
    // The item is fetched again, so that the partner's name goes into the record as now stored and
    // not into the copy gathered earlier.
    TEntityRecord fresh;
    if (!FetchEntity(fresh, item.addr)) continue;
    SetJunctionPartner(fresh, partner);
    WriteEntityPieces(fresh);
  }
}

// Walls running in opposite directions count as parallel too, since the cross product is taken
// without its sign. For unit directions the limit of 0.001 is an angle of about 0.06 degrees.
bool WallsParallel(const TWallAxis& a, const TWallAxis& b) {
  return a.curved == 0 && b.curved == 0 && std::fabs(double{a.vecx} * b.vecy - double{a.vecy} * b.vecx) <= 0.001;
}

}  // namespace kv
