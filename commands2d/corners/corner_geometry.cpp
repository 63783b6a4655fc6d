/*
 * Builds corners and fillets between two lines, two arcs or circles, or a line and an arc or
 * circle. The entry points work out a centre and tangent points from the picked records, store the
 * new entity and, where trimming applies, then move the ends of the originals, so a refused fillet
 * leaves them unchanged. FilletLineArc keeps its state in a TLineArcFillet: it crosses line and
 * circle, chooses a case from where the line was picked, and lets Between, Beyond or Apart fill in
 * the centre, angles and corner that the trimming steps read. The geometry is worked in plan; the
 * z values of a line's ends serve as base and height.
 */
#include "commands2d/corners/corner_geometry.h"

#include <cmath>

#include "commands2d/corners/corner_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace corner_geometry {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr std::int16_t kNoCornerMessage = Msg(451);
constexpr float kMaxRadius = 1e8f;

// The result lies in -pi..pi and is 0 when the points coincide in plan. AngleFrom is the reduced
// counterpart and takes its points the other way round, target first.
float Direction(const TVec3& from, const TVec3& to) {
  return static_cast<float>(std::atan2(double(to.y) - from.y, double(to.x) - from.x));
}

double Length2D(const TVec3& p, const TVec3& q) { return std::hypot(double(q.x) - p.x, double(q.y) - p.y); }

// Only lifts negative angles. A difference of two Direction results lies within -2 * pi..2 * pi,
// so one turn is enough and the result stays in 0..2 * pi.
double Positive(double a) {
  while (a < 0) a += kTwoPi;
  return a;
}

TVec3 Foot(const TVec3& a, const TVec3& b, const TVec3& p) { return ProjectPointOnSegmentCopy(a, b, p); }

