/*
 * Trims or lengthens selected lines, circles and arcs at a cutting line, taking away what lies on
 * the side the user points to. CutGeometry works out up to two changes without touching the store;
 * CutEntity journals, applies and draws them, and CutSelection runs this over a filter as one undo
 * step. The mode around it is a state machine: Ask puts the question of the current state, and
 * Step reads the answer, moves the state on and asks again. The cutting line comes from two points
 * or from a picked line and serves for further selections until the user asks for another or
 * leaves.
 */
#include "commands2d/trim/cut_to_line.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/symbols/style_info.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace cut_to_line {

constexpr double kCutTwoPi = 6.283185307179586;
// Compared with the product of two side values, each a sine, so the margin depends on directions
// and not on the size of the drawing. A point within it counts as lying on neither side.
constexpr double kSideTolerance = 1e-6;
constexpr std::int16_t kProtectedUser0 = 100;

// ---- Geometry -----------------------------------------------------------------------------------

// The side of p against the cutting line c0 -> c1: the plan cross product of unit(c0 - c1) and
// unit(c0 - p); 0 for a point on c0 or a line of no length.
double SideValue(const TVec3& c0, const TVec3& c1, const TVec3& p) {
  // The result is the sine of the angle between the two directions, positive to the left of c0 ->
  // c1: c0 (0, 0), c1 (10, 0) and p (5, 5) give about 0.707. The product of two such values is
  // positive when both points lie on the same side.
  double dx = double{c0.x} - c1.x, dy = double{c0.y} - c1.y;
  double ux = double{c0.x} - p.x, uy = double{c0.y} - p.y;
  const double dl = std::hypot(dx, dy), ul = std::hypot(ux, uy);
  if (dl <= 0 || ul <= 0) return 0;
  dx /= dl;
  dy /= dl;
  ux /= ul;
  uy /= ul;
  return dx * uy - dy * ux;
}

// Left squared because it is only compared: the limit of 0.001 for a cutting line is a length of
// about 0.032, and the distance kept in a lengthening change is a squared one too.
double PlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

double AngleOf(const TVec3& centre, const TVec3& p) {
  // atan2 answers from -pi to pi; a point straight below the centre gives -1.571 and becomes
  // 4.712.
  double a = std::atan2(double{p.y} - centre.y, double{p.x} - centre.x);
  if (a < 0) a += kCutTwoPi;
  return a;
}

TVec3 PointAt(const TEntityRecord& arc, double angle) {
  return MakeVec(static_cast<float>(arc.Center.x + arc.Radius * std::cos(angle)),
                 static_cast<float>(arc.Center.y + arc.Radius * std::sin(angle)), 0);
}

// The two crossings of a circle or arc with the infinite cutting line, with their directions from
// the centre in [0, 2pi), angle 1 not above angle 2. False for a cutting line shorter than 0.001
// (squared), a radius of at most 0.001 or a line that misses the circle.
bool IntersectCircleWithLine(const TEntityRecord& circle, const TEntityRecord& line, TVec3& p1, float& a2, float& a1,
                             TVec3& p2) {
  if (PlanDistanceSq(line.pt1, line.pt2) <= 0.001 || circle.Radius <= 0.001f) return false;
  TVec3 first{}, second{};
  const int n = IntersectLineCircle(circle.Center, circle.Radius, line.pt1, line.pt2, false, first, second);
  if (n == 0) return false;
  // A line that only touches the circle counts as two crossings at the same point, so the callers
  // need no case for a single one.
  if (n == 1) second = first;
  double b1 = AngleOf(circle.Center, first), b2 = AngleOf(circle.Center, second);
  if (b2 < b1) {
    std::swap(b1, b2);
    std::swap(first, second);
  }
  // The outputs stand in the order p1, a2, a1, p2, and both angles are floats, so a call with the
  // angles exchanged would still compile.
  p1 = first;
  p2 = second;
  a1 = static_cast<float>(b1);
  a2 = static_cast<float>(b2);
  return true;
}

