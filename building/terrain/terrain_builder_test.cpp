// The terrain builder on a drawing: the sectors and weights of one node, the build's refusals, a
// golden mesh from a survey file, the sections' crossings, a stop and a refused triangle, and the
// indexed search against the plain scan on seeded point sets.
#include "building/terrain/terrain_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "building/terrain/terrain_index.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "display/display_services.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace terrain_builder_test {

// The golden node heights of the survey file at 4 x 4 divisions, smoothing 5, rows from the
// lowest y.
constexpr double kGolden[5][5] = {
    {92.1648, 152.1826, 163.2557, 198.5099, 156.8726}, {83.769, 114.2003, 127.7378, 139.1703, 143.2725},
    {25.7276, 93.463, 98.9111, 105.3635, 116.9713},   {-9.8811, 43.7525, 51.4533, 104.0342, 116.1692},
    {-12.9133, -9.091, 26.1814, 60.4498, 106.0162},
};
constexpr float kSurveyMinZ = -16.02f;
// The outer nodes lie on these limits, so four divisions are 2929.515 wide in x and 2054.2125 deep
// in y, and a vertex can be turned back into its node's row and column.
constexpr float kSurveyMinX = 65.13f, kSurveyMaxX = 11783.19f, kSurveyMinY = 18.89f, kSurveyMaxY = 8235.74f;

// Locks the current layer once it has drawn `allowed` entities: the next triangle is refused.
class LockingDisplay final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override {}
  void EndDeviceDraw() override {}
  // Counts the drawn entities and locks the current layer at the one whose number equals
  // `allowed`. Since `drawn` is 1 at the first comparison, the default -1 never matches and
  // nothing gets locked.
  void DrawEntity(const TEntityRecord&, int) override {
    if (++drawn != allowed) return;
    TLayerRecord layer;
    if (ReadLayer(DrawingSettings().CurrentLayer(), layer)) {
      layer.owneratr = true;
      WriteLayer(layer);
    }
  }
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
  int drawn = 0;
  int allowed = -1;
};

// Collects the layer's polygons in the order the filter walks them. The tests index the result by
// position, triangles first and skirts after, so this walk has to follow the order of storing.
std::vector<TEntityRecord> Polygons(TEntityAddress layer) {
  std::vector<TEntityRecord> out;
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterLayer(f, layer);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f))
    if (r.type == TEntityType::polygon) out.push_back(r);
  return out;
}

// A square of n by n cells, thus n + 1 nodes a side. Smoothing 5 makes the exponent 3 - 0.25 * 4 =
// 2, on which the golden heights depend.
TTerrainSettings Grid(int n) {
  TTerrainSettings s;
  s.nx = s.ny = static_cast<std::int16_t>(n);
  s.smoothing = 5;
  return s;
}

TTerrainParams FromFile(const std::string& name) {
  TTerrainParams p;
  p.source = kTerrainFromFile;
  p.fileName = TShortString(name);
  p.factor = 1;
  return p;
}

class TerrainBuilderTest : public ::testing::Test {
 protected:
  TerrainBuilderTest() { RegisterDisplayGenerators(); }
  std::string Survey() const { return testing::SourceDir() + "/tests/testdata/terrain_survey20.txt"; }
  TEntityAddress Layer() const { return d.layers[0]; }

  testing::TDrawingFixture d;
  testing::TTempFolder folder{"kv_terrain_build"};
};

TEST(TerrainSectors, OctantsCounterClockwiseWithTheDiagonalsInTheEvenOnes) {
  // The last case lies a hair to the right of the +y axis, where a strict comparison would say
  // sector 2. It must count as on the axis and give 3.
  const std::pair<TVec3, int> cases[] = {
      {{0, 0, 0}, 1},  {{1, 0, 0}, 1},  {{2, 1, 0}, 1},   {{1, 1, 0}, 2},   {{1, 2, 0}, 2},   {{0, 1, 0}, 3},
      {{-1, 2, 0}, 3}, {{-1, 1, 0}, 4}, {{-2, 1, 0}, 4},  {{-1, 0, 0}, 5},  {{-2, -1, 0}, 5}, {{-1, -1, 0}, 6},
      {{-1, -2, 0}, 6}, {{0, -1, 0}, 7}, {{1, -2, 0}, 7}, {{1, -1, 0}, 8},  {{2, -1, 0}, 8},  {{1e-11, 5, 0}, 3},
  };
  for (const auto& [d, sector] : cases) EXPECT_EQ(TerrainSector(d.x, d.y), sector) << d.x << " " << d.y;
  EXPECT_FLOAT_EQ(TerrainExponent(1), 3);
  EXPECT_FLOAT_EQ(TerrainExponent(5), 2);
  EXPECT_FLOAT_EQ(TerrainExponent(6), 1.8f);
  EXPECT_FLOAT_EQ(TerrainExponent(10), 1);
}

