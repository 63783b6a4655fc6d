/*
 * Turns a wall into face polygons by giving the solid kernel a block for the wall and holes for
 * its openings and roof cuts. WallFaces opens a kernel run, adds the block and walks the wall's
 * items, which yield holes, trim lines and breakpoints along the wall. It then has the stretches
 * between the breakpoints calculated one by one, each with its own roof holes. The kernel's
 * polygons come back through WallFaceCallback, which changes them to wall coordinates (across,
 * along, height), trims them to the junctions and sends them to the caller's face function. Trim
 * lines therefore have to be set before the first stretch is calculated, and only one run may be
 * open per context.
 */
#include "walls/faces/wall_faces.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/drawing/view_state.h"
#include "database/ports/model3d.h"
#include "database/ports/render.h"
#include "database/records/wall_items.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "geometry/facing.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "walls/core/wall_references.h"
#include "walls/outline/opening_symbols.h"

namespace kv {

namespace {

constexpr double kWallFacePi = 3.14159265358979323846;
// Sizes the fixed arrays of the callback and of the functions it calls. They rely on the callback
// having refused larger polygons.
constexpr int kWallFaceMostPoints = kMaxPolygonVertices;
// The cull test's own limits: w divides above this, and a normal this far out counts.
constexpr double kWallCullLimit = 0.2;
// Compared after the depth has been raised, so a symbol entered at depth 4 is walked and one
// entered at 5 is not.
constexpr std::int16_t kWallSymbolNestMost = 5;

// Whether a wall's kernel run is open: a wall met among a symbol's members while it is gives no
// faces, since a second run would wreck the first.
struct TWallRunState {
  bool open = false;
};

// The flag lives in the current context, so a wall reached through any depth of nested symbols
// sees the same one.
TWallRunState& WallRunState() { return Ctx().State<TWallRunState>(); }

// Ends the run on every path (a throwing sink or symbol walk included) and closes the wall's face
// entity when one was begun.
class TWallRunScope {
 public:
  // To be made only after KernExplodeInit has succeeded; the failing path ends the run itself.
  TWallRunScope() { WallRunState().open = true; }
  ~TWallRunScope() {
    // The face entity is finished before the kernel run is ended, and the open mark is cleared
    // last.
    if (entityBegun) FaceSinkPort().FinishFaceEntity();
    SolidKernelPort().KernExplodeExit();
    WallRunState().open = false;
  }
  // A copy would end the same run a second time.
  TWallRunScope(const TWallRunScope&) = delete;
  TWallRunScope& operator=(const TWallRunScope&) = delete;
  // Set only after BeginFaceEntity has returned. If that call throws, the flag is still false and
  // nothing is finished that was not begun.
  bool entityBegun = false;
};

// Newell's method: sums a term for each edge, so collinear points or a concave outline do not
// spoil the result. The unit square (0,0), (1,0), (1,1), (0,1) gives z = 2 and so the normal (0,
// 0, 1): counterclockwise points towards the viewer. A polygon without area, or one with a NaN,
// gives the zero vector.
TVec3 WallFaceNewell(const TVec3* p, int n) {
  double x = 0, y = 0, z = 0;
  for (int i = 0; i < n; ++i) {
    const TVec3& a = p[i];
    const TVec3& b = p[(i + 1) % n];
    x += (double{a.y} - b.y) * (double{a.z} + b.z);
    y += (double{a.z} - b.z) * (double{a.x} + b.x);
    z += (double{a.x} - b.x) * (double{a.y} + b.y);
  }
  const double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 0)) return TVec3{0, 0, 0};
  return TVec3{static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// Compares each coordinate by itself, so the tolerance is a box and not a distance.
bool WallPointsMeet(const TVec3& a, const TVec3& b, float e) {
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

// Where the trim line crosses the given across. A line through across -10, along 0 with slope 1
// gives along 20 at across 10.
float TrimAlong(const TWallTrimLine& line, float across) {
  return static_cast<float>(double{line.along0} + (double{across} - line.across0) * line.slope);
}

// With two surfaces at an end each line holds only for its own part of the thickness: a line from
// across -10 to 0 does not touch a point at 5. With a single surface it holds over the full width.
bool TrimApplies(const TWallTrimLine& line, float across, bool twoSurface) {
  if (!line.on) return false;
  if (!twoSurface) return true;
  const float low = std::min(line.across0, line.limit), high = std::max(line.across0, line.limit);
  return across >= low && across <= high;
}

// True when the polygon, seen through the view, faces away.
bool WallFaceCulled(const TWallFaceContext& c, const TVec3* plan, int n) {
  const TDisplayContext& ctx = *c.display;
  TVec3 projected[kWallFaceMostPoints];
  for (int i = 0; i < n; ++i) {
    const TVec3 drawing = TransformPoint(plan[i], c.frame.local);
    TVec4 v = TransformVec4(drawing, 1, ctx.viewMatrix);
    // With w near zero the division would blow the point up, so it keeps its undivided
    // coordinates.
    if (std::fabs(v.w) > kWallCullLimit) {
      v.x /= v.w;
      v.y /= v.w;
      v.z /= v.w;
    }
    projected[i] = TVec3{v.x, v.y, v.z};
  }
  const TVec3 normal = WallFaceNewell(projected, n);
  const std::int16_t kind = ctx.projKind;
  // In perspective the line of sight differs from face to face, so the normal is measured against
  // the first projected point; in parallel views its z is enough. The limit keeps faces seen
  // nearly edge on: a z of 0.1 is still drawn. Other view kinds cull nothing.
  if (kind == kPerspectiveViewKind) return DotVec(normal, projected[0]) < -kWallCullLimit;
  if (kind == 0 || kind == 2 || IsParallelViewKind(kind)) return normal.z > kWallCullLimit;
  return false;
}

void WallFaceSend(TWallFaceContext& c, const TVec3* plan, const std::uint8_t* flags, int n) {
  // Culling comes first, so the shared polygon record is filled only for faces that are sent.
  if (c.cull && WallFaceCulled(c, plan, n)) return;
  TEntityRecord& f = c.polygon;
  f.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    f.poly[i] = plan[i];
    f.isln[i] = flags[i] != 0;
  }
  // The polygon and normal records are reused from face to face. The count is put back to 0 so
  // that a call without normals does not pass on earlier ones.
  c.normals.npnts = 0;
  if (c.withNormals) {
    TVec3 drawing[kWallFaceMostPoints];
    for (int i = 0; i < n; ++i) drawing[i] = plan[i];
    // One normal is repeated for each corner, so the face counts as flat even on a curved wall. It
    // is taken in the same coordinates as the points, and the frame's matrix goes along for both.
    const TVec3 normal = WallFaceNewell(drawing, n);
    c.normals.npnts = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) c.normals.poly[i] = normal;
  }
  if (c.face != nullptr) c.face(*c.display, f, c.normals, 1, 0, c.withNormals, c.frame.local);
}

// The height of the roof cut's plane at a point of the wall (across, along); false for an upright
// plane.
bool RoofPlaneHeight(const TEntityRecord& wall, const TEntityRecord& cut, float across, float along, double& z) {
  // Solves plane1 x + plane2 y + plane3 z + plane4 = 0 for z. With the plane (1, 0, 2, -400) the
  // height at x = 100 is -(100 - 400) / 2 = 150. A very small plane3 can still overflow, which the
  // test for a finite result catches.
  if (cut.plane3 == 0) return false;
  const TVec3 world = AxisLocalToWorld(wall.Bound, TVec3{across, along, 0});
  z = -(double{cut.plane1} * world.x + double{cut.plane2} * world.y + cut.plane4) / cut.plane3;
  return std::isfinite(z);
}

// What the steps of one kernel run share. It holds references, so it must not outlive the
// WallFaces call that made it. The across range is the carrier's distance minus and plus half the
// thickness.
struct TWallRun {
  TDisplayContext& ctx;
  const TEntityRecord& wall;
  TWallFaceContext& face;
  float e = 0;
  float acrossMin = 0, acrossMax = 0;
};

// The roof cuts' holes of the interval [start, end]: the region above each plane, measured on the
// lower of the wall's two sides.
void AddRoofCutHoles(TWallRun& run, float start, float end) {
  const TWallAxis& w = run.wall.Bound;
  const float e = run.e;
  ForEachWallItem(run.wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::wallRoof || item.plane3 == 0) return true;
    if (!(item.Bound.front > start && item.Bound.back < end)) return true;
    float s = std::max(item.Bound.back, start), t = std::min(item.Bound.front, end);
    // A cut that ends within ten tolerances of the stretch's end is drawn to it, so no sliver of
    // uncut wall stays between them.
    if (std::fabs(s - start) < 10 * e) s = start;
    if (std::fabs(t - end) < 10 * e) t = end;
    if (!(t - s > e)) return true;
    double z[4];
    // Heights at the four corners of the stretch: both sides of the wall at its start and at its
    // end. One corner without a height drops the whole cut.
    if (!RoofPlaneHeight(run.wall, item, run.acrossMax, s, z[0]) ||
        !RoofPlaneHeight(run.wall, item, run.acrossMin, s, z[1]) ||
        !RoofPlaneHeight(run.wall, item, run.acrossMax, t, z[2]) ||
        !RoofPlaneHeight(run.wall, item, run.acrossMin, t, z[3]))
      return true;
    // The hole runs through the full thickness with one profile, so the lower side sets the
    // height. On the higher side the wall is cut down to that height too.
    const double zs = std::min(z[0], z[1]), ze = std::min(z[2], z[3]);
    const double top = w.hite;
    const bool startBelow = top - e > zs, endBelow = top - e > ze;
    if (!startBelow && !endBelow) return true;
    TVec3 hole[4];
    int n = 0;
    if (startBelow && endBelow) {
      // Kernel profiles are drawn as (along, minus height), so the top of the wall has the
      // smallest y.
      hole[n++] = TVec3{s, static_cast<float>(-zs), 0};
      hole[n++] = TVec3{t, static_cast<float>(-ze), 0};
      hole[n++] = TVec3{t, -w.hite, 0};
      hole[n++] = TVec3{s, -w.hite, 0};
    } else {
      // The plane leaves the wall through its top: the hole is the triangle up to where it does.
      const double zBelow = startBelow ? zs : ze, zAbove = startBelow ? ze : zs;
      const double uBelow = startBelow ? s : t, uAbove = startBelow ? t : s;
      // zBelow lies under the top and zAbove does not, so the divisor is positive. With a top of
      // 250 and plane heights of 200 at along 0 and 300 at along 100 the share is 0.5. The hole is
      // then the triangle with its tip at along 50.
      const double share = (top - zBelow) / (zAbove - zBelow);
      const float cross = static_cast<float>(uBelow + (uAbove - uBelow) * share);
      hole[n++] = TVec3{static_cast<float>(uBelow), static_cast<float>(-zBelow), 0};
      hole[n++] = TVec3{cross, -w.hite, 0};
      hole[n++] = TVec3{static_cast<float>(uBelow), -w.hite, 0};
    }
    const std::uint8_t on[4] = {1, 1, 1, 1};
    SolidKernelPort().KernAddHoleBlock(hole, on, static_cast<std::uint16_t>(n), run.acrossMax, run.acrossMin);
    return true;
  });
}

