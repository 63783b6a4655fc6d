/*
 * Turns polygon, slab and skew box records into single face records and hands them one by one to
 * the caller's callback. Each generator first opens a bracket that announces the entity to the
 * face sink when the context has a face store, then reads the record into rings or corners and
 * sends copies of the source record with new points and edge flags. Hole faces go out before the
 * face they belong to, since the receiver ties them to the next face. The front face variants also
 * test which way each face looks, drop those turned away, and let the faces that remain mark the
 * edges the dropped ones would have marked.
 */
#include "display/faces/flat_solid_faces.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/ports/model3d.h"
#include "database/ports/render.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/regions/polygon_triangulation.h"
#include "foundation/core/system_variables.h"
#include "geometry/facing.h"
#include "geometry/planes.h"

namespace kv {

namespace {

// The kernel's pieces of a polygon face hold at most this many points.
constexpr std::uint16_t kFlatPieceSize = 6;
// A slab whose extrusion is no longer than this counts as flat and gets neither sides nor a second
// cap.
constexpr double kFlatHeightSlack = 1e-6;

// Pairs the begin and finish calls of the face sink over a generator's whole run, including its
// early returns. The choice is stored at construction, so the two calls stay matched even if the
// context's face store changes meanwhile.
class TFlatFaceBracket {
 public:
  TFlatFaceBracket(const TDisplayContext& ctx, const TEntityRecord& entity) : announced_(ctx.faceStore != 0) {
    if (announced_) {
      FaceSinkPort().BeginFaceEntity(entity, false);
      FaceSinkPort().ClearHoleList();
    }
  }
  ~TFlatFaceBracket() {
    if (announced_) FaceSinkPort().FinishFaceEntity();
  }
  // A copy would finish the same entity a second time.
  TFlatFaceBracket(const TFlatFaceBracket&) = delete;
  TFlatFaceBracket& operator=(const TFlatFaceBracket&) = delete;
  bool Announced() const { return announced_; }

 private:
  bool announced_;
};

// One ring of a slab or polygon: points and the flags of the edges leaving them.
struct TFlatRing {
  std::vector<TVec3> points;
  std::vector<bool> flags;
  int Size() const { return static_cast<int>(points.size()); }
};

TFlatRing FlatRingOf(const TEntityRecord& record) {
  TFlatRing ring;
  // The stored count is clamped because it indexes the record's fixed arrays; a negative count
  // gives an empty ring.
  const int n = std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
  for (int i = 0; i < n; ++i) {
    ring.points.push_back(record.poly[i]);
    ring.flags.push_back(record.isln[i]);
  }
  return ring;
}

// The ring run the other way round, each edge keeping its flag.
TFlatRing FlatReversed(const TFlatRing& ring) {
  TFlatRing r;
  const int m = ring.Size();
  for (int j = 0; j < m; ++j) {
    r.points.push_back(ring.points[m - 1 - j]);
    // A flag belongs to the edge leaving its point. New edge j runs from old point m-1-j to m-2-j,
    // which is old edge m-2-j. With four points the old flags are taken in the order 2, 1, 0, 3;
    // the last index starts as -1, and the double remainder wraps it to 3.
    r.flags.push_back(ring.flags[((m - 2 - j) % m + m) % m]);
  }
  return r;
}

// Copies the holes in list order, so that callers can go over them several times, once per cap for
// instance, without walking the store again.
std::vector<TEntityRecord> FlatHolesOf(const TEntityRecord& owner) {
  std::vector<TEntityRecord> holes;
  ForEachHole(RecordStoreOf(owner), owner.firstHole, [&](const TEntityRecord& hole) {
    holes.push_back(hole);
    return true;
  });
  return holes;
}

// Starts from a full copy so that the face keeps the entity's other properties. The user0 field
// tells the receiver what it gets: 1 for a face, 2 for a hole in the face that follows. The hole
// links are cleared because holes are sent as records of their own.
TEntityRecord FlatFaceRecord(const TEntityRecord& source, std::int16_t kind) {
  TEntityRecord f = source;
  f.user0 = kind;
  f.user1 = 0;
  f.firstHole = f.lastHole = NilAddress();
  return f;
}

// The one place where faces leave for the callback. The closed argument is 1 for faces of slabs
// and boxes and 0 for polygons and holes.
void FlatSend(TDisplayContext& ctx, TFaceCallback face, const TEntityRecord& f, const TEntityRecord& normals,
              std::uint8_t closed, bool withNormals, const TMat4& matrix) {
  face(ctx, f, normals, closed, 0, withNormals, matrix);
}

// Packs the normals as a polygon record with one normal per vertex, all equal because the face is
// flat. Without normals the record goes out with no points set.
TEntityRecord FlatNormals(bool withNormals, int n, const TVec3& normal) {
  TEntityRecord nr;
  nr.type = TEntityType::polygon;
  if (!withNormals) return nr;
  nr.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n && i < kMaxPolygonVertices; ++i) nr.poly[i] = normal;
  return nr;
}

TEntityRecord FlatQuad(const TEntityRecord& source, const TVec3 (&v)[4], const bool (&flags)[4]) {
  TEntityRecord f = FlatFaceRecord(source, 1);
  f.npnts = 4;
  // The copy still holds the source's own outline, so the slots after the fourth are cleared; a
  // slab of ten points would otherwise leave six old vertices behind the quad.
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    f.poly[i] = i < 4 ? v[i] : TVec3{0, 0, 0};
    f.isln[i] = i < 4 && flags[i];
  }
  return f;
}

