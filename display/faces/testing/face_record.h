#pragma once
// A face callback that keeps what it is handed, for the face generators' tests.
#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "geometry/matrices.h"

namespace kv::testing {

struct TKeptFace {
  std::int16_t kind = 0, open = 0, n = 0;
  std::uint8_t closed = 0, side = 0;
  std::int16_t normals = 0;
  std::vector<TVec3> points;  // through the matrix handed over
  std::vector<bool> flags;
  std::vector<TVec3> normalVectors;  // as handed over, in the face's own frame
  std::vector<TVec3> local;          // the vertices in the face's own frame
  int Marked() const {
    int m = 0;
    for (bool f : flags) m += f ? 1 : 0;
    return m;
  }
};

inline std::vector<TKeptFace>& KeptFaces() {
  static std::vector<TKeptFace> faces;
  return faces;
}

inline void KeepFace(TDisplayContext&, const TEntityRecord& face, const TEntityRecord& normals, std::uint8_t closed,
                     std::uint8_t side, bool, const TMat4& matrix) {
  TKeptFace kept;
  kept.kind = face.user0;
  kept.open = face.user1;
  kept.n = face.npnts;
  kept.closed = closed;
  kept.side = side;
  kept.normals = normals.npnts;
  const int count = face.user0 == 0 && face.user1 == 1 ? face.npnts + 1 : face.npnts;
  for (int i = 0; i < count && i < kMaxPolygonVertices; ++i) {
    kept.points.push_back(TransformPoint(face.poly[i], matrix));
    kept.flags.push_back(face.isln[i]);
    kept.local.push_back(face.poly[i]);
  }
  for (int i = 0; i < normals.npnts && i < kMaxPolygonVertices; ++i) kept.normalVectors.push_back(normals.poly[i]);
  KeptFaces().push_back(kept);
}

}  // namespace kv::testing