void CalcInterval(TWallRun& run, float start, float end, bool startJoined, std::uint16_t startCode, bool endJoined,
                  std::uint16_t endCode) {
  // The holes are clipped to this stretch and have to reach the kernel before it calculates the
  // stretch.
  AddRoofCutHoles(run, start, end);
  SolidKernelPort().KernCalcPartial(start, startJoined, startCode, end, endJoined, endCode);
}

// The facing of the axis surface's piece [a, b] in the view: +1, -1 or 0.
int ArcPieceFacing(const TWallRun& run, float a, float b) {
  // The piece is taken as a quad on the carrier surface and split into two triangles. Their signs
  // are added: both facing the viewer gives +1, opposite signs give 0, and one edge-on triangle
  // leaves the decision to the other.
  const TWallAxis& w = run.wall.Bound;
  const TVec3 p[4] = {MapPointToWallAxis(run.face.frame, {w.dis, a, w.base}),
                      MapPointToWallAxis(run.face.frame, {w.dis, b, w.base}),
                      MapPointToWallAxis(run.face.frame, {w.dis, b, w.hite}),
                      MapPointToWallAxis(run.face.frame, {w.dis, a, w.hite})};
  TMat4 view;
  MulMatrix(run.face.frame.local, run.ctx.viewMatrix, view);
  const int first = TriangleFacing(p[0], p[1], p[2], false, view, run.ctx.projKind);
  const int second = TriangleFacing(p[0], p[2], p[3], false, view, run.ctx.projKind);
  const int sum = (first > 0) - (first < 0) + (second > 0) - (second < 0);
  return (sum > 0) - (sum < 0);
}

