#include "building/info/entity_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/length_text_builders.h"
#include "database/testing/drawing_fixture.h"
#include "display/display_services.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "database/access/entity_access.h"
#include "database/records/holes.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

constexpr double kPi = 3.14159265;

// Message n reads "<n>", so that a text shows which phrases it holds and in which order.
class MeasuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
    InstallDisplayServices();
  }
  void TearDown() override { ResetContext(); }

  static std::string Measures(const TEntityRecord& r) {
    TShortString text;
    AppendElementMeasures(r, text);
    return text.Str();
  }
  enum Kind { kLength, kArea, kVolume, kWord };
  // The text that the phrases make: each message, a blank and its value, blank-separated.
  static std::string Phrases(const std::vector<std::tuple<int, Kind, double>>& phrases) {
    TShortString text;
    for (const auto& [n, kind, x] : phrases) {
      if (text.len > 0) AppendChar(text, 255, ' ');
      AppendMessageText(text, 255, static_cast<std::int16_t>(n));
      if (kind == kWord) continue;
      AppendChar(text, 255, ' ');
      const float v = static_cast<float>(std::fabs(x));
      if (kind == kLength) AppendLength(text, 255, v);
      if (kind == kArea) AppendArea(text, 255, v);
      if (kind == kVolume) AppendVolume(text, 255, v);
    }
    return text.Str();
  }
  static TEntityRecord Primitive(TEntityType type) {
    TEntityRecord r;
    r.type = type;
    SetIdentity(r.modmat);
    return r;
  }

  testing::TDrawingFixture d;
};

TEST_F(MeasuresTest, PlanarTypes) {
  TEntityRecord circle = Primitive(TEntityType::circle);
  circle.Radius = -2;  // shown without its sign
  EXPECT_EQ(Measures(circle), Phrases({{483, kLength, 4 * kPi}, {6153, kArea, 4 * kPi}}));

  TEntityRecord point = Primitive(TEntityType::pt);
  point.mrkpnt = {1, -2, 3};
  EXPECT_EQ(Measures(point), Phrases({{2207, kLength, 1}, {2208, kLength, 2}, {2209, kLength, 3}}));

  TEntityRecord line = Primitive(TEntityType::line3);
  line.pt2 = {3, 4, 12};
  EXPECT_EQ(Measures(line), Phrases({{763, kLength, 13}}));
}

TEST_F(MeasuresTest, Solids) {
  // A full closed cylinder of radius 2 and length 5: caps 2π·4, mantle 2π·2·5.
  TEntityRecord cylinder = Primitive(TEntityType::cylin3d);
  cylinder.rad = 2;
  cylinder.cylLen = 5;
  cylinder.eang = static_cast<float>(2 * kPi);
  cylinder.clos = true;
  const std::string full = Measures(cylinder);
  EXPECT_EQ(full, Phrases({{764, kLength, 2}, {2953, kLength, 5}, {2927, kWord, 0},
                           {6153, kArea, 2 * kPi * 4 + 2 * kPi * 2 * 5}, {6154, kVolume, kPi * 4 * 5}}));
  // Half a turn, open: only the mantle r·s·h.
  cylinder.eang = static_cast<float>(kPi);
  cylinder.clos = false;
  EXPECT_EQ(Measures(cylinder),
            Phrases({{764, kLength, 2}, {2953, kLength, 5}, {2928, kWord, 0}, {6153, kArea, 2 * kPi * 5}}));

  // A closed cone of radius 3 and height 4 (slant 5): cap 9π, mantle 15π, volume 12π.
  TEntityRecord cone = Primitive(TEntityType::cone3d);
  cone.rad = 3;
  cone.cent = {0, 0, 4};
  cone.eang = static_cast<float>(2 * kPi);
  cone.clos = true;
  EXPECT_EQ(Measures(cone), Phrases({{764, kLength, 3}, {2953, kLength, 4}, {2927, kWord, 0},
                                     {6153, kArea, 24 * kPi}, {6154, kVolume, 12 * kPi}}));
  cone.clos = false;
  EXPECT_EQ(Measures(cone), Phrases({{764, kLength, 3}, {2953, kLength, 4}, {2928, kWord, 0}, {6153, kArea, 15 * kPi}}));
  // An oblique cone has no area.
  cone.cent = {1, 0, 4};
  EXPECT_EQ(Measures(cone).find("<6153>"), std::string::npos);

  // A truncated cone with equal radii is a cylinder: slant = height, volume π·h·r².
  TEntityRecord trunc = Primitive(TEntityType::trunc3d);
  trunc.rad1 = trunc.rad2 = 2;
  trunc.cent = {0, 0, 3};
  trunc.eang = static_cast<float>(2 * kPi);
  trunc.clos = true;
  EXPECT_EQ(Measures(trunc),
            Phrases({{2927, kWord, 0}, {2955, kLength, 2}, {2956, kLength, 2}, {2953, kLength, 3},
                     {6153, kArea, 2 * 2 * 3 * kPi + 2 * kPi * 4}, {6154, kVolume, kPi * 3 * 4}}));
}