TEntityRecord FlatMoved(const TEntityRecord& record, const TVec3& d) {
  TEntityRecord moved = record;
  for (int i = 0; i < std::clamp<int>(record.npnts, 0, kMaxPolygonVertices); ++i)
    moved.poly[i] = AddVec(record.poly[i], d);
  return moved;
}

}  // namespace

void PolygonFaces(TDisplayContext& ctx, const TEntityRecord& polygon, const TMat4& matrix, bool withNormals,
                  TFaceCallback face) {
  TFlatFaceBracket bracket(ctx, polygon);
  static const TEntityRecord kNoNormals{};
  const std::vector<TEntityRecord> holes = FlatHolesOf(polygon);
  const bool rendering = Sys().renderFlag != 0;
  if (!rendering) {
    // Polygons and their holes go out with an empty normals record, whatever withNormals says.
    for (const TEntityRecord& hole : holes) FlatSend(ctx, face, FlatFaceRecord(hole, 2), kNoNormals, 0, withNormals, matrix);
    FlatSend(ctx, face, FlatFaceRecord(polygon, 1), kNoNormals, 0, withNormals, matrix);
    return;
  }
  // While rendering the kernel's pieces carry the holes already (their cut edges hidden): holes
  // handed on besides would be taken as holes of the first piece.
  std::int32_t holeCount = 0, total = 0;
  // The kernel wants the number of holes and the total of points before any hole is added. A
  // square with two square holes gives 2 and 4 + 4 + 4 = 12.
  CountPolygonPoints(polygon, holeCount, total);
  const TFlatRing outline = FlatRingOf(polygon);
  if (outline.Size() < 1) return;
  std::uint8_t flags[kMaxPolygonVertices];
  // The kernel reads the flags as an array of bytes, which a vector of bool can't supply.
  for (int i = 0; i < outline.Size(); ++i) flags[i] = outline.flags[i] ? 1 : 0;
  TSolidKernelPort& kernel = SolidKernelPort();
  std::int32_t handle = 0;
  if (!kernel.KernInitPolygon(handle, outline.points.data(), flags, static_cast<std::uint16_t>(outline.Size()),
                              static_cast<std::uint16_t>(holeCount), static_cast<std::uint16_t>(total)))
    return;
  // Once a step fails, the short-circuit keeps later holes and the removal from reaching the
  // kernel, but control still runs down to the release of the handle.
  bool sound = true;
  for (const TEntityRecord& hole : holes) {
    const TFlatRing ring = FlatRingOf(hole);
    std::uint8_t holeFlags[kMaxPolygonVertices];
    for (int i = 0; i < ring.Size(); ++i) holeFlags[i] = ring.flags[i] ? 1 : 0;
    sound = sound && kernel.KernAddHoleToPolygon(handle, ring.points.data(), holeFlags,
                                                 static_cast<std::uint16_t>(ring.Size()));
  }
  // Must come after the last hole has been added and before the faces are listed, because it
  // merges the holes into the outline.
  sound = sound && kernel.KernRemoveHoles(handle);
  if (sound && total > 1) {
    const TEntityRecord copy = FlatFaceRecord(polygon, 1);
    kernel.EnumerateSolidFaces(
        [&](std::uint16_t count, const TVec3* points, const std::uint8_t* edgeFlags) {
          // The piece has room for kMaxPolygonVertices points, so a larger count would write past
          // its arrays.
          if (count < 1 || count > kMaxPolygonVertices || points == nullptr) return;
          TEntityRecord piece = copy;
          piece.npnts = static_cast<std::int16_t>(count);
          for (int i = 0; i < kMaxPolygonVertices; ++i) {
            piece.poly[i] = i < count ? points[i] : TVec3{0, 0, 0};
            // If the kernel gives no flags, every edge of the piece stays unmarked.
            piece.isln[i] = i < count && edgeFlags != nullptr && edgeFlags[i] != 0;
          }
          FlatSend(ctx, face, piece, kNoNormals, 0, withNormals, matrix);
        },
        handle, kFlatPieceSize);
  }
  // Reached on every path after a successful start, also when a hole was refused. A failed start
  // returns earlier and releases nothing.
  kernel.KernFreePolygon(handle);
}

