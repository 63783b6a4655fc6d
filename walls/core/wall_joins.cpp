/*
 * Joins the ends of walls to other walls as tees, corners and three-wall junctions, and closes
 * curved walls into rings. The entry points that take an end turn it into a point, mark the wall
 * so that the pick passes over it, and hand the wall found there to the tee or the corner join.
 * Those compute the faces, add both halves of each pair to the walls in memory, store the walls,
 * and then remove the junctions being replaced. The callers' records are copies, so they are read
 * again after a step that stores the same walls through other copies.
 */
#include "walls/core/wall_joins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/drawing/drawing_state.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/constants.h"
#include "geometry/tolerance.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "walls/core/junction_faces.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_references.h"

namespace kv {

namespace {

constexpr std::int16_t kCannotClose = Msg(2761);
constexpr std::int16_t kButtJoined = Msg(2762);
constexpr std::int16_t kMitreJoined = Msg(2763);
constexpr std::int16_t kCornerFailed = Msg(2764);
constexpr std::int16_t kOpeningInTheWay = Msg(2765);
constexpr std::int16_t kThreeWallJoined = Msg(2766);
constexpr std::int16_t kTeeFailed = Msg(2767);
constexpr std::int16_t kTeeJoined = Msg(2768);
constexpr std::int16_t kClosed = Msg(2769);
constexpr std::int16_t kGroupAttribute = Msg(6615);
constexpr std::int16_t kRejoinMark = Msg(6633);
constexpr std::int16_t kRejoinQuestion1 = Msg(6638);
constexpr std::int16_t kRejoinQuestion2 = Msg(6639);
constexpr int kTextCaption = 1000;  // the program's name, for the caption of its boxes

void Report(bool report, std::int16_t message) {
  if (report) ShowInfoMessage(message);
}

// The sign is what EndJunctionsAt reads: above 0 names the end of the wall, below 0 its start.
float AlongOf(const TEntityRecord& wall, const TVec3& p) {
  return AxisAlongToNormalised(wall.Bound, AxisWorldToLocal(wall.Bound, p));
}

bool Contains(const std::vector<TEntityAddress>& list, TEntityAddress a) {
  return std::any_of(list.begin(), list.end(), [&](TEntityAddress b) { return SameAddress(a, b); });
}

// The end junctions (corners, tee ends, three-wall ends) at the end of the wall named by x.
std::vector<TEntityAddress> EndJunctionsAt(const TEntityRecord& wall, float x) {
  std::vector<TEntityAddress> found;
  // A point at the very middle belongs to neither end, so it replaces nothing.
  if (x == 0) return found;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::walljunc && IsEndJunctionKind(item.Kind) && JunctionAtEnd(item) == (x > 0)) {
      // The address is kept, not the record: other items may be unlinked before this one's turn
      // comes, and a copy would then be out of date.
      found.push_back(item.addr);
    }
    return true;
  });
  return found;
}

// The other halves of the junctions, on whatever wall they sit.
std::vector<TEntityAddress> BacksOf(const std::vector<TEntityAddress>& junctions) {
  std::vector<TEntityAddress> backs;
  for (TEntityAddress a : junctions) {
    TEntityRecord j, partner, back;
    // A half whose partner is not found has no other side to pass over and adds nothing to the
    // list.
    if (ReadJunction(a, j) && FindJunctionPartner(j, partner, back)) backs.push_back(back.addr);
  }
  return backs;
}

