/*
 * Keeps the one figure that follows the cursor and draws it for a given cursor position. A setter
 * fills the echo record shared through the context and then stores the figure's code in the system
 * variables; DrawRubberBandCode later combines that record with the cursor point. Starting a
 * record renews only its display context, so the other fields survive from the figure before, and
 * a setter has to write each field its drawing routine reads. Setters that take point lists check
 * them first and store the failure code instead of a figure. The first family is drawn here, while
 * other codes go to the second family's routine.
 */
#include "engine/feedback/rubber_band.h"

#include <algorithm>
#include <cmath>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band_figures.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// Gives the record a type of its own, by which the context finds it.
struct TEchoRecordHolder {
  TEchoRecord record;
};

// The figure of code 50 is drawn in this colour whatever the setter asked.
constexpr std::int16_t kArrowToTargetColour = 8;

// Indexes first..last of a caller's array of `size` points that the 36-point table can take.
bool EchoIndexesFit(int first, int last, std::size_t size) {
  // The order of the tests matters: once first is known to be at least 0 and last no smaller, the
  // cast of last cannot wrap. An empty array is refused, since even index 0 is not below size 0.
  return first >= 0 && first <= last && last < kEchoFigurePoints && static_cast<std::size_t>(last) < size;
}

// Changes only the mode. Callers test their input before they start the record, so its fields
// still describe the previous figure.
void RejectEchoFigure() { Sys().echoKind = kEchoFailed; }

// The filter's copy owns its polygon: the caller's points are gone by the time the echo draws.
void KeepEchoFilter(TEchoRecord& r, const TEntityFilter& filter) {
  r.filter = filter;
  if (filter.polygonFlag && filter.polygonPoints != nullptr) {
    // A negative count becomes 0 and one above the table's size is cut to it, so the copy stays
    // within filterPolygon.
    const int n = std::clamp<int>(filter.polygonCount, 0, kMaxFilterPolygonPoints);
    std::copy(filter.polygonPoints, filter.polygonPoints + n, r.filterPolygon);
    // The assignment above also took over the caller's pointer, so it is turned to the record's
    // own array. The pointer refers to this record: a copy of the record would still point here.
    r.filter.polygonPoints = r.filterPolygon;
    r.filter.polygonCount = static_cast<std::int16_t>(n);
  } else {
    // Without usable points the flag goes too, so the flag and the pointer never disagree in the
    // stored filter.
    r.filter.polygonPoints = nullptr;
    r.filter.polygonFlag = false;
  }
}

// p and q are opposite corners. With p = (1, 1), q = (4, 3) and relativeTo = (1, 1), the stored
// points are (0, 0), (3, 0), (3, 2) and (0, 2). The two derived corners take p's height.
void StoreEchoRectangle(TEchoRecord& r, const TVec3& p, const TVec3& q, const TVec3& relativeTo) {
  const TVec3 corners[4] = {p, MakeVec(q.x, p.y, p.z), q, MakeVec(p.x, q.y, p.z)};
  for (int i = 0; i < 4; ++i) r.points[i] = SubVec(corners[i], relativeTo);
  r.first = 0;
  r.last = 3;
  r.closed = 1;
}

// ---- The first family's figures ---------------------------------------------------------------

void DrawEchoArrowToTarget(const TVec3& k) {
  const TSystemVariables& sys = Sys();
  const TVec3 from = MakeVec(sys.basePoint[0], sys.basePoint[1], sys.basePoint[2]);
  const TVec3 target = MakeVec(sys.arrowTarget[0], sys.arrowTarget[1], sys.arrowTarget[2]);
  const double length = std::hypot(double(k.x) - from.x, double(k.y) - from.y);
  const double dx = double(target.x) - from.x, dy = double(target.y) - from.y;
  const double towards = std::hypot(dx, dy);
  // A target on the base point gives no direction to divide by. The negated comparison also
  // catches NaN.
  if (!(towards > 0) || !std::isfinite(towards) || !std::isfinite(length)) return;
  const TVec3 tip = MakeVec(static_cast<float>(from.x + dx / towards * length),
                            static_cast<float>(from.y + dy / towards * length), from.z);
  // Its head grows with the arrow: 0.4 of the length back, 0.1 to each side (in pixels here).
  const double pixels = length / EchoPixelSize();
  DrawEchoArrow(kArrowToTargetColour, from, tip, 0.4 * pixels, 0.1 * pixels);
}

