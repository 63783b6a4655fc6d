// Linear dimensions and the dimensioning menu through the engine: one dimension entity in one undo
// step, a refused point, dimensions stored part by part, a locked layer, and the settings the menu
// and the command put back on every way out.
#include "annotation/dimensions/dimension_commands.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "annotation/dimensions/dimension_parameters.h"
#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/annotation.h"
#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "engine/input/key_conversion.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_commands_test {

class DimensionCommands : public ::testing::Test {
 protected:
  DimensionCommands() {
    testing::UseNewDrawingSettings();
    InitUndoJournals();
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetFlag(settings_at::kDimBaselineAuto, false);
    d.SetReal(settings_at::kDimTextSize, 8);  // the texts fit the dimensions of a few hundred units
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  ~DimensionCommands() override { CloseUndoJournals(); }

  std::vector<TEntityRecord> Entities() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }
  int Count(TEntityType type) {
    int n = 0;
    for (const TEntityRecord& r : Entities()) n += r.type == type;
    return n;
  }
  int Infos(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    int n = 0;
    const std::string reported = "info " + std::to_string(message);
    for (const std::string& c : h.engine.calls) n += c == reported;
    for (const std::string& shown : h.InfoTexts()) n += shown == text.View();
    return n;
  }
  void Key(int n) { h.Key(FunctionKeyCode(n)); }
  // p1 and p2 measured, the dimension line through the third point.
  // A new drawing's dimension settings in the vector font, one unit per pixel from the origin.
  void NewDrawingDimensions(bool asEntity, float textSize) {
    testing::UseNewDrawingSettings();
    TDrawingSettings& d = DrawingSettings();
    d.SetString(settings_at::kDimFont, kSettingsFontNameMax, "ROMAN");
    d.SetFlag(settings_at::kDimAsEntity, asEntity);
    d.SetReal(settings_at::kDimTextSize, textSize);
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    UpdateViewWindow();
  }
  // The lit pixels of the drawing window's rows bottom..top after a redraw.
  static long LitPixels(int bottom, int top) {
    RedrawDrawingWindow();
    std::vector<std::uint8_t> bits(640 * static_cast<std::size_t>(top - bottom + 1));
    EXPECT_TRUE(DeviceGetBits(0, top, 639, bottom, bits));
    return std::count_if(bits.begin(), bits.end(), [](std::uint8_t c) { return c != 0; });
  }
  void Dimension(float x1, float y1, float x2, float y2, float x3, float y3) {
    h.Point(x1, y1);
    h.Point(x2, y2);
    h.Point(x3, y3);
  }

  testing::TAnnotationHarness h;
};

TEST_F(DimensionCommands, AHorizontalDimensionIsOneEntityInOneUndoStep) {
  DrawingSettings().SetShort(settings_at::kDimDirection, 0);
  Dimension(100, 100, 300, 120, 200, 300);
  h.Run(kLinearDimensionMode);
  std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 1u);
  const TEntityRecord& r = all[0];
  EXPECT_EQ(r.type, TEntityType::disTxt);
  EXPECT_NEAR(r.dmpt3.x, 100, 1e-3);  // the foot of p1
  EXPECT_NEAR(r.dmpt3.y, 300, 1e-3);
  EXPECT_EQ(r.frstpt.x, 100);
  EXPECT_EQ(r.dmangl, 0);
  EXPECT_EQ(r.dmtang, 0);
  EXPECT_EQ(r.dminc, 0);
  EXPECT_FLOAT_EQ(r.dmarrsz, 0.5f);
  EXPECT_NEAR(r.dmtxtpt.y, 300 - r.dmtxtsz / 2, 1e-3);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3253)));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, 3}));
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  Undo();  // one step takes it all
  EXPECT_TRUE(Entities().empty());
}

