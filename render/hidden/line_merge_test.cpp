#include "render/hidden/line_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kv {
namespace {

TMergeLine MergeTestLine(float x1, float y1, float x2, float y2, std::int16_t colour = 1) {
  TMergeLine l;
  l.start = TVec3{x1, y1, 0};
  l.end = TVec3{x2, y2, 0};
  l.colour = colour;
  return l;
}

TEST(LineMerge, CollinearOverlapsJoinWhenTheirStylesAgree) {
  struct Case {
    TMergeLine other;
    bool anyColour;
    bool joined;
  } cases[] = {
      {MergeTestLine(5, 0.05f, 15, 0.05f), false, true},    // overlapping, within the tolerance
      {MergeTestLine(10, 0, 20, 0), false, true},           // touching at an end
      {MergeTestLine(10.5f, 0, 20, 0), false, false},       // a gap
      {MergeTestLine(5, 0.5f, 15, 0.5f), false, false},     // beside it
      {MergeTestLine(5, 0, 15, 0, 2), false, false},        // another colour
      {MergeTestLine(5, 0, 15, 0, 2), true, true},          // another colour, any colour
  };
  for (const Case& c : cases) {
    TMergeLine line = MergeTestLine(0, 0, 10, 0);
    EXPECT_EQ(MergeIntoLine(line, c.other, c.anyColour), c.joined) << c.other.start.x << " " << c.other.start.y;
    if (c.joined) EXPECT_NEAR(line.end.x, std::max(10.0f, c.other.end.x), 1e-6);
  }
}

// The grid's merging gives what adding the lines one by one to a plain list gives: pieces of lines
// on a few shared carriers, in random order, some of other colours.
TEST(LineMerge, TheGridMergesAsTheWalkOverAllLinesDoes) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> along(0, 1000), length(1, 60), jitter(-0.05f, 0.05f);
  std::vector<TMergeLine> lines;
  for (int i = 0; i < 1500; ++i) {
    const int carrier = i % 40;
    const float a = along(random), b = a + length(random);
    const double angle = carrier * 0.37;
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    const float offset = static_cast<float>(carrier) * 7 + jitter(random);
    lines.push_back(MergeTestLine(a * c - offset * s, a * s + offset * c, b * c - offset * s, b * s + offset * c,
                                  static_cast<std::int16_t>(1 + i % 3 / 2)));
  }
  for (bool anyColour : {false, true}) {
    std::vector<TMergeLine> walked;
    for (const TMergeLine& l : lines) AddMergedLine(walked, l, anyColour);
    const std::vector<TMergeLine> grid = MergeLines(lines, anyColour, nullptr);
    ASSERT_EQ(grid.size(), walked.size()) << anyColour;
    for (std::size_t i = 0; i < grid.size(); ++i) {
      EXPECT_EQ(grid[i].start.x, walked[i].start.x) << i;
      EXPECT_EQ(grid[i].end.y, walked[i].end.y) << i;
    }
    EXPECT_LT(grid.size(), lines.size());
  }
}

// The same on pieces that test the grid's reach (an extent so small that its cells are as small as
// they get, near the origin and far from it): carriers a little off the axes and crossing each
// other, pieces from points to lines over the whole extent, ends about the tolerance off their
// carrier or beyond each other's ends, several tiles with and without borders; merged with
// merging and with joining across tiles alone, every field compared.
std::vector<TMergeLine> MergeTestPieces(double far) {
  std::mt19937 random(146);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<TMergeLine> lines;
  for (int i = 0; i < 2000; ++i) {
    const int carrier = static_cast<int>(unit(random) * 24);
    const double angle = carrier % 4 * 1.5707963 + (carrier / 4 - 2) * 0.0007 + (carrier % 3) * 0.4;
    const double c = std::cos(angle), s = std::sin(angle), offset = carrier * 0.37;
    const double kind = unit(random);
    const double a = unit(random) * 90 - 45;
    const double length = kind < 0.15 ? unit(random) * 0.3 : kind < 0.2 ? unit(random) * 90 : unit(random) * 4;
    const double b = a + length + (unit(random) < 0.3 ? kMergeTolerance * (unit(random) * 2 - 1) : 0);
    const double off1 = offset + kMergeTolerance * (unit(random) * 2.2 - 1.1);
    const double off2 = offset + kMergeTolerance * (unit(random) * 2.2 - 1.1);
    TMergeLine l = MergeTestLine(
        static_cast<float>(far + a * c - off1 * s), static_cast<float>(a * s + off1 * c - far),
        static_cast<float>(far + b * c - off2 * s), static_cast<float>(b * s + off2 * c - far),
        static_cast<std::int16_t>(1 + (unit(random) < 0.2)));
    l.tile = static_cast<std::int16_t>(unit(random) * 4);
    l.borders = static_cast<std::int16_t>(unit(random) < 0.5 ? 0 : 1 + unit(random) * 15);
    l.join = static_cast<std::int16_t>(unit(random) < 0.3 ? i : 0);
    l.linetype = static_cast<std::int16_t>(unit(random) < 0.1 ? 2 : 1);
    lines.push_back(l);
  }
  return lines;
}

TEST(LineMerge, TheGridMergesAsTheWalkOverAllLinesDoesAtTheTolerancesEdges) {
  for (const double far : {0.0, 3e5}) {
    const std::vector<TMergeLine> lines = MergeTestPieces(far);
    for (TMergeAllowed allowed : {TMergeAllowed{nullptr}, TMergeAllowed{MergeAcrossBordersOnly}}) {
      for (bool anyColour : {false, true}) {
        std::vector<TMergeLine> walked;
        for (const TMergeLine& l : lines) AddMergedLineWhere(walked, l, anyColour, allowed);
        const std::vector<TMergeLine> grid = MergeLines(lines, anyColour, allowed);
        ASSERT_EQ(grid.size(), walked.size()) << far << " " << anyColour << (allowed != nullptr);
        for (std::size_t i = 0; i < grid.size(); ++i)
          EXPECT_EQ(std::memcmp(&grid[i], &walked[i], sizeof(TMergeLine)), 0) << far << " " << i << " " << anyColour;
        EXPECT_LT(grid.size(), lines.size());
      }
    }
  }
}

}  // namespace
}  // namespace kv