// The cursor's offsets in world x and y serve as lengths along the turned axes; they are not
// projected onto them. At a quarter turn an offset of (3, 2) puts the tips at (0, 3) and (-2, 0)
// from the origin.
void DrawEchoAxisArrows(const TEchoRecord& r, const TVec3& k) {
  const double c = std::cos(r.axisAngle), s = std::sin(r.axisAngle);
  const double along = double(k.x) - r.a.x, across = double(k.y) - r.a.y;
  const TVec3 tipX = MakeVec(static_cast<float>(r.a.x + c * along), static_cast<float>(r.a.y + s * along), 0);
  const TVec3 tipY = MakeVec(static_cast<float>(r.a.x - s * across), static_cast<float>(r.a.y + c * across), 0);
  DrawEchoArrow(r.colour, r.a, tipX);
  DrawEchoArrow(r.colour, r.a, tipY);
}

// Every entity of the stored filter, moved by the matrix.
void DrawEchoFilterEntities(TEchoRecord& r, const TMat4& move) {
  // The walk runs on a copy, so the stored filter is the same at the next cursor position.
  TEntityFilter walk = r.filter;
  if (walk.store == nullptr) return;
  TEntityRecord record;
  // A failed read ends the walk. The step to the next entity takes the record just read, so the
  // read has to come first.
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(record, a); a = NextFilteredEntity(record, walk)) {
    DrawEchoEntity(r.context, record, record.color, &move);
  }
}

// The base is the cursor position at which the entities appear where they really lie; any other
// moves them by the difference, height included.
void DrawEchoDragged(TEchoRecord& r, const TVec3& k) {
  const TMat4 move = MakeTranslation(k.x - r.base.x, k.y - r.base.y, k.z - r.base.z);
  DrawEchoFilterEntities(r, move);
}

// The turn of the pivot's direction to the cursor from the start angle.
float EchoTurnAngle(const TEchoRecord& r, const TVec3& k) {
  return static_cast<float>(DirectionAngle(r.pivot, k) - double(r.startAngle));
}

// The pivot only measures the angle; the turn itself is about the base, which may be another
// point. The offset is then joined to the same matrix, so each entity is transformed once.
void DrawEchoRotated(TEchoRecord& r, const TVec3& k) {
  TMat4 move = MakeRotationAbout(r.base, 2, EchoTurnAngle(r, k));
  TranslateMatrix(move, r.offset.x, r.offset.y, r.offset.z);
  DrawEchoFilterEntities(r, move);
}

void DrawEchoTwoLinesTo(std::int16_t colour, const TVec3& a, const TVec3& b, const TVec3& k) {
  DrawEchoStroke(colour, a, k);
  DrawEchoStroke(colour, b, k);
}

// The fixed point and the cursor are the ends of a diameter: (0, 0) and (6, 8) give the centre (3,
// 4) and the radius 5. Heights do not count towards the radius.
void DrawEchoDiameterCircle(const TEchoRecord& r, const TVec3& k) {
  if (r.line) DrawEchoStroke(r.colour, r.a, k);
  const TVec3 centre = MidPoint(r.a, k);
  DrawEchoCircle(r.context, centre, static_cast<float>(std::hypot(double(k.x) - r.a.x, double(k.y) - r.a.y) / 2),
                 r.colour);
}

void DrawEchoCircleAbout(const TEchoRecord& r, const TVec3& k) {
  if (r.line) DrawEchoStroke(r.colour, r.a, k);
  DrawEchoCircle(r.context, r.a, static_cast<float>(std::hypot(double(k.x) - r.a.x, double(k.y) - r.a.y)), r.colour);
}

