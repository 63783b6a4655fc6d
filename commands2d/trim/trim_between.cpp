/*
 * Removes the piece of a line, arc or circle that lies between the crossings on either side of a
 * pick. The mode first gathers entities into the selection set kTrimEdgeSet, then takes one pick
 * after another; that set supplies both the cutting edges and the entities that can be trimmed.
 * For a pick, the crossings with the other edges are reduced to the nearest one on each side, and
 * the entity is shortened, split in two, opened into an arc or deleted. The far piece of a split
 * joins the set, so later picks see it. The set outlives the mode's own state and must be cleared
 * on leaving.
 */
#include "commands2d/trim/trim_between.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/objects/integrity_check.h"
#include "database/ports/display.h"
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
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace trim_between {

constexpr double kTrimTwoPi = 6.283185307179586;
// In radians. It decides whether a bound still sits on an arc's end or on the zero direction, and
// it is also the step by which a pick outside an arc is moved inside.
constexpr double kEndAngleTolerance = 0.00001;
constexpr std::int16_t kProtectedUser0 = 100;
constexpr std::int16_t kTrimMenuNumber = 705;
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);

// Kept from one call of the mode to the next. Ask hands out the filter, the polygon and the
// request blocks, and the following Step reads the answers, so they cannot be locals of Ask.
struct TTrimState {
  std::int32_t state;  // 0 leave, 1 select edges, 2 pick entities to trim
  TEntityFilter filter;
  TSelectionPolygon polygon;
  // Counts crossings on top of 2, so 2 means that none was found and 3 that there was one.
  std::int32_t edgeCount;
  TVec3 lineStart, lineEnd;
  float arcStart, arcEnd;
  float radius;
  TVec3 centre;
  std::uint8_t highlight;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
};
// Rules out members such as a vector, so the edges are read from the selection set for each pick
// and not held here.
static_assert(std::is_trivially_destructible_v<TTrimState>);

bool IsEdgeType(TEntityType t) { return t == TEntityType::line || t == TEntityType::arc || t == TEntityType::circle; }

// Works in plan and stays squared, so results compare directly with PointToleranceSq and not with
// a plain length.
double PlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

// Returns copies of the records. A trim therefore works against the edges as they were before it,
// even while it changes the picked one and adds a far piece to the set. The walk ends when no
// further entity can be read.
std::vector<TEntityRecord> Edges() {
  std::vector<TEntityRecord> edges;
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kTrimEdgeSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    if (IsEdgeType(r.type)) edges.push_back(r);
  return edges;
}

// The picked entity belongs to the edge set itself and must be skipped when its crossings are
// gathered.
bool SameEntity(const TEntityRecord& a, const TEntityRecord& b) { return AddressKey(a.addr) == AddressKey(b.addr); }

void Redraw(TTrimState& s, TEntityRecord& r) {
  if (s.highlight)
    DrawEntityHighlight(true, r, true, false);
  else
    EditDisplayPort().DrawEntity(r, kDrawDraw);
}

// The journal and the erasing both come before the deletion, while the entity is still in place.
void DeleteJournalled(TEntityRecord& r) {
  JournalEntityDeleted(r);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  DeleteEntity(r);
}

// Last step after a change, and also the one that draws the result. It judges the entity as
// stored, not the caller's record. An entity whose ends fall together is deleted within the same
// undo step, otherwise it is redrawn.
void RemoveIfDegenerate(TTrimState& s, TEntityRecord& entity) {
  TEntityRecord r;
  if (!ReadEntity(r, entity.addr)) return;
  const float tol = PointToleranceSq();
  bool degenerate = false;
  if (r.type == TEntityType::line) degenerate = PlanDistanceSq(r.pt1, r.pt2) <= tol;
  // Angle times radius is a length along the arc, hence the root of the squared tolerance here,
  // whereas the line above compares squares.
  if (r.type == TEntityType::arc) degenerate = std::fabs(double{r.Endang} - r.Startang) * r.Radius <= std::sqrt(tol);
  if (degenerate)
    DeleteJournalled(r);
  else
    Redraw(s, r);
}

