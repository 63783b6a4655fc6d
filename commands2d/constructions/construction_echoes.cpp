/*
 * Draws the figures that follow the cursor while arcs, ellipses, polygons and offset curves are
 * being constructed. A command fills one of the records in the shared holder through a Make or Set
 * function, which then selects the echo kind; the drawer registered for that kind reads the record
 * and combines it with the cursor position. The holder has one record of each sort, so a new call
 * replaces the data of the one before. The kinds have to be registered before their drawers can be
 * found. The polygon geometry at the centre of the code also serves the polygon command, so that
 * echo and result agree.
 */
#include "commands2d/constructions/construction_echoes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "engine/feedback/cursor.h"
#include "foundation/core/context.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr double kEchoTwoPi = 2 * std::numbers::pi;
// The chord step of the three-point arc: a twenty-fourth of the turn.
constexpr double kEchoChordStep = kEchoTwoPi / 24;
// A sweep this close to the full turn is drawn as the circle; a last chord this much longer than the
// step is not split off (the Single end angle lies a little beyond its double value).
constexpr double kEchoFullTurnSlack = 1e-6;
// The reference direction of the scaled ellipse is drawn out to a point this far from the centre.
constexpr float kEchoEllipseReach = 100;

// The commands' records are copied in here, so a drawer depends on this copy and not on the
// caller's variable.
struct TConstructionEchoHolder {
  TArcEcho arc;
  TEllipseBoxEcho box;
  TPolygonEcho polygon;
  TRubberBand band;
};
TConstructionEchoHolder& EchoHolder() { return Ctx().State<TConstructionEchoHolder>(); }

void PrepareEchoContext(TDisplayContext& context) {
  // Cleared first so that nothing of an earlier echo survives in fields that the port might leave
  // alone.
  context = TDisplayContext{};
  VectoriserPort().InitDisplayContext(context, TDisplayContextKind::echo);
}

// Every setter of the shared record starts here: the old data gone, the colour of the moment.
TRubberBand& StartRubberBand() {
  TRubberBand& band = EchoHolder().band;
  band = TRubberBand{};
  // The colour is fixed at this moment for the arc and circle bands. The parallel line and the
  // scaled ellipse instead take theirs from the temporary entity made at each drawing.
  band.BandColour = CurrentStyleColour();
  PrepareEchoContext(band.context);
  return band;
}

// The two arcs about an anchor keep their two angles alike.
void StartAngleBand(const TVec3& anchor, float angle1, float angle2, std::int16_t kind) {
  TRubberBand& band = StartRubberBand();
  band.BandAnchor = anchor;
  band.BandValue1 = angle1;
  band.BandValue2 = angle2;
  // The mode is set last, here as in the other setters, so that a drawer called from then on finds
  // the record complete.
  SetEchoMode(kind, false);
}

// Works in double and rounds once at the end; the height is taken over from the centre.
TVec3 EchoPolarPoint(const TVec3& centre, double radius, double angle) {
  return MakeVec(static_cast<float>(centre.x + radius * std::cos(angle)),
                 static_cast<float>(centre.y + radius * std::sin(angle)), centre.z);
}

// The coordinates are widened before the subtraction, so that close points far from the origin
// lose no further digits.
double EchoDistance2D(const TVec3& p, const TVec3& q) { return std::hypot(double(q.x) - p.x, double(q.y) - p.y); }

// The arc about the centre counter-clockwise from start to end, normalised: equal angles are the
// whole circle, as a stored arc of equal angles is.
void DrawEchoArcAngles(const TDisplayContext& context, const TVec3& centre, double radius, float start, float end,
                       std::int16_t colour) {
  // Written as a negation so that NaN is refused too, since a comparison with NaN is false. A
  // cursor exactly on the centre gives radius 0 and ends here as well.
  if (!(radius > 0) || !std::isfinite(radius)) return;
  // The angles are parameters passed by value, so normalising them leaves the caller's record
  // unchanged.
  NormaliseArcAngles(start, end);
  // The bound is about 6.283184: a sweep of TwoPi becomes a circle, a half turn of 3.14 stays an
  // arc.
  if (double(end) - start >= kEchoTwoPi - kEchoFullTurnSlack) {
    DrawEchoCircle(context, centre, static_cast<float>(radius), colour);
  } else {
    DrawEchoArc(context, centre, static_cast<float>(radius), start, end, false, colour);
  }
}

