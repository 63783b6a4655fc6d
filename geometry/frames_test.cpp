/*
 * Checks the frame built from a normal and the decomposition that depends on it. Expected axes are
 * either written out or recomputed from the cross product, and placements are assembled from known
 * parts so that the decomposition must return those parts. Many basis comparisons use a tolerance
 * of 0.
 */
#include "geometry/frames.h"

#include <cmath>
#include <gtest/gtest.h>

#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

TEST(Frames, ArbitraryAxisBasis) {
  // The largest float under 1/64, to probe the switch right at its limit.
  const float below = std::nextafter(1.0f / 64, 0.0f);
  const struct {
    TVec3 w;
    TVec3 u, v;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  // world z as the auxiliary axis
  };
  for (const auto& c : cases) {
    TVec3 u, v, w;
    ArbitraryAxisBasis(c.w, u, v, w);
    EXPECT_THAT(u, VecNear(c.u, 0)) << c.w.z;
    EXPECT_THAT(v, VecNear(c.v, 0)) << c.w.z;
    EXPECT_EQ(w, c.w);
  }
  // The auxiliary axis is world y while x and y are both below 1/64, world z from 1/64 on:
  // u is then (z, 0, -x) or (-y, x, 0), normalised.
  const struct {
    float x, y;
    bool worldZ;
  } switches[] = {{0.015f, 0.001f, false}, {0.016f, 0.001f, true}, {below, below, false},
                  {1.0f / 64, 0.001f, true}, {0.001f, 1.0f / 64, true}, {0.001f, -below, false},
                  {0.001f, -1.0f / 64, true}};
  for (const auto& s : switches) {
    // z is derived from x and y so that the normal has unit length.
    const TVec3 n{s.x, s.y, std::sqrt(1 - s.x * s.x - s.y * s.y)};
    TVec3 u, v, w;
    ArbitraryAxisBasis(n, u, v, w);
    // These are the cross products of world z and of world y with n.
    const TVec3 expected = s.worldZ ? NormaliseVec({-n.y, n.x, 0}) : NormaliseVec({n.z, 0, -n.x});
    EXPECT_THAT(u, VecNear(expected, 0)) << s.x << " " << s.y;
    EXPECT_NEAR(DotVec(u, n), 0, 1e-7);
    EXPECT_NEAR(DotVec(v, n), 0, 1e-7);
    EXPECT_NEAR(DotVec(u, v), 0, 1e-7);
  }
}

TEST(Frames, MatrixFromBasisMapsLocalPoints) {
  // The frame's axes are (-1, 0, 0), (0, 1, 0) and (0, 0, -1), so local x and z change sign.
  const TMat4 m = ArbitraryAxisMatrix({0, 0, -1});
  EXPECT_THAT(TransformPoint({1, 2, 3}, m), VecNear(TVec3{-1, 2, -3}, 0));
  EXPECT_EQ(m.m[15], 1.0f);
  EXPECT_EQ(m.m[3], 0.0f);
}

TEST(Frames, DecomposePlacement) {
  // Scaled, then turned, then moved; in another order the offset would itself be scaled or turned.
  TMat4 turned = MakeScale(2, 2, 1);
  RotateMatrix(turned, 2, Pi / 6);
  TranslateMatrix(turned, 10, 20, 0);
  const struct {
    const char* name;
    TMat4 m;
    TVec3 normal, position;
    float angle;
    TVec3 scales;
  } cases[] = {
      {"identity", IdentityMatrix, {0, 0, 1}, {0, 0, 0}, 0, {1, 1, 1}},
      {"turned", turned, {0, 0, 1}, {10, 20, 0}, Pi / 6, {2, 2, 1}},
      {"mirrored in x", MakeScale(-1, 1, 1), {0, 0, -1}, {0, 0, 0}, 0, {1, 1, -1}},
  };
  for (const auto& c : cases) {
    TVec3 normal, position, scales;
    // A value no case expects, so an angle left unwritten would show.
    float angle = -9;
    DecomposePlacement(c.m, normal, position, angle, scales);
    EXPECT_THAT(normal, VecNear(c.normal, 1e-6f)) << c.name;
    EXPECT_THAT(position, VecNear(c.position, 1e-5f)) << c.name;
    EXPECT_NEAR(angle, c.angle, 1e-6) << c.name;
    EXPECT_THAT(scales, VecNear(c.scales, 1e-6f)) << c.name;
  }
}

// A placement built in the frame of a tilted normal decomposes into what built it.
TEST(Frames, DecomposeRebuildsATiltedPlacement) {
  const TVec3 n = MakeUnitVec(0.3f, -0.5f, 0.8f);
  TMat4 m = MakeScale(3, 1.5f, 2);
  RotateMatrix(m, 2, 0.4f);
  TranslateMatrix(m, 5, -7, 11);
  // The frame comes last, which makes (5, -7, 11) a position in the normal's frame and not in the
  // world. Scale, turn and move before it are therefore the values the decomposition must give
  // back.
  PostMulMatrix(m, ArbitraryAxisMatrix(n));
  TVec3 normal, position, scales;
  float angle;
  DecomposePlacement(m, normal, position, angle, scales);
  EXPECT_THAT(normal, VecNear(n, 1e-6f));
  EXPECT_THAT(position, VecNear(TVec3{5, -7, 11}, 1e-5f));
  EXPECT_NEAR(angle, 0.4f, 1e-6);
  EXPECT_THAT(scales, VecNear(TVec3{3, 1.5f, 2}, 1e-5f));
}

}  // namespace
}  // namespace kv
