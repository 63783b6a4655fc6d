#include "commands2d/curves/arc_by_points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/angle_format.h"
#include "foundation/text/length_format.h"
#include "foundation/text/message_file.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace arc_by_points_test {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr std::int16_t kDelKey = 339;
constexpr std::int16_t kCtrlC = 3;
// Lengths are typed in millimetres; a drawing unit is 0.79375 mm.
constexpr double kUnitMm = 0.79375;

std::string Millimetres(double units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", units * kUnitMm);
  return text;
}

// An arc as the tests expect it: angles in degrees.
struct TArcWanted {
  TVec3 centre;
  double radius, start, end;
};

void ExpectArc(const TEntityRecord& r, const TArcWanted& want) {
  EXPECT_EQ(r.type, TEntityType::arc);
  EXPECT_NEAR(r.Center.x, want.centre.x, 1e-5);
  EXPECT_NEAR(r.Center.y, want.centre.y, 1e-5);
  EXPECT_NEAR(r.Radius, want.radius, 1e-5);
  EXPECT_NEAR(r.Startang, want.start * kDegree, 1e-5);
  EXPECT_NEAR(r.Endang, want.end * kDegree, 1e-5);
}

// What mode 362 was handed.
struct THandedArc {
  TEntityRecord arc;
  std::uint8_t closeGroup;
};

// A third input: typed (the radius or the angle) or a point (the tangent point).
struct TThird {
  std::string typed;
  std::optional<TVec3> point;
};

// Each case on a new drawing with lengths in millimetres, angles in decimal degrees (which keep
// their sign and whole turns, as the degrees, minutes and seconds do not), single lines, and mode
// 362 either real or a stand-in that only records the arcs it is handed.
class ArcByPointsTest : public testing::TConstructionFixture {
 protected:
  ArcByPointsTest() { Fresh(); }
  ~ArcByPointsTest() override { UnregisterMode(kStoreCircleMode); }

  void Fresh(bool realStore = false) {
    TConstructionFixture::Fresh();
    ZoomTable().SetCurrentFactor(1);
    DrawingSettings().SetDoubleLineMode(0);
    DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
    DrawingSettings().SetShort(angle_settings_at::kAngleUnit, kAngleDecimalDegrees);
    DrawingSettings().SetDefaultBase(10);
    DrawingSettings().SetDefaultHeight(250);
    handed.clear();
    if (realStore) {
      RegisterCircleStoreModes();
    } else {
      UnregisterMode(kStoreCircleMode);
      RegisterMode(kStoreCircleMode, DefineMode<char, TStoreCircleRequest>(
                                         [this](char&, TStoreCircleRequest& io) {
                                           handed.push_back({*io.record, io.closeGroup});
                                           return kModeLeave;
                                         },
                                         [](char&, TStoreCircleRequest&) { return kModeLeave; }));
    }
    RegisterArcByPointsModes();
  }

  void Give(const TThird& third) {
    if (third.point) {
      Points({*third.point});
    } else {
      h().Text(third.typed);
    }
  }
  std::vector<TEntityRecord> OfType(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == type) out.push_back(r);
    return out;
  }
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  int NotStoredReports() {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"));
  }
  // Waiting for the first point of the next arc.
  void ExpectAtFirstPoint(std::int16_t mode) {
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, mode, 3}));
    EXPECT_EQ(h().InputLines().back(), mode == kVerticalArcMode ? "{1172}" : "{732}");
  }

  std::vector<THandedArc> handed;
};

// The chord from (1, 0) to (-1, 0) throughout.
const TVec3 kP1{1, 0, 0}, kP2{-1, 0, 0};