// Calculates a curved wall piece by piece, so that each seam can be marked as smooth or as an
// edge. When outlines are rendered, a seam becomes an edge where the facing changes from one piece
// to the next, which is the silhouette.
void ArcPartials(TWallRun& run, float from, float to) {
  const double step = run.face.frame.alongStep;
  const bool outline = run.face.rendering && Sys().outlineSwitch != 0;
  const std::uint16_t smooth = outline ? 0 : 2, edge = outline ? 3 : 2;
  // Cuts at the multiples of the step strictly inside the range: neighbouring walls of the same
  // radius meet at the same stations.
  float cuts[kWallBreakpointsMost * 8];
  int count = 0;
  cuts[count++] = from;
  if (step > 0 && std::isfinite(step)) {
    // Starts at the first multiple of the step after the range's start. With a step of 100, a
    // range from 250 to 520 is cut at 300, 400 and 500. The loop keeps one place free for the
    // range's end and leaves out cuts within the tolerance of either end.
    double k = std::floor(double{from} / step) + 1;
    for (double at = k * step; at < double{to} - run.e && count + 1 < static_cast<int>(std::size(cuts));
         at = (++k) * step) {
      if (at - from > run.e) cuts[count++] = static_cast<float>(at);
    }
  }
  cuts[count++] = to;
  int previousFacing = 0;
  std::uint16_t startCode = smooth;
  for (int i = 0; i + 1 < count; ++i) {
    const float a = cuts[i], b = cuts[i + 1];
    std::uint16_t endCode = smooth;
    if (outline && i + 2 < count) {
      // The facing of the next piece is kept for the following round, so apart from the first
      // piece each is worked out once.
      const int here = i == 0 ? ArcPieceFacing(run, a, b) : previousFacing;
      const int next = ArcPieceFacing(run, b, cuts[i + 2]);
      endCode = here == next ? smooth : edge;
      previousFacing = next;
    }
    // The wall's own first start and last end are capped; the seams between pieces are joined.
    CalcInterval(run, a, b, i > 0, startCode, i + 2 < count, endCode);
    // Both sides of a seam carry the same code: the end of this piece is the start of the next.
    startCode = endCode;
    // Asked between pieces, so a break leaves whole pieces behind.
    if (run.ctx.breakState != kBreakNone) return;
  }
}