// Overwrites whatever the slot held; keeping a better change is up to the caller. startEnd names
// the end that moves, and exact changes carry distance 0, so only lengthenings are ever weighed by
// distance.
void SetChange(TCutChange& c, const TEntityRecord& e, bool exact, bool startEnd, double distance, const TVec3& point,
               double angle) {
  c.valid = 1;
  c.entity = e;
  c.exact = exact ? 1 : 0;
  c.startEnd = startEnd ? 1 : 0;
  c.distance = static_cast<float>(distance);
  c.newPoint = point;
  c.newAngle = static_cast<float>(angle);
}

bool IsCuttingLine(const TEntityRecord& c) { return c.type == TEntityType::line || c.type == TEntityType::line3; }

// With the cutting line at x = 5 and the side pointed at (8, 1), the line (0, 0) to (10, 0) has
// its second end on that side and becomes (0, 0) to (5, 0). Parallel lines have no crossing and
// stay as they are.
void CutLine(const TEntityRecord& e, const TEntityRecord& c, const TVec3& side, TCutResult& r) {
  TVec3 x{};
  if (!IntersectLines(c.pt1, c.pt2, e.pt1, e.pt2, x)) return;
  const double s0 = SideValue(c.pt1, c.pt2, e.pt1), sS = SideValue(c.pt1, c.pt2, side);
  const double s1 = SideValue(c.pt1, c.pt2, e.pt2);
  const double p0 = s0 * sS, p1 = s1 * sS;
  // A crossing on the segment is settled here for good: an end that lies on the cutting line
  // within the tolerance gives no change, and the lengthening below must not be tried for it.
  if (LocateOnSegment(e.pt1, e.pt2, x) >= 0) {
    if (p0 > kSideTolerance && p1 < -kSideTolerance)
      SetChange(r.first, e, true, true, 0, x, 0);
    else if (p1 > kSideTolerance && p0 < -kSideTolerance)
      SetChange(r.first, e, true, false, 0, x, 0);
    return;
  }
  // The crossing lies beyond the segment. A line on the pointed side stays; one on the other side
  // grows up to the cutting line, so (0, 0) to (3, 0) against x = 5 compares 25 with 4 and moves
  // its second end to (5, 0).
  if (p0 >= kSideTolerance || p1 >= kSideTolerance) return;
  // Lengthened at the nearer end, the start on a tie.
  const double d0 = PlanDistanceSq(e.pt1, x), d1 = PlanDistanceSq(e.pt2, x);
  if (!r.first.valid || d0 < r.first.distance) SetChange(r.first, e, false, true, d0, x, 0);
  if (d1 < r.first.distance) SetChange(r.first, e, false, false, d1, x, 0);
}

// Arcs run counter-clockwise, so the crossings are ordered to leave the pointed side out. For
// radius 5 about the origin cut at x = 3, the angles are about 53 and 307 degrees: pointing at (4,
// 0) keeps 53 to 307, while pointing at (0, 0) swaps them and keeps 307 to 413.
void CutCircle(const TEntityRecord& e, const TEntityRecord& c, const TVec3& side, TCutResult& r) {
  TVec3 p1{}, p2{};
  float a1 = 0, a2 = 0;
  if (!IntersectCircleWithLine(e, c, p1, a2, a1, p2)) return;
  const double cross = (double{p2.x} - p1.x) * (double{side.y} - p1.y) - (double{p2.y} - p1.y) * (double{side.x} - p1.x);
  double b1 = a1, b2 = a2;
  if (cross < 0) {
    std::swap(p1, p2);
    std::swap(b1, b2);
    while (b2 < b1) b2 += kCutTwoPi;
  }
  SetChange(r.first, e, true, true, 0, p1, b1);
  SetChange(r.second, e, true, false, 0, p2, b2);
}

// The shared ground of the two arc cuts.
struct TArcCut {
  // Points at the caller's record, which must outlive this struct; the changes copy the record
  // from here.
  const TEntityRecord* arc = nullptr;
  double alpha = 0, beta = 0;
  TVec3 a0{}, a1p{}, p1{}, p2{};
  // Crossing angles with a1 not above a2; the cases below read an angle under beta as a crossing
  // on the arc and one above it as beyond its end.
  double a1 = 0, a2 = 0;
  double sA0 = 0, sA1 = 0, sS = 0;

