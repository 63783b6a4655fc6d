/*
 * Builds the lines and planes of a roof by raising a horizontal level over a ring of outline
 * edges, one step per RoofSweepStep call. A step finds the lowest point where three edge planes
 * meet or the next change of slope, moves the ring to that height, and lets a row of handlers
 * remove, join or split vertices there. The handlers write the paths of the vertices as roof lines
 * and relink the ring. All state lies in TRoofWork, whose vertices count from 1 and stay in the
 * array after removal, and marks set by one handler steer later ones in the same step.
 */
#include "building/roof/roof_sweep.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database/records/entity_init.h"
#include "database/regions/segment_chains.h"
#include "database/regions/slab_planes.h"
#include "geometry/distances.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// Length given to plane normals, with d scaled alike, so a level plane at height 3 is held as (0,
// 0, 1e7) with d = 3e7.
constexpr double kPlaneScale = 1e7;
// Must stay above kNothing: a vertex without an event then cannot lower the sweep height below
// kNothing, which is what the stop test looks for.
constexpr double kNoEvent = 1e14;
constexpr double kNothing = 1e12;
// Lies below kNothing, so three vertical planes still give a height to sweep to instead of ending
// the roof.
constexpr double kVerticalEvent = 1e7;
// The least rise of a new event above the level, as a part of the point tolerance.
constexpr double kEventGap = 0.01;
// Bounds the walk along the links, which may never return to its start when that vertex has been
// unlinked from the ring.
constexpr int kRingLimit = 2 * kRoofMaxVertices + 2;

// Double precision for the geometry; the stored vertices and planes are float, and determinants of
// normals 1e7 long would lose too many digits in it.
struct D3 {
  double x, y, z;
};
D3 Of(const TVec3& v) { return {v.x, v.y, v.z}; }
TVec3 Vec(const D3& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
D3 Sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const D3& a) { return std::sqrt(Dot(a, a)); }
D3 Normal(const TPlane& p) { return {p.a, p.b, p.c}; }

float Tol(const TRoofWork& w) { return static_cast<float>(w.t); }
bool Same(const TRoofWork& w, const TVec3& a, const TVec3& b) { return SamePoint3D(a, b, Tol(w)); }
bool Inside(const TVec3& a, const TVec3& b, const TVec3& p) { return PointInsideSegment3D(a, b, p); }
bool Collinear(const TVec3& a, const TVec3& b, const TVec3& c) { return PointOnLineXY(a, b, c); }

TRoofVertex& V(TRoofWork& w, int i) { return w.vertices[i]; }
bool Active(const TRoofWork& w, int i) { return w.vertices[i].active == 1; }

// Only the flag changes. The links and positions stay readable, which RoofNext and RoofPrev need
// to walk through a removed vertex and the handlers need to draw lines to it.
void Remove(TRoofWork& w, int i) { w.vertices[i].active = 0; }

// Marks i finished, adds its path since the trace start with its kind and starts a new path.
void Record(TRoofWork& w, int i) {
  TRoofVertex& v = V(w, i);
  v.finished = true;
  AddRoofLine(w, v.t, v.v1, v.kind);
  v.t = v.v1;
}

// The same with the line drawn from the new position back to the trace start.
void RecordReversed(TRoofWork& w, int i, std::int16_t code) {
  TRoofVertex& v = V(w, i);
  v.finished = true;
  AddRoofLine(w, v.v1, v.t, code);
  v.t = v.v1;
}

// Angle in radians of the slope step the vertex is on. The clamp keeps a step number outside the
// table from reading past it.
float StepAngle(const TRoofWork& w, int i) {
  const TRoofVertex& v = w.vertices[i];
  return w.slopes[i].steps[std::clamp<int>(v.step, 1, kRoofMaxSteps)].angle;
}

// Vertex j takes over every item of vertex i but its ring links.
void TakeOver(TRoofWork& w, int j, int i) {
  // The assignment below overwrites the whole vertex, so the links have to be saved first. The
  // slope table is a separate array under the same index and must be copied along with it.
  const std::int16_t next = V(w, j).next, prev = V(w, j).prev;
  V(w, j) = V(w, i);
  V(w, j).next = next;
  V(w, j).prev = prev;
  w.slopes[j] = w.slopes[i];
}