// A new drawing places the first dimension line by itself, one baseline increment from the measured
// points, wherever the line point was given: close to the points (as the user clicks) the window
// may show nothing of it, while the view over the increment shows its line, strokes and text. Both
// as one entity and as parts.
TEST_F(DimensionCommands, ANewDrawingsDimensionStandsAnIncrementFromThePointsAndIsDrawnThere) {
  for (const bool asEntity : {true, false}) {
    SCOPED_TRACE(asEntity);
    NewDrawingDimensions(asEntity, 8);  // a text that fits, so that no placement is asked
    const TDrawingSettings& d = DrawingSettings();
    const float increment = d.Real(settings_at::kDimBaselineIncrement);
    ASSERT_TRUE(d.Flag(settings_at::kDimBaselineAuto));
    ASSERT_GT(increment, 400);  // beyond the window above the points
    Dimension(100, 100, 400, 100, 250, 130);
    if (!asEntity) h.Key(testing::kEnterKey);  // the text as offered
    h.Run(kLinearDimensionMode);
    Key(20);
    h.Run();
    std::vector<TEntityRecord> all = Entities();
    ASSERT_FALSE(all.empty());
    if (asEntity) {
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].type, TEntityType::disTxt);
      EXPECT_NEAR(all[0].dmpt3.y, 100 + increment, 0.5);
    } else {
      EXPECT_EQ(Count(TEntityType::disTxt), 0);
      EXPECT_GE(Count(TEntityType::line), 3);
      for (const TEntityRecord& r : all)
        if (r.type == TEntityType::line) EXPECT_GT(std::min(r.pt1.y, r.pt2.y), 100 + increment / 2);
      // With the text above the line (as a new drawing has it) the whole line runs beneath the
      // text: the text stands the text offset above it, not across it.
      ASSERT_EQ(Count(TEntityType::chars), 1);
      for (const TEntityRecord& r : all) {
        if (r.type != TEntityType::chars) continue;
        EXPECT_NEAR(r.start.y, 100 + increment + d.Real(settings_at::kDimTextOffset), 0.5);
        EXPECT_NEAR(r.start.x + r.start.x + TextMeasurePort().MeasureTextWidth(r.txt, r.fontNum, nullptr, r.aspect, r.txtsiz),
                    500, 1);  // centred over the line
      }
    }
    EXPECT_EQ(LitPixels(0, 479), 0);
    CentreViewAt(250, 100 + increment);
    EXPECT_GT(LitPixels(0, 479), 300);  // the dimension line alone is 300 pixels long
    for (TEntityRecord& r : all) DeleteEntity(r);
  }
}

// A text too wide for its dimension is placed by hand close to the measured points while the new
// drawing puts the line an increment away, beyond the window: the window shows the text where it
// was put, whether the dimension is one entity or its parts.
TEST_F(DimensionCommands, ATextPlacedByHandIsShownWhereItWasPut) {
  for (const bool asEntity : {true, false}) {
    SCOPED_TRACE(asEntity);
    NewDrawingDimensions(asEntity, 40);
    Dimension(100, 100, 200, 100, 150, 130);
    if (!asEntity) h.Key(testing::kEnterKey);  // the text as offered
    h.Point(100, 200);                          // the text's place
    h.Run(kLinearDimensionMode);
    Key(20);
    h.Run();
    EXPECT_EQ(Count(asEntity ? TEntityType::disTxt : TEntityType::chars), 1);
    // Rows 200 to 240 from the bottom: where the text stands, nothing else of the dimension.
    EXPECT_GT(LitPixels(200, 240), 40);
    for (TEntityRecord& r : Entities()) DeleteEntity(r);
  }
}

TEST_F(DimensionCommands, PointsWithNoLengthInTheDirectionAreAskedAgain) {
  DrawingSettings().SetShort(settings_at::kDimDirection, 0);
  h.Point(100, 100);
  h.Point(100, 300);  // straight above: nothing to measure horizontally
  h.Run(kLinearDimensionMode);
  EXPECT_EQ(Infos(Msg(724)), 1);
  h.Point(250, 300);
  h.Point(200, 400);
  h.Run();
  EXPECT_EQ(Count(TEntityType::disTxt), 1);
}

TEST_F(DimensionCommands, DirectionKeys) {
  h.Run(kLinearDimensionMode);
  for (int n : {1, 2, 3}) {
    Key(n);
    h.Run();
    EXPECT_EQ(DrawingSettings().Short(settings_at::kDimDirection), n - 1);
  }
  Key(4);
  h.Text("30");
  h.Run();
  EXPECT_EQ(DrawingSettings().Short(settings_at::kDimDirection), 3);
  EXPECT_NEAR(DrawingSettings().Real(settings_at::kDimDirectionAngle), 30 * Pi / 180, 1e-5);
}

