// The element values measured with the wall model: the walls' services installed as the program
// installs them, on walls, openings and junctions built by the walls' fixture.
#include "database/access/element_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "engine/ports/selection.h"
#include "engine/selection/element_search.h"
#include "database/drawing/drawing_lengths.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/length_parse.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace element_values_test {

using testing::Fresh;
using testing::TWallFixture;

// Checks the numbers and labels reported for walls, openings, junctions and polylines, and the
// search that compares openings by them. The fixture installs the shipped messages and the wall
// services first, since the values and titles are asked for through general functions that the
// wall code serves. Tests then build elements with known sizes and compare every listed value
// code, including those that must be refused. The door search adds a fake data sheet: its items
// are parsed into operators, the search works on selection set 8, and the set is read back as door
// numbers.
std::string Shipped(int n) {
  static const auto texts = testing::ShippedMessageTexts();
  const auto it = texts.find(n);
  return it != texts.end() ? it->second : std::string();
}

class ElementValues : public ::testing::Test {
 protected:
  ElementValues() {
    Hooks().messageText = Shipped;
    InstallWallServices();
  }
  // Starting at -1 shows whether a refused code really writes 0 or just leaves the caller's
  // variable as it was.
  static std::optional<double> Value(int code, const TEntityRecord& e) {
    double x = -1;
    if (!GetElementValue(code, e, x)) {
      EXPECT_EQ(x, 0) << "code " << code << ": a value not known is 0";
      return std::nullopt;
    }
    return x;
  }
  // Expected values by code; a code left out must answer false.
  static void ExpectValues(const TEntityRecord& e, const std::map<int, double>& expected, const char* what) {
    // Codes 12 and 89 appear in none of the expectations passed here, so walls, openings and
    // junctions must all refuse them.
    for (int code : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 88, 89}) {
      const std::optional<double> got = Value(code, e);
      const auto want = expected.find(code);
      if (want == expected.end()) {
        EXPECT_FALSE(got.has_value()) << what << " code " << code;
      } else if (!got.has_value()) {
        ADD_FAILURE() << what << " code " << code << " unknown";
      } else {
        // The tolerance is one part in ten thousand, but at least 0.0001: a length of 1000 may be
        // off by 0.1, a volume of 3400000 by 340.
        EXPECT_NEAR(*got, want->second, 1e-4 * std::max(1.0, std::fabs(want->second))) << what << " code " << code;
      }
    }
  }
  TEntityRecord Opening(TEntityRecord& wall, std::int16_t kind, float back, float length, float base, float hite) {
    TEntityRecord o = TWallFixture::Opening(wall, kind, back, length);
    o.Bound.base = base;
    o.Bound.hite = hite;
    o.Depth = 12;
    o.FloorOffset = 7;
    return d.AddItem(wall, o);
  }

  TWallFixture d;
};

TEST_F(ElementValues, WallsByTheWallModel) {
  TWallAxis straightAxis = TWallFixture::AlongX(0, 1000, 20);
  straightAxis.base = 10;
  TEntityRecord straight = d.AddWall(straightAxis);
  straight.ExCenter = 5;
  ASSERT_TRUE(UpdateEntity(straight));
  // Half the wall under a level roof cut 100 above its base.
  d.AddItem(straight, TWallFixture::LevelRoofCut(straight, 0, 500, 110));
  // The roof cut lowers only the volume: 500 x 20 x 100 = 1000000 under the roof plus 500 x 20 x
  // 240 = 2400000 beside it. The height stays 240, and code 9 is refused for a wall.
  ExpectValues(Fresh(straight),
               {{3, 5}, {4, 10}, {5, 240}, {8, 1000}, {10, 500.0 * 20 * 100 + 500.0 * 20 * 240}, {11, 20}},
               "a straight wall");

  const TEntityRecord curved = d.AddWall(TWallFixture::Arc(500, 0, Pi / 2, 20));
  const double length = 500 * Pi / 2;
  ExpectValues(Fresh(curved), {{3, 0}, {4, 0}, {5, 250}, {8, length}, {10, length * 20 * 250}, {11, 20}},
               "a curved wall");
}