  // OnSide and Opposite are not each other's negation: for a point on the cutting line both are
  // false, and cases that test only these two then make no change.
  bool OnSide(double s) const { return s * sS > kSideTolerance; }
  bool Opposite(double s) const { return s * sS < -kSideTolerance; }
  // Takes whole turns off until the angle is no longer above the start, so a start moved backwards
  // stays below the kept end. With alpha 1, an angle of 5 becomes about -1.283.
  double StartBack(double angle) const {
    while (angle > alpha) angle -= kCutTwoPi;
    return angle;
  }
};

// False leaves the arc alone. The angles are brought into the arc's own range before they are
// ordered, since a pair sorted from 0 to 2pi can come in the other order when counted from the
// arc's start; the points must be swapped along with them.
bool SetUpArcCut(const TEntityRecord& arc, const TEntityRecord& c, const TVec3& side, TArcCut& k) {
  TVec3 p1{}, p2{};
  float a1 = 0, a2 = 0;
  if (!IntersectCircleWithLine(arc, c, p1, a2, a1, p2)) return false;
  if (!NormaliseAngleFrom(a1, arc.Endang, arc.Startang) || !NormaliseAngleFrom(a2, arc.Endang, arc.Startang))
    return false;
  if (a2 < a1) {
    std::swap(a1, a2);
    std::swap(p1, p2);
  }
  k.arc = &arc;
  k.alpha = arc.Startang;
  k.beta = arc.Endang;
  k.a0 = PointAt(arc, k.alpha);
  k.a1p = PointAt(arc, k.beta);
  k.p1 = p1;
  k.p2 = p2;
  k.a1 = a1;
  k.a2 = a2;
  k.sA0 = SideValue(c.pt1, c.pt2, k.a0);
  k.sA1 = SideValue(c.pt1, c.pt2, k.a1p);
  k.sS = SideValue(c.pt1, c.pt2, side);
  return true;
}

// A lengthening as the first change: kept out when an exact or nearer change is there already.
void Lengthen(const TArcCut& k, TCutResult& r, bool start, const TVec3& to, double angle) {
  const double d = PlanDistanceSq(start ? k.a0 : k.a1p, to);
  if (r.first.valid && (r.first.exact || r.first.distance <= d)) return;
  SetChange(r.first, *k.arc, false, start, d, to, start ? k.StartBack(angle) : angle);
}

// A lengthening as the second change of the same arc.
void LengthenSecond(const TArcCut& k, TCutResult& r, bool start, const TVec3& to, double angle) {
  const double d = PlanDistanceSq(start ? k.a0 : k.a1p, to);
  if (r.second.valid && (r.second.exact || r.second.distance <= d)) return;
  SetChange(r.second, *k.arc, false, start, d, to, start ? k.StartBack(angle) : angle);
}

// Takes out the stretch between the crossings: an arc from 0 to 3 crossed at 1 and 2 leaves 0 to 1
// as the first change and 2 to 3 as the second. twoPieces tells CutEntity that the second change
// belongs on a copy, not on the same record.
void Split(const TArcCut& k, TCutResult& r) {
  SetChange(r.first, *k.arc, true, false, 0, k.p1, k.a1);
  SetChange(r.second, *k.arc, true, true, 0, k.p2, k.a2);
  r.twoPieces = 1;
}

