// Chain points along a line (313): what the search finds, and the chain the linear dimensioning
// command makes of it.
#include "annotation/dimensions/chain_points.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "annotation/dimensions/dimension_commands.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/testing/dimension_drawing.h"
#include "database/drawing/view_state.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace chain_points_test {

using TItems = std::vector<std::pair<float, float>>;

// Queues points and keys, runs the mode and then reads block, chain and points. The members are
// public because the drawing functions of the table reach them through a ChainPoints reference,
// which protected access from a derived test would not allow.
class ChainPoints : public testing::TDimensionToolDrawing {
 public:
  ChainPoints() {
    S().SetFlag(settings_at::kDimChainOuterOnly, false);
    S().SetFlag(settings_at::kDimChainIgnorePoints, false);
    S().SetFlag(settings_at::kDimChainAllLayers, false);
    // Zero makes PrepareChainSearch fall back to 0.1, and the cases with edges ending 0.05 and 0.2
    // from the line depend on that value.
    S().SetReal(settings_at::kDimChainTolerance, 0);
    S().SetReal(settings_at::kDimChainMinDistance, 0);
    // Items less than one unit apart merge, so lines at 100 and 100.5 give one item.
    ViewState().SetReal(view_at::kCoincidenceTolerance, 1);
  }
  void Vertical(float x, float from = -50, float to = 50) { AddLine(V(x, from), V(x, to)); }
  void Point(float x, float y) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::pt);
    r.mrkpnt = V(x, y);
    Add(r);
  }
  // The search along (0, 0) - (400, 0) with the dimension line through (0, 100).
  TItems Search() {
    chain = TDimensionChain{};
    // Filled as RequestMode313 fills it: a request made here would aim the waiting root's read.
    block = TMode313Request{&chain, points};
    // One point for each step of the mode: the two ends of the line, then the place of the
    // dimension line. They must be queued before Run, which uses them up.
    h.Point(0, 0);
    h.Point(400, 0);
    h.Point(0, 100);
    h.Run(kDimensionChainPointsMode, &block);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    TItems items;
    for (int i = 0; i < block.count; ++i) items.emplace_back(points[i].x, points[i].y);
    return items;
  }

  TDimensionChain chain;
  TMode313Request block;
  // The search gets no size and fills up to kMaxChainPoints items, so the array must be that long.
  TChainPoint points[kMaxChainPoints];
};