// The junctions a join adds, taken back again when a later one fails, so that a join either adds
// all of them or leaves the walls as they were. Each wall's range is restored with them; nothing
// is stored, and the walls' stored records never saw the additions.
class TJoinAdditions {
 public:
  bool Add(TEntityRecord& wall, std::int16_t kind, const TWallAxis& own, const TWallAxis& face,
           TEntityRecord& partner) {
    // AddWallJunction cuts the wall's range, so the range is copied first. A wall from 0 to 100
    // given a corner half over 5 to 95 at its end comes back with front 95; TakeBack sets it to
    // 100 again.
    const TWallAxis before = wall.Bound;
    TEntityRecord added;
    if (!AddWallJunction(wall, kind, own, face, partner, &added)) return false;
    done_.push_back({&wall, added, before});
    return true;
  }
  void TakeBack() {
    // Last addition first: when one wall got two halves, the second entry's range already holds
    // the first cut, so going forwards would leave the wall with that cut.
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      TEntityRecord item = it->item;
      UnlinkWallItem(item, *it->wall);
      it->wall->Bound = it->before;
    }
    done_.clear();
  }
  std::vector<TEntityAddress> Addresses() const {
    std::vector<TEntityAddress> list;
    for (const TDone& d : done_) list.push_back(d.item.addr);
    return list;
  }

 private:
  struct TDone {
    // Points at the caller's record, which must stay where it is until the additions are kept or
    // taken back.
    TEntityRecord* wall;
    TEntityRecord item;
    TWallAxis before;
  };
  std::vector<TDone> done_;
};

// Removes the junctions a successful join replaces, each with its partner's half, passing over the
// junctions the join has just added (a pair made again at the same place has the same faces).
void RemoveReplaced(const std::vector<TEntityAddress>& replaced, const std::vector<TEntityAddress>& added,
                    bool journal) {
  for (TEntityAddress address : replaced) {
    TEntityRecord j, wall;
    // The owner is read from the store, not taken from the caller, so the callers must have stored
    // their walls before this runs and must read them again after it. The list may name both
    // halves of one pair; the second may be gone when its turn comes, and a failed read just
    // passes on.
    if (Contains(added, address) || !ReadJunction(address, j) || !ReadEntity(wall, j.ownerWall)) continue;
    TEntityRecord partner;
    if (FindJunctionPartnerWall(j, partner)) {
      TEntityRecord back;
      bool found = false;
      ForEachWallItem(partner, [&](const TEntityRecord& item) {
        // The junction itself is passed over because on a ring both halves sit on one wall and
        // share a face, so it would otherwise be taken for its own partner.
        if (item.type != TEntityType::walljunc || SameRecord(item, j) || Contains(added, item.addr) ||
            !SameAxis(item.Surf, j.Surf)) {
          return true;
        }
        back = item;
        found = true;
        return false;
      });
      if (found) {
        JournalWallIf(partner, journal);
        UnlinkWallItem(back, partner);
        StoreWall(partner);
        // On a ring, partner and wall are two copies of one record. Without this the store of wall
        // below would bring back the links to the half just removed.
        if (SameRecord(partner, wall)) RereadWall(wall);
      }
    }
    // Read again because unlinking the other half may have changed this junction's record when
    // both sit on the same wall.
    if (!ReadJunction(address, j)) continue;
    JournalWallIf(wall, journal);
    UnlinkWallItem(j, wall);
    StoreWall(wall);
  }
}

// Constructions leave tiny remainders where a stored record must hold 0.
void Repair(TJunctionFaces& f) {
  for (TWallAxis* a : {&f.a, &f.b, &f.ownA, &f.ownB, &f.faceA, &f.faceB}) RepairAxisSingles(*a);
}

// What stopped a tee: an opening where the wall would land is worth telling the auto-join, which
// then tries no corner either.
enum class TTeeOutcome { joined, failed, opening };

TTeeOutcome TeeJoin(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal);

