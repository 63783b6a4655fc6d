/*
 * Builds a roof over a closed outline and stores it as slabs for the faces and lines for the
 * eaves, hips, valleys and ridges. One TRoofWork record carries everything: the vertex ring and
 * slope table go in, the sweep steps add lines and planes, and the faces are found afterwards by
 * walking the lines that lie in each plane. Faces are written before lines, because writing them
 * changes line codes and suppresses some lines. Stamping shares the checks and the initialisation
 * but stops before the geometry. Vertices, edges and steps are numbered from 1.
 */
#include "building/roof/roof_generator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "building/roof/roof_attributes.h"
#include "building/roof/roof_sweep.h"
#include "building/roof/roof_work.h"
#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/model3d.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/regions/region_entities.h"
#include "database/regions/slab_planes.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "foundation/text/text_builders.h"
#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Size of the edge flag array, passed to the kernel along with it; the two must agree.
constexpr int kKernelEdgeFlags = 400;

// Restores the gauge on every way out.
struct TGaugeHighlight {
  TGaugeHighlight() { SetGaugeHighlight(true); }
  ~TGaugeHighlight() { SetGaugeHighlight(false); }
  // A copy would switch the highlight off when it is destroyed, while the first object is still in
  // use.
  TGaugeHighlight(const TGaugeHighlight&) = delete;
  TGaugeHighlight& operator=(const TGaugeHighlight&) = delete;
};

