#include "commands2d/curves/free_curves.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/rubber_band.h"
#include "engine/ports/display.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace free_curves_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kShiftF7 = FunctionKeyCode(17);
constexpr std::int16_t kShiftF8 = FunctionKeyCode(18);
constexpr std::int16_t kPointInputMode = 3;
constexpr std::int16_t kCurveColour = 6;
constexpr float kBase = 10;
// A key the global commands take without ending the mode: transparent, so a redraw may follow it.
constexpr std::int16_t kTransparentKey = 514;

const std::vector<TVec3> kEight = {{0, 0, 0},    {100, 0, 0},  {100, 50, 0},  {200, 60, 0},
                                   {250, 10, 0}, {300, 90, 0}, {350, 40, 0},  {400, 70, 0}};

// Each test on a new drawing with the three modes, base 10 and height 250 for new entities, the
// current style in colour 6, and the entity drawing recorded.
class FreeCurvesTest : public testing::TConstructionFixture {
 protected:
  FreeCurvesTest() { Fresh(); }
  ~FreeCurvesTest() override { editDisplay_.reset(); }

  void Fresh() {
    editDisplay_.reset();
    TConstructionFixture::Fresh();
    editDisplay_.emplace();
    RegisterFreeCurveModes();
    TDrawingSettings& d = DrawingSettings();
    d.SetDefaultBase(kBase);
    d.SetDefaultHeight(250);
    d.SetRubberBandOn(true);
    CurrentEntityStyle().color = kCurveColour;
  }

  void Give(int count) {
    for (int i = 0; i < count; ++i) h().Point(kEight[i].x, kEight[i].y);
  }
  // The first n points as the point input gives them: at the working elevation, the base of new
  // entities.
  static std::vector<TVec3> Given(int n) {
    std::vector<TVec3> out;
    for (int i = 0; i < n; ++i) out.push_back({kEight[i].x, kEight[i].y, kBase});
    return out;
  }
  std::vector<TEntityRecord> Curves() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::bezier || r.type == TEntityType::bSpline) out.push_back(r);
    return out;
  }
  static std::vector<TVec3> Controls(const TEntityRecord& r) { return {r.control, r.control + r.num}; }
  std::vector<TVec3> EchoPoints() const {
    const TEchoRecord& e = EchoRecord();
    return {e.list, e.list + e.count};
  }
  // How often the info line told message n.
  int Told(std::int16_t message) {
    const std::string text = "{" + std::to_string(message) + "}";
    int n = 0;
    for (const std::string& t : h().InfoTexts()) n += t == text;
    return n;
  }
  int NotStoredReports() {
    int n = 0;
    for (const std::string& c : h().engine.calls) n += c == "info 5041";
    return n;
  }
  int CurveDraws(const char* what) { return editDisplay_->Count(std::string(what) + " 3/") + editDisplay_->Count(std::string(what) + " 9/"); }
  void LockLayer() {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    layer.owneratr = 1;
    WriteLayer(layer);
  }
  std::vector<std::int16_t> InCurveMode(std::int16_t entry) { return {0, entry, kFreeCurveMode, kPointInputMode}; }

 private:
  std::optional<testing::FakeEditDisplay> editDisplay_;
};

TEST_F(FreeCurvesTest, ACurveOfThreePointsIsStoredAndTheModeWaitsForTheNext) {
  struct TCase {
    std::int16_t mode;
    TEntityType type;
    std::int16_t menu;
    const char* prompt;
    std::int16_t label;
  };
  const TCase cases[] = {
      {kBezierCurveMode, TEntityType::bezier, 273, "{657}", 3520},
      {kBSplineCurveMode, TEntityType::bSpline, 275, "{660}", 3522},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mode);
    Fresh();
    Sys().echoFlag = 1;
    h().Run(c.mode);
    EXPECT_EQ(h().Frames(), InCurveMode(c.mode));
    EXPECT_EQ(GetMenuNumber(), c.menu);
    EXPECT_EQ(h().InputLines().back(), c.prompt);
    EXPECT_EQ(Sys().echoFlag, 0) << "cleared while points are asked";
    Give(3);
    h().Key(kBackKey);
    h().Run();
    ASSERT_EQ(Curves().size(), 1u);
    const TEntityRecord curve = Curves()[0];
    EXPECT_EQ(curve.type, c.type);
    EXPECT_EQ(Controls(curve), Given(3));
    if (c.type == TEntityType::bSpline) {
      EXPECT_EQ(curve.ordr, 3);
    }
    EXPECT_EQ(curve.base, kBase);
    EXPECT_EQ(curve.hite, 250);
    EXPECT_EQ(curve.color, kCurveColour);
    EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), curve.addr)) << "a group of its own";
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(c.label));
    EXPECT_EQ(h().Frames(), InCurveMode(c.mode)) << "the next curve is asked for";
    EXPECT_EQ(testing::KeyMenuLabels(), "1:{3780}* 20:{3480}") << "a new curve without points";
    // The second curve follows the first one in the drawing, a group of its own again.
    Give(4);
    h().Key(kBackKey);
    h().Key(kBackKey);
    h().Run();
    ASSERT_EQ(Curves().size(), 2u);
    EXPECT_EQ(Curves()[1].num, 4);
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0}) << "Shift+F10 without points leaves";
    EXPECT_EQ(Sys().echoFlag, 1) << "put back on leaving";
  }
}