// The point nearest to the selection, one of the two arc ends or the two crossings, chooses the
// case; the sides of the arc ends then decide between trimming, splitting and lengthening. A
// combination that fits no branch leaves the result empty and the arc unchanged.
void CutArcByPick(const TArcCut& k, const TVec3& selection, TCutResult& r) {
  const TEntityRecord& e = *k.arc;
  switch (NearestOfFourPoints(k.a0, k.a1p, k.p1, k.p2, selection)) {
    case 1:
      if (k.OnSide(k.sA0) && k.a1 < k.beta)
        SetChange(r.first, e, true, true, 0, k.p1, k.a1);
      else if (k.Opposite(k.sA0) && k.a2 <= k.beta)
        Split(k, r);
      else if (k.Opposite(k.sA0) && k.a2 > k.beta)
        Lengthen(k, r, true, k.p2, k.a2);
      return;
    case 2:
      // Seen from the end, the last crossing on the arc is the one to stop at: p2 when both lie on
      // it, p1 when only that one does. A lengthened end stops at the first crossing beyond it,
      // which is p1 when both are beyond.
      if (k.OnSide(k.sA1) && k.a2 < k.beta)
        SetChange(r.first, e, true, false, 0, k.p2, k.a2);
      else if (k.OnSide(k.sA1) && k.a1 < k.beta)
        SetChange(r.first, e, true, false, 0, k.p1, k.a1);
      else if (k.Opposite(k.sA1) && k.a1 < k.beta && k.a2 < k.beta)
        Split(k, r);
      else if (k.Opposite(k.sA1) && k.a2 > k.beta && k.a1 > k.beta)
        Lengthen(k, r, false, k.p1, k.a1);
      else if (k.Opposite(k.sA1) && k.a2 > k.beta)
        Lengthen(k, r, false, k.p2, k.a2);
      return;
    case 3:
      // A crossing on the arc becomes its start as it is; only one beyond the end is reached by
      // going back from the start (a turn less would make the arc longer than a circle).
      if (k.OnSide(k.sA0))
        SetChange(r.first, e, true, true, 0, k.p1, k.a1 < k.beta ? k.a1 : k.StartBack(k.a1));
      else if (k.Opposite(k.sA0) && k.a2 > k.beta)
        SetChange(r.first, e, true, false, 0, k.p1, k.a1);
      else if (k.Opposite(k.sA0))
        Split(k, r);
      return;
    default:
      if (k.OnSide(k.sA1))
        SetChange(r.first, e, true, false, 0, k.p2, k.a2);
      else if (k.Opposite(k.sA1))
        Split(k, r);
      return;
  }
}

// Ignores the selection point and goes only by where the crossings and the ends lie, so the arc
// comes out the same wherever it was picked.
void CutArcBySides(const TArcCut& k, TCutResult& r) {
  const TEntityRecord& e = *k.arc;
  if (k.a1 < k.beta && k.a2 < k.beta) {
    // With both ends on the pointed side, only the middle between the crossings remains, as one
    // piece; otherwise the middle goes and two pieces remain.
    if (k.OnSide(k.sA0) && k.OnSide(k.sA1)) {
      SetChange(r.first, e, true, true, 0, k.p1, k.a1);
      SetChange(r.second, e, true, false, 0, k.p2, k.a2);
    } else if (k.Opposite(k.sA0) || k.Opposite(k.sA1)) {
      Split(k, r);
    }
    return;
  }
  // One crossing on the arc: the end on the pointed side is trimmed to it, and the other end grows
  // to the second crossing, so the arc then fills the circle's whole part away from the pointed
  // side.
  if (k.a1 < k.beta) {
    if (k.Opposite(k.sA0) && k.OnSide(k.sA1)) {
      SetChange(r.first, e, true, false, 0, k.p1, k.a1);
      LengthenSecond(k, r, true, k.p2, k.a2);
    } else if (k.OnSide(k.sA0) && k.Opposite(k.sA1)) {
      SetChange(r.first, e, true, true, 0, k.p1, k.a1);
      LengthenSecond(k, r, false, k.p2, k.a2);
    }
    return;
  }
  // No crossing on the arc: both ends grow until they meet the line. For an arc from 1 to 2 with
  // crossings at 3 and 6, the end becomes 3 and the start 6 less a full turn, about -0.283.
  if (k.Opposite(k.sA0)) {
    Lengthen(k, r, false, k.p1, k.a1);
    LengthenSecond(k, r, true, k.p2, k.a2);
  }
}

// ---- Applying -----------------------------------------------------------------------------------