// The optional line joins the two fixed points and so does not follow the cursor. When the
// construction reports no circle, that line is all that is drawn.
void DrawEchoCircleThrough(const TEchoRecord& r, const TVec3& k) {
  if (r.line) DrawEchoStroke(r.colour, r.a, r.b);
  TVec3 centre{};
  float radius = 0;
  if (CircleThrough3Points(r.a, r.b, k, centre, radius)) DrawEchoCircle(r.context, centre, radius, r.colour);
}

// The stored points are offsets from the cursor. They keep the caller's indexes, so first need not
// be 0; they are packed from 0 here because the polygon routine takes a count.
void DrawEchoShiftedPoints(const TEchoRecord& r, const TVec3& k) {
  TVec3 shifted[kEchoFigurePoints];
  int n = 0;
  for (int i = r.first; i <= r.last && i < kEchoFigurePoints; ++i) shifted[n++] = AddVec(r.points[i], k);
  DrawEchoPolygon(r.colour, shifted, n, r.closed != 0);
}

// Unlike the shifted figure, these points are stored in place and turned about the base. The
// optional line runs from the pivot to the cursor and shows the direction that sets the angle.
void DrawEchoTurnedPoints(const TEchoRecord& r, const TVec3& k) {
  if (r.line) DrawEchoStroke(r.colour, r.pivot, k);
  TMat4 move = MakeRotationAbout(r.base, 2, EchoTurnAngle(r, k));
  TranslateMatrix(move, r.offset.x, r.offset.y, r.offset.z);
  TVec3 turned[kEchoFigurePoints];
  int n = 0;
  for (int i = r.first; i <= r.last && i < kEchoFigurePoints; ++i) turned[n++] = TransformPoint(r.points[i], move);
  DrawEchoPolygon(r.colour, turned, n, r.closed != 0);
}

void DrawEchoBand(const TEchoRecord& r, const TVec3& k) {
  const double dx = double(k.x) - r.a.x, dy = double(k.y) - r.a.y;
  const double length = std::hypot(dx, dy);
  // A cursor practically on the start gives no direction, so no band is drawn; NaN fails the
  // comparison as well.
  if (!(length > 1e-6) || !std::isfinite(length)) return;
  const double ux = dx / length, uy = dy / length;
  // Measures along the band from its start and across it, positive to the left. With the start at
  // (0, 0), the cursor at (10, 0), left 2, right 1, before 3 and beyond 4, the corners are (-3,
  // -1), (-3, 2), (14, 2) and (14, -1).
  const auto at = [&](double along, double across) {
    return MakeVec(static_cast<float>(r.a.x + ux * along - uy * across),
                   static_cast<float>(r.a.y + uy * along + ux * across), r.a.z);
  };
  const TVec3 corners[4] = {at(-r.before, -r.right), at(-r.before, r.left), at(length + r.beyond, r.left),
                            at(length + r.beyond, -r.right)};
  DrawEchoPolygon(r.colour, corners, 4, true);
}

}  // namespace

TEchoRecord& EchoRecord() { return Ctx().State<TEchoRecordHolder>().record; }

// Called after a setter has accepted its input. Only the display context is made new, so a field
// that a setter leaves out keeps the value of an earlier figure.
TEchoRecord& StartEchoRecord() {
  TEchoRecord& r = EchoRecord();
  r.context = TDisplayContext{};
  VectoriserPort().InitDisplayContext(r.context, TDisplayContextKind::echo);
  return r;
}

// The sign travels with the stored code only; IsRubberBandCode and DrawRubberBandCode take the
// absolute value, so it does not change the figure.
void SetEchoMode(std::int16_t code, bool negate) {
  Sys().echoKind = negate ? static_cast<std::int16_t>(-code) : code;
}

// Clears the switches but not the coordinates of the base point or the echo record; both stay
// readable until they are next written.
void ResetCursorEcho() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// Clearing the figure code leaves the plain line from the base point as the echo. The base and
// reference points are set together, and the echo record is not touched.
void SetRubberLineFrom(const TVec3& anchor) {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  const float p[3] = {anchor.x, anchor.y, anchor.z};
  for (int i = 0; i < 3; ++i) sys.basePoint[i] = sys.referencePoint[i] = p[i];
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
}

