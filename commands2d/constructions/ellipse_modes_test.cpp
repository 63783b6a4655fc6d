/*
 * Drives the construction modes as a user would: a test queues points and keys in order, runs a
 * mode by its number, then checks the entities in the drawing, the info-line texts, the open mode
 * frames and the undo journal. A run ends with the mode still open when the input is used up, so
 * more points and a Run without a number go on from the same prompt. Tests that loop over cases
 * begin each one with Fresh, so entities of an earlier case are not counted. The tests of the
 * tangent curves add a triangle of three lines whose circles are known by arithmetic.
 */
#include "commands2d/constructions/ellipse_modes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"

namespace kv {
namespace {

constexpr double kEllipseNear = 1e-5;

// The step label of a message as the journal keeps it: its first 8 characters, blank-padded.
std::string EllipseLabelOf(std::int16_t message) {
  // The padding matters because LastUndoLabel returns all kJournalLabelLength bytes of the record,
  // blanks included; a shorter text left unpadded would compare unequal.
  TShortString text;
  AssignMessageText(text, kJournalLabelLength, message);
  std::string label(text.View());
  label.resize(kJournalLabelLength, ' ');
  return label;
}

void ExpectEllipseVec(const TVec3& v, double x, double y, double z, const std::string& name) {
  EXPECT_NEAR(v.x, x, kEllipseNear) << name;
  EXPECT_NEAR(v.y, y, kEllipseNear) << name;
  EXPECT_NEAR(v.z, z, kEllipseNear) << name;
}

// Each case runs on a new drawing of its own, one pixel per drawing unit, single curves.
class EllipseModesTest : public testing::TConstructionFixture {
 protected:
  EllipseModesTest() { Fresh(); }

  void Fresh() {
    // The base's Fresh needs its qualified name, since a plain call would recurse. The store modes
    // are registered beside the ellipse modes because the circles and arcs are handed on to them;
    // the settings follow so that they apply to the new drawing.
    TConstructionFixture::Fresh();
    RegisterEllipseModes();
    RegisterCircleStoreModes();
    DrawingSettings().SetShort(kPickApertureAt, 5);
    ZoomTable().SetCurrentFactor(1);
    DrawingSettings().SetDoubleLineMode(0);
    // Starts switched on, so that the single F1 of the key test must leave it off.
    DrawingSettings().SetRubberBandOn(true);
  }
  // Keeps the order of Entities(), which the tests rely on when they take index 0 for the earlier
  // circle and 1 for the later.
  std::vector<TEntityRecord> Of(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == type) out.push_back(r);
    return out;
  }
  // The harness logs a message as its number in braces, for example "{2103}". The whole text must
  // match, but it may stand anywhere in the log, not just at the end.
  bool ShownInfo(std::int16_t message) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), "{" + std::to_string(message) + "}") != infos.end();
  }
  // The label of the last step of the undo journal, or "" when it does not end in one.
  static std::string LastUndoLabel() {
    // The journal direction is shared state: it is set to 0 for the reading alone and put back
    // afterwards, so that a look at the label does not disturb the Undo that follows.
    const std::uint8_t direction = JournalDirection();
    JournalDirection() = 0;
    std::string label;
    // The kind is looked at first because only a label record fits the buffer's meaning and size.
    // The bytes carry no terminator, so the string is built with an explicit length.
    if (LastJournalKind(TJournalSide::read) == kJournalLabel) {
      std::uint8_t bytes[kJournalLabelLength] = {};
      ReadLastJournalRecord(bytes, sizeof bytes);
      label.assign(reinterpret_cast<const char*>(bytes), kJournalLabelLength);
    }
    JournalDirection() = direction;
    return label;
  }
  TEntityAddress AddLine(const TVec3& a, const TVec3& b, TEntityType type = TEntityType::line) {
    TEntityRecord r;
    r.type = type;
    r.pt1 = a;
    r.pt2 = b;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The address returned is the one AddEntity leaves in the record.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    return r.addr;
  }

};

// ---- The ellipse in a box ------------------------------------------------------------------------

