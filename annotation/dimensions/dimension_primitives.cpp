/*
 * Builds the strokes of a dimension as plain lines and turns a picked entity into the straight or
 * round edge to be measured. Terminators and centre marks work out their end points in the plan
 * and pass each stroke to StoreDimensionLine, which stores, draws and journals it. The picks
 * search the sides of the caller's record for the one nearest the pick point and overwrite that
 * record once a side has won. Because each pick first tests the entity type, PickStraightEdge and
 * PickRoundEdge can try them one after another. Settings and view scale are read anew on each
 * call, so nothing is cached here.
 */
#include "annotation/dimensions/dimension_primitives.h"

#include <cmath>

#include "annotation/text/text_settings.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/undo/entity_journal.h"
#include "display/pipeline/view_window.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_primitives {

namespace at = settings_at;

TDrawingSettings& Settings() { return DrawingSettings(); }

// The angle is in radians. The sum is formed in double and rounded to float once, and z is carried
// over from the start point.
TVec3 Polar(const TVec3& from, double angle, double distance) {
  return MakeVec(static_cast<float>(from.x + distance * std::cos(angle)),
                 static_cast<float>(from.y + distance * std::sin(angle)), from.z);
}

TVec3 Plus(const TVec3& p, double x, double y) {
  return MakeVec(static_cast<float>(p.x + x), static_cast<float>(p.y + y), p.z);
}

// The distance from the point to the infinite line through a and b, in the plan; the distance to
// a when the two coincide.
double LineDistance(const TVec3& a, const TVec3& b, const TVec3& p) {
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  const double length = std::hypot(dx, dy);
  if (!(length > 0)) return std::hypot(double{p.x} - a.x, double{p.y} - a.y);
  // The cross product of the edge and the vector to p, divided by the edge length, gives the
  // perpendicular distance. For a (0,0), b (10,0) and p (25,3) it is 30 / 10 = 3, although p lies
  // well past b.
  return std::fabs(dx * (double{p.y} - a.y) - dy * (double{p.x} - a.x)) / length;
}

// Replaces the whole record, not just its points. The line is finished in a local first, so a and
// b may be points of the record being overwritten.
void BecomeLine(TEntityRecord& record, const TVec3& a, const TVec3& b) {
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = a;
  line.pt2 = b;
  record = line;
}

// The nearest of the outline's edges to the point below the best distance so far.
void NearestPolygonEdge(const TEntityRecord& outline, const TVec3& pick, double& best, TVec3& a, TVec3& b) {
  const int n = std::min<int>(outline.npnts, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    const TVec3& p = outline.poly[i];
    // The modulo adds the closing edge: with 4 vertices, i = 3 pairs vertex 3 with vertex 0. With
    // no vertices the loop does not run and best, a and b stay as they were.
    const TVec3& q = outline.poly[(i + 1) % n];
    const double d = LineDistance(p, q, pick);
    if (d < best) {
      best = d;
      a = p;
      b = q;
    }
  }
}

// Over every path of the polyline (the owner's closing segment only when it is closed), the
// nearest segment of the wanted kind within the tolerance, as its entity.
bool PickPolylineSegment(TEntityRecord& record, const TVec3& pick, bool arcs) {
  if (record.type != TEntityType::polyline) return false;
  const double tolerance = EdgePickTolerance();
  double best = 1e8;
  TPathCursor nearest;
  bool found = false;
  // The search reads the polyline through record, so record must stay intact until the loop is
  // over; the winner is kept in nearest and converted at the end.
  TRecordStore& store = RecordStoreOf(record);
  TEntityAddress address = record.addr, head, tail;
  bool own = true;
  while (NextContourPath(record, address, head, tail)) {
    // The first path is the polyline's own and follows its pclos flag; each later path counts as
    // closed, so its last segment can be picked too.
    const bool closed = own ? record.pclos != 0 : true;
    own = false;
    WalkPath(store, head, [&](const TPathCursor& segment) {
      // In an open polyline the last segment is the closing one, which is not drawn as a side, so
      // the walk ends before measuring it.
      if (segment.last && !closed) return false;
      if (IsArcSegment(segment) != arcs) return true;
      // PathSegmentDistance yields a squared distance; the root brings it to the same unit as the
      // tolerance.
      const double d = std::sqrt(double{PathSegmentDistance(segment, pick)});
      if (d < best && d < tolerance) {
        best = d;
        nearest = segment;
        found = true;
      }
      return true;
    });
    if (IsNilAddress(address)) break;
  }
  if (!found) return false;
  PathSegmentToEntity(nearest, record);
  return true;
}

// Visits every piece of the wall's plan outline; the bound only keeps a faulty outline from
// holding the pick.
template <class Visit>
void ForEachWallPiece(const TEntityRecord& wall, Visit&& visit) {
  // The same piece record is refilled on every step, so a visitor that wants to keep a piece must
  // copy it.
  TWallOutlineIterator iterator;
  WallServicesPort().BeginWallOutline(wall, iterator);
  TEntityRecord piece;
  for (int i = 0; i < 10000 && WallServicesPort().NextWallBoxSegment(wall, iterator, piece); ++i) visit(piece);
}