TEST(TerrainNode, APointWithinOneUnitGivesItsHeightAndEqualKeysKeepTheFirstCome) {
  TNearPoints near;
  near.exponent = 2;
  near.radius = 1e6f;
  // The second point is 0.5 from this node, so its height 7 must come back exactly, with no share
  // from the points about 424 and 400 away.
  near.node = {100.5f, 100, 0};
  for (const TVec3& p : {TVec3{400, 400, 50}, TVec3{100, 100, 7}, TVec3{-300, 100, 20}})
    AddTerrainPoint(p, false, IdentityMatrix, near);
  EstimateNodeHeight(near);
  EXPECT_EQ(near.node.z, 7);

  // Four points at one distance in one sector: the three first stay, in their order.
  near.ResetSectors();
  near.node = {0, 0, 0};
  // All four are 50 units away in sector 1 and get the same key 2500; only z, here the order of
  // arrival, tells them apart. An equal key does not displace an entry of a full sector.
  for (int i = 0; i < 4; ++i) AddTerrainPoint({40, 30, static_cast<float>(i)}, false, IdentityMatrix, near);
  ASSERT_EQ(near.count[0], 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(near.entries[0][i].point.z, i);
  // Weights 1 / d^(p p): two points at 10 and 20 units, z 0 and 17.
  near.ResetSectors();
  // The keys are 10^2 = 100 and 20^2 = 400, raised to the exponent again for the weights 1/10000
  // and 1/160000. The nearer point weighs 16 times as much, and the height is 17 / (16 + 1) = 1.
  AddTerrainPoint({10, 0, 0}, false, IdentityMatrix, near);
  AddTerrainPoint({-20, 0, 17}, false, IdentityMatrix, near);
  EstimateNodeHeight(near);
  const double w1 = 1 / std::pow(100.0, 2), w2 = 1 / std::pow(400.0, 2);
  EXPECT_NEAR(near.node.z, 17 * w2 / (w1 + w2), 1e-5);
}

TEST(TerrainSection, CrossingsOfTwoContoursAreDividedLinearly) {
  TNearPoints near;
  near.listAppend = true;
  AddTerrainPoint({0, 0, 5}, false, IdentityMatrix, near);
  AddTerrainPoint({100, 0, 5}, true, IdentityMatrix, near);
  AddTerrainPoint({0, 100, 10}, false, IdentityMatrix, near);
  AddTerrainPoint({100, 100, 10}, true, IdentityMatrix, near);
  // The section's points must not count as survey points: the extent kept here and the collected
  // count have to be unchanged afterwards.
  const TVec3 min = near.min, max = near.max;
  near.sectionPass = true;
  // The line x = 50 meets the contours at (50, 0, 5) and (50, 100, 10). The 100 units between them
  // at step 10 make the ten steps, each raising z by 0.5.
  TerrainSection({50, -10, 0}, {50, 110, 0}, near, 10);
  // One chain of the two crossings, ten steps: eleven points from z 5 to z 10.
  ASSERT_EQ(near.list.Count(), 4 + 11);
  EXPECT_EQ(near.collected, 4);
  EXPECT_EQ(near.min.z, min.z);
  EXPECT_EQ(near.max.y, max.y);
  for (int i = 0; i <= 10; ++i) {
    const TVec3 p = near.list.Point(5 + i);
    EXPECT_NEAR(p.x, 50, 1e-4);
    EXPECT_NEAR(p.y, 10 * i, 1e-3);
    EXPECT_NEAR(p.z, 5 + 0.5 * i, 1e-4);
    EXPECT_FALSE(near.list.Chained(5 + i));
  }
}

TEST_F(TerrainBuilderTest, TooFewPointsNoHeightsAndAMissingFileAreRefused) {
  // Three points are too few. The narrow file has four but spans only 100 in x, less than the 384
  // required, and gets the same error; the flat one varies by 0.5 in z, which still counts as no
  // height difference.
  folder.Write("three.txt", "0 0 1\n1000 0 2\n0 1000 3\n");
  folder.Write("flat.txt", "0 0 5\n1000 0 5\n0 1000 5.5\n1000 1000 5\n");
  folder.Write("narrow.txt", "0 0 1\n100 0 2\n0 1000 3\n100 1000 4\n");
  const std::pair<std::string, std::int16_t> cases[] = {
      {folder.Path("three.txt"), kTerrainTooFewPoints},
      {folder.Path("narrow.txt"), kTerrainTooFewPoints},
      {folder.Path("flat.txt"), kTerrainNoHeightDifference},
      {folder.Path("none.txt"), kTerrainFileNotOpened},
  };
  for (const auto& [name, error] : cases) {
    TTerrainParams p = FromFile(name);
    // Starts as true so that the check below shows the build clearing it even when it refuses the
    // input.
    bool cancelled = true;
    BuildTerrainModelWith(p, Grid(4), cancelled);
    EXPECT_EQ(p.error, error) << name;
    EXPECT_FALSE(cancelled);
  }
  EXPECT_TRUE(Polygons(Layer()).empty());
}

TEST_F(TerrainBuilderTest, ContourLinesAtOneElevationHaveNoHeightDifference) {
  for (int i = 0; i < 3; ++i) {
    TEntityRecord r = d.Line(0, 0);
    // The starts lie at z 0 and the ends at 50. If the start's own z were taken, the points would
    // differ by 50 and the build would not be refused.
    r.pt1 = {0, 1000.0f * i, 0};
    r.pt2 = {2000, 1000.0f * i + 500, 50};  // a 2D line lies at its end's height
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[1]));
    AddToSelectionSet(kTerrainSelectionSet, r);
  }
  TTerrainParams p;
  bool cancelled = false;
  BuildTerrainModelWith(p, Grid(4), cancelled);
  EXPECT_EQ(p.error, kTerrainNoHeightDifference);
}