// The same arc with the radius that puts the point on it.
void DrawEchoArcThrough(const TDisplayContext& context, const TVec3& centre, const TVec3& point, float start,
                        float end, std::int16_t colour) {
  DrawEchoArcAngles(context, centre, EchoDistance2D(centre, point), start, end, colour);
}

// A temporary entity of the type in the current style, links nil.
TEntityRecord EchoEntity(TEntityType type) {
  TEntityRecord record;
  InitEntityRecord(record, type);
  return record;
}

// The ellipse's own frame (radius a circle about the origin) to the drawing.
TMat4 EllipseFrameMatrix(const TVec3& centre, float rotation, float a, float b) {
  // The order counts: the flattening must come before the turn, which is about the origin, and the
  // move comes last. With a = 10 and b = 5 the own point (0, 10) first becomes (0, 5). The
  // division needs a to be non-zero, which the caller checks beforehand.
  TMat4 m = MakeScale(1, b / a, 1);
  RotateMatrix(m, 2, rotation);
  TranslateMatrix(m, centre.x, centre.y, 0);
  return m;
}

// The point where the line from the centre through q meets the ellipse arc; false when there is
// none to be found.
bool EllipseReferencePoint(const TVec3& centre, float rotation, float start, float end, float a, float b,
                           const TVec3& q, TVec3& hit) {
  // A zero a would be divided by, and a zero b would flatten the frame so that it had no inverse.
  if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return false;
  const TMat4 toDrawing = EllipseFrameMatrix(centre, rotation, a, b);
  TMat4 toOwn;
  if (!InvertMatrix(toDrawing, toOwn)) return false;
  TVec3 ownCentre = ZeroVec, ownQ = ZeroVec;
  TransformPoint2D(centre, toOwn, ownCentre);
  TransformPoint2D(q, toOwn, ownQ);
  // A point on the centre gives no direction to draw the line in.
  if (EchoDistance2D(ownCentre, ownQ) <= Epsilon) return false;
  TVec3 first = ZeroVec, second = ZeroVec;
  // In its own frame the ellipse is a circle of radius a, so an ordinary line and arc intersection
  // does the work. Of two meeting points the first is used.
  if (IntersectLineArc(ZeroVec, a, start, end, ownCentre, ownQ, false, first, second) == 0) return false;
  hit = ZeroVec;
  TransformPoint2D(first, toDrawing, hit);
  return std::isfinite(hit.x) && std::isfinite(hit.y);
}

}  // namespace

// ---- Records of the modes ---------------------------------------------------------------------

void MakeArcEchoCurrent(TArcEcho& echo, std::int16_t kind, bool negate) {
  // The context and the cleared flag are written to the caller's record before it is copied, so
  // both copies agree. Later changes to the caller's record reach the drawer only through another
  // call.
  PrepareEchoContext(echo.context);
  echo.EchoFlag = 0;
  EchoHolder().arc = echo;
  SetEchoMode(kind, negate);
}

const TArcEcho& CurrentArcEcho() { return EchoHolder().arc; }

void MakeEllipseBoxEchoCurrent(TEllipseBoxEcho& echo) {
  PrepareEchoContext(echo.context);
  EchoHolder().box = echo;
  SetEchoMode(kEchoEllipseBox, false);
}

// Needs no display context, unlike the other two, because the polygon is drawn with plain XOR
// lines.
void MakePolygonEchoCurrent(const TPolygonEcho& echo) {
  EchoHolder().polygon = echo;
  SetEchoMode(kEchoRegularPolygon, false);
}

const TRubberBand& CurrentRubberBand() { return EchoHolder().band; }

// ---- Setters of the shared record ---------------------------------------------------------------

