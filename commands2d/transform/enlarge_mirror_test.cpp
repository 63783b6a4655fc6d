// Enlarging and mirroring through the engine, the selection given by the stand-in: every entity
// a test adds is picked.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/transform/enlarge.h"
#include "commands2d/transform/mirror.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/short_string.h"
#include "geometry/angles.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace enlarge_mirror_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

// Shifted keys go on after the plain ones: kF(13) is what the tests press for Shift+F3.
constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }
constexpr float kHalfPi = 1.57079632679f;
constexpr float kPiF = 3.14159265359f;

// Each test builds its entities with the helpers below, lines up the points, keys and texts of a
// whole dialogue in the order the mode asks for them, and then plays them with h().Run. Nothing
// can be fed in once the run has begun, so the input list has to include the keys that leave the
// mode again.
class EnlargeMirrorTest : public testing::TConstructionFixture {
 protected:
  EnlargeMirrorTest() { Fresh(); }
  ~EnlargeMirrorTest() override {
    // Without these lines the members would go in reverse order of declaration, the fonts before
    // the walls. Both are gone before the base fixture is torn down.
    walls.reset();
    fonts.reset();
  }

  // A complete restart, run by the constructor and again for each row of a table, so that no
  // entity, pick or setting of one case reaches the next. The old fakes are dropped before the
  // base builds its new drawing and made anew only after it.
  void Fresh() {
    walls.reset();
    fonts.reset();
    TConstructionFixture::Fresh();
    // Empties the pick list; picks of the case before would hold addresses from a drawing that is
    // gone.
    selection = testing::TSelectionStandIn{};
    RegisterEnlargeMirrorModes();
    RegisterSelectionStandIn(selection);
    walls.emplace();
    // Texts need a width for their mirrored start to tell.
    fonts.emplace();
    fonts->widths[0] = 6;
    fonts->cellHeight = 10;
    // The factors live in the drawing settings, so a test that wants others sets them after Fresh,
    // not before.
    SetEnlargeFactors({1, 1, 1, 1});
    CloseAllLayerGroups();
  }

  // Puts the record on the first layer and queues its address as a pick, which is how every entity
  // a test adds gets selected. The copy handed back keeps the address and the values before the
  // run, for comparing later.
  TEntityRecord Added(TEntityRecord& r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    selection.picks.push_back(r.addr);
    return r;
  }
  TEntityRecord Line(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    // A line-type factor other than 1, so that a multiplier of 2 shows up as 768 and one of 1
    // leaves 384.
    r.factor = 384;
    return Added(r);
  }
  // An arc about (5, 0, 0), off the y axis, so that mirroring moves its centre as well as its
  // angles. Angles are in radians and run counter-clockwise from start to end.
  TEntityRecord Arc(float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::arc);
    r.Center = MakeVec(5, 0, 0);
    r.Radius = 2;
    r.Startang = start;
    r.Endang = end;
    r.CCW = true;
    return Added(r);
  }
  TEntityRecord Text(TVec3 at, float angle) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::chars);
    AssignShortString(r.txt, kShortStringMax, "ABC");
    r.start = at;
    // The height goes into base too, because that is where a text keeps it.
    r.base = at.z;
    r.ang = angle;
    // The size is also the distance a text turned upright moves down: MirrorTextReadable expects
    // 10.
    r.txtsiz = 10;
    r.aspect = 1;
    return Added(r);
  }
  // Fetches the entity as the drawing holds it now. The records returned by the helpers are copies
  // and don't follow what a run changes.
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  bool Shows(std::int16_t message) {
    // The braces keep one number from matching inside a longer one: {133} is not found in {1334}.
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }

  testing::TSelectionStandIn selection;
  std::optional<testing::FakeWallServices> walls;
  std::optional<testing::FakeVectorFonts> fonts;
};

