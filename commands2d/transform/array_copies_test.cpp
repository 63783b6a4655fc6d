// The rectangular and polar arrays: their runs on a selection in set 8, and the modes through the
// engine with the selection stand-in.
#include "commands2d/transform/array_copies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "commands2d/transform/transform_modes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {
namespace array_test {

constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }
constexpr double kDegree = 3.14159265358979323846 / 180;

class ArrayCopiesTest : public testing::TConstructionFixture {
 protected:
  ArrayCopiesTest() { Fresh(); }

  void Fresh() {
    TConstructionFixture::Fresh();
    select_ = testing::TSelectionStandIn{};
    RegisterTransformModes();
    testing::RegisterSelectionStandIn(select_);
  }
  // The entities in set 8 and a filter over it, as the selection leaves them.
  TEntityFilter Selected(const std::vector<TEntityRecord>& picks) {
    // Emptied first, so a second call does not add to the picks of an earlier one.
    ClearSelectionSet(kSelectionResultSet);
    for (TEntityRecord r : picks) AddToSelectionSet(kSelectionResultSet, r);
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSelectionResultSet);
    return filter;
  }
  // The line starts after the originals' count, in drawing order.
  std::vector<TEntityRecord> Copies(std::size_t originals = 1) {
    // Relies on Entities listing the originals first and the copies behind them in the order
    // placed.
    std::vector<TEntityRecord> all = Entities();
    // The clamp keeps the end iterator inside the list: with fewer entities than originals the
    // result is empty.
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(originals, all.size())));
    return all;
  }
  testing::TSelectionStandIn select_;
};

// The tolerance is absolute. Near 100 neighbouring floats lie about 0.000008 apart, so 1e-4 leaves
// room for the rounding of several steps.
void ExpectNear(const TVec3& got, const TVec3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

// ---- Rectangular --------------------------------------------------------------------------------

TEST_F(ArrayCopiesTest, RectangularPlacesItsGrid) {
  const float c30 = static_cast<float>(std::cos(30 * kDegree)), s30 = static_cast<float>(std::sin(30 * kDegree));
  struct TCase {
    const char* name;
    TRectangularArray array;
    std::vector<TVec3> starts;  // of the copies, in the order placed
  };
  TRectangularArray single;
  TRectangularArray row;
  row.countX = 3;
  row.spacingX = 10;
  TRectangularArray negative = row;
  // The sign of a count is dropped: -3 must place the same two copies as 3.
  negative.countX = -3;
  TRectangularArray raised = row;
  raised.heightStepX = 4;
  TRectangularArray grid;
  grid.countX = 2;
  grid.countY = 2;
  grid.spacingX = 10;
  grid.spacingY = 5;
  TRectangularArray turned = grid;
  turned.turned = true;
  turned.angle = static_cast<float>(30 * kDegree);
  // The starts are compared by index, so the order counts too: the y index runs inside the x
  // index, giving (0, 5), (10, 0), (10, 5). Turned by 30 degrees, 10 along x becomes (8.66, 5) and
  // 5 along y becomes (-2.5, 4.33); the last copy is their sum, (6.16, 9.33).
  const TCase cases[] = {
      {"counts 1 and 1", single, {}},
      {"three along x", row, {{10, 0, 0}, {20, 0, 0}}},
      {"a negative count", negative, {{10, 0, 0}, {20, 0, 0}}},
      {"a height step", raised, {{10, 0, 4}, {20, 0, 8}}},
      {"two by two", grid, {{0, 5, 0}, {10, 0, 0}, {10, 5, 0}}},
      {"turned by 30 degrees", turned, {{-5 * s30, 5 * c30, 0}, {10 * c30, 10 * s30, 0}, {10 * c30 - 5 * s30, 10 * s30 + 5 * c30, 0}}},
  };
  for (const TCase& c : cases) {
    Fresh();
    const TEntityRecord line = Line({0, 0, 0}, {1, 0, 0});
    const std::int32_t placed = RunRectangularArray(Selected({line}), c.array);
    const std::vector<TEntityRecord> copies = Copies();
    EXPECT_EQ(placed, static_cast<std::int32_t>(c.starts.size())) << c.name;
    // An assertion, not an expectation, because the loop below indexes the expected starts by the
    // number of copies found.
    ASSERT_EQ(copies.size(), c.starts.size()) << c.name;
    for (std::size_t i = 0; i < copies.size(); ++i) ExpectNear(copies[i].pt1, c.starts[i], c.name);
    EXPECT_EQ(SelectionSetCount(kArrayOriginalsSet), 0) << c.name;
    if (!c.starts.empty()) EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kRectangularArrayLabel)) << c.name;
  }
}