// Brings A into the junction j that B already has with a third wall c. A gets two end halves, one
// facing B and one facing c, and B and c each get a tee side facing A, four additions in all. The
// pair between B and c stays as it is.
bool JoinIntoJunction(TEntityRecord& a, TEntityRecord& b, const TEntityRecord& j, const TVec3& p,
                      const std::vector<TEntityAddress>& replacedOnA, bool journal) {
  TEntityRecord c;
  if (!FindJunctionPartnerWall(j, c)) return false;
  // A pair on B naming B itself (a ring's seam) or naming A leaves no third wall: adding to c and
  // to a or b would be adding to two copies of one wall, the later store dropping the other's items.
  if (SameRecord(c, a) || SameRecord(c, b)) return false;
  // TeeJoin has journalled A and B; c is known only from here on.
  JournalWallIf(c, journal);
  TThreeWallFaces faces;
  if (!ThreeWallFaces(a.Bound, b.Bound, c.Bound, j.Kind, j.Surf, p, faces)) return false;
  TJoinAdditions additions;
  // The chain stops at the first addition that fails, and TakeBack then undoes those made before
  // it. A's second half is added to the range its first one has already cut.
  if (!additions.Add(a, faces.kindA, faces.ownAB, faces.faceAB, b) || !additions.Add(b, kTeeSide, faces.ownB, faces.faceB, a) ||
      !additions.Add(a, faces.kindA, faces.ownAC, faces.faceAC, c) || !additions.Add(c, kTeeSide, faces.ownC, faces.faceC, a)) {
    additions.TakeBack();
    return false;
  }
  // Stored before RemoveReplaced, which works on the stored walls and would otherwise not see the
  // new halves.
  StoreWall(a);
  StoreWall(b);
  StoreWall(c);
  RemoveReplaced(replacedOnA, additions.Addresses(), journal);
  RereadWall(a);
  RereadWall(b);
  return true;
}

// Lands A's end on the side of B. If a junction already holds the landing region, A is joined into
// it as a third wall; an opening there, or an item in the way on A, ends the attempt. Otherwise B
// is lengthened where the region reaches past its range, and the pair of tee end and tee side is
// added.
TTeeOutcome TeeJoin(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal) {
  JournalWallIf(a, journal);
  JournalWallIf(b, journal);
  // The half of A in which the point lies decides which of its end junctions are replaced.
  const float x = AlongOf(a, p);
  const std::vector<TEntityAddress> replacedOnA = EndJunctionsAt(a, x);
  const std::vector<TEntityAddress> replacedBacks = BacksOf(replacedOnA);
  ClearAxisError();
  TJunctionFaces f;
  if (!TeeFaces(a.Bound, b.Bound, p, f)) return TTeeOutcome::failed;
  Repair(f);

  TEntityRecord item;
  // The far halves of A's old end junctions are skipped, since they go when those are replaced.
  // Without this, joining an end again to the same wall would find its own old tee side in the
  // way.
  if (FindWallItemAtRegion(b, f.ownB, item, replacedBacks)) {
    if (item.type == TEntityType::wallOpen) {
      Report(report, kOpeningInTheWay);
      return TTeeOutcome::opening;
    }
    TEntityRecord partner, back;
    // A junction without a partner cannot give the third wall that JoinIntoJunction needs.
    if (!FindJunctionPartner(item, partner, back)) {
      Report(report, kTeeFailed);
      return TTeeOutcome::failed;
    }
    const bool joined = JoinIntoJunction(a, b, item, p, replacedOnA, journal);
    Report(report, joined ? kThreeWallJoined : kTeeFailed);
    return joined ? TTeeOutcome::joined : TTeeOutcome::failed;
  }
  // On A the region must be free except for the end junctions about to be replaced.
  if (FindWallItemAtRegion(a, f.ownA, item, replacedOnA)) {
    Report(report, kTeeFailed);
    return TTeeOutcome::failed;
  }

  // B is lengthened to take the landing region; its end junctions there go, after the additions.
  const TWallAxis bBefore = b.Bound;
  std::vector<TEntityAddress> replacedOnB;
  const TWallAxis& region = f.ownB;
  // With B from 0 to 100 and a region from 95 to 115, 114 lies above 100, so the junctions at B's
  // end are noted and front becomes 115; 95 then changes nothing. Both limits are tested against
  // both ends, so a region wholly beyond B is covered too.
  for (const float t : {region.front, region.back}) {
    if (t - 1 > b.Bound.front) {
      const std::vector<TEntityAddress> atEnd = EndJunctionsAt(b, 1);
      replacedOnB.insert(replacedOnB.end(), atEnd.begin(), atEnd.end());
      b.Bound.front = t;
    } else if (t + 1 < b.Bound.back) {
      const std::vector<TEntityAddress> atStart = EndJunctionsAt(b, -1);
      replacedOnB.insert(replacedOnB.end(), atStart.begin(), atStart.end());
      b.Bound.back = t;
    }
  }
  // Takes up an overshoot of a unit or less, which the loop passes over: a region reaching 100.5
  // moves front from 100 to 100.5, yet B's end junctions stay.
  b.Bound.front = std::max(b.Bound.front, region.front);
  b.Bound.back = std::min(b.Bound.back, region.back);

  TJoinAdditions additions;
  if (!additions.Add(a, kTeeEnd, f.ownA, f.faceA, b) || !additions.Add(b, kTeeSide, f.ownB, f.faceB, a)) {
    additions.TakeBack();
    // TakeBack returns B to the range it had before its addition, which is already the lengthened
    // one, so the original range is set here.
    b.Bound = bBefore;
    Report(report, kTeeFailed);
    return TTeeOutcome::failed;
  }
  StoreWall(a);
  StoreWall(b);
  std::vector<TEntityAddress> replaced = replacedOnA;
  replaced.insert(replaced.end(), replacedOnB.begin(), replacedOnB.end());
  // The new addresses are passed along so that the pair just made is spared, even where its faces
  // equal those of the pair it replaces.
  RemoveReplaced(replaced, additions.Addresses(), journal);
  RereadWall(a);
  RereadWall(b);
  Report(report, kTeeJoined);
  return TTeeOutcome::joined;
}