TEST_F(FreeCurvesTest, AStoredCurveTakesTheDrawingsLinkWhenNewEntitiesAreLinked) {
  for (const bool linked : {true, false}) {
    SCOPED_TRACE(linked);
    Fresh();
    TDbLink link;
    link.table = "ITEMS";
    link.extension = "DBF";
    link.key = "K-7";
    ASSERT_TRUE(WriteDrawingDbLink("PRVEK", link, true));
    ViewState().SetLinkNewEntities(linked);
    h().Run(kBSplineCurveMode);
    Give(3);
    h().Key(kBackKey);
    h().Run();
    ASSERT_EQ(Curves().size(), 1u);
    TDbLink got;
    EXPECT_EQ(ReadEntityDbLink(Curves()[0], got, "PRVEK"), linked);
    if (linked) {
      EXPECT_EQ(got.key.Str(), "K-7");
    }
  }
}

TEST_F(FreeCurvesTest, TheEighthPointStoresAtOnceAndTheNinthStartsANewCurve) {
  h().Run(kBezierCurveMode);
  Give(8);
  h().Run();
  ASSERT_EQ(Curves().size(), 1u);
  EXPECT_EQ(Controls(Curves()[0]), Given(8));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(3520));
  h().Point(500, 500);
  h().Run();
  EXPECT_EQ(Curves().size(), 1u);
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3780}* 20:{3480}") << "one point: nothing to take back or store";
  EXPECT_EQ(Told(658), 0);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_EQ(Curves().size(), 1u) << "a curve of one point is dropped";
}

TEST_F(FreeCurvesTest, TheKeysFollowThePointCount) {
  struct TCase {
    int points;
    const char* labels;
  };
  const TCase cases[] = {
      {0, "1:{3780}* 20:{3480}"},
      {1, "1:{3780}* 20:{3480}"},
      {2, "1:{3780}* 17:{4383} 20:{3480}"},
      {3, "1:{3780}* 17:{4383} 18:{3478} 20:{3597}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.points);
    Fresh();
    h().Run(kBezierCurveMode);
    Give(c.points);
    h().Run();
    EXPECT_EQ(testing::KeyMenuLabels(), c.labels);
  }
}

TEST_F(FreeCurvesTest, ShiftF10BeforeTheThirdPointLeavesWithoutStoring) {
  DrawingSettings().SetRubberBandOn(false);
  h().Run(kBSplineCurveMode);
  Give(2);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_TRUE(Curves().empty());
  EXPECT_EQ(testing::LastUndoLabel(), "") << "no undo step";
  EXPECT_EQ(CurveDraws("erase"), CurveDraws("draw")) << "the curve of two points leaves the screen with the mode";
}

TEST_F(FreeCurvesTest, ShiftF8DiscardsTheCurveOnlyFromTheThirdPoint) {
  DrawingSettings().SetRubberBandOn(false);
  h().Run(kBezierCurveMode);
  Give(2);
  h().Key(kShiftF8);
  h().Point(100, 50);
  h().Run();
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3780} 17:{4383} 18:{3478} 20:{3597}") << "two points kept";
  const int erased = CurveDraws("erase");
  h().Key(kShiftF8);
  h().Run();
  EXPECT_EQ(CurveDraws("erase"), erased + 1) << "the discarded curve leaves the screen";
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3780} 20:{3480}");
  EXPECT_EQ(h().GlobalCommands(), std::vector<std::int16_t>{}) << "no key went to the global commands";
  h().Key(kBackKey);
  h().Run();
  EXPECT_TRUE(Curves().empty());
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}

