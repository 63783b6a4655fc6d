// The vector, matrix and crossing rows through assembled macros: what the macro receives is what
// the geometry gives, and a polygon count past the record's room stops the macro untouched.
#include "macro/builtins/vector_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/matrices.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/macro_modes.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace vector_rows_test {
namespace {

// The starts lie 100 bytes apart, so a 64-byte matrix of sixteen singles fits at each without
// touching the next. The crossing test also lays vectors from kD up to kD + 84, which end at 20396
// and stay below kOut.
constexpr std::int32_t kA = 20000, kB = 20100, kC = 20200, kD = 20300;  // vectors and matrices
// A vector takes 12 bytes, so a step of 16 keeps neighbouring outs from overlapping.
constexpr std::int32_t kOut = 21000;                                    // outs, 16 bytes apart
constexpr std::int32_t kPoly = 22000;                                   // a point polygon

// Nine significant digits are enough to bring a single back exactly from its text, which the
// bit-for-bit matrix comparisons rely on. M_PI / 2 becomes 1.57079633.
std::string N(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}
// Negative and too large addresses are passed through unchecked, because the tests of VM error 81
// need them to reach the row.
std::string Addr(std::int32_t a) { return "PUSH4 " + std::to_string(a) + "\n"; }
std::string Real(double v) { return "PUSH4R " + N(v) + "\n"; }
// The operand is a 16-bit integer, so a count must stay within -32768 to 32767; the largest used
// here is 1000.
std::string Int(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
std::string Bool(bool v) { return std::string("PUSH1 ") + (v ? "1" : "0") + "\n"; }
// Writes three singles, 12 bytes in all, with z at +8 even for points in the plane.
std::string Vec(std::int32_t at, double x, double y, double z = 0) {
  return ".org " + std::to_string(at) + "\n.real " + N(x) + ", " + N(y) + ", " + N(z) + "\n";
}
// The values land 4 bytes apart in list order, so three of them make one polygon point and sixteen
// a matrix. The list must not be empty, or the directive would have no operand.
std::string Reals(std::int32_t at, const std::vector<double>& values) {
  std::string s = ".org " + std::to_string(at) + "\n.real ";
  for (std::size_t i = 0; i < values.size(); ++i) s += (i ? ", " : "") + N(values[i]);
  return s + "\n";
}

// Each test writes its macro as assembler text, runs it and then looks at what is left: the memory
// through the readers below, the results on the stack through StackAt and Depth, which counts
// bytes.
class VectorRowsTest : public testing::VmFixture {
 protected:
  void SetUp() override { RegisterMacroModes(); }

  // Data, then the code from 30000 to a HALT.
  void RunMacro(const std::string& data, const std::string& code) {
    // The data comes first, each block with its own .org, and must end below 30000, where the code
    // starts. As the data is part of the program text, a row that changes its inputs in place does
    // not spoil the next run that passes the same data.
    Run(data + ".org 30000\nstart: " + code + "HALT\n.entry start\n.stack 40000");
  }
  float RealAt(std::int32_t at) const {
    float v = 0;
    VmReadReal(at, v);
    return v;
  }
  TVec3 VecAt(std::int32_t at) const { return {RealAt(at), RealAt(at + 4), RealAt(at + 8)}; }
  // Element i is read from byte 4 * i with no reordering, so the result can be compared by memcmp
  // with a matrix the geometry made.
  TMat4 MatAt(std::int32_t at) const {
    TMat4 m;
    for (int i = 0; i < 16; ++i) m.m[i] = RealAt(at + 4 * i);
    return m;
  }
};

// Off the z axis the elevation is the arc cosine of the distance in the plane over r: for (0, 3,
// 4) that is acos(3 / 5), about 0.927. On the axis r takes z with its sign, so (0, 0, -5) gives r
// = -5 and an elevation of 3 pi / 2.
TEST_F(VectorRowsTest, SphericalCoordinatesKeepTheAxisCaseMacrosKnow) {
  struct Case {
    double x, y, z, r, azimuth, elevation;
  } const cases[] = {
      {0, 0, -5, -5, 0, 4.712389},
      {0, 3, 4, 5, M_PI / 2, std::acos(0.6)},
      {3, 0, -4, 5, 0, std::acos(0.6)},  // the sign of z is not kept
      {3, 0, 4, 5, 0, std::acos(0.6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.x) + " " + N(c.y) + " " + N(c.z));
    RunMacro("", Real(c.x) + Real(c.y) + Real(c.z) + Addr(kOut) + Addr(kOut + 16) + Addr(kOut + 32) + "CALLA 92\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    // The three results go to the out addresses, so an empty stack shows that the row popped all
    // six parameters.
    EXPECT_EQ(Depth(), 0);
    EXPECT_NEAR(RealAt(kOut), c.r, 1e-5);
    EXPECT_NEAR(RealAt(kOut + 16), c.azimuth, 1e-6);
    EXPECT_NEAR(RealAt(kOut + 32), c.elevation, 1e-6);
  }
  // And back: cylindrical of (3, 4, 7) and its inverse.
  RunMacro("", Real(3) + Real(4) + Real(7) + Addr(kOut) + Addr(kOut + 4) + Addr(kOut + 8) + "CALLA 90\n" +
                   Real(5) + Real(std::atan2(4.0, 3.0)) + Real(7) + Addr(kOut + 16) + Addr(kOut + 20) +
                   Addr(kOut + 24) + "CALLA 91\n");
  EXPECT_NEAR(RealAt(kOut), 5, 1e-5);
  EXPECT_NEAR(RealAt(kOut + 4), std::atan2(4.0, 3.0), 1e-6);
  // z passes through the conversion unchanged, hence the exact comparison; the radius and the
  // angle are computed and need a tolerance.
  EXPECT_EQ(RealAt(kOut + 8), 7.0f);
  // The way back gives 5 cos(a) = 3 and 5 sin(a) = 4 for a = atan2(4, 3).
  EXPECT_NEAR(RealAt(kOut + 16), 3, 1e-5);
  EXPECT_NEAR(RealAt(kOut + 20), 4, 1e-5);
}

// The range is half open: a full turn comes back as 0, and 13 loses two turns to become about
// 0.434. Row 235 changes the angle in place, so kOut is both input and result.
TEST_F(VectorRowsTest, AnglesComeIntoOneTurn) {
  struct Case {
    double in, out;
  } const cases[] = {{-0.5, 6.2831855 - 0.5}, {6.2831855, 0}, {13, 13 - 2 * 6.2831855}, {1, 1}};
  for (const Case& c : cases) {
    RunMacro(Reals(kOut, {c.in}), Addr(kOut) + "CALLA 235\n");
    EXPECT_NEAR(RealAt(kOut), c.out, 2e-6) << c.in;
  }
  // So far from 0 that a turn no longer changes the single: the row still ends, inside a turn.
  RunMacro(Reals(kOut, {-3e30}), Addr(kOut) + "CALLA 235\n");
  // Near 3e30 neighbouring singles are about 3e23 apart, so adding one turn gives the same number
  // again. A row that only added turns until the angle was positive would never reach the HALT.
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_GE(RealAt(kOut), 0.0f);
  EXPECT_LT(RealAt(kOut), 6.2831855f);

  // An arc's angles: the start into [0, 2pi), the end past it.
  RunMacro(Reals(kOut, {-M_PI / 2, -M_PI}), Addr(kOut) + Addr(kOut + 4) + "CALLA 232\n");
  // The start -pi/2 becomes 3 pi / 2. The end -pi first becomes pi, which is still before the
  // start, so it takes one more turn to 3 pi.
  EXPECT_NEAR(RealAt(kOut), 3 * M_PI / 2, 1e-5);
  EXPECT_NEAR(RealAt(kOut + 4), 3 * M_PI, 1e-5);
}

TEST_F(VectorRowsTest, DistancesAndTurns) {
  const std::string data = Vec(kA, 0, 0) + Vec(kB, 10, 0) + Vec(kC, 5, 3, 9);
  // Arc of radius 10 from 0 to pi/2; a point on the circle outside the sweep measures to the
  // nearer end (0, 10): 200, not 0. Inside the sweep: (|p - c| - r)^2.
  RunMacro(data + Vec(kD, -10, 0), Addr(kA) + Real(0) + Real(M_PI / 2) + Real(10) + Addr(kD) + "CALLA 215\n");
  EXPECT_NEAR(StackAt<float>(0), 200, 1e-3);
  // The tiny y puts the point's angle just above 0, inside the sweep rather than on its edge. The
  // distance is then (12 - 10)^2 = 4.
  RunMacro(data + Vec(kD, 12, 0.0001), Addr(kA) + Real(0) + Real(M_PI / 2) + Real(10) + Addr(kD) + "CALLA 215\n");
  EXPECT_NEAR(StackAt<float>(0), 4, 1e-3);

  // With A = (0, 0), B = (10, 0) and C = (5, 3, 9), rows 94 and 95 give the squared distance 3^2
  // and leave out z. Row 110 gives the cross product 10 * 3 - 0 * 5 = 30, row 111 the dot product
  // 10 * 5 = 50, and row 112 counts z as well.
  struct Case {
    int row;
    double expected;
  } const cases[] = {{94, 9}, {95, 9}, {110, 30}, {111, 50}, {112, 25 + 9 + 81}};
  for (const Case& c : cases) {
    // The parameter order differs by row: 112 takes two points, 110 and 111 take A, B, C, while 94
    // and 95 want the measured point before the two ends of the line.
    if (c.row == 112) RunMacro(data, Addr(kA) + Addr(kC) + "CALLA 112\n");
    else if (c.row >= 110) RunMacro(data, Addr(kA) + Addr(kB) + Addr(kC) + "CALLA " + std::to_string(c.row) + "\n");
    else RunMacro(data, Addr(kC) + Addr(kA) + Addr(kB) + "CALLA " + std::to_string(c.row) + "\n");
    // The result is one single, 4 bytes; checking this first keeps StackAt from reading a value
    // that is not there.
    ASSERT_EQ(Depth(), 4) << c.row;
    EXPECT_NEAR(StackAt<float>(0), c.expected, 1e-4) << c.row;
  }
  // Beyond the segment's end the segment distance is to the end point.
  RunMacro(data + Vec(kD, 14, 3), Addr(kD) + Addr(kA) + Addr(kB) + "CALLA 95\n");
  // From (14, 3) to the end (10, 0) is 4^2 + 3^2 = 25, where the endless line would give 9.
  EXPECT_NEAR(StackAt<float>(0), 25, 1e-4);

  // Collinear with tolerance 0 is never true; a tolerance above the turn makes it so.
  for (const double tol : {0.0, 31.0}) {
    // The turn of these three points is 30, as in row 110, so 31 lies just above it.
    RunMacro(data, Addr(kA) + Addr(kB) + Addr(kC) + Real(tol) + "CALLA 236\n");
    EXPECT_EQ(StackAt<std::uint8_t>(0), tol > 0 ? 1 : 0);
  }
  // These points lie exactly on one line and their turn is 0, yet the answer stays false: the turn
  // must be strictly less than the tolerance.
  RunMacro(data + Vec(kD, 20, 0), Addr(kA) + Addr(kB) + Addr(kD) + Real(0) + "CALLA 236\n");
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
}

TEST_F(VectorRowsTest, VectorArithmetic) {
  const std::string data = Vec(kA, 1, 2, 3) + Vec(kB, 10, 20, 30);
  // The swap, row 234, has to come last, since the rows before it read A and B as they were laid
  // down. All calls share one stack, so a row that popped too little or too much would show in the
  // final depth.
  RunMacro(data, Addr(kA) + Addr(kB) + Addr(kOut) + "CALLA 114\n" + Addr(kA) + Addr(kB) + Addr(kOut + 16) +
                     "CALLA 115\n" + Addr(kA) + Real(-2) + Addr(kOut + 32) + "CALLA 116\n" + Addr(kA) + Addr(kB) +
                     Addr(kOut + 48) + "CALLA 233\n" + Addr(kOut + 64) + Real(7) + "CALLA 0\n" + Addr(kA) +
                     Addr(kB) + Addr(kC) + Addr(kOut + 80) + "CALLA 109\n" + Addr(kA) + Addr(kB) + "CALLA 234\n");
  EXPECT_EQ(Depth(), 0);
  // These comparisons can be exact because every expected component, including the halves of the
  // midpoint, is representable in a single.
  EXPECT_TRUE(VecAt(kOut) == (TVec3{11, 22, 33}));
  EXPECT_TRUE(VecAt(kOut + 16) == (TVec3{-9, -18, -27}));
  EXPECT_TRUE(VecAt(kOut + 32) == (TVec3{-2, -4, -6}));
  EXPECT_TRUE(VecAt(kOut + 48) == (TVec3{5.5f, 11, 16.5f}));
  EXPECT_TRUE(VecAt(kOut + 64) == (TVec3{7, 7, 7}));
  EXPECT_TRUE(VecAt(kA) == (TVec3{10, 20, 30}));  // swapped
  EXPECT_TRUE(VecAt(kB) == (TVec3{1, 2, 3}));
}

TEST_F(VectorRowsTest, MatricesAreTheGeometrysOwn) {
  // translation(1, 2, 3) . rotation(0.5 about z) . scaling about (4, 5, 6), built three ways.
  const std::string code = Addr(kA) + Real(1) + Real(2) + Real(3) + "CALLA 34\n" +  //
                           Addr(kB) + Real(0.5) + Int(2) + "CALLA 35\n" +            //
                           Addr(kA) + Addr(kB) + Addr(kC) + "CALLA 38\n" +           // C := A . B
                           Addr(kA) + Addr(kB) + "CALLA 37\n" +                      // A := A . B
                           Addr(kA) + Real(2) + Real(3) + Real(4) + Addr(kD) + "CALLA 63\n" +
                           Addr(kOut) + Addr(kA) + Addr(kOut + 16) + "CALLA 39\n";
  // kD holds the fixed point of the scaling and kOut the point to be transformed. In the code, row
  // 38 must write C before row 37 overwrites A with the same product.
  RunMacro(Vec(kD, 4, 5, 6) + Vec(kOut, 7, -1, 2), code);
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Depth(), 0);
  TMat4 expected = MakeTranslation(1, 2, 3), product;
  MulMatrix(expected, MakeRotation(2, 0.5f), product);
  // C is compared before the scaling below changes product; A went through the scaling row and is
  // compared after it.
  EXPECT_EQ(std::memcmp(MatAt(kC).m, product.m, 64), 0);
  ScaleMatrixAbout(product, TVec3{4, 5, 6}, 2, 3, 4);
  EXPECT_EQ(std::memcmp(MatAt(kA).m, product.m, 64), 0);
  const TVec3 q = TransformPoint(TVec3{7, -1, 2}, product);
  EXPECT_TRUE(VecAt(kOut + 16) == q);

  // Identity, transpose, the composing rows against their C++ twins.
  RunMacro(Vec(kD, 4, 5, 6), Addr(kA) + "CALLA 33\n" + Addr(kA) + Real(1) + Real(2) + Real(3) + "CALLA 60\n" +
                                 Addr(kA) + Real(0.3) + Int(0) + "CALLA 61\n" + Addr(kA) + Real(2) + Real(2) +
                                 Real(2) + "CALLA 62\n" + Addr(kA) + Real(0.2) + Int(1) + Addr(kD) + "CALLA 64\n" +
                                 Addr(kA) + "CALLA 65\n" + Addr(kB) + Real(2) + Real(3) + Real(4) + Addr(kD) +
                                 "CALLA 67\n" + Addr(kC) + Real(0.7) + Int(2) + Addr(kD) + "CALLA 68\n");
  // These calls repeat the rows applied to kA in the same order, which matters because matrix
  // products do not commute. The comparison is bit for bit, so the text 0.3 in the macro has to
  // become the same single as 0.3f here.
  TMat4 m;
  SetIdentity(m);
  TranslateMatrix(m, 1, 2, 3);
  RotateMatrix(m, 0, 0.3f);
  ScaleMatrix(m, 2, 2, 2);
  ComposeRotationAbout(m, TVec3{4, 5, 6}, 1, 0.2f);
  TransposeMatrix(m);
  EXPECT_EQ(std::memcmp(MatAt(kA).m, m.m, 64), 0);
  // Rows 67 and 68 build a whole matrix instead of composing onto one, so kB and kC need no
  // identity first.
  m = MakeScaleAbout(TVec3{4, 5, 6}, 2, 3, 4);
  EXPECT_EQ(std::memcmp(MatAt(kB).m, m.m, 64), 0);
  m = MakeRotationAbout(TVec3{4, 5, 6}, 2, 0.7f);
  EXPECT_EQ(std::memcmp(MatAt(kC).m, m.m, 64), 0);
}

TEST_F(VectorRowsTest, InvertWritesInverseAndDeterminantEvenWhenSingular) {
  std::vector<double> singular(16, 0.0);
  singular[0] = 1e-4;
  singular[5] = 1e-4;
  singular[10] = 1e-4;
  singular[15] = 1;  // determinant 1e-12 * ... below the limit
  std::vector<double> scale(16, 0.0);
  scale[0] = 2;
  scale[5] = 4;
  scale[10] = 1;
  scale[15] = 1;
  // The determinants are the products of the diagonals: 1e-4 cubed is 1e-12, and 2 * 4 * 1 * 1 is
  // 8.
  struct Case {
    const std::vector<double>* m;
    bool invertible;
    double det;
  } const cases[] = {{&singular, false, 1e-12}, {&scale, true, 8}};
  for (const Case& c : cases) {
    // The out variables hold rubbish first: they are written whatever the answer.
    RunMacro(Reals(kA, *c.m) + Reals(kB, std::vector<double>(16, 99.0)) + Reals(kOut, {99}),
             Addr(kA) + Addr(kB) + Addr(kOut) + "CALLA 66\n");
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), c.invertible ? 1 : 0);
    // The tolerance is relative, so the tiny determinant must really be written: a 0 in place of
    // 1e-12 would miss the allowed 1e-15.
    EXPECT_NEAR(RealAt(kOut), c.det, c.det * 1e-3);
    const TMat4 inv = MatAt(kB);
    if (c.invertible) {
      EXPECT_FLOAT_EQ(inv.m[0], 0.5f);
      EXPECT_FLOAT_EQ(inv.m[5], 0.25f);
    } else {
      // For a singular matrix only the overwriting of each element is required, not any particular
      // value.
      for (float v : inv.m) EXPECT_NE(v, 99.0f);
    }
  }
}

