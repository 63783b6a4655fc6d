/*
 * Runs InsertOpenings on walls in a test drawing and checks what was stored, not what the call
 * holds in memory. The fixture's Insert plays the caller: it reads the wall again, fills a run
 * from the shared params, and wraps the insertion in one undo step. Tests then read the openings
 * back through the wall and compare ranges, flags and info texts, where a message shows as its
 * number in braces. Tests with a table of cases mostly take a new wall for each case, so that
 * earlier openings do not count.
 */
#include "walls/openings/opening_insertion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/database_links.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace opening_insertion_test {

using testing::Fresh;
using testing::TWallFixture;

// Message texts read "{n}"; the count texts carry the "#" they are written with.
std::string CountingTexts(int n) {
  std::string text = "{" + std::to_string(n) + "}";
  if (n >= 6419 && n <= 6422) text += " #";
  return text;
}

// A new drawing's settings; a wall along x from 0 to 4000, 200 wide, 3000 high on base 0; world y = -across.
class OpeningInsertion : public ::testing::Test {
 protected:
  // The heights fit the 3000 high wall, so an insertion gives no warning unless a test changes
  // them. The text hook is set first, so that messages come out as numbers.
  OpeningInsertion() {
    Hooks().messageText = CountingTexts;
    DefaultDrawingSettings(DrawingSettings());
    NewWall();
    params.kind = kOpeningDoor;
    params.doorHead = 2000;
    params.doorDepth = 60;
    params.windowSill = 900;
    params.windowHead = 2100;
    params.windowDepth = 70;
    params.otherHead = 1000;
    params.otherDepth = 50;
  }

  // Another wall in the same place, without openings.
  void NewWall() {
    TWallAxis axis = TWallFixture::AlongX(0, 4000, 200);
    axis.hite = 3000;
    // The earlier wall stays in the drawing with its openings; from here on Openings and Ranges
    // read the new one.
    wall = d.AddWall(axis);
  }

  // One insertion between world points, inside one undo step, as the mode runs it.
  int Insert(TVec3 first, TVec3 second, TVec3 side = {2000, -300, 0}, bool repeat = false) {
    TOpeningInsertion run;
    // The member wall stays as it was first added, while insertions change the stored one, so a
    // second insertion needs the current chain read back.
    run.wall = Fresh(wall);
    run.first = first;
    run.second = second;
    run.side = side;
    run.params = &params;
    run.repeatPending = repeat;
    BeginUndoStep();
    const int made = InsertOpenings(run);
    EndUndoStep(kOpeningsLabel);
    catalogueWidth = run.catalogueWidth;
    // Checked on every insertion, including refused ones, because the flag is cleared before the
    // first opening is tried.
    EXPECT_FALSE(run.repeatPending);
    return made;
  }

  std::vector<TEntityRecord> Openings() const { return WallItemsOf(Fresh(wall), TEntityType::wallOpen); }
  // The order is that of the wall's items, not of building: the backwards repeats below are built
  // from 3800 down yet are read rising along the wall.
  std::vector<std::pair<float, float>> Ranges() const {
    std::vector<std::pair<float, float>> ranges;
    for (const TEntityRecord& o : Openings()) ranges.emplace_back(o.Bound.back, o.Bound.front);
    return ranges;
  }

  TWallFixture d;
  TEntityRecord wall;
  TOpeningParameters params;
  // Starts at -1 so that it cannot pass for the 0 a run holds without a catalogue width.
  float catalogueWidth = -1;
};

