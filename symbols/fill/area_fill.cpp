/*
 * Turns an entity's outline into polygons of device pixels and paints or erases their inside row
 * by row. FillEntityArea and FillEntityAreaWithMatrix lead to RunFill, which sets up one TFillJob
 * with the view, the matrix and the pair of colours. FillOutline then chooses the points by entity
 * type, ToPixels projects them, ScanFillPolygon finds the spans of each row and TSpanWriter writes
 * them. The job is shared by all polygons of a fill, so a break answer noted in it turns the
 * remaining ones into no-ops. CurveOutlineToPolyline uses the same curve stepping to build a
 * polyline and paints nothing.
 */
#include "symbols/fill/area_fill.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "database/access/extents.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/generators/emitters.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/pixel_rows.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace area_fill {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kDerivedSlotBase = 240;
// The colour whose darker copy fills the box of a symbol insert.
constexpr std::int16_t kSymbolFillColour = 8;
// A box lower than this, in world units, is filled as one rectangle, without a top or sides.
constexpr float kFlatBox = 1e-6f;

// Kept in the job while polygons are filled; RunFill turns it into a message at the end, so a
// shortage does not change the returned outcome.
enum TFillStatus : std::int16_t { kStatusOk = 0, kStatusNoMemory = 1, kStatusTooManyPoints = 2 };

// One call's state: what it draws, the view it projects through and what happened.
struct TFillJob {
  bool draw = true;
  std::int16_t status = kStatusOk;
  int breakStatus = kBreakNone;
  TDisplayContext ctx;
  // Takes entity points to the view: the view's start matrix, with the caller's matrix applied
  // before it if there is one.
  TMat4 walk;
  const TEntityRecord* entity = nullptr;
  // A mirrored pair: drawing writes the colour and compares with 0, erasing writes 0 and compares
  // with the colour.
  int fillValue = 0, compareValue = 0;
};

// ---- Palette -------------------------------------------------------------------------------------

std::int16_t DerivedSlot(int colour) {
  // The second modulo keeps negative colours in range: -3 gives 13 and so slot 253. Colours 16
  // apart share a slot, so 3 and 19 both use 243 and the later call sets its brightness.
  const int slot = kDerivedSlotBase + ((colour % 16) + 16) % 16;
  const TRgb rgb = GetPaletteRGB(colour);
  SetPaletteRed(slot, static_cast<std::uint8_t>(rgb.red / 2));
  SetPaletteGreen(slot, static_cast<std::uint8_t>(rgb.green / 2));
  SetPaletteBlue(slot, static_cast<std::uint8_t>(rgb.blue / 2));
  DeviceSetPaletteRGB(static_cast<std::int16_t>(slot), GetPaletteRed(slot), GetPaletteGreen(slot),
                      GetPaletteBlue(slot));
  DeviceRealizePalette();
  return static_cast<std::int16_t>(slot);
}

// ---- Curves --------------------------------------------------------------------------------------

// The angular step for a radius in world units, at most 1,000 steps a turn.
double CurveStep(const TDisplayContext& ctx, double radius) {
  // Without a usable pixel size the world radius itself stands in for the radius in pixels.
  const double pixels = ctx.pixelSize > 0 ? radius / ctx.pixelSize : radius;
  double step = std::fabs(ArcStepAngle(static_cast<float>(pixels)));
  // A higher density makes finer steps: 2 halves the angle. A density of nearly zero is ignored,
  // which also avoids dividing by it.
  if (ctx.curveDensity > 1e-6f) step /= ctx.curveDensity;
  // A zero, negative or non-finite step would break the divisions and loops of the callers, so it
  // is replaced by the finest step allowed, a thousandth of a turn.
  if (!std::isfinite(step) || step <= 0 || std::nearbyint(kTwoPi / step) > kFillPointsMax) {
    step = kTwoPi / kFillPointsMax;
  }
  return step;
}

