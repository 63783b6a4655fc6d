/*
 * Joins two picked lines, arcs or circles at a point where they meet: lines and arcs are
 * lengthened or shortened to it, circles are opened into arcs. StepMode takes each answer and Ask
 * requests the next; the second pick opens an undo step, journals both entities and calls Join.
 * Join finds the meet point by the pair of types, then calls the setters, which read the entity
 * again by address and store it. The first pick mostly chooses the crossing, and each entity's own
 * pick chooses the part that stays. An arc picked twice becomes a full circle.
 */
#include "commands2d/trim/extend_trim.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "commands2d/corners/corner_geometry.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/objects/integrity_check.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/construction.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace extend_trim {

constexpr double kJoinTwoPi = 6.283185307179586;
constexpr std::int16_t kNoMeetMessage = Msg(451);
constexpr std::int16_t kProtectedUser0 = 100;

// Squared distance in plan; heights are ignored. It is compared with squared tolerances, which
// saves the root.
double DistSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

float AngleFromCentre(const TVec3& centre, const TVec3& p) { return AngleOfVector2Pi(p.x - centre.x, p.y - centre.y); }

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

bool IsJoinType(TEntityType t) { return t == TEntityType::line || t == TEntityType::arc || t == TEntityType::circle; }

// The entity nearest the point on the editable layers (every one with the all-layers switch),
// highlighted and marked in set 10.
bool PickJoinEntity(const TVec3& point, TEntityRecord& entity) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, point, filter, true)) return false;
  if (!IsJoinType(r.type)) {
    ShowInfoMessage(Msg(447));
    return false;
  }
  // The caller's record is written only after the checks have passed, so a refused pick leaves it
  // unchanged.
  if (r.user0 == kProtectedUser0) {
    ShowInfoMessage(Msg(2245));
    return false;
  }
  DrawEntityHighlight(true, r, true, false);
  entity = r;
  return true;
}

// The arc's end as an angle above its start. A start of 5.0 and an end of 1.0 give 7.283; equal
// angles give a full turn, not an empty arc.
float EndAbove(const TEntityRecord& arc) {
  double e = arc.Endang;
  while (e <= arc.Startang) e += kJoinTwoPi;
  return static_cast<float>(e);
}

}  // namespace extend_trim
}  // namespace

// Angle of a vector from 0 up to but not including a full turn. A tiny negative angle plus a turn
// can round to exactly a turn as a float, so that value is set back to 0.
float AngleOfVector2Pi(float dx, float dy) {
  double a = std::atan2(double{dy}, double{dx});
  if (a < 0) a += extend_trim::kJoinTwoPi;
  float out = static_cast<float>(a);
  if (out >= static_cast<float>(extend_trim::kJoinTwoPi)) out = 0;
  return out;
}

// Adds or takes off one turn at most. That is enough for CircleMeetPoint, where an angle below one
// turn is changed by at most half a turn.
float WrapAngleOnce(float a) {
  const float turn = static_cast<float>(extend_trim::kJoinTwoPi);
  if (a < 0) return a + turn;
  if (a >= turn) return a - turn;
  return a;
}

// The 0.001 margin keeps an angle a hair below ref where it is, so a point on an arc's start is
// not taken for one a turn later. With ref 1.0, 0.9995 stays and 0.9 becomes 7.183.
float RaiseAngleBelow(float a, float ref) {
  return ref - 0.001f > a ? a + static_cast<float>(extend_trim::kJoinTwoPi) : a;
}

// The opposite margin: an angle at ref or up to 0.001 above it is raised too. A crossing on an
// arc's start therefore counts as lying a full turn on, past the end.
float RaiseAngleNotAbove(float a, float ref) {
  return ref + 0.001f > a ? a + static_cast<float>(extend_trim::kJoinTwoPi) : a;
}

void SortPair(float& a, float& b) {
  if (a > b) std::swap(a, b);
}

// Places c along the direction from a to b: -1 at a, 1 at b, 0 between them, -2 before a, 2 beyond
// b. The signs of two projections decide, so c need not lie on the line. For a = (0,0), b =
// (10,0), c = (4,3) they are 40 and -60, which gives 0.
int PositionOnSegment(const TVec3& a, const TVec3& b, const TVec3& c) {
  const double tol = PointToleranceSq();
  if (extend_trim::DistSq(c, a) < tol) return -1;
  if (extend_trim::DistSq(c, b) < tol) return 1;
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double h = (double{c.x} - a.x) * ux + (double{c.y} - a.y) * uy;
  const double k = (double{c.x} - b.x) * ux + (double{c.y} - b.y) * uy;
  if (h * k < 0) return 0;
  return h < 0 ? -2 : 2;
}