TEST_F(OpeningInsertion, ADoorTakesItsRangeDepthAndHeightsFromTheWall) {
  params.floorOffset = 100;
  // The first point is the far one, so the range checked below also shows that the ends are put in
  // order.
  ASSERT_EQ(Insert({3000, 100, 0}, {2000, 100, 0}), 1);
  const std::vector<TEntityRecord> openings = Openings();
  ASSERT_EQ(openings.size(), 1u);
  const TEntityRecord& door = openings[0];
  EXPECT_EQ(door.Kind, kOpeningDoor);
  EXPECT_EQ(door.Bound.back, 2000);
  EXPECT_EQ(door.Bound.front, 3000);
  EXPECT_EQ(door.Depth, 60);
  EXPECT_EQ(door.FloorOffset, 100);
  // No sill: the door stands on the wall's base whatever the floor offset.
  EXPECT_EQ(door.Bound.base, 0);
  // Base 0 plus floor offset 100 plus head 2000.
  EXPECT_EQ(door.Bound.hite, 2100);
  EXPECT_EQ(door.Bound.width, 200);
  EXPECT_TRUE(SameAddress(door.ownerWall, wall.addr));
  // The text gives the head as it was set, 2000, and not the stored top of 2100; the floor offset
  // is told separately.
  EXPECT_EQ(d.LastInfo(), "{5874}{5878}0.00 m{5879}1.588 m{5880}0.079 m{5881}0.048 m{5882}");
}

// Bit 0 names the side of the side point, bit 1 whether the first point is the far end.
TEST_F(OpeningInsertion, TheSidePointAndTheFirstPointSetTheFlags) {
  struct Case {
    const char* name;
    TVec3 first, second, side;
    std::uint16_t hinge;
  };
  // World y is minus the across value. In the first case the first point lies at -100 across and
  // the side point at 300, so the point is taken over to 100, which sets bit 0; being the far end
  // sets bit 1, together 3. In the last case both lie on the positive side, nothing is moved, and
  // the near end leaves just bit 0.
  const Case cases[] = {
      {"side across the axis, first at the far end", {3000, 100, 0}, {2000, 100, 0}, {2500, -300, 0}, 3},
      {"side with the first point, first at the far end", {3000, 100, 0}, {2000, 100, 0}, {2500, 300, 0}, 2},
      {"side across the axis, first at the near end", {2000, -100, 0}, {3000, -100, 0}, {2500, 300, 0}, 0},
      {"side with the first point, first at the near end", {2000, -100, 0}, {3000, -100, 0}, {2500, -50, 0}, 1},
  };
  for (const Case& c : cases) {
    NewWall();
    ASSERT_EQ(Insert(c.first, c.second, c.side), 1) << c.name;
    ASSERT_EQ(Openings().size(), 1u) << c.name;
    EXPECT_EQ(Openings()[0].Bound.hinge, c.hinge) << c.name;
  }
}

TEST_F(OpeningInsertion, AWindowSitsOnItsSillAndTurnsTheWallsSideBit) {
  params.kind = kOpeningWindow;
  // A side point at y -300 lies at 300 across and sets the window's bit, so the wall's bit must be
  // 0; y 300 gives the reverse.
  for (const auto& [side, wallBit] : {std::pair{-300.0f, 0}, std::pair{300.0f, 1}}) {
    NewWall();
    ASSERT_EQ(Insert({1000, 100, 0}, {1800, 100, 0}, {1400, side, 0}), 1);
    const TEntityRecord window = Openings().at(0);
    EXPECT_EQ(window.Bound.base, 900);
    EXPECT_EQ(window.Bound.hite, 2100);
    EXPECT_EQ(window.Depth, 70);
    EXPECT_EQ(Fresh(wall).Bound.hinge & kHingeAcross, wallBit) << side;
    EXPECT_NE(window.Bound.hinge & kHingeAcross, wallBit) << side;
  }
}

// One undo takes back every opening of a repeat and the side bit a window gave its wall.
TEST_F(OpeningInsertion, UndoTakesBackTheWholeInsertion) {
  params.kind = kOpeningWindow;
  params.repeatCount = 2;
  params.repeatPitch = 1000;
  const std::uint16_t hinge = Fresh(wall).Bound.hinge;
  // The side point at y 300 is chosen because it turns the wall's bit on; with a bit that stayed
  // the same, the undo check below would prove nothing.
  ASSERT_EQ(Insert({1000, 100, 0}, {1800, 100, 0}, {1400, 300, 0}, true), 2);
  ASSERT_NE(Fresh(wall).Bound.hinge, hinge);
  Undo();
  EXPECT_TRUE(Openings().empty());
  EXPECT_EQ(Fresh(wall).Bound.hinge, hinge);
}