// Kinds 1 and 2 doors, 3 the window, 4 to 6 recesses: 90 wide (along), 30 above the wall's base.
TEST_F(ElementValues, OpeningsByKind) {
  TWallAxis axis = TWallFixture::AlongX(0, 2000, 24);
  axis.base = 10;
  TEntityRecord wall = d.AddWall(axis);
  // Each opening starts 100 further along and is 90 wide, so neighbours stay 10 apart and none
  // overlap.
  for (std::int16_t kind = 1; kind <= 6; ++kind) {
    const TEntityRecord o = Opening(wall, kind, 100.0f * kind, 90, 40, 250);
    std::map<int, double> expected = {{3, 12}, {5, 210}, {7, 7}, {8, 90}, {10, 90.0 * 210 * 24}, {88, 240}};
    // The base above the wall's, 40 - 10 = 30, is reported under code 6 for the window and code 4
    // for the others. The code that does not fit the kind still answers true, with 0.
    expected[4] = kind == 3 ? 0 : 30;
    expected[6] = kind == 3 ? 30 : 0;
    expected[11] = kind <= 3 ? 24 : 0;
    // Without a profile a door or window is its rectangle, and so is a recess.
    expected[9] = 90.0 * 210;
    ExpectValues(Fresh(o), expected, ("kind " + std::to_string(kind)).c_str());
  }
}

// A curved opening's length is the chord of its arc; its volume goes with the chord.
TEST_F(ElementValues, ACurvedOpeningIsMeasuredByItsChord) {
  TEntityRecord wall = d.AddWall(TWallFixture::Arc(500, 0, Pi / 2, 20));
  const float back = Fresh(wall).Bound.back;
  const TEntityRecord o = Opening(wall, 3, back + 50, 100, 90, 210);
  // An arc of 100 at radius 500 has a chord of about 99.83. The volume is then about 239600,
  // against 240000 along the arc, so a tolerance of 1 tells the two apart.
  const double chord = 2 * 500 * std::sin(100.0 / (2 * 500));
  EXPECT_NEAR(*Value(8, Fresh(o)), chord, 1e-3);
  EXPECT_NEAR(*Value(10, Fresh(o)), chord * 120 * 20, 1);
}

// A door that has lost its wall knows no base, window base, wall width or top; what it measures
// of itself stays.
TEST_F(ElementValues, AnOpeningWithoutItsWallKnowsNothingMeasuredAgainstTheWall) {
  TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord o = Fresh(Opening(wall, 1, 100, 90, 0, 210));
  // A nil owner and an address that cannot be read must give the same answers; only the copy is
  // changed, not the stored door.
  for (const bool nil : {true, false}) {
    TEntityRecord lost = o;
    if (nil) {
      SetNilAddress(lost.ownerWall);
    } else {
      lost.ownerWall = d.layers[1];  // an address that holds no entity
    }
    for (int code : {4, 6, 11, 88}) EXPECT_FALSE(Value(code, lost).has_value()) << code << " nil " << nil;
    for (int code : {3, 5, 7, 8, 10}) EXPECT_TRUE(Value(code, lost).has_value()) << code << " nil " << nil;
  }
}

TEST_F(ElementValues, JunctionsAndPolylines) {
  const TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord j = TWallFixture::Junction(wall, 2, 0, 900, 980);
  j.Bound.base = 10;
  ExpectValues(j, {{4, 10}, {5, 240}, {8, 80}, {9, 80.0 * 240}}, "a junction");

  for (std::int16_t subtype = 1; subtype <= 3; ++subtype) {
    TEntityRecord p;
    p.type = TEntityType::polyline;
    p.Typ = subtype;
    p.base = 30;
    p.hite = 280;
    double x = -1;
    EXPECT_TRUE(GetPolylineElementValue(4, p, x) && x == 30) << subtype;
    EXPECT_TRUE(GetPolylineElementValue(88, p, x) && x == 280) << subtype;
    // The height is top minus base, 280 - 30 = 250, and a polyline gives it under code 89, while
    // code 5 is refused.
    EXPECT_TRUE(GetPolylineElementValue(89, p, x) && x == 250) << subtype;
    // The call before this loop left 250 in x, so a refusal that did not write 0 would be noticed.
    for (int code : {3, 5, 8, 90}) EXPECT_FALSE(GetPolylineElementValue(code, p, x) || x != 0) << code;
    EXPECT_FALSE(GetElementValue(4, p, x)) << "a polyline's values are its own";
  }
  double x = 0;
  EXPECT_FALSE(GetPolylineElementValue(4, wall, x));
}

