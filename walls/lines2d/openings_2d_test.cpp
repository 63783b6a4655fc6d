// The 2D windows (mode 393) and doors (mode 394) through the engine harness: the lines of each
// symbol against golden tables, on a 2D wall of two lines 300 apart and on an assumed wall, the
// undo steps and groups of the openings, their keys, the levels of new lines they give back, and
// their settings blob.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "walls/lines2d/opening_2d_settings.h"
#include "walls/lines2d/openings_2d.h"
#include "walls/lines2d/walls2d_menu.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace openings_2d_test {

// Key code of plain function key n. GetKey below counts the same way, so GetKey(6) is F6, while a
// number above 10 is a shifted key.
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// The shifted keys follow the ten plain ones: ShiftF(6) is FunctionKeyCode(16), the key that
// GetKey(16) looks at.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }
constexpr double kPi = std::numbers::pi;
// Window sill and door and window head levels set by the fixture. They differ from the base 0 and
// height 3072 it gives new lines, so a command that fails to give the levels back is noticed.
constexpr float kSill = 1280, kHead = 2560;

// A plan position in drawing units; the clicks carry no z.
struct TPick {
  float x, y;
};

// An expected line: its plan ends (either way round) and, when given, the z of the end listed first
// and of the other.
struct TSegment {
  double x1, y1, x2, y2;
  // A negative z1 means the levels are not compared at all, z2 included, so an entry gives both
  // levels or neither.
  float z1 = -1, z2 = -1;
};

// Drives the real modes through the engine harness and then reads back what they stored on the
// current layer. Settings and entities last for a whole test, so tests that loop over cases reset
// what a case before may have changed.
class Openings2DTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the harness and the fakes already exist when the
  // journals, modes and drawing settings are set up.
  Openings2DTest() {
    InitUndoJournals();
    ClearUndoJournals();
    RegisterWallModes();
    TDrawingSettings& d = DrawingSettings();
    // Width of the wall assumed when the cut is off, equal to the spacing of the two lines in
    // Wall(), so both kinds of case give the same coordinates.
    d.SetDoubleLineSpacing(300);
    d.SetDefaultBase(0);
    d.SetDefaultHeight(3072);
    d.SetBreakWallLines(true);
    d.SetOutputLayerOn(false);
    d.SetWindowSillHeight(kSill);
    d.SetWindowHeadHeight(kHead);
    d.SetDoorHeadHeight(kHead);
  }
  // Runs before the members are destroyed, so the journals are closed while the harness still
  // exists.
  ~Openings2DTest() override { CloseUndoJournals(); }

  // Two parallel lines at y 0 and y 300, hence a middle line at y 150. Cutting one opening into
  // them leaves 6 lines: four wall pieces and two jambs.
  static void Wall() {
    CreateLine({0, 0, 0}, {2000, 0, 0}, CurrentEntityStyle(), false, 0, 0);
    CreateLine({0, 300, 0}, {2000, 300, 0}, CurrentEntityStyle(), false, 0, 0);
  }
  // Runs the engine after each pick, so the command has moved to its next state before another
  // pick or key arrives.
  void Click(TPick p) {
    h.Point(p.x, p.y);
    h.Run();
  }
  void Press(std::int16_t key) {
    h.Key(key);
    h.Run();
  }
  // Looks for the whole text among the info texts collected so far. Call ClearShown() first where
  // an earlier message could satisfy the check.
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h.InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // Copies the entities of the current layer in stored order by following the chain from the
  // layer's first one; type none takes them all. The group and arc checks rely on that order.
  static std::vector<TEntityRecord> Entities(TEntityType type = TEntityType::none) {
    std::vector<TEntityRecord> found;
    TLayerRecord layer;
    ReadLayer(DrawingSettings().CurrentLayer(), layer);
    for (TEntityAddress a = layer.first; !IsNilAddress(a); a = GetStoredNext(DrawingStore(), a)) {
      TEntityRecord r;
      if (ReadEntity(r, a) && (type == TEntityType::none || r.type == type)) found.push_back(r);
    }
    return found;
  }
  // Each case of a table starts on an empty layer.
  static void ClearLayer() {
    // Entities() has already collected copies, so deleting does not disturb a chain that is still
    // being walked.
    for (const TEntityRecord& r : Entities()) DeleteEntity(r);
  }
  // An absolute tolerance in drawing units, needed because stored coordinates are floats while the
  // tables hold doubles such as 100 * sqrt(2).
  static bool Near(double a, double b) { return std::abs(a - b) <= 1e-3; }
  static bool Matches(const TEntityRecord& r, const TSegment& e) {
    const auto ends = [&](const TVec3& a, const TVec3& b) {
      return Near(a.x, e.x1) && Near(a.y, e.y1) && Near(b.x, e.x2) && Near(b.y, e.y2) &&
             (e.z1 < 0 || (Near(a.z, e.z1) && Near(b.z, e.z2)));
    };
    // Each level stays with its own end. An entry with two different levels therefore matches only
    // if its first end carries z1: turning the plan ends round without swapping z1 and z2 makes it
    // fail.
    return ends(r.pt1, r.pt2) || ends(r.pt2, r.pt1);
  }
  // The list may be partial, while count is the total on the layer, wall pieces included. Lines
  // missing from the list thus still show up as a wrong total, but not by position.
  static void ExpectLines(const std::vector<TSegment>& expected, std::size_t count) {
    const std::vector<TEntityRecord> lines = Entities(TEntityType::line);
    EXPECT_EQ(lines.size(), count);
    for (const TSegment& e : expected) {
      const bool found =
          std::any_of(lines.begin(), lines.end(), [&](const TEntityRecord& r) { return Matches(r, e); });
      EXPECT_TRUE(found) << "(" << e.x1 << ", " << e.y1 << ") - (" << e.x2 << ", " << e.y2 << ") z " << e.z1
                         << ", " << e.z2;
    }
    // Also checks the lines the table does not list: a zero length in plan or a coordinate that is
    // not finite fails here even when the total is right.
    for (const TEntityRecord& r : lines) {
      EXPECT_TRUE(std::isfinite(r.pt1.x) && std::isfinite(r.pt1.y) && std::isfinite(r.pt2.x) &&
                  std::isfinite(r.pt2.y));
      EXPECT_GT(std::hypot(r.pt2.x - r.pt1.x, r.pt2.y - r.pt1.y), 1e-3) << "no line of no length";
    }
  }

  testing::TEngineHarness h;
  testing::FakeLayerStatus status;
  testing::FakeLayerDisplay layerDisplay;
};

