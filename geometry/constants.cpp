#include "geometry/constants.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace kv {
namespace {

bool Same(float computed, float stored) {
  return std::bit_cast<std::uint32_t>(computed) == std::bit_cast<std::uint32_t>(stored);
}

}  // namespace

bool InitGeometryConstants() {
  // Each derivation runs in double and is rounded once, as the stored values were. volatile
  // keeps the compiler from folding them at build time, which would check nothing.
  volatile double pi = Pi, two = Two, three = Three, half = Half, ten = Ten, eps = Epsilon,
                  mm = MmPerUnit;
  bool ok = true;
  ok &= Same(static_cast<float>(two * pi), TwoPi);
  ok &= Same(static_cast<float>(pi * half), HalfPi);
  ok &= Same(static_cast<float>(pi * three * half), ThreeHalfPi);
  ok &= Same(static_cast<float>(eps * eps), EpsilonSq);
  ok &= Same(static_cast<float>(std::sqrt(two)), Sqrt2);
  ok &= Same(static_cast<float>(std::sqrt(three)), Sqrt3);
  ok &= Same(static_cast<float>(std::log(ten)), Ln10);
  ok &= Same(static_cast<float>(1.0 / mm * 1000.0), UnitsPerMetre);
  return ok;
}

}  // namespace kv