TEST_F(TerrainBuilderTest, TheSurveyFileGivesTheGoldenMeshAndItsSkirts) {
  TTerrainParams p = FromFile(Survey());
  bool cancelled = true;
  TTerrainSettings s = Grid(4);
  s.baseDepth = 100;
  BuildTerrainModelWith(p, s, cancelled);
  ASSERT_EQ(p.error, 0);
  EXPECT_FALSE(cancelled);
  const std::vector<TEntityRecord> all = Polygons(Layer());
  ASSERT_GT(all.size(), 32U);
  const float dx = (kSurveyMaxX - kSurveyMinX) / 4, dy = (kSurveyMaxY - kSurveyMinY) / 4;
  for (int t = 0; t < 32; ++t) {
    const TEntityRecord& r = all[static_cast<std::size_t>(t)];
    ASSERT_EQ(r.npnts, 3);
    EXPECT_TRUE(r.isln[0]);
    EXPECT_FALSE(r.isln[1]);  // the edge splitting the cell follows the switch
    EXPECT_TRUE(r.isln[2]);
    for (int v = 0; v < 3; ++v) {
      // Divides out the spacing to find the node: an x of 2994.645 is one spacing from the left
      // limit and gives j = 1. Rounding to the nearest absorbs the float error.
      const int j = static_cast<int>(std::lround((r.poly[v].x - kSurveyMinX) / dx));
      const int i = static_cast<int>(std::lround((r.poly[v].y - kSurveyMinY) / dy));
      EXPECT_NEAR(r.poly[v].z, kGolden[i][j], 1e-3) << "node " << i << " " << j;
    }
  }
  // Four borders of five nodes: four skirt pieces of seven vertices, down to the base level.
  ASSERT_EQ(all.size(), 32U + 4U);
  for (std::size_t k = 32; k < all.size(); ++k) {
    const TEntityRecord& r = all[k];
    // The five border nodes are vertices 1 to 5, and vertices 0 and 6 are the base points straight
    // below the first and last of them.
    ASSERT_EQ(r.npnts, 7);
    EXPECT_FLOAT_EQ(r.poly[0].z, kSurveyMinZ - 100);
    EXPECT_FLOAT_EQ(r.poly[6].z, kSurveyMinZ - 100);
    EXPECT_EQ(r.poly[0].x, r.poly[1].x);
    EXPECT_EQ(r.poly[6].y, r.poly[5].y);
  }
}

TEST_F(TerrainBuilderTest, LongBordersMakePiecesOfAtMost36Vertices) {
  TTerrainParams p = FromFile(Survey());
  bool cancelled = false;
  BuildTerrainModelWith(p, Grid(40), cancelled);
  ASSERT_EQ(p.error, 0);
  const std::vector<TEntityRecord> all = Polygons(Layer());
  ASSERT_EQ(all.size(), 2U * 40 * 40 + 4 * 2);  // 41 border points: 34 and then 8 (one shared)
  EXPECT_FALSE(all[0].isln[1]);
  const TEntityRecord& first = all[2 * 40 * 40];
  const TEntityRecord& second = all[2 * 40 * 40 + 1];
  // A piece has two base vertices besides its border points: 34 + 2 = 36 and 8 + 2 = 10. The
  // border points are vertices 1 to 34 of the first piece, and its vertex 34 is repeated as vertex
  // 1 of the second.
  EXPECT_EQ(first.npnts, 36);
  EXPECT_EQ(second.npnts, 10);
  EXPECT_EQ(second.poly[1].x, first.poly[34].x);  // the next piece starts at the last point
  EXPECT_TRUE(first.isln[0]);    // the border's own ends are drawn
  EXPECT_FALSE(first.isln[34]);  // where two pieces meet, the switch decides (here off)
  EXPECT_FALSE(second.isln[0]);
  EXPECT_TRUE(second.isln[8]);
}