// Angles from start to end (counter-clockwise, end > start): the ends and whole steps between,
// the remainder split evenly before the first and after the last step.
void ArcAngles(double start, double end, double step, std::vector<double>& angles) {
  const double sweep = end - start;
  // The loop below gives at most whole + 1 inner angles, so 997 leaves room for 998 of them and
  // the two ends, 1,000 in all.
  const auto whole = static_cast<long>(std::min<double>(std::floor(sweep / step), kFillPointsMax - 3));
  // For 0 to 1 with step 0.3 there are 3 whole steps and a rest of 0.1, which gives the angles 0,
  // 0.05, 0.35, 0.65, 0.95 and 1.
  const double rest = sweep - whole * step;
  angles.push_back(start);
  for (long i = 0; i <= whole; ++i) {
    const double a = start + rest / 2 + i * step;
    // When the steps divide the sweep exactly, the first and last inner angles fall on the ends;
    // the strict test keeps them from being added twice.
    if (a > start && a < end) angles.push_back(a);
  }
  angles.push_back(end);
}

// Gives an end angle above start by at most one turn, as ArcAngles requires. From 270 to 90
// degrees the sweep is -180, becomes 180, and the end returned is 450. Equal angles mean a full
// turn.
double NormalisedSweepEnd(double start, double end) {
  double sweep = std::fmod(end - start, kTwoPi);
  if (sweep <= 0) sweep += kTwoPi;
  return start + sweep;
}

void CirclePoints(const TDisplayContext& ctx, const TEntityRecord& e, std::vector<TVec3>& points) {
  const double step = CurveStep(ctx, e.Radius);
  // The step count is rounded to a whole number and the turn divided by it again, so the points
  // are evenly spaced. The first point is not repeated at the end, since the scan joins the last
  // vertex to the first.
  const auto n = static_cast<long>(std::min<double>(std::nearbyint(kTwoPi / step), kFillPointsMax));
  for (long i = 0; i < n; ++i) {
    const double a = e.Startang + i * kTwoPi / static_cast<double>(n);
    points.push_back(TVec3{static_cast<float>(e.Center.x + e.Radius * std::cos(a)),
                           static_cast<float>(e.Center.y + e.Radius * std::sin(a)), e.base});
  }
}

// Includes both exact end points, in counter-clockwise order from start. PolylinePoints relies on
// this when it reverses the list and drops the ends.
void ArcPoints(const TDisplayContext& ctx, const TVec3& centre, double radius, double start, double end, float z,
               std::vector<TVec3>& points) {
  std::vector<double> angles;
  ArcAngles(start, NormalisedSweepEnd(start, end), CurveStep(ctx, radius), angles);
  for (double a : angles) {
    points.push_back(TVec3{static_cast<float>(centre.x + radius * std::cos(a)),
                           static_cast<float>(centre.y + radius * std::sin(a)), z});
  }
}

void EllipsePoints(const TDisplayContext& ctx, const TEntityRecord& e, std::vector<TVec3>& points) {
  const TVec3& radii = e.rads;
  // Written as a negated test so that NaN radii are turned away along with zero ones. No points
  // are added, and the fill then ignores the outline.
  if (!(std::fabs(radii.x) > 0) || !(std::fabs(radii.y) > 0)) return;
  const bool wide = radii.x > radii.y;
  const double radius = wide ? radii.x : radii.y;
  // The ellipse is stepped as a circle of the larger radius and squashed along the other axis:
  // radii 4 and 2 give radius 4 and a y scale of 0.5. The squash has to come before the turn by
  // ang3, or it would not follow the ellipse's own axes.
  TMat4 local = wide ? MakeScale(1, radii.y / radii.x, 1) : MakeScale(radii.x / radii.y, 1, 1);
  RotateMatrix(local, 2, e.ang3);
  TranslateMatrix(local, e.cent.x, e.cent.y, e.base);
  const double step = CurveStep(ctx, radius);
  const double end = e.ang2 > e.ang1 ? e.ang2 : NormalisedSweepEnd(e.ang1, e.ang2);
  // Stops at 999 points so that the exact end point added after the loop still fits within 1,000.
  // The count includes points already in the list, so callers pass an empty one.
  for (double a = e.ang1; a < end && static_cast<int>(points.size()) < kFillPointsMax - 1; a += step) {
    const TVec3 p{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), 0};
    points.push_back(TransformPoint(p, local));
  }
  // The steps rarely land on the end angle, so the end is computed on its own and the outline
  // reaches it exactly.
  const TVec3 last{static_cast<float>(radius * std::cos(end)), static_cast<float>(radius * std::sin(end)), 0};
  points.push_back(TransformPoint(last, local));
}