// The change on the record as read afresh by the change's own address; false when it is gone.
bool ApplyCutResult(const TCutChange& c, TEntityRecord& record) {
  if (!ReadEntity(record, c.entity.addr)) return false;
  if (record.type == TEntityType::line || record.type == TEntityType::line3) {
    TVec3& end = c.startEnd ? record.pt1 : record.pt2;
    // The cut is made in plan, so the end keeps the height it had.
    end.x = c.newPoint.x;
    end.y = c.newPoint.y;
  } else if (record.type == TEntityType::circle || record.type == TEntityType::arc) {
    // A circle needs two calls, one for each angle; the first already makes it an arc, and the
    // second then meets it as one.
    record.type = TEntityType::arc;
    (c.startEnd ? record.Startang : record.Endang) = c.newAngle;
  }
  return true;
}

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// The second piece goes in first: a refused copy leaves the entity as it was. False then.
bool ApplyTwoPieceResult(const TCutResult& result, std::int16_t setA, std::int16_t setB) {
  TEntityRecord source;
  // An entity that is gone is no refusal, so the answer is still true and no failure is reported.
  if (!ReadEntity(source, result.first.entity.addr)) return true;
  TEntityRecord copy;
  if (!AddEntityWithChildren(source, copy, false, true)) return false;
  JournalEntityCreated(copy);
  Draw(source, kDrawErase);
  TEntityRecord changed;
  if (ApplyCutResult(result.first, changed)) {
    UpdateEntity(changed);
    Draw(changed, kDrawDraw);
  }
  TCutChange second = result.second;
  // ApplyCutResult reads the record by the address in the change, so the second change must point
  // at the copy or it would cut the original again.
  second.entity = copy;
  if (ApplyCutResult(second, copy)) {
    // When a new sub-index is handed out, the copy takes it with the sign of the source's
    // WallIndex.
    const std::int16_t sub = NextGroupSubIndex(source);
    if (sub != 0) copy.WallIndex = source.WallIndex < 0 ? static_cast<std::int16_t>(-sub) : sub;
    UpdateEntity(copy);
    // The first change has been written since the source was read, so the record in hand is out of
    // date.
    ReadEntity(source, source.addr);
    ReorderEntity(source, copy);
    Draw(copy, kDrawDraw);
    AddToSelectionSet(setA, copy);
    AddToSelectionSet(setB, copy);
  }
  return true;
}

// Journals the entity and cuts it. False when a split's copy was refused.
bool CutEntity(TEntityRecord& entity, const TEntityRecord& cuttingLine, const TVec3& side, const TVec3& selection) {
  // A circle that becomes an arc changes its type, which only a deletion and a creation bring back.
  const bool circle = entity.type == TEntityType::circle;
  // Must come before any change is written, as undo needs the former state.
  if (!circle) JournalEntityBeforeChange(entity);
  const TCutResult r = CutGeometry(entity, cuttingLine, side, selection, DrawingSettings().ArcCutMethod());
  if (!r.first.valid) return true;
  // Journalled only once a cut is certain, so a circle the line misses leaves no deletion in the
  // undo step. The matching creation follows after both angles are written.
  if (circle) JournalEntityDeleted(entity);
  if (!r.second.valid) {
    Draw(entity, kDrawErase);
    TEntityRecord changed;
    if (ApplyCutResult(r.first, changed)) {
      UpdateEntity(changed);
      Draw(changed, kDrawDraw);
    }
    return true;
  }
  // Only a split goes to two records; otherwise both changes belong to the same entity, as for a
  // circle or an arc moved at both ends.
  if (r.twoPieces && r.first.entity.WallIndex == r.second.entity.WallIndex)
    return ApplyTwoPieceResult(r, kCutPiecesSet, kCutSplitSet);
  Draw(entity, kDrawErase);
  TEntityRecord changed;
  if (!ApplyCutResult(r.first, changed)) return true;
  // Has to be written before the second change is applied, because ApplyCutResult reads the record
  // from the store again and would lose the first end.
  UpdateEntity(changed);
  if (ApplyCutResult(r.second, changed)) UpdateEntity(changed);
  if (circle) JournalEntityCreated(changed);
  Draw(changed, kDrawDraw);
  return true;
}