// ---- Windows -------------------------------------------------------------------------------------------

// The window of the golden tables: from x 800 to 1200 in a wall from y 0 to 300, the outer sill on
// the side y < 0; the jambs are the cut's near and far points.
const std::vector<TSegment> kWindow = {
    {800, 0, 800, 300, kSill, kHead},          // jambs
    {1200, 0, 1200, 300, kSill, kHead},        //
    {1200, 138, 800, 138, kSill, kHead},       // G1 G2
    {1200, 162, 800, 162, kSill, kHead},       // H1 H2
    {1232, -64, 768, -64, kSill - 96, kSill},  // E1 E2
    {1232, 332, 768, 332, kSill - 96, kSill},  // F1 F2
    {1232, -64, 1232, 332, kSill, kHead},      // frame lines
    {768, -64, 768, 332, kSill, kHead},
};

// Defaults behind the numbers: the glass lines lie 24 apart around the middle line, 150 - 12 = 138
// and 150 + 12 = 162; the sills reach 64 and 32 beyond the wall faces, to -64 and 332, and 32 past
// each jamb, to 768 and 1232.
TEST_F(Openings2DTest, WindowsMatchTheGoldenTable) {
  struct Case {
    const char* name;
    std::function<void(TOpening2DSettings&, TDrawingSettings&)> settings;
    bool wall;
    std::array<TPick, 3> picks;
    std::vector<TSegment> expected;
    std::size_t lines;  // the wall's and the window's
  };
  // With no gap the two glass lines fall together on the middle line at y 150 and only one is
  // drawn, so the total drops from 14 to 13.
  const std::vector<TSegment> oneGlass = {{1200, 150, 800, 150, kSill, kHead}, kWindow[4], kWindow[5]};
  // An outer sill of depth 0 lies on the wall face at y 0. Without the frame lines the inner sill
  // is closed by two short returns from y 300 to 332, which take their place in the count, so the
  // total stays 14.
  const std::vector<TSegment> noOuterSill = {{1232, 0, 768, 0, kSill - 96, kSill},
                                             {1232, 300, 1232, 332, kSill - 96, kSill},
                                             {768, 300, 768, 332, kSill - 96, kSill}};
  // With the breaking of wall lines off, both wall lines must still run from 0 to 2000; the
  // opening is marked by lines along the two faces at head level.
  const std::vector<TSegment> wholeWall = {{0, 0, 2000, 0},
                                           {0, 300, 2000, 300},
                                           {800, 0, 800, 300, kSill, kHead},
                                           {1232, 0, 768, 0, kHead, kHead},
                                           {1232, 300, 768, 300, kHead, kHead}};
  // The side point on the middle line: the cut takes the line at 300 as the near one, and the outer
  // sill goes to P1's side.
  const std::vector<TSegment> middleSide = {{768, 364, 1232, 364, kSill - 96, kSill},
                                            {768, -32, 1232, -32, kSill - 96, kSill}};
  // With no wall on the layer the whole count is the symbol: the eight lines of the table and the
  // two head lines added here make 10.
  std::vector<TSegment> assumed(kWindow);
  assumed.push_back({1232, 0, 768, 0, kHead, kHead});
  assumed.push_back({1232, 300, 768, 300, kHead, kHead});
  const auto none = [](TOpening2DSettings&, TDrawingSettings&) {};
  const TPick below{1000, -500};
  // Where the first pick is the centre, the half width is 1200 - 1000 = 200, which gives the same
  // jambs at 800 and 1200 as picking both ends.
  const std::vector<Case> cases = {
      {"the cut window", none, true, {{{800, 100}, {1200, 100}, below}}, kWindow, 14},
      {"one glass line", [](TOpening2DSettings& o, TDrawingSettings&) { o.glassGap = 0; }, true,
       {{{800, 100}, {1200, 100}, below}}, oneGlass, 13},
      {"no outer sill, no frame",
       [](TOpening2DSettings& o, TDrawingSettings&) {
         // Both are changed together: with the frame lines on, they would run past the inner
         // sill's ends instead of the short returns.
         o.outerSillDepth = 0;
         o.frameLines = 0;
       },
       true, {{{800, 100}, {1200, 100}, below}}, noOuterSill, 14},
      {"the wall lines kept", [](TOpening2DSettings&, TDrawingSettings& d) { d.SetBreakWallLines(false); }, true,
       {{{800, 100}, {1200, 100}, below}}, wholeWall, 14},
      {"a side point on the middle line", none, true, {{{800, 100}, {1200, 100}, {1000, 150}}}, middleSide, 14},
      {"the first point the centre", [](TOpening2DSettings& o, TDrawingSettings&) { o.twoEndPoints = 0; }, true,
       {{{1000, 100}, {1200, 100}, below}}, kWindow, 14},
      {"an assumed wall",
       [](TOpening2DSettings& o, TDrawingSettings& d) {
         // The cut may be off only while wall lines are not broken, so both are switched. The
         // picks at y 150 are the middle of the assumed wall, whose faces then lie at 150 - 150 =
         // 0 and 150 + 150 = 300.
         o.cutWall = 0;
         d.SetBreakWallLines(false);
       },
       false, {{{800, 150}, {1200, 150}, below}}, assumed, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLayer();
    // One case switches the breaking off in the drawing settings, which outlive the case; the blob
    // settings start afresh from a new TOpening2DSettings.
    DrawingSettings().SetBreakWallLines(true);
    TOpening2DSettings o;
    c.settings(o, DrawingSettings());
    ASSERT_TRUE(SetOpening2DSettings(o));
    if (c.wall) Wall();
    h.Run(kWindows2DMode);
    for (const TPick& p : c.picks) Click(p);
    ExpectLines(c.expected, c.lines);
    const std::vector<TEntityRecord> points = Entities(TEntityType::pt);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(Near(points[0].mrkpnt.x, 1000)) << "the centre of the opening";
    // Checked while the command still runs: after the third pick it already waits for the next
    // window and must have restored the levels by then.
    EXPECT_EQ(DrawingSettings().DefaultBase(), 0) << "the levels given back for the next window";
    EXPECT_EQ(DrawingSettings().DefaultHeight(), 3072);
    // Leaves the command, so the next case starts from the root mode.
    Press(ShiftF(10));
  }
}

// ---- Doors ---------------------------------------------------------------------------------------------

TEST_F(Openings2DTest, DoorsMatchTheGoldenTable) {
  // Bi-fold measures: each half of the 800 wide opening has two leaves of 200 folded at 45
  // degrees. The fold lies 200 * cos 45 = 100 * sqrt(2), about 141.4, along and out from the wall;
  // the second leaf returns to the wall at u, about 282.8.
  const double r2 = std::sqrt(2.0), u = 400 * std::sin(kPi / 4);
  struct ArcCase {
    double radius;
    double start;  // counter-clockwise, sweeping the door angle
  };
  struct Case {
    const char* name;
    std::function<void(TOpening2DSettings&, TDrawingSettings&)> settings;
    bool wall;
    // Not a fixed array: the sliding door is drawn after three picks, the other types here take a
    // fourth.
    std::vector<TPick> picks;
    std::vector<TSegment> expected;
    std::size_t lines;
    std::vector<ArcCase> arcs;
  };
  const auto type = [](std::int16_t t) {
    return [t](TOpening2DSettings& o, TDrawingSettings&) { o.doorType = t; };
  };
  const std::vector<TSegment> frame = {{768, 0, 768, 300, 0, kHead}, {1632, 0, 1632, 300, 0, kHead}};
  const auto with = [&](std::vector<TSegment> v) {
    v.insert(v.end(), frame.begin(), frame.end());
    return v;
  };
  // The pick below or above the wall decides the face the leaf hangs on: y 0 for below, y 300 for
  // above, although p1 and p2 lie at y 0 both times.
  const TPick p1{800, 0}, p2{1600, 0}, below{1000, -500}, above{1000, 500}, r{1000, -10};
  // A swing leaf is as long as the opening, 800, and its arc runs counter-clockwise. Opening
  // below, it goes from the open leaf at 3 pi / 2 to the closed one at 2 pi; opening above, from
  // the closed leaf at 0 to pi / 2. At no angle there is no arc.
  const std::vector<Case> cases = {
      {"swing, opening below",
       type(kSwingDoor),
       true,
       {p1, p2, below, r},
       with({{800, 0, 800, -800}, {800, -800, 848, -800}, {848, -800, 848, 0}, {848, 0, 800, 0}}),
       6 + 2 + 4,
       {{800, 3 * kPi / 2}}},
      {"swing, opening above",
       type(kSwingDoor),
       true,
       {p1, p2, above, {1000, 310}},
       {{800, 300, 800, 1100}, {800, 1100, 848, 1100}, {848, 1100, 848, 300}},
       6 + 2 + 4,
       {{800, 0}}},
      {"swing at no angle",
       [](TOpening2DSettings& o, TDrawingSettings&) { o.doorAngle = 0; },
       true,
       {p1, p2, below, r},
       {{800, 0, 1600, 0}, {1600, 0, 1600, 48}, {1600, 48, 800, 48}, {800, 48, 800, 0}},
       6 + 2 + 4,
       {}},
      {"swing of a thin leaf",
       [](TOpening2DSettings& o, TDrawingSettings&) { o.leafThickness = 0; },
       true,
       {p1, p2, below, r},
       with({{800, 0, 800, -800}}),
       6 + 2 + 1,
       {{800, 3 * kPi / 2}}},
      {"double swing",
       [](TOpening2DSettings& o, TDrawingSettings&) {
         // Each leaf takes half the opening, 400. The left arc starts at its open leaf, 3 pi / 2;
         // the right one starts at its closed leaf, pi, and ends at the open one.
         o.doorType = kDoubleSwingDoor;
         o.leafThickness = 0;
       },
       true,
       {p1, p2, below, r},
       {{800, 0, 800, -400}, {1600, 0, 1600, -400}},
       6 + 2 + 2,
       {{400, 3 * kPi / 2}, {400, kPi}}},
      {"bi-fold",
       type(kBifoldDoor),
       true,
       {p1, p2, below, r},
       {{800, 0, 800 + 100 * r2, -100 * r2},
        {800 + 100 * r2, -100 * r2, 800 + u, 0},
        {1600, 0, 1600 - 100 * r2, -100 * r2},
        {1600 - 100 * r2, -100 * r2, 1600 - u, 0}},
       6 + 2 + 4,
       {}},
      {"sliding",
       type(kSlidingDoor),
       true,
       {p1, p2, r},
       {{800, 150, 1248, 150},
        {1248, 150, 1248, 102},
        {1248, 102, 800, 102},
        {1600, 150, 1152, 150},
        {1152, 150, 1152, 198},
        {1152, 198, 1600, 198}},
       6 + 2 + 6,
       {}},
      {"sliding, thin leaves, no cut",
       [](TOpening2DSettings& o, TDrawingSettings& d) {
         // Thin leaves are 400 long and meet at 1200. Leaves 48 thick are each 48 longer, 800 to
         // 1248 and 1152 to 1600, so they overlap by 96 and lie on opposite sides of the middle
         // line. With the cut off neither jambs nor frame lines are drawn, leaving 2 lines.
         o.doorType = kSlidingDoor;
         o.leafThickness = 0;
         o.cutWall = 0;
         d.SetBreakWallLines(false);
       },
       false,
       {p1, p2, r},
       {{800, 150, 1200, 150}, {1600, 150, 1200, 150}},
       2,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLayer();
    DrawingSettings().SetBreakWallLines(true);
    TOpening2DSettings o;
    c.settings(o, DrawingSettings());
    ASSERT_TRUE(SetOpening2DSettings(o));
    if (c.wall) Wall();
    h.Run(kDoors2DMode);
    for (const TPick& p : c.picks) Click(p);
    ExpectLines(c.expected, c.lines);
    const std::vector<TEntityRecord> arcs = Entities(TEntityType::arc);
    // An assertion, because the loop below indexes both lists; the expected arcs must be listed in
    // stored order.
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_TRUE(Near(arcs[i].Radius, c.arcs[i].radius));
      double start = arcs[i].Startang, sweep = double(arcs[i].Endang) - arcs[i].Startang;
      // Brings angles into one turn before comparing. An arc from 3 pi / 2 to a stored end of 0
      // has a raw sweep of -3 pi / 2; adding 4 pi and taking the remainder gives pi / 2.
      start = std::fmod(start + 4 * kPi, 2 * kPi);
      sweep = std::fmod(sweep + 4 * kPi, 2 * kPi);
      EXPECT_NEAR(start, c.arcs[i].start, 1e-4) << i;
      EXPECT_NEAR(sweep, o.doorAngle, 1e-4) << i;
    }
    const std::vector<TEntityRecord> points = Entities(TEntityType::pt);
    ASSERT_EQ(points.size(), 1u);
    Press(ShiftF(10));
  }
}

// ---- The commands --------------------------------------------------------------------------------------

TEST_F(Openings2DTest, EachOpeningIsOneUndoStepAndOneClosedGroup) {
  Wall();
  h.Run(kWindows2DMode);
  for (const TPick& p : {TPick{800, 100}, TPick{1200, 100}, TPick{1000, -500}}) Click(p);
  std::vector<TEntityRecord> all = Entities();
  // The 14 lines of the cut window and its centre point.
  ASSERT_EQ(all.size(), 15u);
  EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), all.back().addr)) << "the window closes its group";
  // The last 9 entities are the symbol, 8 lines and the point. All but the very last must leave
  // the group open, or the symbol would fall apart into several groups.
  for (std::size_t i = all.size() - 9; i + 1 < all.size(); ++i) {
    EXPECT_FALSE(IsStoredGroupEnd(DrawingStore(), all[i].addr)) << i;
  }
  // The first undo takes away the 9 entities of the symbol, 15 - 9 = 6; the second joins the wall
  // again into its two lines.
  Undo();
  EXPECT_EQ(Entities().size(), 6u) << "the symbol is one step";
  Undo();
  EXPECT_EQ(Entities().size(), 2u) << "the cut another";
  Press(ShiftF(10));

  h.ClearShown();
  h.Run(kDoors2DMode);
  // The wall ends at x 2000, so this opening from 2500 to 2900 finds nothing to cut.
  for (const TPick& p : {TPick{2500, 0}, TPick{2900, 0}, TPick{2700, -500}}) Click(p);
  EXPECT_TRUE(Shown("{1448}")) << "no wall beyond its end";
  EXPECT_EQ(Entities().size(), 2u) << "nothing drawn";
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kDoors2DMode, 3})) << "the next door";
}