void SetRubberBandArcAngles(const TVec3& anchor, float start, float end) {
  StartAngleBand(anchor, start, end, kEchoArcAngles);
}

void SetRubberBandCircleAt(const TVec3& anchor) {
  StartRubberBand().BandAnchor = anchor;
  SetEchoMode(kEchoCircleAt, false);
}

void SetRubberBandParallel(const TVec3& a, const TVec3& b) {
  TRubberBand& band = StartRubberBand();
  band.BandAnchor = a;
  band.BandPoint = b;
  SetEchoMode(kEchoParallelBand, false);
}

// Stores the same data as the arc with fixed angles; the kind makes the difference, as its drawer
// picks the part of the circle that the cursor points to.
void SetRubberBandArcSweep(const TVec3& anchor, float angle1, float angle2) {
  StartAngleBand(anchor, angle1, angle2, kEchoArcSweep);
}

void SetRubberBandEllipse(const TVec3& centre, float rotation, float start, float end, float a, float b,
                          const TVec3& q, float& outAngle, float& outDistSq) {
  TRubberBand& band = StartRubberBand();
  band.BandAnchor = centre;
  // DrawEllipseEcho reads the slots by this assignment: 1 and 2 the start and end angles, 3 the
  // rotation, 4 and 5 the radii a and b. A change here must be made there too.
  band.BandValue1 = start;
  band.BandValue2 = end;
  band.BandValue3 = rotation;
  band.BandValue4 = a;
  band.BandValue5 = b;
  // Without a reference point there is nothing to scale by: angle and distance stay 0, which the
  // drawer takes for no figure (rather than dividing by it).
  TVec3 hit = ZeroVec;
  if (EllipseReferencePoint(centre, rotation, start, end, a, b, q, hit)) {
    band.BandAngle = DirectionAngle(centre, hit);
    band.BandDistSq = DistSq2D(centre, hit);
    // A meeting point on the centre, or a square that overflows, is turned into the same "no
    // figure" state as a missing one.
    if (!(band.BandDistSq > 0) || !std::isfinite(band.BandDistSq)) band.BandAngle = band.BandDistSq = 0;
  }
  // The caller receives the very values that the drawer scales by, so it can work out the same
  // size as the echo shows.
  outAngle = band.BandAngle;
  outDistSq = band.BandDistSq;
  SetEchoMode(kEchoScaledEllipse, false);
}

void SetOffsetLineEcho(const TVec3& start, const TVec3& end) { SetRubberBandParallel(start, end); }

void SetOffsetArcEcho(const TVec3& centre, float start, float end) { SetRubberBandArcAngles(centre, start, end); }

void SetOffsetCircleEcho(const TVec3& centre) { SetRubberBandCircleAt(centre); }

void SetOffsetEllipseEcho(const TEntityRecord& ellipse, const TVec3& q, float& axisAngle, float& referenceSq) {
  // Here ang3 is the rotation, while ang1 and ang2 bound the arc; they are passed in another order
  // than their numbers suggest.
  SetRubberBandEllipse(ellipse.cent, ellipse.ang3, ellipse.ang1, ellipse.ang2, ellipse.rads.x, ellipse.rads.y, q,
                       axisAngle, referenceSq);
}

// ---- Geometry shared with the polygon command ----------------------------------------------------

TRegularPolygon RegularPolygonFrom(const TVec3& p1, const TVec3& p2, int n, bool vertexDirection, bool diameter,
                                   bool circumradius) {
  TRegularPolygon polygon;
  // The lower limit of 1 only prevents a division by zero. A usable figure needs n of at least 3:
  // for n = 2 the cosine further down is practically 0.
  polygon.step = kEchoTwoPi / std::max(n, 1);
  const double d = EchoDistance2D(p1, p2);
  // With diameter set, the two points lie opposite each other and the centre halfway between;
  // otherwise p1 is the centre and the distance is the radius.
  if (diameter) {
    polygon.centre = MakeVec(static_cast<float>((double(p1.x) + p2.x) / 2),
                             static_cast<float>((double(p1.y) + p2.y) / 2), 0);
    polygon.radius = d / 2;
  } else {
    polygon.centre = MakeVec(p1.x, p1.y, 0);
    polygon.radius = d;
  }
  // The distance was measured to the middle of a side, so it is converted to the distance of a
  // vertex. For a square with d = 10 that is 10 / cos(45 degrees), about 14.14.
  if (!circumradius) polygon.radius /= std::cos(polygon.step / 2);
  polygon.angle = AngleOfVector(p2.x - p1.x, p2.y - p1.y);
  // Turns the figure by half a step, so that the line through p1 and p2 cuts the side between the
  // last vertex and vertex 0 at its middle instead of meeting vertex 0.
  if (!vertexDirection) polygon.angle += polygon.step / 2;
  return polygon;
}