// The junction's surface ends in wall coordinates (across, along).
void SurfaceEnds(const TEntityRecord& wall, const TEntityRecord& junction, TVec3& first, TVec3& second) {
  TVec3 p, q;
  GetAxisEndPoints(junction.Surf, p, q);
  first = AxisWorldToLocal(wall.Bound, p);
  second = AxisWorldToLocal(wall.Bound, q);
}

// A trim line through the surface's first end, when its ends differ in across.
bool SetTrimLine(TWallTrimLine& line, const TVec3& first, const TVec3& second, float e) {
  // A surface that runs along the wall has no single along for each across, and its slope would
  // divide by about zero; the line then stays as it was. Ends (-10, 0) and (10, 20) give a slope
  // of 1, starting at across -10 with the limit at 10.
  const double dAcross = double{second.x} - first.x;
  if (!(std::fabs(dAcross) > e)) return false;
  line.on = true;
  line.across0 = first.x;
  line.along0 = first.y;
  line.slope = static_cast<float>((double{second.y} - first.y) / dAcross);
  line.limit = second.x;
  return true;
}

// Moves the wall's outer end to the junction's far end and adds its near end as a breakpoint, so
// the mitred part becomes a stretch of its own. A wall from 0 to 1000 with a junction from 990 to
// 1010 gets the points 0, 990 and 1010. The trim line later cuts that last stretch to its slant.
void ApplyCornerJunction(TWallRun& run, const TEntityRecord& j, TWallBreakpoints& points) {
  const bool atEnd = (j.Bound.hinge & kHingeAlong) != 0;
  TVec3 first, second;
  SurfaceEnds(run.wall, j, first, second);
  SetTrimLine(atEnd ? run.face.endLines[0] : run.face.startLines[0], first, second, run.e);
  if (atEnd) {
    points.values[points.count - 1] = j.Bound.front;
    InsertWallBreakpoint(points, j.Bound.back, run.e);
  } else {
    points.values[0] = j.Bound.back;
    InsertWallBreakpoint(points, j.Bound.front, run.e);
  }
}

void ApplyTwoSurfaceJunction(TWallRun& run, const TEntityRecord& j, TWallBreakpoints& points) {
  run.face.twoSurface = j.Kind == 6;
  const bool atEnd = (j.Bound.hinge & kHingeAlong) != 0;
  TWallTrimLine* lines = atEnd ? run.face.endLines : run.face.startLines;
  if (!lines[0].on) return ApplyCornerJunction(run, j, points);
  TVec3 first, second;
  SurfaceEnds(run.wall, j, first, second);
  SetTrimLine(lines[1], first, second, run.e);
  // Of the first surface's two across ends this is the one closer to where the second begins, so
  // the depth at which they meet. A first line from -10 to 0 and a second starting at 0 give 0.
  const float nearer = std::fabs(lines[0].across0 - first.x) <= std::fabs(lines[0].limit - first.x)
                           ? lines[0].across0
                           : lines[0].limit;
  SolidKernelPort().KernSetExtraDepth(nearer);
  if (atEnd) {
    // The end is only pushed outwards, so a shorter second surface cannot take back what the first
    // one needs.
    points.values[points.count - 1] = std::max(points.values[points.count - 1], j.Bound.front);
  } else {
    points.values[0] = std::min(points.values[0], j.Bound.back);
  }
}

