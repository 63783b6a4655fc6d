#include "render/hidden/line_merge.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace kv