// Labels and titles by the shipped messages.
TEST_F(ElementValues, LabelsFollowTheTableAndTitlesTheLabels) {
  TEntityRecord w, o, j;
  w.type = TEntityType::wall;
  o.type = TEntityType::wallOpen;
  j.type = TEntityType::walljunc;
  const std::map<int, int> wallLabels = {{1, 2709}, {5, 2705},  {6, 2699},  {7, 4672}, {10, 2706},
                                         {12, 2702}, {13, 2707}, {14, 2708}, {15, 6558}};
  const std::map<int, int> junctionLabels = {{1, 2717},  {6, 2699},  {7, 4672}, {10, 2706},
                                             {11, 2701}, {14, 2746}, {15, 2747}};
  for (int column = 0; column <= 17; ++column) {
    const auto wl = wallLabels.find(column);
    EXPECT_EQ(ValueNameMessage(w, column), wl == wallLabels.end() ? 2704 : wl->second) << column;
    const auto jl = junctionLabels.find(column);
    EXPECT_EQ(ValueNameMessage(j, column), jl == junctionLabels.end() ? 2704 : jl->second) << column;
  }
  for (std::int16_t kind = 0; kind <= 7; ++kind) {
    o.Kind = kind;
    const bool known = kind >= 1 && kind <= 6, doorOrWindow = kind >= 1 && kind <= 3;
    std::map<int, int> labels;
    if (known) {
      // The first label follows the kind, from 2710 for kind 1 to 2715 for kind 6; 2709 is the
      // wall's own.
      labels = {{1, 2709 + kind}, {7, 4672}, {9, 4671}, {10, 2700}, {11, 2701}, {12, 2702}, {14, 2708}};
      labels[5] = doorOrWindow ? 2697 : 4674;
      if (doorOrWindow) labels[3] = 2696;
      if (doorOrWindow) labels[13] = 2703;
      if (kind != 3) labels[6] = 2698;
      if (kind == 3) labels[8] = 4673;
    }
    // Set outside the test for known kinds, because column 15 has its label even for kinds 0 and
    // 7.
    labels[15] = 6558;
    for (int column = 0; column <= 17; ++column) {
      const auto l = labels.find(column);
      EXPECT_EQ(ValueNameMessage(o, column), l == labels.end() ? 2704 : l->second) << kind << " " << column;
    }
  }

  // Indexed by kind, with 0 meaning no title; kind 6 breaks the run of numbers with 4961.
  const int junctionTitles[8] = {0, 2741, 2742, 2743, 2744, 2745, 4961, 0};
  for (std::int16_t kind = 1; kind <= 7; ++kind) {
    j.Kind = kind;
    EXPECT_EQ(ElementTitleText(j), junctionTitles[kind] ? Shipped(junctionTitles[kind]) : "") << kind;
  }
  w.Bound.curved = 0;
  EXPECT_EQ(ElementTitleText(w), Shipped(2709).substr(5) + Shipped(2735));
  w.Bound.curved = 1;
  EXPECT_EQ(ElementTitleText(w), Shipped(2709).substr(5) + Shipped(2734));
  // Cut at the bar, the label's name part alone.
  o.Kind = 5;
  const std::string recess = Shipped(2714);
  // The first five characters are dropped, so the length is the bar's position less 5: with a bar
  // at 12, seven characters remain.
  EXPECT_EQ(ElementTitleText(o), recess.substr(5, recess.find('\xb3') - 5));
  TEntityRecord p;
  p.type = TEntityType::polyline;
  for (std::int16_t subtype = 1; subtype <= 3; ++subtype) {
    p.Typ = subtype;
    EXPECT_EQ(ElementTitleText(p), Shipped(4675 + subtype)) << subtype;
  }
  p.Typ = 4;
  EXPECT_EQ(ElementTitleText(p), "");
}

