// The surface of revolution (1072): its profile from the point sequence (16) or from a polyline of
// the drawing, and its axis.
#include <algorithm>
#include <cmath>
#include <optional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/objects/integrity_check.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/path_builder.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_engine.h"
#include "commands2d/polylines/point_sequence.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace revolution_test {

using testing::ExpectNear;
using testing::F;

// The two working heights the fixture's drawing is expected to give: the base for height switch 1,
// the top for other values.
constexpr float kBase = 100, kTop = 3072;

class RevolutionTest : public testing::TPrimitiveFixture {
 protected:
  RevolutionTest() { Prepare(); }
  // Sets every value the mode reads from the view state, so that no case depends on what an
  // earlier one left there.
  void Prepare() {
    RegisterPointSequenceModes();
    TViewState& v = ViewState();
    v.SetCurveDivision(24);
    v.SetCurveDivision2(12);
    // The least segment count. The tests that want a refusal set a smaller count directly in the
    // view state, past the clamping of the key input.
    v.SetMinCurveDivision(6);
    v.SetRevolutionKind(0);
    // Equal angles on purpose: entering the command turns 0 to 0 into the whole turn.
    v.SetRevolutionStart(0);
    v.SetRevolutionEnd(0);
    v.SetLyingCylHeightMode(0);
  }
  // For tests that loop over cases: the drawing and the settings both start anew in each round.
  void Again() {
    FreshDrawing();
    Prepare();
  }
  // A polyline of three vertices on the first layer.
  TEntityRecord Polyline() {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const testing::TPathChain chain = testing::BuildPath({{100, 0}, {200, 100}, {150, 300}});
    r.firstVertex = chain.head;
    r.lastVertex = chain.tail;
    return Add(r);
  }
  bool Prompted(std::int16_t message) {
    // The test texts show a message as its number in braces, so a prompt can be recognised without
    // its wording.
    const std::string text = "{" + std::to_string(message) + "}";
    for (const std::string& line : h().InputLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// Checks the two halves of the placement against each other: the vertices moved into the axis
// frame and the matrix that puts them back.
TEST_F(RevolutionTest, ProfileIsStoredRelativeToTheAxis) {
  struct TCase {
    const char* name;
    TVec3 a, b;
    std::vector<TVec3> local;
  };
  // In the second case each vertex first loses (50, 0) and is then turned by 90 degrees: (150,
  // 300) becomes (100, 300) and then (-300, 100).
  const std::vector<TCase> cases = {
      {"axis along +y", {0, 0, 0}, {0, 100, 0}, {{100, 0, 0}, {200, 100, 0}, {150, 300, 0}}},
      {"axis along +x", {50, 0, 0}, {150, 0, 0}, {{0, 50, 0}, {-100, 150, 0}, {-300, 100, 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Again();
    const std::string before = testing::DumpDrawing();
    h().Command(kRevolutionMode);
    Points({{100, 0, 0}, {200, 100, 0}, {150, 300, 0}});
    h().Key(F(20));  // the profile is done
    h().Key(F(7));   // -pi / 2 .. pi / 2
    Points({c.a, c.b});
    h().Run();
    const std::vector<TEntityRecord> stored = Stored(TEntityType::revsurf);
    ASSERT_EQ(stored.size(), 1u);
    const TEntityRecord& r = stored[0];
    const std::vector<TPathCursor> vertices = testing::ReadPath(r.firstVertex);
    ASSERT_EQ(vertices.size(), c.local.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) ExpectNear(vertices[i].pnt, c.local[i], "vertex", 1e-3);
    // The expected matrix is built independently from the picked points. The height switch is 0,
    // hence kTop.
    const float gamma = HalfPi - std::atan2(c.b.y - c.a.y, c.b.x - c.a.x);
    TMat4 want = MakeRotation(0, -HalfPi);
    RotateMatrix(want, 2, -gamma);
    TranslateMatrix(want, c.a.x, c.a.y, kTop);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.modmat.m[i], want.m[i], 1e-4) << i;
    // The preset -pi/2 to pi/2 is stored with its start lifted into 0 to 2 pi, which moves both
    // angles up by a whole turn.
    EXPECT_NEAR(r.bang, 1.5f * Pi, 1e-5);
    EXPECT_NEAR(r.eang, 2.5f * Pi, 1e-5);
    EXPECT_EQ(r.division1, 24);
    EXPECT_EQ(r.division2, 12);
    EXPECT_NE(LastUndoHint().find("{4375}"), std::string::npos);
    // After a surface is stored the command asks for the next profile, so the sequence input and
    // its point input are open again.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kRevolutionMode, 16, 3}));
    // With no point given for the new profile, the key that finished the last one now leaves the
    // command.
    h().Key(F(20));
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    Undo();
    // One undo step covers the whole surface, its vertices included: the dump must equal the one
    // taken before the command.
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

TEST_F(RevolutionTest, ProjectedViewAndBaseHeight) {
  TurnedView(0.9f);
  // Switch 1 chooses the base height, so kBase is expected in the matrix below.
  ViewState().SetLyingCylHeightMode(1);
  h().Command(kRevolutionMode);
  Points({{100, 0, 0}, {200, 100, 0}});
  h().Key(F(20));
  Points({{0, 0, 0}, {0, 100, 0}});
  h().Run();
  const std::vector<TEntityRecord> stored = Stored(TEntityType::revsurf);
  ASSERT_EQ(stored.size(), 1u);
  // The axis runs along +y from the origin, so gamma is 0 and the expected matrix needs no turn
  // about z.
  TMat4 want = MakeRotation(0, -HalfPi);
  TranslateMatrix(want, 0, 0, kBase);
  PostMulMatrix(want, Inverse());
  // The tolerance grows with the entry: 1e-4 for small ones, about 0.01 for an entry of 100.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(stored[0].modmat.m[i], want.m[i], 1e-4 * std::max(1.0f, std::fabs(want.m[i]))) << i;
  // The range set up as 0 to 0 has become a whole turn.
  EXPECT_NEAR(stored[0].eang - stored[0].bang, TwoPi, 1e-5);
}

// The polyline leaves the drawing in an undo step of its own; whatever follows, one Undo after the
// command gives it back as it was.
TEST_F(RevolutionTest, ATakenPolylineComesBackWithOneUndo) {
  enum TEnd { kSurfaceRefused, kCommandLeft, kCommandCancelled };
  for (TEnd end : {kSurfaceRefused, kCommandLeft, kCommandCancelled}) {
    SCOPED_TRACE(end);
    Again();
    Polyline();
    // Compared again at the end: a chain left behind or freed twice would change the store's
    // count.
    const std::int32_t used = DrawingStore().UsedTotal;
    const std::string before = testing::DumpDrawing();
    // Three is below the least count of 6, so the surface is refused after its vertices have
    // already been rewritten.
    if (end == kSurfaceRefused) ViewState().SetCurveDivision2(3);
    h().Command(kRevolutionMode);
    h().Key(F(13));
    // The middle vertex of the polyline, so the pick is certain to find it.
    h().Point(200, 100);
    h().Run();
    // The polyline is gone as soon as it is taken, before any axis point, and its undo step is
    // already closed.
    EXPECT_TRUE(Stored(TEntityType::polyline).empty());
    EXPECT_NE(LastUndoHint().find("{4711}"), std::string::npos);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kRevolutionMode, 3}));
    switch (end) {
      case kSurfaceRefused:
        Points({{0, 0, 0}, {0, 100, 0}});
        h().Run();
        // The refusal is reported on the prompt line. No entity is left, and the command is back
        // at the profile.
        EXPECT_TRUE(Prompted(Msg(5725)));
        EXPECT_TRUE(Entities().empty());
        EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kRevolutionMode, 16, 3}));
        h().Key(F(20));
        break;
      case kCommandLeft:
        // Back to the profile, which the sequence input goes on with; Shift+F8 starts it again and
        // Shift+F10 then leaves.
        h().Key(F(20));
        h().Key(F(18));
        h().Key(F(20));
        break;
      case kCommandCancelled: RequestAbortModes(); h().Key(' '); break;
    }
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    // A single Undo must do in all three endings, so neither a refused surface nor a way out may
    // add an undo step.
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    EXPECT_EQ(DrawingStore().UsedTotal, used);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

TEST_F(RevolutionTest, AxisPointsTooCloseAreAskedAgain) {
  h().Command(kRevolutionMode);
  Points({{100, 0, 0}, {200, 100, 0}});
  h().Key(F(20));
  // Only 0.1 apart, which counts as no axis; the command goes back to asking for the first axis
  // point.
  Points({{0, 0, 0}, {0, 0.1f, 0}});
  h().Run();
  EXPECT_TRUE(Entities().empty());
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kRevolutionMode, 3}));
  EXPECT_TRUE(Prompted(Msg(5632)));
  // The start is set to 90 degrees and then the end to the same angle, which is read as a whole
  // turn: pi/2 to 5 pi/2.
  h().Key(F(1));
  h().Text("90");
  h().Key(F(2));
  h().Text("90");
  h().Key(F(10));  // closed
  h().Run();
  EXPECT_NEAR(ViewState().RevolutionStart(), HalfPi, 1e-5);
  EXPECT_NEAR(ViewState().RevolutionEnd(), HalfPi + TwoPi, 1e-4);
  EXPECT_EQ(ViewState().RevolutionKind(), 1);
  EXPECT_TRUE(InfoShown(Msg(5726)));
  Points({{0, 0, 0}, {0, 100, 0}});
  h().Run();
  const std::vector<TEntityRecord> stored = Stored(TEntityType::revsurf);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].typ, 1);
}

