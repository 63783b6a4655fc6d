#pragma once
// What the probe tests share: a callback that records every reported point (as given, in the
// world through its matrix, and the context's xformDepth at the time), and a stand-in for the
// wall-dimension layout that serves fixed line distances and item records by address.
//
//   testing::TProbeRecord record;
//   ctx.targetData = &record;
//   ProbeEntity(ctx, entity, 1, testing::RecordProbePoint, IdentityMatrix);
//   EXPECT_EQ(record.points.size(), 2u);
#include <cstdint>
#include <map>
#include <vector>

#include "database/access/display_context.h"
#include "display/ports/wall_dimensions.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"
#include "geometry/vectors.h"

namespace kv::testing {

struct TProbeRecord {
  struct TPoint {
    TVec3 given;
    TVec3 world;
    std::int16_t xformDepth;
    std::int16_t mode;
  };
  std::vector<TPoint> points;

  std::vector<TVec3> World() const {
    std::vector<TVec3> world;
    for (const TPoint& p : points) world.push_back(p.world);
    return world;
  }
};

inline void RecordProbePoint(TDisplayContext& ctx, const TVec3& point, const TMat4& matrix, std::int16_t mode) {
  static_cast<TProbeRecord*>(ctx.targetData)
      ->points.push_back({point, TransformPoint(point, matrix), ctx.xformDepth, mode});
}

class TFakeWallDimLayout final : public TPortFake<TWallDimLayoutPort> {
 public:
  TWallDimLineDistances distances;
  std::map<std::uint32_t, TWallDimItem> items;  // by AddressKey

  TWallDimLineDistances WallDimLineDistances(const TDisplayContext&, const TEntityRecord&) override {
    return distances;
  }
  bool ReadWallDimItem(TWallDimItem& item, TEntityAddress address, TRecordStore&) override {
    const auto found = items.find(AddressKey(address));
    if (found == items.end()) return false;
    item = found->second;
    return true;
  }
};

}  // namespace kv::testing