// The element data sheet of the identify dialog, its items by number.
class SheetItems final : public testing::TPortFake<TElementSheetPort> {
 public:
  void DataSheetItemValue(int item, TShortString& text) override {
    // Looked up by count first, so that asking for an absent item gives an empty text without
    // adding an entry to the map.
    text = TShortString(items.count(item) ? items[item] : std::string());
  }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
  std::map<int, std::string> items;
};

// Ten doors of widths 80, 90 and 100 on two walls; the search compares their real lengths.
class DoorSearch : public ElementValues {
 protected:
  void SetUp() override {
    // The sheet's numbers are read in the drawing's unit system.
    double unit = 0;
    ASSERT_TRUE(ParseLengthInput("1", CurrentLengthUnitSystem(), unit));
    const auto u = [unit](float x) { return static_cast<float>(x * unit); };
    TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, u(3000), u(20)));
    TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, u(3000), u(30)));
    const float widths[10] = {u(80), u(90), u(100), u(80), u(90), u(100), u(80), u(90), u(100), u(90)};
    // Doors 1 to 5 stand on the wall 20 wide, 6 to 10 on the one 30 wide. Widths of 90 go to doors
    // 2, 5, 8 and 10, which is what the expected lists rest on.
    for (int i = 0; i < 10; ++i) {
      TEntityRecord& wall = i < 5 ? a : b;
      TEntityRecord o = TWallFixture::Opening(wall, 1, u(200.0f * (i % 5 + 1)), widths[i]);
      o.Bound.hite = 210;
      o.Depth = static_cast<float>(i + 1);  // names the door
      doors.push_back(d.AddItem(wall, o));
    }
    // A window is of another kind.
    d.AddItem(a, TWallFixture::Opening(a, 3, u(2000), u(90)));
    ASSERT_TRUE(SelectReference());
  }
  // Door 2 is the element the search starts from. It has to be added again before each search,
  // because the set then holds the previous result.
  bool SelectReference() {
    TEntityRecord reference = Fresh(doors[1]);
    return AddToSelectionSet(8, reference);
  }
  std::vector<int> Search(const std::map<int, std::string>& items) {
    // The sheet must be filled before the operators are parsed from it, and the search must run
    // before set 8 is read. Sorting keeps the set's own order out of the comparison.
    sheet.items = items;
    TCompareOperators operators;
    ParseCompareOperators(operators);
    SelectByElementData(operators, 8);
    std::vector<int> ids;
    TSelectionCursor cursor;
    TEntityRecord r;
    for (TEntityAddress at = FirstSelectionMember(8, cursor); ReadEntity(r, at); at = NextSelectionMember(cursor)) {
      ids.push_back(static_cast<int>(r.Depth));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  SheetItems sheet;
  testing::FakeBreak breaks;
  std::vector<TEntityRecord> doors;
};

// Row 8 (items 17 and 18) is an opening's length; row 11 (items 25 and 26) its wall's width.
TEST_F(DoorSearch, LessAndEqualOnTheWidthPickTheDoors) {
  EXPECT_EQ(Search({{17, "<"}, {18, "95"}}), (std::vector<int>{1, 2, 4, 5, 7, 8, 10}));
  ASSERT_TRUE(SelectReference());
  EXPECT_EQ(Search({{17, "="}, {18, "90"}}), (std::vector<int>{2, 5, 8, 10}));
  ASSERT_TRUE(SelectReference());
  // Both conditions must hold, so doors 2 and 5 drop out for their wall of 20. The reference door
  // gets no exemption.
  EXPECT_EQ(Search({{17, "="}, {18, "90"}, {25, "="}, {26, "30"}}), (std::vector<int>{8, 10}));
}

TEST_F(DoorSearch, ABreakWhileTakingOutEmptiesTheSet) {
  // Without the break this search finds doors 8 and 10; stopped, it leaves neither a partial
  // result nor the reference door in the set.
  breaks.breaks = {kBreakStop};
  EXPECT_EQ(Search({{17, "="}, {18, "90"}, {25, "="}, {26, "30"}}), std::vector<int>{});
}

}  // namespace element_values_test
}  // namespace kv
