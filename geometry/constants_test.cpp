/*
 * Pins the shared geometry constants to exact bit patterns, so a constant that moves by even one
 * bit fails here. One test compares the compile-time values with decimal text parsed at run time,
 * another reruns the derivations in the current floating-point environment, and the last checks
 * the zero vector and the identity matrix. The tests share no state and can run in any order.
 */
#include "geometry/constants.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

namespace kv {
namespace {

// Every shared constant is exactly the Single that stored drawings were computed with: the
// nine significant digits below name one Single each.
TEST(GeometryConstants, BitEqualToStoredValues) {
  const struct {
    const char* name;
    float value;
    // Kept as text so that the expected value comes from strtof, not from a second compiled
    // literal.
    const char* stored;
  } cases[] = {
      {"Zero", Zero, "0"},
      {"One", One, "1"},
      {"Two", Two, "2"},
      {"Three", Three, "3"},
      {"Four", Four, "4"},
      {"Ten", Ten, "10"},
      {"ThirtyTwo", ThirtyTwo, "32"},
      {"Half", Half, "0.5"},
      {"ThreeQuarters", ThreeQuarters, "0.75"},
      {"Hundred", Hundred, "100"},
      {"UnitsPerFoot", UnitsPerFoot, "384"},
      {"MmPerUnit", MmPerUnit, "0.793749988"},
      {"UnitsPerMetre", UnitsPerMetre, "1259.84253"},
      {"Ln10", Ln10, "2.30258512"},
      {"Epsilon", Epsilon, "9.99999997e-07"},
      {"EpsilonSq", EpsilonSq, "9.99999996e-13"},
      {"Pi", Pi, "3.14159274"},
      {"TwoPi", TwoPi, "6.28318548"},
      {"HalfPi", HalfPi, "1.57079637"},
      {"ThreeHalfPi", ThreeHalfPi, "4.71238899"},
      {"Sqrt2", Sqrt2, "1.41421354"},
      {"Sqrt3", Sqrt3, "1.73205078"},
      {"HugeSingle", HugeSingle, "1.70139997e+38"},
      {"LineStyleRatioA", LineStyleRatioA, "1.70000005"},
      {"LineStyleRatioB", LineStyleRatioB, "0.600000024"},
      {"LineStyleRatioC", LineStyleRatioC, "0.800000012"},
      {"IsoTiltAngle", IsoTiltAngle, "0.955316603"},
  };
  for (const auto& c : cases) {
    const float stored = std::strtof(c.stored, nullptr);
    // Comparing bits also tells 0 from -0, which float equality would accept.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value), std::bit_cast<std::uint32_t>(stored)) << c.name;
  }
}

TEST(GeometryConstants, DerivationsAtRunTimeGiveTheStoredValues) {
  // A single false stands for a mismatch in any derivation, without telling which.
  EXPECT_TRUE(InitGeometryConstants());
}

TEST(GeometryConstants, ZeroVecAndIdentity) {
  EXPECT_EQ(ZeroVec, (TVec3{0, 0, 0}));
  // The diagonal of the flat 4x4 array sits at 0, 5, 10 and 15, so i = 10 expects 1 and i = 12
  // expects 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(IdentityMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

}  // namespace
}  // namespace kv