// F4 switches the breaking of wall lines and F5 the cut. The cut cannot be switched off while
// lines are broken, and switching the breaking on again brings the cut back with it.
TEST_F(Openings2DTest, TheCutFollowsTheBreakingOfTheWallLines) {
  TDrawingSettings& d = DrawingSettings();
  for (const std::int16_t mode : {kWindows2DMode, kDoors2DMode}) {
    SCOPED_TRACE(mode);
    // Each round ends with the breaking and the cut both on, which is also the state the next mode
    // has to start from.
    d.SetBreakWallLines(true);
    h.Run(mode);
    EXPECT_EQ(GetMenuNumber(), mode == kDoors2DMode ? kDoors2DMenuNumber : kWindows2DMenuNumber);
    h.ClearShown();
    Press(F(5));
    EXPECT_TRUE(Shown("{1231}"));
    EXPECT_EQ(Opening2DSettings().cutWall, 1) << "broken lines need a cut";
    Press(F(4));
    EXPECT_FALSE(d.BreakWallLines());
    Press(F(5));
    EXPECT_EQ(Opening2DSettings().cutWall, 0);
    EXPECT_FALSE(GetKey(6)->set) << "the wall layer matters only to a cut";
    Press(F(4));
    EXPECT_TRUE(d.BreakWallLines());
    EXPECT_EQ(Opening2DSettings().cutWall, 1);
    EXPECT_TRUE(GetKey(6)->set);
    Press(ShiftF(10));
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
  }
}