// The crossings of the picked line with one edge, each edge a segment where it is a line.
int LineCrossings(const TEntityRecord& line, const TEntityRecord& edge, TVec3 (&x)[2]) {
  const TVec3 &l0 = line.pt1, &l1 = line.pt2;
  switch (edge.type) {
    case TEntityType::line: {
      const float pixel = GeometryState().WorldPixelSize;
      if (!IntersectLineLine(l0, l1, edge.pt1, edge.pt2, x[0])) return 0;
      if (LinesParallel(l0, l1, edge.pt1, edge.pt2, pixel * pixel)) return 0;
      // The infinite lines may cross outside either segment, so the point must lie on both. Values
      // of 0 and above include the ends: an edge that just touches the picked line still cuts it.
      return PointOnSegmentTest(l0, l1, x[0]) >= 0 && PointOnSegmentTest(edge.pt1, edge.pt2, x[0]) >= 0 ? 1 : 0;
    }
    case TEntityType::arc:
      return IntersectLineArc(edge.Center, edge.Radius, edge.Startang, edge.Endang, l0, l1, true, x[0], x[1]);
    case TEntityType::circle: return IntersectLineCircle(edge.Center, edge.Radius, l0, l1, true, x[0], x[1]);
    default: return 0;
  }
}

int RoundCrossings(const TEntityRecord& picked, const TEntityRecord& edge, TVec3 (&x)[2]) {
  const bool arc = picked.type == TEntityType::arc;
  const TVec3& c = picked.Center;
  const float r = picked.Radius, a = picked.Startang, b = picked.Endang;
  switch (edge.type) {
    case TEntityType::line:
      return arc ? IntersectLineArc(c, r, a, b, edge.pt1, edge.pt2, true, x[0], x[1])
                 : IntersectLineCircle(c, r, edge.pt1, edge.pt2, true, x[0], x[1]);
    case TEntityType::arc:
      return arc ? IntersectArcs(c, r, a, b, edge.Center, edge.Radius, edge.Startang, edge.Endang, x[0], x[1])
                 : IntersectCircleArc(c, r, edge.Center, edge.Radius, edge.Startang, edge.Endang, x[0], x[1]);
    case TEntityType::circle:
      // The circle goes first in IntersectCircleArc, so here the edge leads and the picked arc
      // follows, the reverse of the case above.
      return arc ? IntersectCircleArc(edge.Center, edge.Radius, c, r, a, b, x[0], x[1])
                 : IntersectCircles(c, r, edge.Center, edge.Radius, x[0], x[1]);
    default: return 0;
  }
}

// Moves the bounds by one crossing at distance dx, for a pick at dp: b1 is the nearest crossing up
// to the pick, b2 the nearest past it.
template <class T>
void Narrow(double dx, double dp, const T& value, double& d1, T& b1, double& d2, T& b2) {
  // A crossing exactly at the pick's distance counts as before it. With a line from x = 0 to 100,
  // a pick at 40 and crossings at 20, 30 and 70, the squared distances are 400, 900 and 4900
  // against 1600: b1 moves to 20 and then 30, b2 from 100 to 70. A crossing on the start never
  // replaces b1, as d1 begins at 0.
  if (dx <= dp && dx > d1) {
    b1 = value;
    d1 = dx;
  }
  if (dx > dp && dx < d2) {
    b2 = value;
    d2 = dx;
  }
}

// The far piece of a split, added before the picked entity changes. False when refused.
template <class Shape>
bool AddFarPiece(TTrimState& s, const TEntityRecord& picked, Shape shape) {
  TEntityRecord copy;
  if (!AddEntityWithChildren(picked, copy, false, true)) return false;
  shape(copy);
  StoreEntityIfValid(copy);
  std::int32_t lastNumber = 0;
  RenumberCopiedEntity(picked, copy, lastNumber);
  // Journalled by its own number, which it has only now.
  JournalEntityCreated(copy);
  // Makes the new piece an edge and a possible pick for later trims, like the entity it came from.
  AddToSelectionSet(kTrimEdgeSet, copy);
  RemoveIfDegenerate(s, copy);
  return true;
}