// The offset is subtracted, so vertex 0 lies on the far side of the centre from p2. With p1 (0, 0)
// and p2 (10, 0) as a diameter between vertices, the centre is (5, 0), the radius 5 and vertex 0
// is p1 itself.
TVec3 RegularPolygonVertex(const TRegularPolygon& polygon, int k) {
  const double a = polygon.angle + k * polygon.step;
  return MakeVec(static_cast<float>(polygon.centre.x - polygon.radius * std::cos(a)),
                 static_cast<float>(polygon.centre.y - polygon.radius * std::sin(a)), 0);
}

void DrawArcChords(const TVec3& centre, float radius, float a, float b) {
  if (!std::isfinite(a) || !std::isfinite(b) || !(radius > 0) || !std::isfinite(radius)) return;
  const std::int16_t colour = CurrentStyleColour();
  // A normalised arc sweeps at most one turn; more chords than that would be a caller's fault.
  const int limit = static_cast<int>(std::ceil(kEchoTwoPi / kEchoChordStep)) + 1;
  TVec3 from = EchoPolarPoint(centre, radius, a);
  double angle = a;
  // Splits off whole steps of 15 degrees while more than one step is left. From 0 to 90 degrees
  // that gives five strokes, up to 75 degrees, and the line after the loop draws the sixth. If b
  // is not beyond a, the loop is skipped and one chord remains.
  for (int i = 0; i < limit && angle < double(b) - kEchoChordStep - kEchoFullTurnSlack; ++i) {
    angle += kEchoChordStep;
    const TVec3 to = EchoPolarPoint(centre, radius, angle);
    DrawEchoStroke(colour, from, to);
    from = to;
  }
  // Ends at b itself and not at a sum of steps, so the end of the arc carries no accumulated
  // rounding.
  DrawEchoStroke(colour, from, EchoPolarPoint(centre, radius, b));
}

// ---- Drawers ---------------------------------------------------------------------------------------

void DrawThreePointArcEcho(const TVec3& cursor) {
  const TArcEcho& echo = EchoHolder().arc;
  const float turn = Orientation2D(echo.EchoP1, echo.EchoP2, cursor);
  // The three points lie on one line, so there is no circle through them and nothing is drawn.
  if (turn == 0) return;
  TVec3 centre = ZeroVec;
  float radius = 0;
  if (!CircleThrough3Points(echo.EchoP1, echo.EchoP2, cursor, centre, radius)) return;
  float a1 = static_cast<float>(ArcTan2(double(echo.EchoP1.y) - centre.y, double(echo.EchoP1.x) - centre.x));
  float a2 = static_cast<float>(ArcTan2(double(echo.EchoP2.y) - centre.y, double(echo.EchoP2.x) - centre.x));
  // P1, P2, cursor turning left: the cursor lies on the counter-clockwise way from P2 to P1.
  if (turn > 0) std::swap(a1, a2);
  NormaliseArcAngles(a1, a2);
  FixFullCircle(a1, a2);
  DrawArcChords(centre, radius, a1, a2);
}