// Segments for a full circle, from the wanted piece length. A radius of 500 and a length of 50
// give an angle of about 0.1001 and 62.8 segments, rounded up to 63. A circle too small for the
// length counts as 1, and the context's minimum is applied after that.
std::int16_t ArcSegmentCount(const TDisplayContext& ctx, const TWallAxis& w) {
  const double s = ctx.curveSegs, r = std::fabs(double{w.dis});
  double n = 1;
  if (r > 1e-6 && r > s / 2) {
    const double a = 2 * std::fabs(std::tan(s / r / 2));
    n = a > 1e-6 ? 2 * kWallFacePi / a : 1;
  }
  n = std::max<double>(n, ctx.minSegs);
  // The frame counts in a 16-bit word.
  return static_cast<std::int16_t>(std::clamp<double>(std::ceil(n - 1e-9), 1, 32767));
}

void WallFaceVisitor(TWallFaceContext& c, std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
  WallFaceCallback(c, count, points, flags);
}

}  // namespace

// Keeps the list in rising order, with neighbours more than the tolerance apart, so no stretch of
// zero length arises. A value that is not finite, too close to a neighbour or one too many is
// refused and the list stays as it was. Adding 990 to 0 and 1000 moves the 1000 up one place.
bool InsertWallBreakpoint(TWallBreakpoints& list, float value, float tolerance) {
  if (!std::isfinite(value) || list.count >= kWallBreakpointsMost) return false;
  int at = 0;
  while (at < list.count && list.values[at] < value) ++at;
  if (at > 0 && !(value - list.values[at - 1] > tolerance)) return false;
  if (at < list.count && !(list.values[at] - value > tolerance)) return false;
  for (int i = list.count; i > at; --i) list.values[i] = list.values[i - 1];
  list.values[at] = value;
  ++list.count;
  return true;
}

void WallFaceCallback(TWallFaceContext& c, std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags) {
  // The polygon is built in fixed arrays: a kernel polygon that does not fit them, or is none, is
  // dropped rather than read or written past them.
  if (count < 3 || count > kWallFaceMostPoints || points == nullptr || edgeFlags == nullptr) {
    // Counted as well as traced, so that a caller holding the context can tell that faces are
    // lacking.
    ++c.dropped;
    Trace("wall faces: a kernel polygon of " + std::to_string(count) + " points dropped");
    return;
  }
  const float e = c.tolerance;
  TVec3 local[kWallFaceMostPoints];
  std::uint8_t flags[kWallFaceMostPoints];
  bool acrossDiffers = false, zDiffers = false, trimmed = false;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    // The kernel's point is (along, minus height, across), and from here on the order is across,
    // along, height. A kernel point (400, -200, 10) becomes (10, 400, 200).
    TVec3 p{points[i].z, points[i].x, -points[i].y};
    for (const TWallTrimLine& line : c.startLines) {
      if (!TrimApplies(line, p.x, c.twoSurface)) continue;
      const float limit = TrimAlong(line, p.x);
      // A start line moves points forward to it and an end line moves them back; points already
      // inside stay. Where a start line lies at along 20, a point at 0 goes to 20 and one at 300
      // is left alone.
      if (limit > p.y) p.y = limit, trimmed = true;
    }
    for (const TWallTrimLine& line : c.endLines) {
      if (!TrimApplies(line, p.x, c.twoSurface)) continue;
      const float limit = TrimAlong(line, p.x);
      if (limit < p.y) p.y = limit, trimmed = true;
    }
    // Trimming can bring neighbours together (a corner cut off to its mitre): the edge between
    // them is gone, the one leaving the point stays.
    if (n > 0 && WallPointsMeet(local[n - 1], p, e)) {
      flags[n - 1] = edgeFlags[i];
      continue;
    }
    local[n] = p;
    flags[n] = edgeFlags[i];
    ++n;
  }
  while (n > 1 && WallPointsMeet(local[n - 1], local[0], e)) --n;
  // A face that lay wholly beyond the trim line has collapsed onto it and is left out.
  if (n < 3) return;
  for (int i = 1; i < n; ++i) {
    // Points that all share one across make a face on a side of the wall; a difference means an
    // end, the top, the bottom or a reveal.
    acrossDiffers = acrossDiffers || std::fabs(local[i].x - local[0].x) > e;
    zDiffers = zDiffers || std::fabs(local[i].z - local[0].z) > e;
  }
  count = static_cast<std::uint16_t>(n);
  // The kind mask counts only outside rendering; a rendered wall sends its faces whatever the mask
  // says.
  if (!c.rendering) {
    std::uint8_t kind = kWallFaceKindOther;
    if (!acrossDiffers) {
      const TVec3 normal = WallFaceNewell(local, count);
      // The sign of the normal's across part tells the two sides apart, and sideSign swaps them
      // for a wall whose reference lies on the other side. A bit set in the mask leaves that kind
      // out.
      kind = normal.x * c.sideSign > 0 ? kWallFaceKindSide2 : kWallFaceKindSide1;
    }
    if ((c.kindMask & kind) != 0) return;
  }
  TVec3 plan[kWallFaceMostPoints];
  for (int i = 0; i < count; ++i) plan[i] = MapPointToWallAxis(c.frame, local[i]);
  // Trimming can bend a quad of the ends or of the top out of its plane.
  if (count == 4 && trimmed && acrossDiffers && zDiffers) {
    const TVec3 first[3] = {plan[0], plan[1], plan[2]};
    // Each half marks the shared diagonal with 0, so the split shows no line across the face,
    // while the four outer edges keep their own marks.
    const std::uint8_t firstFlags[3] = {flags[0], flags[1], 0};
    const TVec3 second[3] = {plan[0], plan[2], plan[3]};
    const std::uint8_t secondFlags[3] = {0, flags[2], flags[3]};
    WallFaceSend(c, first, firstFlags, 3);
    WallFaceSend(c, second, secondFlags, 3);
    return;
  }
  WallFaceSend(c, plan, flags, count);
}