// Three edge planes meet in a point; false when they do not meet in one.
bool MeetThreePlanes(const TRoofWork& w, int i, int p, int k, D3& point) {
  const TPlane& e1 = w.vertices[i].plane;
  const TPlane& e2 = w.vertices[p].plane;
  const TPlane& e3 = w.vertices[k].plane;
  const D3 n1 = Normal(e1), n2 = Normal(e2), n3 = Normal(e3);
  const double l1 = Len(n1), l2 = Len(n2), l3 = Len(n3);
  // A plane counts as vertical when its normal has almost no z part; a normal of zero length is
  // put with them to avoid the division.
  auto vertical = [](const D3& n, double l) { return l == 0 || std::fabs(n.z) / l < 0.0001; };
  if (vertical(n1, l1) && vertical(n2, l2) && vertical(n3, l3)) {
    point = Of(w.vertices[i].v1);
    point.z = kVerticalEvent;
    return true;
  }
  // Cramer's rule for three equations of the form a*x + b*y + c*z = d. Note the sign of d, which
  // is the opposite of the one kept in w.planes.
  const D3 c23 = Cross(n2, n3), c31 = Cross(n3, n1), c12 = Cross(n1, n2);
  const double det = Dot(n1, c23);
  // The determinant is judged against the product of the lengths, so the plane scale does not
  // matter. With normals 1e7 long the product is 1e21 and the determinant must exceed 1e16. The
  // negated comparison also turns away NaN.
  if (det == 0 || !(std::fabs(det) * 100000.0 > l1 * l2 * l3)) return false;
  const double d1 = e1.d, d2 = e2.d, d3 = e3.d;
  point = {(d1 * c23.x + d2 * c31.x + d3 * c12.x) / det, (d1 * c23.y + d2 * c31.y + d3 * c12.y) / det,
           (d1 * c23.z + d2 * c31.z + d3 * c12.z) / det};
  return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Where the edge planes of i and its previous vertex are at height h; false when one is flat or
// the two run parallel in plan.
bool PointAtHeight(const TRoofWork& w, int i, int p, double h, TVec3& out) {
  const TPlane& e1 = w.vertices[i].plane;
  const TPlane& e2 = w.vertices[p].plane;
  // A nearly level plane has no usable line at a given height: its a and b are almost zero and the
  // crossing would run far away.
  auto flat = [&](const TPlane& e) {
    const double ab = std::hypot(static_cast<double>(e.a), static_cast<double>(e.b));
    const double l = Len(Normal(e));
    return ab < w.t || !(std::fabs(e.a) + std::fabs(e.b) > 0.0001 * 2 * l);
  };
  if (flat(e1) || flat(e2)) return false;
  // At a fixed height each plane becomes a line a*x + b*y = d - c*h. For planes (-1, 0, 1) and (0,
  // -1, 1) with d = 0 and h = 3, both right sides are -3 and det is 1, which gives x = 3 and y =
  // 3.
  const double a1 = e1.a, b1 = e1.b, r1 = e1.d - static_cast<double>(e1.c) * h;
  const double a2 = e2.a, b2 = e2.b, r2 = e2.d - static_cast<double>(e2.c) * h;
  const double det = a1 * b2 - a2 * b1;
  // Compares the sine of the angle between the two lines with 1e-9, independent of the plane
  // scale.
  if (std::fabs(det) <= 1e-9 * std::hypot(a1, b1) * std::hypot(a2, b2)) return false;
  const double x = (r1 * b2 - r2 * b1) / det, y = (a1 * r2 - a2 * r1) / det;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(h)};
  return true;
}

// ---- Slope changes -----------------------------------------------------------------------------

void RecomputeUnstoredPlanes(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    const int slot = RoofPlaneSlot(w, i);
    // A slot past kRoofPlaneSlots has no stored flag to ask, so its plane is computed anew.
    if (slot > kRoofPlaneSlots || !w.planes[slot].stored) ComputeEdgePlane(w, i);
  }
}

// Finds the lowest pending step above the last change, then moves the vertices that have it onto
// that step at once. With next steps at 3, 3 and 5 and the last change at 0, two vertices advance
// and the third waits. The move is provisional: RoofSweepStep takes it back if an event comes
// first. The planes stay those of the old step until the next sweep step computes new ones.
void FindSlopeChange(TRoofWork& w) {
  double H = kNothing;
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    const int s = V(w, i).step + 1;
    if (s > kRoofMaxSteps) continue;
    const TRoofStep& step = w.slopes[i].steps[s];
    if (step.pending && step.height > w.lastSlopeChange + w.t) H = std::min<double>(H, step.height);
  }
  w.nextSlopeChange = H;
  w.slopeChangePending = false;
  for (int i = 1; i <= w.count; ++i) {
    // Cleared for removed vertices too, so that UndoSlopeChange and SlopeChangeStep see marks from
    // this search alone.
    V(w, i).changed = false;
    if (!Active(w, i) || H >= kNothing) continue;
    const int s = V(w, i).step + 1;
    if (s > kRoofMaxSteps) continue;
    TRoofStep& step = w.slopes[i].steps[s];
    if (step.pending && std::fabs(step.height - H) < w.t) {
      V(w, i).step = static_cast<std::int16_t>(s);
      step.pending = false;
      V(w, i).changed = true;
      w.slopeChangePending = true;
    }
  }
}

void UndoSlopeChange(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    TRoofVertex& v = V(w, i);
    if (!v.changed) continue;
    v.changed = false;
    if (!Active(w, i)) continue;
    // The step must be marked pending before the number goes down, or the wrong table entry would
    // be reopened. Once pending again, the change is found anew in the next sweep step.
    w.slopes[i].steps[v.step].pending = true;
    v.step = static_cast<std::int16_t>(v.step - 1);
  }
  w.slopeChangePending = false;
}

bool FlatStep(const TRoofWork& w, int i) { return std::fabs(StepAngle(w, i)) < 0.0001f; }

// Draws the level break along the edge that starts at l, together with the paths of its two ends.
// A refused line leaves the trace starts as they are; a duplicate or a full line table does not
// count as refused.
void BreakRecord(TRoofWork& w, int l) {
  const int a = RoofNext(w, l);
  TRoofVertex& vl = V(w, l);
  TRoofVertex& va = V(w, a);
  const bool ok1 = AddRoofLine(w, vl.t, vl.v1, vl.kind);
  const bool ok2 = AddRoofLine(w, va.t, va.v1, va.kind);
  const bool ok3 = AddRoofLine(w, vl.v1, va.v1, kRoofBreak);
  if (!(ok1 && ok2 && ok3)) return;
  vl.t = vl.v1;
  va.t = va.v1;
  // The step number has already gone up, so this is the slot of the new slope. Its plane is still
  // to be computed, and the break line becomes its base.
  const int slot = RoofPlaneSlot(w, l);
  if (slot <= kRoofPlaneSlots && !w.planes[slot].stored) {
    w.planes[slot].baseStart = vl.v1;
    w.planes[slot].baseEnd = va.v1;
  }
}