bool CircleLineMeet(const TEntityRecord& c, const TEntityRecord& l, const TVec3& pickC, const TVec3& pickL,
                    int which, TVec3& meet, float& angle1, float& angle2) {
  using namespace extend_trim;
  // Angles from the centre are not negative, so -1 can tell the caller that there is only one
  // common point. Join then leaves the circle whole.
  angle1 = angle2 = -1;
  TVec3 x1{}, x2{};
  const int n = IntersectLineCircle(c.Center, c.Radius, l.pt1, l.pt2, false, x1, x2);
  if (n == 0) {
    ShowInfoMessage(kNoMeetMessage);
    return false;
  }
  meet = x1;
  if (n == 2) {
    angle1 = AngleFromCentre(c.Center, x1);
    angle2 = AngleFromCentre(c.Center, x2);
    const TVec3& ref = which == 1 ? pickC : pickL;
    if (DistSq(ref, x2) < DistSq(ref, x1)) meet = x2;
  }
  return true;
}

bool ArcLineMeet(const TEntityRecord& arc, const TEntityRecord& line, const TVec3& pickArc, const TVec3& pickLine,
                 int which, TVec3& meet) {
  using namespace extend_trim;
  const float s = arc.Startang, e = EndAbove(arc);
  const float p = RaiseAngleBelow(AngleFromCentre(arc.Center, pickArc), s);
  TVec3 x1{}, x2{};
  const int n = IntersectLineCircle(arc.Center, arc.Radius, line.pt1, line.pt2, false, x1, x2);
  if (n == 0) {
    ShowInfoMessage(kNoMeetMessage);
    return false;
  }
  meet = x1;
  if (n == 1) return true;
  // Crossings and end are all measured upward from the start, so a crossing below e lies on the
  // arc and one above e lies in its gap.
  float a1 = RaiseAngleNotAbove(AngleFromCentre(arc.Center, x1), s);
  float a2 = RaiseAngleNotAbove(AngleFromCentre(arc.Center, x2), s);
  const auto nearer = [&](const TVec3& ref) { return DistSq(ref, x2) < DistSq(ref, x1) ? x2 : x1; };
  if (which == 1) {
    meet = nearer(pickLine);
  } else if (a1 >= e && a2 >= e) {
    // Both crossings lie in the gap. The end nearer the pick stays and the other one grows to the
    // first crossing it reaches. With an arc from 0 to 1 and crossings at 2 and 5, a pick at 0.9
    // takes 5, the start going backwards; a pick at 0.1 takes 2.
    if (std::fabs(p - e) < std::fabs(p - s)) {
      meet = a2 > a1 ? x2 : x1;
    } else {
      a1 = RaiseAngleBelow(a1, e);
      a2 = RaiseAngleBelow(a2, e);
      meet = a2 < a1 ? x2 : x1;
    }
  } else {
    meet = nearer(pickArc);
  }
  return true;
}