TEST_F(OpeningInsertion, AHoleThroughTheWallTakesTheWallsWidth) {
  params.kind = kOpeningRecessA;
  params.through = 255;
  ASSERT_EQ(Insert({1000, 100, 0}, {1500, 100, 0}), 1);
  // The wall's width of 200 replaces the set depth of 50.
  EXPECT_EQ(Openings()[0].Depth, 200);
}

// A sill below the floor or a head above the wall is built, with a warning instead of the values.
TEST_F(OpeningInsertion, OpeningsOutsideTheWallsHeightAreBuiltWithAWarning) {
  struct Case {
    float sill, head;
  };
  // Both cases use the same wall and the same range, so the second door is stored over the first,
  // and the count is compared with the one before. A sill of -10 lies below 0, and a head of 3500
  // is above the wall's 3000.
  for (const Case c : {Case{-10, 2000}, Case{0, 3500}}) {
    params.doorSill = c.sill;
    params.doorHead = c.head;
    const std::size_t before = Openings().size();
    ASSERT_EQ(Insert({1000, 100, 0}, {1800, 100, 0}), 1);
    EXPECT_EQ(Openings().size(), before + 1);
    EXPECT_EQ(d.LastInfo(), "{5874}{6528}");
  }
}

TEST_F(OpeningInsertion, RefusedPointsBuildNothing) {
  struct Case {
    const char* name;
    TVec3 first, second;
    const char* message;
  };
  // In both out of range cases one point is good, so a single bad end is enough to refuse the
  // opening.
  const Case cases[] = {
      {"coincident", {1000, 100, 0}, {1000, 100, 0}, "{6529}"},
      {"beyond the end", {3500, 100, 0}, {4500, 100, 0}, "{6423}"},
      {"before the start", {-10, 100, 0}, {500, 100, 0}, "{6423}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Insert(c.first, c.second), 0) << c.name;
    EXPECT_TRUE(Openings().empty()) << c.name;
    EXPECT_EQ(d.LastInfo(), c.message) << c.name;
  }
}

TEST_F(OpeningInsertion, RepeatsByPitchAndByGap) {
  struct Case {
    const char* name;
    std::uint8_t pitchSpacing;
    TVec3 first, second;
    std::vector<std::pair<float, float>> ranges;
  };
  // The second case ends exactly at 4000 and the last one reaches 0, which shows that the wall's
  // ends belong to its range.
  const Case cases[] = {
      {"pitch", 255, {1000, 100, 0}, {1800, 100, 0}, {{1000, 1800}, {2000, 2800}, {3000, 3800}}},
      {"gap", 0, {200, 100, 0}, {800, 100, 0}, {{200, 800}, {1800, 2400}, {3400, 4000}}},
      {"pitch backwards", 255, {3800, 100, 0}, {3000, 100, 0}, {{1000, 1800}, {2000, 2800}, {3000, 3800}}},
      {"gap backwards", 0, {3800, 100, 0}, {3200, 100, 0}, {{0, 600}, {1600, 2200}, {3200, 3800}}},
  };
  for (const Case& c : cases) {
    NewWall();
    // Pitch and gap are the same number, so the different ranges come from pitchSpacing alone.
    params.repeatCount = 3;
    params.repeatPitch = 1000;
    params.repeatGap = 1000;
    params.pitchSpacing = c.pitchSpacing;
    EXPECT_EQ(Insert(c.first, c.second, {2000, -300, 0}, true), 3) << c.name;
    EXPECT_EQ(Ranges(), c.ranges) << c.name;
    EXPECT_EQ(d.LastInfo(), "{6419} 3") << c.name;
  }
}

TEST_F(OpeningInsertion, ARepeatStopsAtTheWallsEndAndCountsWhatItMade) {
  params.kind = kOpeningRecess;
  params.repeatCount = 6;
  params.repeatPitch = 1000;
  // The fourth opening would run from 4000 to 4800, past the wall's end, so three of the six are
  // made.
  EXPECT_EQ(Insert({1000, 100, 0}, {1800, 100, 0}, {1400, 100, 0}, true), 3);
  EXPECT_EQ(Ranges().size(), 3u);
  // The refusal is told first and the count after it, so the count is the text that stays.
  EXPECT_EQ(d.Infos().end()[-2], "{6423}");
  EXPECT_EQ(d.LastInfo(), "{6421} 3");
}

// A wall item the drawing cannot take ends the insertion: the repeat stops there, the user is told
// once, and the count says what was made.
TEST_F(OpeningInsertion, AFullDrawingStopsTheRepeatAtTheRefusedOpening) {
  // What one opening takes of the store.
  const std::int32_t used = d.Store().UsedTotal;
  // A first opening measures how much of the store one takes. It lies at 100 to 300, apart from
  // the repeat, and is found again in the ranges below.
  ASSERT_EQ(Insert({100, 100, 0}, {300, 100, 0}), 1);
  const int room = static_cast<int>(d.Store().UsedTotal - used);
  ASSERT_GT(room, 0);

  params.repeatCount = 3;
  params.repeatPitch = 1000;
  int made = 0;
  {
    // Room is left for one opening, so the repeat's first fits and its second is refused. The
    // braces end both conditions before the results are read.
    testing::TStoreFilledBut full(d.Store(), room);
    testing::TDiskFull noDisk;
    made = Insert({1000, 100, 0}, {1800, 100, 0}, {2000, -300, 0}, true);
  }
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Ranges(), (std::vector<std::pair<float, float>>{{100, 300}, {1000, 1800}}));
  int reports = 0;
  for (const std::string& info : d.Infos()) reports += info == "{5041}";
  EXPECT_EQ(reports, 1);
  // The count is shown for a pending repeat even when a single opening was made.
  EXPECT_EQ(d.LastInfo(), "{6419} 1");
}