// The path of a polyline: each vertex and the points along its arc segments. False when the path
// has more points than a list holds.
bool PolylinePoints(const TDisplayContext& ctx, const TEntityRecord& e, std::vector<TVec3>& points) {
  bool fits = true;
  WalkPath(RecordStoreOf(e), e.firstVertex, [&](const TPathCursor& vertex) {
    points.push_back(TVec3{vertex.pnt.x, vertex.pnt.y, e.base});
    // The last vertex of an open path has no segment after it, so its bulge is ignored. On a
    // closed path that segment leads back to the first vertex and is stepped like the others.
    if (vertex.kind == kSegmentArc && IsArcBulge(vertex.bulge) && !(vertex.last && !e.pclos)) {
      TEntityRecord arc;
      PathSegmentToEntity(vertex, arc);
      // A segment that does not come out as an arc adds no points between, leaving a straight edge
      // to the next vertex.
      if (arc.type == TEntityType::arc) {
        std::vector<TVec3> along;
        ArcPoints(ctx, arc.Center, arc.Radius, arc.Startang, arc.Endang, e.base, along);
        // The arc runs counter-clockwise from its start angle: from this vertex when the bulge is
        // positive, from the next one when it is negative. Its ends are the vertices.
        if (vertex.bulge < 0) std::reverse(along.begin(), along.end());
        // This vertex is already in the list and the next one adds itself, so the arc gives its
        // inner points alone: 6 stepped points add 4.
        if (along.size() > 2) points.insert(points.end(), along.begin() + 1, along.end() - 1);
      }
    }
    // Checked after each vertex together with its arc, so the list may pass the limit by one arc
    // before the answer is false. Points are never removed, so once false it stays false.
    fits = static_cast<int>(points.size()) <= kFillPointsMax;
    return fits;
  });
  return fits;
}

// False means the type is not a curve and the list is untouched. True does not promise points: an
// ellipse with a zero radius gives none.
bool CurvePoints(const TDisplayContext& ctx, const TEntityRecord& e, std::vector<TVec3>& points) {
  switch (e.type) {
    case TEntityType::circle: CirclePoints(ctx, e, points); return true;
    case TEntityType::arc: ArcPoints(ctx, e.Center, e.Radius, e.Startang, e.Endang, e.base, points); return true;
    case TEntityType::ellipse: EllipsePoints(ctx, e, points); return true;
    default: return false;
  }
}

// ---- Projection and filling ----------------------------------------------------------------------

bool ToPixels(const TFillJob& job, const TVec3& point, TVec3& pixel) {
  // Works on a copy because the view transform changes its argument. The output pixel is written
  // only on success.
  TVec3 q = point;
  if (!TransformPointForView(job.ctx, q, job.walk, false)) return false;
  double x = 0, y = 0;
  WorldToDevice(q.x, q.y, x, y);
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  pixel = TVec3{static_cast<float>(x), static_cast<float>(y), 0};
  return true;
}

// The face vectoriser's callback returns nothing and cannot end the walk, so later faces still
// arrive; this test makes them cost no scan.
bool Stopped(const TFillJob& job) { return job.breakStatus != kBreakNone; }

// A polygon already in pixels.
void FillPixelPolygon(TFillJob& job, const std::vector<TVec3>& pixels) {
  // Fewer than three points enclose no area. This also catches outlines that lost vertices in
  // projection.
  if (Stopped(job) || pixels.size() < 3) return;
  TFillPointList list;
  // Each polygon gets its own list, released on return, so a box or a many-faced entity never
  // holds more than one at a time.
  if (!AllocFillPointList(list, static_cast<int>(pixels.size()))) {
    job.status = kStatusNoMemory;
    return;
  }
  std::copy(pixels.begin(), pixels.end(), list.points.get());
  list.count = static_cast<int>(pixels.size());
  job.breakStatus = ScanFillPolygon(list, job.compareValue, job.fillValue, *job.entity);
}

// A vertex that cannot be projected is left out and its neighbours are joined directly; the rest
// of the polygon is still filled.
void FillWorldPolygon(TFillJob& job, const std::vector<TVec3>& points) {
  std::vector<TVec3> pixels;
  pixels.reserve(points.size());
  for (const TVec3& p : points) {
    TVec3 pixel;
    if (ToPixels(job, p, pixel)) pixels.push_back(pixel);
  }
  FillPixelPolygon(job, pixels);
}

