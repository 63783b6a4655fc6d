// Five hundred random editing steps of every kind, each its own undo step: undoing them all brings
// back the drawing as it was, redoing them all the drawing as it ended, and the drawing stays sound.
#include <gtest/gtest.h>
#include <string>

#include "database/testing/drawing_dump.h"
#include "database/testing/invariants.h"
#include "database/testing/random_edits.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"

namespace kv {
namespace {

constexpr int kSteps = 500;

TEST(UndoSoak, FiveHundredStepsUndoneAndRedoneGiveTheStartAndTheEnd) {
  testing::TUndoFixture u(3);
  testing::TRandomEdits edits(20261212u, u.layers);
  testing::TJournalledEdits journalled;
  const std::string start = testing::DumpDrawing();

  int applied = 0;
  for (int i = 0; i < kSteps; ++i) {
    if (edits.Apply(edits.Next(), journalled)) ++applied;
  }
  ASSERT_GT(applied, kSteps / 2) << "the steps must mostly find something to edit";
  const std::string end = testing::DumpDrawing();
  ASSERT_NE(testing::DumpDifferences(start, end), "");
  ASSERT_EQ(testing::TInvariantChecker().Check(), "");

  int skipped = 0;
  for (int i = 0; i < applied; ++i) {
    Undo();
    skipped += LastReplaySkippedGroups();
  }
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(testing::DumpDifferences(start, testing::DumpDrawing()), "") << "everything undone";
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
  Undo();  // nothing left to undo
  EXPECT_EQ(testing::DumpDifferences(start, testing::DumpDrawing()), "");

  for (int i = 0; i < applied; ++i) {
    Redo();
    skipped += LastReplaySkippedGroups();
  }
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(testing::DumpDifferences(end, testing::DumpDrawing()), "") << "everything redone";
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

}  // namespace
}  // namespace kv
