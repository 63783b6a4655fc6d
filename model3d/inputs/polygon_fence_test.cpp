// The polygon fence input driven through the engine harness: the root calls it with a caller's
// block, points and keys are played as the user gives them, and the block and the screen's
// exclusive-or lines are read afterwards.
#include "model3d/inputs/polygon_fence.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/polygon_fence_request.h"

namespace kv {
namespace {

constexpr std::int16_t kFenceShiftF7 = kKeyShiftF1 + 6;
constexpr std::int16_t kFenceShiftF8 = kKeyShiftF1 + 7;
constexpr std::int16_t kFenceCtrlC = 3;

using TFenceEntry = std::variant<TVec3, std::int16_t>;

// Holds the caller's side of the input: the request block, the new-fence byte it points to and the
// recorder of the screen's strokes. Fresh sets them up, Play runs the mode, and the tests then
// read the block and Outline.
class PolygonFenceTest : public testing::TConstructionFixture {
 protected:
  PolygonFenceTest() { Fresh(); }

  void Fresh() {
    // The old recorder goes before the base fixture is set up again and the new one comes after
    // it, so its calls begin empty.
    screen.reset();
    TConstructionFixture::Fresh();
    screen.emplace();
    RegisterPolygonFenceMode();
    block = TPolygonFenceRequest{};
    fresh = 1;
    // The request is made here only to fill the block, since Play starts the mode itself. The
    // root's parameter pointer is therefore saved and put back around the call.
    void* const rootBlock = ModeParameterPointer();
    std::int16_t unused = 0;
    // Word 94 makes the name in the prompt message 5000 + 94 = 5094, which the prompt test looks
    // for.
    RequestMode1058(&fresh, 94, "", block, unused);
    ModeParameterPointer() = rootBlock;
  }
  // The whole script is handed to the harness before the mode runs. The block is not reset here,
  // so a second Play goes on with the corners the first one left.
  void Play(const std::vector<TFenceEntry>& script) {
    for (const TFenceEntry& e : script) {
      if (const TVec3* p = std::get_if<TVec3>(&e)) {
        h().Point(p->x, p->y);
      } else {
        h().Key(std::get<std::int16_t>(e));
      }
    }
    h().Run(kPolygonFenceMode, &block);
  }
  // Only the root's frame is left once the mode has ended, by a result or by a cancel; a fence
  // still waiting for a point keeps more.
  bool Finished() { return h().Frames() == std::vector<std::int16_t>{0}; }
  // The fence's edges left on the screen, in colour 1 (the cursor's rubber band aside).
  std::vector<testing::FakeEchoDraw::TLine> Outline() {
    // Each stroke flips its line, as exclusive-or drawing does: a line drawn twice is gone, one
    // drawn three times shows.
    std::map<testing::FakeEchoDraw::TLine, bool> on;
    for (const std::string& c : screen->calls) {
      double x1, y1, x2, y2;
      if (std::sscanf(c.c_str(), "line c1 m-1 %lf %lf %lf %lf", &x1, &y1, &x2, &y2) != 4) continue;
      testing::FakeEchoDraw::TLine l{x1, y1, x2, y2};
      // The ends are put in order of x, then y, so that an edge drawn one way and erased the other
      // counts as the same line.
      if (std::make_pair(x2, y2) < std::make_pair(x1, y1)) l = {x2, y2, x1, y1};
      on[l] = !on[l];
    }
    std::vector<testing::FakeEchoDraw::TLine> out;
    for (const auto& [l, shown] : on)
      if (shown) out.push_back(l);
    return out;
  }
  std::vector<TVec3> Corners() {
    std::vector<TVec3> out;
    for (int i = 0; i < block.count; ++i) out.push_back(MakeVec(block.points[i][0], block.points[i][1], 0));
    return out;
  }