// The wall that lies nearest the point, the wall itself passed over by its mark.
bool NearestOtherWall(TEntityRecord& wall, const TVec3& p, bool heightLimited, TEntityRecord& found) {
  // The caller must have marked the wall beforehand; otherwise the pick could return the wall
  // itself, whose own end lies at the point.
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterSkipMarked(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  if (heightLimited) SetFilterZRange(filter, wall.Bound.base, wall.Bound.hite);
  return PickNearestEntity(found, p, filter, true);
}

// The first value of the wall's junction group attribute, rounded; 0 without it.
int GroupOf(const TEntityRecord& wall, std::int16_t groupAttr) {
  TAttributeRecord attribute;
  // A wall without the attribute and one whose value is 0 therefore count as the same group.
  if (!FindAttributeIn(RecordStoreOf(wall), wall.attrHead, MessageText(groupAttr), attribute)) return 0;
  double value = 0;
  switch (attribute.typ) {
    case kAttrInteger: value = attribute.Int; break;
    case kAttrReal: value = attribute.rl; break;
    case kAttrDistance: value = attribute.Dis; break;
    case kAttrAngle: value = attribute.Ang; break;
    case kAttrPoint: value = attribute.Pnt.x; break;
    case kAttrString:
    // Takes the number at the start of the text, so "12b" gives 12, and text that starts with no
    // number gives 0.
    case kAttrDynamicString: value = std::strtod(attribute.str.Str().c_str(), nullptr); break;
    default: break;
  }
  // Halves round away from zero: 2.5 gives group 3 and -2.5 gives -3.
  return static_cast<int>(std::lround(value));
}

// Steps 4 to 8 of an end's join with the wall found there.
bool JoinWithFound(TEntityRecord& wall, TEntityRecord& q, const TVec3& p, bool journal) {
  JournalWallIf(q, journal);
  EraseWall(wall);
  EraseWall(q);
  const TVec3 local = AxisWorldToLocal(q.Bound, p);
  // Measured in q's own axes: across from its axis line, and along to the nearer of its two ends.
  // For q from 0 to 100 and a point at 97 along and 4 across, dAlong is 3 and dAcross is 4.
  const float dAcross = std::fabs(local.x - q.Bound.dis);
  const float dAlong = std::min(std::fabs(local.y - q.Bound.back), std::fabs(local.y - q.Bound.front));
  const float t = AxisAlongToNormalised(q.Bound, local);
  bool endTaken = false;
  TEntityRecord corner, cornerPartner;
  // An end of q that already has a partner is to take a third wall, so the tee is tried first even
  // close to the end. The partner is journalled here because the join may change it as well.
  if (HasEndCornerJunction(q, corner, t) && FindJunctionPartnerWall(corner, cornerPartner)) {
    JournalWallIf(cornerPartner, journal);
    endTaken = true;
  }
  const float tol = JoinTolerance();
  // Both distances must be within the tolerance. At a tolerance of 10 the point 3 along and 4
  // across goes straight to the corner join, while one 40 from either end is tried as a tee first.
  const bool near = tol >= dAcross && tol >= dAlong;
  bool joined = false;
  bool blocked = false;
  if (!near || endTaken) {
    const TTeeOutcome tee = TeeJoin(wall, q, p, true, journal);
    joined = tee == TTeeOutcome::joined;
    blocked = tee == TTeeOutcome::opening;
  }
  // The corner also serves as the fallback for a failed tee, but not when an opening stopped it.
  if (!joined && !blocked) joined = JoinWallsAtCorner(wall, q, p, true, journal);
  if (joined) {
    UpdateEntity(wall);
    UpdateEntity(q);
  }
  // Both walls were erased on entry, so they are drawn again whether or not the join succeeded.
  DrawWall(wall);
  DrawWall(q);
  return joined;
}

// The wall's end closes the wall itself when nothing else lies there.
void CloseWhenAlone(TEntityRecord& wall, bool journal, bool report, float x) {
  // A straight wall cannot close on itself. A curved one is closed from its end only, so handling
  // both ends of a wall tries the closing once.
  if (wall.Bound.curved == 0 || x <= 0) return;
  if (CloseCurvedWall(wall, journal, report)) StoreWall(wall);
}

bool HasAttributeNamed(TEntityAddress head, std::int16_t message) {
  TAttributeRecord attribute;
  return FindAttributeIn(DrawingStore(), head, MessageText(message), attribute);
}

}  // namespace