TEST_F(DimensionCommands, WithoutDimensionEntitiesThePartsAreStored) {
  DrawingSettings().SetShort(settings_at::kDimDirection, 0);
  h.Run(kLinearDimensionMode);
  Key(5);
  h.Run();
  EXPECT_FALSE(DrawingSettings().Flag(settings_at::kDimAsEntity));
  EXPECT_EQ(Infos(Msg(1023)), 1);
  Dimension(100, 100, 300, 100, 200, 250);
  h.Key(testing::kEnterKey);  // the text as offered
  h.Run();
  EXPECT_EQ(Count(TEntityType::disTxt), 0);
  EXPECT_GE(Count(TEntityType::line), 3);  // dimension line and extension lines
  EXPECT_EQ(Count(TEntityType::chars), 1);
  EXPECT_EQ(DrawingSettings().Short(settings_at::kDimOutputMode), 0);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3253)));
  Key(20);
  h.Run();
  Undo();
  EXPECT_TRUE(Entities().empty());
}

TEST_F(DimensionCommands, ALockedLayerStoresNothingAndSaysSo) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  layer.owneratr = true;
  WriteLayer(layer);
  Dimension(100, 100, 300, 120, 200, 300);
  h.Run(kLinearDimensionMode);
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(Infos(Msg(5041)), 1);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, 3}));
}

TEST_F(DimensionCommands, EveryWayOutPutsTheGapsBack) {
  for (const std::int16_t end : {kBackKey, testing::kEscapeKey, std::int16_t{3}}) {
    SCOPED_TRACE(end);
    TDrawingSettings& d = DrawingSettings();
    d.SetReal(settings_at::kDimExtOffset, 192);
    d.SetReal(settings_at::kDimExtOffsetCurrent, 192);
    h.Point(100, 100);
    h.Run(kLinearDimensionMode);
    // Whatever a chain step did to them while the command ran.
    d.SetReal(settings_at::kDimExtOffset, 999);
    d.SetReal(settings_at::kDimExtOffsetCurrent, 999);
    d.SetShort(settings_at::kDimOutputMode, 3);
    if (end == kBackKey) {
      h.Key(kBackKey);
      h.Key(kBackKey);
    } else {
      h.Key(kKeyCtrlC);
    }
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(d.Real(settings_at::kDimExtOffset), 192);
    EXPECT_EQ(d.Real(settings_at::kDimExtOffsetCurrent), 192);
    EXPECT_EQ(d.Short(settings_at::kDimOutputMode), 0);
  }
}

TEST_F(DimensionCommands, TheMenuRunsLinearDimensionsAndPutsTheTextSettingsBack) {
  TDrawingSettings& d = DrawingSettings();
  d.SetReal(settings_at::kTextHeight, 50);
  d.SetReal(settings_at::kTextAngle, 0.5f);
  d.SetShort(settings_at::kTextWidth, 3);
  d.SetReal(settings_at::kTextSlant, 0.2f);
  d.SetReal(settings_at::kTextAspect, 0.7f);
  d.SetDefaultBase(10);
  d.SetDefaultHeight(300);
  d.SetLengthUnitSystem(3);
  ViewState().SetWallDimUnitSwitch(true);
  ViewState().SetWallDimUnitSystem(7);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    h.Run(kDimensioningMenuMode);
    EXPECT_EQ(d.Real(settings_at::kTextHeight), d.Real(settings_at::kDimTextSize));
    EXPECT_EQ(d.LengthUnitSystem(), 7);
    EXPECT_EQ(d.DefaultHeight(), 10);
    Key(1);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensioningMenuMode, kLinearDimensionMode, 3}));
    Key(20);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensioningMenuMode, 11, 3}));
    h.Key(cancel ? kKeyCtrlC : kBackKey);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(d.Real(settings_at::kTextHeight), 50);
    EXPECT_EQ(d.Real(settings_at::kTextAngle), 0.5f);
    EXPECT_EQ(d.Short(settings_at::kTextWidth), 3);
    EXPECT_EQ(d.Real(settings_at::kTextSlant), 0.2f);
    EXPECT_EQ(d.Real(settings_at::kTextAspect), 0.7f);
    EXPECT_EQ(d.DefaultHeight(), 300);
    EXPECT_EQ(d.LengthUnitSystem(), 3);
    EXPECT_FALSE(d.Flag(settings_at::kDimBuilding));
  }
}

// ---- Text placed by hand ----

