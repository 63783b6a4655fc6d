#include "dxf/export/mesh_lists.h"

#include <gtest/gtest.h>

#include <random>

namespace kv {
namespace {

TEST(MeshLists, SharingFindsTheFirstVertexWithinTheDistance) {
  TMeshLists lists;
  EXPECT_EQ(AddMeshVertex({0, 0, 0}, true, lists), -1);  // closed
  EXPECT_FALSE(AddMeshFace(TMeshFace{3, {0, 0, 0, 0}}, lists));
  OpenMeshLists(lists);
  EXPECT_EQ(AddMeshVertex({5, 5, 5}, true, lists), 0);
  EXPECT_EQ(AddMeshVertex({5, 5, 5}, true, lists), 0);
  EXPECT_EQ(lists.vertices.size(), 1u);
  struct Case {
    TVec3 point;
    std::int32_t index;
  } cases[] = {
      {{5.03f, 5, 5}, 0},     // 0.0009 apart: shared
      {{5.04f, 5, 5}, 1},     // 0.0016 apart: a vertex of its own
      {{5.02f, 5, 5}, 0},     // near both: the first one
      {{5.06f, 5, 5}, 1},     // across a cell border from the first, near the second
      {{-0.01f, 0, 0}, 2},    // negative cells
      {{0.01f, 0, 0}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(AddMeshVertex(c.point, true, lists), c.index) << c.point.x;
  // Without sharing every point is new.
  EXPECT_EQ(AddMeshVertex({5, 5, 5}, false, lists), 3);
  EXPECT_TRUE(AddMeshFace(TMeshFace{4, {0, 1, 2, 3}}, lists));
  EXPECT_FALSE(AddMeshFace(TMeshFace{5, {}}, lists));
  EXPECT_EQ(lists.faces.size(), 1u);
  CloseMeshLists(lists);
  EXPECT_EQ(AddMeshVertex({0, 0, 0}, true, lists), -1);
  EXPECT_TRUE(lists.vertices.empty());
}

// The grid gives the answer of a search from the first vertex, far from the origin too.
TEST(MeshLists, TheGridAnswersAsTheLinearSearch) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> near(-0.2f, 0.2f);
  TMeshLists lists;
  OpenMeshLists(lists);
  std::vector<TVec3> linear;
  for (const float base : {0.0f, 123456.0f, -1e7f}) {
    for (int i = 0; i < 2000; ++i) {
      const TVec3 p{base + near(rng), base + near(rng), near(rng) / 4};
      std::int32_t expected = -1;
      for (std::size_t j = 0; j < linear.size() && expected < 0; ++j) {
        const double dx = double(linear[j].x) - p.x, dy = double(linear[j].y) - p.y, dz = double(linear[j].z) - p.z;
        if (static_cast<float>(dx * dx + dy * dy + dz * dz) < kMeshShareDistanceSq) expected = std::int32_t(j);
      }
      if (expected < 0) {
        expected = static_cast<std::int32_t>(linear.size());
        linear.push_back(p);
      }
      ASSERT_EQ(AddMeshVertex(p, true, lists), expected) << base << " " << i;
    }
  }
  // A point that is not finite is never shared.
  const float nan = std::nanf("");
  const std::int32_t a = AddMeshVertex({nan, 0, 0}, true, lists);
  EXPECT_EQ(AddMeshVertex({nan, 0, 0}, true, lists), a + 1);
}

}  // namespace
}  // namespace kv