bool CircleMeetPoint(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3&,
                     TVec3& meet, float (&anglesA)[2], float (&anglesB)[2]) {
  using namespace extend_trim;
  TVec3 x1{}, x2{};
  if (IntersectCircles(a.Center, a.Radius, b.Center, b.Radius, x1, x2) == 0) {
    ShowInfoMessage(kNoMeetMessage);
    return false;
  }
  const double d = std::sqrt(DistSq(a.Center, b.Center));
  const double rA = a.Radius, rB = b.Radius;
  // Rounding can push the ratio of touching circles just past 1, where acos would return NaN.
  const auto acosClamped = [](double v) { return std::acos(std::clamp(v, -1.0, 1.0)); };
  // Law of cosines: the angle at A's centre between the line of centres and a crossing. Two radii
  // of 5 at a distance of 6 give 36 / 60 = 0.6, so 0.927 to either side. The test on d avoids a
  // division by zero for a shared centre.
  const float alphaA = static_cast<float>(d > 0 ? acosClamped((d * d + rA * rA - rB * rB) / (2 * rA * d)) : 0);
  const float alphaB = static_cast<float>(d > 0 ? acosClamped((d * d + rB * rB - rA * rA) / (2 * rB * d)) : 0);
  const float phi = AngleOfVector2Pi(b.Center.x - a.Center.x, b.Center.y - a.Center.y);
  const float psi = AngleOfVector2Pi(a.Center.x - b.Center.x, a.Center.y - b.Center.y);
  // The two arrays run in opposite order: anglesA[0] and anglesB[1] belong to the same crossing.
  // CircleToArc accepts its two angles in either order.
  anglesA[0] = WrapAngleOnce(phi + alphaA);
  anglesA[1] = WrapAngleOnce(phi - alphaA);
  anglesB[0] = WrapAngleOnce(psi + alphaB);
  anglesB[1] = WrapAngleOnce(psi - alphaB);
  const auto at = [&](float angle) {
    return MakeVec(static_cast<float>(a.Center.x + rA * std::cos(angle)),
                   static_cast<float>(a.Center.y + rA * std::sin(angle)), 0);
  };
  const TVec3 k0 = at(anglesA[0]), k1 = at(anglesA[1]);
  meet = DistSq(k1, pickA) < DistSq(k0, pickA) ? k1 : k0;
  return true;
}

bool ArcMeetPoint(const TEntityRecord& a, const TEntityRecord& b, const TVec3& pickA, const TVec3& pickB,
                  TVec3& meet) {
  using namespace extend_trim;
  // Only a's ends are considered here; b counts as a full circle. The meet point found by
  // CircleMeetPoint is dropped, because the choice below also depends on where the pick lies on
  // the arc.
  float anglesA[2], anglesB[2];
  TVec3 ignored{};
  if (!CircleMeetPoint(a, b, pickA, pickB, ignored, anglesA, anglesB)) return false;
  const float s = a.Startang;
  const float e = RaiseAngleBelow(EndAbove(a), s);
  const float q = RaiseAngleBelow(AngleFromCentre(a.Center, pickA), s);
  float a1 = RaiseAngleBelow(anglesA[0], s), a2 = RaiseAngleBelow(anglesA[1], s);
  SortPair(a1, a2);
  float m = a1;
  bool toCircle = false;
  const auto d = [&](float x) { return std::fabs(q - x); };
  if (a1 > e && a2 > e) {
    m = d(s) >= d(e) ? a2 : a1;
  } else if (a2 > e) {
    // Only the lower crossing is on the arc. With an arc from 0 to 3 and crossings at 1 and 5, a
    // pick at 2.5 is nearer the end and takes 1, so SetArcEnd keeps 1 to 3. A pick at 0.2 also
    // takes 1 and keeps 0 to 1.
    if (q > a1)
      m = d(a1) >= d(e) ? a1 : a2;
    else
      m = d(s) < d(a1) ? a1 : a2;
  } else if (q < a1) {
    if (d(s) < d(a1)) {
      m = a1;
    } else {
      m = a2;
      toCircle = true;
    }
  } else if (q < a2) {
    // Between two crossings on the arc the farther one is taken, so the piece kept reaches past
    // the nearer one. With crossings at 1 and 2, a pick at 1.2 cuts at 2 and keeps everything from
    // the start.
    m = d(a1) >= d(a2) ? a1 : a2;
  } else if (d(a2) >= d(e)) {
    m = a2;
  } else {
    m = a1;
    toCircle = true;
  }
  // Once the stored arc is a circle, SetArcEnd leaves it whole, because it reads the entity again
  // and returns for anything but an arc.
  if (toCircle) {
    TEntityRecord fresh;
    if (ReadEntity(fresh, a.addr)) {
      fresh.type = TEntityType::circle;
      StoreEntityIfValid(fresh);
    }
  }
  if (m > static_cast<float>(kJoinTwoPi)) m -= static_cast<float>(kJoinTwoPi);
  meet = MakeVec(static_cast<float>(a.Center.x + a.Radius * std::cos(m)),
                 static_cast<float>(a.Center.y + a.Radius * std::sin(m)), 0);
  return true;
}

