// The second family's figures: lines from anchors, arcs and circles of the drawing commands,
// construction lines, the ortho projection and the direction that turns the ortho frame.
#include <cmath>
#include <numbers>

#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/path_segments.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/commands/ortho_modes.h"
#include "engine/feedback/rubber_band_figures.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// Redraws one figure of the second family from the anchors in the echo record and the cursor point
// k. DrawSecondFamilyFigure picks a helper by code; the helper works out its geometry afresh,
// writes nothing back to the record and strokes the result. The style's colour and the ortho
// settings are read at drawing time, so they must be the same when a figure is drawn and when it
// is drawn again to remove it. Arcs given by three points or a tangent first find a centre and
// draw nothing when there is none. The polyline codes go on to DrawEchoPathFigure, whose helpers
// come back to ShowEchoValues for their text.
constexpr double kArcEchoTwoPi = 2 * std::numbers::pi;
// Chords of a full turn for the arcs of codes 61 and 67.
constexpr int kArcEchoChords = 24;
// A tangent arc larger than this is taken for a straight line.
constexpr double kArcEchoMaxRadius = 1e8;
// Used both as a length (the tangent arc's chord and radius) and as twice a triangle's area (the
// collinearity test of code 114).
constexpr double kArcEchoVanishing = 1e-6;
constexpr std::int16_t kArcEchoCollinearMessage = Msg(739);

TVec3 ArcEchoBasePoint() {
  const TSystemVariables& sys = Sys();
  return MakeVec(sys.basePoint[0], sys.basePoint[1], sys.basePoint[2]);
}

// Plan distance; z is ignored. The coordinates are widened to double before the subtraction, so
// the difference is not rounded to float.
double ArcEchoDistance(const TVec3& p, const TVec3& q) { return std::hypot(double(q.x) - p.x, double(q.y) - p.y); }