void ExpectNear(const TVec3& p, const TVec3& q, const char* name) {
  EXPECT_NEAR(p.x, q.x, 1e-4) << name;
  EXPECT_NEAR(p.y, q.y, 1e-4) << name;
  EXPECT_NEAR(p.z, q.z, 1e-4) << name;
}

// ---- Enlarge -------------------------------------------------------------------------------------

// The factor menu (F8) and F9: what each input leaves in the settings.
TEST_F(EnlargeMirrorTest, EnlargeFactorInputs) {
  // One row is a dialogue in the factor menu: each 0 in keys takes the next entry of texts, so
  // there must be as many texts as zeros.
  struct TCase {
    const char* name;
    TEnlargeFactors stored;
    std::vector<std::int16_t> keys;  // in the factor menu; 0 types the next text
    std::vector<const char*> texts;
    bool invert;  // F9 in the selection afterwards
    TEnlargeFactors expected;
  };
  // In the first row F1 with 0 turns x from 4 into 1 and y follows from 5 to 1, while z and the
  // multiplier stay 6 and 2. A common 0, in contrast, leaves all four alone. In the last row 1 /
  // 1e-39 is 1e39, past the largest float of about 3.4e38, so the inverse is infinite and gives 1.
  const TCase cases[] = {
      {"0 gives 1", {4, 5, 6, 2}, {kF(1), 0}, {"0"}, false, {1, 1, 6, 2}},
      {"x sets y", {1, 1, 1, 1}, {kF(1), 0}, {"3"}, false, {3, 3, 1, 1}},
      {"then a y of its own", {1, 1, 1, 1}, {kF(1), 0, kF(2), 0}, {"3", "2"}, false, {3, 2, 1, 1}},
      {"common factor sets all four", {1, 5, 1, 1}, {kF(6), 0}, {"2"}, false, {2, 2, 2, 2}},
      {"common 0 changes nothing", {3, 5, 7, 2}, {kF(6), 0}, {"0"}, false, {3, 5, 7, 2}},
      {"multiplier", {1, 1, 1, 1}, {kF(4), 0}, {"2"}, false, {1, 1, 1, 2}},
      {"F9 inverts, a 0 counts as 1", {4, 0.5f, 0, 2}, {}, {}, true, {0.25f, 2, 1, 0.5f}},
      {"F9 on 1e-39", {1e-39f, 1, 1, 1}, {}, {}, true, {1, 1, 1, 1}},
  };
  for (const TCase& c : cases) {
    Fresh();
    h().Point(0, 0);  // the base
    // F8 opens the factor menu from the selection; rows without keys never go there and test F9
    // alone.
    if (!c.keys.empty()) h().Key(kF(8));
    std::size_t text = 0;
    for (std::int16_t k : c.keys) {
      if (k == 0)
        h().Text(c.texts[text++]);
      else
        h().Key(k);
    }
    if (!c.keys.empty()) h().Key(kBackKey);  // back to the selection
    if (c.invert) h().Key(kF(9));
    // Leaves the selection. Rows with keys need two back keys, since the first one closes just the
    // menu.
    h().Key(kBackKey);
    // Has to come after Fresh, which puts all factors back to 1, and before the run, which reads
    // them.
    SetEnlargeFactors(c.stored);
    h().Run(kEnlargeMode);
    const TEnlargeFactors f = EnlargeFactors();
    EXPECT_FLOAT_EQ(f.x, c.expected.x) << c.name;
    EXPECT_FLOAT_EQ(f.y, c.expected.y) << c.name;
    EXPECT_FLOAT_EQ(f.z, c.expected.z) << c.name;
    EXPECT_FLOAT_EQ(f.lineType, c.expected.lineType) << c.name;
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << c.name;
  }
}