void Draw(const TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// Stores a new fillet entity on the current layer: journalled, in the set when asked, drawn.
// kFilletNotStored (reported) when the layer refuses it.
int AddFilletEntity(TEntityRecord& r, const TEntityStyle& style, bool addToSet, std::int16_t setNumber) {
  // Numbering, the selection set and the journal wait until the layer has accepted the record.
  // Drawing is left to the callers, after kFilletDone.
  if (!AddEntity(r, style, DrawingSettings().CurrentLayer())) {
    ReportEntityNotStored();
    return kFilletNotStored;
  }
  EnsureEntityNumber(r);
  UpdateEntity(r);
  if (addToSet) AddToSelectionSet(setNumber, r);
  JournalEntityCreatedNote(r);
  return kFilletDone;
}

// The entity read afresh, erased, changed, stored when sound, drawn again.
template <class Change>
void ChangeStored(const TEntityRecord& picked, Change change) {
  TEntityRecord r;
  // Read by address, because the picked copy may be older than the stored record; an entity that
  // cannot be read is left alone.
  if (!ReadEntity(r, picked.addr)) return;
  // Has to precede the change: the old shape can only be erased while `r` still holds it.
  Draw(r, kDrawErase);
  change(r);
  StoreEntityIfValid(r);
  Draw(r, kDrawDraw);
}

void RedrawFresh(const TEntityRecord& picked) {
  TEntityRecord r;
  if (ReadEntity(r, picked.addr)) Draw(r, kDrawDraw);
}

// ---- Line and arc ----------------------------------------------------------------------------

enum TLineArcCase { kNoCase, kBetween, kBeyondFar, kBeyondNear, kApart };

// The working state of one FilletLineArc call. The Cross points are where the line meets B's
// circle, the Offset points are the candidate centres of the fillet, and Centre is the candidate
// chosen.
struct TLineArcFillet {
  // The number of centres Between found; the other cases leave it at 0.
  std::int16_t CaseCount = 0;
  // Filled only when a circle is asked for and no fillet of radius R fits; FilletLineArc hands
  // them back through gapRadius.
  float GapRadiusIn = 0, GapRadiusOut = 0;
  bool MakeCircle = false;
  bool TrimArc = false;
  TEntityRecord LineA, ArcB;
  TVec3 ChosenPick{}, PickA{}, PickB{};
  // Staying 0 is how Apart and Between recognise that nothing fits.
  float ResultRadius = 0;
  TVec3 Centre{};
  float StartAngle = 0, EndAngle = 0;
  TVec3 TangentA{};
  float CornerAngle = 0;
  TVec3 CornerPoint{};
  TVec3 CrossFar{}, CrossNear{};
  TVec3 OffsetFar{}, OffsetNear{};
  // With 1 the line gives the fillet its style and heights, otherwise B does.
  std::int16_t Which = 1;
  TLineArcCase Case = kNoCase;
  // Tells whether the fillet's end at StartAngle is the one that touches B; Orient clears it when
  // it swaps the ends.
  bool StartOnArc = true;
  float R = 0;  // signed: a negative radius offsets to the other side
  // T is the squared point tolerance and rootT the tolerance itself.
  float T = 0, rootT = 0;
  int offsetCount = 0;
};

// Not to be confused with the field of the same name: Centre(w) is the centre of B, w.Centre that
// of the fillet.
TVec3 Centre(const TLineArcFillet& w) { return w.ArcB.Center; }

// The line moved by R towards PickB; false when PickB lies on the line.
bool OffsetLine(const TLineArcFillet& w, TVec3& p1, TVec3& p2) {
  // The unit vector from the line to PickB is scaled by R. For a line along the x axis, PickB at
  // (30, 40) and R = 10, the foot is (30, 0), the length 40 and the shift (0, 10); a negative R
  // shifts away from PickB.
  const TVec3 P = Foot(w.LineA.pt1, w.LineA.pt2, w.PickB);
  const double dx = double(w.PickB.x) - P.x, dy = double(w.PickB.y) - P.y;
  const double len = std::hypot(dx, dy);
  if (len <= w.rootT) return false;
  const float ox = static_cast<float>(dx * w.R / len), oy = static_cast<float>(dy * w.R / len);
  p1 = MakeVec(w.LineA.pt1.x + ox, w.LineA.pt1.y + oy, w.LineA.pt1.z);
  p2 = MakeVec(w.LineA.pt2.x + ox, w.LineA.pt2.y + oy, w.LineA.pt2.z);
  return true;
}

// The first steps of the external cases: the offset line crossed with the circle of radius |R| + rB.
bool ExternalOffsets(TLineArcFillet& w) {
  // A fillet that touches B from outside has its centre |R| + rB from B's centre and |R| from the
  // line. True only means that the crossing was tried, so callers still have to look at
  // offsetCount.
  const float a = std::fabs(w.R) + w.ArcB.Radius;
  if (w.T > a) return false;
  TVec3 p1, p2;
  if (!OffsetLine(w, p1, p2)) return false;
  w.offsetCount = IntersectLineCircle(Centre(w), a, p1, p2, false, w.OffsetFar, w.OffsetNear);
  return true;
}

// StartAngle belongs to the contact with B and EndAngle to the contact with the line. When the
// fillet touches B from outside, the contact lies towards B's centre; when it lies inside B, the
// contact lies on the far side from it. The end is raised by a turn if needed, so the sweep is not
// negative.
void AnglesFromCentre(TLineArcFillet& w, bool tangentTowardsB) {
  w.StartAngle = tangentTowardsB ? AngleFrom(Centre(w), w.Centre) : AngleFrom(w.Centre, Centre(w));
  w.TangentA = Foot(w.LineA.pt1, w.LineA.pt2, w.Centre);
  w.EndAngle = AngleFrom(w.TangentA, w.Centre);
  if (w.EndAngle < w.StartAngle) w.EndAngle += static_cast<float>(kTwoPi);
}

// The fillet arc runs through the direction of the corner.
void Orient(TLineArcFillet& w) {
  // Two contacts leave two possible arcs. With a start of pi, an end of 5 * pi / 2 and the corner
  // at 3 * pi / 4, the corner is outside the sweep; the swap and the reduction give pi / 2 to pi,
  // which contains it.
  w.CornerAngle = AngleFrom(w.CornerPoint, w.Centre);
  if (AngleInSweep(w.CornerAngle, w.StartAngle, w.EndAngle)) return;
  w.StartOnArc = false;
  const float s = w.StartAngle;
  w.StartAngle = w.EndAngle;
  w.EndAngle = s;
  ReduceAngle(w.StartAngle);
  ReduceAngle(w.EndAngle);
  if (w.EndAngle < w.StartAngle) w.EndAngle += static_cast<float>(kTwoPi);
}

// Takes the crossing nearer to the fillet's centre as the corner; on an exact tie the caller's
// choice of side decides.
const TVec3& NearerCross(const TLineArcFillet& w, bool tieFar) {
  const float dFar = DistSq2D(w.CrossFar, w.Centre), dNear = DistSq2D(w.CrossNear, w.Centre);
  if (dFar == dNear) return tieFar ? w.CrossFar : w.CrossNear;
  return dFar < dNear ? w.CrossFar : w.CrossNear;
}

// Serves a pick on the line outside B's circle. `far` selects the centre that goes with the
// crossing the pick lies beyond; fewer than two centres means no fillet.
bool Beyond(TLineArcFillet& w, bool far) {
  if (!ExternalOffsets(w)) return false;
  if (w.offsetCount < 2) {
    w.ResultRadius = 0;
    return false;
  }
  w.Centre = far ? w.OffsetFar : w.OffsetNear;
  w.ResultRadius = std::fabs(w.R);
  AnglesFromCentre(w, true);
  w.CornerPoint = NearerCross(w, far);
  Orient(w);
  return true;
}

// The circle that fills the gap between the line and B from outside: its radius, 0 when none.
float OuterGapCircle(const TLineArcFillet& w, TVec3& centre) {
  // F is the point of the line nearest to B's centre, and the circle spans the gap from there to
  // B. With the centre 100 from the line and rB = 40 the gap is 60, so g = 30. A centre on the
  // line gives 0, since there is no direction to go in.
  const TVec3 F = Foot(w.LineA.pt1, w.LineA.pt2, Centre(w));
  const double h = Length2D(F, Centre(w));
  if (h <= w.T) return 0;
  const double g = (h - w.ArcB.Radius) / 2;
  centre = MakeVec(static_cast<float>(F.x + (Centre(w).x - F.x) / h * g),
                   static_cast<float>(F.y + (Centre(w).y - F.y) / h * g), F.z);
  return static_cast<float>(g);
}

// The circle that fills the part of B's disc cut off by the line on PickB's side.
float InnerGapCircle(const TLineArcFillet& w, TVec3& centre) {
  // The line splits the disc into two parts, and the circle spans the depth of the one on PickB's
  // side. With rB = 50 and h = 30 that depth is 80 on the centre's side, giving g = 40, and 20 on
  // the other, giving g = 10.
  const TVec3 F = Foot(w.LineA.pt1, w.LineA.pt2, Centre(w));
  const double h = Length2D(F, Centre(w));
  if (h <= w.T) return 0;
  const double ux = (Centre(w).x - F.x) / h, uy = (Centre(w).y - F.y) / h;
  const bool sameSide = SameSideOfLine(w.LineA.pt1, w.LineA.pt2, w.PickB, Centre(w)) > 0;
  const double g = sameSide ? (w.ArcB.Radius + h) / 2 : (w.ArcB.Radius - h) / 2;
  const double sign = sameSide ? 1 : -1;
  centre = MakeVec(static_cast<float>(F.x + sign * ux * g), static_cast<float>(F.y + sign * uy * g), F.z);
  return static_cast<float>(g);
}

bool Apart(TLineArcFillet& w) {
  if (!ExternalOffsets(w)) return false;
  if (w.offsetCount == 2) {
    w.ResultRadius = std::fabs(w.R);
  } else if (w.MakeCircle) {
    TVec3 c;
    w.GapRadiusOut = OuterGapCircle(w, c);
    if (w.GapRadiusOut > w.T) {
      w.ResultRadius = w.GapRadiusOut;
      // Both candidates get the one centre, so the choice by side below cannot pick a stale point.
      w.OffsetFar = w.OffsetNear = c;
    }
  }
  if (w.ResultRadius <= w.rootT) return false;
  const TVec3 F = Foot(w.LineA.pt1, w.LineA.pt2, Centre(w));
  // The two centres lie on either side of the perpendicular from B's centre to the line; the one
  // on the side of PickA is taken.
  w.Centre = SameSideOfLine(F, Centre(w), w.PickA, w.OffsetFar) > 0 ? w.OffsetFar : w.OffsetNear;
  AnglesFromCentre(w, true);
  w.CornerPoint = F;
  Orient(w);
  return true;
}

bool Between(TLineArcFillet& w) {
  TVec3 p1, p2;
  if (!OffsetLine(w, p1, p2)) return false;
  // Inside B the fillet's centre lies rB - R from B's centre. When that falls below the tolerance
  // no crossing is tried and CaseCount stays 0.
  const float m = w.ArcB.Radius - w.R;
  if (m >= w.rootT)
    w.CaseCount = static_cast<std::int16_t>(IntersectLineCircle(Centre(w), m, p1, p2, false, w.OffsetFar, w.OffsetNear));
  // Without two centres a circle falls back on the gap circle first. Otherwise a single centre,
  // where the offset line just touches, is accepted, and with none the radius stays 0 and the case
  // fails.
  if (w.CaseCount < 2 || m < w.rootT) {
    TVec3 c;
    if (w.MakeCircle && (w.GapRadiusIn = InnerGapCircle(w, c)) > w.T) {
      w.ResultRadius = w.GapRadiusIn;
      w.OffsetFar = w.OffsetNear = c;
    } else if (w.CaseCount == 1) {
      w.ResultRadius = std::fabs(w.R);
      w.OffsetNear = w.OffsetFar;
    }
  } else {
    w.ResultRadius = std::fabs(w.R);
  }
  if (w.ResultRadius <= w.rootT) return false;
  // Of two centres the one nearer to the chosen pick wins, the far one on a tie. With a single
  // centre both candidates are equal, and the flag only settles which crossing is the corner when
  // they are equally near.
  const bool far =
      (w.CaseCount == 2 && !(DistSq2D(w.ChosenPick, w.OffsetNear) < DistSq2D(w.ChosenPick, w.OffsetFar))) ||
      (w.CaseCount == 1 && SameSideOfLine(w.OffsetFar, Centre(w), w.CrossFar, w.PickA) > 0);
  w.Centre = far ? w.OffsetFar : w.OffsetNear;
  AnglesFromCentre(w, false);
  w.CornerPoint = NearerCross(w, far);
  Orient(w);
  return true;
}

// Which end of the line goes to the tangent point: 1 the first, 2 the second, 0 none.
int LineEndToMove(const TLineArcFillet& w) {
  const TEntityRecord& L = w.LineA;
  if (w.Case == kBetween && w.CaseCount == 1)
    return SameSideOfLine(w.TangentA, Centre(w), L.pt1, w.PickA) > 0 ? 1 : 2;
  TVec3 Q = w.CornerPoint;
  if (w.Case == kBeyondFar) Q = w.CrossFar;
  if (w.Case == kBeyondNear) Q = w.CrossNear;
  // Each end is projected on the direction from the corner Q to the tangent point, so a positive
  // value lies on the tangent's side. With Q at x = 0, the tangent at 10 and ends at -50 and 100,
  // a = -500 and b = 1000: the first end moves to 10 and the part from 10 to 100 is kept.
  const double tx = double(w.TangentA.x) - Q.x, ty = double(w.TangentA.y) - Q.y;
  const double a = (double(L.pt1.x) - Q.x) * tx + (double(L.pt1.y) - Q.y) * ty;
  const double b = (double(L.pt2.x) - Q.x) * tx + (double(L.pt2.y) - Q.y) * ty;
  const double c = tx * tx + ty * ty;
  if (w.Case == kBetween) {
    // An end that already sits on the corner is the one to pull back, whatever the signs of the
    // projections.
    if (SamePoint2D(w.CornerPoint, L.pt1, w.rootT)) return 1;
    if (SamePoint2D(w.CornerPoint, L.pt2, w.rootT)) return 2;
    if (a > 0 && b > 0) return a > b ? 2 : 1;
    return b >= 0 ? 1 : 2;
  }
  // With the tangent point on the line, the part on the corner's side goes: the nearer end when
  // both lie on the tangent's side, else the end behind the corner.
  if (LocateOnSegment(L.pt1, L.pt2, w.TangentA) >= 0) {
    if (a > 0 && b > 0) return a > b ? 2 : 1;
    if (a > 0) return 2;
    if (b > 0) return 1;
    return 0;
  }
  if (a > 0 && b > 0) {
    // Here the whole line lies between the corner and the tangent point, so it is lengthened at
    // its leading end. With the tangent at 100 and ends at 20 and 60, the second end goes to 100.
    if (c > a && c > b) return a > b ? 1 : 2;
    return a > b ? 2 : 1;
  }
  if (a > 0) return 1;
  if (b > 0) return 2;
  return 0;
}

// Whether the arc's start angle (else its end angle) goes to the tangent point on it.
bool ArcStartToMove(const TLineArcFillet& w) {
  // At an outside contact the fillet and B turn in opposite senses, so the fillet's start meets
  // B's start; inside B they turn alike and the start meets B's end.
  if (w.Case != kBetween) return w.StartOnArc;
  if (w.CaseCount != 1) return !w.StartOnArc;
  return SameSideOfLine(w.TangentA, Centre(w), w.CrossFar, w.PickA) > 0 ? w.StartOnArc : !w.StartOnArc;
}

void TrimLineAndArc(const TLineArcFillet& w) {
  const int end = LineEndToMove(w);
  ChangeStored(w.LineA, [&](TEntityRecord& r) {
    TVec3& p = end == 1 ? r.pt1 : r.pt2;
    // With no end to move the line is still erased, stored and drawn again, unchanged.
    if (end == 0) return;
    // Only x and y move, because the z values of the ends are read as base and height.
    p.x = w.TangentA.x;
    p.y = w.TangentA.y;
  });
  if (!w.TrimArc) return;
  // The contact with B is at whichever fillet end Orient left there, so the angle is picked by
  // StartOnArc.
  const float at = w.StartOnArc ? w.StartAngle : w.EndAngle;
  const TVec3 X = MakeVec(static_cast<float>(w.Centre.x + w.ResultRadius * std::cos(double(at))),
                          static_cast<float>(w.Centre.y + w.ResultRadius * std::sin(double(at))), 0);
  const bool start = ArcStartToMove(w);
  ChangeStored(w.ArcB, [&](TEntityRecord& r) {
    float c = AngleFrom(X, r.Center);
    // Keeps the new angle at or above the old start before the pair is normalised: with a start of
    // 5.5, an angle of 0.5 becomes about 6.78.
    if (c < r.Startang) c += static_cast<float>(kTwoPi);
    (start ? r.Startang : r.Endang) = c;
    NormaliseArcAngles(r.Startang, r.Endang);
  });
}

// `added` is separate from the result because a record that fails its check also returns
// kFilletDone; the caller may trim only when something was really stored.
int AddLineArcResult(TLineArcFillet& w, bool addToSet, std::int16_t setNumber, bool& added) {
  added = false;
  TEntityRecord r;
  InitEntityRecord(r, w.MakeCircle ? TEntityType::circle : TEntityType::arc);
  r.Center = w.Centre;
  r.Radius = w.ResultRadius;
  if (!w.MakeCircle) {
    r.Startang = w.StartAngle;
    r.Endang = w.EndAngle;
  }
  const TEntityRecord& owner = w.Which == 1 ? w.LineA : w.ArcB;
  TEntityStyle style;
  SaveEntityStyle(style, owner);
  if (w.Which == 1) {
    r.base = w.LineA.pt1.z;
    r.hite = w.LineA.pt2.z;
  } else {
    r.base = w.ArcB.base;
    r.hite = w.ArcB.hite;
  }
  ApplyEntityStyle(style, r);
  if (CheckEntityRecord(r) != 0) return kFilletDone;
  const int result = AddFilletEntity(r, style, addToSet, setNumber);
  if (result != kFilletDone) return result;
  Draw(r, kDrawDraw);
  added = true;
  return kFilletDone;
}

}  // namespace corner_geometry
}  // namespace