// Has to be kept in step with DrawRubberBandCode. A new code must be listed here, and a
// first-family code also needs its case there, or it would fall through to the second family.
bool IsRubberBandCode(int code) {
  switch (std::abs(code)) {
    case kEchoArrowToTarget:
    case kEchoEntityPolyline:
    case kEchoAxisArrows:
    case kEchoProjection:
    case kEchoArcAboutCentre:
    case kEchoArcThrough:
    case kEchoTangentArc:
    case kEchoTwoLines:
    case kEchoVertexSegments:
    case kEchoSegmentMove:
    case kEchoVertexMove:
    case kEchoArcThroughValues:
    case kEchoVertexSplit:
    case kEchoDragEntities:
    case kEchoRotateEntities:
    case kEchoLine:
    case kEchoDiameterCircle:
    case kEchoCircle:
    case kEchoCircle3P:
    case kEchoPolyline:
    case kEchoRotatedFigure:
    case kEchoBand:
    case kEchoConstructionLine:
    case kEchoParallelLine:
    case kEchoArcSector:
    case kEchoArc3P:
    case kEchoDirection: return true;
    default: return false;
  }
}

// Takes the code from the caller and the rest from the shared record, so the record must still be
// the one filled for that code. The arrow to the target is the exception: it reads its points from
// the system variables.
void DrawRubberBandCode(int code, const TVec3& k) {
  TEchoRecord& r = EchoRecord();
  switch (std::abs(code)) {
    case kEchoArrowToTarget: DrawEchoArrowToTarget(k); break;
    case kEchoAxisArrows: DrawEchoAxisArrows(r, k); break;
    case kEchoDragEntities: DrawEchoDragged(r, k); break;
    case kEchoRotateEntities: DrawEchoRotated(r, k); break;
    case kEchoLine: DrawEchoTwoLinesTo(r.colour, r.a, r.b, k); break;
    case kEchoDiameterCircle: DrawEchoDiameterCircle(r, k); break;
    case kEchoCircle: DrawEchoCircleAbout(r, k); break;
    case kEchoCircle3P: DrawEchoCircleThrough(r, k); break;
    case kEchoPolyline: DrawEchoShiftedPoints(r, k); break;
    case kEchoRotatedFigure: DrawEchoTurnedPoints(r, k); break;
    case kEchoBand: DrawEchoBand(r, k); break;
    default: DrawSecondFamilyFigure(std::abs(code), r, k); break;
  }
}

// ---- The first family's setters ---------------------------------------------------------------

void SetEchoAxisArrows(const TVec3& a, float axisAngle, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  // The height is dropped because the tips are drawn at height 0 too.
  r.a = MakeVec(a.x, a.y, 0);
  r.axisAngle = axisAngle;
  // Read when the figure is set, so a later change of style does not recolour it.
  r.colour = CurrentStyleColour();
  SetEchoMode(kEchoAxisArrows, negate);
}

// The points are the fixed ends of two strokes that meet at the cursor; no stroke joins a and b.
void SetRubberBandLine(const TVec3& a, const TVec3& b, std::int16_t colour, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.b = b;
  r.colour = colour;
  SetEchoMode(kEchoLine, negate);
}

// Stored relative to the origin, the rectangle rides on the cursor and stands as given when the
// cursor is on the origin.
void SetRubberBandOutline(const TVec3& origin, const TVec3& p, const TVec3& q, std::int16_t colour) {
  TEchoRecord& r = StartEchoRecord();
  r.base = origin;
  StoreEchoRectangle(r, p, q, origin);
  r.colour = colour;
  SetEchoMode(kEchoPolyline, false);
}

void SetEchoDragEntities(const TEntityFilter& filter, const TVec3& base) {
  TEchoRecord& r = StartEchoRecord();
  KeepEchoFilter(r, filter);
  r.base = base;
  SetEchoMode(kEchoDragEntities, true);
}