TEST_F(EllipseModesTest, BoxEllipseIsTheSameForCornersInAnyOrderAndOneUndoTakesIt) {
  // Four orders of the same two opposite corners. Whichever comes first, the centre is ((10 + 110)
  // / 2, (20 + 70) / 2) = (60, 45) and the half-widths are 50 and 25, never negative.
  const TVec3 corners[4][2] = {{{10, 20, 0}, {110, 70, 0}},
                               {{110, 70, 0}, {10, 20, 0}},
                               {{10, 70, 0}, {110, 20, 0}},
                               {{110, 20, 0}, {10, 70, 0}}};
  for (const auto& c : corners) {
    Fresh();
    const std::string name = std::to_string(c[0].x) + "," + std::to_string(c[0].y);
    // Set after Fresh, with values that can be told from zero. The ellipse must carry them in base
    // and hite, while its centre stays at height 0.
    DrawingSettings().SetDefaultBase(3);
    DrawingSettings().SetDefaultHeight(40);
    Points({c[0], c[1]});
    h().Run(kEllipseArcMode);
    const std::vector<TEntityRecord> ellipses = Of(TEntityType::ellipse);
    ASSERT_EQ(ellipses.size(), 1u) << name;
    const TEntityRecord& e = ellipses[0];
    ExpectEllipseVec(e.cent, 60, 45, 0, name);
    ExpectEllipseVec(e.rads, 50, 25, 0, name);
    EXPECT_NEAR(e.ang1, 0, kEllipseNear) << name;
    EXPECT_NEAR(e.ang2, TwoPi, kEllipseNear) << name;
    EXPECT_NEAR(e.ang3, 0, kEllipseNear) << name;
    EXPECT_EQ(e.base, 3) << name;
    EXPECT_EQ(e.hite, 40) << name;
    EXPECT_EQ(LastUndoLabel(), EllipseLabelOf(kEllipseLabel)) << name;
    // The mode is still on the frame stack with 3 above it, so it asks again instead of leaving;
    // after leaving, only frame 0 would remain.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kEllipseArcMode, 3})) << name << ": the next ellipse";
    Undo();
    EXPECT_TRUE(Entities().empty()) << name;
  }
}

TEST_F(EllipseModesTest, BoxEllipseRefusesAFlatBoxAndReportsAStoreTheLayerRefuses) {
  struct Case {
    const char* name;
    TVec3 second;
  };
  // Each second corner shares one coordinate with (10, 20), so the box has no width or no height.
  for (const Case& c : {Case{"equal x", {10, 90, 0}}, Case{"equal y", {90, 20, 0}}}) {
    Fresh();
    Points({{10, 20, 0}, c.second});
    h().Run(kEllipseArcMode);
    EXPECT_TRUE(ShownInfo(kEqualPointsMessage)) << c.name;
    EXPECT_TRUE(Entities().empty()) << c.name;
    Points({{30, 40, 0}});  // still the second corner
    // The refusal drops only the second corner. The first, (10, 20), is kept, so (30, 40)
    // completes a box with its centre at (20, 30).
    h().Run();
    const std::vector<TEntityRecord> ellipses = Of(TEntityType::ellipse);
    ASSERT_EQ(ellipses.size(), 1u) << c.name;
    ExpectEllipseVec(ellipses[0].cent, 20, 30, 0, c.name);
  }

  Fresh();
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // This layer attribute makes the store refuse the ellipse although the box itself is valid.
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  Points({{10, 20, 0}, {50, 60, 0}});
  h().Run(kEllipseArcMode);
  EXPECT_TRUE(Entities().empty());
  // Counted rather than searched for, so that a refusal reported twice fails as well.
  EXPECT_EQ(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"), 1);
  EXPECT_EQ(LastUndoLabel(), "") << "a construction that stores nothing leaves no step";
}

TEST_F(EllipseModesTest, KeysToggleTheRubberBandGoBackAndRunGlobalCommands) {
  // F1 at the first corner toggles with the box ellipse's messages, then Shift+F10 leaves.
  h().Keys({kKeyF1, kBackKey});
  h().Run(kEllipseArcMode);
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  EXPECT_TRUE(ShownInfo(Msg(1617)));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));

  // The circle by centre: F1 with its own messages; a key at the point on it runs as a global
  // command and the centre is kept; Shift+F10 there goes back to the centre.
  Fresh();
  Points({{10, 20, 0}});
  h().Keys({kKeyF1, 'Q'});
  // The point (40, 60) finishes the circle about (10, 20): 30 across and 40 up give radius 50. The
  // mode then takes (0, 0) as the next centre, which Shift+F10 gives up again, so the second
  // circle is built from (5, 5) and (5, 15) alone.
  Points({{40, 60, 0}, {0, 0, 0}});
  h().Key(kBackKey);
  Points({{5, 5, 0}, {5, 15, 0}});
  h().Run(kCircleCentreMode);
  EXPECT_FALSE(DrawingSettings().RubberBandOn());
  EXPECT_TRUE(ShownInfo(Msg(1162)));
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{'Q'}));
  const std::vector<TEntityRecord> circles = Of(TEntityType::circle);
  ASSERT_EQ(circles.size(), 2u);
  ExpectEllipseVec(circles[0].Center, 10, 20, 0, "after the global command");
  EXPECT_NEAR(circles[0].Radius, 50, kEllipseNear);
  ExpectEllipseVec(circles[1].Center, 5, 5, 0, "after Shift+F10 at the point on it");
  EXPECT_NEAR(circles[1].Radius, 10, kEllipseNear);
}