TEST_F(ArrayCopiesTest, CopiesJoinTheAutomaticSetAndTheWordComesBack) {
  const TEntityRecord line = Line({0, 0, 0}, {1, 0, 0});
  // Bit 15 switches the automatic selection on and bit 2 names set 2, so the word is 0x8004.
  const std::uint16_t word = 0x8000 | (1u << 2);
  DrawingSettings().SetAutoSelection(word);
  TRectangularArray a;
  a.countX = 2;
  a.countY = 3;
  a.spacingX = a.spacingY = 10;
  // 2 by 3 makes 6 items; less the original, 5 copies.
  EXPECT_EQ(RunRectangularArray(Selected({line}), a), 5);
  EXPECT_EQ(DrawingSettings().AutoSelection(), word);
  EXPECT_EQ(SelectionSetCount(2), 5);
  // The local record dates from before the run, so the stored one is read again before its
  // membership is asked.
  EXPECT_FALSE(IsInSelectionSet(2, Reread(line)));
  EXPECT_EQ(SelectionSetCount(kArrayCopiesSet), 0);
}

// The answers are queued in the order in which the mode asks for them; one missing or extra answer
// shifts all that follow.
TEST_F(ArrayCopiesTest, RectangularModeAsksAndShowsItsProgress) {
  select_.picks = {Line({0, 0, 0}, {1, 0, 0}).addr};
  h().Point(0, 0);
  h().Point(10, 20);  // the spacing
  h().Text("3");
  h().Text("1");
  h().Key(kF(9));
  h().Text("2");      // the height step along x
  h().Key(kF(12));    // progress on
  h().Point(1, 1);    // the selection
  h().Run(kRectangularArrayMode);
  EXPECT_TRUE(ArrayProgress());
  EXPECT_GT(Shown(Msg(1826)), 0);
  const std::vector<std::string> infos = h().InfoTexts();
  // Reads as x index 2 of 3, then y index 1 of 1: the text for the first copy of the row.
  EXPECT_NE(std::find(infos.begin(), infos.end(), "{946}2{948}3{947}1{948}1"), infos.end());
  const std::vector<TEntityRecord> copies = Copies();
  ASSERT_EQ(copies.size(), 2u);
  // z + h and z + 2h, h the typed length.
  EXPECT_GT(copies[0].pt1.z, 0);
  // The z is compared with itself, so this line tests x and y alone; the next one tests that the
  // second copy is raised twice as far.
  ExpectNear(copies[0].pt1, {10, 0, copies[0].pt1.z}, "the first copy");
  ExpectNear(copies[1].pt1, {20, 0, 2 * copies[0].pt1.z}, "the second copy");
  h().Key(kF(8));     // a new spacing: the first step
  h().Key(kBackKey);  // after a first pass it returns to the selection
  h().Key(kBackKey);  // and leaves
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Polar --------------------------------------------------------------------------------------

TEST_F(ArrayCopiesTest, PolarItemCounts) {
  struct TCase {
    std::int32_t count;
    double stepDegrees;
    std::int32_t items;
  };
  // With count 0 the size of the step decides: 360 / 30 = 12 either way round, and 360 / 270 =
  // 1.33 is cut to 1. A step of 6e-4 degrees would give 600000 and is capped, while 5e-5 counts as
  // no step. A given count comes back unchanged, even -4 with its sign.
  const TCase cases[] = {{0, 30, 12}, {0, -30, 12}, {0, 0, 1}, {0, 5e-5, 1}, {0, 6e-4, 32767},
                         {5, 30, 5},  {-4, 30, -4}, {0, 270, 1}};
  for (const TCase& c : cases)
    EXPECT_EQ(PolarItemCount(c.count, static_cast<float>(c.stepDegrees * kDegree)), c.items)
        << c.count << " " << c.stepDegrees;
  // A step that is not a number must end as 1 and never reach a conversion to an integer, which
  // C++ leaves undefined for it.
  EXPECT_EQ(PolarItemCount(0, std::nanf("")), 1);
}

// The count stays 0 in these cases, so the step alone sets it: 30 degrees gives 12 items and 11
// copies, and no step gives 1 item and no copy.
TEST_F(ArrayCopiesTest, PolarPlacesAroundTheCentre) {
  struct TCase {
    const char* name;
    double stepDegrees;
    bool rotate;
    std::size_t copies;
  };
  const TCase cases[] = {
      {"30 degrees, turned", 30, true, 11},
      {"30 degrees, kept", 30, false, 11},
      {"clockwise", -30, true, 11},
      {"no step", 0, true, 0},
  };
  for (const TCase& c : cases) {
    Fresh();
    // A line from the reference point (100, 0) outwards; the centre is the origin.
    const TEntityRecord line = Line({100, 0, 0}, {110, 0, 0});
    TPolarArray a;
    a.stepAngle = static_cast<float>(c.stepDegrees * kDegree);
    a.rotateCopies = c.rotate;
    a.heightStep = 1;
    a.centre = MakeVec(0, 0, 0);
    a.reference = MakeVec(100, 0, 0);
    EXPECT_EQ(RunPolarArray(Selected({line}), a), static_cast<std::int32_t>(c.copies)) << c.name;
    const std::vector<TEntityRecord> copies = Copies();
    ASSERT_EQ(copies.size(), c.copies) << c.name;
    for (std::size_t i = 0; i < copies.size(); ++i) {
      // Copy 0 already stands one step from the original, hence i + 1 for both the angle and the
      // height. At 30 degrees copy 2 is at 90 degrees: (0, 100, 3).
      const double theta = double(i + 1) * c.stepDegrees * kDegree;
      const std::string what = std::string(c.name) + " " + std::to_string(i);
      ExpectNear(copies[i].pt1, MakeVec(float(100 * std::cos(theta)), float(100 * std::sin(theta)), float(i + 1)), what);
      // A turned copy still points away from the centre, at 90 degrees along (0, 10); a kept one
      // stays along (10, 0).
      const TVec3 along = c.rotate ? MakeVec(float(10 * std::cos(theta)), float(10 * std::sin(theta)), 0) : MakeVec(10, 0, 0);
      EXPECT_NEAR(copies[i].pt2.x - copies[i].pt1.x, along.x, 1e-3) << what;
      EXPECT_NEAR(copies[i].pt2.y - copies[i].pt1.y, along.y, 1e-3) << what;
    }
    if (c.copies > 0) EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kPolarArrayLabel)) << c.name;
    // A single undo must take back the whole run and leave the original.
    Undo();
    EXPECT_EQ(Entities().size(), 1u) << c.name;
  }
}

