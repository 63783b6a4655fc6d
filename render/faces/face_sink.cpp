/*
 * Takes the polygons the face generators announce and puts them as face, hole and line records
 * into the face store. Generators reach the published sink through a port and a callback.
 * Beginning an entity resets its pending stretches, Accept adds records and widens their bounds,
 * and finishing writes one header for each stretch that received a record. A face is cut by the
 * section box in model coordinates, projected by BuildFacePolygon and tested against the tile, in
 * that order. Once the store refuses something, the run's stop mark makes Accept ignore what
 * follows.
 */
#include "render/faces/face_sink.h"

#include <algorithm>
#include <cmath>

#include "display/pipeline/clipping.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

// Not owned. While it is null, announcements and polygons are dropped, so a sink must stay alive
// for as long as it is published.
TFaceSink* gPublishedSink = nullptr;

// Block in the low 16 bits, offset in the high ones: block 3, offset 2 gives 0x00020003 = 131075.
// The step through 16 unsigned bits keeps a negative block from spreading its sign over the
// offset.
std::int32_t SinkLayerWord(const TEntityAddress& a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.offset)) << 16));
}

bool SinkFinite(const TVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The port's face: the face generators' announcements go to the sink of the running driver.
class TPublishedSinkPort final : public TFaceSinkPort {
 public:
  void BeginFaceEntity(const TEntityRecord& entity, bool extruded) override {
    if (gPublishedSink != nullptr) gPublishedSink->BeginFaceEntity(entity, extruded);
  }
  void FinishFaceEntity() override {
    if (gPublishedSink != nullptr) gPublishedSink->FinishFaceEntity();
  }
  void ClearHoleList() override {
    if (gPublishedSink != nullptr) gPublishedSink->ClearHoleList();
  }
  void BeginEdgeEntity(const TEntityRecord& entity) override {
    if (gPublishedSink != nullptr) gPublishedSink->BeginEdges(entity);
  }
  void EndEdgeEntity() override {
    if (gPublishedSink != nullptr) gPublishedSink->EndEdgeEntity();
  }
};

TPublishedSinkPort gSinkPort;

// The caller passes ends on different sides of the plane, so the divisor is not zero. From 0 to 10
// with value 4, u is 0.4. The cut coordinate is then set to the value itself, so that rounding
// cannot leave the point just outside.
TVec3 SinkAtPlane(const TVec3& a, const TVec3& b, int axis, double value) {
  const double av = axis == 0 ? a.x : axis == 1 ? a.y : a.z;
  const double bv = axis == 0 ? b.x : axis == 1 ? b.y : b.z;
  const double u = (value - av) / (bv - av);
  TVec3 p{static_cast<float>(a.x + (double{b.x} - a.x) * u), static_cast<float>(a.y + (double{b.y} - a.y) * u),
          static_cast<float>(a.z + (double{b.z} - a.z) * u)};
  (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = static_cast<float>(value);
  return p;
}

double SinkAxis(const TVec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

// Cuts the polygon in place against the six box planes in turn, each working on the result of the
// one before. Returns false when fewer than 3 points are left or a plane would need more than 36;
// the arrays are then of no use.
bool ClipPolygonToSectionBox(TVec3* points, bool* flags, int& n, const TVec3& min, const TVec3& max) {
  TVec3 in[kFaceMaxVertices];
  bool inFlags[kFaceMaxVertices];
  for (int side = 0; side < 6 && n >= 3; ++side) {
    // Sides 0 and 1 are the low and high x planes, 2 and 3 those of y, 4 and 5 those of z.
    const int axis = side / 2;
    const bool low = side % 2 == 0;
    const double value = SinkAxis(low ? min : max, axis);
    auto inside = [&](const TVec3& v) { return low ? SinkAxis(v, axis) >= value : SinkAxis(v, axis) <= value; };
    std::copy(points, points + n, in);
    std::copy(flags, flags + n, inFlags);
    int count = 0;
    auto emit = [&](const TVec3& v, bool flag) {
      if (count == kFaceMaxVertices) return false;
      points[count] = v;
      flags[count] = flag;
      ++count;
      return true;
    };
    for (int i = 0; i < n; ++i) {
      const TVec3& a = in[i];
      const TVec3& b = in[(i + 1) % n];
      const bool ai = inside(a), bi = inside(b);
      if (ai && !emit(a, inFlags[i])) return false;
      // Where the outline leaves the box, the cut point starts a new edge along the box plane,
      // which is marked seen. Where it comes back, the cut point starts the rest of edge i and
      // keeps that edge's flag. A square from 0 to 10 cut at x = 6 gets (6, 0) in the first way
      // and (6, 10) in the second.
      if (ai != bi && !emit(SinkAtPlane(a, b, axis, value), ai ? true : inFlags[i])) return false;
    }
    n = count;
  }
  return n >= 3;
}

void InstallFaceSinkPort() { InstallPort<TFaceSinkPort>(&gSinkPort); }

TFaceSink* PublishedFaceSink() { return gPublishedSink; }
void PublishFaceSink(TFaceSink* sink) { gPublishedSink = sink; }

void FaceSinkCallback(TDisplayContext&, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                      bool, const TMat4& matrix) {
  if (gPublishedSink != nullptr) gPublishedSink->Accept(face, matrix);
}

// Opens both stretches, because Accept sorts the entity's polygons into faces and edge lines by
// user0.
void TFaceSink::BeginFaceEntity(const TEntityRecord& entity, bool) {
  BeginFaces(entity);
  BeginEdges(entity);
}

void TFaceSink::FinishFaceEntity() {
  CheckFaceSinkOverflow();
  EndEdgeEntity();
}

// Replaces the pending stretch, so the previous entity must be finished first or its header is
// lost. The hole list is emptied too, lest old holes go to this entity's faces.
void TFaceSink::BeginFaces(const TEntityRecord& entity) {
  faces_ = TPending{};
  faces_.entity = entity.addr;
  faces_.layer = SinkLayerWord(entity.layer);
  holes_ = NilAddress();
}

void TFaceSink::BeginEdges(const TEntityRecord& entity) {
  edges_ = TPending{};
  edges_.entity = entity.addr;
  edges_.layer = SinkLayerWord(entity.layer);
}

void TFaceSink::Widen(TPending& pending, const TVec3& min, const TVec3& max) {
  // The first box is taken as it is; there are no earlier bounds to compare with.
  if (pending.empty) {
    pending.min = min;
    pending.max = max;
    pending.empty = false;
    return;
  }
  pending.min = TVec3{std::min(pending.min.x, min.x), std::min(pending.min.y, min.y), std::min(pending.min.z, min.z)};
  pending.max = TVec3{std::max(pending.max.x, max.x), std::max(pending.max.y, max.y), std::max(pending.max.z, max.z)};
}

bool TFaceSink::StoreHeader(TPending& pending, TEntityAddress& list, bool negateLayer) {
  // A stretch without records needs no header and counts as success. Clearing the mark before
  // storing keeps a second finish from writing the same header again.
  if (!pending.needed) return true;
  pending.needed = false;
  TFaceHeader header;
  header.first = pending.head;
  header.entity = pending.entity;
  // Face headers carry the layer word negated, line headers as it is: 131075 becomes -131075 for
  // faces.
  header.layer = negateLayer ? -pending.layer : pending.layer;
  header.minX = pending.min.x;
  header.minY = pending.min.y;
  header.maxX = pending.max.x;
  header.maxY = pending.max.y;
  if (store_.StoreEntityHeader(list, header)) return true;
  store_.run.full = true;
  store_.run.stop = true;
  return false;
}

// Writes the pending face header; FinishFaceEntity calls it before the edge lines get theirs.
void TFaceSink::CheckFaceSinkOverflow() { StoreHeader(faces_, store_.run.faceHeaders, true); }

void TFaceSink::EndEdgeEntity() { StoreHeader(edges_, store_.run.lineHeaders, false); }

// A refused face, hole or line record stops the run as a break would; only a refused header or
// pending stretch is reported as a full store.
void TFaceSink::Refused() {
  store_.run.stop = true;
  store_.run.full = true;
}

// Compares x and y only. A face that merely touches the tile's border counts as missing it.
bool TFaceSink::MissesTile(const TFacePolygon& polygon) const {
  return polygon.min.x >= settings_.tileMax.x || polygon.min.y >= settings_.tileMax.y ||
         polygon.max.x <= settings_.tileMin.x || polygon.max.y <= settings_.tileMin.y;
}

void TFaceSink::StoreEdgeSegment(const TMat4& matrix, TVec3 start, TVec3 end) {
  if (settings_.perspective) {
    const TVec4 a = TransformVec4(start, 1.0f, matrix);
    const TVec4 b = TransformVec4(end, 1.0f, matrix);
    TVec3 p1{a.x, a.y, a.z}, p2{b.x, b.y, b.z};
    double w1 = a.w, w2 = b.w;
    // The cut must come before the division by w, since a point behind the eye would be projected
    // to a false place.
    if (ClipToNearPlane(p1, p2, w1, settings_.nearDistance, w2) < 0 || w1 == 0 || w2 == 0) return;
    start = TVec3{static_cast<float>(p1.x / w1), static_cast<float>(p1.y / w1), static_cast<float>(p1.z / w1)};
    end = TVec3{static_cast<float>(p2.x / w2), static_cast<float>(p2.y / w2), static_cast<float>(p2.z / w2)};
  } else {
    start = TransformPoint(start, matrix);
    end = TransformPoint(end, matrix);
  }
  if (!SinkFinite(start) || !SinkFinite(end)) return;
  // Edge lines are really cut at the tile, while faces that reach into it are stored whole.
  if (settings_.clip) {
    TVec3 min = settings_.tileMin, max = settings_.tileMax;
    if (!ClipSegmentToBox(start, end, min, false, max)) return;
  }
  if (!store_.StoreLineRecord(edges_.head, start, end)) {
    Refused();
    return;
  }
  ++store_.run.records;
  // Set only after a record is stored, so a segment that was clipped away does not cause a header.
  edges_.needed = true;
  Widen(edges_, TVec3{std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)},
        TVec3{std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)});
}

// Takes the segment back to model coordinates, where the section box lies, and goes on with the
// view matrix alone, as the entity's own matrix is already applied.
void TFaceSink::StoreSectionedSegment(const TMat4& toModel, TVec3 start, TVec3 end) {
  start = TransformPoint(start, toModel);
  end = TransformPoint(end, toModel);
  if (!SinkFinite(start) || !SinkFinite(end)) return;
  if (!ClipSegmentToBox(start, end, settings_.boxMin, true, settings_.boxMax)) return;
  StoreEdgeSegment(settings_.viewMatrix, start, end);
}

// Gives a polygon and the matrix that belongs to it, which must be used together. Wholly inside
// the box, these are the given ones; across its border, they are the cut points in model
// coordinates with the view matrix. False means that nothing is left to draw.
bool TFaceSink::SectionBoxFilter(const TEntityRecord& polygon, const TMat4& matrix, TEntityRecord& cut,
                                 TMat4& onward) {
  const int n = polygon.npnts;
  if (n < 3 || n > kFaceMaxVertices) return false;
  TMat4 toModel;
  MulMatrix(matrix, settings_.viewInverse, toModel);
  TVec3 points[kFaceMaxVertices];
  bool flags[kFaceMaxVertices];
  TVec3 lo{}, hi{};
  for (int i = 0; i < n; ++i) {
    points[i] = TransformPoint(polygon.poly[i], toModel);
    flags[i] = polygon.isln[i];
    if (!SinkFinite(points[i])) return false;
    lo = i == 0 ? points[i] : TVec3{std::min(lo.x, points[i].x), std::min(lo.y, points[i].y), std::min(lo.z, points[i].z)};
    hi = i == 0 ? points[i] : TVec3{std::max(hi.x, points[i].x), std::max(hi.y, points[i].y), std::max(hi.z, points[i].z)};
  }
  const TVec3& bmin = settings_.boxMin;
  const TVec3& bmax = settings_.boxMax;
  if (hi.x < bmin.x || lo.x > bmax.x || hi.y < bmin.y || lo.y > bmax.y || hi.z < bmin.z || lo.z > bmax.z) return false;
  if (lo.x >= bmin.x && hi.x <= bmax.x && lo.y >= bmin.y && hi.y <= bmax.y && lo.z >= bmin.z && hi.z <= bmax.z) {
    cut = polygon;
    onward = matrix;
    return true;
  }
  int count = n;
  if (!ClipPolygonToSectionBox(points, flags, count, bmin, bmax)) return false;
  // The copy keeps the entity's address and marks; the loop then overwrites all points and flags,
  // so that none of the uncut outline remains behind the new count.
  cut = polygon;
  cut.npnts = static_cast<std::int16_t>(count);
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    cut.poly[i] = i < count ? points[i] : TVec3{0, 0, 0};
    cut.isln[i] = i < count && flags[i];
  }
  onward = settings_.viewMatrix;
  return true;
}