// A text too wide for its dimension: the dimension line and both extension lines are shown as lines
// of the drawing while the text is placed, and none of them outlives the placement.
TEST_F(DimensionCommands, ATextTooWideIsPlacedByHandAndItsLinesGo) {
  enum TEnd { kLayoutPlace, kPoint, kFreeAngle, kLeader, kCancel };
  int linesDuringLeader = -1;
  UnregisterMode(309);
  RegisterMode(309, DefineMode<char, void>(
                        [&](char&) {
                          linesDuringLeader = Count(TEntityType::line);
                          return kModeLeave;
                        },
                        [](char&) { return kModeLeave; }));
  DrawingSettings().SetReal(settings_at::kDimTextSize, 50);
  for (const TEnd end : {kLayoutPlace, kPoint, kFreeAngle, kLeader, kCancel}) {
    SCOPED_TRACE(end);
    ClearUndoJournals();
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(settings_at::kDimDirection, 0);
    Dimension(100, 100, 112, 100, 106, 200);
    h.Run(kLinearDimensionMode);
    EXPECT_EQ(Count(TEntityType::line), 3);
    EXPECT_EQ(Count(TEntityType::disTxt), 0);
    const std::vector<std::int16_t> frames = h.Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), 315), frames.end());
    switch (end) {
      case kLayoutPlace: Key(20); break;
      case kPoint: h.Point(300, 250); break;
      case kFreeAngle:
        Key(1);
        h.Text("30");
        h.Point(300, 250);
        break;
      case kLeader:
        Key(3);
        h.Run();
        EXPECT_EQ(linesDuringLeader, 0);
        EXPECT_EQ(Count(TEntityType::line), 3);  // shown again when the placement resumes
        Key(20);
        break;
      case kCancel: h.Key(kKeyCtrlC); break;
    }
    h.Run();
    EXPECT_EQ(Count(TEntityType::line), 0);
    std::vector<TEntityRecord> all = Entities();
    if (end == kCancel) {
      EXPECT_TRUE(all.empty());
      EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    } else {
      ASSERT_EQ(all.size(), 1u);
      const TEntityRecord& r = all[0];
      EXPECT_EQ(r.type, TEntityType::disTxt);
      EXPECT_EQ(r.dmman, end == kPoint || end == kFreeAngle);
      if (end == kPoint || end == kFreeAngle) {
        EXPECT_NEAR(r.dmtxtpt.x, 300, 1);
        EXPECT_NEAR(r.dmtxtpt.y, 250, 1);
      } else {
        EXPECT_NEAR(r.dmtxtpt.y, 200 - r.dmtxtsz / 2, 1e-3);  // where the layout put it
      }
      EXPECT_NEAR(r.dmtang, end == kFreeAngle ? 30 * Pi / 180 : 0, 1e-5);
      EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3253)));
      Key(20);
      h.Run();
      Undo();
      EXPECT_TRUE(Entities().empty());
      Undo();  // no step brings a shown line back
      EXPECT_TRUE(Entities().empty());
      Redo();
      Redo();
      EXPECT_EQ(Count(TEntityType::disTxt), 1);
      EXPECT_EQ(Count(TEntityType::line), 0);
      for (const TEntityRecord& e : Entities()) {
        TEntityRecord copy = e;
        DeleteEntity(copy);
      }
    }
  }
}

// ---- Chains ----

TEST_F(DimensionCommands, ABaselineChainStacksItsLinesAndNumbersItsDimensions) {
  DrawingSettings().SetShort(settings_at::kDimDirection, 0);
  Dimension(100, 100, 200, 100, 150, 300);
  Key(9);
  h.Point(300, 100);
  h.Point(400, 100);
  Key(20);  // the chain ends
  h.Run(kLinearDimensionMode);
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].dminc, i);
    EXPECT_NEAR(all[i].dmpt1.x, 100, 1e-3);
    EXPECT_NEAR(all[i].dmpt2.x, 200 + 100 * i, 1e-3);
    EXPECT_NEAR(all[i].dmpt3.y, 300 + 768 * i, 1e-2);
  }
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, 3}));
}

TEST_F(DimensionCommands, AContinuousChainRefusesPointsBackOrOnTheLast) {
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kDimDirection, 0);
  d.SetReal(settings_at::kDimChainTolerance, 5);
  Dimension(100, 100, 200, 100, 150, 300);
  Key(10);
  h.Point(150, 120);  // back towards the first
  h.Point(203, 120);  // within the tolerance of the last
  h.Point(300, 80);
  h.Run(kLinearDimensionMode);
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_NEAR(all[1].dmpt1.x, 200, 1e-3);
  EXPECT_NEAR(all[1].dmpt2.x, 300, 1e-3);
  EXPECT_NEAR(all[1].dmpt3.y, 300, 1e-3);  // on the chain's line
  EXPECT_EQ(all[1].dminc, 1);
}

