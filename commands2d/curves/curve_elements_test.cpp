/*
 * Checks the solver on bare TCurveElements records first, then modes 379, 380 and 381 as a user
 * drives them. The solver tests set elements and their known flags by hand, call
 * SolveCurveElements once and compare the values, the flags and the error and complete bytes. The
 * mode tests enter mode 379 with Start(), feed keys, clicks and typed text, and look at the result
 * after h().Run(). What they look at is the frame stack, the key labels, the messages, the stored
 * arcs and the calls recorded by two display fakes. Fresh() has to come before Start(), since it
 * registers the modes and sets the units that Length() relies on.
 */
#include "commands2d/curves/curve_elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace curve_elements_test {

constexpr double kElementsPi = 3.14159265358979323846;
// Lengths are typed in millimetres; a drawing unit is 0.79375 mm.
constexpr double kElementsUnitMm = 0.79375;
// Element e sits on function key e + 1, so keys 1 to 4 ask for points and keys 5 to 13 for values:
// key 6 is kRadius, whose enum value is 5.
constexpr std::int16_t ElementKey(int n) { return FunctionKeyCode(n); }
// This key has a label only while the curve is complete.
constexpr int kCreateKeyIndex = 15;

// ---- The solver on its own ---------------------------------------------------------------------

// An element given or expected: a point's x and y, or a value.
struct TElementValue {
  TCurveElement element;
  // Only a counts for a value element, and angles are in radians; b is the y of a point.
  double a, b = 0;
};

// Gives an element the way an entry does, value and flag together. The solver goes by the flags,
// so a value without its flag would count as unknown.
void GiveElement(TCurveElements& c, const TElementValue& v) {
  if (v.element < kCurvePointCount) {
    c.point[v.element] = MakeVec(static_cast<float>(v.a), static_cast<float>(v.b), 0);
  } else {
    c.Value(v.element) = static_cast<float>(v.a);
  }
  c.known[v.element] = 1;
}

// Runs each case on a record of its own and checks three things: what must follow, what must stay
// unknown, and whether the curve counts as complete.
TEST(CurveElementsSolver, DerivesWhatFollowsFromTheKnownElements) {
  constexpr double q = kElementsPi / 4;
  struct TCase {
    const char* name;
    std::vector<TElementValue> given;
    std::vector<TElementValue> expected;
    std::vector<TCurveElement> unknown;
    bool complete;
  };
  // In the first case T = 10 tan 45° = 10, C = 2 · 10 · sin 45° = 14.1421 and L = 10 · π/2 =
  // 15.7080. In the second P3 lies 10 / cos 45° = 14.142 straight above P0, so the radials stand
  // at 90° ± 45°. The curve runs clockwise, hence the start radial is 3q and each tangent is its
  // radial less 90°: 3q - 2q = q and q - 2q = -q.
  const TCase cases[] = {
      {"radius and angle give tangent, chord and length",
       {{kRadius, 10}, {kCentralAngle, 2 * q}},
       {{kTangentLength, 10}, {kChord, 14.1421}, {kArcLength, 15.7080}},
       {kCentre, kStartPoint, kStartRadial},
       false},
      {"centre, tangents' meeting point, angle and radius give the whole curve",
       {{kCentre, 0, 0}, {kTangentMeet, 0, 14.142}, {kCentralAngle, 2 * q}, {kRadius, 10}},
       {{kStartPoint, -7.0711, 7.0711},
        {kEndPoint, 7.0711, 7.0711},
        {kStartRadial, 3 * q},
        {kEndRadial, q},
        {kStartTangent, q},
        {kEndTangent, -q},
        {kTangentLength, 10}},
       {},
       true},
      {"a chord beyond the diameter gives the half circle",
       {{kRadius, 10}, {kChord, 30}},
       {{kCentralAngle, kElementsPi}, {kArcLength, 10 * kElementsPi}},
       {},
       false},
      {"centre and start point, then the angle",
       {{kCentre, 0, 0}, {kStartPoint, 10, 0}, {kCentralAngle, 2 * q}},
       {{kRadius, 10},
        {kStartRadial, 0},
        {kEndRadial, -2 * q},
        {kEndPoint, 0, -10},
        {kTangentMeet, 10, -10},
        {kChord, 14.1421},
        {kArcLength, 15.7080}},
       {},
       true},
      {"a start tangent gives its radial direction, and the other way round",
       {{kStartTangent, q}, {kEndRadial, 0}},
       {{kStartRadial, 3 * q}, {kEndTangent, -2 * q}, {kCentralAngle, 3 * q}},
       {kRadius},
       false},
      {"a start point and its radial direction with the radius give the centre",
       {{kStartPoint, 10, 10}, {kRadius, 5}, {kStartRadial, 0}},
       {{kCentre, 5, 10}},
       {kEndPoint},
       false},
  };
  for (const TCase& k : cases) {
    TCurveElements c;
    // The flags and values have no initialisers, so the record holds garbage until it is reset; a
    // stray flag would make the solver use a random value.
    ResetCurveElements(c);
    for (const TElementValue& v : k.given) GiveElement(c, v);
    SolveCurveElements(c);
    EXPECT_EQ(c.error, 0) << k.name;
    // Complete needs the three points P1, P2 and P3 as well as the lengths and the angle, so
    // radius and angle alone leave it 0.
    EXPECT_EQ(c.complete != 0, k.complete) << k.name;
    for (const TElementValue& v : k.expected) {
      // An assertion rather than an expectation: the value of an unknown element means nothing, so
      // the test ends here instead of comparing it.
      ASSERT_TRUE(c.known[v.element]) << k.name << ": element " << int(v.element);
      if (v.element < kCurvePointCount) {
        // The tolerance covers the rounding of the given and expected numbers, such as 14.142 for
        // 10√2, and the float storage.
        EXPECT_NEAR(c.point[v.element].x, v.a, 1e-3) << k.name << ": element " << int(v.element);
        EXPECT_NEAR(c.point[v.element].y, v.b, 1e-3) << k.name << ": element " << int(v.element);
      } else {
        EXPECT_NEAR(c.Value(v.element), v.a, 1e-3) << k.name << ": element " << int(v.element);
      }
    }
    for (TCurveElement e : k.unknown) EXPECT_FALSE(c.known[e]) << k.name << ": element " << int(e);
  }
}