bool Finite(const TVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The outline read again from the drawing; false unless it is a closed polyline of 3 to 199
// vertices with finite coordinates.
bool ReadValidOutline(TEntityRecord& outline, std::vector<TVec3>& points) {
  if (IsNilAddress(outline.addr)) return false;
  TEntityRecord stored;
  if (!ReadEntity(stored, outline.addr)) return false;
  if (stored.type != TEntityType::polyline || !stored.pclos) return false;
  const int n = CountPathVertices(stored.firstVertex);
  if (n < 3 || n > kRoofMaxOutline) return false;
  points.clear();
  TEntityAddress at = stored.firstVertex;
  // Bounded by the count and by the chain, whichever ends first; the size check below turns a
  // chain that ends early into a failure. The caller's record is replaced only after all checks
  // have passed.
  for (int i = 0; i < n && !IsNilAddress(at); ++i) {
    TPathCursor cursor;
    if (!ReadPathVertex(cursor, at, stored.firstVertex)) return false;
    if (!Finite(cursor.pnt)) return false;
    points.push_back(cursor.pnt);
    at = cursor.next;
  }
  if (static_cast<int>(points.size()) != n) return false;
  outline = stored;
  return true;
}

// Initialisation shared by both entry points: the stamp written into the outline, the layers,
// the orientation, the default slope table and the edge attributes.
bool Initialise(TRoofWork& w, TEntityRecord& outline, const std::vector<TVec3>& points, TEntityAddress faceLayer,
                TEntityAddress lineLayer, bool verticalSlabs, bool forStamp) {
  w.n = static_cast<std::int16_t>(points.size());
  w.count = w.n;
  // The setting is a squared distance, while the comparisons in the roof code need a plain length.
  w.t = std::sqrt(static_cast<double>(PointToleranceSq()));
  w.faceCount = 0;

  // Journalling may number the outline; the stamp takes the number it then has.
  JournalEntityBeforeChange(outline);
  // An outline stamped with kRoofStampSecond keeps that value; anything else becomes
  // kRoofStampFirst.
  w.user0 = outline.user0 == kRoofStampSecond ? kRoofStampSecond : kRoofStampFirst;
  // These values go into each face and line as well, which ties them to their outline. Only the
  // low 16 bits of the number fit: an index of 70000 is stamped as 4464. The layer address is
  // folded into one number, so offset 10 and block 1 give 21.
  w.user1 = static_cast<std::int16_t>(outline.index & 0xFFFF);
  w.user2 = static_cast<std::int16_t>(2 * static_cast<std::uint16_t>(outline.layer.offset) +
                                      static_cast<std::uint16_t>(outline.layer.block));
  outline.user0 = w.user0;
  outline.user1 = w.user1;
  outline.user2 = w.user2;
  UpdateEntityInPlace(outline);

  w.thickness = ReadRoofThickness(outline);
  w.eaveBottom = ReadRoofEaveBottom(outline);
  // Copied after the stamp is set, so the work record holds the outline as it now stands in the
  // drawing.
  w.outline = outline;
  w.faceLayer = faceLayer;
  w.lineLayer = lineLayer;
  w.verticalSlabs = verticalSlabs;
  if (!IsNilAddress(faceLayer)) CloseLayerGroup(faceLayer);
  if (!IsNilAddress(lineLayer)) CloseLayerGroup(lineLayer);
  // The sign of the area tells which way round the outline runs; WriteFacePolygon turns faces by
  // it.
  PathArea(outline.firstVertex, w.area);

  w.fingerprintCount = 0;
  w.sweepHeight = 1e12;
  w.nextSlopeChange = 1e12;
  w.lastHeight = -1e12;
  w.done = false;
  // The whole table is reset, not just the first n rows, because an attribute may name an edge
  // beyond the outline. An edge without an attribute starts at the outline's base with a slope of
  // 1 radian, about 57 degrees, and has just its first step pending.
  for (int i = 1; i <= kRoofMaxVertices; ++i) {
    TRoofSlopeRow& row = w.slopes[i];
    row = TRoofSlopeRow{};
    for (int s = 1; s <= kRoofMaxSteps; ++s) {
      row.steps[s].height = outline.base;
      row.steps[s].pending = s == 1;
      row.steps[s].angle = s <= 10 ? 1.0f : 0.0f;
    }
    w.vertices[i] = TRoofVertex{};
  }
  // Closes the ring: with n = 4 the next of 4 is 4 % 4 + 1 = 1, and the previous of 1 is 4.
  for (int i = 1; i <= w.n; ++i) {
    w.vertices[i].next = static_cast<std::int16_t>(i % w.n + 1);
    w.vertices[i].prev = static_cast<std::int16_t>(i == 1 ? w.n : i - 1);
  }
  // Relies on the thickness, the eave-bottom flag and the default rows set above.
  const bool none = ReadRoofEdgeAttributes(w, outline, forStamp);
  // Without edge attributes, or when either layer is nil, both the faces and the lines go to the
  // current layer, even if one valid layer was passed.
  if (none || IsNilAddress(faceLayer) || IsNilAddress(lineLayer)) {
    w.faceLayer = w.lineLayer = DrawingSettings().CurrentLayer();
  }
  return true;
}

void ReadVertices(TRoofWork& w, const std::vector<TVec3>& points) {
  for (int i = 1; i <= w.n; ++i) {
    const TVec3& p = points[i - 1];
    const TVec3& q = points[i % w.n];
    const float h = w.slopes[i].steps[1].height;
    TRoofVertex& v = w.vertices[i];
    // The height comes from the edge's first step, not from the outline point.
    v.v0 = {p.x, p.y, h};
    // The point's z serves as an edge number when it lies above 0 and up to 200: z = 7 gives edge
    // 7, while 0 or 250 falls back to the vertex's own number.
    v.edgeId = (p.z > 0 && p.z <= 200) ? static_cast<std::int16_t>(std::lround(p.z)) : static_cast<std::int16_t>(i);
    v.planeEdge = static_cast<std::int16_t>(i);
    v.step = 1;
    v.active = 1;
    (void)q;
  }
}

// The eaves run between the vertices the cleaning kept, so that a dropped collinear vertex leaves
// one eave as if it had never been there.
void AddEaves(TRoofWork& w) {
  for (int i = 1; i <= w.n; ++i) {
    if (w.vertices[i].active != 1) continue;
    const TVec3& p = w.vertices[i].v0;
    const TVec3& q = w.vertices[RoofNext(w, i)].v0;
    // The end takes the height of the start, so an eave is level even when its neighbour starts
    // within the tolerance of it.
    const TVec3 a = p, b{q.x, q.y, p.z};
    AddRoofLine(w, a, b, kRoofEave);
    // WriteFaces begins its walk round a face along this base.
    w.planes[i].baseStart = a;
    w.planes[i].baseEnd = b;
  }
}

// The cross product's length is la * lb times the sine of the turn, so this is true for a sine
// below 0.0001, whether the path goes straight on or doubles back. For (0, 0), (10, 0), (20,
// 0.0005) the product is 0.005 against a limit of 0.01, so the middle point is dropped. Coinciding
// points count as parallel too.
bool ParallelTurn(const TVec3& u, const TVec3& v, const TVec3& x) {
  const double ax = double(v.x) - u.x, ay = double(v.y) - u.y, az = double(v.z) - u.z;
  const double bx = double(x.x) - v.x, by = double(x.y) - v.y, bz = double(x.z) - v.z;
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
  if (la == 0 || lb == 0) return true;
  return std::sqrt(cx * cx + cy * cy + cz * cz) < 0.0001 * la * lb;
}

// Vertices are switched off, not removed, so edge numbers keep their meaning. Both passes run
// twice because each can make work for the other: dropping a collinear vertex can bring two equal
// points together, and dropping an equal point can leave a straight run.
void CleanRing(TRoofWork& w) {
  auto samePass = [&](bool) {
    for (int i = 1; i <= w.n; ++i) {
      if (w.vertices[i].active != 1) continue;
      const int j = RoofNext(w, i);
      if (j != i && SamePoint3D(w.vertices[i].v0, w.vertices[j].v0, static_cast<float>(w.t))) w.vertices[i].active = 0;
    }
  };
  auto parallelPass = [&] {
    for (int i = 1; i <= w.n; ++i) {
      if (w.vertices[i].active != 1) continue;
      const int p = RoofPrev(w, i), j = RoofNext(w, i);
      if (p == i || j == i) continue;
      if (ParallelTurn(w.vertices[p].v0, w.vertices[i].v0, w.vertices[j].v0)) w.vertices[i].active = 0;
    }
  };
  samePass(false);
  parallelPass();
  samePass(true);
  parallelPass();
  for (int i = 1; i <= w.n; ++i)
    if (w.vertices[i].active == 1 && RoofNext(w, i) == i) {
      // A vertex that is its own neighbour encloses nothing, so it is taken out before the sweep
      // sees it.
      w.vertices[i].active = 0;
      w.vertices[i].finished = true;
    }
}

// Must follow the cleaning, since a corner is judged by its active neighbours.
void SetKinds(TRoofWork& w) {
  for (int i = 1; i <= w.n; ++i) {
    if (w.vertices[i].active != 1) continue;
    const int u = RoofPrev(w, i), x = RoofNext(w, i);
    w.vertices[i].kind = RoofCornerConvex(w, w.vertices[u].v0, w.vertices[i].v0, w.vertices[x].v0) ? kRoofConvex
                                                                                                     : kRoofReflex;
  }
}

// ---- Faces -------------------------------------------------------------------------------------

double Norm(const TVec3& n) { return std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z); }