// Takes just the position along the wall from x and puts the point on the axis line at the wall's
// base. The callers here pass -1 for the start and 1 for the end.
TVec3 WallJoinPoint(const TEntityRecord& wall, float x) {
  const TWallAxis& a = wall.Bound;
  const TVec3 local = AxisNormalisedToLocal(a, 0, x, 0);
  return AxisLocalToWorld(a, {a.dis, local.y, a.base});
}

// A pick aperture of 5 with a pixel size of 2 gives 10 units, so the same two ends can count as
// near at one pixel size and apart at another.
float JoinTolerance() { return static_cast<float>(PickAperture()) * GeometryState().WorldPixelSize; }

// Tries to continue one wall in the other first, which gives a butt corner, and falls back to a
// mitre. Both walls take the new ranges the faces call for before the halves are added; a failure
// after that puts the old ranges back.
bool JoinWallsAtCorner(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal) {
  JournalWallIf(a, journal);
  JournalWallIf(b, journal);
  TJunctionFaces f;
  std::int16_t kind = kButtCorner;
  if (!ContinuationFaces(a.Bound, b.Bound, p, f)) {
    kind = kMitreCorner;
    if (!MitreFaces(a.Bound, b.Bound, p, f)) {
      Report(report, kCornerFailed);
      return false;
    }
  }
  Repair(f);
  // A free slot passes, and so does one whose end junction is to be replaced. The comparison
  // relies on the taken slot having a greater value than kSlotReplacesEnd.
  if (CheckJunctionSlot(a, f.ownA) > kSlotReplacesEnd || CheckJunctionSlot(b, f.ownB) > kSlotReplacesEnd) {
    Report(report, kCornerFailed);
    return false;
  }
  // Collected while the walls still have their old ranges, because the point's normalised position
  // depends on the range and may change once the new ones are set.
  std::vector<TEntityAddress> replaced = EndJunctionsAt(a, AlongOf(a, p));
  const std::vector<TEntityAddress> onB = EndJunctionsAt(b, AlongOf(b, p));
  replaced.insert(replaced.end(), onB.begin(), onB.end());
  const TWallAxis aBefore = a.Bound, bBefore = b.Bound;
  a.Bound = f.a;
  b.Bound = f.b;
  TJoinAdditions additions;
  if (!additions.Add(a, kind, f.ownA, f.faceA, b) || !additions.Add(b, kind, f.ownB, f.faceB, a)) {
    additions.TakeBack();
    // TakeBack goes back only to the ranges from the faces, so the ranges from before the join are
    // restored separately.
    a.Bound = aBefore;
    b.Bound = bBefore;
    Report(report, kCornerFailed);
    return false;
  }
  StoreWall(a);
  StoreWall(b);
  // Both walls are stored by now, so the old halves are unlinked from records that already hold
  // the new pair.
  RemoveReplaced(replaced, additions.Addresses(), journal);
  RereadWall(a);
  RereadWall(b);
  Report(report, kind == kButtCorner ? kButtJoined : kMitreJoined);
  return true;
}