void SetLineEnd(const TEntityRecord& line, const TVec3& pick, const TVec3& meet) {
  using namespace extend_trim;
  TEntityRecord r;
  if (!ReadEntity(r, line.addr)) return;
  const TVec3 old1 = r.pt1, old2 = r.pt2;
  // Erased while r still holds the old geometry. Join draws the result from the store at the end.
  Draw(r, kDrawErase);
  // The second point moves when the meet point lies on its side of the pick, so the picked part
  // stays. On a line from 0 to 100 picked at 30, a meet point at 60 or 130 moves the second point
  // and one at 10 moves the first.
  if (PositionOnSegment(meet, pick, r.pt2) == 0 || PositionOnSegment(pick, r.pt2, meet) == 0) {
    r.pt2.x = meet.x;
    r.pt2.y = meet.y;
  } else {
    r.pt1.x = meet.x;
    r.pt1.y = meet.y;
  }
  const float tol = PointToleranceSq();
  // A meet point already on an end changes nothing. Without this, one on the second point would
  // pull the first point onto it and leave a line without length.
  if (DistSq(meet, old1) < tol || DistSq(meet, old2) < tol) {
    r.pt1 = old1;
    r.pt2 = old2;
  }
  StoreEntityIfValid(r);
}

void SetArcEnd(const TEntityRecord& arc, const TVec3& meet, const TVec3& pick) {
  using namespace extend_trim;
  TEntityRecord r;
  if (!ReadEntity(r, arc.addr) || r.type != TEntityType::arc) return;
  const float s = r.Startang;
  float k = AngleFromCentre(r.Center, meet);
  const float e = RaiseAngleBelow(EndAbove(r), s);
  const float p = RaiseAngleBelow(AngleFromCentre(r.Center, pick), s);
  k = RaiseAngleBelow(k, s);
  float from = s, to = e;
  bool circle = false;
  if (k > e) {
    // The meet point lies in the gap, and the end farther from the pick moves to it. A pick nearer
    // the start keeps the start and lengthens the end; otherwise the start goes back to the point.
    if (std::fabs(p - e) >= std::fabs(p - s)) {
      from = s;
      to = k;
    } else {
      from = k;
      to = e;
    }
  } else if (p >= k) {
    from = k;
    to = e;
    // With the meet point exactly on the end that stays, the remaining arc would have no length,
    // so it is closed to a circle instead.
    circle = k == e;
  } else {
    from = s;
    to = k;
    circle = k == s;
  }
  // Keeps the stored end above the start. From 5 to 1 becomes 5 to 7.283.
  if (from > to) to += static_cast<float>(kJoinTwoPi);
  Draw(r, kDrawErase);
  if (circle) {
    r.type = TEntityType::circle;
  } else {
    r.Startang = from;
    r.Endang = to;
  }
  StoreEntityIfValid(r);
}

void CircleToArc(const TEntityRecord& circle, const TVec3& pick, float a, float b) {
  using namespace extend_trim;
  const float turn = static_cast<float>(kJoinTwoPi);
  if (a > turn) a -= turn;
  if (b > turn) b -= turn;
  TEntityRecord r;
  if (!ReadEntity(r, circle.addr)) return;
  // The change of type is journalled as a deletion and a creation: the first while r still holds
  // the circle, the second once the arc is stored.
  JournalEntityDeletion(r);
  const float p = AngleFromCentre(r.Center, pick);
  // The part from a up to b may run through angle 0, in which case b is the smaller and either
  // side of 0 counts. If the pick is not in it, the other part is kept: for 1 and 2 with a pick at
  // 4 the arc runs from 2 to 7.283.
  const bool holds = a <= b ? (a <= p && p <= b) : (p >= a || p <= b);
  if (holds) {
    if (b < a) b += turn;
  } else {
    std::swap(a, b);
    if (b < a) b += turn;
  }
  Draw(r, kDrawErase);
  r.type = TEntityType::arc;
  r.Startang = a;
  r.Endang = b;
  StoreEntityIfValid(r);
  JournalEntityCreated(r);
}

bool ArcToFullCircle(const TEntityRecord& arc) {
  using namespace extend_trim;
  TEntityRecord r;
  if (!ReadEntity(r, arc.addr)) return true;
  TEntityRecord copy;
  // The copy is added before the arc is touched, so a refusal leaves the arc in place. This is the
  // only path that returns false; an arc that can no longer be read counts as done.
  if (!AddEntityWithChildren(r, copy, false, true)) return false;
  JournalEntityDeleted(r);
  copy.type = TEntityType::circle;
  UpdateEntity(copy);
  JournalEntityCreated(copy);
  ReadEntity(r, r.addr);
  Draw(r, kDrawErase);
  DeleteEntity(r);
  Draw(copy, kDrawDraw);
  return true;
}