float AngleFrom(const TVec3& point, const TVec3& centre) {
  float a = static_cast<float>(std::atan2(double(point.y) - centre.y, double(point.x) - centre.x));
  ReduceAngle(a);
  return a;
}

// Type and layer are compared as well, so an address that now holds a different kind of entity
// counts as gone.
bool EntityStillThere(const TEntityRecord& record) {
  TEntityRecord r;
  return ReadEntity(r, record.addr) && r.type == record.type && AddressKey(r.layer) == AddressKey(record.layer);
}

// ---- Two lines ---------------------------------------------------------------------------------

bool LineLineCorner(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                    TLineCorner& corner) {
  using namespace corner_geometry;
  // Lines of length 1 or less in plan are turned down without a message, unlike parallel ones.
  if (!(Length2D(A.pt1, A.pt2) > 1) || !(Length2D(B.pt1, B.pt2) > 1)) return false;
  TVec3 K;
  const float p = GeometryState().WorldPixelSize;
  // The parallel tolerance follows the pixel size, so it depends on the current zoom.
  if (!IntersectLineLine(A.pt1, A.pt2, B.pt1, B.pt2, K) || LinesParallel(A.pt1, A.pt2, B.pt1, B.pt2, p * p)) {
    ShowInfoMessage(kNoCornerMessage);
    return false;
  }
  // Compares the line's direction with the one from the corner to the pick. For a line from (0, 0)
  // to (100, 0) with its corner at (100, 0) and a pick at (50, 0), the difference is pi: the pick
  // is on the side of pt1, so pt1 is kept and pt2 moves.
  const double dA = Positive(double(Direction(A.pt1, A.pt2)) - Direction(K, pickA));
  const double dB = Positive(double(Direction(B.pt1, B.pt2)) - Direction(K, pickB));
  corner.Corner = K;
  corner.MoveSecondA = dA > kPi / 2 && dA < 3 * kPi / 2 ? 1 : 0;
  corner.MoveSecondB = dB > kPi / 2 && dB < 3 * kPi / 2 ? 1 : 0;
  corner.KeptEndA = corner.MoveSecondA ? A.pt1 : A.pt2;
  // DirA points from the kept end towards the end that moves, which is what the offsets in
  // FilletLineLine build on.
  corner.DirA = corner.MoveSecondA ? Direction(A.pt1, A.pt2) : Direction(A.pt2, A.pt1);
  corner.KeptEndB = corner.MoveSecondB ? B.pt1 : B.pt2;
  corner.DirB = corner.MoveSecondB ? Direction(B.pt1, B.pt2) : Direction(B.pt2, B.pt1);
  return true;
}