TEST_F(Openings2DTest, TheLevelsOfNewLinesComeBackAfterACancelInEveryState) {
  // Drawn once for all cases. The door case that cuts it therefore comes near the end, and the one
  // after it makes no picks.
  Wall();
  struct Case {
    const char* name;
    std::int16_t mode;
    std::vector<TPick> picks;
    std::int16_t key;  // pressed after the picks, 0 for none
  };
  const std::vector<Case> cases = {
      {"window, first point", kWindows2DMode, {}, 0},
      {"window, second point", kWindows2DMode, {{800, 100}}, 0},
      {"window, side point", kWindows2DMode, {{800, 100}, {1200, 100}}, 0},
      {"window, a value", kWindows2DMode, {{800, 100}}, ShiftF(2)},
      {"window, the far-apart question", kWindows2DMode, {{800, -500}, {1200, -500}, {1000, -600}}, 0},
      {"door, side point", kDoors2DMode, {{800, 0}, {1600, 0}}, 0},
      {"door, fourth point after the cut", kDoors2DMode, {{800, 0}, {1600, 0}, {1000, -500}}, 0},
      {"door, its head height", kDoors2DMode, {}, ShiftF(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.Run(c.mode);
    for (const TPick& p : c.picks) Click(p);
    // Opens a value prompt on top of the command, so the cancel has to unwind that too.
    if (c.key != 0) Press(c.key);
    // The cancel must clear the stack down to the root mode and still restore base and height;
    // otherwise later lines would be drawn at the levels of the opening.
    ASSERT_TRUE(h.Buffer({kKeyCtrlC}));
    h.Run();
    EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
    EXPECT_EQ(DrawingSettings().DefaultBase(), 0);
    EXPECT_EQ(DrawingSettings().DefaultHeight(), 3072);
  }
}

TEST_F(Openings2DTest, TheGapCommandRunsWithTheBuildingModeOffHoweverItEnds) {
  // Both start at the values the checks below refuse, so the first round fails if the replacement
  // for mode 584 is never run.
  bool trvInside = true;
  std::uint8_t lockInside = 1;
  for (const std::int16_t mode : {kWindows2DMode, kDoors2DMode}) {
    for (const bool cancelled : {false, true}) {
      SCOPED_TRACE(::testing::Message() << mode << (cancelled ? " cancelled" : ""));
      // Removes whatever holds the number, in later rounds the replacement of the round before.
      UnregisterMode(584);
      // Stands in for the gap command and records the two building switches as they are while it
      // runs. It takes cancelled by value because it stays registered after the loop variable is
      // gone.
      RegisterMode(584, DefineMode<std::int16_t, void*>(
                            [&, cancelled](std::int16_t& key, void*) {
                              trvInside = GroupedDoubleLines();
                              lockInside = BuildingModeSwitchable();
                              ClearKeyMenu();
                              // The normal ending leaves at once; for the cancelled one the mode
                              // asks for a key and so is still on the stack when Ctrl+C arrives.
                              if (!cancelled) return kModeLeave;
                              std::int16_t result = kModeLeave;
                              RequestGetKey(key, result);
                              return result;
                            },
                            [](std::int16_t&, void*) { return kModeLeave; }));
      // Switched on in each round, so that both the switching off inside the command and the
      // return afterwards can be seen.
      SetGroupedDoubleLines(true);
      SetBuildingModeSwitchable(1);
      h.Run(mode);
      Click({800, 100});
      Press(ShiftF(8));
      EXPECT_FALSE(trvInside);
      EXPECT_EQ(lockInside, 0);
      if (cancelled) {
        ASSERT_TRUE(h.Buffer({kKeyCtrlC}));
        h.Run();
        EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
      } else {
        EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, mode, 3})) << "a new opening";
        Press(ShiftF(10));
      }
      // Holds for both endings: the switches must come back after a cancel as well as after a
      // normal return.
      EXPECT_TRUE(GroupedDoubleLines());
      EXPECT_EQ(BuildingModeSwitchable(), 1);
    }
  }
  // The replacement refers to local variables of this test, so it must not stay registered after
  // it.
  UnregisterMode(584);
}

