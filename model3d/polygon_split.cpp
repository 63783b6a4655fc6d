/*
 * Cuts a polygon record with holes into hole-free faces by handing its rings to the solid kernel.
 * SplitPolygonIntoFaces copies the outline and the stored holes into rings, opens a kernel
 * polygon, adds the holes, has them removed and asks for the pieces. The kernel reports the pieces
 * through a callback, which appends a face record to the caller's vector. The kernel handle lives
 * from the successful initialisation to KernFreePolygon, so a failure in between must not return
 * early.
 */
#include "model3d/polygon_split.h"

#include <algorithm>
#include <cstdint>

#include "database/access/entity_access.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace {

struct TSplitRing {
  std::vector<TVec3> points;
  std::vector<std::uint8_t> flags;
};

// A stored count beyond the record's slots is read as the slots it has.
TSplitRing RingOf(const TEntityRecord& record) {
  const int n = std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
  TSplitRing ring;
  ring.points.assign(record.poly, record.poly + n);
  for (int i = 0; i < n; ++i) ring.flags.push_back(record.isln[i] ? 1 : 0);
  return ring;
}

struct TSplitSink {
  const TEntityRecord* polygon;
  std::vector<TEntityRecord>* faces;
};

// Pieces outside 3 to kMaxPolygonVertices points are skipped, which also keeps the writes to poly
// and isln within the record's slots.
extern "C" void SplitFaceTrampoline(kern::TWord count, const TVec3* points, const std::uint8_t* flags, void* context) {
  const TSplitSink& sink = *static_cast<const TSplitSink*>(context);
  if (count < 3 || count > kMaxPolygonVertices) return;
  // The copy keeps the polygon's attributes; the addresses are cleared so that a face neither
  // passes for the stored polygon nor leads to its holes.
  TEntityRecord face = *sink.polygon;
  SetNilAddress(face.addr);
  SetNilAddress(face.firstHole);
  SetNilAddress(face.lastHole);
  face.npnts = static_cast<std::int16_t>(count);
  for (int i = 0; i < count; ++i) {
    face.poly[i] = points[i];
    face.isln[i] = flags[i] != 0;
  }
  sink.faces->push_back(face);
}

}  // namespace

bool SplitPolygonIntoFaces(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces) {
  faces.clear();
  if (polygon.type != TEntityType::polygon) return false;
  const TSplitRing outline = RingOf(polygon);
  std::vector<TSplitRing> holes;
  ForEachHole(RecordStoreOf(polygon), polygon.firstHole, [&holes](const TEntityRecord& hole) {
    holes.push_back(RingOf(hole));
    return true;
  });
  // The kernel takes the point count of all rings together as one word, so a larger sum is refused
  // before the cast could cut it.
  std::size_t total = outline.points.size();
  for (const TSplitRing& hole : holes) total += hole.points.size();
  if (total > UINT16_MAX) return false;
  std::int32_t handle = 0;
  if (!KernInitPolygon(handle, static_cast<kern::TWord>(outline.points.size()), outline.points.data(),
                       outline.flags.data(), static_cast<kern::TWord>(holes.size()), static_cast<kern::TWord>(total)))
    return false;
  bool ok = true;
  for (const TSplitRing& hole : holes) {
    ok = ok && KernAddHoleToPolygon(handle, static_cast<kern::TWord>(hole.points.size()), hole.points.data(),
                                    hole.flags.data());
  }
  if (ok && !holes.empty()) ok = KernRemoveHoles(handle);
  TSplitSink sink{&polygon, &faces};
  if (ok) ok = KernDll().Triangulate(handle, kMaxPolygonVertices, &SplitFaceTrampoline, &sink) != 0;
  KernFreePolygon(handle);
  // Pieces may have arrived before the kernel failed; a failed split leaves none of them.
  if (!ok) faces.clear();
  return ok;
}

}  // namespace kv