// Handles the level where slopes change. Two flat edges with one edge between them and convex
// corners can close as a level four-sided top. A flat edge without any such closing sets flatTop,
// which draws breaks around all remaining vertices and ends the sweep.
void SlopeChangeStep(TRoofWork& w) {
  bool metFlat = false, closed = false;
  for (int k = 1; k <= w.count; ++k) {
    if (!Active(w, k) || !FlatStep(w, k)) continue;
    metFlat = true;
    const int b = RoofNext(w, k), c = RoofNext(w, b), d = RoofNext(w, c);
    // The edges k-b and c-d must be the flat ones. Rings of fewer than four vertices drop out
    // because the walk comes back to k.
    if (b == k || c == k || d == k || !FlatStep(w, c)) continue;
    if (!RoofCornerConvex(w, V(w, k).v1, V(w, b).v1, V(w, c).v1) ||
        !RoofCornerConvex(w, V(w, b).v1, V(w, c).v1, V(w, d).v1))
      continue;
    const TVec3 mid{(V(w, k).v1.x + V(w, d).v1.x) / 2, (V(w, k).v1.y + V(w, d).v1.y) / 2,
                    (V(w, k).v1.z + V(w, d).v1.z) / 2};
    if (ClassifyPointInPolyline(w.outline, mid, false) <= 0) continue;
    closed = true;
    const std::int16_t kind = V(w, k).kind;
    AddRoofLine(w, V(w, k).t, V(w, k).v1, kind);
    AddRoofLine(w, V(w, b).t, V(w, b).v1, kRoofBreak);
    AddRoofLine(w, V(w, c).t, V(w, c).v1, kind);
    AddRoofLine(w, V(w, d).t, V(w, d).v1, kind);
    // Restarting the traces here also matters for the stored plane below, which reads its height
    // from t.
    for (int q : {k, b, c, d}) V(w, q).t = V(w, q).v1;
    AddRoofLine(w, V(w, k).v1, V(w, d).v1, kRoofBreak);
    AddRoofLine(w, V(w, k).v1, V(w, b).v1, kRoofBreak);
    AddRoofLine(w, V(w, b).v1, V(w, c).v1, kRoofBreak);
    AddRoofLine(w, V(w, c).v1, V(w, d).v1, kRoofBreak);
    const int slot = RoofPlaneSlot(w, k);
    if (slot <= kRoofPlaneSlots) {
      TRoofPlaneSlot& s = w.planes[slot];
      // A level plane in the sign convention of the slots, where d is negated: a top at height 3
      // gets c = 1e7 and d = -3e7.
      s.plane = {0, 0, static_cast<float>(kPlaneScale), static_cast<float>(-kPlaneScale * V(w, b).t.z)};
      s.stored = true;
      s.baseStart = V(w, k).v1;
      s.baseEnd = V(w, b).v1;
    }
    for (int q : {k, b, c, d}) Remove(w, q);
  }
  if (metFlat && !closed) w.flatTop = true;
  for (int l = 1; l <= w.count; ++l) {
    if (!Active(w, l)) continue;
    if (w.flatTop || V(w, l).changed) BreakRecord(w, l);
  }
}

// ---- Event handlers ----------------------------------------------------------------------------

void EdgeCollapse(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    const int b = RoofNext(w, i);
    if (b == i || !Same(w, V(w, i).v1, V(w, b).v1)) continue;
    // Counts the edges collapsed into the survivor. If vertices 1, 2 and 3 coincide, 1 goes and
    // gives 2 a count of 1, then 2 goes and gives 3 a count of 2.
    V(w, b).merge = static_cast<std::int16_t>(V(w, i).merge + 1);
    Remove(w, i);
    Record(w, i);
    Record(w, b);
  }
}

void MergedVertices(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i) || V(w, i).merge <= 1) continue;
    const int n = RoofNext(w, i), p = RoofPrev(w, i);
    // A vertex left over from several collapses goes when it has no neighbours, or when it merely
    // lies on the line between two neighbours that took part in no collapse.
    if (n == i || p == i ||
        (V(w, n).merge < 1 && V(w, p).merge < 1 && Inside(V(w, p).v1, V(w, n).v1, V(w, i).v1)))
      Remove(w, i);
    AddRoofLine(w, V(w, i).t, V(w, i).v1, kRoofHip);
  }
}

void LonelyVertex(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    if (RoofNext(w, i) == i || RoofPrev(w, i) == i) {
      Remove(w, i);
      Record(w, i);
    }
  }
}

// After a collapse the edges on both sides of a vertex can lie in one line. With equal angles the
// vertex simply goes and the previous edge runs on. Otherwise the plane with the smaller angle
// goes on: with 0.8 before the vertex and 0.5 at it, the previous vertex is removed.
void SameSlopeMerge(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i) || V(w, i).merge <= 0) continue;
    const int p = RoofPrev(w, i), b = RoofNext(w, i);
    if (p == i || b == i || !Inside(V(w, p).v1, V(w, b).v1, V(w, i).v1)) continue;
    const float ai = StepAngle(w, i), ap = StepAngle(w, p);
    TRoofVertex& vi = V(w, i);
    if (std::fabs(ai - ap) < 0.0001f) {
      AddRoofLine(w, vi.t, vi.v1, kRoofSameSlope);
      vi.t = vi.v1;
      Remove(w, i);
    } else if (ap > ai) {
      Remove(w, Active(w, p) ? p : i);
      AddRoofLine(w, vi.t, vi.v1, kRoofSameSlope);
      AddRoofLine(w, vi.v1, V(w, p).v1, kRoofEave);
      vi.t = V(w, p).v1;
      Record(w, p);
    } else {
      Remove(w, i);
      AddRoofLine(w, vi.t, vi.v1, kRoofSameSlope);
      AddRoofLine(w, vi.v1, V(w, b).v1, kRoofEave);
      Record(w, b);
    }
  }
}