// The crossing rows: each case's count, its first point and whether the segment flag mattered.
TEST_F(VectorRowsTest, CrossingsOfLinesCirclesAndArcs) {
  // The vectors after kD follow at steps of 12 bytes: the origin at +12, a line at y = 5 from +24,
  // one at y = 20 from +48, and the centres (10, 0) and (20, 0) at +72 and +84.
  const std::string data = Vec(kA, 0, 0) + Vec(kB, 8, 0) + Vec(kC, -10, 0) + Vec(kD, 10, 0) + Vec(kD + 12, 0, 0) +
                           Vec(kD + 24, -10, 5) + Vec(kD + 36, 10, 5) + Vec(kD + 48, -10, 20) +
                           Vec(kD + 60, 10, 20) + Vec(kD + 72, 10, 0) + Vec(kD + 84, 20, 0);
  const std::string outs = Addr(kOut) + Addr(kOut + 16);
  const double halfPi = M_PI / 2;
  // Circles of radius 5 around (0, 0) and (8, 0) meet at (4, 3) and (4, -3). Seen from the second
  // centre these lie at about 143 and 217 degrees, so an arc from 90 to 180 degrees keeps only the
  // first and one from 90 to 270 keeps both.
  struct Case {
    const char* name;
    std::string code;
    int count;
    // One crossing that must be among the results; with two crossings it may stand in either out
    // variable.
    TVec3 first;
  } const cases[] = {
      {"line x circle", Addr(kA) + Real(5) + Addr(kC) + Addr(kD) + outs + Bool(false) + "CALLA 71\n", 2, {-5, 0, 0}},
      {"segment from the centre", Addr(kA) + Real(5) + Addr(kD + 12) + Addr(kD) + outs + Bool(true) + "CALLA 71\n", 1, {5, 0, 0}},
      {"tangent", Addr(kA) + Real(5) + Addr(kD + 24) + Addr(kD + 36) + outs + Bool(false) + "CALLA 71\n", 1, {0, 5, 0}},
      {"line past the circle", Addr(kA) + Real(5) + Addr(kD + 48) + Addr(kD + 60) + outs + Bool(false) + "CALLA 71\n", 0, {0, 0, 0}},
      {"line x arc", Addr(kA) + Real(5) + Real(0) + Real(halfPi) + Addr(kC) + Addr(kD) + outs + Bool(false) + "CALLA 70\n", 1, {5, 0, 0}},
      {"line x arc, both ends", Addr(kA) + Real(5) + Real(0) + Real(M_PI * 1.5) + Addr(kC) + Addr(kD) + outs + Bool(false) + "CALLA 70\n", 2, {-5, 0, 0}},
      {"segment short of the arc", Addr(kA) + Real(5) + Real(0) + Real(halfPi) + Addr(kC) + Addr(kD + 12) + outs + Bool(true) + "CALLA 70\n", 0, {0, 0, 0}},
      {"two circles", Addr(kA) + Addr(kB) + Real(5) + Real(5) + outs + "CALLA 156\n", 2, {4, 3, 0}},
      {"touching circles", Addr(kA) + Addr(kD + 72) + Real(5) + Real(5) + outs + "CALLA 156\n", 1, {5, 0, 0}},
      {"apart", Addr(kA) + Addr(kD + 84) + Real(5) + Real(5) + outs + "CALLA 156\n", 0, {0, 0, 0}},
      {"circle x arc", Addr(kA) + Addr(kB) + Real(5) + Real(5) + Real(halfPi) + Real(M_PI) + outs + "CALLA 157\n", 1, {4, 3, 0}},
      {"circle x arc, none", Addr(kA) + Addr(kB) + Real(5) + Real(5) + Real(-0.5) + Real(0.5) + outs + "CALLA 157\n", 0, {0, 0, 0}},
      {"arc x arc", Addr(kA) + Addr(kB) + Real(5) + Real(5) + Real(0) + Real(halfPi) + Real(halfPi) + Real(M_PI) + outs + "CALLA 158\n", 1, {4, 3, 0}},
      {"arc x arc, full", Addr(kA) + Addr(kB) + Real(5) + Real(5) + Real(0) + Real(2 * M_PI) + Real(halfPi) + Real(1.5 * M_PI) + outs + "CALLA 158\n", 2, {4, 3, 0}},
      {"arc x arc, apart", Addr(kA) + Addr(kB) + Real(5) + Real(5) + Real(M_PI) + Real(1.5 * M_PI) + Real(halfPi) + Real(M_PI) + outs + "CALLA 158\n", 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 99s replace the previous case's crossings, so a row that wrote nothing cannot pass on
    // leftovers.
    RunMacro(data + Vec(kOut, 99, 99) + Vec(kOut + 16, 99, 99), c.code);
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(StackAt<std::int16_t>(0), c.count);
    if (c.count > 0) {
      const TVec3 s1 = VecAt(kOut), s2 = VecAt(kOut + 16);
      const bool firstMatches = std::hypot(s1.x - c.first.x, s1.y - c.first.y) < 1e-3;
      // The second out variable counts only when two crossings were reported; with one, its
      // contents are not looked at.
      const bool secondMatches = c.count == 2 && std::hypot(s2.x - c.first.x, s2.y - c.first.y) < 1e-3;
      EXPECT_TRUE(firstMatches || secondMatches) << s1.x << " " << s1.y << " / " << s2.x << " " << s2.y;
    }
  }

  // Two lines: the diagonals cross at (5, 5); a short piece of one reaches the crossing only as a line.
  const std::string lines = Vec(kA, 0, 0) + Vec(kB, 10, 10) + Vec(kC, 0, 10) + Vec(kD, 10, 0) + Vec(kD + 12, 1, 1);
  for (const bool segments : {false, true}) {
    // Both diagonals reach (5, 5) themselves, so the segment flag must make no difference here.
    RunMacro(lines, Addr(kA) + Addr(kB) + Addr(kC) + Addr(kD) + Addr(kOut) + Bool(segments) + "CALLA 69\n");
    EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
    EXPECT_NEAR(RealAt(kOut), 5, 1e-4);
    EXPECT_NEAR(RealAt(kOut + 4), 5, 1e-4);
    // The piece from (0, 0) to (1, 1) stops short of (5, 5), so it crosses only when taken as an
    // endless line.
    RunMacro(lines, Addr(kA) + Addr(kD + 12) + Addr(kC) + Addr(kD) + Addr(kOut) + Bool(segments) + "CALLA 69\n");
    EXPECT_EQ(StackAt<std::uint8_t>(0), segments ? 0 : 1) << segments;
  }
}

// The segment runs at y = 5 from x = -5 to 15 through a box from 0 to 10, so clipping in the plane
// moves its ends to x = 0 and x = 10. Its z of 50 lies above the box, so with the 3D flag nothing
// is left and the answer is 0.
TEST_F(VectorRowsTest, ClipSegmentWritesBothEndsBack) {
  const std::string data = Vec(kA, -5, 5, 50) + Vec(kB, 15, 5, 50) + Vec(kC, 0, 0, 0) + Vec(kD, 10, 10, 10);
  for (const bool use3D : {false, true}) {
    RunMacro(data, Addr(kA) + Addr(kB) + Addr(kC) + Addr(kD) + Bool(use3D) + "CALLA 218\n");
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), use3D ? 0 : 1) << use3D;
    if (!use3D) {
      EXPECT_NEAR(RealAt(kA), 0, 1e-4);
      EXPECT_NEAR(RealAt(kB), 10, 1e-4);
    }
  }
}