// A line scaled about (1, 1): in place or copied, with and without heights.
TEST_F(EnlargeMirrorTest, EnlargeRuns) {
  struct TCase {
    const char* name;
    TEnlargeFactors factors;
    bool zOn;  // Shift+F3, base height 0, z factor 3
    bool copy;
    std::uint16_t autoWord;
    TVec3 a, b;  // the scaled line
    float lineTypeFactor;
  };
  // The first end lies on the base and must not move. The second is 2 to the right and 3 above it:
  // factors 2 and 3 give x = 1 + 2 * 2 = 5 and y = 1 + 3 * 3 = 10, and z stays 4. With the z
  // switch the height 4 is scaled from 0 by the typed 3 to 12. The word 0x8004 has bit 2 set, for
  // set 2.
  const TCase cases[] = {
      {"x and y, a stored z factor unused", {2, 3, 3, 1}, false, false, 0, {1, 1, 0}, {5, 10, 4}, 384},
      {"multiplier 2", {1, 1, 1, 2}, false, false, 0, {1, 1, 0}, {3, 4, 4}, 768},
      {"z switch on", {2, 2, 1, 1}, true, false, 0, {1, 1, 0}, {5, 7, 12}, 384},
      {"copy into set 2", {2, 2, 1, 1}, false, true, 0x8004, {1, 1, 0}, {5, 7, 4}, 384},
  };
  for (const TCase& c : cases) {
    Fresh();
    SetEnlargeFactors(c.factors);
    SetCopyOnEnlarge(c.copy);
    const TEntityRecord line = Line(MakeVec(1, 1, 0), MakeVec(3, 4, 4));
    // Set after the line is in the drawing, so that the word can concern the copy alone.
    DrawingSettings().SetAutoSelection(c.autoWord);
    // Taken once the set-up is finished: undoing the run must lead back to exactly this state,
    // line included.
    const std::string before = DumpDrawing();
    h().Point(1, 1);
    if (c.zOn) {
      h().Key(kF(13));
      h().Text("0");
      h().Text("3");
    }
    h().Point(0, 0);  // the selection
    h().Key(kBackKey);
    h().Run(kEnlargeMode);
    const std::vector<TEntityRecord> all = Entities();
    // An assertion that ends the test, because back() and front() below need at least one entity.
    ASSERT_EQ(all.size(), c.copy ? 2u : 1u) << c.name;
    // A copy is added behind its original, so the last entity is the scaled one in both cases.
    const TEntityRecord& scaled = all.back();
    ExpectNear(scaled.pt1, c.a, c.name);
    ExpectNear(scaled.pt2, c.b, c.name);
    EXPECT_FLOAT_EQ(scaled.factor, c.lineTypeFactor) << c.name;
    if (c.copy) {
      ExpectNear(all.front().pt2, line.pt2, c.name);
      EXPECT_TRUE(IsInSelectionSet(2, scaled)) << c.name;
      EXPECT_FALSE(IsInSelectionSet(2, all.front())) << c.name;
      EXPECT_EQ(DrawingSettings().AutoSelection(), c.autoWord) << c.name;
    }
    ExpectNear(LastEnlargeBase(), MakeVec(1, 1, 0), c.name);
    const std::string after = DumpDrawing();
    Undo();
    // One Undo and one Redo must cover everything, which shows that the run is a single undo step,
    // copies and set memberships included as far as the dump lists them.
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << c.name;
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "") << c.name;
  }
}

// ---- Mirror --------------------------------------------------------------------------------------

