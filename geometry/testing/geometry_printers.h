/*
 * Prints vectors and matrices through overloads that GoogleTest finds by argument-dependent
 * lookup, so they must stay in the namespace of the types, and matches them component by component
 * within an inclusive absolute tolerance.
 */
#pragma once
// Readable failure output and tolerant comparisons of vectors and matrices in the geometry tests.
#include <cmath>
#include <gmock/gmock.h>
#include <ostream>

#include "geometry/vectors.h"

namespace kv {

inline void PrintTo(const TVec3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const TVec4& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

inline void PrintTo(const TMat4& m, std::ostream* os) {
  for (int r = 0; r < 4; ++r)
    *os << (r ? " / " : "[") << m.m[4 * r] << ", " << m.m[4 * r + 1] << ", " << m.m[4 * r + 2]
        << ", " << m.m[4 * r + 3];
  *os << "]";
}

namespace testing {

MATCHER_P2(VecNear, expected, tol, "") {
  const TVec3& e = expected;
  return std::fabs(arg.x - e.x) <= tol && std::fabs(arg.y - e.y) <= tol &&
         std::fabs(arg.z - e.z) <= tol;
}

MATCHER_P2(MatNear, expected, tol, "") {
  // The negated comparison makes a NaN element fail the match; testing for a difference above tol
  // would let it through.
  for (int i = 0; i < 16; ++i)
    if (!(std::fabs(arg.m[i] - expected.m[i]) <= tol)) return false;
  return true;
}

}  // namespace testing
}  // namespace kv