void FillStrip(TFillJob& job, TVec3 a, TVec3 b) {
  // The strip is laid flat at the first end's height. Both points are passed by value, so the
  // entity keeps its own.
  b.z = a.z;
  TVec3 p0, p1;
  if (!ToPixels(job, a, p0) || !ToPixels(job, b, p1)) return;
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const double length = std::hypot(dx, dy);
  double nx = 0, ny = 0;
  // The offset is the line's unit normal times 5 pixels: a line from (0, 0) to (100, 0) gets
  // corners at y 5 and -5. A line of no length keeps a zero offset, its four corners coincide and
  // nothing is painted.
  if (length > 0) {
    nx = -dy / length * kFillHalfWidth;
    ny = dx / length * kFillHalfWidth;
  }
  const auto at = [](const TVec3& p, double sx, double sy) {
    return TVec3{static_cast<float>(p.x + sx), static_cast<float>(p.y + sy), 0};
  };
  FillPixelPolygon(job, {at(p0, nx, ny), at(p1, nx, ny), at(p1, -nx, -ny), at(p0, -nx, -ny)});
}

void FillMarkerSquare(TFillJob& job, const TEntityRecord& e) {
  TVec3 centre;
  if (!ToPixels(job, e.mrkpnt, centre)) return;
  // The marker size counts as pixels here, whatever the zoom: size 3 gives a half side of 8 and a
  // square 16 wide.
  const double h = kFillHalfWidth + e.mrksiz;
  const auto at = [&](double sx, double sy) {
    return TVec3{static_cast<float>(centre.x + sx), static_cast<float>(centre.y + sy), 0};
  };
  FillPixelPolygon(job, {at(-h, -h), at(h, -h), at(h, h), at(-h, h)});
}

void FillSymbolBox(TFillJob& job, const TEntityRecord& e) {
  TVec3 lo, hi;
  EntityExtents(e, lo, hi);
  // Replaces the colour RunFill had chosen, so a drawn symbol box always uses the slot derived
  // from colour 8, which is 248, and not the insert's own fill colour.
  job.fillValue = job.draw ? DerivedSlot(kSymbolFillColour) : 0;
  job.compareValue = job.draw ? 0 : job.fillValue;
  // Corners 0 to 3 run round the rectangle: (lo, lo), (hi, lo), (hi, hi), (lo, hi). Another order
  // would make the faces cross themselves.
  const auto corner = [&](int i, float z) {
    return TVec3{(i == 1 || i == 2) ? hi.x : lo.x, (i >= 2) ? hi.y : lo.y, z};
  };
  FillWorldPolygon(job, {corner(0, lo.z), corner(1, lo.z), corner(2, lo.z), corner(3, lo.z)});
  if (hi.z - lo.z < kFlatBox) return;
  FillWorldPolygon(job, {corner(0, hi.z), corner(1, hi.z), corner(2, hi.z), corner(3, hi.z)});
  for (int i = 0; i < 4; ++i) {
    // Wraps so that the fourth side joins corner 3 back to corner 0.
    const int j = (i + 1) % 4;
    FillWorldPolygon(job, {corner(i, lo.z), corner(j, lo.z), corner(j, hi.z), corner(i, hi.z)});
  }
}

// The faces the face vectoriser gives, each filled in turn.
void FillFace(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
              const TMat4& matrix) {
  // Relies on targetData pointing at the running job, which FillOutline sets before it starts the
  // vectoriser.
  auto& job = *static_cast<TFillJob*>(ctx.targetData);
  std::vector<TVec3> points;
  // Keeps a wrong vertex count from reading beyond the polygon array.
  const int n = std::clamp<int>(face.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) points.push_back(TransformPoint(face.poly[i], matrix));
  FillWorldPolygon(job, points);
}