// Journals, erases, changes and stores the entity as read afresh.
template <class Shape>
void Change(TTrimState& s, TEntityRecord& entity, Shape shape) {
  // Refreshes the caller's record too. If the entity can no longer be read, nothing is journalled
  // or drawn.
  if (!ReadEntity(entity, entity.addr)) return;
  // Journal and erase need the old shape, so both must run before shape alters the record.
  JournalEntityBeforeChange(entity);
  EditDisplayPort().DrawEntity(entity, kDrawErase);
  shape(entity);
  StoreEntityIfValid(entity);
  RemoveIfDegenerate(s, entity);
}

// False when a split's far piece was refused (nothing changed).
bool TrimLineBetween(TTrimState& s, TEntityRecord& line, const TVec3& pick, const std::vector<TEntityRecord>& edges) {
  s.lineStart = line.pt1;
  s.lineEnd = line.pt2;
  const TVec3 l0 = line.pt1, l1 = line.pt2;
  // The bounds start as the line's own ends and close in on the pick. Distances are measured from
  // pt1 and squared; the pick is not projected onto the line, so (40, 3) on a line from (0, 0)
  // counts as 1609, not 1600.
  TVec3 b1 = l0, b2 = l1;
  double d1 = 0, d2 = PlanDistanceSq(l0, l1);
  const double dp = PlanDistanceSq(l0, pick);
  s.edgeCount = 2;
  for (const TEntityRecord& edge : edges) {
    if (SameEntity(edge, line)) continue;
    TVec3 x[2];
    const int n = LineCrossings(line, edge, x);
    for (int i = 0; i < n; ++i) {
      ++s.edgeCount;
      Narrow(PlanDistanceSq(l0, x[i]), dp, x[i], d1, b1, d2, b2);
    }
  }
  // Nothing crosses the line, so there is no piece to keep and it goes as a whole.
  if (s.edgeCount == 2) {
    DeleteJournalled(line);
    return true;
  }
  const float tol = PointToleranceSq();
  // Crossings are used in plan only; the height of a new end is passed in from the record being
  // changed.
  const auto keepZ = [](TVec3 p, float z) { return MakeVec(p.x, p.y, z); };
  // A bound still on its end means no crossing on that side of the pick. If the only crossings lie
  // on the ends themselves, pt1 is moved onto pt2 and RemoveIfDegenerate then deletes the line.
  const bool startStays = PlanDistanceSq(b1, l0) <= tol, endStays = PlanDistanceSq(b2, l1) <= tol;
  if (startStays) {
    Change(s, line, [&](TEntityRecord& r) { r.pt1 = keepZ(b2, r.pt1.z); });
  } else if (endStays) {
    Change(s, line, [&](TEntityRecord& r) {
      // Saved because pt1 is overwritten next. The kept piece runs from the crossing back to the
      // old start: a line from x = 0 to 100 cut at 30 and picked at 60 ends up as 30 to 0.
      const TVec3 start = r.pt1;
      r.pt1 = keepZ(b1, start.z);
      r.pt2 = keepZ(start, r.pt2.z);
    });
  } else {
    if (!AddFarPiece(s, line, [&](TEntityRecord& c) { c.pt1 = keepZ(b2, c.pt1.z); })) return false;
    Change(s, line, [&](TEntityRecord& r) { r.pt2 = keepZ(b1, r.pt2.z); });
  }
  return true;
}