// Works in plan and looks for vertices whose two sides lie in one line. The overlapping stretch
// becomes a ridge, and what is left of the longer side stays in the ring.
void CollinearNeighbours(TRoofWork& w) {
  const double tolSq = PointToleranceSq();
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    const int p = RoofPrev(w, i), b = RoofNext(w, i);
    if (p == i || b == i) continue;
    const D3 vi = Of(V(w, i).v1), vp = Of(V(w, p).v1), vb = Of(V(w, b).v1);
    const double ux = vp.x - vi.x, uy = vp.y - vi.y, wx = vb.x - vi.x, wy = vb.y - vi.y;
    const double lu = ux * ux + uy * uy, lw = wx * wx + wy * wy;
    // Sides shorter than the tolerance have no reliable direction, and a zero length would make
    // the division below meaningless.
    if (!(lu > tolSq && lw > tolSq)) continue;
    // This is the sine of the angle between the sides, so it is near zero both when they fold back
    // and when they run straight on.
    if (!(std::fabs(ux * wy - uy * wx) / std::sqrt(lu * lw) < 0.001)) continue;
    if (Same(w, V(w, p).v1, V(w, b).v1) && p != b && RoofNext(w, b) != p) {
      // A spike whose two sides go on into the rest of the ring: only the spike goes, its two
      // ends become one vertex that keeps both outer edges; taking all three away would cut the
      // ring and lose the roof beyond.
      const int pp = RoofPrev(w, p);
      Remove(w, i);
      Remove(w, p);
      Record(w, p);
      Record(w, b);
      AddRoofLine(w, V(w, i).v1, V(w, b).v1, kRoofRidge);
      V(w, b).prev = static_cast<std::int16_t>(pp);
      V(w, pp).next = static_cast<std::int16_t>(b);
      V(w, i).t = V(w, p).v1;
    } else if (Same(w, V(w, p).v1, V(w, b).v1)) {
      Remove(w, i);
      Remove(w, p);
      Remove(w, b);
      Record(w, p);
      Record(w, b);
      AddRoofLine(w, V(w, i).v1, V(w, b).v1, kRoofRidge);
      V(w, i).t = V(w, p).v1;
    } else if (lu < lw) {
      Remove(w, p);
      Record(w, p);
      // Must be drawn before the vertex is moved to the position of p just below, or the ridge
      // would have no length.
      AddRoofLine(w, V(w, i).v1, V(w, p).v1, kRoofRidge);
      V(w, i).t = V(w, p).v1;
      V(w, i).v1 = V(w, p).v1;
      V(w, i).kind = kRoofReflex;
      V(w, i).finished = true;
    } else {
      const bool pRemoved = !Active(w, p);
      Remove(w, i);
      Record(w, b);
      // Set after Record, so the path that ends here keeps its old kind and only the next one
      // starts as reflex.
      V(w, b).kind = kRoofReflex;
      AddRoofLine(w, V(w, i).v1, V(w, b).v1, kRoofRidge);
      V(w, b).t = V(w, b).v1;
      if (pRemoved) AddRoofLine(w, V(w, p).v1, V(w, b).v1, kRoofRidge);
    }
  }
}

// The rule by which a vertex j meeting the edge d-... head-on goes: when its ring is only these
// two, or it is not on the line of its neighbours.
bool HeadOnRemoves(TRoofWork& w, int j, int d) {
  return RoofPrev(w, j) == d || RoofNext(w, d) == j ||
         !Collinear(V(w, RoofPrev(w, j)).v1, V(w, RoofNext(w, d)).v1, V(w, j).v1);
}

// Treats two edges of the ring, i-d and j-f, that now lie on each other in opposite directions.
// The shared stretch becomes a ridge. The branches tell full cover, one edge inside the other, and
// a shared end with one edge longer; in the last case the longer edge's plane goes on.
void CoincidingEdges(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    for (int j = i + 1; j <= w.count; ++j) {
      if (!Active(w, i) || !Active(w, j)) continue;
      const int d = RoofNext(w, i), f = RoofNext(w, j);
      // Edges that share a vertex are neighbours in the ring and cannot be paired this way.
      if (d == j || i == f || d == f || d == i || f == j) continue;
      if (V(w, i).merge > 1 || V(w, d).merge > 1 || V(w, j).merge > 1 || V(w, f).merge > 1) continue;
      // Copies, not references, since Record and TakeOver change the vertices while the branches
      // still need the old positions.
      const TVec3 pi = V(w, i).v1, pd = V(w, d).v1, pj = V(w, j).v1, pf = V(w, f).v1;
      if (Same(w, pi, pf) && Same(w, pd, pj)) {
        if (HeadOnRemoves(w, j, d)) Remove(w, j);
        AddRoofLine(w, pi, pd, kRoofRidge);
        for (int q : {i, d, j, f}) Record(w, q);
      } else if (Inside(pj, pf, pi) && Inside(pj, pf, pd)) {
        AddRoofLine(w, pi, pd, kRoofRidge);
        AddRoofLine(w, V(w, i).t, pi, kRoofRidge);
        AddRoofLine(w, V(w, d).t, pd, kRoofRidge);
        V(w, i).t = pi;
        V(w, d).t = pd;
      } else if (Same(w, pi, pf) && Inside(pj, pf, pd)) {
        if (HeadOnRemoves(w, i, f)) Remove(w, i);
        AddRoofLine(w, pi, pd, kRoofRidge);
        Record(w, d);
        V(w, d).prev = static_cast<std::int16_t>(j);
        V(w, j).next = static_cast<std::int16_t>(d);
      } else if (Same(w, pi, pf) && Inside(pi, pd, pj)) {
        V(w, d).finished = true;
        AddRoofLine(w, pj, pf, V(w, d).kind);
        Record(w, j);
        // Has to follow Record, because it overwrites the trace start and kind of j. From here j
        // carries the plane and slopes of i, whose edge was the longer one.
        TakeOver(w, j, i);
        Remove(w, i);
        V(w, d).prev = static_cast<std::int16_t>(j);
        V(w, j).next = static_cast<std::int16_t>(d);
      } else if (Same(w, pd, pj) && Inside(pi, pd, pf)) {
        if (HeadOnRemoves(w, j, d)) Remove(w, j);
        AddRoofLine(w, pj, pf, kRoofRidge);
        Record(w, f);
        V(w, i).next = static_cast<std::int16_t>(f);
        V(w, f).prev = static_cast<std::int16_t>(i);
      } else if (Same(w, pd, pj) && Inside(pj, pf, pi)) {
        AddRoofLine(w, pi, pd, kRoofRidge);
        Record(w, i);
        TakeOver(w, i, j);
        Remove(w, j);
        V(w, i).next = static_cast<std::int16_t>(f);
        V(w, f).prev = static_cast<std::int16_t>(i);
      }
    }
  }
}