// Each guarded rule refuses its division by (nearly) nothing and raises the error flag.
TEST(CurveElementsSolver, DivisionsByNothingSetTheErrorFlag) {
  // With Δ = 0 both tan(Δ/2) and sin(Δ/2) are 0. In the last case both points are (3, 4), so the
  // radius comes out as 0 and Δ = 5 / 0 must be refused.
  const std::vector<std::vector<TElementValue>> cases = {
      {{kTangentLength, 5}, {kCentralAngle, 0}},  // T / tan(Δ/2)
      {{kChord, 5}, {kCentralAngle, 0}},          // C / 2 sin(Δ/2)
      {{kArcLength, 5}, {kCentralAngle, 0}},      // L / Δ
      {{kCentre, 3, 4}, {kStartPoint, 3, 4}, {kArcLength, 5}},  // L / R with R from equal points
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TCurveElements c;
    ResetCurveElements(c);
    for (const TElementValue& v : cases[i]) GiveElement(c, v);
    SolveCurveElements(c);
    EXPECT_EQ(c.error, 1) << i;
    // Any two of R, Δ and L lead to the third, so all three flags set would mean that the refused
    // division had been carried out after all.
    EXPECT_FALSE(c.known[kRadius] && c.known[kCentralAngle] && c.known[kArcLength]) << i;
  }
}

// ---- The modes in the engine -------------------------------------------------------------------

// Each case on a new drawing: lengths in millimetres, new entities between 10 and 250.
class CurveElementsTest : public testing::TConstructionFixture {
 protected:
  CurveElementsTest() { Fresh(); }
  ~CurveElementsTest() override { fakes_.reset(); }

  void Fresh() {
    // The old fakes go before the base class builds its new drawing and new ones come after it, so
    // the recorded calls start empty for every case.
    fakes_.reset();
    TConstructionFixture::Fresh();
    fakes_.emplace();
    ZoomTable().SetCurrentFactor(1);
    RegisterCurveElementModes();
    TDrawingSettings& d = DrawingSettings();
    d.SetLengthUnitSystem(7);
    d.SetDefaultBase(10);
    d.SetDefaultHeight(250);
    d.SetMarkerBox(0);
  }

