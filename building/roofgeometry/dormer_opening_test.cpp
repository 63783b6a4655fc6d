// Openings cut for a dormer on the first face of the rectangle's roof (z = y up to the ridge at
// y 5), the kernel's answers scripted.
#include "building/roofgeometry/dormer_opening.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/testing/dormer_roof.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

constexpr std::int16_t kFaceSet = 3;
constexpr std::int16_t kLineSet = 4;

// Both selection sets are emptied before and after each test, since entities left in them by one
// test would be cut in the next.
class DormerOpeningTest : public testing::TDormerRoofFixture {
 protected:
  DormerOpeningTest() {
    ClearSelectionSet(kFaceSet);
    ClearSelectionSet(kLineSet);
  }
  ~DormerOpeningTest() override {
    ClearSelectionSet(kFaceSet);
    ClearSelectionSet(kLineSet);
  }
  // The main roof face of the first edge, alone in the face set.
  TEntityRecord FirstFace() {
    // The dormer's own roof faces are generated onto this same layer, so user1 and user2 are
    // compared with the main roof's before user3 picks the edge.
    for (TEntityRecord& f : On(u.layers[1]))
      if (f.user1 == roof.user1 && f.user2 == roof.user2 && f.user3 == 1) {
        EXPECT_TRUE(AddToSelectionSet(kFaceSet, f));
        return f;
      }
    ADD_FAILURE() << "no face";
    return {};
  }
  // Puts the line on the roof line layer and in the line set. Its user1 stays as InitEntityRecord
  // leaves it, and the line test finds the remaining parts by user1 being 0.
  TEntityRecord RoofLine(const TVec3& a, const TVec3& b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), u.layers[2]));
    EXPECT_TRUE(AddToSelectionSet(kLineSet, r));
    return r;
  }
  // A fitted dormer with its own roof.
  TEntityRecord BuiltDormer() {
    // The footprint is 4 wide and 3 deep in plan, over x 8 to 12 and y 1 to 4. The outline has to
    // be fitted before its roof is generated, because the generator builds from the fitted
    // outline.
    TEntityRecord dormer = DormerWithFootprint({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2);
    EXPECT_EQ(DormerFitToRoof(u.layers[1], roof, dormer), kDormerFitDone);
    EXPECT_EQ(GenerateRoof(dormer, u.layers[1], u.layers[2], false), 0);
    return dormer;
  }
  // Reads the face again by its address: the caller's copy was taken before the cut and does not
  // know a hole added since.
  std::vector<TEntityRecord> Holes(const TEntityRecord& face) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, face.addr));
    std::vector<TEntityRecord> out;
    ForEachHole(DrawingStore(), r.firstHole, [&](const TEntityRecord& h) {
      out.push_back(h);
      return true;
    });
    return out;
  }

  testing::FakeSolidKernel kernel;
};

TEST_F(DormerOpeningTest, AFaceHoldingTheOpeningGetsOneHoleThatASecondCutUpdates) {
  TEntityRecord dormer = BuiltDormer();
  const TEntityRecord face = FirstFace();
  // The scripted answer says that the footprint lies wholly within the face, the case in which the
  // face gets a hole and keeps its outline.
  kernel.resultCase = kKernBInsideA;
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kFaceSet, kLineSet));
  std::vector<TEntityRecord> holes = Holes(face);
  ASSERT_EQ(holes.size(), 1u);
  ASSERT_GE(holes[0].npnts, 4);
  for (int i = 0; i < holes[0].npnts; ++i) {
    const TVec3& p = holes[0].poly[i];
    // The face rises as z = y, so a hole point at y 1 must lie at z 1.
    EXPECT_NEAR(p.z, p.y, 1e-3) << "on the face's plane";
    EXPECT_TRUE(p.x >= 8 - 1e-3 && p.x <= 12 + 1e-3 && p.y >= 1 - 1e-3) << testing::dump_detail::Point(p);
  }
  // The same cut again must find the hole it made before; a second hole would raise the count to
  // 2.
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kFaceSet, kLineSet));
  EXPECT_EQ(Holes(face).size(), 1u);
  EXPECT_EQ(SelectionSetCount(kDormerTempSet), 0);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(DormerOpeningTest, ALineThroughTheOpeningKeepsItsOutsidePartsAndOneInsideStays) {
  TEntityRecord dormer = BuiltDormer();
  FirstFace();
  // With the solids reported apart the faces stay out of play, and the test is about the lines
  // alone.
  kernel.resultCase = kKernApart;
  const TEntityRecord through = RoofLine({10, 0, 0}, {10, 5, 5});
  const TEntityRecord inside = RoofLine({9, 1.5f, 1.5f}, {11, 1.5f, 1.5f});
  // Counted with both lines already on the layer, so the cut line turning into two parts may add
  // one at most.
  const std::size_t before = On(u.layers[2]).size();
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kFaceSet, kLineSet));
  TEntityRecord r;
  // Passes when the line is gone, has become another type or was shortened; only the untouched
  // line from y 0 to y 5 fails.
  EXPECT_FALSE(ReadEntity(r, through.addr) && r.type == TEntityType::line3 && r.pt1.y == 0 && r.pt2.y == 5);
  EXPECT_TRUE(ReadEntity(r, inside.addr));
  int parts = 0;
  for (const TEntityRecord& l : On(u.layers[2])) {
    // Counts just the plain lines that run along x 10 at both ends, which leaves out the inner
    // line from x 9 to 11.
    if (l.type != TEntityType::line3 || l.user1 != 0 || std::fabs(l.pt1.x - 10) > 1e-3 || std::fabs(l.pt2.x - 10) > 1e-3) continue;
    ++parts;
    EXPECT_NEAR(l.pt1.z, l.pt1.y, 1e-3);
    EXPECT_NEAR(l.pt2.z, l.pt2.y, 1e-3);
  }
  EXPECT_EQ(parts, 2);
  EXPECT_LE(On(u.layers[2]).size(), before + 1);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(DormerOpeningTest, WithoutAnEaveHeightNothingChanges) {
  // The last argument leaves the outline without an eave height. The call still answers true, so
  // only the comparison of the dumps shows that it did nothing.
  TEntityRecord dormer = DormerWithFootprint({{8, 1}, {12, 1}, {12, 4}, {8, 4}}, 2, false);
  FirstFace();
  RoofLine({10, 0, 0}, {10, 5, 5});
  kernel.resultCase = kKernBInsideA;
  const std::string before = testing::DumpDrawing();
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kFaceSet, kLineSet));
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(DormerOpeningTest, OneUndoTakesTheOpeningBack) {
  TEntityRecord dormer = BuiltDormer();
  TEntityRecord face = FirstFace();
  // The numbers are given before the first dump, so that handing them out is not part of the step
  // under test.
  EnsureEntityNumber(face);
  TEntityRecord line = RoofLine({10, 0, 0}, {10, 5, 5});
  EnsureEntityNumber(line);
  kernel.resultCase = kKernBInsideA;
  const std::string before = testing::DumpDrawing();
  BeginUndoStep();
  EXPECT_TRUE(DormerOpening(u.layers[1], u.layers[2], dormer, kFaceSet, kLineSet));
  EndUndoStep(Msg(3279));
  // Without this check a cut that did nothing would pass the undo comparison as well.
  EXPECT_NE(testing::DumpDrawing(), before);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