// Reconnects the ring where two edges partly overlap. The first pass notes for each unmerged
// vertex the edge it lies on, the last match winning; the second acts only where two vertices lie
// on each other's edges.
void VertexOnEdge(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i) || V(w, i).merge != 0) continue;
    for (int j = 1; j <= w.count; ++j) {
      if (!Active(w, j) || j == i) continue;
      const int c = RoofNext(w, j);
      if (c == i || c == j || Same(w, V(w, j).v1, V(w, c).v1)) continue;
      if (!Inside(V(w, j).v1, V(w, c).v1, V(w, i).v1)) continue;
      V(w, i).partnerA = static_cast<std::int16_t>(j);
      V(w, i).partnerB = static_cast<std::int16_t>(c);
    }
  }
  for (int i = 1; i <= w.count; ++i) {
    const int a = V(w, i).partnerA, c = V(w, i).partnerB;
    if (a == 0 || !Active(w, i)) continue;
    const int d = RoofPrev(w, i);
    // Here i lies on edge a-c while c lies on edge d-i. The links are crossed over to d-c and a-i,
    // so the overlap i-c leaves the ring as a ridge.
    if (V(w, c).partnerA == d && d != i) {
      V(w, c).prev = static_cast<std::int16_t>(d);
      V(w, i).prev = static_cast<std::int16_t>(a);
      V(w, d).next = static_cast<std::int16_t>(c);
      V(w, a).next = static_cast<std::int16_t>(i);
      AddRoofLine(w, V(w, i).v1, V(w, c).v1, kRoofRidge);
      RecordReversed(w, c, V(w, c).kind);
      RecordReversed(w, i, V(w, i).kind);
    } else if (V(w, a).partnerA == i) {
      const int ap = RoofPrev(w, a);
      V(w, a).prev = static_cast<std::int16_t>(d);
      V(w, i).prev = static_cast<std::int16_t>(ap);
      V(w, d).next = static_cast<std::int16_t>(a);
      V(w, ap).next = static_cast<std::int16_t>(i);
      AddRoofLine(w, V(w, i).v1, V(w, a).v1, kRoofRidge);
      const std::int16_t kind = V(w, i).kind;
      V(w, a).finished = V(w, i).finished = true;
      AddRoofLine(w, V(w, a).t, V(w, a).v1, kind);
      AddRoofLine(w, V(w, i).t, V(w, i).v1, kind);
      V(w, a).t = V(w, i).v1;
      V(w, i).t = V(w, a).v1;
    }
  }
  // The marks must be zero when the next step begins, since the second pass treats any other value
  // as a hit.
  for (int i = 1; i <= w.count; ++i) V(w, i).partnerA = V(w, i).partnerB = 0;
}

// Handles two unmerged vertices that arrive at one point. It marks the pairs first, then looks at
// how the four neighbours lie to decide whether both, one or neither vertex stays.
void VertexMeetsVertex(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) V(w, i).meet = 0;
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i) || V(w, i).merge != 0) continue;
    for (int j = i + 1; j <= w.count; ++j) {
      if (!Active(w, j) || V(w, j).merge != 0 || !Same(w, V(w, i).v1, V(w, j).v1)) continue;
      V(w, i).meet = static_cast<std::int16_t>(j);
      V(w, j).meet = static_cast<std::int16_t>(i);
    }
  }
  for (int i = 1; i <= w.count; ++i) {
    const int a = V(w, i).meet;
    // The lower index does the work, so a pair is not handled a second time when the loop reaches
    // its other vertex.
    if (a <= 0 || a < i || !Active(w, i) || !Active(w, a)) continue;
    for (int q : {i, a}) {
      V(w, q).finished = true;
      AddRoofLine(w, V(w, q).v1, V(w, q).t, V(w, q).kind);
    }
    const int b = RoofNext(w, i), c = RoofPrev(w, i), d = RoofNext(w, a), e = RoofPrev(w, a);
    const TVec3 pi = V(w, i).v1, pa = V(w, a).v1, pb = V(w, b).v1, pc = V(w, c).v1, pd = V(w, d).v1,
                pe = V(w, e).v1;
    bool pairDone = true;
    if (Inside(pi, pb, pe) && Inside(pi, pc, pd)) {
      Remove(w, a);
      pairDone = false;
    } else if (Inside(pa, pd, pc) && Inside(pa, pe, pb)) {
      Remove(w, i);
      pairDone = false;
    } else if (Inside(pa, pd, pc) && Same(w, pb, pe)) {
      Remove(w, i);
      Remove(w, a);
      V(w, c).next = static_cast<std::int16_t>(d);
      V(w, d).prev = static_cast<std::int16_t>(c);
    } else if (Same(w, pc, pd) && Inside(pi, pb, pe)) {
      Remove(w, i);
      Remove(w, a);
      V(w, e).next = static_cast<std::int16_t>(d);
      V(w, b).prev = static_cast<std::int16_t>(e);
    } else if (Inside(pb, pe, pi)) {
      Remove(w, i);
      const bool aGoes = Collinear(pa, pd, pc);
      if (aGoes) Remove(w, a);
      AddRoofLine(w, V(w, i).t, pi, V(w, i).kind);
      AddRoofLine(w, V(w, a).t, pa, V(w, i).kind);
      V(w, i).t = pi;
      V(w, a).t = pa;
      V(w, e).next = static_cast<std::int16_t>(b);
      V(w, b).prev = static_cast<std::int16_t>(e);
      if (!aGoes) {
        V(w, a).prev = static_cast<std::int16_t>(c);
        V(w, c).next = static_cast<std::int16_t>(a);
      }
    } else if (Inside(pc, pd, pi)) {
      Remove(w, a);
      const bool iGoes = Collinear(pi, pb, pe);
      if (iGoes) Remove(w, i);
      AddRoofLine(w, V(w, a).t, pa, V(w, a).kind);
      AddRoofLine(w, V(w, i).t, pi, V(w, a).kind);
      V(w, i).t = pi;
      V(w, a).t = pa;
      V(w, c).next = static_cast<std::int16_t>(d);
      V(w, d).prev = static_cast<std::int16_t>(c);
      if (!iGoes) {
        V(w, i).prev = static_cast<std::int16_t>(e);
        V(w, e).next = static_cast<std::int16_t>(i);
      }
    } else {
      // The plain case keeps both vertices and exchanges their previous links. From c-i-b and
      // e-a-d come c-a-d and e-i-b, which cuts one ring into two.
      V(w, a).prev = static_cast<std::int16_t>(c);
      V(w, i).prev = static_cast<std::int16_t>(e);
      V(w, c).next = static_cast<std::int16_t>(a);
      V(w, e).next = static_cast<std::int16_t>(i);
      V(w, i).t = pi;
      V(w, a).t = pa;
    }
    // Split passes over any vertex whose mark is not zero, so -1 still keeps it away from this
    // pair.
    if (pairDone) V(w, i).meet = V(w, a).meet = -1;
  }
}