bool JoinWallToWallSide(TEntityRecord& a, TEntityRecord& b, const TVec3& p, bool report, bool journal) {
  // An opening in the way comes back as false like any other failure; JoinWithFound calls TeeJoin
  // directly to tell the two apart.
  return TeeJoin(a, b, p, report, journal) == TTeeOutcome::joined;
}

bool CloseCurvedWall(TEntityRecord& wall, bool journal, bool report) {
  // A ring already closed keeps its one seam: a second pair would lie on the first.
  bool closedAlready = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // A seam is a butt corner that names its own wall by number. A wall numbered 0 never counts as
    // closed here, since a 0 in the junction would match it without naming it. The walk stops at
    // the first seam.
    closedAlready = item.type == TEntityType::walljunc && item.Kind == kButtCorner && item.Index == wall.index &&
                    wall.index != 0;
    return !closedAlready;
  });
  if (closedAlready) return false;
  TWallAxis closed, ownEnd, ownStart, face;
  if (!ClosingFaces(wall.Bound, closed, ownEnd, ownStart, face)) {
    Report(report, kCannotClose);
    return false;
  }
  JournalWallIf(wall, journal);
  const TWallAxis before = wall.Bound;
  RepairAxisSingles(closed);
  wall.Bound = closed;
  TJoinAdditions additions;
  // Both halves go on the one record, which is wall and partner at once, and share one face.
  // Passing a second copy would let the later store lose an item.
  if (!additions.Add(wall, kButtCorner, ownEnd, face, wall) || !additions.Add(wall, kButtCorner, ownStart, face, wall)) {
    additions.TakeBack();
    wall.Bound = before;
    return false;
  }
  StoreWall(wall);
  Report(report, kClosed);
  return true;
}

bool JoinWallEnd(TEntityRecord& wall, bool journal, bool checkEnd, float x) {
  const TVec3 p = WallJoinPoint(wall, x);
  // Tested before the mark is set, so this return leaves no mark behind.
  if (checkEnd && HasWallEndJunction(wall, x)) return false;
  SetEntityMark(wall, true);
  TEntityRecord q;
  bool joined = false;
  if (!NearestOtherWall(wall, p, true, q)) {
    // The result stays false even when the ring closes: it tells of a join with another wall only.
    CloseWhenAlone(wall, journal, true, x);
  } else {
    joined = JoinWithFound(wall, q, p, journal);
  }
  SetEntityMark(wall, false);
  return joined;
}