// ---- Circles by points ---------------------------------------------------------------------------

TEST_F(EllipseModesTest, CirclesByPointsAreStoredThroughTheCurveStore) {
  struct Case {
    const char* name;
    std::int16_t mode;
    std::vector<TVec3> points;
    double x, y, radius;
  };
  // The radii are worked by hand. Centre: the distance (30, 40) is 50. Diameter: (10, 20) to (50,
  // 50) is 50 long, so the radius is 25 about the middle (30, 35). Three points: the lines from
  // (50, 50) to the other two meet at a right angle, so those two span a diameter and the centre
  // is (50, 0).
  const Case cases[] = {
      {"centre", kCircleCentreMode, {{10, 20, 0}, {40, 60, 0}}, 10, 20, 50},
      {"diameter", kCircleDiameterMode, {{10, 20, 0}, {50, 50, 0}}, 30, 35, 25},
      {"three points", kCircleThreePointMode, {{0, 0, 0}, {100, 0, 0}, {50, 50, 0}}, 50, 0, 50},
  };
  for (const Case& c : cases) {
    Fresh();
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Run(c.mode);
    const std::vector<TEntityRecord> circles = Of(TEntityType::circle);
    ASSERT_EQ(circles.size(), 1u) << c.name;
    ExpectEllipseVec(circles[0].Center, c.x, c.y, 0, c.name);
    EXPECT_NEAR(circles[0].Radius, c.radius, kEllipseNear) << c.name;
    // The undo step bears the store's label, not one of the construction, because the storing mode
    // writes the curve.
    EXPECT_EQ(LastUndoLabel(), EllipseLabelOf(kStoreCircleLabel)) << c.name;
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 3})) << c.name << ": the next circle";
    Undo();
    EXPECT_TRUE(Entities().empty()) << c.name;
  }
}

// The stored form keeps no centre height of its own, so the record handed to the store is looked
// at: the centre's point gives its height, a diameter's middle lies at 0.
TEST_F(EllipseModesTest, CircleCentreHeightIsThePointsForTheCentreAndZeroForADiameter) {
  struct Case {
    std::int16_t mode;
    double z;
  };
  for (const Case& c : {Case{kCircleCentreMode, 7}, Case{kCircleDiameterMode, 0}}) {
    Fresh();
    // Static, so that the lambda below can use it without a capture. It is blanked for each case,
    // or the record of the case before could pass the checks.
    static TEntityRecord handed;
    handed = TEntityRecord{};
    struct TStoreStandIn {
      std::uint8_t unused;
    };
    // Done after Fresh, which registers the real storing mode; that one has to give up its number
    // before the replacement takes it. The replacement leaves at once and stores nothing.
    UnregisterMode(kStoreCircleMode);
    RegisterMode(kStoreCircleMode, DefineMode<TStoreStandIn, TStoreCircleRequest>(
                                       [](TStoreStandIn&, TStoreCircleRequest& io) {
                                         // Copies the record instead of keeping the pointer,
                                         // because the checks run after the calling mode has moved
                                         // on.
                                         handed = *io.record;
                                         return kModeLeave;
                                       },
                                       [](TStoreStandIn&, TStoreCircleRequest&) { return kModeLeave; }));
    // A height other than 0 is needed to tell the cases apart: both diameter ends lie at 7, yet
    // their middle is expected at 0.
    DrawingSettings().SetDefaultBase(7);  // the height pointed points get
    Points({{10, 20, 0}, {50, 50, 0}});
    h().Run(c.mode);
    // Shows that a record arrived at all; the height 0 expected of the diameter could also come
    // from a record that was never filled.
    EXPECT_EQ(handed.type, TEntityType::circle) << c.mode;
    EXPECT_NEAR(handed.Center.z, c.z, kEllipseNear) << c.mode;
  }
}