TEST_F(ArrayCopiesTest, PolarModeKeepsItsAutomaticCount) {
  select_.picks = {Line({100, 0, 0}, {110, 0, 0}).addr};
  h().Point(0, 0);    // centre
  h().Point(100, 0);  // reference point
  h().Text("30");     // step angle
  h().Text("0");      // count: as many as fit
  h().Point(1, 1);
  h().Key(kF(10));
  h().Text("90");     // a new step, straight back to the selection
  h().Point(1, 1);
  h().Run(kPolarArrayMode);
  // 30 degrees gives 11 copies and 90 degrees gives 3. Had the mode replaced the typed 0 by the 12
  // it worked out, the second pass would place 11 again.
  EXPECT_EQ(Entities().size(), 1u + 11u + 3u);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// A copy the drawing refuses ends the run where it is, finished as any other.
TEST_F(ArrayCopiesTest, ARefusedCopyEndsTheRunAtOnce) {
  const TEntityRecord mine = Line({100, 0, 0}, {110, 0, 0});
  const TEntityRecord locked = Line({100, 5, 0}, {110, 5, 0}, 1);
  const std::uint16_t word = 0x8000 | (1u << 2);
  DrawingSettings().SetAutoSelection(word);
  const TEntityFilter filter = Selected({mine, locked});
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  // Set after both lines are drawn and selected, so that the refusal meets the run and not the
  // preparation.
  layer.owneratr = true;
  WriteLayer(layer);
  TPolarArray a;
  a.stepAngle = static_cast<float>(90 * kDegree);
  a.reference = MakeVec(100, 0, 0);
  // One copy shows that the run goes place by place: the first line is copied to the first place,
  // then the second line is refused. Going line by line would have placed three before the
  // refusal.
  EXPECT_EQ(RunPolarArray(filter, a), 1);
  EXPECT_EQ(Entities().size(), 2u);
  EXPECT_EQ(Shown(Msg(5041)), 1);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kPolarArrayLabel));
  // The early end still goes through the closing work: the word is restored and the one copy
  // placed joins set 2.
  EXPECT_EQ(DrawingSettings().AutoSelection(), word);
  EXPECT_EQ(SelectionSetCount(2), 1);
  EXPECT_EQ(SelectionSetCount(kArrayOriginalsSet), 0);
}

}  // namespace array_test
}  // namespace
}  // namespace kv