// A normal shorter than the tolerance has no usable direction and counts as vertical, which keeps
// such a face away from the slope calculations.
bool FaceVertical(const TRoofWork& w, const TVec3& n) {
  const double l = Norm(n);
  return l < w.t || std::fabs(n.z) < 0.0001 * l;
}

TVec3 ThicknessVector(const TRoofWork& w, const TVec3& n) {
  const double l = Norm(n);
  const double c = l > 0 ? n.z / l : 0;
  if (std::fabs(c) < 0.0001) return {0, 0, 0};
  return {0, 0, static_cast<float>(w.thickness / std::fabs(c))};
}

bool WithinLimit(const TVec3& p) {
  if (!Finite(p)) return false;
  // A scratch line with both ends at the point lets the line check judge a single point; it is
  // never stored.
  TEntityRecord check;
  check.type = TEntityType::line3;
  check.pt1 = p;
  check.pt2 = p;
  return CheckLineCoordinates(check) == 0;
}

// One slab of at most 36 points.
void StoreFacePiece(TRoofWork& w, const TVec3* points, int count, const TVec3& normal, bool vertical) {
  std::vector<TVec3> p(points, points + count);
  const float tolSq = PointToleranceSq();
  auto coincide = [&](const TVec3& a, const TVec3& b) {
    return std::fabs(a.x - b.x) < tolSq && std::fabs(a.y - b.y) < tolSq && std::fabs(a.z - b.z) < tolSq;
  };
  // Of two coinciding neighbours the higher one goes. The index stays put after a removal, so the
  // point that moved up is compared as well, and a run of equal points shrinks to one.
  for (std::size_t i = 0; p.size() > 1 && i < p.size();) {
    const std::size_t j = (i + 1) % p.size();
    if (coincide(p[i], p[j])) {
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(p[j].z > p[i].z ? j : i));
      continue;
    }
    ++i;
  }
  for (std::size_t i = 0; p.size() >= 3 && i < p.size();) {
    const std::size_t a = (i + p.size() - 1) % p.size(), b = (i + 1) % p.size();
    // Points on a straight edge add nothing to the slab, and removing them helps the face stay
    // within the vertex limit. Points that double back are removed the same way.
    if (ParallelTurn(p[a], p[i], p[b])) {
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  // Fewer than three points would be a slab without area; a point off the drawing's limits would
  // be boxed by the store and its face spoilt.
  if (p.size() < 3 || p.size() > static_cast<std::size_t>(kMaxPolygonVertices)) return;
  for (const TVec3& q : p)
    if (!WithinLimit(q)) return;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::slab3d);
  r.npnts = static_cast<std::int16_t>(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    r.poly[i] = p[i];
    r.isln[i] = true;
  }
  const TVec3 tv = ThicknessVector(w, normal);
  // The slab's thickness is given as a point: the first corner moved straight down by the vertical
  // distance.
  r.thick = {p[0].x - tv.x, p[0].y - tv.y, p[0].z - tv.z};
  if (!AddEntity(r, CurrentEntityStyle(), w.faceLayer)) {
    ReportEntityNotStored();
    return;
  }
  // Set after adding, when the record is in the store and can be updated in place. Vertical faces
  // get a stamp one higher. The journal entry follows the update, so that it is made from the
  // stamped record.
  r.user0 = static_cast<std::int16_t>(w.user0 + (vertical ? 1 : 0));
  r.user1 = w.user1;
  r.user2 = w.user2;
  r.user3 = w.faceCode;
  UpdateEntityInPlace(r);
  JournalEntityCreated(r);
  DrawWhenLayerOn(r);
}

