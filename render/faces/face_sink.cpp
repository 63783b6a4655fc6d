#include "render/faces/face_sink.h"

#include <algorithm>
#include <cmath>

#include "display/pipeline/clipping.h"
#include "geometry/matrices.h"

namespace kv {

namespace {

TFaceSink* gPublishedSink = nullptr;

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
};

TPublishedSinkPort gSinkPort;

}  // namespace

void InstallFaceSinkPort() { InstallPort<TFaceSinkPort>(&gSinkPort); }

TFaceSink* PublishedFaceSink() { return gPublishedSink; }
void PublishFaceSink(TFaceSink* sink) { gPublishedSink = sink; }

void FaceSinkCallback(TDisplayContext&, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t,
                      bool, const TMat4& matrix) {
  if (gPublishedSink != nullptr) gPublishedSink->Accept(face, matrix);
}

void TFaceSink::BeginFaceEntity(const TEntityRecord& entity, bool) {
  BeginFaces(entity);
  BeginEdges(entity);
}

void TFaceSink::FinishFaceEntity() {
  CheckFaceSinkOverflow();
  EndEdgeEntity();
}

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
  if (!pending.needed) return true;
  pending.needed = false;
  TFaceHeader header;
  header.first = pending.head;
  header.entity = pending.entity;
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

void TFaceSink::CheckFaceSinkOverflow() { StoreHeader(faces_, store_.run.faceHeaders, true); }

void TFaceSink::EndEdgeEntity() { StoreHeader(edges_, store_.run.lineHeaders, false); }

// A refused face, hole or line record stops the run as a break would; only a refused header or
// pending stretch is reported as a full store.
void TFaceSink::Refused() {
  store_.run.stop = true;
  store_.run.full = true;
}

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
    if (ClipToNearPlane(p1, p2, w1, settings_.nearDistance, w2) < 0 || w1 == 0 || w2 == 0) return;
    start = TVec3{static_cast<float>(p1.x / w1), static_cast<float>(p1.y / w1), static_cast<float>(p1.z / w1)};
    end = TVec3{static_cast<float>(p2.x / w2), static_cast<float>(p2.y / w2), static_cast<float>(p2.z / w2)};
  } else {
    start = TransformPoint(start, matrix);
    end = TransformPoint(end, matrix);
  }
  if (!SinkFinite(start) || !SinkFinite(end)) return;
  if (settings_.clip) {
    TVec3 min = settings_.tileMin, max = settings_.tileMax;
    if (!ClipSegmentToBox(start, end, min, false, max)) return;
  }
  if (!store_.StoreLineRecord(edges_.head, start, end)) {
    Refused();
    return;
  }
  ++store_.run.records;
  edges_.needed = true;
  Widen(edges_, TVec3{std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z)},
        TVec3{std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z)});
}

void TFaceSink::Accept(const TEntityRecord& polygon, const TMat4& matrix) {
  if (store_.run.stop) return;
  const int n = std::clamp<int>(polygon.npnts, 0, kMaxPolygonVertices);
  if (polygon.user0 == 0) {
    const bool open = polygon.user1 == 1;
    for (int i = 0; i < n && !store_.run.stop; ++i) {
      const int j = open ? i + 1 : (i + 1) % n;
      if (j >= kMaxPolygonVertices) break;
      StoreEdgeSegment(matrix, polygon.poly[i], polygon.poly[j]);
    }
    return;
  }
  TFaceProjection projection;
  projection.matrix = matrix;
  projection.perspective = settings_.perspective;
  projection.nearDistance = settings_.nearDistance;
  projection.flatness = settings_.flatness;
  if (!BuildFacePolygon(projection, work_, polygon)) return;
  if (settings_.clip && MissesTile(work_)) return;
  Widen(faces_, work_.min, work_.max);
  if (polygon.user0 == 2) {
    if (!store_.StoreHoleRecord(holes_, work_)) Refused();
    return;
  }
  if (!IsNilFaceAddress(holes_)) work_.convex = 0;
  if (!store_.StoreFaceRecord(faces_.head, work_, holes_)) {
    Refused();
    return;
  }
  faces_.needed = true;
  ++store_.run.records;
}

}  // namespace kv
