// The linear dimension command measuring walls and lines through the engine: a click near a wall's
// outline corner, a line's end or its middle measures from that point, a click away from every
// entity and a typed point stand as given, and the dimension line goes through the point given
// for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/zone_layers.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "engine/feedback/object_snap.h"
#include "engine/prompts/point_input.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/length_format.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

constexpr std::int16_t kWallsCommandMode = 1105;

struct TPlan {
  float x, y;
};

class DimensionSnapMode : public ::testing::Test {
 protected:
  DimensionSnapMode() {
    InstallWallServices();
    InitUndoJournals();
    ClearUndoJournals();
    testing::UseNewDrawingSettings();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetReal(settings_at::kDimTextSize, 8);  // a text that fits: no placement by hand is asked
    // The line where it is given, not an increment from the points.
    d.SetFlag(settings_at::kDimBaselineAuto, false);
    // The drawing's own snap kinds are not those of the measured points.
    d.SetWord(snap_at::kKinds, 1u << kSnapNearest);
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~DimensionSnapMode() override { CloseUndoJournals(); }

  std::vector<TEntityRecord> Dimensions() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::disTxt) out.push_back(r);
    }
    return out;
  }
  void AddLine(TPlan a, TPlan b) {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {a.x, a.y, 0};
    line.pt2 = {b.x, b.y, 0};
    ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  }
  bool Shown(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    for (const std::string& shown : h.InfoTexts())
      if (shown == text.View()) return true;
    return false;
  }
  static std::string Metres(float units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7f", units * kMillimetresPerUnit / 1000);
    return text;
  }
  // How far the point lies from the dimension line: through the foot of the first point, along
  // the dimension's direction.
  static double OffLine(const TEntityRecord& r, TPlan p) {
    return std::fabs(-(double{p.x} - r.dmpt3.x) * std::sin(r.dmangl) + (double{p.y} - r.dmpt3.y) * std::cos(r.dmangl));
  }

  testing::TAnnotationHarness h;
};

// Walls 20 thick drawn as one closed chain round the axes (100, 100) .. (500, 400): their outer
// corners lie at (90, 90) and (510, 90). Clicked 4 and 5 pixels off them, the dimension measures
// corner to corner, and its line runs through the third click.
TEST_F(DimensionSnapMode, ADimensionBetweenWallCornersClickedOffThemMeasuresTheCorners) {
  RegisterWallModes();
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
  ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
  DrawingSettings().SetDoubleLineSpacing(20);
  DrawingSettings().SetAutoJoinWalls(1);
  h.Command(kWallsCommandMode);
  for (const TPlan p : {TPlan{100, 100}, {500, 100}, {500, 400}, {100, 400}, {100, 100}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));

  h.Command(kLinearDimensionMode);
  h.Point(86, 87);
  h.Point(514, 86);
  h.Point(300, 40);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<TEntityRecord> all = Dimensions();
  ASSERT_EQ(all.size(), 1u);
  const TEntityRecord& r = all[0];
  EXPECT_NEAR(r.dmpt1.x, 90, 1e-3);
  EXPECT_NEAR(r.dmpt1.y, 90, 1e-3);
  EXPECT_NEAR(r.dmpt2.x, 510, 1e-3);
  EXPECT_NEAR(r.dmpt2.y, 90, 1e-3);
  EXPECT_NEAR(r.dmdis, 420, 1e-3);
  EXPECT_NEAR(OffLine(r, {300, 40}), 0, 1e-3);
}

// A line along y = 200 from x = 100 to 300 and one along x = 400 from y = 100 to 300: the first
// click takes what lies nearest of end points and middles, the second too; a click farther than
// the aperture (10 pixels) from both stands as given and reports no missed snap, as does a typed
// point beside an end.
TEST_F(DimensionSnapMode, TheMeasuredPointsSnapToEndsAndMiddlesOrStandAsGiven) {
  AddLine({100, 200}, {300, 200});
  AddLine({400, 100}, {400, 300});
  const struct {
    const char* name;
    TPlan click1, click2, p1, p2;
    bool typedSecond;
  } cases[] = {
      {"two ends", {103, 197}, {397, 104}, {100, 200}, {400, 100}, false},
      {"an end and a middle", {296, 203}, {402, 197}, {300, 200}, {400, 200}, false},
      {"a middle and a free point", {204, 204}, {250, 350}, {200, 200}, {250, 350}, false},
      {"free points", {150, 400}, {520, 150}, {150, 400}, {520, 150}, false},
      {"a typed point beside an end", {197, 196}, {302, 202}, {200, 200}, {302, 202}, true},
  };
  h.Run(kLinearDimensionMode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.ClearShown();
    h.Point(c.click1.x, c.click1.y);
    if (c.typedSecond) {
      // x and y from the origin, in metres.
      PointInputPreferences().relativeKind = kRelativeFromOrigin;
      DrawingSettings().SetLengthUnitSystem(3);
      h.Key(' ');
      h.Text(Metres(c.click2.x));
      h.Text(Metres(c.click2.y));
    } else {
      h.Point(c.click2.x, c.click2.y);
    }
    const TPlan line{460, 450};
    h.Point(line.x, line.y);
    h.Run();
    std::vector<TEntityRecord> all = Dimensions();
    ASSERT_EQ(all.size(), 1u);
    const TEntityRecord& r = all[0];
    EXPECT_NEAR(r.dmpt1.x, c.p1.x, 1e-3);
    EXPECT_NEAR(r.dmpt1.y, c.p1.y, 1e-3);
    EXPECT_NEAR(r.dmpt2.x, c.p2.x, 1e-3);
    EXPECT_NEAR(r.dmpt2.y, c.p2.y, 1e-3);
    EXPECT_NEAR(OffLine(r, line), 0, 1e-2);
    EXPECT_FALSE(Shown(Msg(1057)));
    EXPECT_FALSE(Shown(Msg(1220)));
    for (TEntityRecord& d : all) DeleteEntity(d);
  }
}

}  // namespace
}  // namespace kv