// The picked records only identify the lines; the stored ones are read afresh, and their z values
// stay as they are.
void MoveLineEnds(const TEntityRecord& A, const TEntityRecord& B, bool moveSecondA, bool moveSecondB,
                  const TVec3& pointA, const TVec3& pointB, bool enabled) {
  using namespace corner_geometry;
  if (!enabled) return;
  const auto move = [](bool second, const TVec3& to) {
    return [second, to](TEntityRecord& r) {
      TVec3& p = second ? r.pt2 : r.pt1;
      p.x = to.x;
      p.y = to.y;
    };
  };
  ChangeStored(A, move(moveSecondA, pointA));
  ChangeStored(B, move(moveSecondB, pointB));
}

int FilletLineLine(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, std::int16_t setNumber,
                   bool addToSet, const TVec3& pickB) {
  using namespace corner_geometry;
  const float R = FilletRadius();
  TEntityStyle style;
  SaveEntityStyle(style, A);
  TLineCorner k;
  if (!LineLineCorner(A, B, pickA, pickB, k)) return kFilletNone;
  // An angle above pi puts the other line's kept end on the right, and the offset goes to that
  // side. With A from (0, 0) to (100, 0), B from (100, 0) to (100, 100), both picked at the middle
  // and R = 10, A shifts to y = 10 and B to x = 90, which puts the centre at (90, 10).
  const double thetaA = Positive(double(Direction(k.KeptEndA, k.KeptEndB)) - k.DirA);
  const double thetaB = Positive(double(Direction(k.KeptEndB, k.KeptEndA)) - k.DirB);
  const auto offset = [R](const TVec3& end, float dir, double theta) {
    const float s = std::sin(dir) * R, c = std::cos(dir) * R;
    return theta > kPi ? MakeVec(end.x + s, end.y - c, end.z) : MakeVec(end.x - s, end.y + c, end.z);
  };
  TVec3 C;
  IntersectRays(offset(k.KeptEndA, k.DirA, thetaA), k.DirA, offset(k.KeptEndB, k.DirB, thetaB), k.DirB, C);
  const TVec3 TA = Foot(A.pt1, A.pt2, C), TB = Foot(B.pt1, B.pt2, C);
  TEntityRecord arc;
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = C;
  arc.Radius = R;
  arc.Startang = Direction(C, TA);
  arc.Endang = Direction(C, TB);
  // The fillet must face the corner; if the corner's direction is outside the sweep, the ends are
  // swapped to take the other arc.
  if (!AngleInSweep(arc.Startang, arc.Endang, Direction(C, k.Corner))) std::swap(arc.Startang, arc.Endang);
  NormaliseArcAngles(arc.Startang, arc.Endang);
  arc.base = A.pt1.z;
  arc.hite = A.pt2.z;
  // A radius of 0 stores no arc; the tangent points then fall on the corner and the lines are
  // simply brought together there.
  if (R != 0) {
    ApplyEntityStyle(style, arc);
    if (CheckEntityRecord(arc) != 0) return kFilletRadiusTooLarge;
    const int stored = AddFilletEntity(arc, style, addToSet, setNumber);
    // Returns before MoveLineEnds, so a refused arc leaves both lines untouched.
    if (stored != kFilletDone) return stored;
  }
  MoveLineEnds(A, B, k.MoveSecondA, k.MoveSecondB, TA, TB, TrimAfterFillet());
  // Drawn after the lines, because their erasing and redrawing comes first.
  if (R > 0) Draw(arc, kDrawDraw);
  return kFilletDone;
}