// The corners are stored as given, because this figure is turned about the origin and not carried
// along by the cursor. Base and pivot coincide, the start angle is 0, and a line to the cursor is
// always drawn.
void SetRubberBandBox(const TVec3& origin, const TVec3& p, const TVec3& q, std::int16_t colour, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.base = origin;
  r.pivot = origin;
  StoreEchoRectangle(r, p, q, MakeVec(0, 0, 0));
  r.startAngle = 0;
  r.offset = MakeVec(0, 0, 0);
  r.line = 1;
  r.colour = colour;
  SetEchoMode(kEchoRotatedFigure, negate);
}

void SetEchoRotateEntities(const TEntityFilter& filter, const TVec3& centre, const TVec3& offset, const TVec3& pivot,
                           float startAngle) {
  TEchoRecord& r = StartEchoRecord();
  KeepEchoFilter(r, filter);
  r.base = centre;
  r.offset = offset;
  r.pivot = pivot;
  r.startAngle = startAngle;
  SetEchoMode(kEchoRotateEntities, true);
}

void SetRubberBandDiameterCircle(const TVec3& a, bool line, std::int16_t colour, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.line = line ? 1 : 0;
  r.colour = colour;
  SetEchoMode(kEchoDiameterCircle, negate);
}

void SetRubberBandCircle(const TVec3& centre, bool line, std::int16_t colour, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.a = centre;
  r.line = line ? 1 : 0;
  r.colour = colour;
  SetEchoMode(kEchoCircle, negate);
}

void SetRubberBandCircle3P(const TVec3& a, const TVec3& b, bool line, std::int16_t colour, bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.b = b;
  r.line = line ? 1 : 0;
  r.colour = colour;
  SetEchoMode(kEchoCircle3P, negate);
}

void SetRubberBandPolyline(std::span<const TVec3> points, int first, int last, float originX, float originY,
                           bool closed, std::int16_t colour, bool negate) {
  if (!EchoIndexesFit(first, last, points.size())) return RejectEchoFigure();
  TEchoRecord& r = StartEchoRecord();
  // Only x and y are made relative. The height is stored as 0, so the figure takes the cursor's
  // height when it is drawn.
  for (int i = first; i <= last; ++i) r.points[i] = MakeVec(points[i].x - originX, points[i].y - originY, 0);
  r.first = static_cast<std::int16_t>(first);
  r.last = static_cast<std::int16_t>(last);
  r.closed = closed ? 1 : 0;
  r.colour = colour;
  SetEchoMode(kEchoPolyline, negate);
}

void SetRubberBandText(std::span<const TVec3> figure, int first, int last, bool closed, const TVec3& centre,
                       const TVec3& offset, const TVec3& pivot, bool line, float startAngle, std::int16_t colour,
                       bool negate) {
  if (!EchoIndexesFit(first, last, figure.size())) return RejectEchoFigure();
  TEchoRecord& r = StartEchoRecord();
  // The points keep their own positions and heights, unlike those of the polyline, since drawing
  // turns them about the centre.
  for (int i = first; i <= last; ++i) r.points[i] = figure[i];
  r.first = static_cast<std::int16_t>(first);
  r.last = static_cast<std::int16_t>(last);
  r.closed = closed ? 1 : 0;
  r.base = centre;
  r.offset = offset;
  r.pivot = pivot;
  r.line = line ? 1 : 0;
  r.startAngle = startAngle;
  r.colour = colour;
  SetEchoMode(kEchoRotatedFigure, negate);
}

void SetRubberBandRectangle(const TVec3& a, float left, float right, float before, float beyond, std::int16_t colour,
                            bool negate) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.left = left;
  r.right = right;
  r.before = before;
  r.beyond = beyond;
  r.colour = colour;
  SetEchoMode(kEchoBand, negate);
}

// ---- The second family's setters --------------------------------------------------------------