  void Start() { h().Run(kCurveElementsMode); }
  // Takes drawing units and types millimetres: Length(10) enters 7.937500. Expected values can
  // thus stay in drawing units.
  void Length(double units) {
    char typed[32];
    std::snprintf(typed, sizeof typed, "%.6f", units * kElementsUnitMm);
    h().Text(typed);
  }
  // A point through mode 380 (its key, then the click).
  void GivePoint(int key, float x, float y) {
    // Only for a point that is still unknown. The key of a known point opens mode 381, which shows
    // it instead of asking. The caller still has to call Run().
    h().Key(ElementKey(key));
    h().Point(x, y);
  }
  std::vector<TEntityRecord> Arcs() {
    std::vector<TEntityRecord> arcs;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::arc) arcs.push_back(r);
    return arcs;
  }
  int Reports(const std::string& call) {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), call));
  }
  // Counts whole texts only. A message appears in these tests as its number in braces, so message
  // 281 reads {281}.
  int InfoShown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return static_cast<int>(std::count(infos.begin(), infos.end(), text));
  }
  std::string LastInfo() {
    // With no message at all the result is an empty text, so that a comparison fails instead of
    // back() being called on an empty vector.
    const std::vector<std::string> infos = h().InfoTexts();
    return infos.empty() ? "" : infos.back();
  }
  // Builds the expected text with the drawing's own length and angle formatting, so the tests
  // depend on the value and not on the number of decimals. The value is in drawing units or
  // radians.
  static std::string ValueText(std::int16_t message, float value, bool length, bool angle = true) {
    const std::string head = "{" + std::to_string(message) + "}";
    TShortString text{std::string_view(head)};
    if (length) {
      AppendLength(text, kShortStringMax, value);
    } else {
      AppendAngle(text, kShortStringMax, angle, value);
    }
    return std::string(text.View());
  }
  // The reference marker's strokes drawn through the point, and those of them still shown.
  int MarkerStrokes(float x, float y) {
    const std::vector<std::string>& calls = fakes_->echo.calls;
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      int colour = 0, mode = 0;
      // All six fields must be read, which drops recorded calls of another form. A stroke belongs
      // to the point when its middle lies there: one from (35, 30) to (45, 30) counts for (40,
      // 30). Strokes that erase count too.
      return std::sscanf(c.c_str(), "line c%d m%d %lf %lf %lf %lf", &colour, &mode, &x1, &y1, &x2, &y2) == 6 &&
             std::fabs((x1 + x2) / 2 - x) < 1e-4 && std::fabs((y1 + y2) / 2 - y) < 1e-4;
    }));
  }
  int MarkerStrokesShown(float x, float y) {
    int shown = 0;
    for (const auto& [x1, y1, x2, y2] : fakes_->echo.Shown())
      if (std::fabs((x1 + x2) / 2 - x) < 1e-4 && std::fabs((y1 + y2) / 2 - y) < 1e-4) ++shown;
    return shown;
  }
  int Drawn() { return fakes_->editDisplay.Count("draw 4/"); }
  using Frames = std::vector<std::int16_t>;
  // The frame stack while mode 379 waits for a key, with the caller before the mode it called.
  const Frames waiting{0, kCurveElementsMode, 3};

 private:
  // Held together in one optional, so that both fakes are replaced in a single step.
  struct TFakes {
    testing::FakeEditDisplay editDisplay;
    testing::FakeEchoDraw echo;
  };
  std::optional<TFakes> fakes_;
};

