// The leader of a dimension (309), the chain step (310), the points from an entity (312) and the
// explosion of dimensions (311) through the engine.
#include "annotation/dimensions/dimension_leader.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

#include "annotation/dimensions/chain_step.h"
#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/dimension_explode.h"
#include "annotation/dimensions/entity_points.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/testing/dimension_drawing.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/extents.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace dimension_leader_test {

class DimensionTools : public testing::TDimensionToolDrawing {
 protected:
  // A horizontal dimension of 100 between (0, 0) and (100, 0), its line at y 50.
  static TEntityRecord Dimension() {
    TEntityRecord r;
    InitLinearDimension(r, V(0, 0), V(100, 0), V(0, 50));
    r.dmdis = 100;
    return r;
  }
  bool Shown(std::int16_t message) {
    TShortString text;
    AssignMessageText(text, kShortStringMax, message);
    for (const std::string& shown : h.InfoTexts())
      if (shown == text.View()) return true;
    return false;
  }
};

// ---- 309 ----

TEST_F(DimensionTools, ALeaderEndsByItselfAtNinePointsAndItsPolylineGoesWithIt) {
  S().SetFlag(settings_at::kDimAsEntity, false);
  TEntityRecord r = Dimension();
  TMode309Request block;
  block.record = &r;
  block.text = "100";
  h.Point(0, 100);
  h.Point(20, 120);
  h.Run(kDimensionLeaderMode, &block);
  EXPECT_EQ(Count(TEntityType::polyline), 1);  // shown while the leader is drawn
  for (int i = 2; i < 9; ++i) h.Point(20.0f * i, 100.0f + 20 * (i % 2));
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(r.dmlpts, 9);
  EXPECT_TRUE(r.dmldr);
  EXPECT_EQ(r.dmldrpt[8].x, 160);
  EXPECT_EQ(Count(TEntityType::line), 8);
  EXPECT_GE(Count(TEntityType::chars), 1);
  EXPECT_EQ(Count(TEntityType::polyline), 0);
  // Neither an undo step nor the undo of all of them brings the polyline back.
  for (int i = 0; i < 12; ++i) Undo();  // eight segments and the texts, and more
  EXPECT_TRUE(Entities().empty());
}

TEST_F(DimensionTools, ALeaderLeftAfterOnePointPlacesNoText) {
  S().SetFlag(settings_at::kDimAsEntity, false);
  TEntityRecord r = Dimension();
  TMode309Request block;
  block.record = &r;
  block.text = "100";
  h.Point(0, 100);
  Key(20);
  h.Run(kDimensionLeaderMode, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(r.dmlpts, 1);
  EXPECT_TRUE(Entities().empty());
}

// Where the text of a leader stands: E the leader's end, n the landing, b a blank, w the text.
TEST_F(DimensionTools, TheLeaderTextStandsBesideTheLastSegment) {
  struct TCase {
    const char* name;
    TVec3 previous, end;
    bool outsideHorizontal;
    int landings;  // n to the right (1), none (0) or to the left (-1)
  };
  const TCase cases[] = {
      {"straight down: on the left", V(50, 100), V(50, 0), false, -1},
      {"10 degrees, horizontal: at the end", V(0, 0), V(100, 18), true, 0},
      {"20 degrees, horizontal: one landing on", V(0, 0), V(100, 36), true, 1},
      {"to the right along the dimension", V(0, 0), V(100, 60), false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord r = Dimension();
    r.dmtoh = c.outsideHorizontal;
    r.dmlpts = 2;
    r.dmldrpt[0] = c.previous;
    r.dmldrpt[1] = c.end;
    FinishLeaderText(r, "100");
    TShortString font = r.dmfont;
    const std::int16_t number = FindVectorFont(font);
    const float w = TextWidthOf("100", number, r.dmtxtsz, r.dmaspt);
    const float b = TextWidthOf(" ", number, r.dmtxtsz, r.dmaspt);
    const float n = r.dmarrsz * r.dmtxtsz * r.arratio / 2;
    const float x = c.landings < 0 ? c.end.x - n - w : c.end.x + static_cast<float>(c.landings) * n + b;
    EXPECT_NEAR(r.dmtxtpt.x, x, 1e-3);
    EXPECT_NEAR(r.dmtxtpt.y, c.end.y - r.dmtxtsz / 2, 1e-3);
    EXPECT_NEAR(std::remainder(double{r.dmtang}, 2 * Pi), 0, 1e-6);  // along the dimension
  }
}

// The linear dimensioning command hands its text placement to a leader (F3): stored part by part, the
// leader's segment and the value text at its end are the dimension's, and no second text is stored.
TEST_F(DimensionTools, TheLinearDimensionsTextAtTheEndOfALeader) {
  S().SetFlag(settings_at::kDimAsEntity, false);
  S().SetFlag(settings_at::kDimAutoTextPlace, false);  // every text is placed by hand
  S().SetShort(settings_at::kDimDirection, 0);
  h.Point(100, 100);
  h.Point(300, 100);
  h.Point(200, 200);
  h.Key(13);  // the text offered
  Key(3);     // a leader
  h.Point(250, 250);
  h.Point(300, 280);
  Key(20);
  h.Run(kLinearDimensionMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, 3}));
  EXPECT_EQ(Count(TEntityType::chars), 1);
  EXPECT_EQ(Count(TEntityType::polyline), 0);
  int leader = 0;
  for (const TEntityRecord& r : Entities())
    leader += r.type == TEntityType::line && r.pt1.x == 250 && r.pt1.y == 250 && r.pt2.x == 300 && r.pt2.y == 280;
  EXPECT_EQ(leader, 1);
  for (const TEntityRecord& r : Entities())
    if (r.type == TEntityType::chars) EXPECT_GT(r.start.x, 300);  // right of the leader's end
}