TEST_F(EllipseModesTest, CirclesByPointsRefuseEqualAndCollinearPoints) {
  struct Case {
    const char* name;
    std::int16_t mode;
    std::vector<TVec3> points;
    std::int16_t message;
    std::vector<TVec3> then;  // the points that build a circle afterwards
  };
  // The follow-up points show how far each refusal goes back. Equal points cost only the last one,
  // so one more point completes the circle; after collinear points all three are given again.
  const Case cases[] = {
      {"centre on itself", kCircleCentreMode, {{10, 20, 0}, {10, 20, 0}}, kEqualPointsMessage, {{10, 30, 0}}},
      {"diameter of nothing", kCircleDiameterMode, {{10, 20, 0}, {10, 20, 0}}, kEqualPointsMessage, {{10, 30, 0}}},
      {"collinear", kCircleThreePointMode, {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, kNoCircleMessage,
       {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}}},
  };
  for (const Case& c : cases) {
    Fresh();
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Run(c.mode);
    EXPECT_TRUE(ShownInfo(c.message)) << c.name;
    EXPECT_TRUE(Entities().empty()) << c.name;
    for (const TVec3& p : c.then) h().Point(p.x, p.y);
    h().Run();
    EXPECT_EQ(Of(TEntityType::circle).size(), 1u) << c.name << ": the mode asks again";
  }
}

// ---- Tangent to three lines -------------------------------------------------------------------------

// The triangle (0, 0), (120, 0), (0, 90): line 1 on y = 0, line 2 on x = 0, line 3 the hypotenuse
// 3x + 4y = 360 (a 3D line). Its in-circle has radius 30 about (30, 30); the ex-circles lie beyond
// line 1 (90 about (90, -90)), line 2 (60 about (-60, 60)) and line 3 (180 about (180, 180)).
class EllipseThreeLinesTest : public EllipseModesTest {
 protected:
  void Triangle() {
    // Addresses from the drawing before Fresh must not be mixed with those of the new lines.
    lines_.clear();
    lines_.push_back(AddLine({-50, 0, 0}, {200, 0, 0}));
    lines_.push_back(AddLine({0, -50, 0}, {0, 160, 0}));
    lines_.push_back(AddLine({-40, 120, 0}, {160, -30, 0}, TEntityType::line3));
  }
  // Picks near the middle of each side, inside or outside the triangle.
  static TVec3 Pick(int line, bool inside) {
    switch (line) {
      case 0: return inside ? MakeVec(60, 2, 0) : MakeVec(60, -2, 0);
      case 1: return inside ? MakeVec(2, 45, 0) : MakeVec(-2, 45, 0);
      default: return inside ? MakeVec(59, 44, 0) : MakeVec(61, 46, 0);
    }
  }
  void PickLines(bool in1, bool in2, bool in3) { Points({Pick(0, in1), Pick(1, in2), Pick(2, in3)}); }
  // Reads the lines from the drawing anew, in the order of lines_, so that two calls can be
  // compared index by index.
  std::vector<std::pair<TVec3, TVec3>> LineEnds() {
    std::vector<std::pair<TVec3, TVec3>> ends;
    for (TEntityAddress a : lines_) {
      TEntityRecord r;
      EXPECT_TRUE(ReadEntity(r, a));
      ends.emplace_back(r.pt1, r.pt2);
    }
    return ends;
  }

  std::vector<TEntityAddress> lines_;
};