TEST_F(CurveElementsTest, CentreTangentsMeetingAngleAndRadiusMakeTheArcInOneUndoStep) {
  // A value other than 0 and 1, so that putting the old byte back can be told from clearing it.
  DrawingSettings().SetByte(kCurvePointInputAt, 7);
  Start();
  EXPECT_EQ(h().Frames(), waiting);
  EXPECT_EQ(GetMenuNumber(), 477);
  EXPECT_EQ(h().InputLines().back(), "{1115}");
  EXPECT_EQ(testing::KeyMenuLabels(),
            "1:{3725} 2:{3726} 3:{3727} 4:{3728} 5:{3729} 6:{3730} 7:{3731} 8:{3732} 9:{3733} 10:{3734} "
            "11:{3735} 12:{3737} 13:{3738} 20:{3480}");

  // Mode 380 marks the byte while it waits and puts it back.
  h().Key(ElementKey(1));
  h().Run();
  EXPECT_EQ(h().Frames(), (Frames{0, kCurveElementsMode, kCurvePointMode, 3}));
  EXPECT_EQ(GetMenuNumber(), 478);
  EXPECT_EQ(h().InputLines().back(), "{1116}");
  EXPECT_EQ(DrawingSettings().Byte(kCurvePointInputAt), 1);
  h().Point(0, 0);
  h().Run();
  EXPECT_EQ(h().Frames(), waiting);
  EXPECT_EQ(DrawingSettings().Byte(kCurvePointInputAt), 7);
  EXPECT_EQ(testing::KeyMenuLabels().substr(0, 9), "1:{3725}*");

  GivePoint(4, 0, 14.142f);
  h().Key(ElementKey(5));
  // Angles are typed in degrees and kept in radians.
  h().Text("90");
  h().Key(ElementKey(6));
  Length(10);
  h().Run();
  // Four elements were given, on keys 1, 4, 5 and 6; the other nine stars come from the solver.
  // The create key appears with them.
  EXPECT_EQ(testing::KeyMenuLabels(),
            "1:{3725}* 2:{3726}* 3:{3727}* 4:{3728}* 5:{3729}* 6:{3730}* 7:{3731}* 8:{3732}* 9:{3733}* "
            "10:{3734}* 11:{3735}* 12:{3737}* 13:{3738}* 15:{4259} 20:{3480}");
  // A complete curve is only offered; nothing is stored before the create key.
  EXPECT_TRUE(Arcs().empty());

  h().Key(ElementKey(kCreateKeyIndex));
  h().Run();
  EXPECT_EQ(h().Frames(), waiting);
  const std::vector<TEntityRecord> arcs = Arcs();
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0].Center.x, 0, 1e-5);
  EXPECT_NEAR(arcs[0].Center.y, 0, 1e-5);
  EXPECT_NEAR(arcs[0].Radius, 10, 1e-4);
  // The angles change places against the curve: the arc is held counter-clockwise, so it starts at
  // the end radial, 45°, and ends at the start radial, 135°.
  EXPECT_NEAR(arcs[0].Startang, kElementsPi / 4, 1e-5);
  EXPECT_NEAR(arcs[0].Endang, 3 * kElementsPi / 4, 1e-5);
  EXPECT_EQ(arcs[0].base, 10);
  EXPECT_EQ(arcs[0].hite, 250);
  EXPECT_TRUE(arcs[0].last) << "the arc is a group of its own";
  EXPECT_EQ(Drawn(), 1);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(3724));
  EXPECT_EQ(testing::KeyMenuLabels().find('*'), std::string::npos) << "the next curve starts from nothing";
  EXPECT_EQ(testing::KeyMenuLabels().find("15:"), std::string::npos);
  // A single undo must remove the arc, which shows that its creation was one step.
  Undo();
  EXPECT_TRUE(Arcs().empty());

  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (Frames{0}));
}

TEST_F(CurveElementsTest, KeysOfKnownElementsShowThem) {
  Start();
  // The centre takes no part in the lengths below; it is given so that there is a known point to
  // show.
  GivePoint(1, 40, 30);
  h().Key(ElementKey(6));
  Length(10);
  h().Key(ElementKey(5));
  h().Text("90");
  h().Run();

  struct TShown {
    int key;
    std::string info;
  };
  // Keys 7, 8 and 9 show derived values: T = 10 tan 45° = 10, C = 10√2 and L = 10 · π/2 = 5π. Key
  // 5 shows the angle as it was given.
  const TShown values[] = {
      {7, ValueText(1129, 10, true)},
      {8, ValueText(1127, static_cast<float>(10 * std::sqrt(2.0)), true)},
      {9, ValueText(1128, static_cast<float>(5 * kElementsPi), true)},
      {5, ValueText(1125, static_cast<float>(kElementsPi / 2), false)},
  };
  for (const TShown& v : values) {
    h().Key(ElementKey(v.key));
    h().Run();
    EXPECT_EQ(LastInfo(), v.info) << v.key;
    EXPECT_EQ(h().Frames(), waiting) << v.key;
  }

  // A known point is shown with the reference marker until a key is pressed.
  h().Point(300, 200);  // given in the key step: ignored, and the pointer is away from P0
  h().Run();
  // Strokes through P0 may have been recorded while it was entered, so the checks below count from
  // here.
  const int before = MarkerStrokes(40, 30);
  ASSERT_EQ(MarkerStrokesShown(40, 30), 0);
  h().Key(ElementKey(1));
  h().Run();
  EXPECT_EQ(h().Frames(), (Frames{0, kCurveElementsMode, kCurvePointMarkMode, 2}));
  EXPECT_EQ(InfoShown("{281}"), 1);
  EXPECT_EQ(MarkerStrokes(40, 30) - before, 2);
  EXPECT_EQ(MarkerStrokesShown(40, 30), 2);
  h().Key(' ');
  h().Run();
  EXPECT_EQ(h().Frames(), waiting);
  EXPECT_EQ(MarkerStrokes(40, 30) - before, 4) << "drawn again, which takes it away";
  EXPECT_EQ(MarkerStrokesShown(40, 30), 0);
  EXPECT_FALSE(GetKey(2)->on) << "the point given in the key step goes nowhere";
}