// F6 of the linear dimensioning command: the ends of a picked line are measured, the line point asked,
// and the next entity asked for.
TEST_F(DimensionTools, TheLinearDimensionOfAPickedLine) {
  S().SetFlag(settings_at::kDimAsEntity, true);
  S().SetShort(settings_at::kDimDirection, 0);
  AddLine(V(100, 100), V(300, 150));
  Key(6);
  h.Point(200, 125);
  h.Point(200, 250);
  h.Run(kLinearDimensionMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kLinearDimensionMode, kDimensionPointsFromEntityMode, 3}));
  ASSERT_EQ(Count(TEntityType::disTxt), 1);
  for (const TEntityRecord& r : Entities()) {
    if (r.type != TEntityType::disTxt) continue;
    EXPECT_EQ(r.dmpt1.x, 100);
    EXPECT_EQ(r.dmpt2.x, 300);
  }
  Key(20);
  Key(20);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// ---- 310 ----

TEST_F(DimensionTools, AChainStepSetsTheGapsAndTheFirstPoint) {
  struct TCase {
    const char* name;
    std::int16_t kind;
    std::uint8_t firstOfChain, fromList;
    std::uint8_t suppress1;
    float extOffsetCurrent;  // with DimExtOffset 10
    float first;             // x of the first point
    float linePointY;
  };
  // The last dimension measured (0, 0) to (100, 0); its first extension line ran from (0, 10) to
  // (0, 60), its line at y 50; the second point given is (200, 0).
  const TCase cases[] = {
      {"continuous", kContinuousChain, 0, 0, 1, 7, 100, 50},
      {"continuous, first of the chain", kContinuousChain, 1, 0, 0, 70, 100, 50},
      {"baseline", kBaselineChain, 0, 0, 0, 70, 0, 50},
      {"baseline from a list", kBaselineChain, 0, 1, 0, 70, 0, 80},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    S().SetReal(settings_at::kDimExtOffset, 10);
    S().SetReal(settings_at::kDimExtOffsetCurrent, 7);
    S().SetReal(settings_at::kDimBaselineIncrement, 30);
    S().SetByte(settings_at::kDimSuppressExt1, 0);
    S().SetFlag(settings_at::kDimBuilding, false);
    TDimensionChain chain;
    chain.kind = c.kind;
    chain.first = V(0, 0);
    chain.second = V(100, 0);
    chain.linePoint = V(0, 50);
    chain.stepAngle = HalfPi;
    chain.extensionEnds[0] = V(0, 10);
    chain.extensionEnds[1] = V(0, 60);
    chain.index = 2;
    float p1[3] = {}, p2[3] = {200, 0, 0};
    // Filled as RequestMode310 fills it: a request made here would aim the waiting root's read.
    TMode310Request block{&chain, p1, p2, c.firstOfChain, c.fromList};
    h.Run(kDimensionChainStepMode, &block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(S().Byte(settings_at::kDimSuppressExt1), c.suppress1);
    EXPECT_NEAR(S().Real(settings_at::kDimExtOffsetCurrent), c.extOffsetCurrent, 1e-3);
    EXPECT_EQ(p1[0], c.first);
    EXPECT_EQ(p2[0], 200);
    EXPECT_NEAR(chain.linePoint.y, c.linePointY, 1e-3);
    EXPECT_EQ(chain.index, c.kind == kBaselineChain ? 3 : 2);
  }
}

// ---- 312 ----

TEST_F(DimensionTools, PointsFromALineACircleAndAnArc) {
  S().SetShort(settings_at::kDimDirection, 1);
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Center = V(100, 100);
  circle.Radius = 40;
  Add(circle);
  TEntityRecord polygon;
  InitEntityRecord(polygon, TEntityType::polygon);
  polygon.npnts = 3;
  polygon.poly[0] = V(300, 100);
  polygon.poly[1] = V(400, 100);
  polygon.poly[2] = V(350, 200);
  Add(polygon);
  TDimensionChain chain;
  float p1[3] = {0, 0, 5}, p2[3] = {0, 0, 5};
  TMode312Request block{&chain, p1, p2};
  h.Point(350, 100);  // the polygon's edge: asked again
  h.Run(kDimensionPointsFromEntityMode, &block);
  EXPECT_TRUE(Shown(Msg(693)));
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kDimensionPointsFromEntityMode, 3}));
  h.Point(140, 100);  // the circle: its diameter in the vertical direction
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block.found, 1);
  EXPECT_NEAR(p1[0], 100, 1e-3);
  EXPECT_NEAR(p1[1], 140, 1e-3);
  EXPECT_NEAR(p2[0], 100, 1e-3);
  EXPECT_NEAR(p2[1], 60, 1e-3);
  EXPECT_EQ(p1[2], 5);
  EXPECT_EQ(chain.lastValid, 1);
  EXPECT_EQ(chain.index, 1);
  // Left at once: nothing found.
  Key(20);
  h.Run(kDimensionPointsFromEntityMode, &block);
  EXPECT_EQ(block.found, 0);
  EXPECT_EQ(chain.lastValid, 0);
}