// Drops the result, so a stroke the store refuses does not stop the remaining strokes of the mark.
void AddLine(const TVec3& a, const TVec3& b, const TEntityStyle& style) { StoreDimensionLine(a, b, style); }

}  // namespace dimension_primitives
}  // namespace


float ScreenPixelLength() {
  const float pixel = ViewWindow().pixelSizeX;
  // Zero, negative, infinite and NaN sizes all give 1, which keeps the pick tolerance built from
  // it usable.
  return std::isfinite(pixel) && pixel > 0 ? pixel : 1.0f;
}

float HalfTerminatorSize() {
  using namespace dimension_primitives;
  // The arrow size is a factor on the text size, so terminators grow with the text: 0.5 x 4 / 2
  // gives 1.
  return Settings().Real(settings_at::kDimArrowSize) * Settings().Real(settings_at::kDimTextSize) / 2;
}

bool StoreDimensionLine(const TVec3& start, const TVec3& end, const TEntityStyle& style) {
  using namespace dimension_primitives;
  TDrawingSettings& d = Settings();
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = MakeVec(start.x, start.y, d.DefaultBase());
  line.pt2 = MakeVec(end.x, end.y, d.DefaultHeight());
  // What the store refuses (a locked layer, a full drawing) is left out of the dimension.
  if (!AddEntity(line, style, d.CurrentLayer())) return false;
  // Drawing and journalling come after the store has accepted the line, so a refused one leaves
  // neither a picture nor a journal entry.
  EditDisplayPort().DrawEntity(line, kDrawDraw);
  JournalEntityCreatedNote(line);
  return true;
}

void AddDimensionTerminator(const TVec3& tip, float angle, const TEntityStyle& style) {
  using namespace dimension_primitives;
  const TDrawingSettings& d = Settings();
  // A copy, so that the tick colour does not spread to the caller's other lines.
  TEntityStyle own = style;
  const std::int16_t colour = d.Short(settings_at::kDimTickColour);
  if (colour >= 1 && colour <= 15) own.color = colour;
  const double s = HalfTerminatorSize();
  const double dx = s * std::cos(double{angle}), dy = s * std::sin(double{angle});
  // (px, py) is the half-size vector turned a quarter clockwise. With s = 1 and angle 0, the
  // oblique stroke runs from (-1, 1) to (1, -1) about the tip; with ratio 3, the arrowhead lines
  // run from the tip to (-3, 1) and (-3, -1).
  const double px = dy, py = -dx;
  if (d.Short(settings_at::kDimTickKind) == 1) {
    AddLine(Plus(tip, -dx - px, -dy - py), Plus(tip, dx + px, dy + py), own);
    return;
  }
  const double ratio = d.Real(settings_at::kDimArrowRatio);
  const TVec3 base = Plus(tip, -ratio * dx, -ratio * dy);
  AddLine(tip, Plus(base, -px, -py), own);
  AddLine(tip, Plus(base, px, py), own);
}

void AddCentreMark(const TVec3& centre, float radius, const TEntityStyle& style) {
  using namespace dimension_primitives;
  const TDrawingSettings& d = Settings();
  const double mark = d.Real(settings_at::kDimCentreMark);
  // The sign selects the form: zero draws nothing, a positive value the cross alone, a negative
  // one the cross and the centre lines.
  if (mark == 0) return;
  const double m = std::fabs(mark);
  AddLine(Plus(centre, 0, m), Plus(centre, 0, -m), style);
  AddLine(Plus(centre, m, 0), Plus(centre, -m, 0), style);
  if (mark > 0) return;
  const double gap = d.Real(settings_at::kDimExtOffset);
  // Measured from the line's start at m + gap, so both are subtracted. With radius 10, mark -2,
  // gap 1 and beyond 3, the length is 10 and the line runs from 3 to 13, which is 3 outside the
  // circle.
  const double length = double{radius} - gap - m + d.Real(settings_at::kDimExtBeyond);
  for (const double direction : {double{HalfPi}, -double{HalfPi}, 0.0, double{Pi}}) {
    const TVec3 from = Polar(centre, direction, m + gap);
    AddLine(from, Polar(from, direction, length), style);
  }
}

void InitDimensionTextTemplate(TEntityRecord& record) {
  using namespace dimension_primitives;
  const TDrawingSettings& d = Settings();
  InitEntityRecord(record, TEntityType::disTxt);
  record.dmtxtsz = d.Real(settings_at::kDimTextSize);
  record.dmtxtwt = d.Short(settings_at::kDimTextWeight);
  record.dmslnt = d.Real(settings_at::kDimTextSlant);
  record.dmaspt = d.Real(settings_at::kDimTextAspect);
  record.dmtolp = d.Real(settings_at::kDimTolPlus);
  record.dmtolm = d.Real(settings_at::kDimTolMinus);
  record.dmtol = d.Flag(settings_at::kDimTolerance);
}