// Handles an edge j-d that lies wholly within edge i-a. The ring is relinked as i-d and j-a, the
// two pieces left of the longer edge, and the covered stretch becomes a ridge. Being inside is not
// symmetric, so both orders of a pair are tried.
void OverlappingEdges(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    for (int j = 1; j <= w.count; ++j) {
      if (i == j || !Active(w, i) || !Active(w, j)) continue;
      const int a = RoofNext(w, i), d = RoofNext(w, j);
      if (a == j || i == d || a == d || a == i || d == j) continue;
      if (V(w, i).merge > 1 || V(w, a).merge > 1 || V(w, j).merge > 1 || V(w, d).merge > 1) continue;
      if (!Inside(V(w, i).v1, V(w, a).v1, V(w, j).v1) || !Inside(V(w, i).v1, V(w, a).v1, V(w, d).v1)) continue;
      AddRoofLine(w, V(w, j).v1, V(w, d).v1, kRoofRidge);
      Record(w, j);
      Record(w, d);
      V(w, i).next = static_cast<std::int16_t>(d);
      V(w, d).prev = static_cast<std::int16_t>(i);
      V(w, j).next = static_cast<std::int16_t>(a);
      V(w, a).prev = static_cast<std::int16_t>(j);
      TRoofVertex& vj = V(w, j);
      const TRoofVertex& vi = V(w, i);
      // Vertex j now starts a piece of the edge of i and needs its plane and slopes. The items are
      // copied singly because j must keep its own position, trace start, kind and links.
      vj.active = vi.active;
      vj.step = vi.step;
      vj.v0 = vi.v0;
      vj.finished = vi.finished;
      vj.changed = vi.changed;
      vj.merge = vi.merge;
      vj.plane = vi.plane;
      vj.planeEdge = vi.planeEdge;
      w.slopes[j] = w.slopes[i];
    }
  }
}

// A vertex that runs into the inside of a foreign edge cuts the ring in two. In a ring of 1 to 6
// where vertex 5 hits edge 1-2, the new vertex 7 stands at the same point and the rings become
// 1-5-6 and 2-3-4-7.
void Split(TRoofWork& w) {
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i) || V(w, i).merge != 0 || V(w, i).meet != 0) continue;
    for (int j = 1; j <= w.count; ++j) {
      if (!Active(w, i)) break;
      if (j == i || !Active(w, j) || V(w, j).merge != 0 || V(w, j).meet != 0) continue;
      const int b = RoofNext(w, j);
      if (b == i || b == j || V(w, b).merge != 0 || V(w, b).meet != 0) continue;
      const TVec3 pj = V(w, j).v1, pb = V(w, b).v1;
      if (!Inside(pj, pb, V(w, i).v1)) continue;
      const int ni = RoofNext(w, i), pi = RoofPrev(w, i);
      if (ni == j || pi == b) continue;
      // A neighbour in line with the edge means the edges overlap rather than cross at a point,
      // and that is not a split.
      if (Collinear(pj, pb, V(w, ni).v1) || Collinear(pj, pb, V(w, pi).v1)) continue;
      // Without a free vertex slot the split is left out; the iteration limit ends the sweep.
      if (w.count >= kRoofMaxVertices) return;
      TRoofVertex& vi = V(w, i);
      // The path is closed before the vertex is copied, so both copies start their new traces at
      // the split point and the line is drawn once.
      vi.finished = true;
      AddRoofLine(w, vi.v1, vi.t, vi.kind);
      vi.t = vi.v1;
      const int a = ++w.count;
      V(w, a) = V(w, i);
      w.slopes[a] = w.slopes[i];
      // The new vertex's own edge runs along the edge it hit, so it goes on in that edge's plane.
      V(w, a).plane = V(w, j).plane;
      V(w, a).planeEdge = V(w, j).planeEdge;
      V(w, a).step = V(w, j).step;
      w.slopes[a] = w.slopes[j];
      V(w, a).next = static_cast<std::int16_t>(b);
      V(w, a).prev = static_cast<std::int16_t>(pi);
      V(w, b).prev = static_cast<std::int16_t>(a);
      V(w, j).next = static_cast<std::int16_t>(i);
      V(w, i).prev = static_cast<std::int16_t>(j);
      V(w, pi).next = static_cast<std::int16_t>(a);
      V(w, i).next = static_cast<std::int16_t>(ni);
      V(w, ni).prev = static_cast<std::int16_t>(i);
      break;
    }
  }
}

}  // namespace