TEST_F(FreeCurvesTest, ShiftF7TakesBackThePointWithEitherEcho) {
  for (const bool preview : {true, false}) {
    SCOPED_TRACE(preview);
    Fresh();
    DrawingSettings().SetRubberBandOn(preview);
    h().Run(kBezierCurveMode);
    Give(3);
    h().Run();
    const int drawn = CurveDraws("draw"), erased = CurveDraws("erase");
    h().Key(kShiftF7);
    h().Run();
    if (preview) {
      EXPECT_EQ(Sys().echoKind, kEchoEntityPolyline);
      EXPECT_EQ(EchoPoints(), Given(2)) << "the band through two";
      EXPECT_EQ(CurveDraws("draw") + CurveDraws("erase"), 0) << "the curve itself never shows";
    } else {
      EXPECT_EQ(CurveDraws("erase"), erased + 1);
      EXPECT_EQ(CurveDraws("draw"), drawn + 1) << "the shortened curve is drawn";
      EXPECT_EQ(Sys().echoKind, 0);
    }
    h().Point(400, 70);
    h().Key(kBackKey);
    h().Run();
    ASSERT_EQ(Curves().size(), 1u);
    EXPECT_EQ(Controls(Curves()[0]), (std::vector<TVec3>{Given(2)[0], Given(2)[1], {400, 70, kBase}}));
  }
}

TEST_F(FreeCurvesTest, F1SwapsTheCurveForTheRubberBandAndBack) {
  h().Run(kBSplineCurveMode);
  Give(3);
  h().Run();
  EXPECT_EQ(Sys().echoKind, kEchoEntityPolyline);
  EXPECT_EQ(EchoRecord().entityType, 9);
  EXPECT_EQ(EchoRecord().typeWord, 3) << "the B-spline's order";
  EXPECT_EQ(EchoPoints(), Given(3));
  EXPECT_EQ(CurveDraws("draw"), 0);
  h().Key(F(1));
  h().Run();
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  EXPECT_EQ(Told(160), 1);
  EXPECT_EQ(CurveDraws("draw"), 1) << "the curve takes the band's place";
  EXPECT_EQ(Sys().echoKind, 0);
  h().Key(F(1));
  h().Run();
  EXPECT_TRUE(DrawingSettings().RubberBandOn());
  EXPECT_EQ(Told(159), 1);
  EXPECT_EQ(CurveDraws("erase"), 1);
  EXPECT_EQ(Sys().echoKind, kEchoEntityPolyline);
  // The Bezier's band is of order 4.
  Fresh();
  h().Run(kBezierCurveMode);
  Give(2);
  h().Run();
  EXPECT_EQ(EchoRecord().entityType, 3);
  EXPECT_EQ(EchoRecord().typeWord, 4);
}

TEST_F(FreeCurvesTest, OtherKeysRunAsGlobalCommandsAndARedrawBringsTheCurveBack) {
  DrawingSettings().SetRubberBandOn(false);
  h().Run(kBezierCurveMode);
  Give(3);
  h().Run();
  const int drawn = CurveDraws("draw");
  h().Key(F(5));
  h().Run();
  EXPECT_EQ(h().GlobalCommands(), std::vector<std::int16_t>{F(5)});
  EXPECT_EQ(CurveDraws("draw"), drawn) << "F5 redraws nothing";
  h().Key(kTransparentKey);
  h().Run();
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{F(5), kTransparentKey}));
  EXPECT_EQ(CurveDraws("draw"), drawn + 1);
  EXPECT_EQ(h().Frames(), InCurveMode(kBezierCurveMode));
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3780} 17:{4383} 18:{3478} 20:{3597}") << "the points stayed";
}