void SetEchoEntityPolyline(std::span<const TVec3> points, int count, std::int16_t entityType, std::int16_t typeWord) {
  // A count of 0 is accepted and gives an empty list. The test for a negative count comes before
  // the cast, which would otherwise turn it into a huge size.
  if (count < 0 || count > kEchoListPoints || static_cast<std::size_t>(count) > points.size()) {
    return RejectEchoFigure();
  }
  TEchoRecord& r = StartEchoRecord();
  std::copy(points.begin(), points.begin() + count, r.list);
  r.count = static_cast<std::int16_t>(count);
  r.entityType = entityType;
  r.typeWord = typeWord;
  SetEchoMode(kEchoEntityPolyline, false);
}

void SetEchoProjection(const TVec3& a) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  // The projections are taken from the last input point, which the cursor's ortho follows too.
  TSystemVariables& sys = Sys();
  // Only the coordinates change; basePointSet and lineFromBase keep their values, so this call
  // does not itself switch the plain rubber line on.
  sys.basePoint[0] = a.x;
  sys.basePoint[1] = a.y;
  sys.basePoint[2] = a.z;
  SetEchoMode(kEchoProjection, false);
}

void SetEchoConstructionLine(const TVec3& a) {
  StartEchoRecord().a = a;
  SetEchoMode(kEchoConstructionLine, false);
}

void SetEchoParallelLine(const TVec3& a, const TVec3& b) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.b = b;
  SetEchoMode(kEchoParallelLine, false);
}

void SetEchoArcSector(const TVec3& centre, const TVec3& start, bool clockwise) {
  TEchoRecord& r = StartEchoRecord();
  r.a = centre;
  r.b = start;
  r.turn = clockwise ? 1 : 0;
  SetEchoMode(kEchoArcSector, false);
}

void SetEchoArc3P(const TVec3& a, const TVec3& b) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.b = b;
  SetEchoMode(kEchoArc3P, false);
}

void SetEchoTwoLines(const TVec3& a, const TVec3& b) {
  TEchoRecord& r = StartEchoRecord();
  r.a = a;
  r.b = b;
  SetEchoMode(kEchoTwoLines, true);
}

void SetEchoArcAboutCentre(const TVec3& lineStart, const TVec3& start, const TVec3& centre, bool clockwise,
                           bool line) {
  TEchoRecord& r = StartEchoRecord();
  // In this family the pivot field holds the start of the optional line, not a centre of turning.
  r.pivot = lineStart;
  r.b = start;
  r.c = centre;
  r.turn = clockwise ? 1 : 0;
  r.line = line ? 1 : 0;
  SetEchoMode(kEchoArcAboutCentre, true);
}

void SetEchoArcThrough(const TVec3& lineStart, const TVec3& b, const TVec3& c, bool line) {
  TEchoRecord& r = StartEchoRecord();
  r.pivot = lineStart;
  r.b = b;
  r.c = c;
  r.line = line ? 1 : 0;
  SetEchoMode(kEchoArcThrough, true);
}

// Stores the same points as SetEchoArcThrough, but under its own code and with a positive sign.
// The display mode and the two offsets go with it, and the area switch is always set.
void SetEchoArcThroughValues(const TVec3& lineStart, const TVec3& b, const TVec3& c, bool line, std::int16_t displayMode,
                             float lengthOffset, float areaOffset) {
  TEchoRecord& r = StartEchoRecord();
  r.pivot = lineStart;
  r.b = b;
  r.c = c;
  r.line = line ? 1 : 0;
  r.displayMode = displayMode;
  r.lengthOffset = lengthOffset;
  r.areaOffset = areaOffset;
  r.areaSwitch = 1;
  SetEchoMode(kEchoArcThroughValues, false);
}

void SetEchoTangentArc(const TVec3& lineStart, const TVec3& start, const TVec3& previous, float angle, bool line) {
  TEchoRecord& r = StartEchoRecord();
  r.pivot = lineStart;
  r.b = start;
  r.c = previous;
  r.angle = angle;
  r.line = line ? 1 : 0;
  SetEchoMode(kEchoTangentArc, false);
}

}  // namespace kv