namespace {

// A slab as both variants need it: the bottom ring, its holes, the vector d from bottom to top,
// and whether d is long enough to count as a height.
struct TSlabShape {
  TFlatRing outline;
  std::vector<TEntityRecord> holes;
  TVec3 d{};
  bool height = false;
};

TSlabShape SlabShapeOf(const TEntityRecord& slab) {
  TSlabShape s;
  s.outline = FlatRingOf(slab);
  s.holes = FlatHolesOf(slab);
  // The record stores a point over the first vertex, so d is the difference: poly[0] at (0,0,0)
  // and thick at (0,0,3) give (0,0,3). An empty outline leaves d at zero and the slab flat.
  if (s.outline.Size() > 0) s.d = SubVec(slab.thick, slab.poly[0]);
  s.height = VecLength(s.d) > kFlatHeightSlack;
  return s;
}

// The side quad over edge k of the ring; null flags: the plain variant's (only the vertical at a
// marked vertex).
void SlabSide(TDisplayContext& ctx, const TEntityRecord& slab, const TFlatRing& ring, int k, const TVec3& d,
              bool reverseNormal, const bool* flags, bool withNormals, TFaceCallback face, const TMat4& matrix) {
  const int m = ring.Size();
  const TVec3& a = ring.points[k];
  const TVec3& b = ring.points[(k + 1) % m];
  // The quad runs along the bottom edge, up at b, back along the top and down at a. Its four flags
  // follow that order.
  const TVec3 v[4] = {a, b, AddVec(b, d), AddVec(a, d)};
  // The caps mark the bottom and top edges and the previous side marks the vertical at a, so just
  // the vertical at b is left. In a square, side 0 marks the vertical at vertex 1.
  bool f[4] = {false, ring.flags[(k + 1) % m], false, false};
  if (flags) std::copy(flags, flags + 4, f);
  TVec3 n = TriangleNormal(a, b, AddVec(b, d));
  if (reverseNormal) NegateVec(n);
  FlatSend(ctx, face, FlatQuad(slab, v, f), FlatNormals(withNormals, 4, n), 1, withNormals, matrix);
}

void SlabCap(TDisplayContext& ctx, const TEntityRecord& slab, const TSlabShape& s, const TFlatRing& outline,
             const TVec3& move, const TVec3& normal, bool withNormals, TFaceCallback face, const TMat4& matrix) {
  static const TEntityRecord kNoNormals{};
  // Without this the second cap would still have the first cap's holes in the sink's list.
  if (ctx.faceStore) FaceSinkPort().ClearHoleList();
  for (const TEntityRecord& hole : s.holes)
    FlatSend(ctx, face, FlatFaceRecord(FlatMoved(hole, move), 2), kNoNormals, 0, withNormals, matrix);
  TEntityRecord f = FlatFaceRecord(slab, 1);
  f.npnts = static_cast<std::int16_t>(outline.Size());
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    f.poly[i] = i < outline.Size() ? AddVec(outline.points[i], move) : TVec3{0, 0, 0};
    f.isln[i] = i < outline.Size() && outline.flags[i];
  }
  FlatSend(ctx, face, f, FlatNormals(withNormals, outline.Size(), normal), 1, withNormals, matrix);
}

}  // namespace