  // Optional, so that Fresh can destroy the recorder and build another within one test.
  std::optional<testing::FakeEchoDraw> screen;
  TPolygonFenceRequest block;
  std::uint8_t fresh = 1;
};

// The corners of a fence of n points on a circle, so that no edge crosses another.
std::vector<TFenceEntry> Ring(int n) {
  std::vector<TFenceEntry> out;
  for (int i = 0; i < n; ++i) {
    // The corners are 360 / n degrees apart and the first is not repeated. With 36 points that is
    // 10 degrees, or about 52 units between neighbours, far beyond the same-point tolerance.
    const double a = 2 * 3.14159265358979 * i / n;
    out.push_back(MakeVec(static_cast<float>(500 + 300 * std::cos(a)), static_cast<float>(400 + 300 * std::sin(a)), 0));
  }
  return out;
}

TEST_F(PolygonFenceTest, PointsAndKeysShapeTheFenceHandedBack) {
  const TVec3 a = MakeVec(100, 100, 0), b = MakeVec(300, 100, 0), c = MakeVec(300, 300, 0),
              d = MakeVec(100, 300, 0), e = MakeVec(50, 200, 0);
  struct TCase {
    const char* name;
    std::vector<TFenceEntry> script;
    bool finished;
    std::uint8_t resultKind;
    std::int16_t key;
    int count;
    std::int16_t message;  // shown once, 0: none looked for
    std::size_t edgesShown;
  };
  // In the crossing closing edge case, the line from (400, 200) back to (100, 100) meets b-c at x
  // = 300, y = 166.7. The fence stays open with its four corners and three edges.
  const std::vector<TCase> cases = {
      {"five points closed by Shift+F10", {a, b, c, d, e, kBackKey}, true, kFenceCompleted, 0, 5, 0, 0},
      {"three points closed without a crossing test", {a, b, c, kBackKey}, true, kFenceCompleted, 0, 3, 0, 0},
      {"a second point on the first is refused", {a, a, b}, false, 0, 0, 2, 5042, 1},
      {"a repeated earlier point is refused", {a, b, c, b}, false, 0, 0, 3, 5042, 2},
      // a-c-b-d: the edge b-d crosses a-c.
      {"a crossing edge is refused", {a, c, b, d}, false, 0, 0, 3, 5039, 2},
      {"the first point as the third closes with two", {a, b, a}, true, kFenceCompleted, 0, 2, 5338, 0},
      // The closing edge from (400, 200) to a crosses b-c.
      {"Shift+F10 with a crossing closing edge stays", {a, b, c, MakeVec(400, 200, 0), kBackKey}, false, 0, 0, 4, 5039,
       3},
      {"Shift+F7 drops the last point", {a, b, c, kFenceShiftF7}, false, 0, 0, 2, 0, 1},
      {"Shift+F7 with one point empties", {a, kFenceShiftF7}, false, 0, 0, 0, 0, 0},
      {"Shift+F8 starts again", {a, b, c, kFenceShiftF8}, false, 0, 0, 0, 0, 0},
      {"Shift+F8 with one point does nothing", {a, kFenceShiftF8}, false, 0, 0, 1, 0, 0},
      {"Shift+F10 with two points starts again", {a, b, kBackKey}, false, 0, 0, 0, 0, 0},
      {"Shift+F10 with none hands the key back", {kBackKey}, true, kFenceKeyReturned, kBackKey, 0, 0, 0},
      // The outline stays for the caller, which may go on with it.
      {"F1 hands the key back, the points kept", {a, b, c, kKeyF1}, true, kFenceKeyReturned, kKeyF1, 3, 0, 2},
      {"a cancel erases the outline", {a, b, c, d, kFenceCtrlC}, true, 0, 0, 4, 0, 0},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    // Each case needs an empty block and recorder, or corners and strokes of the case before would
    // count in this one.
    Fresh();
    Play(t.script);
    EXPECT_EQ(Finished(), t.finished);
    // A cancel writes neither the result kind nor the key, so they are not compared for it. The
    // std::string makes the comparison one of text, not of pointers.
    if (t.finished && t.name != std::string("a cancel erases the outline")) {
      EXPECT_EQ(block.resultKind, t.resultKind);
      EXPECT_EQ(block.keyCode, t.key);
    }
    EXPECT_EQ(block.count, t.count);
    if (t.message != 0) EXPECT_EQ(Shown(t.message), 1);
    EXPECT_EQ(Outline().size(), t.edgesShown);
  }
}

TEST_F(PolygonFenceTest, TheThirtySixthPointClosesTheFenceAndItsClosingEdgeStays) {
  Play(Ring(kFenceMaxPoints));
  ASSERT_TRUE(Finished());
  EXPECT_EQ(block.resultKind, kFenceCompleted);
  EXPECT_EQ(block.count, kFenceMaxPoints);
  EXPECT_EQ(Shown(5043), 1);
  // The 35 edges drawn on the way are erased again, and the edge from the last corner to the first
  // is drawn once.
  EXPECT_EQ(Outline().size(), 1u);
}

TEST_F(PolygonFenceTest, ACallerGoesOnWithThePointsKeptAndTheNewFenceByteStartsAgain) {
  Play({MakeVec(100, 100, 0), MakeVec(300, 100, 0), kKeyF1});
  ASSERT_EQ(block.count, 2);
  EXPECT_EQ(fresh, 0) << "the caller's byte is cleared";
  // The byte is now 0, so entering the mode keeps the two corners; the new point becomes the third
  // and Shift+F10 can close the fence.
  Play({MakeVec(300, 300, 0), kBackKey});
  EXPECT_EQ(block.resultKind, kFenceCompleted);
  EXPECT_EQ(block.count, 3);
  // With the byte set again, the three kept corners are dropped on entry, and the one point played
  // is the whole count.
  fresh = 1;
  Play({MakeVec(5, 5, 0), kKeyF1});
  EXPECT_EQ(block.count, 1);
}

TEST_F(PolygonFenceTest, ThePromptNamesThePointAskedForAndTheFencesUse) {
  // Two corners leave the mode waiting for the third, so the last input line is the prompt with
  // number 3.
  Play({MakeVec(100, 100, 0), MakeVec(300, 100, 0)});
  const std::vector<std::string> lines = h().InputLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("3"), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("5094"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace kv