void FillOutline(TFillJob& job, const TEntityRecord& e) {
  std::vector<TVec3> points;
  switch (e.type) {
    case TEntityType::polyline:
      if (!PolylinePoints(job.ctx, e, points)) {
        job.status = kStatusTooManyPoints;
        return;
      }
      FillWorldPolygon(job, points);
      return;
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::ellipse:
      CurvePoints(job.ctx, e, points);
      FillWorldPolygon(job, points);
      return;
    case TEntityType::line:
    case TEntityType::line3: FillStrip(job, e.pt1, e.pt2); return;
    case TEntityType::pt: FillMarkerSquare(job, e); return;
    case TEntityType::chars: {
      // TextFrame gets a copy, so the caller's entity stays as it is whatever happens to the
      // argument.
      TEntityRecord text = e;
      TVec3 c1, c2, c3, c4;
      TextFrame(text, c1, c2, c3, c4);
      FillWorldPolygon(job, {c1, c2, c3, c4});
      return;
    }
    case TEntityType::symbol: FillSymbolBox(job, e); return;
    case TEntityType::polygon: {
      const int n = std::clamp<int>(e.npnts, 0, kMaxPolygonVertices);
      FillWorldPolygon(job, std::vector<TVec3>(e.poly, e.poly + n));
      return;
    }
    default: {
      // The job is attached to a copy of the context, leaving the one ToPixels projects with
      // unchanged.
      TDisplayContext faces = job.ctx;
      faces.targetData = &job;
      TMat4 identity;
      // Faces are asked for in the entity's own coordinates because FillWorldPolygon applies the
      // job's matrix later; passing that matrix here would apply it twice.
      SetIdentity(identity);
      VectoriseEntityFaces(faces, e, identity, false, FillFace);
      return;
    }
  }
}

std::int16_t RunFill(const TEntityRecord& entity, bool draw, const TMat4* model) {
  TFillJob job;
  job.draw = draw;
  job.entity = &entity;
  InitScreenDisplayContext(job.ctx);
  job.ctx.checkBreak = 1;
  job.ctx.breakState = kBreakNone;
  const TMat4 start = ViewStartMatrix(job.ctx);
  if (model) {
    MulMatrix(*model, start, job.walk);
    ++job.ctx.xformDepth;
  } else {
    job.walk = start;
  }
  // Needed for erasing too, as the value to compare with. Without a FILLCOLR attribute the call
  // also sets a palette slot, even when nothing is drawn.
  const std::int16_t colour = GetFillColour(entity);
  job.fillValue = draw ? colour : 0;
  job.compareValue = draw ? 0 : colour;
  FillOutline(job, entity);
  // The break answers come first, so an interrupted fill shows no message. A shortage or an
  // overlong polyline shows its message and still returns kFillDone.
  if (job.breakStatus == kBreakStop) return kFillStopped;
  if (job.breakStatus == kBreakSkip) return kFillSkipped;
  if (job.status == kStatusNoMemory) ShowInfoMessage(kFillOutOfMemory);
  if (job.status == kStatusTooManyPoints) ShowInfoMessage(kFillTooManyPoints);
  return kFillDone;
}

// ---- Spans ---------------------------------------------------------------------------------------

struct TSpanWriter {
  bool keepHatch = false;
  int keepColour = 0;
  int compareValue = 0;
  int fillValue = 0;
  int left = 0, right = 0;  // the active area's columns
  // One element longer than kFillRunMax because a run includes both its ends.
  std::uint8_t row[kFillRunMax + 1] = {};

  // Clips the columns but not the row, which ScanFillPolygon has checked. The caller keeps end -
  // start within kFillRunMax, or the row buffer would overflow.
  void Run(int start, int end, int y) {
    start = std::max(start, left);
    end = std::min(end, right);
    if (end < start) return;
    const int n = end - start + 1;
    if (keepHatch) {
      GetPixelRow(start, y, end, row);
      for (int i = 0; i < n; ++i) {
        // A pixel of the hatch colour survives unless that colour is also the compare value.
        // Erasing a fill of the same colour as its hatch therefore clears both.
        const bool keep = row[i] != compareValue && row[i] == keepColour;
        if (!keep) row[i] = static_cast<std::uint8_t>(fillValue);
      }
    } else {
      std::fill(row, row + n, static_cast<std::uint8_t>(fillValue));
    }
    PutPixelRun(start, y, end, row);
  }