TDimensionTextStyle DimensionValueTextStyle() {
  TTextSettings settings;
  ReadTextSettings(1, settings);
  TDimensionTextStyle style;
  style.entity = CurrentEntityStyle();
  style.windowsFont = settings.WinFont;
  style.styleName = settings.StyleName;
  style.faceName = settings.FontName;
  style.logFont = settings.LogFont;
  return style;
}

// An aperture of 10 pixels at 0.5 world units per pixel gives 5, so zooming in makes the picks
// finer in world length.
float EdgePickTolerance() { return static_cast<float>(PickAperture() * double{ScreenPixelLength()}); }

bool PickLineOf3DLine(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  if (record.type != TEntityType::line3) return false;
  if (!(LineDistance(record.pt1, record.pt2, pick) < EdgePickTolerance())) return false;
  // Just the type changes; the end points keep their elevations. The distance was taken in the
  // plan, where a vertical line shrinks to a point and is measured from pt1.
  record.type = TEntityType::line;
  return true;
}

bool PickPolygonEdge(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  if (record.type != TEntityType::polygon && record.type != TEntityType::slab3d) return false;
  double best = 1e8;
  TVec3 a{}, b{};
  NearestPolygonEdge(record, pick, best, a, b);
  // The holes continue with the same best, a and b, so a hole's edge wins when it is strictly
  // nearer than the outline's. The tolerance is applied once, to the overall winner.
  ForEachHole(RecordStoreOf(record), record.firstHole, [&](const TEntityRecord& hole) {
    NearestPolygonEdge(hole, pick, best, a, b);
    return true;
  });
  if (!(best < EdgePickTolerance())) return false;
  BecomeLine(record, a, b);
  return true;
}

bool PickPolylineStraightSegment(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  return PickPolylineSegment(record, pick, false);
}

bool PickPolylineArcSegment(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  return PickPolylineSegment(record, pick, true);
}

bool PickWallStraightSide(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  if (record.type != TEntityType::wall || record.Bound.curved != 0) return false;
  const double tolerance = EdgePickTolerance();
  double best = 1e8;
  TEntityRecord side;
  bool found = false;
  ForEachWallPiece(record, [&](const TEntityRecord& piece) {
    // Outline pieces that are not lines are passed over, since the result must be a straight side.
    if (piece.type != TEntityType::line) return;
    const double d = LineDistance(piece.pt1, piece.pt2, pick);
    if (d < best && d < tolerance) {
      best = d;
      side = piece;
      found = true;
    }
  });
  if (!found) return false;
  BecomeLine(record, side.pt1, side.pt2);
  return true;
}

bool PickWallArcSide(TEntityRecord& record, const TVec3& pick) {
  using namespace dimension_primitives;
  if (record.type != TEntityType::wall || record.Bound.curved == 0) return false;
  double best = 1e8;
  TEntityRecord side;
  bool found = false;
  ForEachWallPiece(record, [&](const TEntityRecord& piece) {
    if (piece.type != TEntityType::arc && piece.type != TEntityType::circle) return;
    // The distance to the full circle, whatever the arc's extent: with centre (0,0), radius 5 and
    // pick (6,8) it is |10 - 5| = 5.
    const double d =
        std::fabs(std::hypot(double{pick.x} - piece.Center.x, double{pick.y} - piece.Center.y) - piece.Radius);
    if (d < best) {
      best = d;
      side = piece;
      found = true;
    }
  });
  if (!found) return false;
  record = side;
  return true;
}

bool PickStraightEdge(TEntityRecord& record, const TVec3& pick) {
  // An entity that is already a line is accepted without a distance test. The picks below accept
  // different entity types, so at most one of them can apply and their order does not affect the
  // result.
  if (record.type == TEntityType::line) return true;
  return PickPolylineStraightSegment(record, pick) || PickWallStraightSide(record, pick) ||
         PickPolygonEdge(record, pick) || PickLineOf3DLine(record, pick);
}

bool PickRoundEdge(TEntityRecord& record, const TVec3& pick) {
  if (record.type == TEntityType::circle || record.type == TEntityType::arc) return true;
  // A curved wall is tried without a tolerance, while a polyline arc must lie within the pick
  // tolerance.
  return PickWallArcSide(record, pick) || PickPolylineArcSegment(record, pick);
}

void ShortenTowards(TVec3& p, const TVec3& q, TVec3& anchor, float length) {
  double vx = double{p.x} - q.x, vy = double{p.y} - q.y;
  const double norm = std::hypot(vx, vy);
  if (norm > 0) {
    vx = vx / norm * length;
    vy = vy / norm * length;
  }
  const TVec3 moved = MakeVec(static_cast<float>(q.x + vx), static_cast<float>(q.y + vy), 0);
  // The anchor shift needs the old p, so it is computed before p is overwritten. With q (0,0), p
  // (3,4) and length 10, p becomes (6,8) and the anchor moves by (3,4); a length below the present
  // distance moves both towards q.
  anchor = MakeVec(static_cast<float>(anchor.x + (double{moved.x} - p.x)),
                   static_cast<float>(anchor.y + (double{moved.y} - p.y)), 0);
  p = moved;
}

}  // namespace kv