// ---- Mode 546 -----------------------------------------------------------------------------------

constexpr std::int16_t kCutMenuNumber = 397;
constexpr std::int16_t kKeyF1 = FunctionKeyCode(1);
constexpr std::int16_t kKeyF6 = FunctionKeyCode(6);
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kNotALineMessage = Msg(942);
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kEchoColour = 8;
constexpr std::int16_t kEchoLineType = 3;
constexpr float kEchoPatternPixels = 16;

enum TCutStep : std::int32_t {
  kCutLeave = 0,
  kCutFirst = 1,
  kCutSecond = 2,
  kCutPick = 3,
  kCutSide = 4,
  kCutSelect = 5,
  kCutGlobal = 6,
};

// Everything the mode remembers between calls. The request blocks belong here and not on the
// stack, because an answer is read in a later call than the one that asked.
struct TCutState {
  std::int32_t state;
  std::int32_t returnState;
  TEntityRecord cuttingLine;
  std::uint8_t echoShown;
  // Whether the echo is on the screen now. The echo is drawn by inversion, so a wrong value would
  // make an erase draw it instead.
  std::uint8_t firstPass;
  // The pointed side; first and second are the two points of a constructed cutting line, of which
  // first also anchors the rubber line.
  TVec3 side;
  TVec3 first;
  TVec3 second;
  // Non-zero when the cutting line is an entity in the store, which can be read again by its
  // address; a line made from two points exists only in this state.
  std::int32_t picked;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TCutState>);

// Drawing the same echo a second time removes it, which is why showing and erasing share this
// function. A picked line is read again first; if it has gone or is no longer a line, the stored
// copy is drawn.
void DrawCuttingLineEcho(TCutState& s) {
  if (s.picked) {
    TEntityRecord fresh;
    if (ReadEntity(fresh, s.cuttingLine.addr) && IsCuttingLine(fresh)) s.cuttingLine = fresh;
  }
  TEntityRecord echo = s.cuttingLine;
  TEntityStyle style = CurrentEntityStyle();
  style.color = kEchoColour;
  style.linetype = kEchoLineType;
  style.width = 1;
  // Converts the pattern length from pixels to drawing units at each call, so the dashes look
  // equally long at every zoom.
  float factor = 0;
  ScreenToWorldLength(factor, kEchoPatternPixels);
  style.factor = factor;
  style.ovrshut = 0;
  ApplyEntityStyle(style, echo);
  Draw(echo, kXorMode);
}

void EraseEchoIfShown(TCutState& s) {
  if (!s.echoShown) return;
  DrawCuttingLineEcho(s);
  s.echoShown = 0;
}

// To be called only while no echo is on the screen, since a second drawing would wipe it out.
void ShowEcho(TCutState& s) {
  DrawCuttingLineEcho(s);
  s.echoShown = 1;
}

void RunCut(TCutState& s) { CutSelection(s.filter, s.cuttingLine, s.side, s.selectionBlock.pickedPoint); }

// Null switches the rubber line off. The base point lives in the system variables shared with the
// rest of the program, so it has to be cleared and not just left unused.
void RubberLineFrom(const TVec3* from) {
  TSystemVariables& sys = Sys();
  if (from == nullptr) {
    sys.lineFromBase = 0;
    sys.basePointSet = 0;
    return;
  }
  sys.basePoint[0] = from->x;
  sys.basePoint[1] = from->y;
  sys.basePoint[2] = from->z;
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
}

// When nothing is hit or the entity is not a line, the state stays at kCutPick, so the next Ask
// repeats the question.
void PickCuttingLine(TCutState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, true)) return;
  if (!IsCuttingLine(r)) {
    ShowInfoMessage(kNotALineMessage);
    return;
  }
  s.cuttingLine = r;
  s.picked = 1;
  ShowEcho(s);
  s.state = kCutSide;
}

void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, Msg(542), Msg(543));
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