// A clockwise square normalised, then the fence test against the bounds the row gave.
TEST_F(VectorRowsTest, PolygonNormaliseThenPointInFence) {
  const std::string square = Reals(kPoly, {10, 0, 0, 0, 0, 0, 0, 10, 0, 10, 10, 0}) +  // clockwise from (10, 0)
                             Reals(kPoly + 48, {77, 77, 77}) +                         // a fifth point, unused
                             Vec(kA, 5, 5) + Vec(kB, 15, 5);
  const std::string normalise = Addr(kPoly) + Int(4) + Addr(kOut) + Addr(kOut + 16) + "CALLA 169\n";
  // Normalising comes first in the same macro, because both fence tests read the bounds it writes
  // to kOut and kOut + 16.
  RunMacro(square, normalise + Addr(kA) + Addr(kPoly) + Int(4) + Addr(kOut) + Addr(kOut + 16) + "CALLA 170\n" +
                       Addr(kB) + Addr(kPoly) + Int(4) + Addr(kOut) + Addr(kOut + 16) + "CALLA 170\n");
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  // Two 16-bit answers remain, the first call's at offset 0 and the second's at offset 2.
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::int16_t>(0), 1);   // (5, 5) inside
  EXPECT_EQ(StackAt<std::int16_t>(2), -1);  // (15, 5) outside
  // (0, 0) and (10, 0) are equally low, and the one with the smaller x becomes the start. The
  // order is then (0, 0), (10, 0), (10, 10), (0, 10).
  EXPECT_TRUE(VecAt(kPoly) == (TVec3{0, 0, 0}));  // counter-clockwise from the lowest point
  EXPECT_TRUE(VecAt(kPoly + 12) == (TVec3{10, 0, 0}));
  EXPECT_TRUE(VecAt(kPoly + 36) == (TVec3{0, 10, 0}));
  EXPECT_TRUE(VecAt(kPoly + 48) == (TVec3{77, 77, 77}));  // past the count: as the macro left it
  EXPECT_TRUE(VecAt(kOut) == (TVec3{0, 0, 0}));
  EXPECT_TRUE(VecAt(kOut + 16) == (TVec3{10, 10, 0}));

  // A count the 36-point record cannot hold stops the macro with 80, the polygon untouched.
  for (const int count : {37, 0, -1, 1000}) {
    SCOPED_TRACE(count);
    RunMacro(square, Addr(kPoly) + Int(count) + Addr(kOut) + Addr(kOut + 16) + "CALLA 169\n");
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{80} 0");
    // A normalised polygon would start with (0, 0), so finding (10, 0) shows that the stop came
    // before any point was written.
    EXPECT_TRUE(VecAt(kPoly) == (TVec3{10, 0, 0}));
    EXPECT_TRUE(VecAt(kPoly + 48) == (TVec3{77, 77, 77}));
    RunMacro(square, Addr(kA) + Addr(kPoly) + Int(count) + Addr(kOut) + Addr(kOut + 16) + "CALLA 170\n");
    EXPECT_EQ(Sys().vm.state, kVmEnded);
    EXPECT_EQ(LastInfo(), "{80} 0");
  }
  // A polygon reaching past the end of the macro's memory: 81, nothing written.
  RunMacro(square, Addr(kVmSpaceSize - 100) + Int(3) + Addr(kOut) + Addr(kOut + 16) + "CALLA 169\n");
  // The start address is inside the memory, and three points of 12 bytes would end 64 bytes before
  // its limit. The stop expected here therefore depends on the row reaching for more than the
  // counted points.
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(LastInfo(), "{81} 0");
}

// kVmSpaceSize is the first address past the end, and a 64-byte matrix placed 32 bytes before it
// would stick out by half. In the vector write case both inputs are readable, so only the out
// address can cause the stop.
TEST_F(VectorRowsTest, AnAddressOutsideTheMemoryStopsTheMacro) {
  const struct {
    const char* name;
    std::string code;
  } cases[] = {
      {"vector read", Addr(kVmSpaceSize) + Addr(kA) + Addr(kOut) + "CALLA 114\n"},
      {"vector write", Addr(kA) + Addr(kA) + Addr(-4) + "CALLA 114\n"},
      {"matrix write", Addr(kVmSpaceSize - 32) + "CALLA 33\n"},
      {"angle", Addr(-1) + "CALLA 235\n"},
  };
  for (const auto& c : cases) {
    RunMacro(Vec(kA, 1, 2, 3), c.code);
    // kVmEnded tells a macro stopped by an error from one that reached its HALT, which ends in
    // kVmHalted.
    EXPECT_EQ(Sys().vm.state, kVmEnded) << c.name;
    EXPECT_EQ(LastInfo(), "{81} 0") << c.name;
  }
}

}  // namespace
}  // namespace vector_rows_test
}  // namespace kv