bool JoinWallEndUnchecked(TEntityRecord& wall, bool journal, float x) { return JoinWallEnd(wall, journal, false, x); }

// Like JoinWallEnd, but joins only a wall whose attribute gives the same group, does not close a
// curved wall lying alone, and leaves an end that has a junction untouched in every case.
bool JoinWallEndInGroup(TEntityRecord& wall, bool journal, std::int16_t groupAttr, float x) {
  const TVec3 p = WallJoinPoint(wall, x);
  if (HasWallEndJunction(wall, x)) return false;
  const int group = GroupOf(wall, groupAttr);
  SetEntityMark(wall, true);
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterSkipMarked(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  SetFilterZRange(filter, wall.Bound.base, wall.Bound.hite);
  SetFilterAttributeName(filter, MessageText(groupAttr));
  TEntityRecord candidate;
  bool match = false;
  if (PickNearestEntityIn(candidate, p, filter, true, TEntityAddress{})) {
    const TEntityAddress first = candidate.addr;
    // The candidates at one distance in the pick's order, until one is of the group or the pick
    // comes round to the first again.
    for (std::int32_t i = 0, limit = StoreWalkLimit(DrawingStore()); i < limit; ++i) {
      if (GroupOf(candidate, groupAttr) == group) {
        match = true;
        break;
      }
      TEntityRecord next;
      if (!PickNearestEntityIn(next, p, filter, false, candidate.addr) || SameAddress(next.addr, candidate.addr) ||
          SameAddress(next.addr, first)) {
        break;
      }
      candidate = next;
    }
  }
  bool joined = false;
  if (match) joined = JoinWithFound(wall, candidate, p, journal);
  SetEntityMark(wall, false);
  return joined;
}

// Differs from JoinWallEnd: the pick is not limited to the wall's height, a tee is tried however
// near the other wall's end is, and the corner follows even when an opening stopped the tee.
bool JoinWallsAtPoint(TEntityRecord& wall, bool journal, bool report, float x) {
  const TVec3 p = WallJoinPoint(wall, x);
  SetEntityMark(wall, true);
  TEntityRecord q;
  bool joined = false;
  if (NearestOtherWall(wall, p, false, q)) {
    EraseWall(wall);
    EraseWall(q);
    // The tee stays silent because the corner is still to be tried; a message comes from the
    // corner alone, if the caller wants one.
    joined = JoinWallToWallSide(wall, q, p, false, journal) || JoinWallsAtCorner(wall, q, p, report, journal);
    if (joined) {
      StoreEntity(wall, false, false, true);
      StoreEntity(q, false, false, true);
    }
    DrawWall(wall);
    DrawWall(q);
  } else {
    CloseWhenAlone(wall, journal, report, x);
  }
  SetEntityMark(wall, false);
  return joined;
}

bool HasWallEndJunction(const TEntityRecord& wall, float x) {
  // For a wall from 0 to 100 the middle is 50, so a junction centred at 95 belongs to the end. One
  // centred exactly at the middle counts for neither end.
  const float middle = (wall.Bound.back + wall.Bound.front) / 2;
  bool found = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc || item.Kind == kTeeSide) return true;
    const TVec3 centre = AxisLocalToWorld(item.Bound, AxisNormalisedToLocal(item.Bound, 0, 0, 0));
    const float along = AxisWorldToLocal(wall.Bound, centre).y;
    // An x of 0 asks for the start here, whereas HasEndCornerJunction takes it for the end.
    found = x > 0 ? along > middle : along < middle;
    return !found;
  });
  return found;
}

bool HasEndCornerJunction(const TEntityRecord& wall, TEntityRecord& junction, float x) {
  bool found = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // The test on kinds relies on the order of their constants from kMitreCorner to kTeeEnd. The
    // caller's junction is written only when one is found.
    if (item.type != TEntityType::walljunc || item.Kind < kMitreCorner || item.Kind > kTeeEnd ||
        JunctionAtEnd(item) != (x >= 0)) {
      return true;
    }
    junction = item;
    found = true;
    return false;
  });
  return found;
}