bool TrimArcBetween(TTrimState& s, TEntityRecord& arc, const TVec3& pick, const std::vector<TEntityRecord>& edges) {
  const double alpha = arc.Startang;
  // Raised until it lies above the start, so an arc from 270 to 90 degrees is handled as 270 to
  // 450 and angles along it simply increase.
  double beta = arc.Endang;
  while (beta <= alpha) beta += kTrimTwoPi;
  s.arcStart = arc.Startang;
  s.arcEnd = arc.Endang;
  s.radius = arc.Radius;
  s.centre = arc.Center;
  const double r = arc.Radius;
  double theta = PickAngle(pick, arc.Center, static_cast<float>(alpha));
  if (theta < alpha || theta > beta) {
    // Outside the arc: just inside the end whose direction is nearer.
    const double dirX = std::cos(theta), dirY = std::sin(theta);
    // Compares directions as points on a unit circle, which avoids the jump at a full turn. For an
    // arc from 0 to 180 degrees, a pick at 350 is 10 degrees from the start, though the numbers
    // differ by 350, and so it is moved just inside the start.
    const double toEnd = std::hypot(dirX - std::cos(beta), dirY - std::sin(beta));
    const double toStart = std::hypot(dirX - std::cos(alpha), dirY - std::sin(alpha));
    theta = toEnd <= toStart ? beta - kEndAngleTolerance : alpha + kEndAngleTolerance;
  }
  double b1 = alpha, b2 = beta;
  double d1 = 0, d2 = (beta - alpha) * r;
  // Distances here are lengths along the arc from its start, while the bounds themselves are
  // angles.
  const double dp = std::fabs(theta - alpha) * r;
  s.edgeCount = 2;
  for (const TEntityRecord& edge : edges) {
    if (SameEntity(edge, arc)) continue;
    TVec3 x[2];
    const int n = RoundCrossings(arc, edge, x);
    for (int i = 0; i < n; ++i) {
      ++s.edgeCount;
      // Uses the same lower limit as the pick's angle, so crossings past the zero direction sort
      // correctly after those before it.
      const double a = PickAngle(x[i], arc.Center, static_cast<float>(alpha));
      Narrow(std::fabs(a - alpha) * r, dp, a, d1, b1, d2, b2);
    }
  }
  if (b2 < b1) b2 += kTrimTwoPi;
  const double tol = std::sqrt(PointToleranceSq());
  // The edges meet the arc just at its ends, which leaves the whole arc as the picked piece;
  // resetting the count sends it to the deletion below.
  if (std::fabs(b1 - alpha) * r <= tol && std::fabs(b2 - beta) * r <= tol) s.edgeCount = 2;
  if (s.edgeCount == 2) {
    DeleteJournalled(arc);
    return true;
  }
  const bool startMoved = std::fabs(alpha - b1) >= kEndAngleTolerance;
  const bool endMoved = std::fabs(beta - b2) >= kEndAngleTolerance;
  // For an arc from 0 to 180 degrees with crossings at 60 and 120 and a pick at 90, the copy takes
  // 120 to 180 and the picked arc keeps 0 to 60. With a crossing on one side only, a single end is
  // moved and no copy is needed.
  if (startMoved && endMoved) {
    if (!AddFarPiece(s, arc, [&](TEntityRecord& c) {
          c.Startang = static_cast<float>(b2);
          c.Endang = static_cast<float>(beta);
        }))
      return false;
    Change(s, arc, [&](TEntityRecord& e) { e.Endang = static_cast<float>(b1); });
  } else if (startMoved) {
    Change(s, arc, [&](TEntityRecord& e) { e.Endang = static_cast<float>(b1); });
  } else {
    Change(s, arc, [&](TEntityRecord& e) { e.Startang = static_cast<float>(b2); });
  }
  return true;
}

void TrimCircleBetween(TTrimState& s, TEntityRecord& circle, const TVec3& pick, const std::vector<TEntityRecord>& edges) {
  s.radius = circle.Radius;
  s.centre = circle.Center;
  const double r = circle.Radius;
  // A circle has no ends, so 0 and a full turn serve as provisional bounds, with distances
  // measured counter-clockwise from the zero direction.
  double b1 = 0, b2 = kTrimTwoPi, d1 = 0, d2 = kTrimTwoPi * r;
  // The outermost crossing angles are kept as well, for the case where the picked piece runs
  // across the zero direction.
  double smallest = 0, largest = 0;
  const double dp = PickAngle(pick, circle.Center, 0) * r;
  s.edgeCount = 2;
  for (const TEntityRecord& edge : edges) {
    if (SameEntity(edge, circle)) continue;
    TVec3 x[2];
    const int n = RoundCrossings(circle, edge, x);
    for (int i = 0; i < n; ++i) {
      const double a = PickAngle(x[i], circle.Center, 0);
      if (s.edgeCount == 2) {
        smallest = largest = a;
      } else {
        if (a < smallest) smallest = a;
        if (a > largest) largest = a;
      }
      ++s.edgeCount;
      Narrow(a * r, dp, a, d1, b1, d2, b2);
    }
  }
  // At most one crossing was counted, and one point cannot mark off a piece of a circle, so the
  // circle is deleted.
  if (s.edgeCount <= 3) {
    DeleteJournalled(circle);
    return;
  }
  if (!ReadEntity(circle, circle.addr)) return;
  // The change of type is journalled as a deletion of the circle and a creation of the arc, so
  // this must come before the type is altered.
  JournalEntityDeleted(circle);
  EditDisplayPort().DrawEntity(circle, kDrawErase);
  const auto atTurn = [](double a) { return std::fabs(a) < kEndAngleTolerance || std::fabs(a - kTrimTwoPi) < kEndAngleTolerance; };
  circle.type = TEntityType::arc;
  // When the picked piece runs over the zero direction, one bound has not moved. With crossings at
  // 60 and 300 degrees and a pick at 350, b2 is still 360 and the arc from 60 to 300 stays. A pick
  // at 180 gives 60 and 300 as bounds, and the arc from 300 to 420 stays.
  if (atTurn(b1) || atTurn(b2)) {
    circle.Startang = static_cast<float>(smallest);
    circle.Endang = static_cast<float>(largest);
  } else {
    circle.Startang = static_cast<float>(b2);
    circle.Endang = static_cast<float>(b1 + kTrimTwoPi);
  }
  StoreEntityIfValid(circle);
  JournalEntityCreated(circle);
  Redraw(s, circle);
}

