// The survey points file: one line after another as the builder reads them, by column code, with
// the file's oddities (long lines, no final line end, damaged numbers, binary bytes).
#include "building/terrain/terrain_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/files/file_channel.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace terrain_points_test {

struct TLineCase {
  const char* line;
  std::int16_t columns;
  float factor;
  bool read;
  TVec3 point;
};

TEST(TerrainPoints, LinesByColumnCode) {
  const double r = 10;
  const TLineCase cases[] = {
      {"12.5;7,3 100.25", kColumnsXYZ, 1, true, {12.5f, 7, 3}},
      {"  12.5 7 3\t", kColumnsXYZ, 2, true, {25, 14, 6}},
      {"1 2 3", kColumnsYXZ, 1, true, {2, 1, 3}},
      {"90 10 5", kColumnsAngleRadiusZ, 1, true, {static_cast<float>(r * std::cos(M_PI / 2)), 10, 5}},
      {"10 30 5", kColumnsRadiusAngleZ, 1, true,
       {static_cast<float>(r * std::cos(M_PI / 6)), static_cast<float>(r * std::sin(M_PI / 6)), 5}},
      {"-1 -.5 .25", kColumnsXYZ, 1, true, {-1, -0.5f, 0.25f}},
      {"P1 2 3 4", kColumnsXYZ, 1, false, {}},
      {"1,2", kColumnsXYZ, 1, false, {}},
      {"", kColumnsXYZ, 1, false, {}},
      {"1e40 2 3", kColumnsXYZ, 1, true, {1, 40, 2}},  // "e" ends a number
      {"1e40", kColumnsXYZ, 1, false, {}},
      {"1-2 3 4", kColumnsXYZ, 1, false, {}},  // no number: the line goes
      {"1 2 1000000000000000000000000000000000000000000", kColumnsXYZ, 1, false, {}},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TVec3 p{-7, -7, -7};
    ASSERT_EQ(ParseTerrainPointLine(c.line, c.columns, p, c.factor), c.read);
    if (!c.read) continue;
    EXPECT_NEAR(p.x, c.point.x, 1e-4);
    EXPECT_NEAR(p.y, c.point.y, 1e-4);
    EXPECT_NEAR(p.z, c.point.z, 1e-4);
  }
}

class TerrainPointsFile : public ::testing::Test {
 protected:
  // Every answer of ReadTerrainPointLine over the file, with the points read.
  std::vector<int> ReadAll(const std::string& bytes, std::vector<TVec3>* points = nullptr) {
    folder.Write("points.txt", bytes);
    TFileChannel channel;
    EXPECT_EQ(OpenFileChannel(channel, folder.Path("points.txt"), true, 0), kChannelOk);
    std::vector<int> answers;
    for (int guard = 0; guard < 1000; ++guard) {
      TVec3 p{};
      const int a = ReadTerrainPointLine(channel, kColumnsXYZ, p, 1);
      answers.push_back(a);
      if (a == kPointRead && points) points->push_back(p);
      if (a == kPointsEnd || a == kPointsReadError) break;
    }
    CloseFileChannel(channel);
    return answers;
  }
  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_terrain_points"};
};

TEST_F(TerrainPointsFile, LineEndsLongLinesAndDamage) {
  std::vector<TVec3> points;
  EXPECT_EQ(ReadAll("1 2 3\r\nX\r\n4 5 6\n\n7 8 9", &points),
            (std::vector<int>{kPointRead, kPointLineSkipped, kPointRead, kPointLineSkipped, kPointRead, kPointsEnd}));
  ASSERT_EQ(points.size(), 3U);
  EXPECT_EQ(points[2].z, 9);  // the last line needs no line end

  // The numbers of a long line lie beyond its first 255 characters: the line is skipped whole,
  // and its rest is no line of its own.
  const std::string longLine = std::string(260, ' ').replace(0, 1, "1") + " 2 3 4 5 6 7 8 9";
  EXPECT_EQ(ReadAll(longLine + "\n10 11 12\n", &(points = {})),
            (std::vector<int>{kPointLineSkipped, kPointRead, kPointsEnd}));
  EXPECT_EQ(points.front().x, 10);
  const std::string longPoint = "1 2 3 " + std::string(294, '4');
  EXPECT_EQ(ReadAll(longPoint + "\n", &(points = {})), (std::vector<int>{kPointRead, kPointsEnd}));

  EXPECT_EQ(ReadAll(std::string("\x01\xff\x00 1 2 3\n", 10) + "1 2 3\r\x1a 4 5 6\n"),
            (std::vector<int>{kPointLineSkipped, kPointRead, kPointsEnd}));  // Ctrl+Z ends a text file
  EXPECT_EQ(ReadAll(""), (std::vector<int>{kPointsEnd}));
}

}  // namespace terrain_points_test
}  // namespace
}  // namespace kv