// The code of a later step lies above the edge numbers and may pass the end of the table, so the
// range is checked before indexing.
bool InsertedVertical(const TRoofWork& w, int code) {
  return code >= 1 && code <= kRoofMaxVertices && w.slopes[code].insertedVertical;
}

bool SameSegment(const TRoofWork& w, const TVec3& a, const TVec3& b, const TVec3& p, const TVec3& q) {
  return SameSegment3D(a, b, p, q, static_cast<float>(w.t));
}

// Sorts the lines round a vertical face, those the walk left with mark 1. Level ones become eaves
// or breaks, and the others are marked as lying within one slope or as rising verticals.
void ClassifyVerticalLines(TRoofWork& w) {
  const bool F = InsertedVertical(w, w.faceCode);
  int far = 0;
  double farDist = -1;
  for (int k = 0; k < w.faceCount; ++k) {
    const double d = Norm(w.face[k]);
    if (d > farDist) {
      farDist = d;
      far = k;
    }
  }
  // The corners of a vertical face share one line in plan, and adding up their offsets from the
  // farthest corner gives its direction. For a wall from (0, 0, 0) to (4, 0, 3) the farthest
  // corner is (4, 0, 3), the sum is (-8, 0, -6), and the second point is (-4, 0, -3).
  TVec3 sum{0, 0, 0};
  for (int k = 0; k < w.faceCount; ++k) {
    sum.x += w.face[k].x - w.face[far].x;
    sum.y += w.face[k].y - w.face[far].y;
    sum.z += w.face[k].z - w.face[far].z;
  }
  const TVec3 q = w.face[far];
  const TVec3 q2{q.x + sum.x, q.y + sum.y, q.z + sum.z};
  for (int k = 0; k < w.lineCount; ++k) {
    TRoofLine& l = w.lines[k];
    if (l.mark != 1) continue;
    if (std::fabs(l.start.z - l.end.z) < w.t) {
      if (F) l.code = kRoofEave;
      else if (l.code == kRoofEave) l.suppressed = true;
      else l.code = kRoofBreak;
      continue;
    }
    if (F || (PointOnLineXY(q, q2, l.start) && PointOnLineXY(q, q2, l.end))) {
      l.code = kRoofSameSlope;
      for (int m = 0; m < w.faceCount; ++m) {
        const TVec3& a = w.face[m];
        const TVec3& b = w.face[(m + 1) % w.faceCount];
        // The direction of the walk decides: the line counts as rising where the face passes along
        // it upwards, so the corners must already be in their final order.
        if (b.z > a.z && SameSegment(w, a, b, l.start, l.end)) {
          l.code = kRoofRisingVertical;
          break;
        }
      }
    }
  }
}