// Handles both kinds of answer, a key or a point. A key with no meaning in the current step leaves
// the state alone, and the same question is put again.
void PointAnswered(TCutState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    switch (s.state) {
      case kCutFirst:
        if (b.key == kKeyF1) s.state = kCutPick;
        // Before the first selection step the exit key ends the command; later it returns to
        // selecting with the cutting line already in hand.
        if (b.key == kBackKey) s.state = s.firstPass ? kCutLeave : kCutSelect;
        return;
      case kCutSecond:
        if (b.key == kBackKey) s.state = kCutFirst;
        return;
      case kCutPick:
        if (b.key == kKeyF6) {
          ToggleAllLayers();
        } else if (b.key == kBackKey) {
          s.state = kCutFirst;
        } else {
          // Any other key is handed on as a global command; returnState brings the mode back to
          // picking afterwards.
          s.returnState = kCutPick;
          s.pendingKey = b.key;
          s.state = kCutGlobal;
        }
        return;
      case kCutSide:
        if (b.key == kBackKey) {
          EraseEchoIfShown(s);
          s.state = kCutFirst;
        }
        return;
      default: return;
    }
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  switch (s.state) {
    case kCutFirst:
      s.first = p;
      s.state = kCutSecond;
      return;
    case kCutSecond:
      s.second = p;
      MakeCuttingLine(s.cuttingLine, s.first, s.second);
      s.picked = 0;
      ShowEcho(s);
      s.state = kCutSide;
      return;
    case kCutPick: PickCuttingLine(s, p); return;
    case kCutSide:
      s.side = p;
      s.state = kCutSelect;
      return;
    default: return;
  }
}

// After a cut the state stays at kCutSelect, so more entities can be cut by the same line. A
// picked line is read afresh before each cut, as it may have been changed or deleted since the
// last one.
void SelectionAnswered(TCutState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    if (!s.picked) {
      RunCut(s);
      return;
    }
    TEntityRecord fresh;
    if (ReadEntity(fresh, s.cuttingLine.addr) && IsCuttingLine(fresh)) {
      s.cuttingLine = fresh;
      RunCut(s);
    } else if (s.echoShown) {
      RunCut(s);  // the stored copy of the deleted line
    } else {
      s.state = kCutFirst;
    }
    return;
  }
  // F8 goes back for a new cutting line and the exit key leaves; both take the echo off first.
  if (b.resultKey == kKeyF8) {
    EraseEchoIfShown(s);
    s.state = kCutFirst;
  } else if (b.resultKey == kBackKey) {
    EraseEchoIfShown(s);
    s.state = kCutLeave;
  } else if (IsTransparentKey(b.resultKey)) {
    // A view change has repainted the drawing without the echo.
    ShowEcho(s);
  }
}

// The block is reset so that no key or point of the previous question is taken for the new answer.
std::int16_t AskPoint(TCutState& s, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t Ask(TCutState& s) {
  SetMenuNumber(kCutMenuNumber);
  // Set on every question, so the line from the first point shows only while the second is asked
  // for and disappears in every other step.
  RubberLineFrom(s.state == kCutSecond ? &s.first : nullptr);
  switch (s.state) {
    case kCutFirst:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3296), true);
      ShowExitKey();
      return AskPoint(s, Msg(937));
    case kCutSecond: ClearMenuShowExitKey(); return AskPoint(s, Msg(938));
    case kCutPick:
      ClearKeyMenu();
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      return AskPoint(s, Msg(941));
    case kCutSide: ClearMenuShowExitKey(); return AskPoint(s, Msg(940));
    case kCutSelect: {
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3404), true);
      ShowExitKey();
      s.firstPass = 0;
      std::int16_t result = kModeLeave;
      RequestSelection(Msg(939), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    }
    case kCutGlobal: {
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    }
    default:
      // Leaving comes through here after the exit key, so the echo and the set of handled entities
      // are cleared in one place.
      EraseEchoIfShown(s);
      ClearSelectionSet(kCutDoneSet);
      return kModeLeave;
  }
}