// After a continuous chain, Shift+F1 repeats its last dimension one increment farther out; with
// the automatic increment the dimension comes without a question.
TEST_F(DimensionCommands, ABaselineStepAfterAContinuousChain) {
  TDrawingSettings& d = DrawingSettings();
  d.SetShort(settings_at::kDimDirection, 0);
  Dimension(100, 100, 200, 100, 150, 300);
  Key(10);
  h.Point(300, 100);
  Key(20);
  h.Run(kLinearDimensionMode);
  ASSERT_EQ(Count(TEntityType::disTxt), 2);
  d.SetFlag(settings_at::kDimBaselineAuto, true);
  Key(11);
  h.Run();
  const std::vector<TEntityRecord> all = Entities();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(all[2].dmpt1.x, 200, 1e-3);
  EXPECT_NEAR(all[2].dmpt2.x, 300, 1e-3);
  EXPECT_NEAR(all[2].dmpt3.y, 300 + 768, 1e-2);
  EXPECT_GT(all[2].dmexo2, 192);  // clear of the extension lines it passes
  EXPECT_EQ(d.Real(settings_at::kDimExtOffset), 192);  // back in the main step
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, 3}));
}

TEST_F(DimensionCommands, LeavingAChainPutsItsSettingsBack) {
  enum TEnd { kEndThenLeave, kCancelInChain, kCancelInStep };
  for (const TEnd end : {kEndThenLeave, kCancelInChain, kCancelInStep}) {
    SCOPED_TRACE(end);
    TDrawingSettings& d = DrawingSettings();
    d.SetShort(settings_at::kDimDirection, 0);
    d.SetReal(settings_at::kDimExtOffset, 192);
    d.SetReal(settings_at::kDimExtOffsetCurrent, 192);
    d.SetReal(settings_at::kDimBaselineIncrement, 768);
    d.SetByte(settings_at::kDimSuppressExt1, 0);
    d.SetByte(settings_at::kDimSuppressExt2, 0);
    d.SetFlag(settings_at::kDimBaselineAuto, false);
    Dimension(100, 100, 200, 100, 150, 300);
    Key(10);
    h.Point(300, 100);
    h.Run(kLinearDimensionMode);
    // What the chain's settings became while it ran.
    d.SetReal(settings_at::kDimBaselineIncrement, 500);
    d.SetByte(settings_at::kDimSuppressExt1, 1);
    d.SetByte(settings_at::kDimSuppressExt2, 1);
    if (end == kCancelInChain) {
      h.Key(kKeyCtrlC);
    } else {
      Key(20);
      if (end == kCancelInStep) {
        Key(11);  // the gaps grow for the stepped dimension, whose line is asked
        h.Run();
        EXPECT_GT(d.Real(settings_at::kDimExtOffset), 192);
        h.Key(kKeyCtrlC);
      } else {
        Key(20);
      }
    }
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(d.Real(settings_at::kDimExtOffset), 192);
    EXPECT_EQ(d.Real(settings_at::kDimExtOffsetCurrent), 192);
    EXPECT_EQ(d.Real(settings_at::kDimBaselineIncrement), 768);
    EXPECT_EQ(d.Byte(settings_at::kDimSuppressExt1), 0);
    EXPECT_EQ(d.Byte(settings_at::kDimSuppressExt2), 0);
  }
}

TEST_F(DimensionCommands, ParallelDirectionsAndContinuousChainPoints) {
  EXPECT_TRUE(AnglesParallel(0, 0.06f));
  EXPECT_TRUE(AnglesParallel(0, Pi - 0.06f));
  EXPECT_FALSE(AnglesParallel(0, 0.08f));
  TDimensionChain chain;
  chain.kind = kContinuousChain;
  chain.basePoint = MakeVec(0, 0, 0);
  chain.second = MakeVec(100, 0, 0);
  chain.linePoint = MakeVec(0, 50, 0);
  chain.direction = 0;
  EXPECT_TRUE(IsValidChainPoint(chain, MakeVec(200, 30, 0), 1));
  EXPECT_FALSE(IsValidChainPoint(chain, MakeVec(50, 0, 0), 1));     // back towards the first
  EXPECT_FALSE(IsValidChainPoint(chain, MakeVec(100.5f, 9, 0), 1));  // on the last one
}

}  // namespace dimension_commands_test
}  // namespace
}  // namespace kv