void SlabFaces(TDisplayContext& ctx, const TEntityRecord& slab, const TMat4& matrix, bool withNormals,
               TFaceCallback face) {
  TFlatFaceBracket bracket(ctx, slab);
  const TSlabShape s = SlabShapeOf(slab);
  if (s.outline.Size() < 1) return;
  const TVec3 n = PolygonAreaVector(s.outline.points.data(), s.outline.Size());
  // True if the outline winds so that its area vector points the same way as the extrusion. The
  // side normals then point outwards as computed: edge (1,0,0) with d (0,0,1) gives (0,-1,0), away
  // from a square lying above that edge.
  const bool along = DotVec(n, s.d) >= 0;
  if (s.height) {
    for (int k = 0; k < s.outline.Size(); ++k)
      if (s.outline.flags[k]) SlabSide(ctx, slab, s.outline, k, s.d, !along, nullptr, withNormals, face, matrix);
    for (const TEntityRecord& hole : s.holes) {
      const TFlatRing ring = FlatRingOf(hole);
      // Out of the solid means into the hole, so a hole's side normals are reversed in just the
      // case where the outline's are kept.
      const bool holeAlong = DotVec(PolygonAreaVector(ring.points.data(), ring.Size()), s.d) >= 0;
      for (int k = 0; k < ring.Size(); ++k)
        if (ring.flags[k]) SlabSide(ctx, slab, ring, k, s.d, holeAlong, nullptr, withNormals, face, matrix);
    }
  }
  // The bottom cap's normal must point against d and the top's along it, whichever way the outline
  // winds. A flat slab has a dot product of 0 and takes the first branch.
  TVec3 down = n, up = n;
  if (along) NegateVec(down);
  else NegateVec(up);
  SlabCap(ctx, slab, s, s.outline, TVec3{0, 0, 0}, down, withNormals, face, matrix);
  if (s.height) SlabCap(ctx, slab, s, s.outline, s.d, up, withNormals, face, matrix);
}

void SlabFrontFaces(TDisplayContext& ctx, const TEntityRecord& slab, const TMat4& matrix, bool withNormals,
                    TFaceCallback face) {
  TFlatFaceBracket bracket(ctx, slab);
  const TSlabShape s = SlabShapeOf(slab);
  if (s.outline.Size() < 1) return;
  TVec3 n = PolygonNormal(s.outline.points.data(), s.outline.Size());
  TFlatRing outline = s.outline;
  // The bottom ring is turned until its normal points against the extrusion, so the facing tests
  // below mean the same for slabs drawn either way round.
  if (DotVec(n, s.d) > 0) {
    outline = FlatReversed(outline);
    NegateVec(n);
  }
  // A direction across n, from its smallest component.
  TVec3 u{1, 1, n.z != 0 ? -(n.x + n.y) / n.z : 0};
  // Each choice is perpendicular to n. The formula above divides by n.z and survives only if no
  // component is below 0.12, which keeps u from growing very long. For n = (0,0,-1) this line
  // gives u = (0,1,0).
  if (std::fabs(n.x) < 0.12f) u = TVec3{0, -n.z, n.y};
  else if (std::fabs(n.y) < 0.12f) u = TVec3{-n.z, 0, n.x};
  else if (std::fabs(n.z) < 0.12f) u = TVec3{-n.y, n.x, 0};
  const TVec3& p = outline.points[0];
  const std::int16_t kind = ctx.projKind;
  // The triangle lies in the bottom plane and its normal is n, since u crossed with n x u points
  // along n. It doesn't rely on the first outline points, which may be in line. One result serves
  // both caps: 1 or more drops the bottom, below 0 drops the top, and 0 keeps both.
  const int o = TriangleFacing(p, AddVec(p, u), AddVec(p, CrossVec(n, u)), false, matrix, kind);
  if (s.height) {
    auto sides = [&](const TFlatRing& ring) {
      const int m = ring.Size();
      auto facing = [&](int k) {
        const TVec3& a = ring.points[k];
        const TVec3& b = ring.points[(k + 1) % m];
        return TriangleFacingFlag(TriangleFacing(a, b, AddVec(b, s.d), false, matrix, kind));
      };
      for (int k = 0; k < m; ++k) {
        if (!ring.flags[k] || !facing(k)) continue;
        const int before = (k + m - 1) % m;
        const bool behindDropped = ring.flags[before] && !facing(before);
        // The side before normally marks the vertical at a. If that side exists but looks away,
        // nobody else would, so this side marks it.
        const bool flags[4] = {o >= 0, ring.flags[(k + 1) % m], o <= 0, behindDropped};
        // The bottom and top edges are marked here when their own cap isn't sent; at o = 0 both
        // the caps and the sides mark them.
        SlabSide(ctx, slab, ring, k, s.d, false, flags, withNormals, face, matrix);
      }
    };
    sides(outline);
    for (const TEntityRecord& hole : s.holes) {
      TFlatRing ring = FlatRingOf(hole);
      // A hole has to run the opposite way to the outline, so that the same facing test picks the
      // visible walls inside it.
      if (DotVec(PolygonNormal(ring.points.data(), ring.Size()), s.d) < 0) ring = FlatReversed(ring);
      sides(ring);
    }
  }
  if (o < 1) SlabCap(ctx, slab, s, outline, TVec3{0, 0, 0}, n, withNormals, face, matrix);
  if (s.height && o >= 0) SlabCap(ctx, slab, s, outline, s.d, ScaleVec(n, -1), withNormals, face, matrix);
}

