// A whole dormer with the built solid kernel: the main roof of a rectangle, the dormer's outline
// fitted to it, the dormer's own roof, the opening cut; the store stays sound and one Undo takes
// the three steps' work back.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/roofgeometry/dormer_opening.h"
#include "building/testing/dormer_roof.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "model3d/kern_dll.h"

namespace kv {
namespace {

constexpr std::int16_t kMainFaces = 3;
constexpr std::int16_t kMainLines = 4;

class DormerKernelTest : public testing::TDormerRoofFixture {
 protected:
  DormerKernelTest() {
    InstallSolidKernel();
    ClearSelectionSet(kMainFaces);
    ClearSelectionSet(kMainLines);
  }
  ~DormerKernelTest() override {
    ClearSelectionSet(kMainFaces);
    ClearSelectionSet(kMainLines);
  }
  // The main roof's faces and lines into their sets, numbered as a drawing's entities are.
  void MainRoofSets() {
    for (TEntityRecord& r : On(u.layers[1]))
      if (r.user1 == roof.user1 && r.user2 == roof.user2) {
        EnsureEntityNumber(r);
        ASSERT_TRUE(AddToSelectionSet(kMainFaces, r));
      }
    for (TEntityRecord& r : On(u.layers[2]))
      if (r.user1 == roof.user1 && r.user2 == roof.user2) {
        EnsureEntityNumber(r);
        ASSERT_TRUE(AddToSelectionSet(kMainLines, r));
      }
  }
};

TEST_F(DormerKernelTest, FitRoofAndOpeningMakeASoundDrawingThatOneUndoTakesBack) {
  MainRoofSets();
  TEntityRecord dormer = DormerWithFootprint({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2);
  EnsureEntityNumber(dormer);
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  ASSERT_EQ(DormerFitToRoof(u.layers[1], roof, dormer), kDormerFitDone);
  ASSERT_EQ(GenerateRoof(dormer, u.layers[1], u.layers[2], false), 0);
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kMainFaces, kMainLines));
  EndUndoStep(Msg(3279));
  EXPECT_EQ(CheckDrawingStore(), 0);

  // The face under the dormer holds the footprint as its one hole.
  int holes = 0;
  for (const TEntityRecord& f : On(u.layers[1]))
    if (f.user1 == roof.user1 && f.user3 == 1)
      ForEachHole(DrawingStore(), f.firstHole, [&](const TEntityRecord& h) {
        ++holes;
        for (int i = 0; i < h.npnts; ++i) EXPECT_NEAR(h.poly[i].z, h.poly[i].y, 1e-3);
        return true;
      });
  EXPECT_EQ(holes, 1);
  // No dormer face is left below the main roof's cut.
  for (const TEntityRecord& f : On(u.layers[1])) {
    if (f.user1 != dormer.user1) continue;
    for (int i = 0; i < f.npnts; ++i) EXPECT_GE(f.poly[i].z, f.poly[i].y - 1e-3) << "below the main roof";
  }
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