// ---- Two arcs or circles -----------------------------------------------------------------------

int FilletArcArc(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pick) {
  using namespace corner_geometry;
  const double R = FilletRadius();
  const TVec3 cA = A.Center, cB = B.Center;
  const double rA = A.Radius, rB = B.Radius;
  const double d = Length2D(cA, cB);
  // Concentric circles have no direction between their centres, and d is a divisor below.
  if (d <= 0.001) {
    ShowInfoMessage(kNoCornerMessage);
    return kFilletNone;
  }
  // The law of cosines on the triangle of the two centres and the fillet's centre, with sides rA +
  // R, rB + R and d.
  const double cosB = ((rB + R) * (rB + R) + d * d - (rA + R) * (rA + R)) / (2 * d * (rB + R));
  const double cosA = ((rA + R) * (rA + R) + d * d - (rB + R) * (rB + R)) / (2 * d * (rA + R));
  // A cosine out of range means that the triangle does not close. With both radii 40 and d = 100,
  // R = 10 gives exactly 1 and R = 5 about 1.11, too small to bridge the gap. The test is written
  // so that a NaN fails it too.
  if (!(cosA >= -1 && cosA <= 1 && cosB >= -1 && cosB <= 1)) {
    ShowInfoMessage(kNoCornerMessage);
    return kFilletNone;
  }
  const double alphaA = std::acos(cosA), alphaB = std::acos(cosB);
  const double phiAB = Direction(cA, cB), phiBA = Direction(cB, cA);
  TVec3 c1, c2;
  if (!IntersectRays(cA, static_cast<float>(phiAB + alphaA), cB, static_cast<float>(phiBA - alphaB), c1) ||
      !IntersectRays(cA, static_cast<float>(phiAB - alphaA), cB, static_cast<float>(phiBA + alphaB), c2))
    return kFilletNone;
  // The two solutions mirror each other across the line of centres; the one nearer to the pick is
  // used, the first on a tie.
  const TVec3 C = DistSq2D(c2, pick) < DistSq2D(c1, pick) ? c2 : c1;
  TEntityRecord arc;
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = MakeVec(C.x, C.y, 0);
  arc.Radius = static_cast<float>(R);
  arc.Startang = Direction(C, cA);
  arc.Endang = Direction(C, cB);
  // The fillet lies in the gap between the circles, so its arc must face the midpoint of their
  // centres.
  const TVec3 mid = MakeVec((cA.x + cB.x) / 2, (cA.y + cB.y) / 2, 0);
  if (!AngleInSweep(arc.Startang, arc.Endang, Direction(C, mid))) std::swap(arc.Startang, arc.Endang);
  NormaliseArcAngles(arc.Startang, arc.Endang);
  // Unlike the fillets with a line, this one takes the default heights and the current style
  // rather than those of a picked entity, and A and B are not trimmed.
  arc.base = DrawingSettings().DefaultBase();
  arc.hite = DrawingSettings().DefaultHeight();
  ApplyEntityStyle(CurrentEntityStyle(), arc);
  if (CheckEntityRecord(arc) != 0) return kFilletNone;
  const int stored = AddFilletEntity(arc, CurrentEntityStyle(), false, 0);
  if (stored == kFilletDone) Draw(arc, kDrawDraw);
  return stored;
}