// True means that an entity was found, even if its split was then refused. The filter admits only
// members of the edge set.
bool TrimStep(TTrimState& s, const TVec3& pick) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kTrimEdgeSet);
  FilterAllowType(f, static_cast<int>(TEntityType::line));
  FilterAllowType(f, static_cast<int>(TEntityType::arc));
  FilterAllowType(f, static_cast<int>(TEntityType::circle));
  TEntityRecord picked;
  if (!PickNearestEntity(picked, pick, f, true) || !IsEdgeType(picked.type)) return false;
  const std::vector<TEntityRecord> edges = Edges();
  // Opened only once there is something to trim, so a pick that misses leaves no undo step.
  BeginUndoStep();
  bool done = true;
  if (picked.type == TEntityType::line)
    done = TrimLineBetween(s, picked, pick, edges);
  else if (picked.type == TEntityType::arc)
    done = TrimArcBetween(s, picked, pick, edges);
  else
    TrimCircleBetween(s, picked, pick, edges);
  if (done)
    ShowInfoMessage(Msg(2934));
  else
    ReportEntityNotStored();
  EndUndoStep(kTrimBetweenLabel);
  return true;
}

void AddTrimEdges(TTrimState& s) {
  TEntityFilter walk = s.filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    if (!IsEdgeType(r.type)) continue;
    if (r.user0 == kProtectedUser0) {
      ShowInfoMessage(Msg(2245));
      continue;
    }
    TEntityRecord member = r;
    // Asked before adding, since afterwards the answer would no longer tell a new edge from an old
    // one, which already has its highlight.
    const bool wasMember = IsInSelectionSet(kTrimEdgeSet, member);
    AddToSelectionSet(kTrimEdgeSet, member);
    if (s.highlight && !wasMember) DrawEntityHighlight(true, member, true, false);
  }
}

void HighlightTrimEdges() {
  for (TEntityRecord r : Edges()) DrawEntityHighlight(true, r, true, false);
}

void DropEdges() {
  ClearSelectionSet(kTrimEdgeSet);
  RedrawSelectionHighlight(true, true);
}

void SelectionAnswered(TTrimState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  // The state stays at 1, so further selections add to the edges until F8 moves on to trimming.
  if (b.resultKind == kSelectionMade) {
    AddTrimEdges(s);
    return;
  }
  if (b.resultKey == kKeyF8) {
    s.state = 2;
  } else if (b.resultKey == kKeyF10) {
    s.highlight = s.highlight ? 0 : 1;
    if (s.highlight)
      HighlightTrimEdges();
    else
      RedrawSelectionHighlight(true, true);
  } else if (b.resultKey == kBackKey) {
    DropEdges();
    s.state = 0;
  }
}