// (q - p) x (r - p), z component.
double ArcEchoCross(const TVec3& p, const TVec3& q, const TVec3& r) {
  // Twice the signed area of the triangle, positive when r lies left of the line from p to q:
  // (0,0), (1,0), (0,1) gives 1.
  return (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
}

// The angle is in radians, and the point keeps the centre's z.
TVec3 ArcEchoPolar(const TVec3& centre, double radius, double angle) {
  return MakeVec(static_cast<float>(centre.x + radius * std::cos(angle)),
                 static_cast<float>(centre.y + radius * std::sin(angle)), centre.z);
}

// The sweep from one angle to another the given way round, 0..2pi.
double ArcEchoSweep(double from, double to, bool clockwise) {
  // fmod keeps the sign of its first argument, hence the full turn added below. From 350 to 10
  // degrees counter-clockwise gives -340, then 20; clockwise it gives 340. Equal angles give 0,
  // not a full turn.
  double sweep = std::fmod(clockwise ? from - to : to - from, kArcEchoTwoPi);
  if (sweep < 0) sweep += kArcEchoTwoPi;
  return sweep;
}

// The arc from B through K to C as chords, 24 to the full turn; false, nothing drawn, when the
// three points lie on a line. The arc's signed sweep and radius come back for the values.
bool DrawArcEchoChords(const TVec3& b, const TVec3& k, const TVec3& c, TVec3& centre, double& sweep,
                       double& radius) {
  float r = 0;
  // Written as !(r > 0) so that a radius that is not a number is refused along with zero. On this
  // return sweep and radius keep the caller's values.
  if (!CircleThrough3Points(b, k, c, centre, r) || !std::isfinite(r) || !(r > 0)) return false;
  radius = r;
  // B, K, C turning left is the counter-clockwise arc.
  const bool clockwise = ArcEchoCross(b, k, c) < 0;
  const double from = std::atan2(double(b.y) - centre.y, double(b.x) - centre.x);
  const double to = std::atan2(double(c.y) - centre.y, double(c.x) - centre.x);
  const double magnitude = ArcEchoSweep(from, to, clockwise);
  // Counter-clockwise is positive. The loop can then step either way with one formula, and
  // DrawArcThrough gets the sign of its bulge from it.
  sweep = clockwise ? -magnitude : magnitude;
  // One chord for each 15 degrees begun: 100 degrees gives 6.67, so 7 chords. The minimum of 1
  // keeps the division by chords valid and still joins B to C when the sweep is 0.
  const int chords = std::max(1, static_cast<int>(std::ceil(magnitude / (kArcEchoTwoPi / kArcEchoChords))));
  const std::int16_t colour = CurrentStyleColour();
  TVec3 previous = b;
  for (int i = 1; i <= chords; ++i) {
    // The last chord ends on C itself, so rounding in the polar formula leaves no gap there.
    const TVec3 next = i == chords ? c : ArcEchoPolar(centre, radius, from + sweep * i / chords);
    DrawEchoStroke(colour, previous, next);
    previous = next;
  }
  return true;
}

// The centre c and the start b fix the radius; the cursor gives only the direction of the end.
// With centre (0,0), start (5,0) and the cursor at (0,20) the arc ends at (0,5). The optional line
// runs from the pivot to that end, not to the cursor.
void DrawArcAboutCentre(const TEchoRecord& r, const TVec3& k) {
  const double radius = ArcEchoDistance(r.c, r.b);
  const double from = DirectionAngle(r.c, r.b), to = DirectionAngle(r.c, k);
  const TVec3 end = ArcEchoPolar(r.c, radius, to);
  DrawEchoArc(r.context, r.c, static_cast<float>(radius), static_cast<float>(from), static_cast<float>(to), r.turn != 0,
              CurrentStyleColour());
  DrawXorLine(r.c, end);
  if (r.line) DrawXorLine(r.pivot, end);
}

// As DrawArcAboutCentre, but the centre is a and the start b. The one radius drawn goes to the
// moving end.
void DrawArcSector(const TEchoRecord& r, const TVec3& k) {
  const double radius = ArcEchoDistance(r.a, r.b);
  const double from = DirectionAngle(r.a, r.b), to = DirectionAngle(r.a, k);
  DrawEchoArc(r.context, r.a, static_cast<float>(radius), static_cast<float>(from), static_cast<float>(to), r.turn != 0,
              CurrentStyleColour());
  DrawXorLine(r.a, ArcEchoPolar(r.a, radius, to));
}

// The ends b and c stay fixed and the cursor is the point the arc passes through. Code 61 marks
// the centre; code 67 passes `values` and shows length and area instead, without the mark.
void DrawArcThrough(const TEchoRecord& r, const TVec3& k, bool values) {
  TVec3 centre{};
  double sweep = 0, radius = 0;
  if (!DrawArcEchoChords(r.b, k, r.c, centre, sweep, radius)) {
    // Only the text tells the user why no arc appears, and it is held back when the value display
    // is off.
    if (values && r.displayMode != 0) ShowInfoMessage(kArcEchoCollinearMessage);
    return;
  }
  if (r.line) DrawXorLine(r.pivot, r.c);
  if (!values) {
    DrawEchoPointMark(centre);
    return;
  }
  if (r.displayMode == 0) return;
  TPathCursor arc;
  arc.kind = kSegmentArc;
  arc.pnt = r.b;
  arc.nextPnt = r.c;
  // A bulge is the tangent of a quarter of the sweep: a half turn counter-clockwise gives tan(45
  // degrees) = 1, the same clockwise -1.
  arc.bulge = static_cast<float>(std::tan(sweep / 4));
  float length = 0, area = 0;
  PathSegmentLength(arc, length);
  PathSegmentArea(arc, area);
  ShowEchoValues(r, length, std::fabs(area));
}

// The centre is equally far from b and the cursor, so it lies where the direction r.angle from b
// meets the perpendicular bisector of b and k. With b (0,0), angle 90 degrees and k (4,4), the
// bisector passes through (2,2) at 135 degrees and the centre is (0,4), radius 4.
void DrawTangentArc(const TEchoRecord& r, const TVec3& k) {
  const TVec3 middle = MidPoint(r.b, k);
  const float across = static_cast<float>(DirectionAngle(r.b, k) + std::numbers::pi / 2);
  TVec3 centre{};
  // With the cursor on the start the chord has no direction, and without a meeting point there is
  // no centre. Nothing is drawn then, the connecting line included.
  if (ArcEchoDistance(r.b, k) <= kArcEchoVanishing || !IntersectRays(r.b, r.angle, middle, across, centre)) return;
  const double radius = ArcEchoDistance(centre, r.b);
  if (!(radius > kArcEchoVanishing) || radius > kArcEchoMaxRadius) return;
  // The turn from the incoming direction (c to b) to the chord, brought into 0..2pi. Up to half a
  // turn the cursor lies to the left and the arc runs counter-clockwise. Incoming 0 and chord -45
  // degrees gives 315, so clockwise.
  double turn = std::fmod(DirectionAngle(r.b, k) - double(DirectionAngle(r.c, r.b)), kArcEchoTwoPi);
  if (turn < 0) turn += kArcEchoTwoPi;
  const bool clockwise = turn > std::numbers::pi;
  DrawEchoArc(r.context, centre, static_cast<float>(radius), DirectionAngle(centre, r.b), DirectionAngle(centre, k),
              clockwise, CurrentStyleColour());
  if (r.line) DrawXorLine(r.pivot, k);
  DrawEchoPointMark(centre);
}

void DrawArc3P(const TEchoRecord& r, const TVec3& k) {
  // The area also vanishes when two of the points coincide, so this covers a cursor resting on
  // either anchor.
  if (std::fabs(ArcEchoCross(r.a, k, r.b)) <= kArcEchoVanishing) return;
  TVec3 centre{};
  float radius = 0;
  if (!CircleThrough3Points(r.a, k, r.b, centre, radius)) return;
  const bool clockwise = ArcEchoCross(r.a, k, r.b) < 0;
  DrawEchoArc(r.context, centre, radius, DirectionAngle(centre, r.a), DirectionAngle(centre, r.b), clockwise,
              CurrentStyleColour());
}

// Splits the vector from a to the cursor into a part along the ortho direction and a part across
// it. With direction (1,0), a (0,0) and k (3,4), along is 3 and across -4, giving p2 (3,0) and p4
// (0,4).
void DrawOrthoProjection(const TEchoRecord& r, const TVec3& k) {
  const TSystemVariables& sys = Sys();
  const double dx = sys.orthoDirection[0], dy = sys.orthoDirection[1];
  const double length = std::hypot(dx, dy);
  // A zero or non-finite direction cannot be scaled to unit length.
  if (!(length > 0) || !std::isfinite(length)) return;
  const double ux = dx / length, uy = dy / length;
  const double vx = double(k.x) - r.a.x, vy = double(k.y) - r.a.y;
  const double along = ux * vx + uy * vy;
  const double across = uy * vx - ux * vy;  // along n = (uy, -ux)
  const TVec3 p2 = MakeVec(static_cast<float>(r.a.x + ux * along), static_cast<float>(r.a.y + uy * along), r.a.z);
  const TVec3 p4 = MakeVec(static_cast<float>(r.a.x + uy * across), static_cast<float>(r.a.y - ux * across), r.a.z);
  DrawXorLine(r.a, p2);
  DrawXorLine(r.a, p4);
  // With the switch on only the two legs from the anchor show; with it off, two more lines close
  // the rectangle at the cursor.
  if (CursorPreferences().orthoSwitch) return;
  DrawXorLine(p2, k);
  DrawXorLine(p4, k);
}

TEntityRecord ConstructionLineEcho(const TVec3& p, const TVec3& q) {
  TEntityRecord line;
  line.type = TEntityType::auxline;
  line.color = CurrentStyleColour();
  line.factor = 384;
  line.pt1 = p;
  line.pt2 = q;
  return line;
}

void DrawConstructionLine(const TEchoRecord& r, const TVec3& k) {
  // The anchor goes through the view matrix before it is paired with the cursor, which is used as
  // it comes.
  const TVec3 a = TransformPoint(r.a, r.context.viewMatrix);
  DrawEchoEntity(r.context, ConstructionLineEcho(a, k), CurrentStyleColour());
}

void DrawParallelLine(const TEchoRecord& r, const TVec3& k) {
  const TVec3 a = TransformPoint(r.a, r.context.viewMatrix);
  const TVec3 b = TransformPoint(r.b, r.context.viewMatrix);
  // The second point only gives the direction: it is the cursor shifted by b - a, both taken
  // through the view matrix first.
  DrawEchoEntity(r.context, ConstructionLineEcho(k, AddVec(k, SubVec(b, a))), CurrentStyleColour());
  DrawEchoPointMark(AddVec(k, SubVec(r.b, r.a)));
}

// The rotated ortho frame follows the direction from the last point to the cursor.
void TurnOrthoTowards(const TVec3& k) { SetOrthoAngle(DirectionAngle(ArcEchoBasePoint(), k)); }

// A temporary entity of the stored type through the stored points and the cursor: curves through
// their control points, polygons through their corners, anything else as lines.
void DrawEntityPolyline(const TEchoRecord& r, const TVec3& k) {
  // One more than the stored count, for the cursor: a count of 3 gives n = 4, with the cursor in
  // points[3]. The clamp keeps n within the array's 21 places.
  const int n = std::clamp<int>(r.count, 0, kEchoListPoints) + 1;
  TVec3 points[kEchoListPoints + 1];
  const float base = DrawingSettings().DefaultBase();
  // Only x and y of the stored points count; the whole figure lies at the default base.
  for (int i = 0; i + 1 < n; ++i) points[i] = MakeVec(r.list[i].x, r.list[i].y, base);
  points[n - 1] = MakeVec(k.x, k.y, base);
  TEntityRecord figure;
  figure.type = static_cast<TEntityType>(r.entityType);
  figure.color = CurrentStyleColour();
  figure.factor = 384;
  figure.base = base;
  figure.hite = DrawingSettings().DefaultHeight();
  switch (figure.type) {
    case TEntityType::bezier:
    case TEntityType::bSpline:
      // The record holds 20 control points: a full list and the cursor make no such curve.
      if (n > kMaxControlPoints) return;
      figure.num = static_cast<std::int16_t>(n);
      figure.ordr = r.typeWord;
      std::copy(points, points + n, figure.control);
      break;
    case TEntityType::polygon:
      figure.npnts = static_cast<std::int16_t>(n);
      std::copy(points, points + n, figure.poly);
      std::fill(figure.isln, figure.isln + n, true);
      break;
    // Also reached by a type number that matches no case. It strokes the lines itself, so it must
    // return before the DrawEchoEntity call below.
    default: DrawEchoPolygon(figure.color, points, n, false); return;
  }
  DrawEchoEntity(r.context, figure, figure.color);
}

}  // namespace