// The state still names the question that was asked, so it decides how the answer is read; only
// then does Ask act on the new state.
std::int16_t Step(TCutState& s) {
  switch (s.state) {
    case kCutFirst:
    case kCutSecond:
    case kCutPick:
    case kCutSide: PointAnswered(s); break;
    case kCutSelect: SelectionAnswered(s); break;
    case kCutGlobal: s.state = s.returnState; break;
    default: s.state = kCutLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TCutState& s) {
  ClearSelectionSet(kCutDoneSet);
  s.state = kCutFirst;
  s.echoShown = 0;
  s.firstPass = 1;
  s.picked = 0;
  return Ask(s);
}

// Ends without asking anything, so the rubber line that Ask would have switched off is switched
// off here.
void Cancel(TCutState& s) {
  RubberLineFrom(nullptr);
  s.state = kCutLeave;
}

}  // namespace cut_to_line
}  // namespace

// The record is only built, not stored, and both points are flattened to height 0.
void MakeCuttingLine(TEntityRecord& record, const TVec3& first, const TVec3& second) {
  InitEntityRecord(record, TEntityType::line);
  record.pt1 = MakeVec(first.x, first.y, 0);
  record.pt2 = MakeVec(second.x, second.y, 0);
}

// Pure calculation: an empty result, with first not valid, means the entity stays as it is. That
// covers a cutting entity that is no line, other entity types, and lines or circles the cutting
// line does not meet.
TCutResult CutGeometry(const TEntityRecord& entity, const TEntityRecord& cuttingLine, const TVec3& side,
                       const TVec3& selection, std::int16_t arcMethod) {
  using namespace cut_to_line;
  TCutResult r;
  if (!IsCuttingLine(cuttingLine)) return r;
  switch (entity.type) {
    case TEntityType::line: CutLine(entity, cuttingLine, side, r); break;
    case TEntityType::circle: CutCircle(entity, cuttingLine, side, r); break;
    case TEntityType::arc: {
      TArcCut k;
      if (!SetUpArcCut(entity, cuttingLine, side, k)) break;
      // A method word out of its range counts as the first method.
      if (arcMethod == 2 || arcMethod == 3)
        CutArcBySides(k, r);
      else
        CutArcByPick(k, selection, r);
      break;
    }
    default: break;
  }
  return r;
}

// The undo step and the device drawing enclose the whole run, so every cut of one selection is
// undone together; both have to be closed again on any path added here.
std::int32_t CutSelection(const TEntityFilter& filter, const TEntityRecord& cuttingLine, const TVec3& side,
                          const TVec3& selection) {
  using namespace cut_to_line;
  TEditDisplayPort& display = EditDisplayPort();
  display.BeginDeviceDraw();
  BeginUndoStep();
  if (!IsNilAddress(DrawingState().scratchLayer)) DeleteAllLayerEntities(DrawingState().scratchLayer);
  ClearSelectionSet(kCutPiecesSet);
  ClearSelectionSet(kCutDoneSet);
  bool refused = false;
  TSelectionRun run(TSelectionRunOptions{});
  const std::int32_t count = run.Run(filter, [&](TEntityRecord& r) {
    // Protected entities are passed over with a message and do not enter the done set.
    if (r.user0 == kProtectedUser0) {
      ShowInfoMessage(kProtectedMessage);
      return TRunStep::kPassed;
    }
    // Membership first: the set would take a member again without saying so.
    if (IsInSelectionSet(kCutDoneSet, r) || !AddToSelectionSet(kCutDoneSet, r)) return TRunStep::kPassed;
    if (!CutEntity(r, cuttingLine, side, selection)) refused = true;
    return TRunStep::kDone;
  });
  ShowSelectedCountMessage(count);
  // Reported once after the run, however many splits were refused; the other entities are cut all
  // the same.
  if (refused) ReportEntityNotStored();
  EndUndoStep(kCutToLineLabel);
  display.EndDeviceDraw();
  return count;
}

void RegisterCutToLineMode() {
  using namespace cut_to_line;
  RegisterMode(kCutToLineMode, DefineMode<TCutState, void>(Enter, Step, Cancel));
}

}  // namespace kv