// With a catalogue width the second point only gives the direction; centred, the first point is the
// opening's middle.
TEST_F(OpeningInsertion, TheCatalogueWidthAndTheCentredFlagPlaceTheOpening) {
  testing::FakeCatalogue catalogue;
  ViewState().SetLinkNewEntities(true);
  catalogue.drawingText = "{5908}";
  catalogue.lengths["{2738}/{5910}"] = 900;
  struct Case {
    const char* name;
    std::uint8_t centred;
    TVec3 first, second;
    std::pair<float, float> range;
  };
  // In the last case the length is -900, so centring moves the first point to 2450 and the second
  // to 1550, the same range as forwards.
  const Case cases[] = {
      {"forwards", 0, {2000, 100, 0}, {2100, 100, 0}, {2000, 2900}},
      {"backwards", 0, {2000, 100, 0}, {1000, 100, 0}, {1100, 2000}},
      {"centred", 255, {2000, 100, 0}, {2100, 100, 0}, {1550, 2450}},
      {"centred backwards", 255, {2000, 100, 0}, {100, 100, 0}, {1550, 2450}},
  };
  for (const Case& c : cases) {
    NewWall();
    params.centred = c.centred;
    ASSERT_EQ(Insert(c.first, c.second), 1) << c.name;
    EXPECT_EQ(catalogueWidth, 900) << c.name;
    EXPECT_EQ(Ranges(), (std::vector<std::pair<float, float>>{c.range})) << c.name;
  }
}

