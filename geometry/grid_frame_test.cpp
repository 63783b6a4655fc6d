#include "geometry/grid_frame.h"

#include <gtest/gtest.h>

#include "geometry/matrices.h"

namespace kv {
namespace {

void ExpectNear(const TVec3& a, const TVec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(GridFrame, TheFrameTurnsThenMovesAndItsInverseUndoesIt) {
  TMat4 toWorld, toFrame;
  BuildPlaneRotation(TVec3{10, 0, 0}, 1.5707964f, toWorld, toFrame);
  ExpectNear(TransformPoint(TVec3{1, 0, 0}, toWorld), TVec3{10, 1, 0});
  ExpectNear(TransformPoint(TVec3{10, 1, 0}, toFrame), TVec3{1, 0, 0});
}

TEST(GridFrame, SnapsToTheNodesOfTheTurnedGrid) {
  TMat4 toWorld, toFrame;
  BuildPlaneRotation(TVec3{10, 0, 0}, 1.5707964f, toWorld, toFrame);
  // Frame x runs along world y: spacings 5 along world y, 2 along world -x, from (10, 0).
  ExpectNear(SnapToGridFrame(TVec3{9.2f, 6.9f, 0}, 5, 2, toFrame, toWorld), TVec3{10, 5, 0});
  ExpectNear(SnapToGridFrame(TVec3{8.9f, 7.6f, 0}, 5, 2, toFrame, toWorld), TVec3{8, 10, 0});
  // A spacing of zero leaves that coordinate where it is.
  ExpectNear(SnapToGridFrame(TVec3{9.2f, 6.9f, 0}, 0, 2, toFrame, toWorld), TVec3{10, 6.9f, 0});
}

}  // namespace
}  // namespace kv