void OpeningSymbolFaces(const TEntityRecord& insert, const TMat4& matrix, TWallFaceContext& context) {
  TDisplayContext& ctx = *context.display;
  // The raised depths are held by scope objects, so they are put back on the early return and on a
  // throw as well.
  TRaisedDepth nest(ctx.nestDepth);
  if (ctx.nestDepth > kWallSymbolNestMost) return;
  TMat4 walk;
  // The symbol's own placement is applied first and the wall's matrix after it.
  MulMatrix(insert.modmat, matrix, walk);
  TRaisedDepth transform(ctx.xformDepth);
  ForEachSymbolMember(ctx, insert, [&](const TEntityRecord& member) {
    // Members go through the general face generators straight to the caller's face function, past
    // the kernel and the trim lines. A wall among them comes back to WallFaces and returns at
    // once, as the run is open.
    VectoriseEntityFaces(ctx, member, walk, context.withNormals, context.face);
    if (context.rendering && ctx.breakState == kBreakNone)
      ctx.breakState = static_cast<std::int16_t>(BreakPort().CheckBreak());
  });
}

// Widens the wall's range to the outermost points of its junction surfaces of kind 6, so the block
// made from it is long enough for the trimming to cut back. The two ends are changed in place, and
// changed tells whether either of them moved.
void ExtendRangeForTwoSurfaces(const TEntityRecord& wall, float& back, float& front, bool& changed) {
  changed = false;
  TEntityRecord junctions[4];
  TEntityRecord partners[4];
  int count = 0, found = 0;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc || item.Kind != 6) return true;
    if (count < 4) {
      junctions[count] = item;
      char name[kLayerNameLength];
      std::copy(std::begin(item.LyrNm), std::end(item.LyrNm), name);
      // The place is kept only when a wall was found. A failed lookup is overwritten by the next
      // one, so the partners stand without gaps and found may be smaller than count.
      if (FindEntityByReference(partners[found], name, item.Index) && partners[found].type == TEntityType::wall)
        ++found;
      ++count;
    }
    return true;
  });
  if (count == 0) return;
  // With two or four partners, the range widens only when they all lie on one side of the wall:
  // two surfaces on either side would make the widened ends stick out of the corner.
  if (found == 2 || found == 4) {
    int plus = 0, minus = 0;
    for (int i = 0; i < found; ++i) {
      TVec3 p, q;
      GetAxisEndPoints(partners[i].Bound, p, q);
      for (const TVec3& end : {p, q}) {
        // Measured from the wall's own carrier. Ends within 0.001 of it count for neither side, so
        // a partner that starts on the carrier is judged by its other end.
        const float side = AxisWorldToLocal(wall.Bound, end).x - wall.Bound.dis;
        if (side > 1e-3f) ++plus;
        if (side < -1e-3f) ++minus;
      }
    }
    if (plus > 0 && minus > 0) return;
  }
  for (int i = 0; i < count; ++i) {
    TVec3 first, second;
    SurfaceEnds(wall, junctions[i], first, second);
    if ((junctions[i].Bound.hinge & kHingeAlong) != 0) {
      // The farther of the surface's two ends counts. For a front of 1000 and surface ends at 990
      // and 1010 the front becomes 1010; a surface that ends short of it changes nothing.
      const float far = std::max(first.y, second.y);
      if (far > front) front = far, changed = true;
    } else {
      const float far = std::min(first.y, second.y);
      if (far < back) back = far, changed = true;
    }
  }
}