TEST_F(OpeningInsertion, OnACurvedWallTheCatalogueWidthIsAChord) {
  testing::FakeCatalogue catalogue;
  ViewState().SetLinkNewEntities(true);
  catalogue.drawingText = "{5908}";
  catalogue.lengths["{2738}/{5910}"] = 900;
  TWallAxis axis = TWallFixture::Arc(5000, 0, 1, 200);
  axis.hite = 3000;
  wall = d.AddWall(axis);
  const TVec3 first = AxisLocalToWorld(axis, {5000, 2000, 0});
  // Just 50 further along, which is enough to give the direction; the width comes from the
  // catalogue.
  const TVec3 second = AxisLocalToWorld(axis, {5000, 2050, 0});
  ASSERT_EQ(Insert(first, second, AxisLocalToWorld(axis, {5300, 2000, 0})), 1);
  const TEntityRecord door = Openings().at(0);
  EXPECT_NEAR(door.Bound.back, 2000, 1e-2);
  // A chord c on radius r spans an arc of 2r asin(c / 2r): 900 on 5000 gives about 901.2.
  EXPECT_NEAR(door.Bound.front - door.Bound.back, 2 * 5000 * std::asin(900.0 / 10000), 1e-2);
}

// A default jamb that does not suit the wall gives way to the first jamb the table lists for it;
// then the drawing's links go to the new door.
TEST_F(OpeningInsertion, TheDoorTakesTheDrawingsLinksAndAJambThatSuitsTheWall) {
  testing::FakeCatalogue catalogue;
  ViewState().SetLinkNewEntities(true);
  catalogue.jambKeys[kOpeningDoor] = "J1";
  catalogue.defaultWallKey = "W1";
  // J1 is paired with W2 but not with the drawing's wall W1, so it has to give way; J2 comes
  // before J3 among the jambs for W1.
  catalogue.pairs = {"1/J2/W1", "1/J3/W1", "1/J1/W2"};
  const TDbLink jamb{TShortString("osteni"), TShortString("dbf"), 0, TShortString("J2")};
  const TDbLink element{TShortString("prvky"), TShortString("dbf"), 0, TShortString("P7")};
  // Both links must be in the drawing before the insertion, since the new door gets its links
  // copied from there.
  ASSERT_TRUE(WriteDrawingDbLink("{2749}", jamb, false));
  ASSERT_TRUE(WriteDrawingDbLink("{6065}", element, false));
  ASSERT_EQ(Insert({1000, 100, 0}, {1800, 100, 0}), 1);
  EXPECT_EQ(catalogue.jambKeys[kOpeningDoor], "J2");
  TDbLink link;
  ASSERT_TRUE(ReadEntityDbLink(Openings().at(0), link, "{2749}"));
  EXPECT_EQ(link.key, "J2");
  ASSERT_TRUE(ReadEntityDbLink(Openings().at(0), link, "{6065}"));
  EXPECT_EQ(link.key, "P7");

  // A jamb the table pairs with the wall stays.
  catalogue.jambKeys[kOpeningDoor] = "J3";
  catalogue.calls.clear();
  ASSERT_EQ(Insert({2000, 100, 0}, {2800, 100, 0}), 1);
  EXPECT_EQ(catalogue.jambKeys[kOpeningDoor], "J3");
  // rfind from position 0 matches at the start alone, so this checks that no call begins with
  // these words.
  for (const std::string& call : catalogue.calls) EXPECT_EQ(call.rfind("default jamb", 0), std::string::npos);
}

TEST(OpeningFace, APointMovesOntoTheNearerFace) {
  TWallFixture d;
  const TEntityRecord wall = d.AddWall(TWallFixture::AlongX(0, 4000, 200));
  struct Case {
    TVec3 point, expected;
  };
  // One point lies inside the wall and moves out to its face, the other lies outside and moves in.
  // The values along the wall and the height of 7 must come through unchanged.
  for (const Case c : {Case{{500, 30, 7}, {500, 100, 7}}, Case{{800, -250, 0}, {800, -100, 0}}}) {
    const TVec3 p = ProjectToNearFace(wall, c.point);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    EXPECT_NEAR(p.z, c.expected.z, 1e-3);
  }
}

}  // namespace opening_insertion_test
}  // namespace kv