TEST(MirrorGeometry, ReflectAndReadable) {
  TMirrorAxis axis;
  // The axis is the diagonal y = x, where a reflection swaps the coordinates: (-2, 5) becomes (5,
  // -2), and (3, 3) on the axis stays.
  BuildMirrorMatrix(axis, MakeVec(0, 0, 0), MakeVec(10, 10, 0));
  struct TPoint {
    float x, y, rx, ry;
  };
  for (const TPoint& p : {TPoint{1, 0, 0, 1}, TPoint{3, 3, 3, 3}, TPoint{-2, 5, 5, -2}}) {
    float x = p.x, y = p.y;
    ReflectPoint2D(x, y, axis);
    EXPECT_NEAR(x, p.rx, 1e-5);
    EXPECT_NEAR(y, p.ry, 1e-5);
  }
  struct TAngle {
    float in, out;
    bool turned;
  };
  // Angles from 0 to a quarter turn stay, a half turn and three quarters get another half turn
  // added, and the sum is not wrapped: pi comes out as 2 pi. An angle beyond a full turn is
  // wrapped before the decision, 2 pi + 1 giving 1.
  for (const TAngle& a : {TAngle{0, 0, false}, TAngle{kHalfPi, kHalfPi, false}, TAngle{kPiF, 2 * kPiF, true},
                          TAngle{3 * kHalfPi, 5 * kHalfPi, true}, TAngle{2 * kPiF + 1, 1, false}}) {
    float v = a.in;
    EXPECT_EQ(MakeReadableAngle(v), a.turned) << a.in;
    EXPECT_NEAR(v, a.out, 1e-5) << a.in;
  }
  TVec3 p, q;
  // Building the matrix has also stored its two points as the axis for next time; MirrorCopies
  // relies on that.
  EXPECT_TRUE(HasStoredMirrorAxis(p, q));
  EXPECT_EQ(q.x, 10);
}

// Entities mirrored about the y axis (or the x axis) through the mode.
TEST_F(EnlargeMirrorTest, MirrorEntities) {
  // The y axis: an arc 0..90 degrees becomes 90..180 about (-5, 0).
  Fresh();
  // Mirroring about the y axis turns an angle a into pi - a and reverses the sense. To stay
  // counter-clockwise the ends change places: 0 and pi / 2 become pi / 2 and pi.
  const TEntityRecord arc = Arc(0, kHalfPi);
  const TEntityRecord line = Line(MakeVec(1, 2, 0), MakeVec(3, 4, 5));
  TEntityRecord ellipse;
  InitEntityRecord(ellipse, TEntityType::ellipse);
  ellipse.cent = MakeVec(3, 1, 0);
  ellipse.rads = MakeVec(4, 2, 0);
  // The mirrored ellipse is itself turned by pi, and within it an angle a becomes -a. The ends
  // swap as for the arc, so 0.2 and 1.0 are expected as 2 pi - 1.0 and 2 pi - 0.2.
  ellipse.ang1 = 0.2f;
  ellipse.ang2 = 1.0f;
  Added(ellipse);
  const TEntityRecord text = Text(MakeVec(1, 0, 500), 0);
  ASSERT_EQ(Read(text.addr).base, 500);  // a text's height lives in its base
  const std::string before = DumpDrawing();
  h().Point(0, 0);
  // Two equal points make no axis: the mode must report message 1334 and take the next point, (0,
  // 10), as the second one.
  h().Point(0, 0);  // the same point again
  h().Point(0, 10);
  h().Point(0, 0);  // the selection
  h().Key(kBackKey);
  h().Run(kMirrorMode);
  EXPECT_TRUE(Shows(Msg(1334)));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  const TEntityRecord a = Read(arc.addr);
  ExpectNear(a.Center, MakeVec(-5, 0, 0), "arc centre");
  EXPECT_NEAR(a.Startang, kHalfPi, 1e-5);
  EXPECT_NEAR(a.Endang, kPiF, 1e-5);
  const TEntityRecord l = Read(line.addr);
  ExpectNear(l.pt1, MakeVec(-1, 2, 0), "line");
  ExpectNear(l.pt2, MakeVec(-3, 4, 5), "line");
  const TEntityRecord e = Read(ellipse.addr);
  ExpectNear(e.cent, MakeVec(-3, 1, 0), "ellipse");
  EXPECT_NEAR(e.ang1, 2 * kPiF - 1.0f, 1e-5);
  EXPECT_NEAR(e.ang2, 2 * kPiF - 0.2f, 1e-5);
  // Compared by remainder, as pi and -pi are the same turn.
  EXPECT_NEAR(std::remainder(e.ang3 - kPiF, 2 * kPiF), 0, 1e-5);
  const TEntityRecord t = Read(text.addr);
  const float w = TextWidthOf(text.txt, text.fontNum, text.txtsiz, text.aspect);
  EXPECT_GT(w, 0);
  // The text covered x from 1 to 1 + w and its image covers -1 - w to -1. Read from left to right
  // again, it starts at the image of its former end.
  EXPECT_NEAR(t.start.x, -1 - w, 1e-4);
  EXPECT_NEAR(t.start.y, 0, 1e-4);
  EXPECT_EQ(t.base, 500);
  EXPECT_NEAR(std::remainder(t.ang, 2 * kPiF), 0, 1e-5);
  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
}