TEST_F(ArcByPointsTest, TwoPointsAndAThirdValueMakeTheArcHandedToTheStore) {
  const double root3 = std::sqrt(3.0), root2 = std::sqrt(2.0);
  const struct {
    const char* name;
    std::int16_t mode;
    TThird third;
    TArcWanted arc;
  } cases[] = {
      {"radius 2: the shorter arc", kArcRadiusMode, {Millimetres(2), {}}, {{0, float(-root3), 0}, 2, 60, 120}},
      {"radius -2: the longer arc", kArcRadiusMode, {Millimetres(-2), {}}, {{0, float(root3), 0}, 2, -60, -120}},
      {"radius of half the chord", kArcRadiusMode, {Millimetres(1), {}}, {{0, 0, 0}, 1, 0, 180}},
      {"90 degrees", kArcIncludedAngleMode, {"90", {}}, {{0, -1, 0}, root2, 45, 135}},
      {"-90 degrees", kArcIncludedAngleMode, {"-90", {}}, {{0, 1, 0}, root2, -135, -45}},
      {"180 degrees", kArcIncludedAngleMode, {"180", {}}, {{0, 0, 0}, 1, 0, 180}},
      {"-180 degrees", kArcIncludedAngleMode, {"-180", {}}, {{0, 0, 0}, 1, -180, 0}},
      {"270 degrees", kArcIncludedAngleMode, {"270", {}}, {{0, 1, 0}, root2, -45, 225}},
      {"tangent upwards", kArcTangentPointMode, {"", TVec3{1, 5, 0}}, {{0, 0, 0}, 1, 0, 180}},
      {"tangent downwards", kArcTangentPointMode, {"", TVec3{1, -5, 0}}, {{0, 0, 0}, 1, 180, 0}},
      {"tangent away from the chord", kArcTangentPointMode, {"", TVec3{2, 1, 0}}, {{0, 1, 0}, root2, -45, -135}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Points({kP1, kP2});
    Give(c.third);
    h().Run(c.mode);
    ASSERT_EQ(handed.size(), 1u);
    ExpectArc(handed[0].arc, c.arc);
    EXPECT_EQ(handed[0].closeGroup, 1);
    ExpectAtFirstPoint(c.mode);
    EXPECT_FALSE(Shown("{739}"));
  }
}

// Each refusal says 739 and asks the first point again; the arc given after it is made.
TEST_F(ArcByPointsTest, ArcsThatDoNotPassThroughBothPointsAreRefused) {
  const struct {
    const char* name;
    std::int16_t mode;
    TVec3 second;
    TThird refused, taken;
  } cases[] = {
      {"radius below half the chord", kArcRadiusMode, kP2, {Millimetres(0.5), {}}, {Millimetres(2), {}}},
      {"no sweep", kArcIncludedAngleMode, kP2, {"0", {}}, {"90", {}}},
      {"a whole turn", kArcIncludedAngleMode, kP2, {"360", {}}, {"90", {}}},
      {"a whole turn clockwise", kArcIncludedAngleMode, kP2, {"-360", {}}, {"90", {}}},
      {"beyond a whole turn", kArcIncludedAngleMode, kP2, {"400", {}}, {"90", {}}},
      {"the second point on the first", kArcIncludedAngleMode, kP1, {"90", {}}, {"90", {}}},
      {"a tangent along the chord", kArcTangentPointMode, kP2, {"", TVec3{3, 0, 0}}, {"", TVec3{1, 5, 0}}},
      {"a tangent back along the chord", kArcTangentPointMode, kP2, {"", TVec3{-5, 0, 0}}, {"", TVec3{1, 5, 0}}},
      {"a tangent point on the first point", kArcTangentPointMode, kP2, {"", kP1}, {"", TVec3{1, 5, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Points({kP1, c.second});
    Give(c.refused);
    h().Run(c.mode);
    EXPECT_TRUE(Shown("{739}"));
    EXPECT_TRUE(handed.empty());
    ExpectAtFirstPoint(c.mode);
    Points({kP1, kP2});
    Give(c.taken);
    h().Run();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_GT(handed[0].arc.Radius, 0);
  }
}

TEST_F(ArcByPointsTest, EveryStepShowsOnlyTheExitKeyAndTakesF1AndShiftF10) {
  const struct {
    std::int16_t mode;
    std::int16_t menu;
    const char* secondPrompt;
    bool lineAtSecond;
  } cases[] = {
      {kArcRadiusMode, 315, "{734}", false},
      {kArcIncludedAngleMode, 316, "{734}", false},
      {kArcTangentPointMode, 317, "{734}", false},
      {kVerticalArcMode, 550, "{1173}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    DrawingSettings().SetRubberBandOn(true);
    // F1 and a key of no meaning at the first point, then the first point.
    h().Keys({kKeyF1, kDelKey});
    h().Run(c.mode);
    ExpectAtFirstPoint(c.mode);
    EXPECT_EQ(GetMenuNumber(), c.menu);
    EXPECT_EQ(testing::KeyMenuLabels(), "20:{3480}");
    EXPECT_FALSE(DrawingSettings().RubberBandOn());
    EXPECT_FALSE(Shown("{1618}") || Shown("{1619}")) << "the switch flips quietly";
    EXPECT_TRUE(h().GlobalCommands().empty());
    EXPECT_EQ(Sys().lineFromBase, 0);
    Points({{5, 6, 0}});
    h().Run();
    EXPECT_EQ(h().InputLines().back(), c.secondPrompt);
    EXPECT_EQ(testing::KeyMenuLabels(), "20:{3480}");
    EXPECT_EQ(Sys().lineFromBase, c.lineAtSecond ? 1 : 0);
    if (c.lineAtSecond) {
      EXPECT_EQ(Sys().basePoint[0], 5);
    }
    // Shift+F10 at the second point goes back to the first, and there it leaves.
    h().Key(kBackKey);
    h().Run();
    ExpectAtFirstPoint(c.mode);
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_TRUE(handed.empty());
  }
  // The tangent point is asked with a line from the first point, and Shift+F10 there starts again.
  Fresh();
  Points({kP1, kP2});
  h().Run(kArcTangentPointMode);
  EXPECT_EQ(h().InputLines().back(), "{738}");
  EXPECT_EQ(Sys().lineFromBase, 1);
  EXPECT_EQ(Sys().basePoint[0], kP1.x);
  h().Key(kBackKey);
  h().Run();
  ExpectAtFirstPoint(kArcTangentPointMode);
  // The radius input: Shift+F10 there starts again too, and the radius typed is kept for the next.
  Fresh();
  Points({kP1, kP2});
  h().Run(kArcRadiusMode);
  ASSERT_GE(h().Frames().size(), 3u);
  EXPECT_EQ(h().Frames()[2], 13) << "the length input";
  h().Key(kBackKey);
  h().Run();
  ExpectAtFirstPoint(kArcRadiusMode);
  EXPECT_TRUE(handed.empty());
}

// Through the real mode 362: a single arc is one undo step of its own; with walls the arc becomes a
// curved wall, and the wall settings the mode took are given back however it is left.
TEST_F(ArcByPointsTest, TheRealStoreMakesLinesOrCurvedWallsAndTheWallSettingsComeBack) {
  Fresh(true);
  Points({kP1, kP2});
  h().Text("90");
  h().Run(kArcIncludedAngleMode);
  std::vector<TEntityRecord> arcs = OfType(TEntityType::arc);
  ASSERT_EQ(arcs.size(), 1u);
  ExpectArc(arcs[0], {{0, -1, 0}, std::sqrt(2.0), 45, 135});
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kStoreCircleLabel));
  Undo();
  EXPECT_TRUE(OfType(TEntityType::arc).empty());

  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "Ctrl+C" : "Shift+F10");
    Fresh(true);
    testing::FakeWallServices walls;
    testing::FakeCatalogue catalogue;
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(1);
    d.SetDoubleLineCentred(true);
    d.SetDoubleLineEmphasis(false);
    d.SetDoubleLineSpacing(0.5f);
    ViewState().SetBuildingMode(true);
    ViewState().SetLinkNewEntities(false);
    ViewState().SetComponentKind("ZDI");
    catalogue.kind = "ZDI";
    SetBuildingModeSwitchable(1);
    h().Run(kArcRadiusMode);
    ExpectAtFirstPoint(kArcRadiusMode);
    EXPECT_TRUE(ViewState().LinkNewEntities());
    EXPECT_EQ(catalogue.calls.back(), "select kind " + FetchMessage(5857, false));
    EXPECT_EQ(BuildingModeSwitchable(), 0);
    Points({kP1, kP2});
    h().Text(Millimetres(2));
    h().Run();
    ExpectAtFirstPoint(kArcRadiusMode);
    const std::vector<TEntityRecord> stored = OfType(TEntityType::wall);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(OfType(TEntityType::arc).empty());
    EXPECT_NEAR(stored[0].Bound.dis, 2, 1e-5) << "the axis on the constructed arc";
    EXPECT_TRUE(ViewState().LinkNewEntities());
    EXPECT_EQ(BuildingModeSwitchable(), 0);
    h().Key(cancel ? kCtrlC : kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_FALSE(ViewState().LinkNewEntities());
    EXPECT_EQ(catalogue.calls.back(), "restore kind ZDI");
    EXPECT_EQ(BuildingModeSwitchable(), 1);
  }
}

// The vertical arc stands on the line from P1 to P2 at the base height: angle 0 at P2, a quarter
// turn straight above P1.
TEST_F(ArcByPointsTest, TheVerticalArcStandsOnTheLineBetweenThePoints) {
  const TVec3 p1{100, 50, 0}, p2{130, 90, 0};  // 50 apart
  const struct {
    const char* name;
    std::vector<std::string> angles;  // typed; "" takes the offered value
    float start, end;
  } cases[] = {
      {"a full circle", {"", "360"}, 0, TwoPi},
      {"a half arc over the line", {"0", "180"}, 0, Pi},
      {"the lower half", {"180", "360"}, Pi, TwoPi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ViewState().SetCurveDivision(30);
    Points({p1, p2});
    for (const std::string& a : c.angles) h().Text(a);
    h().Run(kVerticalArcMode);
    ExpectAtFirstPoint(kVerticalArcMode);
    const std::vector<TEntityRecord> arcs = OfType(TEntityType::arc3d);
    ASSERT_EQ(arcs.size(), 1u);
    const TEntityRecord& a = arcs[0];
    EXPECT_FLOAT_EQ(a.rad, 50);
    EXPECT_FLOAT_EQ(a.bang, c.start);
    EXPECT_FLOAT_EQ(a.eang, c.end);
    EXPECT_EQ(a.division, 30);
    const struct {
      TVec3 local, world;
    } placed[] = {
        {{0, 0, 0}, {100, 50, 10}},
        {{50, 0, 0}, {130, 90, 10}},
        {{0, 50, 0}, {100, 50, 60}},
        {{-50, 0, 0}, {70, 10, 10}},
    };
    for (const auto& p : placed) {
      const TVec3 w = TransformPoint(p.local, a.modmat);
      EXPECT_NEAR(w.x, p.world.x, 1e-4);
      EXPECT_NEAR(w.y, p.world.y, 1e-4);
      EXPECT_NEAR(w.z, p.world.z, 1e-4);
    }
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kVerticalArcLabel));
    Undo();
    EXPECT_TRUE(OfType(TEntityType::arc3d).empty());
  }
}

TEST_F(ArcByPointsTest, TheVerticalArcRefusesEqualAnglesAndASecondPointOnTheFirst) {
  Points({{100, 50, 0}, {100, 50, 0}});
  h().Run(kVerticalArcMode);
  EXPECT_TRUE(Shown("{442}"));
  EXPECT_EQ(h().InputLines().back(), "{1173}") << "the second point is asked again";
  Points({{130, 90, 0}});
  h().Text("45");
  h().Text("45");
  h().Run();
  EXPECT_TRUE(Shown("{1528}"));
  EXPECT_TRUE(OfType(TEntityType::arc3d).empty());
  ExpectAtFirstPoint(kVerticalArcMode);
}

// A layer that refuses the arc: nothing is drawn or kept, the user is told once, and the mode waits
// for the next arc.
TEST_F(ArcByPointsTest, ALockedLayerStoresNothingSaysSoOnceAndTheNextArcStarts) {
  const struct {
    const char* name;
    std::int16_t mode;
    std::string third, fourth;
  } cases[] = {
      {"arc by a radius", kArcRadiusMode, Millimetres(2), ""},
      {"vertical arc", kVerticalArcMode, "", "360"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh(true);
    testing::FakeEditDisplay display;
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    layer.owneratr = true;
    WriteLayer(layer);
    Points({kP1, kP2});
    h().Text(c.third);
    if (c.mode == kVerticalArcMode) h().Text(c.fourth);
    h().Run(c.mode);
    EXPECT_EQ(NotStoredReports(), 1);
    EXPECT_TRUE(Entities().empty());
    EXPECT_EQ(display.Count("draw "), 0);
    ExpectAtFirstPoint(c.mode);
  }
}

}  // namespace arc_by_points_test
}  // namespace
}  // namespace kv