// The circle is the one the picks choose; the arc is on it, runs through the touch point on the
// second line and ends at those on the first and the third.
TEST_F(EllipseThreeLinesTest, PicksChooseTheInCircleOrTheExCircleBeyondTheLinePickedOutside) {
  struct Case {
    const char* name;
    std::int16_t mode;
    bool in1, in2, in3;
    double x, y, radius;
  };
  // The triangle has area 5400 and half perimeter 180, so the in-circle's radius is 5400 / 180 =
  // 30. An ex-circle divides by the half perimeter less its side: 5400 / 60 = 90, 5400 / 90 = 60
  // and 5400 / 30 = 180 for the sides 120, 90 and 150.
  const Case cases[] = {
      {"in-circle", kCircleThreeLinesMode, true, true, true, 30, 30, 30},
      {"beyond line 1", kCircleThreeLinesMode, false, true, true, 90, -90, 90},
      {"beyond line 2", kCircleThreeLinesMode, true, false, true, -60, 60, 60},
      {"beyond line 3", kCircleThreeLinesMode, true, true, false, 180, 180, 180},
      {"arc in", kArcThreeLinesMode, true, true, true, 30, 30, 30},
      {"arc beyond line 3", kArcThreeLinesMode, true, true, false, 180, 180, 180},
      {"arc beyond line 2", kArcThreeLinesMode, true, false, true, -60, 60, 60},
  };
  for (const Case& c : cases) {
    Fresh();
    Triangle();
    PickLines(c.in1, c.in2, c.in3);
    h().Run(c.mode);
    const bool arc = c.mode == kArcThreeLinesMode;
    const std::vector<TEntityRecord> curves = Of(arc ? TEntityType::arc : TEntityType::circle);
    ASSERT_EQ(curves.size(), 1u) << c.name;
    const TEntityRecord& r = curves[0];
    ExpectEllipseVec(r.Center, c.x, c.y, 0, c.name);
    // The tolerance grows with the radius, to 0.0018 at radius 180.
    EXPECT_NEAR(r.Radius, c.radius, kEllipseNear * c.radius) << c.name;
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 3})) << c.name;
    if (arc) {
      // The touch points: on line 1 (y = 0) and line 2 (x = 0) straight from the centre, on line 3
      // along its normal (3, 4) / 5.
      const double d3 = (3 * c.x + 4 * c.y - 360) / 5;
      const double touch[3][2] = {{c.x, 0}, {0, c.y}, {c.x - 3 * d3 / 5, c.y - 4 * d3 / 5}};
      const auto angle = [&](int n) { return std::atan2(touch[n][1] - c.y, touch[n][0] - c.x); };
      // Angles may differ by whole turns, as atan2 returns negative ones too; the remainder brings
      // -90 and 270 degrees together.
      const auto same = [](double p, double q) { return std::fabs(std::remainder(p - q, 2 * M_PI)) < 1e-4; };
      EXPECT_TRUE((same(r.Startang, angle(2)) && same(r.Endang, angle(0))) ||
                  (same(r.Startang, angle(0)) && same(r.Endang, angle(2))))
          << c.name << ": the arc ends at the touch points on lines 1 and 3";
      EXPECT_TRUE(AngleInSweep(static_cast<float>(angle(1)), r.Startang, r.Endang)) << c.name;
    }
    Undo();
    EXPECT_EQ(Entities().size(), 3u) << c.name << ": one undo takes the curve, the lines stay";
  }
}

TEST_F(EllipseThreeLinesTest, NoTriangleOrNoTangentCircleIsRefusedAndTheLinesStayAsTheyAre) {
  struct Case {
    const char* name;
    std::int16_t mode;
    bool parallel;  // the second line picked is y = 50, beside line 1
    bool in1, in2, in3;
    std::int16_t message;
  };
  const Case cases[] = {
      {"two picks outside", kCircleThreeLinesMode, false, false, false, true, kNoTangentCircleMessage},
      {"two picks outside, arc", kArcThreeLinesMode, false, true, false, false, kNoTangentArcMessage},
      {"parallel lines", kCircleThreeLinesMode, true, true, true, true, kNoTangentCircleMessage},
      {"parallel lines, arc", kArcThreeLinesMode, true, true, true, true, kNoTangentArcMessage},
  };
  for (const Case& c : cases) {
    Fresh();
    Triangle();
    if (c.parallel) lines_[1] = AddLine({100, 50, 0}, {200, 50, 0});
    const auto before = LineEnds();
    const TVec3 second = c.parallel ? MakeVec(150, 52, 0) : Pick(1, c.in2);
    Points({Pick(0, c.in1), second, Pick(2, c.in3)});
    h().Run(c.mode);
    EXPECT_TRUE(ShownInfo(c.message)) << c.name;
    EXPECT_TRUE(Of(TEntityType::circle).empty() && Of(TEntityType::arc).empty()) << c.name;
    const auto after = LineEnds();
    for (std::size_t i = 0; i < before.size(); ++i) {
      ExpectEllipseVec(after[i].first, before[i].first.x, before[i].first.y, before[i].first.z, c.name);
      ExpectEllipseVec(after[i].second, before[i].second.x, before[i].second.y, before[i].second.z, c.name);
    }
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, c.mode, 3})) << c.name << ": back at the first line";
  }
}

TEST_F(EllipseThreeLinesTest, APickOfNoLineStartsAgainAtTheFirstLine) {
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = MakeVec(300, 300, 0);
  circle.Radius = 20;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), h().layers[0]));
  Triangle();
  // A pick of the circle: message 2103; a pick of nothing: silence; both start at the first line.
  Points({Pick(0, true), MakeVec(320, 300, 0), MakeVec(0, 400, 0)});
  PickLines(true, true, true);
  h().Run(kCircleThreeLinesMode);
  EXPECT_TRUE(ShownInfo(kNotALineMessage));
  const std::vector<TEntityRecord> circles = Of(TEntityType::circle);
  // The circle added by hand counts too and comes first, so the in-circle is at index 1.
  ASSERT_EQ(circles.size(), 2u);
  ExpectEllipseVec(circles[1].Center, 30, 30, 0, "the in-circle after starting again");
}

}  // namespace
}  // namespace kv
