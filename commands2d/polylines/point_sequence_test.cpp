// The point-sequence input through the engine harness: the root calls it with a caller's block,
// points and keys are given as the user gives them, and the chain is read from the store after.
#include "commands2d/polylines/point_sequence.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_requests.h"
#include "database/objects/integrity_check.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "engine/core/mode_engine.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "geometry/angles.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr std::int16_t SeqF(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t SeqShiftF(int n) { return FunctionKeyCode(10 + n); }

using TSequenceEntry = std::variant<TVec3, std::int16_t>;

struct TSeenVertex {
  TVec3 point;
  float bulge;
};

class PointSequenceTest : public testing::TConstructionFixture {
 protected:
  PointSequenceTest() {
    Fresh();
    RegisterPointSequenceModes();
    usedAtStart = DrawingStore().UsedTotal;
    Prepare(true);
  }
  // The block as a caller fills it, outside any mode: the waiting root keeps its own block.
  void Prepare(bool reset, bool global = false) {
    void* const rootBlock = ModeParameterPointer();
    restart = reset ? 1 : 0;
    std::int16_t unused = 0;
    if (global) {
      RequestPointSequence(0, 1, 1, &restart, &closed, &head, &tail, kKeepDisplayMode, block, unused);
    } else {
      RequestPointSequenceAlt(0, 1, 1, &restart, &closed, &head, &tail, kKeepDisplayMode, block, unused);
    }
    ModeParameterPointer() = rootBlock;
  }
  void Queue(const std::vector<TSequenceEntry>& script) {
    for (const TSequenceEntry& e : script) {
      if (const TVec3* p = std::get_if<TVec3>(&e)) {
        h().Point(p->x, p->y);
      } else {
        h().Key(std::get<std::int16_t>(e));
      }
    }
  }
  void Play(const std::vector<TSequenceEntry>& script) {
    Queue(script);
    h().Run(kPointSequenceMode, &block);
  }
  void Continue(const std::vector<TSequenceEntry>& script) {
    Queue(script);
    h().Run();
  }
  bool Waiting() { return h().Frames() == std::vector<std::int16_t>{0, kPointSequenceMode, 3}; }
  std::vector<TSeenVertex> Chain() {
    std::vector<TSeenVertex> out;
    WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
      out.push_back({c.pnt, c.kind == kSegmentArc ? c.bulge : 0.f});
      return true;
    });
    return out;
  }
  void ExpectStoreAsAtStart() {
    EXPECT_EQ(DrawingStore().UsedTotal, usedAtStart);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
  void Free() { FreePathChain(DrawingStore(), head, tail); }

  std::uint8_t restart = 1, closed = 0;
  TEntityAddress head, tail;
  TPointSequenceRequest block;
  std::int32_t usedAtStart = 0;
};

TEST_F(PointSequenceTest, PointsAndArcsMakeTheChainAndShiftF10FinishesIt) {
  // Two points, the half circle from (10, 0) through (15, 5) to (20, 0), then the one about
  // (25, 0) towards (30, 0), turned clockwise by F1: both over the top.
  Play({TVec3{0, 0, 0}, TVec3{10, 0, 0}, SeqF(2), TVec3{20, 0, 0}, TVec3{15, 5, 0}, SeqShiftF(10), SeqF(1),
        TVec3{25, 0, 0}, SeqF(1), TVec3{30, 0, 0}, SeqShiftF(10), SeqShiftF(10)});
  ASSERT_EQ(block.resultKind, kOutlineFinished);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  const std::vector<TSeenVertex> v = Chain();
  ASSERT_EQ(v.size(), 4U);
  const float xs[] = {0, 10, 20, 30}, bulges[] = {0, -1, -1, 0};
  for (std::size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(v[i].point.x, xs[i], 1e-4) << i;
    EXPECT_NEAR(v[i].point.y, 0, 1e-4) << i;
    EXPECT_NEAR(v[i].bulge, bulges[i], 1e-5) << i;
  }
  Free();
  ExpectStoreAsAtStart();
}

TEST_F(PointSequenceTest, ATangentArcContinuesTheStraightSegment) {
  Play({TVec3{0, 0, 0}, TVec3{10, 5, 0}, SeqF(3), TVec3{20, 20, 0}, SeqShiftF(10), SeqShiftF(10)});
  ASSERT_EQ(block.resultKind, kOutlineFinished);
  TPathCursor c;
  ASSERT_TRUE(ReadPathVertex(c, tail, head) && ReadPathVertex(c, c.prev, head));
  TArcOfBulge arc;
  ASSERT_TRUE(ArcFromBulge(c.pnt, c.nextPnt, c.bulge, arc));
  const double along = DirectionAngle({0, 0, 0}, {10, 5, 0});
  double tangent = DirectionAngle(arc.centre, c.pnt) + (arc.ccw ? HalfPi : -HalfPi);
  double error = std::fmod(std::fabs(tangent - along), 2 * Pi);
  error = std::min(error, 2 * Pi - error);
  EXPECT_LT(error, 1e-5);
  EXPECT_NEAR(c.nextPnt.x, 20, 1e-4);
  Free();
}