  void Span(double x1, double x2, int y) {
    long start = std::lround(x1);
    const long last = std::lround(x2);
    while (start <= last) {
      const long end = std::lround(std::min<double>(x2, static_cast<double>(start + kFillRunMax)));
      Run(static_cast<int>(start), static_cast<int>(end), y);
      // Neighbouring runs share one pixel: 10 to 4000 is written as 10 to 1610, 1610 to 3210 and
      // 3210 to 4000. The shared pixel gets the same value both times.
      start += kFillRunMax;
    }
  }
};

}  // namespace area_fill
}  // namespace


bool AllocFillPointList(TFillPointList& list, int n) {
  using namespace area_fill;
  // Releases what the list held, so a list can be allocated again. A size of zero or less then
  // succeeds with an empty list.
  FreeFillPointList(list);
  if (n <= 0) return true;
  // The non-throwing form gives null on a shortage, which is turned into a false result below; a
  // partial success is released as a whole.
  list.points.reset(new (std::nothrow) TVec3[static_cast<std::size_t>(n)]);
  list.order.reset(new (std::nothrow) int[static_cast<std::size_t>(n)]);
  // A polygon has as many edges as points, so n entries hold all that can be active at once.
  list.edges.reset(new (std::nothrow) TFillEdge[static_cast<std::size_t>(n)]);
  if (!list.points || !list.order || !list.edges) {
    FreeFillPointList(list);
    return false;
  }
  list.capacity = n;
  return true;
}

void FreeFillPointList(TFillPointList& list) {
  using namespace area_fill;
  list.points.reset();
  list.order.reset();
  list.edges.reset();
  list.count = 0;
  list.capacity = 0;
}

std::int16_t GetFillColour(const TEntityRecord& entity) {
  using namespace area_fill;
  if (!IsNilAddress(entity.attrHead)) {
    // An entity without a store of its own has its attributes looked up in the drawing store.
    TRecordStore& store = entity.store ? *entity.store : DrawingStore();
    TAttributeRecord attribute;
    if (FindAttributeIn(store, entity.attrHead, "FILLCOLR", attribute)) return attribute.Int;
  }
  return DerivedSlot(entity.color);
}