TEST_F(TerrainBuilderTest, AStopKeepsTheTrianglesStoredSoFar) {
  testing::FakeBreak breaks;
  // One poll for every other node, two a row: the stop comes at the first poll of the third row.
  for (int i = 0; i < 4; ++i) breaks.breaks.push_back(kBreakNone);
  breaks.breaks.push_back(kBreakStop);
  TTerrainParams p = FromFile(Survey());
  bool cancelled = false;
  BuildTerrainModelWith(p, Grid(4), cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(p.error, 0);
  // The second row's four cells stay, and no skirt is added.
  EXPECT_EQ(Polygons(Layer()).size(), 8U);
}

TEST_F(TerrainBuilderTest, ARefusedTriangleEndsTheBuildWithTheStoresReport) {
  LockingDisplay display;
  // The fifth drawn triangle locks the layer, so the sixth is refused. That is reported as an
  // error and not as a cancellation.
  display.allowed = 5;
  TTerrainParams p = FromFile(Survey());
  bool cancelled = false;
  BuildTerrainModelWith(p, Grid(4), cancelled);
  EXPECT_EQ(p.error, kTerrainNotStored);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(Polygons(Layer()).size(), 5U);
  EXPECT_EQ(display.drawn, 5);
}

// Seeded sets: uniform points, lattices whose nodes lie at equal distances from many points, and
// repeated points.
std::vector<TVec3> PointSet(int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<TVec3> points;
  const int kind = seed % 3;
  if (kind == 0) {
    const int n = 10 + seed % 190;
    for (int i = 0; i < n; ++i) points.push_back({5000 * unit(random), 4000 * unit(random), 100 * unit(random)});
  } else {
    // Seeds divisible by 3 took the other branch, so m runs from 4 to 11 and the lattice has 25 to
    // 144 places.
    const int m = 3 + seed % 9;
    const float step = 500;
    for (int i = 0; i <= m; ++i)
      for (int j = 0; j <= m; ++j) {
        const TVec3 p{i * step, j * step, static_cast<float>((i * 7 + j * 3) % 11)};
        points.push_back(p);
        // The repeat has the same x and y and so the same key at every node. Only the order in the
        // list ranks the two, and z tells which one was kept.
        if (kind == 2 && (i + j) % 4 == 0) points.push_back({p.x, p.y, p.z + 1});
      }
  }
  return points;
}

TEST_F(TerrainBuilderTest, TheIndexedSearchStoresWhatThePlainScanStores) {
  for (int seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const std::vector<TVec3> points = PointSet(seed);
    std::string text;
    char line[96];
    for (const TVec3& q : points) {
      // Nine significant digits bring a float back unchanged, so the points read from the file are
      // exactly those of the set.
      std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", q.x, q.y, q.z);
      text += line;
    }
    folder.Write("set.txt", text);
    const int n = 2 + seed % 7;
    std::vector<TEntityRecord> results[2];
    for (int k = 0; k < 2; ++k) {
      MakeLayerCurrent(d.layers[static_cast<std::size_t>(k)], false);
      TTerrainParams p = FromFile(folder.Path("set.txt"));
      bool cancelled = false;
      BuildTerrainModelWith(p, Grid(n), cancelled, k == 0 ? TTerrainSearch::indexed : TTerrainSearch::plainScan);
      ASSERT_EQ(p.error, 0);
      results[k] = Polygons(d.layers[static_cast<std::size_t>(k)]);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (std::size_t i = 0; i < results[0].size(); ++i) {
      const TEntityRecord &a = results[0][i], &b = results[1][i];
      ASSERT_EQ(a.npnts, b.npnts);
      // Compares bytes, with no tolerance: the indexed search has to pick the same points in the
      // same order, since even the order of summing the weights could change the last bit of a
      // height.
      ASSERT_EQ(std::memcmp(a.poly, b.poly, sizeof a.poly), 0) << "polygon " << i;
      ASSERT_EQ(std::memcmp(a.isln, b.isln, sizeof a.isln), 0) << "polygon " << i;
    }
    // Both layers are emptied before the next seed, or its results would include these polygons.
    // Polygons returns copies, so deleting does not disturb the walk.
    for (TEntityAddress layer : {d.layers[0], d.layers[1]})
      for (const TEntityRecord& r : Polygons(layer)) ASSERT_TRUE(DeleteEntity(r));
  }
}

}  // namespace terrain_builder_test
}  // namespace
}  // namespace kv