namespace {
namespace extend_trim {

constexpr std::int16_t kJoinMenuNumber = 398;
constexpr std::int16_t kKeyF6 = FunctionKeyCode(6);

struct TExtendTrimState {
  std::int16_t Step;  // 0 leave, 1 first pick, 2 second pick, 3 a global command runs
  // The step to go back to once a global command has ended; First stays as it was meanwhile.
  std::int16_t SavedStep;
  TEntityRecord First;
  TVec3 PickA;
  TVec3 PickB;
  std::uint8_t Changed;
  TPointRequest Request;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
// Members must stay plain data: a string or vector here would stop the build.
static_assert(std::is_trivially_destructible_v<TExtendTrimState>);

bool Is(const TEntityRecord& r, TEntityType t) { return r.type == t; }

// Joins A and B (both journalled); true when a meet point was found.
bool Join(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB) {
  TVec3 k{};
  float ang1 = 0, ang2 = 0;
  float anglesA[2], anglesB[2];
  const bool lineA = Is(A, TEntityType::line), arcA = Is(A, TEntityType::arc);
  const bool lineB = Is(B, TEntityType::line), arcB = Is(B, TEntityType::arc);
  if (lineA && lineB) {
    TLineCorner corner;
    if (!LineLineCorner(A, B, pickA, pickB, corner)) return false;
    MoveLineEnds(A, B, corner.MoveSecondA, corner.MoveSecondB, corner.Corner, corner.Corner, true);
    return true;
  }
  // The number passed makes pickA choose the crossing. For 1 ArcLineMeet goes by the line's pick
  // but CircleLineMeet by the circle's, which is why the numbers differ between the branches.
  if (lineA && arcB) {
    if (!ArcLineMeet(B, A, pickB, pickA, 1, k)) return false;
    SetLineEnd(A, pickA, k);
    SetArcEnd(B, k, pickB);
  } else if (lineA) {
    if (!CircleLineMeet(B, A, pickB, pickA, 2, k, ang1, ang2)) return false;
    SetLineEnd(A, pickA, k);
    if (ang1 != -1 && ang2 != -1) CircleToArc(B, pickB, ang1, ang2);
  } else if (arcA && lineB) {
    if (!ArcLineMeet(A, B, pickA, pickB, 2, k)) return false;
    SetArcEnd(A, k, pickA);
    SetLineEnd(B, pickB, k);
  } else if (arcA && arcB) {
    if (!ArcMeetPoint(A, B, pickA, pickB, k)) return false;
    SetArcEnd(A, k, pickA);
    SetArcEnd(B, k, pickB);
  } else if (arcA) {
    if (!CircleMeetPoint(A, B, pickA, pickB, k, anglesA, anglesB)) return false;
    SetArcEnd(A, k, pickA);
    CircleToArc(B, pickB, anglesB[0], anglesB[1]);
  } else if (lineB) {
    if (!CircleLineMeet(A, B, pickA, pickB, 1, k, ang1, ang2)) return false;
    if (ang1 != -1 && ang2 != -1) CircleToArc(A, pickA, ang1, ang2);
    SetLineEnd(B, pickB, k);
  } else if (arcB) {
    if (!CircleMeetPoint(A, B, pickA, pickB, k, anglesA, anglesB)) return false;
    CircleToArc(A, pickA, anglesA[0], anglesA[1]);
    SetArcEnd(B, k, pickB);
  } else {
    if (!CircleMeetPoint(A, B, pickA, pickB, k, anglesA, anglesB)) return false;
    CircleToArc(A, pickA, anglesA[0], anglesA[1]);
    CircleToArc(B, pickB, anglesB[0], anglesB[1]);
  }
  // A and B still hold the state before the join, so both are read again for drawing.
  TEntityRecord r;
  if (ReadEntity(r, A.addr)) Draw(r, kDrawDraw);
  if (ReadEntity(r, B.addr)) Draw(r, kDrawDraw);
  return true;
}

void SecondPick(TExtendTrimState& s, const TVec3& p) {
  // Set first, so that every early return, such as a refused pick or a first entity deleted
  // meanwhile, asks for a new first pick.
  s.Step = 1;
  TEntityRecord first;
  if (!ReadEntity(first, s.First.addr)) return;
  s.PickB = p;
  TEntityRecord second;
  if (!PickJoinEntity(p, second) || !EntityStillThere(s.First)) return;
  // Opened only after the last early return, so each begun step reaches EndUndoStep.
  BeginUndoStep();
  s.Changed = 0;
  if (AddressKey(first.addr) == AddressKey(second.addr)) {
    if (first.type == TEntityType::arc) {
      RedrawSelectionHighlight(true, false);
      if (ArcToFullCircle(first))
        ShowInfoMessage(Msg(2896));
      else
        ReportEntityNotStored();
    } else {
      ShowInfoMessage(Msg(776));
      RedrawSelectionHighlight(true, true);
    }
  } else {
    RedrawSelectionHighlight(true, false);
    ReadEntity(first, first.addr);
    ReadEntity(second, second.addr);
    // Both are journalled before Join, because SetLineEnd and SetArcEnd store their changes
    // without journalling them.
    JournalEntityBeforeChange(first);
    JournalEntityBeforeChange(second);
    if (Join(first, second, s.PickA, s.PickB)) {
      s.Changed = 1;
      ShowInfoMessage(Msg(2895));
    }
  }
  EndUndoStep(kExtendTrimLabel);
}

void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, Msg(542), Msg(543));
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

void KeyAnswered(TExtendTrimState& s, std::int16_t key) {
  if (s.Step == 1) ShowInfoMessage(Msg(482));
  if (key == kKeyF6) {
    ToggleAllLayers();
  } else if (key == kBackKey) {
    // Going back leaves the command at the first pick. At the second it only drops the first
    // entity and its highlight.
    if (s.Step == 1) {
      s.Step = 0;
    } else {
      RedrawSelectionHighlight(true, true);
      s.Step = 1;
    }
  } else {
    // Other keys run as global commands: Ask passes the key on in step 3, and the next StepMode
    // restores the saved step.
    s.SavedStep = s.Step;
    s.pendingKey = key;
    s.Step = 3;
  }
}

std::int16_t Ask(TExtendTrimState& s) {
  SetMenuNumber(kJoinMenuNumber);
  std::int16_t result = kModeLeave;
  if (s.Step == 1 || s.Step == 2) {
    ClearKeyMenu();
    SetToggleKeyLabel(6, Msg(3262), CommandsOnAllLayers(), true);
    ShowExitKey();
    ShowPromptMessage(s.Step == 1 ? Msg(935) : Msg(936));
    s.Request = TPointRequest{};
    RequestGetPoint(kKeepDisplayMode, s.Request, result);
    return result;
  }
  if (s.Step == 3) {
    RequestGlobalCommand(s.pendingKey, s.globalWord, result);
    return result;
  }
  // Reached only when leaving; it takes away the highlight a first pick may have left.
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kHighlightSelectionSet);
  return kModeLeave;
}

std::int16_t StepMode(TExtendTrimState& s) {
  if (s.Step == 1 || s.Step == 2) {
    const TPointRequest& b = s.Request;
    if (b.kind == kPointKeyEnded) {
      KeyAnswered(s, b.key);
    } else {
      const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
      if (s.Step == 1) {
        s.PickA = p;
        // A refused pick keeps step 1, so the same question is asked again.
        if (PickJoinEntity(p, s.First)) s.Step = 2;
      } else {
        SecondPick(s, p);
      }
    }
  } else if (s.Step == 3) {
    s.Step = s.SavedStep;
  } else {
    s.Step = 0;
  }
  return Ask(s);
}

std::int16_t Enter(TExtendTrimState& s) {
  s.Step = 1;
  return Ask(s);
}

// Only marks the command as ended; the highlight is cleared when Ask next runs with step 0.
void Cancel(TExtendTrimState& s) { s.Step = 0; }

}  // namespace extend_trim
}  // namespace

void RegisterExtendTrimMode() {
  using namespace extend_trim;
  RegisterMode(kExtendTrimMode, DefineMode<TExtendTrimState, void>(Enter, StepMode, Cancel));
}

}  // namespace kv