// Display mode 1 takes one pair of messages and any other value the second pair, so callers must
// filter out 0 themselves.
void ShowEchoValues(const TEchoRecord& r, double length, double area) {
  const bool first = r.displayMode == 1;
  TShortString text;
  AppendMessageText(text, 255, first ? Msg(483) : Msg(6202));
  AppendText(text, 255, " ");
  AppendLength(text, 255, static_cast<float>(length + r.lengthOffset));
  // With the switch off the area becomes 0 and is left out like a negative one. An area of 12 with
  // an offset of -15 gives -3, so only the length appears.
  const double shownArea = r.areaSwitch ? area + r.areaOffset : 0;
  if (shownArea > 0) {
    AppendText(text, 255, "  ");
    AppendMessageText(text, 255, first ? Msg(6153) : Msg(6203));
    AppendText(text, 255, " ");
    AppendArea(text, 255, static_cast<float>(shownArea));
  }
  ShowInfoText(text.View());
}

void DrawSecondFamilyFigure(int code, TEchoRecord& r, const TVec3& k) {
  switch (code) {
    case kEchoEntityPolyline: DrawEntityPolyline(r, k); break;
    case kEchoProjection: DrawOrthoProjection(r, k); break;
    case kEchoArcAboutCentre: DrawArcAboutCentre(r, k); break;
    case kEchoArcThrough: DrawArcThrough(r, k, false); break;
    case kEchoArcThroughValues: DrawArcThrough(r, k, true); break;
    case kEchoTangentArc: DrawTangentArc(r, k); break;
    case kEchoTwoLines:
      DrawXorLine(r.a, k);
      DrawXorLine(r.b, k);
      break;
    case kEchoConstructionLine: DrawConstructionLine(r, k); break;
    case kEchoParallelLine: DrawParallelLine(r, k); break;
    case kEchoArcSector: DrawArcSector(r, k); break;
    case kEchoArc3P: DrawArc3P(r, k); break;
    // Strokes nothing: it turns the ortho frame, and a second call at the same point sets the same
    // angle again.
    case kEchoDirection: TurnOrthoTowards(k); break;
    case kEchoVertexSegments:
    case kEchoSegmentMove:
    case kEchoVertexMove:
    case kEchoVertexSplit: DrawEchoPathFigure(code, r, k); break;
    default: break;
  }
}

}  // namespace kv