// A polygon with a hole shows its length with holes and its net area; a net area that comes out
// larger than the outline's (a hole drawn larger than its polygon) is left out.
TEST_F(MeasuresTest, PolygonWithHoles) {
  auto square = [](TVec3* p, float size) {
    p[0] = {0, 0, 0};
    p[1] = {size, 0, 0};
    p[2] = {size, size, 0};
    p[3] = {0, size, 0};
  };
  for (const float holeSize : {4.0f, 20.0f}) {
    SCOPED_TRACE(holeSize);
    TEntityRecord polygon = testing::TDrawingFixture::Polygon(4, 0);
    square(polygon.poly, 10);
    ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), d.layers[0]));
    TEntityRecord hole;
    hole.npnts = 4;
    square(hole.poly, holeSize);
    ASSERT_TRUE(AddHoleRecord(polygon, hole));
    const std::string text = Measures(polygon);
    EXPECT_NE(text.find("<6202>"), std::string::npos) << text;
    const std::string net = Phrases({{6203, kArea, 100 - holeSize * holeSize}});
    EXPECT_EQ(text.find(net) != std::string::npos, holeSize < 10) << text;
    EXPECT_EQ(text.find("<6203>") != std::string::npos, holeSize < 10) << text;
    EXPECT_NE(text.find(Phrases({{6153, kArea, 100}})), std::string::npos) << text;
  }
}

TEST_F(MeasuresTest, HoleTextsAndLabels) {
  EXPECT_EQ(HoleText(0, false).Str(), "<1487><1069><924>");
  EXPECT_EQ(HoleText(1, true).Str(), "<1487><1068><924>");
  EXPECT_EQ(HoleText(3, false).Str(), "<1485>3<1486><1069><924>");
  // Labels are 8 characters: a line's the key label, other types their name.
  EXPECT_EQ(EntityTypeShortLabel(1).Str(), "<92>    ");
  EXPECT_EQ(EntityTypeShortLabel(4).Str(), "<95>    ");
  EXPECT_EQ(EntityTypeKeyLabel(5).len, 8);
}

// A wall shows its thickness, height, mean length, area and volume, then its direction.
TEST(WallMeasures, ThicknessHeightLengthAreaVolumeDirection) {
  testing::TWallFixture d;
  Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
  InstallDisplayServices();
  InstallWallServices();
  const TEntityRecord wall = d.AddWall(testing::TWallFixture::AlongX(0, 100, 20));
  TShortString text;
  AppendElementMeasures(wall, text);
  auto with = [](std::int16_t n, float x, void (*append)(TShortString&, int, float)) {
    TShortString t;
    AppendMessageText(t, 255, n);
    AppendChar(t, 255, ' ');
    append(t, 255, x);
    return t.Str();
  };
  const std::string s = text.Str();
  const std::string expected[] = {with(2926, 20, AppendLength), with(2953, 250, AppendLength),
                                  with(763, 100, AppendLength), with(6153, 2000, AppendArea),
                                  with(6154, 500000, AppendVolume), "<1104>"};
  std::size_t at = 0;
  for (const std::string& phrase : expected) {
    SCOPED_TRACE(phrase);
    const std::size_t found = s.find(phrase, at);
    ASSERT_NE(found, std::string::npos) << s;
    at = found + phrase.size();
  }
  ResetContext();
}

}  // namespace
}  // namespace kv