TEST_F(FreeCurvesTest, ACurveTheLayerRefusesIsToldOnceAndTheNextCurveStarts) {
  struct TCase {
    const char* name;
    bool preview;
    int points;  // Shift+F10 after fewer than eight
  };
  const TCase cases[] = {{"stored by Shift+F10, preview off", false, 3}, {"the eighth point, preview on", true, 8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    LockLayer();
    DrawingSettings().SetRubberBandOn(c.preview);
    const std::int32_t slots = DrawingStore().UsedTotal;
    h().Run(kBezierCurveMode);
    Give(c.points);
    if (c.points < 8) h().Key(kBackKey);
    h().Run();
    EXPECT_TRUE(Curves().empty());
    EXPECT_EQ(DrawingStore().UsedTotal, slots);
    EXPECT_EQ(NotStoredReports(), 1);
    EXPECT_EQ(CurveDraws("draw"), CurveDraws("erase")) << "no curve stays on the screen that the drawing lacks";
    EXPECT_EQ(h().Frames(), InCurveMode(kBezierCurveMode));
    EXPECT_EQ(testing::KeyMenuLabels(), std::string(c.preview ? "1:{3780}*" : "1:{3780}") + " 20:{3480}")
        << "a new curve";
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  }
}

// The markers go to the screen through the display: the curve's own drawing and the rubber band
// are recorded apart, so the device shows nothing but the markers.
class FreeCurveMarkersTest : public ::testing::Test {
 protected:
  FreeCurveMarkersTest() {
    harness_.emplace(kWidth, kHeight);
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    fakes_.emplace();
    RegisterFreeCurveModes();
    CurrentEntityStyle().color = kCurveColour;
  }
  ~FreeCurveMarkersTest() override {
    fakes_.reset();
    harness_.reset();
  }
  testing::TDisplayHarness& h() { return *harness_; }
  static std::vector<std::uint8_t> Screen() { return testing::DeviceImage(kWidth, kHeight); }
  std::vector<std::uint8_t> After(float x, float y) {
    h().Point(x, y);
    h().Run();
    return Screen();
  }
  // The pixels that differ, as (x, y) with y upward as in the drawing.
  using TPixels = std::set<std::pair<int, int>>;
  static TPixels Changed(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    TPixels out;
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
      if (before[i] != after[i]) out.insert({int(i % kWidth), kHeight - 1 - int(i / kWidth)});
    return out;
  }
  static TPixels Diamond(int x, int y) {
    return {{x, y + 2}, {x - 1, y + 1}, {x + 1, y + 1}, {x - 2, y}, {x + 2, y}, {x - 1, y - 1}, {x + 1, y - 1}, {x, y - 2}};
  }
  std::vector<std::uint8_t> AfterKey(std::int16_t key) {
    h().Key(key);
    h().Run();
    return Screen();
  }

  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

 private:
  struct TFakes {
    testing::FakeEditDisplay editDisplay;
    testing::FakeEchoDraw echoDraw;
  };
  std::optional<testing::TDisplayHarness> harness_;
  std::optional<TFakes> fakes_;
};

TEST_F(FreeCurveMarkersTest, EveryPointOfThePreviewIsMarkedAndTakingItBackErasesItsMarker) {
  DrawingSettings().SetRubberBandOn(true);
  h().Run(kBezierCurveMode);
  const std::vector<std::uint8_t> blank = Screen();
  ASSERT_FALSE(blank.empty());
  const std::vector<std::uint8_t> one = After(40, 40);
  EXPECT_EQ(Changed(blank, one), Diamond(40, 40)) << "a marker of kind 3 on the point";
  const std::vector<std::uint8_t> two = After(120, 60);
  EXPECT_EQ(Changed(one, two), Diamond(120, 60));
  EXPECT_EQ(AfterKey(kShiftF7), one) << "the second marker is gone, the first stays";
}

TEST_F(FreeCurveMarkersTest, WithoutThePreviewOnlyTheFirstPointIsMarkedUntilThePreviewIsSwitchedOn) {
  DrawingSettings().SetRubberBandOn(false);
  h().Run(kBSplineCurveMode);
  const std::vector<std::uint8_t> blank = Screen();
  const std::vector<std::uint8_t> one = After(40, 40);
  EXPECT_EQ(Changed(blank, one), Diamond(40, 40));
  EXPECT_EQ(After(120, 60), one) << "the curve shows the second point";
  const std::vector<std::uint8_t> marked = AfterKey(F(1));
  EXPECT_EQ(Changed(one, marked), Diamond(120, 60)) << "the preview marks the points given without it";
  EXPECT_EQ(AfterKey(kShiftF7), one) << "so the point taken back loses its marker";
}

}  // namespace free_curves_test
}  // namespace
}  // namespace kv
