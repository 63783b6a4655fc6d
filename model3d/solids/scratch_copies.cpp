/*
 * Copies groups of entities to the scratch layer, deletes the entities of a selection set,
 * highlights groups, and supplies two plan geometry helpers. A group copy is all or nothing: each
 * original enters the selection set, its copy moves to the scratch layer, and a failure at any
 * member undoes the earlier ones. The undo journal hears of the copies after the whole group has
 * succeeded.
 */
#include "model3d/solids/scratch_copies.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "engine/feedback/highlight.h"
#include "foundation/text/message_file.h"
#include "foundation/text/short_string.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr double kScratchMinLength = 0.001;

// Removes copies made for a refused group move: their set entries with them.
void DropCopies(int n, std::vector<TEntityRecord>& copies, std::vector<TEntityRecord>& members) {
  for (TEntityRecord& copy : copies) {
    TEntityRecord now;
    // The entity is read afresh by its address, because the kept record may be older than the
    // stored one; one that cannot be read is skipped.
    if (ReadEntity(now, copy.addr)) DeleteEntity(now);
  }
  for (TEntityRecord& member : members) RemoveFromSelectionSet(n, member);
  copies.clear();
}

}  // namespace

bool CopyGroupToScratch(int n, const TEntityRecord& entity) {
  const TEntityAddress scratch = DrawingState().scratchLayer;
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  std::vector<TEntityRecord> copies, members;
  bool whole = true;
  const bool read = ForEachGroupMember(entity, [&](TEntityRecord& member) {
    TEntityRecord copy;
    if (!AddToSelectionSet(n, member)) return whole = false;
    // Noted right after the set entry is made, so that a failure further down also takes this
    // entry back.
    members.push_back(member);
    if (!AddEntityWithChildren(member, copy, false, true)) return whole = false;
    // Kept before the attribute and the layer change, so that DropCopies finds the copy if either
    // of them fails.
    copies.push_back(copy);
    if (!SameAddress(member.layer, current) && !AddFormerLayerAttribute(copy, member.layer)) return whole = false;
    if (!MoveEntityToLayer(copy, scratch)) return whole = false;
    // The steps above work on the local record, so the kept one is refreshed for the journal.
    copies.back() = copy;
    return true;
  });
  // Either a failed walk or a failed member undoes everything done so far.
  if (!read || !whole) {
    DropCopies(n, copies, members);
    return false;
  }
  for (TEntityRecord& copy : copies) JournalEntityCreated(copy);
  CloseLayerGroup(scratch);
  return true;
}

bool AddFormerLayerAttribute(TEntityRecord& copy, TEntityAddress layer) {
  TAttributeRecord a;
  InitAttribute(a, kAttrAddress);
  GetMessageText(kFormerLayerAttributeName, a.name, kAttributeNameMax);
  a.Adr = layer;
  // The header is written after the attribute is linked, since head and tail are fields of the
  // copy's record; if linking fails, nothing is written.
  return AddAttribute(a, copy.attrHead, copy.attrTail) && WriteEntityHeader(copy);
}

// Collects the addresses and clears the set before deleting, so that the cursor never walks over
// entities that are already gone.
void DeleteSetEntities(int n) {
  std::vector<TEntityAddress> members;
  TSelectionCursor cursor;
  for (TEntityAddress a = FirstSelectionMember(n, cursor); !IsNilAddress(a); a = NextSelectionMember(cursor))
    members.push_back(a);
  ClearSelectionSet(n);
  for (const TEntityAddress a : members) {
    TEntityRecord r;
    if (!ReadEntity(r, a)) continue;
    // Erasing and journalling both need the entity, so they come before the deletion.
    EditDisplayPort().DrawEntity(r, kDrawErase);
    JournalEntityDeletion(r);
    DeleteEntity(r);
  }
}

void HighlightGroup(bool on, const TEntityRecord& entity, bool mark, bool redraw) {
  ForEachGroupMember(entity, [&](TEntityRecord& member) {
    DrawEntityHighlight(on, member, mark, redraw);
    return true;
  });
}

// Treats the line as endless and the arc as a full circle. Returns 1 when there are two crossings,
// ordered by angle in 0 to 2 pi, else 0 with the outputs untouched. For radius 5 about the origin
// and a line from (-10, 3) to (10, 3), first is (4, 3) and second (-4, 3).
int LineArcCrossings(const TEntityRecord& circle, const TEntityRecord& line, TVec3& first, float& firstAngle,
                     float& secondAngle, TVec3& second) {
  const double sx = line.pt1.x, sy = line.pt1.y, ex = line.pt2.x, ey = line.pt2.y;
  const double dx = ex - sx, dy = ey - sy;
  const double length2 = dx * dx + dy * dy;
  const double r = circle.Radius;
  if (length2 <= kScratchMinLength || r <= kScratchMinLength) return 0;
  const double cx = circle.Center.x, cy = circle.Center.y;
  // The foot of the perpendicular from the centre, as a fraction of the line: 0.5 in the example.
  // It is not limited to 0 to 1.
  const double t = ((cx - sx) * dx + (cy - sy) * dy) / length2;
  const double fx = sx + t * dx, fy = sy + t * dy;
  const double fz = line.pt1.z + t * (double{line.pt2.z} - line.pt1.z);
  const double m = std::hypot(cx - fx, cy - fy);
  // A line that just touches the circle counts as no crossing.
  if (r <= m) return 0;
  // Half the chord: with radius 5 and distance 3 it is 4. Both points take their height from the
  // foot.
  const double h = std::sqrt(r * r - m * m);
  const double a = std::atan2(sy - ey, sx - ex);
  TVec3 p1 = MakeVec(static_cast<float>(fx + h * std::cos(a)), static_cast<float>(fy + h * std::sin(a)),
                     static_cast<float>(fz));
  TVec3 p2 = MakeVec(static_cast<float>(fx - h * std::cos(a)), static_cast<float>(fy - h * std::sin(a)),
                     static_cast<float>(fz));
  double a1 = std::atan2(p1.y - cy, p1.x - cx), a2 = std::atan2(p2.y - cy, p2.x - cx);
  if (a1 < 0) a1 += 2 * std::numbers::pi;
  if (a2 < 0) a2 += 2 * std::numbers::pi;
  if (a1 > a2) {
    std::swap(p1, p2);
    std::swap(a1, a2);
  }
  first = p1;
  second = p2;
  firstAngle = static_cast<float>(a1);
  secondAngle = static_cast<float>(a2);
  return 1;
}

// Returns 1 for the arc's start, 2 for its end, 3 for p3 and 4 for p4, whichever is nearest to
// pick in plan. Squared distances are enough for comparing, and on a tie the lower number wins.
int NearestArcEndOrPoint(const TEntityRecord& arc, const TVec3& p3, const TVec3& p4, const TVec3& pick) {
  auto planDistance2 = [&pick](double x, double y) { return (x - pick.x) * (x - pick.x) + (y - pick.y) * (y - pick.y); };
  const double cx = arc.Center.x, cy = arc.Center.y, r = arc.Radius;
  const double d[4] = {planDistance2(cx + r * std::cos(arc.Startang), cy + r * std::sin(arc.Startang)),
                       planDistance2(cx + r * std::cos(arc.Endang), cy + r * std::sin(arc.Endang)),
                       planDistance2(p3.x, p3.y), planDistance2(p4.x, p4.y)};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  return best + 1;
}

}  // namespace kv