// Entries that say nothing are ignored: a zero radius, a tangent running the way of the other, a
// value input left by the back key, a point input left without a point.
TEST_F(CurveElementsTest, EntriesThatSayNothingAreIgnored) {
  struct TCase {
    const char* name;
    // The key pressed is also the one whose label must stay off afterwards.
    int key;
    std::function<void()> enter;
    int staysUnknown;
  };
  const TCase cases[] = {
      {"a zero radius", 6, [this] { Length(0); }, 6},
      {"a zero chord", 8, [this] { Length(0); }, 8},
      {"a zero arc length", 9, [this] { Length(0); }, 9},
      {"the end tangent as the start tangent", 11, [this] { h().Text("30"); }, 11},
      {"an angle input left by the back key", 5,
       [this] {
         // Digits are already typed when the back key comes, and they must not be taken as the
         // angle.
         h().Text("45", false);
         h().Key(kBackKey);
       },
       5},
      {"a point input left by the back key", 2, [this] { h().Key(kBackKey); }, 2},
  };
  // The check after the loop reads the drawing of the last case, which has to be the point input;
  // add new cases before it.
  for (const TCase& c : cases) {
    Fresh();
    Start();
    // The start tangent is known before each entry. It gives the end tangent something to coincide
    // with, and its label shows that an ignored entry leaves the known elements alone.
    h().Key(ElementKey(10));
    h().Text("30");
    h().Key(ElementKey(c.key));
    c.enter();
    h().Run();
    EXPECT_EQ(h().Frames(), waiting) << c.name;
    EXPECT_FALSE(GetKey(c.staysUnknown)->on) << c.name;
    EXPECT_TRUE(GetKey(10)->on) << c.name;
  }
  // A point input left without a point gives the byte back too.
  EXPECT_EQ(DrawingSettings().Byte(kCurvePointInputAt), 0);
}

// A chord longer than the diameter gives the half circle; a division by nothing starts again.
TEST_F(CurveElementsTest, AChordBeyondTheDiameterAndADivisionByNothing) {
  Start();
  h().Key(ElementKey(6));
  Length(10);
  h().Key(ElementKey(8));
  Length(30);
  // The angle follows from the chord, so this key shows it instead of asking. The ratio 30 / (2 ·
  // 10) = 1.5 has no arcsine, and Δ becomes π.
  h().Key(ElementKey(5));
  h().Run();
  EXPECT_EQ(LastInfo(), ValueText(1125, static_cast<float>(kElementsPi), false));

  Fresh();
  Start();
  // The zero angle is accepted by itself; the tangent length is what calls for 5 / tan 0 and so
  // raises the error.
  h().Key(ElementKey(5));
  h().Text("0");
  h().Key(ElementKey(7));
  Length(5);
  h().Run();
  EXPECT_EQ(InfoShown("{1508}"), 1);
  EXPECT_EQ(h().Frames(), waiting);
  EXPECT_EQ(testing::KeyMenuLabels().find('*'), std::string::npos) << "every element is forgotten";
}

// A layer that refuses the arc: nothing drawn or journalled, the user is told once, and the next
// curve starts from nothing.
TEST_F(CurveElementsTest, ALockedLayerRefusesTheArcAndSaysSo) {
  TLayerRecord layer;
  // The record is read first so that writing it back changes nothing but owneratr.
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  layer.owneratr = 1;
  WriteLayer(layer);
  Start();
  // P0, P1 and Δ determine the whole curve, so the create key is on offer and the refusal can come
  // only from the layer.
  GivePoint(1, 0, 0);
  GivePoint(2, 10, 0);
  h().Key(ElementKey(5));
  h().Text("90");
  h().Key(ElementKey(kCreateKeyIndex));
  h().Run();
  EXPECT_TRUE(Arcs().empty());
  EXPECT_EQ(Drawn(), 0);
  EXPECT_EQ(Reports("info 5041"), 1);
  EXPECT_EQ(h().Frames(), waiting);
  EXPECT_EQ(testing::KeyMenuLabels().find('*'), std::string::npos);
  // An undo after the refusal must not bring an arc into the drawing either.
  Undo();
  EXPECT_TRUE(Arcs().empty());
}

}  // namespace curve_elements_test
}  // namespace
}  // namespace kv