TEST_F(Openings2DTest, ValuesAreTypedIntoTheBlobAndTheHeightsIntoTheDrawing) {
  TDrawingSettings& d = DrawingSettings();
  h.Run(kWindows2DMode);
  Press(F(8));
  h.Text("2");
  h.Run();
  // A foot is 384 units, 32 to the inch, so the typed 2 is stored as 768.
  EXPECT_EQ(Opening2DSettings().frameWidth, 2 * 384) << "in feet, the unit of the harness's drawing";
  h.ClearShown();
  Press(ShiftF(2));
  h.Text("3");
  h.Run();
  EXPECT_EQ(d.WindowSillHeight(), 3 * 384);
  const std::vector<std::string> infos = h.InfoTexts();
  // Compares only the beginning, since the values of the heights follow the message number in the
  // text.
  EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [](const std::string& t) { return t.rfind("{1308}", 0) == 0; }))
      << "the heights shown";
  Press(ShiftF(10));

  h.Run(kDoors2DMode);
  EXPECT_TRUE(GetKey(13)->on) << "the swing door";
  // The door types exclude each other: choosing the sliding door must also put out the key of the
  // swing door.
  Press(ShiftF(6));
  EXPECT_EQ(Opening2DSettings().doorType, kSlidingDoor);
  EXPECT_TRUE(GetKey(16)->on);
  EXPECT_FALSE(GetKey(13)->on);
  Press(F(9));
  h.Text("45");
  h.Run();
  // The angle is typed in degrees and kept in radians.
  EXPECT_NEAR(Opening2DSettings().doorAngle, kPi / 4, 1e-6);
  Press(ShiftF(10));
}