int ScanFillPolygon(const TFillPointList& list, int compareValue, int fillValue, const TEntityRecord& entity) {
  using namespace area_fill;
  const int n = std::min(list.count, list.capacity);
  if (n <= 0) return kBreakNone;
  const TVec3* p = list.points.get();
  // The list is const, yet its order and edges arrays are overwritten as working space, so one
  // list must not be scanned twice at the same time. The points stay unchanged.
  int* order = list.order.get();
  TFillEdge* active = list.edges.get();
  for (int i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order, order + n, [&](int a, int b) { return p[a].y < p[b].y; });

  const TRect16& area = Sys().viewport;
  // The active area's edges may be stored either way round, hence the minimum and maximum here and
  // for the columns.
  const int top = std::min(area.top, area.bottom), bottom = std::max(area.top, area.bottom);
  TSpanWriter writer;
  writer.compareValue = compareValue;
  writer.fillValue = fillValue;
  writer.left = std::min(area.left, area.right);
  writer.right = std::max(area.left, area.right);
  if (!IsNilAddress(entity.attrHead)) {
    TAttributeRecord attribute;
    if (ReadHatchHeaderAttribute(entity, attribute)) {
      THatchHeader header;
      ReadHatchHeader(attribute, header);
      writer.keepHatch = true;
      // A header colour of 0 stands for the entity's own colour.
      writer.keepColour = header.colour != 0 ? header.colour : entity.color;
    }
  }

  const double lowest = p[order[0]].y, highest = p[order[n - 1]].y;
  // When the polygon begins above the active area the scan starts at its top, and the first pass
  // takes in all vertices up to that row together.
  const int firstRow = static_cast<int>(std::max<double>(top, std::trunc(lowest)));
  const double lastRow = std::min<double>(bottom, highest);
  int activeCount = 0;
  int taken = 0;
  int status = kBreakNone;
  for (int y = firstRow; y <= lastRow && status == kBreakNone; ++y) {
    // Edges are sampled at the middle of a row. A vertex is taken in the first row whose middle it
    // does not exceed.
    const double centre = y + 0.5;
    while (taken < n && p[order[taken]].y <= centre) {
      const int v = order[taken++];
      for (int side = 0; side < 2; ++side) {
        const int u = side == 0 ? (v + n - 1) % n : (v + 1) % n;
        // An edge is named by its first vertex in outline order, so both its ends find the same
        // key. With 4 vertices, vertex 0 meets edge 3 towards vertex 3 and edge 0 towards vertex
        // 1.
        const int key = side == 0 ? u : v;
        // The other end was at or before the previous row's middle, so the edge finishes here and
        // is removed. If it never became active, because it lies wholly before the first row, the
        // search finds nothing.
        if (p[u].y <= y - 0.5) {
          for (int k = 0; k < activeCount; ++k) {
            if (active[k].key == key) {
              // Filling the gap with the last entry upsets the x order, which the sort below
              // restores before the edges are paired.
              active[k] = active[--activeCount];
              break;
            }
          }
        } else if (p[u].y > centre && activeCount < n) {
          const TVec3& lo = p[v];
          const TVec3& hi = p[u];
          TFillEdge& e = active[activeCount++];
          // The divisor is above zero, as hi lies beyond the row's middle and lo does not;
          // horizontal edges never get here.
          e.step = (static_cast<double>(hi.x) - lo.x) / (static_cast<double>(hi.y) - lo.y);
          // Moves x from the vertex to the row's middle: from (10, 2) to (20, 7) the step is 2,
          // and row 2 with middle 2.5 starts at x 11.
          e.x = lo.x + (centre - lo.y) * e.step;
          e.key = key;
        }
      }
    }
    // Sorted anew for each row, since edges may cross as well as come and go.
    std::sort(active, active + activeCount, [](const TFillEdge& a, const TFillEdge& b) { return a.x < b.x; });
    // Pairs edges from left to right, so of four edges the part between the second and third stays
    // unpainted. This leaves holes, and areas the outline covers twice, empty.
    for (int k = 0; k + 1 < activeCount; k += 2) {
      // Edges at 10 and 20 give 11.5 to 20, which rounds to pixels 12 to 20. Edges less than 1.5
      // apart paint nothing in that row.
      const double x1 = std::max<double>(active[k].x + 1.5, writer.left);
      const double x2 = std::min<double>(active[k + 1].x, writer.right);
      if (x1 <= x2 && y >= top && y <= bottom) writer.Span(x1, x2, y);
    }
    // Must follow the painting: it carries each x to the middle of the next row, where newly added
    // edges are computed as well.
    for (int k = 0; k < activeCount; ++k) active[k].x += active[k].step;
    // An answer other than kBreakNone ends the loop; rows already written stay on the device.
    status = BreakPort().CheckBreak();
  }
  return status;
}

std::int16_t FillEntityArea(const TEntityRecord& entity, bool draw) {
  return area_fill::RunFill(entity, draw, nullptr);
}

std::int16_t FillEntityAreaWithMatrix(const TEntityRecord& entity, bool draw, const TMat4& matrix) {
  using namespace area_fill;
  switch (entity.type) {
    case TEntityType::line:
    case TEntityType::pt:
    case TEntityType::line3:
    case TEntityType::chars: return kFillDone;
    default: return RunFill(entity, draw, &matrix);
  }
}

void CurveOutlineToPolyline(const TDisplayContext& context, const TEntityRecord& entity, TEntityRecord& polyline) {
  using namespace area_fill;
  InitEntityRecord(polyline, TEntityType::polyline);
  // Closed, so an arc's outline includes the chord between its ends, matching the area the fill
  // covers.
  polyline.pclos = true;
  polyline.base = entity.base;
  polyline.hite = entity.hite;
  polyline.color = entity.color;
  polyline.hatched = entity.hatched;
  std::vector<TVec3> points;
  // For an entity that is not a curve the polyline still has its heights and colour, but no
  // vertices.
  if (!CurvePoints(context, entity, points)) return;
  for (const TVec3& point : points) {
    TPathCursor cursor;
    // A fresh cursor for each vertex, so nothing is carried over from the one before.
    InitPathCursor(cursor);
    cursor.pnt = point;
    // A failed append ends the loop, and the polyline keeps the vertices added so far.
    if (!AppendPathVertex(cursor, polyline.firstVertex, polyline.lastVertex)) return;
  }
}

}  // namespace kv