// Next active vertex along the links. It gives i itself when no other is left or a link is out of
// range, which callers test as the sign of a lone vertex. It also works from a removed vertex.
int RoofNext(const TRoofWork& w, int i) {
  int j = w.vertices[i].next;
  for (int k = 0; k < kRingLimit && j != i; ++k) {
    if (j < 1 || j > w.count) return i;
    if (w.vertices[j].active == 1) return j;
    j = w.vertices[j].next;
  }
  return i;
}

int RoofPrev(const TRoofWork& w, int i) {
  int j = w.vertices[i].prev;
  for (int k = 0; k < kRingLimit && j != i; ++k) {
    if (j < 1 || j > w.count) return i;
    if (w.vertices[j].active == 1) return j;
    j = w.vertices[j].prev;
  }
  return i;
}

// Adds a line unless it is shorter than the tolerance or already there in either direction. False
// means solely that the coordinates are not usable; a skipped line or a full table still returns
// true.
bool AddRoofLine(TRoofWork& w, const TVec3& a, const TVec3& b, std::int16_t code) {
  if (Same(w, a, b)) return true;
  TEntityRecord check;
  check.type = TEntityType::line3;
  check.pt1 = a;
  check.pt2 = b;
  // One sum tests all six numbers, as a single NaN or infinity makes it not finite.
  if (!std::isfinite(a.x + a.y + a.z + b.x + b.y + b.z) || CheckLineCoordinates(check) != 0) return false;
  if (w.lineCount >= kRoofMaxLines) return true;
  const float close = Tol(w) / 10;
  for (int k = 0; k < w.lineCount; ++k) {
    const TRoofLine& l = w.lines[k];
    if ((SamePoint3D(l.start, a, close) && SamePoint3D(l.end, b, close)) ||
        (SamePoint3D(l.start, b, close) && SamePoint3D(l.end, a, close)))
      return true;
  }
  w.lines[w.lineCount++] = TRoofLine{a, b, code, 0, false};
  return true;
}

int RoofPlaneSlot(const TRoofWork& w, int i) {
  const TRoofVertex& v = w.vertices[i];
  // Slots run through all edges of step 1, then step 2, and so on: with n = 4, edge 2 has slot 2
  // in step 1 and slot 6 in step 2. The result can exceed kRoofPlaneSlots, so callers must check
  // before they index.
  return v.planeEdge + (v.step - 1) * w.n;
}

// Computes the plane through the edge from i to its next vertex at the current slope angle. An
// edge without length has no plane, so its vertex is deactivated instead.
void ComputeEdgePlane(TRoofWork& w, int i) {
  const int j = RoofNext(w, i);
  TRoofVertex& v = V(w, i);
  if (j == i || Same(w, v.v0, V(w, j).v0)) {
    v.active = 0;
    return;
  }
  const D3 p1 = Of(v.v0), p2 = Of(V(w, j).v0);
  double dx = 100 * (p2.x - p1.x), dy = 100 * (p2.y - p1.y);
  const double L = std::hypot(dx, dy);
  // The sign of the area gives the direction of the outline; turning the edge vector makes the
  // slope rise towards the inside either way.
  if (w.area > 0) {
    dx = -dx;
    dy = -dy;
  }
  const double a = StepAngle(w, i);
  double s;
  constexpr double kDeg = std::numbers::pi / 180;
  if (std::fabs(a - std::numbers::pi / 2) <= kDeg || std::fabs(a - 3 * std::numbers::pi / 2) <= kDeg) {
    // Near 90 or 270 degrees the tangent grows without bound. With no sideways offset and s = 1
    // the third point stands straight above p2 and the plane comes out vertical.
    dx = dy = 0;
    s = 1;
  } else {
    s = std::tan(a);
  }
  D3 n;
  double D;
  if (std::fabs(s) >= 0.0001) {
    // The third point lies square to the edge at 100 times its length. For an edge from (0, 0, 0)
    // to (1, 0, 0) at 45 degrees and a negative area it is (1, -100, 100).
    const D3 p3{p2.x + dy, p2.y - dx, p2.z + L * s};
    n = Cross(Sub(p2, p1), Sub(p3, p1));
    D = Dot(n, p1);
  } else {
    n = {0, 0, 1};
    D = p1.z;
  }
  const double len = Len(n);
  if (len > 0) {
    n = {n.x / len * kPlaneScale, n.y / len * kPlaneScale, n.z / len * kPlaneScale};
    D = D / len * kPlaneScale;
  }
  v.plane = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), static_cast<float>(D)};
  const int slot = RoofPlaneSlot(w, i);
  // The first plane computed for a slot is kept. It is stored with d negated, so that a*x + b*y +
  // c*z + d = 0 holds there.
  if (slot >= 1 && slot <= kRoofPlaneSlots && !w.planes[slot].stored) {
    w.planes[slot].plane = {v.plane.a, v.plane.b, v.plane.c, -v.plane.d};
    w.planes[slot].stored = true;
  }
}