void JoinWallsOnMarkedLayers(std::int16_t markAttr, std::int16_t groupMode, bool doJoin) {
  // The layers are collected before any is worked on, because switching zone layers inside the
  // walk could disturb it.
  std::vector<TEntityAddress> marked;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    if (HasAttributeNamed(layer.attrHead, markAttr)) marked.push_back(at);
    return true;
  });
  for (TEntityAddress address : marked) {
    TLayerRecord layer;
    TShortString zone, kind, suffix;
    if (!ReadLayer(address, layer) || !GetLayerZone(layer, zone, kShortStringMax, kind, 8, suffix, kShortStringMax)) {
      continue;
    }
    if (ActivateZoneConstructionLayer(zone.View())) SwitchZoneLayers(false);
    if (!doJoin) continue;
    std::vector<TEntityAddress> walls;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, address);
    FilterAllowType(filter, static_cast<int>(TEntityType::wall));
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
      // The walls are listed first too, since joining stores walls and would change the records
      // being walked.
      walls.push_back(r.addr);
    }
    TReferenceIndexScope index;
    // Each end's pick would otherwise walk the layer's walls.
    TWallPickIndexScope pickIndex;
    for (TEntityAddress a : walls) {
      for (const float x : {-1.0f, 1.0f}) {
        TEntityRecord wall;
        // Read anew for each end, as joining the first end, or a neighbour earlier in the list,
        // has changed the stored wall. When one wall's end was joined to the next wall's start,
        // the next one's turn finds that junction and leaves its start alone.
        if (!ReadEntity(wall, a) || wall.type != TEntityType::wall) break;
        if (groupMode > 0) {
          JoinWallEndInGroup(wall, false, kGroupAttribute, x);
        } else {
          JoinWallEnd(wall, false, true, x);
        }
      }
    }
  }
}

void ShowMarkedLayers(std::int16_t markAttr) {
  std::vector<TEntityAddress> hidden;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    // Gathered first and switched afterwards, so that the layer list is not changed while it is
    // walked.
    if (HasAttributeNamed(layer.attrHead, markAttr) && !IsLayerVisible(at)) hidden.push_back(at);
    return true;
  });
  for (TEntityAddress address : hidden) {
    TLayerRecord layer;
    if (ReadLayer(address, layer)) SwitchLayer(layer, true, false, true);
  }
}

void RejoinMarkedWallsCommand() {
  TAttributeRecord mark;
  if (!FindAttributeIn(DrawingStore(), DrawingSettings().AttributeHead(), MessageText(kRejoinMark), mark)) return;
  const std::string question = MessageText(kRejoinQuestion1) + "\r\n" + MessageText(kRejoinQuestion2);
  const int answer = MessageBoxPort().ShowMessageBox(platform::OemToAnsi(question), LoadResourceText(kTextCaption),
                                                     platform::kMbOkCancel);
  // Any other answer leaves the mark in place, so the command asks again next time.
  if (answer != kIdOk) return;
  JoinWallsOnMarkedLayers(kRejoinMark, 0, true);
  ShowMarkedLayers(kRejoinMark);
  TDrawingSettings& settings = DrawingSettings();
  TEntityAddress head = settings.AttributeHead(), tail = settings.AttributeTail();
  // Looked up again because the joins and layer switches in between may have changed the attribute
  // records since the first search.
  if (!FindAttributeIn(DrawingStore(), head, MessageText(kRejoinMark), mark)) return;
  DeleteAttribute(mark, head, tail);
  // DeleteAttribute works on local copies of head and tail. If the mark was the first or last
  // attribute they have changed, and the settings would keep pointing at the deleted record.
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
}

}  // namespace kv