// Gives out one wall's faces in a single kernel run. The order is fixed: open the run, widen the
// range, add the block, walk the items, then calculate the stretches. Walls without usable extent
// and walls met during an open run give nothing.
void WallFaces(TDisplayContext& ctx, const TEntityRecord& wall, const TMat4& matrix, bool withNormals,
               TFaceCallback face, std::uint8_t kindMask) {
  if (wall.type != TEntityType::wall || WallRunState().open) return;
  const TWallAxis& w = wall.Bound;
  const float e = PointToleranceSq();
  // Written as negated comparisons so that a NaN in the width or in either end also leaves here.
  if (!(2 * e < w.width) || !(2 * e < w.front - w.back)) return;
  if (!std::isfinite(w.base) || !std::isfinite(w.hite) || !std::isfinite(w.dis)) return;

  TWallFaceContext c;
  c.wall = wall;
  c.display = &ctx;
  c.flags = ctx.wallFlags;
  c.matrix = matrix;
  c.sideSign = (w.hinge & kHingeAcross) != 0 ? -1.0f : 1.0f;
  c.kindMask = kindMask;
  c.rendering = Sys().renderFlag != 0;
  c.cull = c.rendering && ViewState().Byte(view_at::kFrontFacesOnly) != 0;
  c.withNormals = withNormals;
  c.tolerance = e;
  c.face = face;
  // The polygon begins as a copy of the wall, so faces carry the wall's own attributes. The type
  // is then changed and the hole chain emptied, because the record no longer stands for a wall.
  c.polygon = wall;
  c.polygon.type = TEntityType::polygon;
  c.polygon.user0 = 1;
  c.polygon.user1 = 0;
  c.polygon.firstHole = c.polygon.lastHole = NilAddress();
  c.normals.type = TEntityType::polygon;
  InitWallAxis(c.frame, w, w.curved != 0 ? ArcSegmentCount(ctx, w) : 1);
  // Must follow InitWallAxis, which fills the axis matrix used here.
  MulMatrix(c.frame.axis, matrix, c.frame.local);

  const std::uint16_t mode = c.cull ? 3 : (c.rendering ? 1 : 0);
  TSolidKernelPort& kernel = SolidKernelPort();
  const TSolidFaceVisitor visitor = [&c](std::uint16_t count, const TVec3* points, const std::uint8_t* flags) {
    WallFaceVisitor(c, count, points, flags);
  };
  if (!kernel.KernExplodeInit(visitor, e, mode)) {
    // The run is ended by hand here, as the scope object that does it on the other paths is not
    // made yet.
    kernel.KernExplodeExit();
    return;
  }
  // From here on any return or throw ends the run.
  TWallRunScope scope;

  float back = w.back, front = w.front;
  bool widened = false;
  // Has to come before the block is made, as the block must cover the widened range.
  ExtendRangeForTwoSurfaces(wall, back, front, widened);
  if (widened) c.twoSurface = true;

  TWallRun run{ctx, wall, c, e, w.dis - w.width / 2, w.dis + w.width / 2};
  // A wall from 0 to 1000 with base 0 and top 250 gives (0, -250), (1000, -250), (1000, 0) and (0,
  // 0). It is drawn out over the thickness by the two across values in the call below.
  const TVec3 block[4] = {{back, -w.hite, 0}, {front, -w.hite, 0}, {front, -w.base, 0}, {back, -w.base, 0}};
  // Edge i runs from point i to the next: 0 along the top, 2 along the bottom.
  const std::uint8_t blockFlags[4] = {static_cast<std::uint8_t>((c.flags & kWallFlagNoTopEdge) ? 0 : 1), 1,
                                      static_cast<std::uint8_t>((c.flags & kWallFlagNoBottomEdge) ? 0 : 1), 1};
  kernel.KernAddSolidBlock(block, blockFlags, 4, run.acrossMax, run.acrossMin);

  // The list starts with the two outer ends. The junction steps rely on that: they overwrite the
  // first or the last value and insert the others between them.
  TWallBreakpoints points;
  points.values[0] = back;
  points.values[1] = front;
  points.count = 2;
  const bool hasItems = !IsNilAddress(wall.firstItem);
  if (hasItems) {
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      if (item.type == TEntityType::wallOpen) {
        // An opening no longer than two tolerances gets neither a symbol nor a hole.
        if (!(item.Bound.front - item.Bound.back > 2 * e)) return true;
        if ((c.flags & kWallFlagNoOpeningSymbols) == 0) {
          TEntityRecord insert;
          if (PlaceOpeningSymbol3D(item, insert)) OpeningSymbolFaces(insert, matrix, c);
        }
        TVec3 hole[kMaxPolygonVertices];
        int n = 0;
        TEntityRecord profile;
        if (GetOpeningProfilePolygon(item, profile) && profile.npnts >= 3 && profile.npnts <= kMaxPolygonVertices) {
          // The profile's y is the distance along the wall and its z the height, which is negated
          // for the kernel like the block's.
          for (int i = 0; i < profile.npnts; ++i) hole[n++] = TVec3{profile.poly[i].y, -profile.poly[i].z, 0};
        } else {
          const TWallAxis& o = item.Bound;
          hole[n++] = TVec3{o.back, -o.base, 0};
          hole[n++] = TVec3{o.front, -o.base, 0};
          hole[n++] = TVec3{o.front, -o.hite, 0};
          hole[n++] = TVec3{o.back, -o.hite, 0};
        }
        // A hole goes through the whole thickness unless the kinds below narrow it to a recess.
        float high = run.acrossMax, low = run.acrossMin;
        if (item.Kind >= 4 && item.Kind <= 6) {
          // A recess from the opening's face side inward, never deeper than the wall.
          const float depth = std::min(item.Depth, item.Bound.width);
          const float faceSide = AxisFlaggedToLocal(item.Bound, 0, 0, 0).x;
          const float inner = AxisFlaggedToLocal(item.Bound, depth, 0, 0).x;
          // Both depths are held within the wall. With across from -10 to 10, an opening face at
          // 10 and a depth of 5 inwards the hole reaches from 10 to 5 and leaves the rest of the
          // thickness standing.
          const float a = std::clamp(faceSide, run.acrossMin, run.acrossMax);
          const float b = std::clamp(inner, run.acrossMin, run.acrossMax);
          high = item.Depth > 0 ? std::max(a, b) : a;
          low = item.Depth > 0 ? std::min(a, b) : b;
        }
        std::uint8_t on[kMaxPolygonVertices];
        std::fill(std::begin(on), std::end(on), std::uint8_t{1});
        kernel.KernAddHoleBlock(hole, on, static_cast<std::uint16_t>(n), high, low);
      } else if (item.type == TEntityType::walljunc) {
        if (item.Kind == 1 || item.Kind == 3) ApplyCornerJunction(run, item, points);
        if (item.Kind == 5 || item.Kind == 6) ApplyTwoSurfaceJunction(run, item, points);
      }
      return true;
    });
  }

  // Begun only after the items have been walked, so the faces of the opening symbols are sent
  // before the wall's entity is opened. The flag is set after the call, so a throwing sink leaves
  // it false.
  if (c.rendering && ctx.faceStore != 0) {
    FaceSinkPort().BeginFaceEntity(wall, false);
    scope.entityBegun = true;
  }
  if (w.curved != 0) {
    // A curved wall uses only the outermost two points, since its cuts come from the segment step.
    ArcPartials(run, points.values[0], points.values[points.count - 1]);
  } else if (!hasItems) {
    // Without items there are no breakpoints to add, so the wall is one stretch with both ends
    // closed.
    CalcInterval(run, back, front, false, 0, false, 0);
  } else {
    const int intervals = points.count - 1;
    for (int i = 0; i < intervals; ++i) {
      // The wall's own ends are capped; the seams between its stretches are joined.
      CalcInterval(run, points.values[i], points.values[i + 1], i > 0, 0, i + 1 < intervals, 0);
    }
  }
}

namespace {

void WallFaceGenerator(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                       TFaceCallback face) {
  // The kind mask is left at its default here; only a direct caller of WallFaces chooses one.
  WallFaces(ctx, entity, matrix, withNormals, face);
}

// Openings and junctions have no faces of their own: their wall's carry them.
void WallItemNoFaces(TDisplayContext&, const TEntityRecord&, const TMat4&, bool, TFaceCallback) {}

}  // namespace

void RegisterWallFaceGenerators() {
  // Walls read the front-faces and outline switches themselves: the plain variant is theirs alone.
  RegisterFaceGenerator(TEntityType::wall, TFaceVariant::plain, WallFaceGenerator);
  // Registered with a function that sends nothing, so an opening or junction met on its own gives
  // no faces a second time.
  RegisterFaceGenerator(TEntityType::wallOpen, TFaceVariant::plain, WallItemNoFaces);
  RegisterFaceGenerator(TEntityType::walljunc, TFaceVariant::plain, WallItemNoFaces);
}

}  // namespace kv
