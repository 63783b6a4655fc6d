/*
 * Checks the solid operations and the parameter parser against results worked out by hand. Box and
 * Cylinder build closed meshes, whose volumes, areas and centres are compared with formulas; the
 * other tests cover refused solids, vertex merging and altered parameter text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drivers/vure/solid_booleans.h"
#include "drivers/vure/solid_mesh.h"
#include "drivers/vure/vure_parameters.h"

namespace kv::vure {
namespace {

// The bits of a corner's index choose its coordinates, bit 0 for x, bit 1 for y and bit 2 for z, a
// set bit taking hi. Corner 5 (binary 101) is high x, low y, high z.
TSolidMesh Box(TPoint lo, TPoint hi) {
  TSolidMesh m;
  for (int i = 0; i < 8; ++i)
    m.points.push_back({(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]});
  // With lo below hi, each face runs counter-clockwise seen from outside; a reversed list would
  // turn its normal inward.
  m.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  return m;
}

// A closed cylinder of n segments, radius r, height h, its axis on z.
TSolidMesh Cylinder(int n, double r, double h) {
  TSolidMesh m;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    // Bottom points get even indices and top points odd ones: step i owns 2i and 2i + 1.
    m.points.push_back({r * std::cos(a), r * std::sin(a), 0});
    m.points.push_back({r * std::cos(a), r * std::sin(a), h});
  }
  std::vector<std::size_t> bottom, top;
  for (int i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    m.faces.push_back({2 * std::size_t(i), 2 * j, 2 * j + 1, 2 * std::size_t(i) + 1});
    // The bottom runs backwards, from 2(n - 1) down to 0, so that its normal points down while the
    // top's points up.
    bottom.push_back(2 * std::size_t(n - 1 - i));
    top.push_back(2 * std::size_t(i) + 1);
  }
  m.faces.push_back(bottom);
  m.faces.push_back(top);
  return m;
}

TEST(VureBooleans, UnitCubesOffsetByHalf) {
  const TSolidMesh a = Box({0, 0, 0}, {1, 1, 1});
  const TSolidMesh b = Box({0.5, 0, 0}, {1.5, 1, 1});
  const struct {
    int operation;
    double volume;
  } cases[] = {{kOperationDifference, 0.5}, {kOperationIntersection, 0.5}, {kOperationUnion, 1.5}};
  for (const auto& c : cases) {
    TSolidMesh result;
    ASSERT_EQ(SolidBoolean(c.operation, a, b, result), kExitDone) << c.operation;
    TMeasures m;
    ASSERT_EQ(SolidMeasures(result, m), kExitDone);
    EXPECT_NEAR(m.volume, c.volume, 1e-6) << c.operation;
    for (const auto& face : result.faces) EXPECT_LE(face.size(), kMaxFaceCorners);
    // Coplanar triangles come back merged: the half cubes have six quadrilaterals.
    if (c.operation != kOperationUnion) EXPECT_EQ(result.faces.size(), 6u) << c.operation;
    // The written faces (fanned again) hold the same solid.
    const TMeasures written = MeshMeasures(result);
    EXPECT_NEAR(written.volume, c.volume, 1e-6) << c.operation;
    // Each result is a box L by 1 by 1, with volume L and area 4L + 2: for the union, 4 * 1.5 + 2
    // = 8.
    EXPECT_NEAR(written.area, 4 * c.volume + 2, 1e-6) << c.operation;
  }
}

TEST(VureBooleans, CylinderMeasuresEqualItsPolygon) {
  const int n = 64;
  const double r = 2, h = 3;
  TMeasures m;
  ASSERT_EQ(SolidMeasures(Cylinder(n, r, h), m), kExitDone);
  // The mesh is a 64-sided prism, so its base is 64 triangles, about 12.546 in all against the
  // circle's 12.566, a gap far above the tolerance.
  const double polygonArea = 0.5 * n * r * r * std::sin(2 * std::numbers::pi / n);
  const double side = 2 * r * std::sin(std::numbers::pi / n);
  EXPECT_NEAR(m.volume, polygonArea * h, 1e-5);
  EXPECT_NEAR(m.area, 2 * polygonArea + n * side * h, 1e-5);
  EXPECT_NEAR(m.centre[0], 0, 1e-5);
  EXPECT_NEAR(m.centre[1], 0, 1e-5);
  EXPECT_NEAR(m.centre[2], h / 2, 1e-5);
}

TEST(VureBooleans, OpenOrBrokenSolidsAreRefused) {
  TSolidMesh open = Box({0, 0, 0}, {1, 1, 1});
  // Box lists its high x side last, so this leaves a hole there.
  open.faces.pop_back();
  TMeasures m;
  EXPECT_EQ(SolidMeasures(open, m), kExitSolidA);
  TSolidMesh result;
  EXPECT_EQ(SolidBoolean(kOperationUnion, Box({0, 0, 0}, {1, 1, 1}), open, result), kExitSolidB);
  // Disjoint solids have no common part.
  EXPECT_EQ(SolidBoolean(kOperationIntersection, Box({0, 0, 0}, {1, 1, 1}), Box({3, 3, 3}, {4, 4, 4}), result),
            kExitEmpty);
}

TEST(VureMesh, MergeCloseVerticesJoinsNeighboursAndDropsDegenerateFaces) {
  TSolidMesh m;
  m.points = {{0, 0, 0}, {1e-7, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Points 0 and 1 lie 1e-7 apart, within the 1e-5 tolerance, and become one; the second face is
  // left with two distinct corners and is dropped.
  m.faces = {{0, 2, 3}, {0, 1, 2}};
  EXPECT_EQ(MergeCloseVertices(m, 1e-5), 1u);
  EXPECT_EQ(m.points.size(), 3u);
  ASSERT_EQ(m.faces.size(), 1u);
  EXPECT_EQ(LargestBoxSize(m), 1.0);
}

TEST(VureParameters, ReadsTheFourteenLines) {
  const std::string text =
      "/tmp/d.dwg\r\n96\r\n1\r\n128\r\n0\r\n1\r\n/tmp/r.LY6\r\n2\r\n0.1\r\n/tmp/w\r\n1\r\n5\r\n0.5\r\n12.5\r\n";
  TVureRequest r;
  ASSERT_EQ(ParseVureParameters(text, r), kExitDone);
  EXPECT_EQ(r.drawingFile, "/tmp/d.dwg");
  EXPECT_EQ(r.addressA, 96u | (1u << 16));
  EXPECT_EQ(r.addressB, 128u);
  EXPECT_EQ(r.operation, 1);
  EXPECT_EQ(r.resultFile, "/tmp/r.LY6");
  EXPECT_EQ(r.precision, 2);
  EXPECT_DOUBLE_EQ(r.chordLength, 0.1);
  EXPECT_EQ(r.epsilon, 5);
  EXPECT_DOUBLE_EQ(r.largestBox, 12.5);
  // A line short, and bad values line by line.
  EXPECT_EQ(ParseVureParameters(text.substr(0, text.rfind("12.5")), r), kExitParameterShort);
  const struct {
    const char* from;
    const char* to;
  } bad[] = {{"\r\n96\r\n", "\r\n65536\r\n"}, {"\r\n1\r\n/tmp/r", "\r\n4\r\n/tmp/r"}, {"\r\n2\r\n0.1", "\r\n5\r\n0.1"},
             {"0.1\r\n", "-0.1\r\n"},         {"\r\n5\r\n0.5", "\r\n6\r\n0.5"},       {"12.5", "nan"}};
  for (const auto& b : bad) {
    // A fresh copy keeps one line wrong at a time. Most patterns carry neighbouring text because
    // short values such as 1 recur and find takes the first match.
    std::string t = text;
    t.replace(t.find(b.from), std::string_view(b.from).size(), b.to);
    EXPECT_EQ(ParseVureParameters(t, r), kExitParameterValue) << b.to;
  }
  EXPECT_EQ(ReadVureParameters("/nonexistent/vure.par", r), kExitParameterMissing);
}

}  // namespace
}  // namespace kv::vure