void TFaceSink::Accept(const TEntityRecord& polygon, const TMat4& matrix) {
  if (store_.run.stop) return;
  const int n = std::clamp<int>(polygon.npnts, 0, kMaxPolygonVertices);
  if (polygon.user0 == 0) {
    const bool open = polygon.user1 == 1;
    TMat4 toModel;
    if (settings_.sectionBox) MulMatrix(matrix, settings_.viewInverse, toModel);
    for (int i = 0; i < n && !store_.run.stop; ++i) {
      const int j = open ? i + 1 : (i + 1) % n;
      // An open chain reads one point past its count, which must not run beyond the array.
      if (j >= kMaxPolygonVertices) break;
      if (settings_.sectionBox) StoreSectionedSegment(toModel, polygon.poly[i], polygon.poly[j]);
      else StoreEdgeSegment(matrix, polygon.poly[i], polygon.poly[j]);
    }
    return;
  }
  TEntityRecord sectioned;
  TMat4 onward = matrix;
  const TEntityRecord* given = &polygon;
  if (settings_.sectionBox) {
    if (!SectionBoxFilter(polygon, matrix, sectioned, onward)) return;
    given = &sectioned;
  }
  TFaceProjection projection;
  projection.matrix = onward;
  projection.perspective = settings_.perspective;
  projection.nearDistance = settings_.nearDistance;
  projection.flatness = settings_.flatness;
  // A polygon that cannot be prepared is skipped without stopping the run.
  if (!BuildFacePolygon(projection, work_, *given)) return;
  if (settings_.clip && MissesTile(work_)) return;
  Widen(faces_, work_.min, work_.max);
  // Holes gather in holes_, which is handed over with the next face, so they must come before it.
  // They widen the face bounds but do not by themselves call for a header.
  if (polygon.user0 == 2) {
    if (!store_.StoreHoleRecord(holes_, work_)) Refused();
    return;
  }
  // With holes in it, a face is no longer convex, whatever its outline.
  if (!IsNilFaceAddress(holes_)) work_.convex = 0;
  if (!store_.StoreFaceRecord(faces_.head, work_, holes_)) {
    Refused();
    return;
  }
  faces_.needed = true;
  ++store_.run.records;
}

}  // namespace kv
