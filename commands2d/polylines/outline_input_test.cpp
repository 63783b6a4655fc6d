/*
 * Drives the outline input with scripted points and keys and compares the chain it leaves, the
 * caller's block and the messages shown. A case begins with Fresh, lets Request fill the block,
 * queues its script with Points and Key, and then Start runs the mode. The block holds the
 * addresses of the fixture's head, tail, restart and closed, so the tests read the outcome
 * straight from those members. InputWaiting tells an input that ended from one that used up its
 * script and still asks for more. Changes to the block belong between Request and Start.
 */
#include "commands2d/polylines/outline_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/store/record_store.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr std::int16_t kOutlineF1 = kKeyF1;
constexpr std::int16_t kOutlineF2 = kKeyF1 + 1;
constexpr std::int16_t kOutlineF4 = kKeyF1 + 3;
constexpr std::int16_t kOutlineF5 = kKeyF1 + 4;
constexpr std::int16_t kOutlineF6 = kKeyF1 + 5;
constexpr std::int16_t kOutlineShiftF2 = kKeyShiftF1 + 1;

// A path vertex cut down to the values the tests compare. The kind and bulge belong to the segment
// that leaves the vertex, so the arc from vertex 0 to vertex 1 is looked up in vertex 0.
struct TOutlineVertex {
  float x, y;
  std::int16_t kind;
  float bulge;
};

struct TRecordedModeState {
  std::uint8_t unused;
};

// A new drawing, the outline input and stand-ins for the polyline commands it calls, and a caller's
// block asking for an outline with the arcs and the contour, the closed toggle and the echo.
class OutlineInputTest : public testing::TConstructionFixture {
 protected:
  OutlineInputTest() { Fresh(); }

  // Hides the fixture's own Fresh and runs it first, then puts the members back to a caller with
  // no chain. Table tests call it at the top of their loop so that no case sees the drawing, path
  // or flags of the one before.
  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterOutlineInputModes();
    for (std::int16_t mode : {kPolylineVertexEditMode, kPolylineBuildMode}) {
      // The mode number is captured by value because the handler runs long after the loop variable
      // is gone. Leaving at once hands control back to the outline input, which lets a test see
      // that it goes on afterwards.
      RegisterMode(mode, DefineMode<TRecordedModeState, void>(
                             [this, mode](TRecordedModeState&) -> std::int16_t {
                               called.push_back(mode);
                               return kModeLeave;
                             },
                             [](TRecordedModeState&) -> std::int16_t { return kModeLeave; }));
    }
    called.clear();
    head = NilAddress();
    tail = NilAddress();
    // The usual case asks for a new chain; a test that hands in a chain sets this to 0.
    restart = 1;
    closed = 0;
  }

  // The block as a command fills it; the test may change it before Start. The root's read that
  // waits for the script must go on naming its own event, not the block.
  void Request() {
    void* const pending = ModeParameterPointer();
    std::int16_t result = 0;
    // The input writes through these four addresses, which is why the tests can look at head, tail
    // and closed after Start without copying anything out of the block.
    RequestPointSequenceEx(0, 1, 1, &restart, &closed, &head, &tail, kKeepDisplayMode, block, result);
    ModeParameterPointer() = pending;
    ASSERT_EQ(result, kOutlineInputMode);
  }
  void Start() { h().Run(kOutlineInputMode, &block); }

  // The mode stays among the frames as long as it asks for input. Once it has finished, been left
  // with a key or been cancelled, its frame is gone.
  bool InputWaiting() {
    const std::vector<std::int16_t> frames = h().Frames();
    return std::find(frames.begin(), frames.end(), kOutlineInputMode) != frames.end();
  }

  // Copies the vertices out of the store in path order, starting at head. Returning true from the
  // callback keeps the walk going to the last vertex.
  std::vector<TOutlineVertex> Path() const {
    std::vector<TOutlineVertex> out;
    WalkPath(DrawingStore(), head, [&](const TPathCursor& c) {
      out.push_back({c.pnt.x, c.pnt.y, c.kind, c.bulge});
      return true;
    });
    return out;
  }

  // Looks for the whole text, not a part of it. Messages appear here as their number in braces, so
  // "{3078}" is kOutlineCrossingMessage.
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // Without any line the answer is an empty string, so a search in it simply finds nothing; back()
  // on an empty vector would be undefined.
  std::string LastInputLine() {
    const std::vector<std::string> lines = h().InputLines();
    return lines.empty() ? std::string() : lines.back();
  }

  // Drawing set-ups, for the cases' tables.
 public:
  // Public because the tables' lambdas call it through an OutlineInputTest reference: a test's
  // class derives from the fixture, and C++ bars it from protected members reached through a base
  // reference.
  void Line(float x1, float y1, float x2, float y2) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = {x1, y1, 0};
    r.pt2 = {x2, y2, 0};
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
  }
  // The angles are in radians and the arc runs counter-clockwise from start to end: Arc(60, 10,
  // 50, 0, Pi) goes from (110, 10) over the top to (10, 10).
  void Arc(float x, float y, float radius, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = {x, y, 0};
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
  }
  // Four separate lines whose ends coincide, so a contour can be traced inside them. The sides of
  // 100 give the length 400 and the area 10000 that the contour test expects.
  void Square() {
    Line(100, 100, 200, 100);
    Line(200, 100, 200, 200);
    Line(200, 200, 100, 200);
    Line(100, 200, 100, 100);
  }

 protected:

  TPointSequenceRequest block;
  TEntityAddress head, tail;
  std::uint8_t restart = 1;
  std::uint8_t closed = 0;
  std::vector<std::int16_t> called;
};