// The profile shown while the axis is asked for is erased on every way out: the surface stored,
// the command left from the axis, the command cancelled.
TEST_F(RevolutionTest, TheProfileIsErasedOnEveryWayOut) {
  enum TEnd { kStored, kLeft, kCancelled };
  for (TEnd end : {kStored, kLeft, kCancelled}) {
    SCOPED_TRACE(end);
    Again();
    // Held in an optional so that each round can end its fake with reset() before the next round
    // sets up its drawing and makes another.
    std::optional<testing::FakeVectoriser> drawn(std::in_place);
    h().Command(kRevolutionMode);
    Points({{100, 0, 0}, {200, 100, 0}});
    h().Key(F(20));
    h().Run();
    std::vector<std::string> profile;
    // Collects afresh the echo calls of the profile from all calls so far, so it can be used both
    // before and after the ending.
    const auto seen = [&drawn, &profile] {
      profile.clear();
      for (const std::string& c : drawn->calls)
        if (c.find("untransformed 25") != std::string::npos) profile.push_back(c);
    };
    seen();
    ASSERT_FALSE(profile.empty());
    // The profile is finished and the axis is being asked for, so the latest echo call must have
    // drawn it.
    EXPECT_EQ(profile.back(), "draw untransformed 25");
    switch (end) {
      case kStored: Points({{0, 0, 0}, {0, 100, 0}}); break;
      case kLeft:
        h().Key(F(20));
        h().Key(F(18));
        h().Key(F(20));
        break;
      case kCancelled:
        RequestAbortModes();
        h().Key(' ');
        break;
    }
    h().Run();
    seen();
    // Only the last call matters: whatever was redrawn in between, the profile must end up erased.
    EXPECT_EQ(profile.back(), "erase untransformed 25");
    EXPECT_EQ(Stored(TEntityType::revsurf).size(), end == kStored ? 1u : 0u);
    drawn.reset();
  }
}

}  // namespace revolution_test
}  // namespace
}  // namespace kv