TEST_F(Openings2DTest, TheBlobRoundTripsAndDefaultsStandWithoutIt) {
  const TOpening2DSettings defaults;
  // Read before the test writes a blob, so these are the defaults on which the golden tables rest.
  TOpening2DSettings o = Opening2DSettings();
  EXPECT_EQ(o.frameWidth, 32);
  EXPECT_EQ(o.outerSillDepth, 64);
  EXPECT_EQ(o.innerSillDepth, 32);
  EXPECT_EQ(o.glassGap, 24);
  EXPECT_EQ(o.leafThickness, 48);
  EXPECT_NEAR(o.doorAngle, kPi / 2, 1e-6);
  // Four switches, each on by default.
  EXPECT_EQ(o.centrePoint + o.twoEndPoints + o.cutWall + o.frameLines, 4);

  std::array<std::uint8_t, kOpening2DSettingsSize> written{};
  // Neighbouring bytes differ, so fields that change places or are dropped on the way through the
  // struct show in the comparison.
  for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i < 4 ? i % 2 : 17 + i);
  ASSERT_TRUE(WriteIdBlob(kOpening2DSettingsBlob, kOpening2DSettingsVersion, written));
  // Reads the blob into the struct and writes it straight back; the bytes must survive both
  // conversions.
  ASSERT_TRUE(SetOpening2DSettings(Opening2DSettings()));
  std::array<std::uint8_t, kOpening2DSettingsSize> read{};
  std::uint8_t version = 0;
  ASSERT_TRUE(ReadIdBlob(kOpening2DSettingsBlob, version, read));
  EXPECT_EQ(version, kOpening2DSettingsVersion);
  EXPECT_EQ(read, written) << "byte for byte";

  // A blob one byte too short or too long is not read in part: the defaults are used. Its zero
  // bytes would otherwise give a frame width of 0 instead of 32.
  for (const int length : {kOpening2DSettingsSize - 1, kOpening2DSettingsSize + 1}) {
    std::vector<std::uint8_t> other(static_cast<std::size_t>(length), 0);
    ASSERT_TRUE(WriteIdBlob(kOpening2DSettingsBlob, kOpening2DSettingsVersion, other));
    EXPECT_EQ(Opening2DSettings().frameWidth, defaults.frameWidth) << length;
  }
  ASSERT_TRUE(WriteIdBlob(kOpening2DSettingsBlob, 2, written));
  EXPECT_EQ(Opening2DSettings().glassGap, defaults.glassGap) << "another version";
}