void DrawCentreArcEcho(const TVec3& cursor) {
  const TArcEcho& echo = EchoHolder().arc;
  // EchoP2 is the centre and EchoP1 the point that fixes the radius; the cursor contributes its
  // direction only.
  const TVec3& centre = echo.EchoP2;
  const double radius = EchoDistance2D(centre, echo.EchoP1);
  if (!(radius > 0)) return;
  float start = DirectionAngle(centre, echo.EchoP1);
  float end = DirectionAngle(centre, cursor);
  // Kept before the swap, because the radius line must run to the cursor's end of the arc
  // whichever way the arc goes.
  const float towardsCursor = end;
  // Arcs are drawn counter-clockwise, so the other direction is had by exchanging the ends. With
  // EchoP1 at 0 and the cursor at 90 degrees, this draws the 270 degrees from 90 round to 0
  // instead of the quarter.
  if (!echo.EchoCcw) std::swap(start, end);
  const std::int16_t colour = CurrentStyleColour();
  DrawEchoArcAngles(echo.context, centre, radius, start, end, colour);
  DrawEchoStroke(colour, centre, EchoPolarPoint(centre, radius, towardsCursor));
}

void DrawEllipseBoxEcho(const TVec3& cursor) {
  const TEllipseBoxEcho& echo = EchoHolder().box;
  const double dx = double(cursor.x) - echo.corner.x, dy = double(cursor.y) - echo.corner.y;
  if (dx == 0 || dy == 0) return;  // no box, no ellipse
  TEntityRecord ellipse = EchoEntity(TEntityType::ellipse);
  ellipse.cent = MakeVec(static_cast<float>((double(echo.corner.x) + cursor.x) / 2),
                         static_cast<float>((double(echo.corner.y) + cursor.y) / 2), 0);
  // The absolute values let the cursor lie on any side of the first corner. Corner (0, 0) and
  // cursor (40, -20) give the centre (20, -10) and the radii 20 and 10.
  ellipse.rads = MakeVec(static_cast<float>(std::fabs(dx) / 2), static_cast<float>(std::fabs(dy) / 2), 0);
  ellipse.ang1 = 0;
  ellipse.ang2 = TwoPi;
  ellipse.ang3 = 0;
  ellipse.base = ellipse.hite = DrawingSettings().DefaultBase();
  DrawEchoEntity(echo.context, ellipse, ellipse.color);
}

void DrawPolygonEcho(const TVec3& cursor) {
  const TDrawingSettings& settings = DrawingSettings();
  // The settings are read at each drawing, so a change to the number of sides shows at the next
  // echo. Fewer than 3 sides enclose no figure.
  const int n = settings.PolygonSides();
  if (n < 3) return;
  const TVec3& first = EchoHolder().polygon.first;
  const TRegularPolygon polygon = RegularPolygonFrom(first, cursor, n, settings.PolygonVertexDirection(),
                                                     settings.PolygonDiameter(), settings.PolygonCircumradius());
  if (!(polygon.radius > 0) || !std::isfinite(polygon.radius)) return;
  TVec3 from = RegularPolygonVertex(polygon, 0);
  // Runs up to n inclusive: vertex n is vertex 0 one full turn later, and this last stroke closes
  // the outline.
  for (int k = 1; k <= n; ++k) {
    const TVec3 to = RegularPolygonVertex(polygon, k);
    DrawXorLine(from, to);
    from = to;
  }
}

void DrawArcAnglesEcho(const TVec3& cursor) {
  const TRubberBand& band = EchoHolder().band;
  DrawEchoArcThrough(band.context, band.BandAnchor, cursor, band.BandValue1, band.BandValue2, band.BandColour);
}

// The angles 0 and TwoPi pass the full-turn test in DrawEchoArcAngles, so a circle through the
// cursor comes out.
void DrawCircleEcho(const TVec3& cursor) {
  const TRubberBand& band = EchoHolder().band;
  DrawEchoArcThrough(band.context, band.BandAnchor, cursor, 0, TwoPi, band.BandColour);
}