namespace {

// The eight corners: p1 with its three neighbours, then a, b and c across the faces at p1, and d
// farthest from it.
struct TBoxCorners {
  TVec3 p1, p2, p3, p4, a, b, c, d;
};

// With p1 at the origin and p2 = (4,0,0), p3 = (0,3,0), p4 = (0,0,2), this gives a = (4,3,0), b =
// (0,3,2), c = (4,0,2) and d = (4,3,2).
TBoxCorners BoxCornersOf(const TVec3& p1, const TVec3& p2, const TVec3& p3, const TVec3& p4) {
  TBoxCorners k{p1, p2, p3, p4, {}, {}, {}, {}};
  k.a = SubVec(AddVec(p2, p3), p1);
  k.b = SubVec(AddVec(p3, p4), p1);
  k.c = SubVec(AddVec(p4, p2), p1);
  k.d = SubVec(AddVec(AddVec(p2, p3), p4), ScaleVec(p1, 2));
  return k;
}

// The normal of the face through a, b, c turned away from the corner off the face.
TVec3 BoxFaceNormal(const TVec3& a, const TVec3& b, const TVec3& c, const TVec3& off) {
  TVec3 n = TriangleNormal(a, b, c);
  // The corner off the face lies on the inner side, so the result points outwards for left-handed
  // boxes as well.
  if (DotVec(n, SubVec(off, a)) > 0) NegateVec(n);
  return n;
}

void BoxQuad(TDisplayContext& ctx, const TEntityRecord& box, const TVec3& q0, const TVec3& q1, const TVec3& q2,
             const TVec3& q3, const bool (&flags)[4], const TVec3& normal, bool withNormals, TFaceCallback face,
             const TMat4& matrix) {
  const TVec3 v[4] = {q0, q1, q2, q3};
  FlatSend(ctx, face, FlatQuad(box, v, flags), FlatNormals(withNormals, 4, normal), 1, withNormals, matrix);
}

}  // namespace

void SkewBoxFaces(TDisplayContext& ctx, const TEntityRecord& box, const TMat4& matrix, bool withNormals,
                  TFaceCallback face) {
  TFlatFaceBracket bracket(ctx, box);
  const TBoxCorners k = BoxCornersOf(box.spnt1, box.spnt2, box.spnt3, box.spnt4);
  const TVec3 n1 = BoxFaceNormal(k.p1, k.p2, k.p4, k.p3);
  const TVec3 n2 = BoxFaceNormal(k.p3, k.p1, k.p4, k.p2);
  const TVec3 n3 = BoxFaceNormal(k.p1, k.p2, k.p3, k.p4);
  // The four sides mark just their closing edge, the one parallel to p1-p4, and the two caps mark
  // all of theirs: 4 + 8 = 12, each box edge once.
  static const bool kOne[4] = {false, false, false, true};
  static const bool kAll[4] = {true, true, true, true};
  BoxQuad(ctx, box, k.p1, k.p2, k.c, k.p4, kOne, n1, withNormals, face, matrix);
  BoxQuad(ctx, box, k.a, k.p3, k.b, k.d, kOne, ScaleVec(n1, -1), withNormals, face, matrix);
  BoxQuad(ctx, box, k.p3, k.p1, k.p4, k.b, kOne, n2, withNormals, face, matrix);
  BoxQuad(ctx, box, k.p2, k.a, k.d, k.c, kOne, ScaleVec(n2, -1), withNormals, face, matrix);
  BoxQuad(ctx, box, k.p1, k.p2, k.a, k.p3, kAll, n3, withNormals, face, matrix);
  BoxQuad(ctx, box, k.p4, k.c, k.d, k.b, kAll, ScaleVec(n3, -1), withNormals, face, matrix);
}