TEST_F(Openings2DTest, PicksWithoutADirectionStoreNoBrokenCoordinates) {
  TOpening2DSettings o;
  // Without a cut the command works from the picks alone, with no wall line to supply a direction.
  o.cutWall = 0;
  ASSERT_TRUE(SetOpening2DSettings(o));
  DrawingSettings().SetBreakWallLines(false);
  for (const std::int16_t mode : {kWindows2DMode, kDoors2DMode}) {
    SCOPED_TRACE(mode);
    ClearLayer();
    h.Run(mode);
    Click({800, 150});
    // Forgets earlier messages, so the one checked next comes from the repeated pick. That pick is
    // refused and the command goes on waiting for a second point.
    h.ClearShown();
    Click({800, 150});
    EXPECT_TRUE(Shown("{442}")) << "the second point again";
    Click({1200, 150});
    Click({1000, 150});  // on the picked line
    if (mode == kDoors2DMode) Click({1000, 140});
    if (mode == kWindows2DMode) ExpectLines({{800, 300, 800, 0}}, 10);  // the side on the line: P1's left
    const std::vector<TEntityRecord> lines = Entities(TEntityType::line);
    // Without this the loop below would pass when nothing was drawn.
    EXPECT_FALSE(lines.empty());
    for (const TEntityRecord& r : lines) {
      for (const float v : {r.pt1.x, r.pt1.y, r.pt1.z, r.pt2.x, r.pt2.y, r.pt2.z}) EXPECT_TRUE(std::isfinite(v));
    }
    for (const TEntityRecord& r : Entities(TEntityType::arc)) {
      EXPECT_TRUE(std::isfinite(r.Startang) && std::isfinite(r.Endang) && std::isfinite(r.Radius));
    }
    Press(ShiftF(10));
  }
}

}  // namespace openings_2d_test
}  // namespace
}  // namespace kv
