#pragma once
// Matrix comparison of the view tests: each element within a relative tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry/vectors.h"

namespace kv::testing {

inline constexpr float kViewTolerance = 1e-5f;

inline void ExpectMatrix(const TMat4& m, const TMat4& want, float tol = kViewTolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want.m[i], tol * std::max(1.0f, std::fabs(want.m[i]))) << i;
}

}  // namespace kv::testing