// The path runs right, then up to (110, 110). The fourth point (60, 5) draws a segment that passes
// y = 10 at about x = 62.4, inside the first segment. Refused, the path keeps three vertices and
// ends at x = 110; accepted, it has four and ends at x = 60.
TEST_F(OutlineInputTest, ACrossingSegmentIsTakenBackUnlessTheCheckIsOff) {
  const struct {
    const char* name;
    std::vector<std::int16_t> keysBeforeCrossing;
    std::size_t vertices;
    bool refused;
  } cases[] = {
      {"the check on", {}, 3, true},
      {"Shift+F2 turns it off", {kOutlineShiftF2}, 4, false},
      {"twice turns it on again", {kOutlineShiftF2, kOutlineShiftF2}, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Request();
    Points({{10, 10, 0}, {110, 10, 0}, {110, 110, 0}});
    for (std::int16_t key : c.keysBeforeCrossing) h().Key(key);
    // Back down across the first segment.
    Points({{60, 5, 0}});
    // With several points in the path this key finishes the input. On a lone point or an empty
    // path it acts differently, which has a test of its own.
    h().Key(kBackKey);
    Start();
    EXPECT_EQ(Shown("{3078}"), c.refused);
    EXPECT_EQ(block.resultKind, kOutlineFinished);
    EXPECT_FALSE(InputWaiting());
    const std::vector<TOutlineVertex> path = Path();
    ASSERT_EQ(path.size(), c.vertices);
    EXPECT_FLOAT_EQ(path.back().x, c.refused ? 110.0f : 60.0f);
    EXPECT_EQ(CountPathVertices(head), static_cast<int>(c.vertices));
  }
}

// The two given points are opposite corners; the other two depend on the grid direction. The first
// turned case gives that direction a length of 2, so a result that scaled with its length instead
// of following its angle would fail.
TEST_F(OutlineInputTest, ARectangleHasItsSidesAlongAndAcrossTheGridDirection) {
  const double r30 = Pi / 6;
  const struct {
    const char* name;
    float dx, dy;      // the grid direction as the event reading keeps it
    double ux, uy;     // the unit direction the sides follow
    bool byRestart;    // asked as the restart kind instead of key 1
  } cases[] = {
      {"no direction: along x", 0, 0, 1, 0, false},
      {"turned 30 degrees", static_cast<float>(2 * std::cos(r30)), static_cast<float>(2 * std::sin(r30)),
       std::cos(r30), std::sin(r30), false},
      {"turned 30 degrees, the restart kind", static_cast<float>(std::cos(r30)), static_cast<float>(std::sin(r30)),
       std::cos(r30), std::sin(r30), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Sys().gridDirection[0] = c.dx;
    Sys().gridDirection[1] = c.dy;
    Request();
    if (c.byRestart) {
      // Set after Request, which fills the block, and before Start, which reads it.
      block.restartKind = 1;
    } else {
      h().Key(kOutlineF1);
    }
    Points({{100, 100, 0}, {200, 180, 0}});
    Start();
    ASSERT_FALSE(InputWaiting());
    EXPECT_EQ(block.resultKind, kOutlineFinished);
    EXPECT_EQ(closed, 1);
    // The block names the rectangle afterwards even where it was asked for by key, so both ways
    // leave the same value.
    EXPECT_EQ(block.restartKind, 1);
    const std::vector<TOutlineVertex> path = Path();
    ASSERT_EQ(path.size(), 4u);
    const double vx = 100, vy = 80;
    // Splits the diagonal (100, 80) into its parts along and across the direction. At 30 degrees
    // they are about 126.60 and -19.28, which puts the second corner at (209.64, 163.30) and the
    // fourth at (90.36, 116.70). Without a direction they are 100 and -80, giving (200, 100) and
    // (100, 180).
    const double along = c.ux * vx + c.uy * vy, across = c.uy * vx - c.ux * vy;
    const double expected[4][2] = {{100, 100},
                                   {100 + c.ux * along, 100 + c.uy * along},
                                   {200, 180},
                                   {100 + c.uy * across, 100 - c.ux * across}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(path[i].x, expected[i][0], 1e-3) << i;
      EXPECT_NEAR(path[i].y, expected[i][1], 1e-3) << i;
      EXPECT_EQ(path[i].kind, kSegmentStraight);
    }
    EXPECT_NE(LastInputLine().find("{3144}"), std::string::npos) << LastInputLine();
  }
}

TEST_F(OutlineInputTest, TheContourInsideFourLinesBecomesTheClosedPath) {
  Square();
  Request();
  h().Key(kOutlineF2);
  Points({{150, 140, 0}});
  Start();
  ASSERT_FALSE(InputWaiting());
  EXPECT_EQ(block.resultKind, kOutlineFinished);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(block.restartKind, 2);
  const std::vector<TOutlineVertex> path = Path();
  ASSERT_EQ(path.size(), 4u);
  // The corner the contour starts at and its sense of rotation are left open, so only the
  // coordinates are checked here.
  for (const TOutlineVertex& v : path) {
    EXPECT_TRUE(v.x == 100 || v.x == 200) << v.x;
    EXPECT_TRUE(v.y == 100 || v.y == 200) << v.y;
  }
  float length = 0, area = 0;
  // Completes the corner check: four vertices on the square's corners give 400 and 10000 only when
  // they go round it in order. A path crossing over the diagonals would be longer and its area
  // would cancel out.
  MeasureOutline(head, tail, true, length, area);
  EXPECT_FLOAT_EQ(length, 400);
  EXPECT_FLOAT_EQ(area, 10000);
  const std::string line = LastInputLine();
  // Searching backwards from position 0 can match only at the start, which makes this a test for
  // the prefix.
  EXPECT_EQ(line.rfind("{483} ", 0), 0u) << line;
  EXPECT_NE(line.find("{6153}"), std::string::npos) << line;
  EXPECT_NE(line.find("{3096}"), std::string::npos) << line;
}

// Whatever stops the tracing, its message is shown, the input asks for the contour again and no
// path is left behind.
TEST_F(OutlineInputTest, AContourThatCannotBeTracedIsToldAndAskedAgain) {
  const struct {
    const char* name;
    std::function<void(OutlineInputTest&)> draw;
    std::vector<int> breaks;
    std::string message;
  } cases[] = {
      {"nothing around the point", [](OutlineInputTest&) {}, {}, "{3028}"},
      {"beside a lone line", [](OutlineInputTest& t) { t.Line(100, 100, 200, 100); }, {}, "{3097}"},
      {"broken off", [](OutlineInputTest& t) { t.Square(); }, {kBreakNone, kBreakStop}, "{3159}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    testing::FakeBreak breaks;
    // The first query lets the tracing go on and the second stops it, so it is broken off in the
    // middle and not before it began. The other cases leave the list empty.
    breaks.breaks.assign(c.breaks.begin(), c.breaks.end());
    c.draw(*this);
    // Counted after the drawing is set up, so the entities of the case are included and any
    // difference later comes from the tracing itself.
    const std::int32_t used = DrawingStore().UsedTotal;
    Request();
    block.restartKind = 2;
    Points({{150, 140, 0}});
    Start();
    EXPECT_TRUE(Shown(c.message));
    EXPECT_TRUE(InputWaiting()) << "the contour is asked again";
    EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
    EXPECT_TRUE(IsNilAddress(head));
    EXPECT_EQ(DrawingStore().UsedTotal, used);
  }
}

// The path ends at (10, 10). The first line has its ends at x = 250 and x = 150; the nearer one,
// 150, is joined by a connecting line and the path goes on to 250, making three vertices. An
// entity that starts at the path's end adds one vertex. The full circle adds none and shows
// message 3078.
TEST_F(OutlineInputTest, TakingOverJoinsTheNearerEndAndRefusesAFullCircle) {
  const struct {
    const char* name;
    std::function<void(OutlineInputTest&)> draw;
    TVec3 pick;
    std::vector<TOutlineVertex> path;  // the path after the point (10, 10)
    bool refused;
  } cases[] = {
      {"a line away from the end: with the connecting line",
       [](OutlineInputTest& t) { t.Line(250, 10, 150, 10); }, {160, 10, 0},
       {{10, 10, kSegmentStraight, 0}, {150, 10, kSegmentStraight, 0}, {250, 10, kSegmentStraight, 0}}, false},
      {"a line from the end: no connecting line",
       [](OutlineInputTest& t) { t.Line(10, 10, 100, 50); }, {20, 14.4444447f, 0},
       {{10, 10, kSegmentStraight, 0}, {100, 50, kSegmentStraight, 0}}, false},
      {"a half circle from the end",
       [](OutlineInputTest& t) { t.Arc(60, 10, 50, Pi, 2 * Pi); }, {10, 10.5f, 0},
       {{10, 10, kSegmentStraight, 0}, {110, 10, kSegmentStraight, 0}}, false},
      {"a full circle's arc",
       [](OutlineInputTest& t) { t.Arc(60, 200, 50, 0, 2 * Pi); }, {110, 200, 0},
       {{10, 10, kSegmentStraight, 0}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.draw(*this);
    Request();
    Points({{10, 10, 0}});
    h().Key(kOutlineF4);
    Points({c.pick});
    Start();
    // Taking over goes on after a pick, accepted or refused, so the input still waits when the
    // script is used up.
    ASSERT_TRUE(InputWaiting());
    EXPECT_EQ(Shown("{3078}"), c.refused);
    const std::vector<TOutlineVertex> path = Path();
    ASSERT_EQ(path.size(), c.path.size());
    // Positions alone are compared; the kind and bulge of a segment taken over from an arc are
    // checked in the next test.
    for (std::size_t i = 0; i < path.size(); ++i) {
      EXPECT_NEAR(path[i].x, c.path[i].x, 1e-3) << i;
      EXPECT_NEAR(path[i].y, c.path[i].y, 1e-3) << i;
    }
  }
}

// A bulge is the tangent of a quarter of the arc's angle, so a half circle has tan(45 degrees) =
// 1, and the sign follows the direction of travel. The picks lie on the circle, about 5 units from
// the end where the path stands.
TEST_F(OutlineInputTest, ATakenOverArcKeepsItsShapeInEitherDirection) {
  // The upper half circle about (60, 10) from (110, 10) to (10, 10): taken from either end.
  const struct {
    const char* name;
    TVec3 start, pick;
    float x, y;   // the far end
    float bulge;  // counter-clockwise positive
  } cases[] = {
      {"from its start, counter-clockwise", {110, 10, 0}, {109.75f, 14.99f, 0}, 10, 10, 1},
      {"from its end, clockwise", {10, 10, 0}, {10.25f, 14.99f, 0}, 110, 10, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Arc(60, 10, 50, 0, Pi);
    Request();
    Points({c.start});
    h().Key(kOutlineF4);
    Points({c.pick});
    // The first key leaves the taking over, the second finishes the input.
    h().Keys({kBackKey, kBackKey});
    Start();
    ASSERT_FALSE(InputWaiting());
    const std::vector<TOutlineVertex> path = Path();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].kind, kSegmentArc);
    EXPECT_NEAR(path[0].bulge, c.bulge, 1e-4);
    EXPECT_NEAR(path[1].x, c.x, 1e-3);
    EXPECT_NEAR(path[1].y, c.y, 1e-3);
  }
}

// The half circles from (200, 100) to (300, 100) have bulge 1 or -1. Through a point, the end is
// given first and then the point passed, (250, 150): the arc goes over the top, hence clockwise.
// The tangent arc leaves along x and turns a quarter circle about (200, 150), so its bulge is
// tan(22.5 degrees) = 0.41421356.
TEST_F(OutlineInputTest, ArcsContinueThePathFromItsEnd) {
  // After the line (100, 100) to (200, 100): the key, its points, and the arc's bulge and end.
  const struct {
    const char* name;
    std::vector<std::int16_t> keys;
    std::vector<TVec3> points;
    float bulge;
    TVec3 end;
  } cases[] = {
      {"about a centre, counter-clockwise", {kOutlineF1}, {{250, 100, 0}, {300, 100, 0}}, 1, {300, 100, 0}},
      {"about a centre, turned clockwise", {kOutlineF1, kOutlineF1}, {{250, 100, 0}, {300, 100, 0}}, -1,
       {300, 100, 0}},
      {"through a point", {kOutlineF2}, {{300, 100, 0}, {250, 150, 0}}, -1, {300, 100, 0}},
      {"tangent to the line", {kKeyF1 + 2}, {{250, 150, 0}}, 0.41421356f, {250, 150, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Request();
    Points({{100, 100, 0}, {200, 100, 0}});
    h().Key(c.keys[0]);
    Points({c.points[0]});
    // A second key 1 turns the arc about the centre once its centre is given.
    if (c.keys.size() > 1) h().Key(c.keys[1]);
    for (std::size_t i = 1; i < c.points.size(); ++i) Points({c.points[i]});
    // One key to leave the arc kind, one to finish the path.
    h().Keys({kBackKey, kBackKey});
    Start();
    ASSERT_FALSE(InputWaiting());
    EXPECT_EQ(block.resultKind, kOutlineFinished);
    const std::vector<TOutlineVertex> path = Path();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].kind, kSegmentStraight);
    // The arc is stored in the vertex it starts from, the end of the line, and not in the vertex
    // it leads to.
    EXPECT_EQ(path[1].kind, kSegmentArc);
    EXPECT_NEAR(path[1].bulge, c.bulge, 1e-4);
    EXPECT_NEAR(path[2].x, c.end.x, 1e-3);
    EXPECT_NEAR(path[2].y, c.end.y, 1e-3);
  }
}

// The points form a square of area 10000, well above the limit of 1 for the info message. Left
// open, the same points tell only a length: neither the area text nor the info may appear.
TEST_F(OutlineInputTest, FinishingTellsTheLengthAndTheAreaOfAClosedPath) {
  const struct {
    const char* name;
    bool close;
    std::string info;
  } cases[] = {{"open", false, "{5895}"}, {"closed by Shift+F1", true, "{5894}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Request();
    Points({{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}});
    if (c.close) h().Key(kKeyShiftF1);
    h().Key(kBackKey);
    Start();
    ASSERT_FALSE(InputWaiting());
    EXPECT_EQ(closed, c.close ? 1 : 0);
    EXPECT_EQ(Shown("{1553}"), c.close);
    const std::string line = LastInputLine();
    EXPECT_EQ(line.rfind("{483} ", 0), 0u) << line;
    EXPECT_EQ(line.find("{6153}") != std::string::npos, c.close) << line;
    EXPECT_EQ(line.find(c.info) != std::string::npos, c.close) << "the info only with an area";
  }
}

// The script holds a point on either side of the key. If the input goes on, both points arrive and
// the path has two vertices; if the key ends it, the second is never taken and the path has one.
TEST_F(OutlineInputTest, OtherKeysRunAsGlobalCommandsOrEndTheInput) {
  const struct {
    const char* name;
    std::uint8_t globalCommands;
    std::int16_t key;
    bool goesOn;
  } cases[] = {
      {"a letter, global commands on", 1, 'Q', true},
      {"a letter, global commands off", 0, 'Q', false},
      {"F7, a key of the caller's", 1, kKeyF1 + 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Request();
    block.globalCommands = c.globalCommands;
    Points({{10, 10, 0}});
    h().Key(c.key);
    Points({{60, 10, 0}});
    Start();
    EXPECT_EQ(h().GlobalCommands(), c.goesOn ? std::vector<std::int16_t>{c.key} : std::vector<std::int16_t>{});
    EXPECT_EQ(InputWaiting(), c.goesOn);
    EXPECT_EQ(CountPathVertices(head), c.goesOn ? 2 : 1);
    if (!c.goesOn) {
      EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
      EXPECT_EQ(block.key, c.key);
    }
    // An input left with a key leaves its chain to the caller, and here the test is that caller.
    ClearChain(head, tail);
  }
}

// The same key has two meanings in turn: it first deletes the lone point, giving its storage back,
// and then, with nothing left to delete, ends the input and is returned in the block.
TEST_F(OutlineInputTest, TheBackKeyDeletesALonePointAndAnEmptyPathReturnsTheKey) {
  const std::int32_t used = DrawingStore().UsedTotal;
  Request();
  Points({{10, 10, 0}});
  h().Key(kBackKey);
  Start();
  ASSERT_TRUE(InputWaiting()) << "asked again";
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  h().Key(kBackKey);
  // Goes on with the input that is still waiting; Start would begin a new one.
  h().Run();
  EXPECT_FALSE(InputWaiting());
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
  EXPECT_EQ(block.key, kBackKey);
  EXPECT_EQ(block.functionKey, 20);
}

// By the time of the cancel the input has added two points and the arc's end. That makes 3
// vertices in a chain of its own and 5 after the two handed in, and a cancel must free the former
// and leave the latter whole.
TEST_F(OutlineInputTest, ACancelFreesTheChainTheInputStartedAndKeepsTheCallers) {
  const struct {
    const char* name;
    bool handedIn;
  } cases[] = {{"a chain of its own", false}, {"the caller's chain", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    if (c.handedIn) {
      for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{0, 50, 0}}) {
        ASSERT_TRUE(AppendChainPoint(head, tail, p, TChainEcho{}));
      }
      // Without this the input would restart the chain instead of continuing the caller's.
      restart = 0;
    }
    const TEntityAddress headBefore = head;
    const std::int32_t used = DrawingStore().UsedTotal;
    Request();
    // Points, an arc about a centre, and the input cancelled while it asks for the next centre.
    Points({{10, 10, 0}, {110, 10, 0}});
    h().Key(kOutlineF1);
    Points({{160, 10, 0}, {210, 10, 0}});
    Start();
    ASSERT_TRUE(InputWaiting());
    EXPECT_EQ(CountPathVertices(head), c.handedIn ? 5 : 3);
    ASSERT_TRUE(h().Buffer({kResetKey}));
    h().Run();
    EXPECT_FALSE(InputWaiting());
    if (c.handedIn) {
      EXPECT_TRUE(SameAddress(head, headBefore));
      EXPECT_EQ(CountPathVertices(head), 5);
      ClearChain(head, tail);
    } else {
      EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
      EXPECT_EQ(DrawingStore().UsedTotal, used);
    }
    // A matching count alone would not show damaged links, so the store's own check has to find
    // nothing either.
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
}

// On an empty path both keys run their command and the input goes on. Once a point is in, key 6 is
// returned to the caller instead, so the list of called modes holds one vertex editing although
// the key was pressed twice.
TEST_F(OutlineInputTest, KeysFiveAndSixCallThePolylineCommandsOnAnEmptyPath) {
  Request();
  h().Keys({kOutlineF5, kOutlineF6});
  Points({{10, 10, 0}});
  h().Key(kOutlineF6);
  Start();
  EXPECT_EQ(called, (std::vector<std::int16_t>{kPolylineBuildMode, kPolylineVertexEditMode}));
  EXPECT_FALSE(InputWaiting()) << "with a path key 6 is the caller's";
  EXPECT_EQ(block.resultKind, kOutlineKeyEnded);
  EXPECT_EQ(block.key, kOutlineF6);
  EXPECT_EQ(CountPathVertices(head), 1);
  ClearChain(head, tail);
}

}  // namespace
}  // namespace kv