// ---- A line and an arc or circle ---------------------------------------------------------------

int FilletLineArc(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                  std::int16_t which, bool makeCircle, float& gapRadius, bool addToSet, std::int16_t setNumber) {
  using namespace corner_geometry;
  TLineArcFillet w;
  w.R = FilletRadius();
  w.T = PointToleranceSq();
  w.rootT = std::sqrt(w.T);
  // The second test also turns down a radius of 0. Both entities are drawn again before leaving.
  if (w.R > kMaxRadius || w.T > std::fabs(w.R)) {
    RedrawFresh(A);
    RedrawFresh(B);
    return w.R > kMaxRadius ? kFilletRadiusTooLarge : kFilletNone;
  }
  w.MakeCircle = makeCircle;
  w.Which = which;
  w.PickA = pickA;
  w.PickB = pickB;
  w.ChosenPick = which == 1 ? pickA : pickB;
  // If either entity can no longer be read, nothing is made, yet the result is kFilletDone.
  if (!ReadEntity(w.LineA, A.addr) || !ReadEntity(w.ArcB, B.addr)) return kFilletDone;
  // A circle has no ends to move, so only the line is trimmed against it.
  w.TrimArc = w.ArcB.type != TEntityType::circle;
  const int n = IntersectLineCircle(Centre(w), w.ArcB.Radius, w.LineA.pt1, w.LineA.pt2, false, w.CrossFar, w.CrossNear);
  int result = kFilletDone;
  bool made = false;
  // A line that misses or just touches the circle has no two crossings to place the pick between,
  // so it goes to Apart.
  if (n <= 1) {
    made = Apart(w);
    if (made) w.Case = kApart;
    else result = kFilletNone;
  } else {
    switch (LocateOnSegment(w.CrossFar, w.CrossNear, pickA)) {
      case 0: w.Case = kBetween; made = Between(w); break;
      case -1: w.Case = kBeyondFar; made = Beyond(w, true); break;
      case -2: w.Case = kBeyondNear; made = Beyond(w, false); break;
      default: break;
    }
  }
  bool added = false;
  if (made) result = AddLineArcResult(w, addToSet, setNumber, added);
  // Trimming reads the angles and corner in `w` and needs a stored arc. With a circle, or when
  // nothing was added, the originals are only drawn again.
  if (added && TrimAfterFillet() && !makeCircle) {
    TrimLineAndArc(w);
  } else if (TrimAfterFillet()) {
    RedrawFresh(A);
    RedrawFresh(B);
  }
  // gapRadius is written only when a gap circle was found; otherwise the caller's value stays, so
  // it has to be set beforehand.
  if (w.GapRadiusIn > w.rootT) gapRadius = w.GapRadiusIn;
  else if (w.GapRadiusOut > w.rootT) gapRadius = w.GapRadiusOut;
  return result;
}

int FilletLineArcShort(const TEntityRecord& A, const TEntityRecord& B, const TVec3& pickA, const TVec3& pickB,
                       std::int16_t which, bool makeCircle, float& gapRadius) {
  return FilletLineArc(A, B, pickA, pickB, which, makeCircle, gapRadius, false, 0);
}

}  // namespace kv