void WriteFacePolygon(TRoofWork& w, const TVec3& normal, const TRoofPlaneSlot& slot) {
  // Turns the faces of an outline with negative area, so that both directions of drawing give the
  // same winding. It comes before the classification, which depends on that order.
  if (w.faceCount > 2 && w.area < 0) std::reverse(w.face, w.face + w.faceCount);
  const bool vertical = FaceVertical(w, normal);
  if (vertical) {
    ClassifyVerticalLines(w);
    if (!w.verticalSlabs || InsertedVertical(w, w.faceCode)) {
      // The face is not stored, and for a first step its code is at most n, so the line along its
      // base is suppressed too.
      if (w.faceCode <= w.n)
        for (int k = 0; k < w.lineCount; ++k)
          if (SameSegment(w, w.lines[k].start, w.lines[k].end, slot.baseStart, slot.baseEnd))
            w.lines[k].suppressed = true;
      return;
    }
  }
  if (w.faceCount <= 2) return;
  if (w.faceCount <= kMaxPolygonVertices) {
    StoreFacePiece(w, w.face, w.faceCount, normal, vertical);
    return;
  }
  std::uint8_t flags[kKernelEdgeFlags];
  // Each edge flag is set, so the polygon goes to the kernel with its edges all marked alike.
  std::fill(std::begin(flags), std::end(flags), std::uint8_t{1});
  std::int32_t handle = 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  // A face with more corners than a slab holds goes to the kernel, which hands it back in pieces;
  // the pieces share the normal and the face code. The handle is released after a failed start as
  // well.
  if (!kernel.KernInitPolygon(handle, w.face, flags, static_cast<std::uint16_t>(w.faceCount), 0,
                              static_cast<std::uint16_t>(kKernelEdgeFlags))) {
    kernel.KernFreePolygon(handle);
    return;
  }
  kernel.EnumerateSolidFaces(
      [&](std::uint16_t count, const TVec3* points, const std::uint8_t*) {
        StoreFacePiece(w, points, count, normal, vertical);
      },
      handle, static_cast<std::uint16_t>(kMaxPolygonVertices));
  kernel.KernFreePolygon(handle);
}

// A sum does not depend on the corner the walk began at or on its direction. The signed square
// root tells apart corners whose plain sums agree: 0 and 4 give 2, while 2 and 2 give about 2.83.
TVec3 Fingerprint(const TRoofWork& w) {
  double sx = 0, sy = 0, sz = 0;
  auto root = [](double v) { return v < 0 ? -std::sqrt(-v) : std::sqrt(v); };
  for (int k = 0; k < w.faceCount; ++k) {
    const TVec3& p = w.face[k];
    if (k > 0 && SamePoint3D(p, w.face[k - 1], static_cast<float>(w.t))) continue;
    sx += root(p.x);
    sy += root(p.y);
    sz += root(p.z);
  }
  return {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)};
}

