/*
 * Runs TSelectionRun over four lines on one layer, once per row of a table, with a step that
 * either moves each line or makes a moved copy of it. The user's breaks come from a fake and the
 * refusals from the step itself, so each row fixes where the run ends. Afterwards the test
 * compares the counts, the auto-selection word, the sets and the layer's chain with the row, and a
 * single undo has to restore the drawing as dumped before the run.
 */
#include "database/selection/selection_run.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/undo_fixture.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

constexpr std::int16_t kWorkSet = 9;
constexpr TVec3 kShift{0, 10, 0};

struct TRunCase {
  const char* name;
  bool copy;
  bool stopOnRefused;
  std::deque<int> breaks;      // the break's answers, in order; none after them
  std::set<int> refusedAt;     // the steps (from 0) whose copy the store refuses
  int steps;                   // steps the run calls
  int count;                   // what the run counts
  bool broken;
  int reports;                 // refusals reported
};

// The break is asked once before the first step and once after each, so two answers of none and
// then a stop allow two steps. With the copies of steps 1 and 2 refused, all four steps run and
// two count; when a refusal stops the run, step 0 counts, step 1 ends it, and two steps were
// called.
const TRunCase kCases[] = {
    {"changes all", false, false, {}, {}, 4, 4, false, 0},
    {"a break in the middle keeps what is done", false, false, {kBreakNone, kBreakNone, kBreakStop}, {}, 2, 2, true, 0},
    {"a break before the first does nothing", false, false, {kBreakStop}, {}, 0, 0, true, 0},
    {"copies all, passing them at the layer's tail", true, false, {}, {}, 4, 4, false, 0},
    {"refused copies are reported once and the run goes on", true, false, {}, {1, 2}, 4, 2, false, 1},
    {"a refused copy stops the run when asked", true, true, {}, {1, 2}, 2, 1, false, 1},
    {"a break among copies keeps the copies made", true, false, {kBreakNone, kBreakStop}, {}, 1, 1, true, 0},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const TRunCase& c, std::ostream* os) { *os << c.name; }

class SelectionRunTest : public ::testing::TestWithParam<TRunCase> {};

TEST_P(SelectionRunTest, WalksStepsAndCleansUp) {
  const TRunCase& c = GetParam();
  testing::TUndoFixture u(1);
  ASSERT_TRUE(u.ready);
  std::vector<TEntityAddress> originals;
  for (int i = 0; i < 4; ++i) {
    originals.push_back(u.AddLine(u.layers[0], float(i)));
    // Numbered as a drawing's entities are, so that undo has no number to take back.
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, originals.back()));
    EnsureEntityNumber(r);
  }
  // The auto-selection names set 2: held during the run, the copies join it at the end.
  DrawingSettings().SetAutoSelection(0x8004);
  const std::string before = testing::DumpDrawing();

  testing::FakeBreak breaks;
  breaks.breaks = c.breaks;
  testing::FakeEngine engine;
  TSelectionRunOptions options;
  options.copy = c.copy;
  options.stopOnRefused = c.stopOnRefused;
  options.emptiedSets = {kWorkSet, -1};
  TSelectionRun run(options);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, u.layers[0]);
  int steps = 0;
  std::uint16_t wordDuringRun = 0;
  BeginUndoStep();
  const std::int32_t count = run.Run(filter, [&](TEntityRecord& r) {
    const int step = steps++;
    wordDuringRun = DrawingSettings().AutoSelection();
    // The refusal is only pretended, before anything has been touched, so the entity stays as it
    // was, as the run expects of a refused step.
    if (c.refusedAt.count(step) != 0) return TRunStep::kRefused;
    // Puts something into the working set, so that finding it empty after the run means the run
    // cleared it.
    AddToSelectionSet(kWorkSet, r);
    if (!c.copy) {
      run.Changing(r);
      MoveEntity(r, kShift);
      UpdateEntity(r);
      return TRunStep::kDone;
    }
    TEntityRecord copy;
    if (!AddEntityWithChildren(r, copy, false, true)) return TRunStep::kRefused;
    MoveEntity(copy, kShift);
    UpdateEntity(copy);
    // Called after the copy has been moved and written. It makes the walk pass the copy at the
    // layer's tail; otherwise the steps would go beyond the four originals.
    run.Copied(copy);
    return TRunStep::kDone;
  });
  EndUndoStep(Msg(3279));

  EXPECT_EQ(steps, c.steps) << c.name;
  EXPECT_EQ(count, c.count) << c.name;
  EXPECT_EQ(run.Count(), c.count) << c.name;
  EXPECT_EQ(run.Broken(), c.broken) << c.name;
  EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "info 5041"), c.reports) << c.name;
  EXPECT_EQ(SelectionSetCount(kWorkSet), 0) << c.name;
  // Held while copies were made, and back afterwards.
  if (steps > 0) {
    EXPECT_EQ(wordDuringRun, c.copy ? 0 : 0x8004) << c.name;
  }
  EXPECT_EQ(DrawingSettings().AutoSelection(), 0x8004) << c.name;

  int shifted = 0;
  for (TEntityAddress a : originals) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, a));
    // An original that was moved has y = 10. When copying, none may have moved, and none may have
    // joined set 2, which is for the copies.
    shifted += r.pt1.y == kShift.y;
    EXPECT_FALSE(IsInSelectionSet(2, r)) << c.name;
  }
  EXPECT_EQ(shifted, c.copy ? 0 : c.count) << c.name;
  const std::vector<TEntityAddress> chain = u.Chain(u.layers[0]);
  // Copying all four lines leaves eight in the chain; moving them leaves four.
  EXPECT_EQ(chain.size(), originals.size() + (c.copy ? c.count : 0)) << c.name;
  ASSERT_EQ(run.Copies().size(), std::size_t(c.copy ? c.count : 0)) << c.name;
  for (TEntityAddress a : run.Copies()) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, a));
    EXPECT_TRUE(IsInSelectionSet(2, r)) << c.name;
    EXPECT_EQ(r.pt1.y, kShift.y) << c.name;
  }

  // What the run did is one undo step.
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectionRunTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRunCase>& param) {
                           std::string name = param.param.name;
                           // GoogleTest does not accept spaces or punctuation in test names, so
                           // each such character becomes an underscore.
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace kv
