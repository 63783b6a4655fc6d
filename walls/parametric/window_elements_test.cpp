// The checked reader of the window modules' geometry and the group operations.
#include "walls/parametric/window_elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kv {
namespace {
namespace window_elements_test {

constexpr double k = 10 / 0.79375;  // drawing units per centimetre

TWindowPointPair Pair(double ax, double ay, double az, double bx, double by, double bz) {
  return TWindowPointPair{{ax, ay, az}, {bx, by, bz}};
}

TWindowGroup Group(std::vector<TWindowPointPair> pairs) {
  TWindowGroup g;
  g.matrix[0] = g.matrix[4] = g.matrix[8] = 1;
  g.pairs = std::move(pairs);
  return g;
}

TEST(WindowElements, PrismsAreGroupsWhosePairsDifferInXAlone) {
  // The tolerance is 1e-5 for each comparison: the y difference of 5e-6 passes as equal, while 0.1
  // does not.
  const struct {
    const char* what;
    std::vector<TWindowPointPair> pairs;
    bool prism;
  } cases[] = {
      {"a box along x", {Pair(5, 0, 0, 0, 0, 0), Pair(5, 1, 0, 0, 1, 0), Pair(5, 1, 1, 0, 1, 1)}, true},
      {"a pair differing in y", {Pair(5, 0, 0, 0, 0, 0), Pair(5, 1.1, 0, 0, 1, 0), Pair(5, 1, 1, 0, 1, 1)}, false},
      {"unequal depths", {Pair(5, 0, 0, 0, 0, 0), Pair(6, 1, 0, 1, 1, 0), Pair(5, 1, 1, 0, 1, 1)}, false},
      {"A not in one plane", {Pair(5, 0, 0, 0, 0, 0), Pair(6, 1, 0, 1, 1, 0), Pair(6, 1, 1, 1, 1, 1)}, false},
      {"within the tolerance", {Pair(5, 0, 0, 0, 0, 0), Pair(5, 1 + 5e-6, 0, 0, 1, 0), Pair(5, 1, 1, 0, 1, 1)}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPrismGroup(Group(c.pairs)), c.prism) << c.what;
}

// A box lying on its side: front face B and back face A, top pair first; rebuilt, its pairs
// differ in height only, and the faces become the top (B) carried down to the bottom (A).
TEST(WindowElements, ABoxOnItsSideBecomesAPrismOfItsTop) {
  // Pairs 0 and 1 lie at y 20, pairs 2 and 3 at y 0, and within each pair A and B differ in z by
  // 4. That difference in z is why the prism test refuses the group before the rebuild.
  TWindowGroup g = Group({Pair(0, 20, 4, 0, 20, 0), Pair(-10, 20, 4, -10, 20, 0), Pair(-10, 0, 4, -10, 0, 0),
                          Pair(0, 0, 4, 0, 0, 0)});
  EXPECT_FALSE(IsPrismGroup(g));
  ASSERT_TRUE(ReorderBoxGroup(g));
  // Each row is A then B. Row 0 joins the old B of pair 3, (0, 0, 0), to the old B of pair 0, (0,
  // 20, 0), so the new pairs run along y and keep x and z.
  const double expected[4][6] = {{0, 0, 0, 0, 20, 0}, {0, 0, 4, 0, 20, 4}, {-10, 0, 4, -10, 20, 4}, {-10, 0, 0, -10, 20, 0}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(g.pairs[i].a[c], expected[i][c]) << i << " A " << c;
      EXPECT_DOUBLE_EQ(g.pairs[i].b[c], expected[i][3 + c]) << i << " B " << c;
    }
  // The last A has y 1 instead of 0, so its edge is 19 long where the other three are 20. The
  // rebuild needs four equal edges and refuses.
  TWindowGroup slanted = Group({Pair(0, 20, 4, 0, 20, 0), Pair(-10, 20, 4, -10, 20, 0), Pair(-10, 0, 4, -10, 0, 0),
                                Pair(0, 1, 4, 0, 0, 0)});
  EXPECT_FALSE(ReorderBoxGroup(slanted));
  // Three pairs fail on the count alone, before any coordinate is read.
  TWindowGroup three = Group({Pair(0, 1, 0, 0, 0, 0), Pair(1, 1, 0, 1, 0, 0), Pair(1, 1, 1, 1, 0, 1)});
  EXPECT_FALSE(ReorderBoxGroup(three));
}

// The golden table: the matrix lowered by the height, centimetres to drawing units, x mirrored,
// y and z swapped, tiny components 0, the extents min x, min y, max z.
TEST(WindowElements, TransformGroupTakesPointsIntoTheDrawingsAxes) {
  TWindowGroup g;
  // The first two rows turn x into y and y into -x. The height of 0.01 takes 1 off the
  // translation's z, leaving (1, 2, 2). Point (1, 2, 3) then becomes (-1, 3, 5), and mirroring x
  // and swapping y and z gives (1, 5, 3), times k the first golden entry.
  const double m[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3};
  std::memcpy(g.matrix, m, sizeof m);
  g.pairs = {Pair(1, 2, 3, 0, 0, 0), Pair(5e-6, 0, 0, 2, -1, 0.5)};
  TWindowExtents extents;
  TransformGroup(g, 0.01, extents);
  const double golden[2][6] = {{1 * k, 5 * k, 3 * k, -1 * k, 2 * k, 2 * k}, {-1 * k, 2 * k, (2 + 5e-6) * k, -2 * k, 2.5 * k, 4 * k}};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(g.pairs[i].a[c], golden[i][c], 1e-9) << i << " A " << c;
      EXPECT_NEAR(g.pairs[i].b[c], golden[i][3 + c], 1e-9) << i << " B " << c;
    }
  // The lowest x and y and the highest z come from different points: x -2 and z 4 from the last B,
  // y 2 from the first B and the second A.
  EXPECT_NEAR(extents.minX, -2 * k, 1e-9);
  EXPECT_NEAR(extents.minY, 2 * k, 1e-9);
  EXPECT_NEAR(extents.maxZ, 4 * k, 1e-9);
  // A component of the point p'' below 1e-4 snaps to 0.
  TWindowGroup tiny;
  tiny.matrix[0] = tiny.matrix[4] = tiny.matrix[8] = 1;
  // The snap follows the scaling: 5e-6 times k is about 6.3e-5, still below 1e-4. The negative y
  // component ends up in the drawing's z and snaps to 0 as well.
  tiny.pairs = {Pair(5e-6, -5e-6, 1, 1, 1, 1)};
  TWindowExtents e2;
  TransformGroup(tiny, 0, e2);
  EXPECT_EQ(tiny.pairs[0].a[0], 0.0);
  EXPECT_EQ(tiny.pairs[0].a[2], 0.0);
  EXPECT_NEAR(tiny.pairs[0].a[1], k, 1e-9);
}

// A block of n four-vertex groups, each on its own vertices.
struct TForged {
  std::vector<std::uint8_t> bytes;
  winmod::TPolyElementList list{};
  explicit TForged(int groups) {
    const std::uint32_t g = sizeof(winmod::TPolyBlockHeader);
    const std::uint32_t v = g + groups * sizeof(winmod::TPolyGroup);
    // The new bytes are zero, so the vertices are all finite points at the origin and an unforged
    // group passes the reader.
    bytes.resize(v + groups * 4 * sizeof(winmod::TPolyVertex));
    const winmod::TPolyBlockHeader h{std::uint32_t(groups), std::uint32_t(groups * 4), {0, 0}};
    std::memcpy(bytes.data(), &h, sizeof h);
    for (int i = 0; i < groups; ++i) {
      winmod::TPolyGroup r{};
      r.material = 74;
      r.firstVertex = i * 4;
      r.vertexCount = 4;
      r.matrix[0] = r.matrix[4] = r.matrix[8] = 1;
      std::memcpy(bytes.data() + g + i * sizeof r, &r, sizeof r);
    }
    list.groupCount = groups;
    list.groupArray = g;
    list.vertexArray = v;
    list.blockSize = std::uint32_t(bytes.size());
  }
  // The reference points into bytes, so it holds only until that vector is resized. It follows
  // list.groupArray, so records have to be changed before that offset is forged.
  winmod::TPolyGroup& Record(int i) {
    return *reinterpret_cast<winmod::TPolyGroup*>(bytes.data() + list.groupArray + i * sizeof(winmod::TPolyGroup));
  }
  TWindowElements Read() const { return ReadWindowElements(bytes.data(), bytes.size(), list); }
};

TEST(WindowElements, TheReaderSkipsEveryGroupThatLeavesTheBlock) {
  EXPECT_EQ(TForged(3).Read().groups.size(), 3U);
  EXPECT_EQ(TForged(3).Read().skipped, 0);
  // Kept and skipped add up to the declared count in each case. With a million groups declared,
  // the reader may run on into the vertex bytes, but these are zero, give a vertex count of 0 and
  // are skipped too, leaving 1000000 - 3 = 999997.
  const struct {
    const char* what;
    void (*forge)(TForged&);
    int kept, skipped;
  } cases[] = {
      {"an index past the list", [](TForged& f) { f.Record(1).firstVertex = 10; }, 2, 1},
      {"a negative index", [](TForged& f) { f.Record(0).firstVertex = -1; }, 2, 1},
      {"no vertices", [](TForged& f) { f.Record(2).vertexCount = 0; }, 2, 1},
      {"40 vertices", [](TForged& f) { f.Record(0).vertexCount = 40; }, 2, 1},
      {"more groups than the block holds", [](TForged& f) { f.list.groupCount = 1000000; }, 3, 999997},
      {"the groups past the block", [](TForged& f) { f.list.groupArray = 0xFFFFFF00u; }, 0, 3},
      {"the vertices past the block", [](TForged& f) { f.list.vertexArray = std::uint32_t(f.bytes.size()) - 56; }, 0, 3},
      {"a header claiming more vertices", [](TForged& f) {
         // The reader cuts the claimed 100000 back to the 12 vertices that fit in the block, so
         // first vertex 50000 is still out of range.
         winmod::TPolyBlockHeader h{3, 100000, {0, 0}};
         std::memcpy(f.bytes.data(), &h, sizeof h);
         f.Record(2).firstVertex = 50000;
       }, 2, 1},
      {"a matrix that is no number", [](TForged& f) { f.Record(1).matrix[3] = 0.0 / 0.0; }, 2, 1},
  };
  for (const auto& c : cases) {
    // A fresh block for each case keeps one forgery from reaching the next.
    TForged f(3);
    c.forge(f);
    const TWindowElements e = f.Read();
    EXPECT_EQ(int(e.groups.size()), c.kept) << c.what;
    EXPECT_EQ(e.skipped, c.skipped) << c.what;
  }
  TForged none(2);
  // Without a block both declared groups count as skipped, whereas a negative count declares no
  // groups and so skips none.
  EXPECT_EQ(ReadWindowElements(nullptr, 0, none.list).skipped, 2);
  none.list.groupCount = -5;
  EXPECT_EQ(none.Read().skipped, 0);
}

}  // namespace window_elements_test
}  // namespace
}  // namespace kv