TEST_F(DimensionTools, ThePointsOfEachKindOfEntity) {
  S().SetShort(settings_at::kDimDirection, 2);
  TEntityRecord line, arc, circle;
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = V(1, 2);
  line.pt2 = V(3, 4);
  InitEntityRecord(arc, TEntityType::arc);
  arc.Center = V(0, 0);
  arc.Radius = 10;
  arc.Startang = 0;
  arc.Endang = HalfPi;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Center = V(0, 0);
  circle.Radius = 10;
  TVec3 a, b;
  ASSERT_TRUE(DimensionPointsOfEntity(line, V(0, 0), a, b));
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(b.y, 4);
  ASSERT_TRUE(DimensionPointsOfEntity(arc, V(0, 0), a, b));
  EXPECT_NEAR(a.x, 10, 1e-4);
  EXPECT_NEAR(b.y, 10, 1e-4);
  ASSERT_TRUE(DimensionPointsOfEntity(circle, V(0, 30), a, b));  // towards the picked point
  EXPECT_NEAR(a.y, 10, 1e-4);
  EXPECT_NEAR(b.y, -10, 1e-4);
  TEntityRecord text;
  InitEntityRecord(text, TEntityType::chars);
  EXPECT_FALSE(DimensionPointsOfEntity(text, V(0, 0), a, b));
}

// ---- 311 ----

TEST_F(DimensionTools, AnExplodedDimensionBecomesItsPartsOnItsOwnLayerInOneUndoStep) {
  testing::TSelectionStandIn selection;
  testing::RegisterSelectionStandIn(selection);
  const TEntityAddress current = S().CurrentLayer();
  const TEntityAddress other = h.layers[1];
  const TEntityRecord dimension = Add(Dimension(), other);
  TEntityRecord text;
  InitEntityRecord(text, TEntityType::chars);
  text.start = V(300, 300);
  text.txt = "X";
  text = Add(text, other);
  selection.picks = {dimension.addr, text.addr};
  h.Point(0, 0);  // the selection
  Key(20);
  h.Run(kExplodeDimensionsMode);
  testing::SelectionStandIn() = nullptr;
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(selection.prompts, (std::vector<std::int16_t>{Msg(1250), Msg(1250)}));
  EXPECT_EQ(AddressKey(S().CurrentLayer()), AddressKey(current));
  EXPECT_TRUE(Entities(current).empty());
  EXPECT_EQ(Count(TEntityType::disTxt, other), 0);
  EXPECT_GE(Count(TEntityType::line, other), 3);   // the dimension line and both extension lines
  EXPECT_GE(Count(TEntityType::chars, other), 2);  // its value and the text that was there
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(4280)));
  const std::vector<std::string> infos = h.InfoTexts();
  ASSERT_FALSE(infos.empty());
  EXPECT_EQ(infos.back().substr(0, 1), "1");
  Undo();  // all at once
  const std::vector<TEntityRecord> back = Entities(other);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].type, TEntityType::disTxt);
}

}  // namespace dimension_leader_test
}  // namespace
}  // namespace kv