// False when a face with the same fingerprint was written already; else it is kept.
bool NewFace(TRoofWork& w, const TVec3& normal) {
  const TVec3 sum = Fingerprint(w);
  const double l = Norm(normal);
  const TVec3 unit = l > 0 ? TVec3{float(normal.x / l), float(normal.y / l), float(normal.z / l)} : TVec3{0, 0, 0};
  for (int k = 0; k < w.fingerprintCount; ++k) {
    const TRoofFingerprint& f = w.fingerprints[k];
    const double dot = double(f.normal.x) * unit.x + double(f.normal.y) * unit.y + double(f.normal.z) * unit.z;
    // The absolute value makes opposite normals count as the same face. Once the list is full,
    // further faces are still accepted but no longer remembered.
    if (SamePoint3D(f.sum, sum, static_cast<float>(w.t)) && std::fabs(std::fabs(dot) - 1) < 0.0001) return false;
  }
  if (w.fingerprintCount < kRoofMaxFingerprints) w.fingerprints[w.fingerprintCount++] = {sum, unit};
  return true;
}

void WriteFaces(TRoofWork& w) {
  const float t = static_cast<float>(w.t);
  for (int p = 1; p <= kRoofPlaneSlots; ++p) {
    const TRoofPlaneSlot& slot = w.planes[p];
    if (!slot.stored) continue;
    int inPlane = 0;
    for (int k = 0; k < w.lineCount; ++k) {
      TRoofLine& l = w.lines[k];
      // Marks during one plane: 0 is a line outside it, 3 a line in it that is still free, 1 a
      // line already used. Lines shorter than the tolerance are left out because they would stall
      // the walk.
      l.mark = 0;
      if (PointOnPlane(l.start, slot.plane) && PointOnPlane(l.end, slot.plane) && !SamePoint3D(l.start, l.end, t)) {
        l.mark = 3;
        ++inPlane;
      }
    }
    if (inPlane > 1) {
      // The slots hold n edges for step 1, then n for step 2, and so on. With n = 4, slot 6 is
      // edge 2 at step 2, and its code is 2 + 4 = 6 when the edge id is 2.
      const int e = (p - 1) % w.n + 1, s = (p - 1) / w.n + 1;
      w.faceCode = static_cast<std::int16_t>(w.vertices[e].edgeId + w.n * (s - 1));
      const TVec3 normal{slot.plane.a, slot.plane.b, slot.plane.c};
      w.faceCount = 0;
      w.face[w.faceCount++] = slot.baseStart;
      w.face[w.faceCount++] = slot.baseEnd;
      TVec3 prev = slot.baseStart, cur = slot.baseEnd;
      bool closed = false, overflow = false;
      // Each round uses up one line, so the number of lines in the plane bounds the walk.
      for (int round = 0; round < inPlane && !closed && !overflow; ++round) {
        int bestLine = -1;
        TVec3 bestEnd{};
        double bestAngle = 0, bestLength = 0;
        for (int k = 0; k < w.lineCount; ++k) {
          TRoofLine& l = w.lines[k];
          if (l.mark != 3) continue;
          TVec3 other;
          if (SamePoint3D(l.start, cur, t)) other = l.end;
          else if (SamePoint3D(l.end, cur, t)) other = l.start;
          else {
            // The base was walked at the start, so a line lying on it is marked as used and cannot
            // be taken again.
            if (SameSegment(w, l.start, l.end, slot.baseStart, slot.baseEnd)) l.mark = 1;
            continue;
          }
          if (SamePoint3D(other, prev, t)) {
            if (SameSegment(w, l.start, l.end, slot.baseStart, slot.baseEnd)) l.mark = 1;
            continue;
          }
          const double angle = InteriorAngle(prev, cur, other, normal);
          const double length = DistSq2D(cur, other);
          // Takes the smallest interior angle at the corner, which keeps the walk on the tightest
          // face. Among lines in the same direction the one shorter in plan wins, so that a corner
          // in between is not skipped.
          if (bestLine < 0 || angle < bestAngle - 0.0001 ||
              (std::fabs(angle - bestAngle) < 0.0001 && length < bestLength)) {
            bestLine = k;
            bestAngle = angle;
            bestLength = length;
            bestEnd = other;
          }
        }
        // A dead end leaves the face open, and nothing is written for this plane.
        if (bestLine < 0) break;
        w.lines[bestLine].mark = 1;
        // Back at the first point the polygon is complete; the point is not stored twice.
        if (SamePoint3D(bestEnd, w.face[0], t)) {
          closed = true;
        } else if (w.faceCount >= kRoofFacePoints) {
          overflow = true;  // a walk longer than the polygon holds gives its face up
        } else {
          w.face[w.faceCount++] = bestEnd;
        }
        prev = cur;
        cur = bestEnd;
      }
      // The closed test comes first because NewFace also records the face, and an unfinished walk
      // must not be remembered.
      if (closed && NewFace(w, normal)) WriteFacePolygon(w, normal, slot);
    }
    for (int k = 0; k < w.lineCount; ++k) w.lines[k].mark = 0;
  }
}