void DrawParallelEcho(const TVec3& cursor) {
  const TRubberBand& band = EchoHolder().band;
  const TVec3& a = band.BandAnchor;
  const TVec3& b = band.BandPoint;
  // The shift from the foot to the cursor is applied to both ends, which keeps the length and
  // direction. For a line from (0, 0) to (10, 0) and the cursor at (4, 3), the foot is (4, 0) and
  // the echo runs from (0, 3) to (10, 3).
  const TVec3 foot = ProjectPointOnSegmentCopy(a, b, cursor);
  const float dx = cursor.x - foot.x, dy = cursor.y - foot.y;
  TEntityRecord line = EchoEntity(TEntityType::line);
  line.pt1 = MakeVec(a.x + dx, a.y + dy, 0);
  line.pt2 = MakeVec(b.x + dx, b.y + dy, 0);
  DrawEchoEntity(band.context, line, line.color);
}

void DrawArcSweepEcho(const TVec3& cursor) {
  const TRubberBand& band = EchoHolder().band;
  const float towardsCursor = DirectionAngle(band.BandAnchor, cursor);
  float start = band.BandValue1, end = band.BandValue2;
  // If the cursor points outside the sweep, exchanging the ends gives the rest of the circle. For
  // 0 to 90 degrees and a cursor at 180, the arc from 90 round to 0 is drawn.
  if (!AngleInSweep(towardsCursor, start, end)) std::swap(start, end);
  DrawEchoArcThrough(band.context, band.BandAnchor, cursor, start, end, band.BandColour);
}

void DrawEllipseEcho(const TVec3& cursor) {
  const TRubberBand& band = EchoHolder().band;
  // Catches the state in which SetRubberBandEllipse found no reference point, before the division
  // below.
  if (!(band.BandDistSq > 0) || !std::isfinite(band.BandDistSq)) return;
  const TVec3& centre = band.BandAnchor;
  TVec3 reach = ZeroVec;
  AddPolar(centre, kEchoEllipseReach, band.BandAngle, reach.x, reach.y);
  const TVec3 foot = ProjectPointOnSegmentCopy(centre, reach, cursor);
  // The factor is the root of a ratio of squares, that is a ratio of distances. With a reference
  // distance of 20 and the foot 30 from the centre it is the root of 900 / 400, or 1.5, so radii
  // 20 and 10 become 30 and 15.
  const double k = std::sqrt(double(DistSq2D(centre, foot)) / band.BandDistSq);
  const double a = band.BandValue4 * k, b = band.BandValue5 * k;
  // A foot on the centre makes the factor 0, and then there is no ellipse to draw.
  if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return;
  TEntityRecord ellipse = EchoEntity(TEntityType::ellipse);
  ellipse.cent = centre;
  ellipse.rads.x = static_cast<float>(a);
  ellipse.rads.y = static_cast<float>(b);
  // The angles and the rotation are taken over unscaled, so the echo is the same ellipse arc
  // enlarged or reduced about its centre.
  ellipse.ang1 = band.BandValue1;
  ellipse.ang2 = band.BandValue2;
  ellipse.ang3 = band.BandValue3;
  ellipse.base = ellipse.hite = 0;
  DrawEchoEntity(band.context, ellipse, ellipse.color);
}

// The kinds that the setters select must appear here with their drawers. The two arc kinds at the
// top are not named by a setter; they arrive through the kind argument of MakeArcEchoCurrent.
void RegisterConstructionEchoes() {
  RegisterEchoDrawer(kEchoThreePointArc, DrawThreePointArcEcho);
  RegisterEchoDrawer(kEchoCentreArc, DrawCentreArcEcho);
  RegisterEchoDrawer(kEchoEllipseBox, DrawEllipseBoxEcho);
  RegisterEchoDrawer(kEchoRegularPolygon, DrawPolygonEcho);
  RegisterEchoDrawer(kEchoArcAngles, DrawArcAnglesEcho);
  RegisterEchoDrawer(kEchoCircleAt, DrawCircleEcho);
  RegisterEchoDrawer(kEchoParallelBand, DrawParallelEcho);
  RegisterEchoDrawer(kEchoArcSweep, DrawArcSweepEcho);
  RegisterEchoDrawer(kEchoScaledEllipse, DrawEllipseEcho);
}

}  // namespace kv