TEST_F(ChainPoints, WhatTheSearchFinds) {
  struct TCase {
    const char* name;
    void (*draw)(ChainPoints&);
    bool outerOnly, ignorePoints;
    TItems want;
  };
  const auto lines = [](ChainPoints& t) {
    t.Vertical(100);
    t.Vertical(200);
    t.Vertical(300);
    t.Point(150, 0);
    // Off the line but within 0.1 of it. A point entity keeps its own position and is not moved to
    // its foot, hence the 0.05 in the expected items.
    t.Point(250, 0.05f);
  };
  const TCase cases[] = {
      {"every crossing and point", lines, false, false, {{100, 0}, {150, 0}, {200, 0}, {250, 0.05f}, {300, 0}}},
      {"the outer crossings and the points", lines, true, false, {{100, 0}, {150, 0}, {250, 0.05f}, {300, 0}}},
      {"no points", lines, false, true, {{100, 0}, {200, 0}, {300, 0}}},
      {"crossings within the coincidence tolerance are one",
       [](ChainPoints& t) {
         t.Vertical(100);
         t.Vertical(100.5f);
         // The third line matters: with two hits or fewer before merging, the search would return
         // the ends of the line instead.
         t.Vertical(300);
       },
       false, false, {{100.5f, 0}, {300, 0}}},
      {"an edge ending 0.05 from the line counts at its foot",
       [](ChainPoints& t) {
         t.Vertical(100);
         // The line's crossing with the extended edge lies 0.05 below the edge's lower end, which
         // is within 0.1, while the edge at 350 misses by 0.2.
         t.Vertical(200, 0.05f, 50);
         t.Vertical(300);
         t.Vertical(350, 0.2f, 50);  // beyond the tolerance
       },
       false, false, {{100, 0}, {200, 0}, {300, 0}}},
      {"a wall body gives one crossing per side",
       [](ChainPoints& t) {
         TEntityRecord wall;
         InitEntityRecord(wall, TEntityType::wall);
         wall.Bound = InitAxis();
         // Half the width to each side of the axis at x = 200 puts the long sides at 185 and 215.
         wall.Bound.width = 30;
         MakeLineAxis(wall.Bound, V(200, -100), MakeVec(200, 100, 300));
         t.Add(wall);
         t.Vertical(100);
       },
       false, false, {{100, 0}, {185, 0}, {215, 0}}},
      {"a flagged entity takes no part",
       [](ChainPoints& t) {
         t.Vertical(100);
         TEntityRecord flagged;
         InitEntityRecord(flagged, TEntityType::line);
         flagged.pt1 = V(200, -50);
         flagged.pt2 = V(200, 50);
         TEntityStyle style = CurrentEntityStyle();
         // An attribute of 1 is what CollectChainPoints skips. It is set through the style handed
         // to AddEntity.
         style.attr = 1;
         EXPECT_TRUE(AddEntity(flagged, style, S().CurrentLayer()));
         t.Vertical(300);
         // Without this line only two hits would remain beside the flagged one, and the ends of
         // the line would take their place.
         t.Vertical(350);
       },
       false, false, {{100, 0}, {300, 0}, {350, 0}}},
      {"one crossing gives the line's ends", [](ChainPoints& t) { t.Vertical(100); }, false, false, {{0, 0}, {400, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the entities of the case before must go first.
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
    c.draw(*this);
    S().SetFlag(settings_at::kDimChainOuterOnly, c.outerOnly);
    S().SetFlag(settings_at::kDimChainIgnorePoints, c.ignorePoints);
    // Read after drawing and before searching, so an equal figure afterwards shows that the search
    // itself left nothing in the store.
    const std::int32_t used = DrawingStore().UsedTotal;
    const TItems items = Search();
    // An assertion, not an expectation, because the loop below indexes want by the number of items
    // found.
    ASSERT_EQ(items.size(), c.want.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(items[i].first, c.want[i].first, 1e-3);
      EXPECT_NEAR(items[i].second, c.want[i].second, 1e-3);
    }
    EXPECT_EQ(block.found, 1);
    EXPECT_EQ(chain.lastValid, 1);
    EXPECT_EQ(chain.searching, 0);
    EXPECT_EQ(chain.kind, kNoChain);
    EXPECT_NEAR(chain.linePoint.y, 100, 1e-3);
    // The scratch layer and everything copied into it are gone again.
    EXPECT_EQ(DrawingStore().UsedTotal, used);
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
}

TEST_F(ChainPoints, TheChainStartsAtTheFirstItemFarEnoughFromTheFirst) {
  Vertical(100);
  Vertical(110);
  Vertical(120);
  Vertical(300);
  // From the first item the others lie 10, 20 and 200 away, and the index counts from 1. A least
  // distance of 15 is first met by the item at 120, number 3, and 100 only by the one at 300,
  // number 4.
  for (const auto& [least, index] : {std::pair{0.0f, 2}, {15.0f, 3}, {100.0f, 4}, {1000.0f, 4}}) {
    SCOPED_TRACE(least);
    S().SetReal(settings_at::kDimChainMinDistance, least);
    Search();
    EXPECT_EQ(block.index, index);  // when none lies far enough, the last
  }
}

TEST_F(ChainPoints, NothingFoundAndEveryWayOut) {
  const std::int32_t used = DrawingStore().UsedTotal;
  // Nothing has been drawn, so the walk adds no item. The mode still runs through all three points
  // and leaves normally, with found at 0.
  Search();
  EXPECT_EQ(block.found, 0);
  EXPECT_EQ(chain.lastValid, 0);
  // Shift+F10 steps back from each point, then leaves.
  block = TMode313Request{&chain, points};
  h.Point(0, 0);
  Key(20);
  h.Point(0, 0);
  h.Point(400, 0);
  // From the third step the key goes back to the first, not to the second, so one more key is
  // enough to leave.
  Key(20);
  Key(20);
  h.Run(kDimensionChainPointsMode, &block);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(block.found, 0);
  EXPECT_EQ(chain.searching, 0);
  EXPECT_EQ(DrawingStore().UsedTotal, used);
}

TEST_F(ChainPoints, AFullListIsReportedAndKept) {
  // The last line stands at 1 + 1.5 * 259 = 389.5, still short of 400. The spacing of 1.5 exceeds
  // the coincidence tolerance of 1, so no items merge and the count stays at the limit.
  for (int i = 0; i < 260; ++i) Vertical(1 + 1.5f * static_cast<float>(i));
  Search();
  EXPECT_EQ(block.count, kMaxChainPoints);
  TShortString full;
  // The expected text is fetched by its number, so the test does not depend on the wording of the
  // message.
  AssignMessageText(full, kShortStringMax, Msg(73));
  const std::vector<std::string> infos = h.InfoTexts();
  EXPECT_NE(std::find(infos.begin(), infos.end(), std::string(full.View())), infos.end());
}

// F7 of the linear dimensioning command: the chain found is dimensioned, one dimension per pair.
TEST_F(ChainPoints, TheLinearDimensioningCommandDimensionsTheChain) {
  S().SetFlag(settings_at::kDimAsEntity, true);
  S().SetShort(settings_at::kDimDirection, 0);
  for (const std::int16_t kind : {kContinuousChain, kBaselineChain}) {
    SCOPED_TRACE(kind);
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
    Vertical(100);
    Vertical(200);
    Vertical(350);
    Vertical(380);
    S().SetShort(settings_at::kDimChainKind, kind);
    // Queued ahead of the three points, so these answer the chain search and not the command's own
    // prompts.
    Key(7);
    h.Point(0, 0);
    h.Point(400, 0);
    h.Point(0, 100);
    // The search leaves by itself after its third point, so this key goes to the linear
    // dimensioning command and ends it.
    Key(20);
    h.Run(kLinearDimensionMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    std::vector<TEntityRecord> dimensions;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::disTxt) dimensions.push_back(r);
    // Four crossings at 100, 200, 350 and 380 make three dimensions. The size is asserted because
    // the lines below index up to 2.
    ASSERT_EQ(dimensions.size(), 3u);
    EXPECT_NEAR(dimensions[0].dmpt1.x, 100, 1e-3);
    EXPECT_NEAR(dimensions[0].dmpt2.x, 200, 1e-3);
    // A continuous chain goes on from the previous end at 200, while a baseline chain measures
    // every dimension from the first item at 100.
    EXPECT_NEAR(dimensions[1].dmpt1.x, kind == kContinuousChain ? 200 : 100, 1e-3);
    EXPECT_NEAR(dimensions[1].dmpt2.x, 350, 1e-3);
    EXPECT_EQ(dimensions[1].dminc, 1);
    const float increment = S().Real(settings_at::kDimBaselineIncrement);
    // Dimensions of a continuous chain share one line at y = 100. Those of a baseline chain would
    // overlap there, so the second stands one increment further out.
    EXPECT_NEAR(dimensions[1].dmpt3.y, kind == kContinuousChain ? 100 : 100 + increment, 1e-2);
    // After the chain's first dimension the previous second extension line stands where the first
    // one would.
    EXPECT_FALSE(dimensions[1].dmse1);
    EXPECT_EQ(dimensions[2].dmse1, kind == kContinuousChain);
    EXPECT_NEAR(dimensions[2].dmpt2.x, 380, 1e-3);
  }
  EXPECT_EQ(S().Byte(settings_at::kDimSuppressExt1), 0);  // put back when the chain ended
}

}  // namespace chain_points_test
}  // namespace
}  // namespace kv