// Uses the codes and suppressions that WriteFaces left behind. A line that cannot be stored ends
// the loop with a report, and the lines already written stay.
void WriteLines(TRoofWork& w) {
  for (int k = 0; k < w.lineCount; ++k) {
    const TRoofLine& l = w.lines[k];
    if (l.suppressed) continue;
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = l.start;
    r.pt2 = l.end;
    if (!AddEntity(r, CurrentEntityStyle(), w.lineLayer)) {
      ReportEntityNotStored();
      return;
    }
    r.user0 = w.user0;
    r.user1 = w.user1;
    r.user2 = w.user2;
    r.user3 = l.code;
    UpdateEntityInPlace(r);
    JournalEntityCreated(r);
    DrawWhenLayerOn(r);
  }
}

}  // namespace

std::int16_t GenerateRoof(TEntityRecord& outline, TEntityAddress faceLayer, TEntityAddress lineLayer,
                          bool verticalFacesAsSlabs) {
  TGaugeHighlight gauge;
  std::vector<TVec3> points;
  if (!ReadValidOutline(outline, points)) return kRoofNoOutline;
  // The work record holds tables sized for the largest roof, so it is kept off the stack.
  auto work = std::make_unique<TRoofWork>();
  TRoofWork& w = *work;
  Initialise(w, outline, points, faceLayer, lineLayer, verticalFacesAsSlabs, false);
  ReadVertices(w, points);
  CleanRing(w);
  AddEaves(w);
  SetKinds(w);
  double lowest = w.slopes[1].steps[1].height;
  // Ignores differences within the tolerance, which can remain between edges described by a group.
  for (int i = 2; i <= w.n; ++i)
    if (w.slopes[i].steps[1].height < lowest - w.t) lowest = w.slopes[i].steps[1].height;
  w.lastSlopeChange = lowest;
  for (int i = 1; i <= w.n; ++i) w.vertices[i].t = w.vertices[i].v0;
  for (int i = 1; i <= w.n; ++i)
    if (w.vertices[i].active == 1) ComputeEdgePlane(w, i);
  // Ends a sweep that never reports it is done: up to 150 vertices allow 150 steps, and 199 allow
  // 597. What has been found by then is still written.
  const int limit = w.n <= 150 ? 150 : 3 * w.n;
  while (!w.done && w.iterations < limit) {
    ++w.iterations;
    RoofSweepStep(w);
  }
  WriteFaces(w);
  WriteLines(w);
  // The layers are taken from the work record, as Initialise may have replaced those passed in.
  if (!IsNilAddress(w.faceLayer)) CloseLayerGroup(w.faceLayer);
  if (!IsNilAddress(w.lineLayer)) CloseLayerGroup(w.lineLayer);
  return kRoofDone;
}

// Leaves the stamp in the stored outline and in the caller's record; the slope table built on the
// way is thrown away. An outline that fails the checks is not stamped, yet the answer is kRoofDone
// as well, so the result does not tell the two apart.
std::int16_t StampRoofOutline(TEntityRecord& outline, TEntityAddress faceLayer, TEntityAddress lineLayer,
                              bool verticalFacesAsSlabs) {
  std::vector<TVec3> points;
  if (!ReadValidOutline(outline, points)) return kRoofDone;
  auto work = std::make_unique<TRoofWork>();
  Initialise(*work, outline, points, faceLayer, lineLayer, verticalFacesAsSlabs, true);
  return kRoofDone;
}

}  // namespace kv