void SkewBoxFrontFaces(TDisplayContext& ctx, const TEntityRecord& box, const TMat4& matrix, bool withNormals,
                       TFaceCallback face) {
  TFlatFaceBracket bracket(ctx, box);
  TVec3 p2 = box.spnt2, p3 = box.spnt3;
  const TVec3& p1 = box.spnt1;
  // Makes the three edges right-handed. The facing tests depend on the order of the corners, and a
  // mirrored box would keep its far faces instead of its near ones.
  if (TripleProduct(SubVec(p2, p1), SubVec(p3, p1), SubVec(box.spnt4, p1)) < 0) std::swap(p2, p3);
  const TBoxCorners k = BoxCornersOf(p1, p2, p3, box.spnt4);
  const std::int16_t kind = ctx.projKind;
  // Each triangle lies in a face at p1 and winds so that its normal points into the box. Opposite
  // faces are parallel, so one result decides both: at or above 0 sends the face at p1, at or
  // below 0 the opposite one, and 0 sends the pair.
  const int o1 = TriangleFacing(k.p1, k.c, k.p2, false, matrix, kind);
  const int o2 = TriangleFacing(k.p3, k.p2, k.a, false, matrix, kind);
  const int o3 = TriangleFacing(k.p3, k.p4, k.p1, false, matrix, kind);
  const TVec3 n1 = BoxFaceNormal(k.p1, k.p2, k.p4, k.p3);
  const TVec3 n2 = BoxFaceNormal(k.p3, k.p1, k.p4, k.p2);
  const TVec3 n3 = BoxFaceNormal(k.p1, k.p2, k.p3, k.p4);
  static const bool kAll[4] = {true, true, true, true};
  if (o1 >= 0) BoxQuad(ctx, box, k.p1, k.p2, k.c, k.p4, kAll, n1, withNormals, face, matrix);
  if (o1 <= 0) BoxQuad(ctx, box, k.a, k.p3, k.b, k.d, kAll, ScaleVec(n1, -1), withNormals, face, matrix);
  // The first pair marks all its edges, so these sides mark a shared vertical only when the
  // neighbour there isn't sent.
  const bool side[4] = {true, o1 <= 0, true, o1 >= 0};
  if (o3 >= 0) BoxQuad(ctx, box, k.p3, k.p1, k.p4, k.b, side, n2, withNormals, face, matrix);
  if (o3 <= 0) BoxQuad(ctx, box, k.a, k.p2, k.c, k.d, side, ScaleVec(n2, -1), withNormals, face, matrix);
  // Follows the same rule against all four sides. With three visible faces the marks are 4 + 3 + 2
  // = 9, each visible edge once; a result of 0 can mark an edge twice.
  const bool cap[4] = {o1 <= 0, o3 >= 0, o1 >= 0, o3 <= 0};
  if (o2 >= 0) BoxQuad(ctx, box, k.p1, k.p2, k.a, k.p3, cap, n3, withNormals, face, matrix);
  if (o2 <= 0) BoxQuad(ctx, box, k.p4, k.c, k.d, k.b, cap, ScaleVec(n3, -1), withNormals, face, matrix);
}

void RegisterFlatSolidFaceGenerators() {
  RegisterFaceGenerator(TEntityType::polygon, TFaceVariant::plain, PolygonFaces);
  RegisterFaceGenerator(TEntityType::slab3d, TFaceVariant::plain, SlabFaces);
  RegisterFaceGenerator(TEntityType::slab3d, TFaceVariant::frontFace, SlabFrontFaces);
  RegisterFaceGenerator(TEntityType::skewbox, TFaceVariant::plain, SkewBoxFaces);
  RegisterFaceGenerator(TEntityType::skewbox, TFaceVariant::frontFace, SkewBoxFrontFaces);
}

}  // namespace kv