// A text about the x axis: upside down, or turned upright and moved down by its height.
TEST_F(EnlargeMirrorTest, MirrorTextReadable) {
  for (bool readable : {false, true}) {
    Fresh();
    // Starts from the opposite setting, so that the expected one can come only from the key F10.
    SetReadableMirroredTexts(!readable);
    const TEntityRecord text = Text(MakeVec(1, 5, 0), 0);
    const float w = TextWidthOf(text.txt, text.fontNum, text.txtsiz, text.aspect);
    h().Point(0, 0);
    h().Point(10, 0);
    h().Key(kF(10));  // flips the switch
    h().Point(0, 0);
    h().Key(kBackKey);
    h().Run(kMirrorMode);
    EXPECT_EQ(ReadableMirroredTexts(), readable);
    const TEntityRecord t = Read(text.addr);
    float ang = t.ang;
    WrapAngle(ang);
    // The text stands between y 5 and 15, its image between -5 and -15. Upright it starts at the
    // lower left, (1, -15); upside down it starts at the reflected end, (1 + w, -5), and runs back
    // to the left. Both cover the same area.
    if (readable) {
      EXPECT_NEAR(ang, 0, 1e-4);
      ExpectNear(t.start, MakeVec(1, -5 - 10, 0), "readable");
    } else {
      EXPECT_NEAR(ang, kPiF, 1e-4);
      ExpectNear(t.start, MakeVec(1 + w, -5, 0), "upside down");
    }
  }
}