// Takes the cross product of the two sides at v, read by the direction of the outline. For (0, 0),
// (1, 0), (1, -1) it is 1, convex when the area is negative. A straight corner counts as convex
// for a negative area only.
bool RoofCornerConvex(const TRoofWork& w, const TVec3& u, const TVec3& v, const TVec3& wp) {
  const double k = (static_cast<double>(u.x) - v.x) * (static_cast<double>(wp.y) - v.y) -
                   (static_cast<double>(u.y) - v.y) * (static_cast<double>(wp.x) - v.x);
  return w.area < 0 ? k >= 0 : k < 0;
}

// Moves the roof up by one event or slope change and sets done when no active vertex is left.
// Unless a slope change is pending, the vertices must come with their planes already computed.
void RoofSweepStep(TRoofWork& w) {
  // 1. Planes of the steps the last change started.
  if (w.slopeChangePending) RecomputeUnstoredPlanes(w);
  // 2. The next slope change.
  FindSlopeChange(w);
  // 3. Candidate events. A ring left as a sliver whose last event lies less than the tolerance
  // above the level would find none and stay open; when no vertex has an event, those near
  // events are taken instead.
  D3 nearEvent[kRoofMaxVertices + 1];
  bool hasNear[kRoofMaxVertices + 1] = {};
  bool anyFound = false;
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    const int p = RoofPrev(w, i);
    TRoofVertex& vi = V(w, i);
    double best = kNoEvent, nearBest = kNoEvent;
    vi.v1 = vi.v0;
    bool found = false;
    for (int k = 1; k <= w.count; ++k) {
      // The path of a vertex is the line where its own plane and that of the previous edge cross,
      // so a third, different plane is needed for a point.
      if (k == i || k == p || !Active(w, k)) continue;
      D3 q;
      if (!MeetThreePlanes(w, i, p, k, q)) continue;
      if (q.z >= vi.v0.z - w.t && q.z >= w.lastHeight - w.t && q.z < nearBest) {
        nearBest = q.z;
        nearEvent[i] = q;
        hasNear[i] = true;
      }
      // An event less than the tolerance above the level is still taken: an edge that short
      // would otherwise be passed over and the ring turn inside out.
      const double gap = w.t * kEventGap;
      if (q.z < vi.v0.z + gap || q.z < w.lastHeight + gap || !(q.z < best)) continue;
      best = q.z;
      vi.v1 = Vec(q);
      found = true;
    }
    vi.best = static_cast<float>(best);
    anyFound = anyFound || found;
    // A vertex that meets no plane above has no event of its own; the others keep theirs, or a
    // roof would end at the first such vertex with its upper part never built.
    if (!found) vi.v1 = {0, 0, static_cast<float>(kNoEvent)};
  }
  // Near events are not taken in two steps running. If the second finds nothing above the level
  // either, the height stays at kNothing and the sweep ends instead of standing still.
  if (!anyFound && !w.nearTaken)
    for (int i = 1; i <= w.count; ++i)
      if (Active(w, i) && hasNear[i]) V(w, i).v1 = Vec(nearEvent[i]);
  w.nearTaken = !anyFound;
  // 4. The sweep height.
  double h = kNothing;
  for (int i = 1; i <= w.count; ++i)
    if (Active(w, i)) h = std::min<double>(h, V(w, i).v1.z);
  bool slopeChange = false;
  if (w.slopeChangePending) {
    // A slope change wins against an event less than the tolerance below it. With a tolerance of 1
    // and an event at 300, a change at 300.5 is carried out, while one at 301 is undone and waits.
    if (w.nextSlopeChange - w.t >= h) {
      UndoSlopeChange(w);
    } else {
      h = w.nextSlopeChange;
      slopeChange = true;
    }
  }
  if (slopeChange) w.lastSlopeChange = h;
  w.sweepHeight = h;
  // 5. Move.
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    TVec3 q;
    // All vertices go to the common height, not just the one whose event it is. Where the two
    // planes give no crossing, the point from step 3 stays.
    if (PointAtHeight(w, i, RoofPrev(w, i), h, q)) V(w, i).v1 = q;
  }
  // 6. Stop.
  if (std::fabs(std::fabs(h) / kNothing - 1) < 0.000001) {
    w.done = true;
    for (int i = 1; i <= w.count; ++i) Remove(w, i);
    return;
  }
  // 7. Slope change.
  if (slopeChange) SlopeChangeStep(w);
  // 8. Events.
  if (!w.flatTop) {
    // The order matters. Collapses come first, since their merge counts decide which vertices the
    // later handlers leave alone. Split comes last because it relies on the meet marks and adds
    // vertices to the array.
    EdgeCollapse(w);
    MergedVertices(w);
    LonelyVertex(w);
    SameSlopeMerge(w);
    CollinearNeighbours(w);
    CoincidingEdges(w);
    VertexOnEdge(w);
    VertexMeetsVertex(w);
    OverlappingEdges(w);
    Split(w);
  }
  // 9. Advance.
  w.done = true;
  for (int i = 1; i <= w.count; ++i) {
    if (!Active(w, i)) continue;
    w.done = false;
    // The positions reached become the base of the next step, from which planes are computed and
    // events measured.
    V(w, i).v0 = V(w, i).v1;
  }
  w.lastHeight = h;
  // 10.
  if (w.flatTop) {
    // The breaks around the flat top are already drawn by SlopeChangeStep, so the vertices can
    // simply go.
    for (int i = 1; i <= w.count; ++i) Remove(w, i);
    w.done = true;
  }
  for (int i = 1; i <= w.count; ++i) {
    V(w, i).merge = 0;
    V(w, i).meet = 0;
    // The kind changes only once a path has been recorded, so the first stretch from a reflex
    // corner keeps its own code and later ones get the other.
    if (V(w, i).finished && V(w, i).kind == kRoofReflex) V(w, i).kind = kRoofReflexDone;
  }
}

}  // namespace kv