TEST_F(PointSequenceTest, KeysTakeBackClearAndEndTheInput) {
  // Shift+F7 takes back an arc as well as a point.
  Play({TVec3{0, 0, 0}, TVec3{10, 0, 0}, SeqF(1), TVec3{15, 0, 0}, TVec3{20, 0, 0}, SeqShiftF(10), SeqShiftF(7)});
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(Chain().size(), 2U);
  EXPECT_EQ(Chain()[1].bulge, 0) << "the arc went with its end vertex";
  // Shift+F8 empties the chain and the input goes on; one point and Shift+F10 give the key back.
  Continue({SeqShiftF(8)});
  EXPECT_TRUE(Waiting());
  EXPECT_TRUE(IsNilAddress(head));
  Continue({TVec3{5, 5, 0}, SeqShiftF(10)});
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
  EXPECT_EQ(block.key, kBackKey);
  EXPECT_EQ(block.functionKey, 20);
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  ExpectStoreAsAtStart();
  // F4 belongs to the caller: the chain is left as it is, for the caller.
  Prepare(true);
  Play({TVec3{0, 0, 0}, TVec3{10, 0, 0}, SeqF(4)});
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
  EXPECT_EQ(block.functionKey, 4);
  EXPECT_EQ(Chain().size(), 2U);
  Free();
  ExpectStoreAsAtStart();
}

TEST_F(PointSequenceTest, AChainHandedOverWithoutTheResetGoesOn) {
  Play({TVec3{0, 0, 0}, TVec3{10, 0, 0}, SeqF(4)});
  ASSERT_EQ(Chain().size(), 2U);
  Prepare(false);
  Play({TVec3{10, 10, 0}, SeqShiftF(7), SeqShiftF(7), TVec3{20, 0, 0}, SeqShiftF(10)});
  EXPECT_EQ(block.resultKind, kOutlineFinished);
  const std::vector<TSeenVertex> v = Chain();
  ASSERT_EQ(v.size(), 2U) << "two points taken back, one given";
  EXPECT_EQ(v[1].point.x, 20);
  Free();
  ExpectStoreAsAtStart();
}

TEST_F(PointSequenceTest, RefusalsAndTheClosedSwitch) {
  // Three points on a line make no arc; an end direction on the centre itself none either.
  Play({TVec3{0, 0, 0}, SeqF(2), TVec3{20, 0, 0}, TVec3{10, 0, 0}});
  EXPECT_TRUE(h().InfoTexts().size() > 0 && h().InfoTexts().back() == "{739}");
  Continue({SeqShiftF(10), SeqShiftF(10), SeqF(1), TVec3{5, 5, 0}, TVec3{5, 5, 0}});
  EXPECT_EQ(h().InfoTexts().back(), "{442}");
  Continue({SeqShiftF(10), SeqShiftF(10), TVec3{10, 10, 0}, SeqF(5)});
  EXPECT_EQ(h().InfoTexts().back(), "{1553}");
  EXPECT_EQ(closed, 1);
  Continue({SeqF(5)});
  EXPECT_EQ(h().InfoTexts().back(), "{1554}");
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Chain().size(), 2U);
  Continue({SeqShiftF(10)});
  EXPECT_EQ(block.resultKind, kOutlineFinished);
  Free();
}

TEST_F(PointSequenceTest, KeysRunAsGlobalCommandsWhenTheCallerAsks) {
  Prepare(true, true);
  Play({TVec3{0, 0, 0}, std::int16_t{'x'}});
  EXPECT_TRUE(Waiting());
  EXPECT_EQ(h().GlobalCommands(), std::vector<std::int16_t>{'x'});
  // Without, the key ends the input.
  Continue({SeqShiftF(8)});
  Free();
  Prepare(true, false);
  Play({TVec3{0, 0, 0}, std::int16_t{'x'}});
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
  EXPECT_EQ(block.key, 'x');
  Free();
}

// A message of the caller's block follows the input's first- or next-point prompt; the arc steps
// show their own.
TEST_F(PointSequenceTest, TheCallersMessageFollowsThePointPrompt) {
  void* const rootBlock = ModeParameterPointer();
  std::int16_t unused = 0;
  RequestPointSequence(Msg(1577), 1, 1, &restart, &closed, &head, &tail, kKeepDisplayMode, block, unused);
  ModeParameterPointer() = rootBlock;
  h().ClearShown();
  Play({});
  EXPECT_EQ(h().InputLines().back(), "{1550} {1577}");
  Continue({TVec3{0, 0, 0}});
  EXPECT_EQ(h().InputLines().back(), "{1551} {1577}");
  Continue({SeqF(2)});
  EXPECT_EQ(h().InputLines().back(), "{458}");
  Continue({SeqShiftF(10)});
  EXPECT_EQ(h().InputLines().back(), "{1551} {1577}");
  Continue({SeqShiftF(10)});
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
}

TEST_F(PointSequenceTest, ACancelledInputFreesTheChainItStarted) {
  Play({TVec3{0, 0, 0}, TVec3{10, 0, 0}, SeqF(2), TVec3{20, 0, 0}, TVec3{15, 5, 0}});
  ASSERT_EQ(Chain().size(), 3U);
  RequestAbortModes();
  h().Key(' ');
  h().Run();
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  ExpectStoreAsAtStart();
}

}  // namespace
}  // namespace kv