// Copies with F5's stored axis: in set n with the auto selection, a refused copy reported, walls
// have their junctions rebuilt.
TEST_F(EnlargeMirrorTest, MirrorCopies) {
  Fresh();
  TMirrorAxis stored;
  // Built here just for its side effect: the axis it stores is the one F5 takes.
  BuildMirrorMatrix(stored, MakeVec(0, 0, 0), MakeVec(0, 10, 0));
  SetCopyOnMirror(true);
  DrawingSettings().SetAutoSelection(0x8008);  // set 3
  const TEntityRecord line = Line(MakeVec(1, 0, 0), MakeVec(2, 0, 0));
  TEntityRecord wall;
  InitEntityRecord(wall, TEntityType::wall);
  // A wall from x 0 to 10, touching the mirror axis with one end.
  MakeLineAxis(wall.Bound, MakeVec(0, 5, 0), MakeVec(10, 5, 0));
  SetAxisWidth(wall.Bound, 20);
  SetAxisTop(wall.Bound, 300);
  Added(wall);
  const std::string before = DumpDrawing();
  // F5 replaces both axis points, so the next point already belongs to the selection.
  h().Key(kF(5));
  h().Point(0, 0);
  h().Key(kBackKey);
  h().Run(kMirrorMode);
  const std::vector<TEntityRecord> all = Entities();
  // The originals come first and the copies follow in the same order, so 2 is the copy of the line
  // and 3 that of the wall.
  ASSERT_EQ(all.size(), 4u);
  ExpectNear(all[0].pt1, line.pt1, "original stays");
  ExpectNear(all[2].pt1, MakeVec(-1, 0, 0), "copy");
  for (int i : {2, 3}) {
    EXPECT_TRUE(IsInSelectionSet(3, all[i]));
    // The mode's own set of copies must be empty again after the run; just the set of the auto
    // selection keeps them.
    EXPECT_FALSE(IsInSelectionSet(kMirrorCopiesSet, all[i]));
  }
  // The junctions are rebuilt once for the whole run, not once per wall. The search from position
  // 0 compares the beginning of each recorded call.
  EXPECT_EQ(std::count_if(walls->calls.begin(), walls->calls.end(),
                          [](const std::string& s) { return s.rfind("wall junctions", 0) == 0; }),
            1);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

// Dimensions about the y axis: a text placed by hand is mirrored and stays placed; an automatic
// one with readable texts is left for the dimension to place.
TEST_F(EnlargeMirrorTest, MirrorDimensions) {
  struct TCase {
    const char* name;
    bool readable, manual;
    bool textMirrored;
  };
  // Only an automatic text with readable texts on is left alone. With the switch off even an
  // automatic text is mirrored, and the dimension then counts as placed by hand.
  const TCase cases[] = {
      {"readable off, automatic", false, false, true},
      {"readable on, automatic", true, false, false},
      {"readable on, by hand", true, true, true},
  };
  for (const TCase& c : cases) {
    Fresh();
    SetReadableMirroredTexts(c.readable);
    TEntityRecord d;
    InitEntityRecord(d, TEntityType::disTxt);
    d.dmpt1 = MakeVec(1, 0, 0);
    d.dmpt2 = MakeVec(3, 0, 0);
    d.dmpt3 = MakeVec(2, 1, 0);
    d.dmtxtpt = MakeVec(1, 2, 0);
    d.dmdis = 2;
    d.dmtxtsz = 1;
    d.dmaspt = 1;
    d.dmman = c.manual;
    Added(d);
    h().Point(0, 0);
    h().Point(0, 10);
    h().Point(0, 0);
    h().Key(kBackKey);
    h().Run(kMirrorMode);
    const TEntityRecord r = Read(d.addr);
    ExpectNear(r.dmpt1, MakeVec(-1, 0, 0), c.name);
    ExpectNear(r.dmpt3, MakeVec(-2, 1, 0), c.name);
    EXPECT_EQ(r.dmman, c.manual || c.textMirrored) << c.name;
    if (c.textMirrored) {
      // The text began at x = 1, whose image is -1; its new start is the image of the far end and
      // so lies further left.
      EXPECT_LT(r.dmtxtpt.x, -1) << c.name;  // the reflected end of the text
      EXPECT_NEAR(std::remainder(r.dmtang, 2 * kPiF), 0, 1e-5) << c.name;
    } else {
      // Compared exactly, since the fields must be untouched and not merely close.
      EXPECT_EQ(r.dmtxtpt.x, 1) << c.name;
      EXPECT_EQ(r.dmtang, 0) << c.name;
    }
  }
}

// A protected layer refuses the copies: the run stops at the first and says so.
TEST_F(EnlargeMirrorTest, MirrorRefusedCopy) {
  // Two lines, so that a run that went on after the first refusal would report twice.
  Line(MakeVec(1, 0, 0), MakeVec(2, 0, 0));
  Line(MakeVec(3, 0, 0), MakeVec(4, 0, 0));
  SetCopyOnMirror(true);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // The layer is protected only now, when the lines are already on it.
  layer.owneratr = true;
  WriteLayer(layer);
  const std::string before = DumpDrawing();
  // Created just before the run, so that its call list holds what the run reports and nothing from
  // the set-up.
  testing::FakeEngine engine;
  h().Point(0, 0);
  h().Point(0, 10);
  h().Point(0, 0);
  h().Key(kBackKey);
  h().Run(kMirrorMode);
  EXPECT_EQ(Entities().size(), 2u);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 5041"});
  // Compared without an Undo: the refused run itself must leave the drawing as it was.
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

}  // namespace enlarge_mirror_test
}  // namespace
}  // namespace kv