// Issues the request that fits the current state. Enter and Step both end here, so changing
// s.state is all a handler does to move on; state 0 drops the edges and leaves.
std::int16_t Ask(TTrimState& s) {
  std::int16_t result = kModeLeave;
  if (s.state == 1) {
    SetMenuNumber(kTrimMenuNumber);
    ClearKeyMenu();
    SetKeyLabel(8, Msg(3736), true);
    SetToggleKeyLabel(10, Msg(3606), s.highlight != 0, true);
    ShowExitKey();
    InitEntityFilter(s.filter);
    FilterAllowType(s.filter, static_cast<int>(TEntityType::line));
    FilterAllowType(s.filter, static_cast<int>(TEntityType::arc));
    FilterAllowType(s.filter, static_cast<int>(TEntityType::circle));
    RequestSelection(Msg(1894), &s.filter, &s.polygon, s.selectionBlock, result);
    return result;
  }
  if (s.state == 2) {
    ClearMenuShowExitKey();
    ShowPromptMessage(Msg(1895));
    // Cleared so that the answer to the previous pick is not carried into the new request.
    s.pointBlock = TPointRequest{};
    RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
    return result;
  }
  DropEdges();
  return kModeLeave;
}

std::int16_t Step(TTrimState& s) {
  if (s.state == 1) {
    SelectionAnswered(s);
  } else if (s.state == 2) {
    const TPointRequest& b = s.pointBlock;
    if (b.kind == kPointKeyEnded) {
      ShowInfoMessage(Msg(482));
      // Returns to selecting with the edge set intact, so edges can be added and trimming resumed.
      if (b.key == kBackKey) s.state = 1;
    } else {
      // The result is not needed: the state stays at 2, and hit or miss, Ask requests the next
      // pick.
      TrimStep(s, MakeVec(b.point[0], b.point[1], b.point[2]));
    }
  } else {
    s.state = 0;
  }
  return Ask(s);
}

std::int16_t Enter(TTrimState& s) {
  s.state = 1;
  // Edges left in the set before this run would otherwise act as cutters.
  DropEdges();
  s.highlight = 0;
  return Ask(s);
}

void Cancel(TTrimState& s) {
  DropEdges();
  s.state = 0;
}

}  // namespace trim_between
}  // namespace

// Gives 1 at a, 2 at b, 0 between them, -1 before a and -2 beyond b; the ends win within the
// tolerance. The point is taken to lie on the line, as its sideways distance is not tested. The
// signs of two projections decide: from (0, 0) to (10, 0), x = 4 gives 40 and -60, so it is
// between, while x = 12 gives 120 and 20, so it is beyond b.
int PointOnSegmentTest(const TVec3& a, const TVec3& b, const TVec3& x) {
  const double tol = PointToleranceSq();
  const auto same = [&](const TVec3& p) {
    const double dx = double{p.x} - x.x, dy = double{p.y} - x.y;
    return std::sqrt(dx * dx + dy * dy) <= std::sqrt(tol);
  };
  if (same(a)) return 1;
  if (same(b)) return 2;
  const double ux = double{b.x} - a.x, uy = double{b.y} - a.y;
  const double t1 = ux * (double{x.x} - a.x) + uy * (double{x.y} - a.y);
  const double t2 = ux * (double{x.x} - b.x) + uy * (double{x.y} - b.y);
  if (t1 * t2 < 0) return 0;
  return t1 < 0 ? -1 : -2;
}

// The angle lies in [0, 2pi), or one turn higher when that is below lower. With lower at 4.712, a
// direction of 0.5 becomes 6.783, so it sorts after the start of an arc that begins there. At most
// one turn is added for this.
float PickAngle(const TVec3& point, const TVec3& centre, float lower) {
  double a = std::atan2(double{point.y} - centre.y, double{point.x} - centre.x);
  if (a < 0) a += 6.283185307179586;
  if (a < lower) a += 6.283185307179586;
  return static_cast<float>(a);
}

bool TrimBetweenEdges(const TVec3& pick) {
  using namespace trim_between;
  // A zeroed state has highlighting off, so results are drawn plainly. The edges must already be
  // in kTrimEdgeSet, and they stay there afterwards.
  TTrimState s{};
  return TrimStep(s, pick);
}

void RegisterTrimBetweenMode() {
  using namespace trim_between;
  RegisterMode(kTrimBetweenMode, DefineMode<TTrimState, void>(Enter, Step, Cancel));
}

}  // namespace kv
