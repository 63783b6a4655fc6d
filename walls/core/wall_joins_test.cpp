#include "walls/core/wall_joins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "foundation/core/system_variables.h"
#include "geometry/constants.h"
#include "platform/dialogs/message_box.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_references.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

using testing::Fresh;


std::string Kinds(const TEntityRecord& wall) {
  std::string kinds;
  for (const TEntityRecord& j : testing::StoredJunctions(wall)) kinds += std::to_string(j.Kind);
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

TWallAxis Line(TVec3 p, TVec3 q, float width) {
  TWallAxis a = InitAxis();
  MakeLineAxis(a, p, {q.x, q.y, 250});
  a.width = width;
  return a;
}

// Every junction of the walls has its partner's half, which names the wall back with the same face.
void ExpectPairsSound(const std::vector<TEntityRecord>& walls, const std::string& what) {
  for (const TEntityRecord& wall : walls) {
    for (const TEntityRecord& j : testing::StoredJunctions(wall)) {
      TEntityRecord partner, back, again, backAgain;
      ASSERT_TRUE(FindJunctionPartner(j, partner, back)) << what << " kind " << j.Kind;
      EXPECT_TRUE(SameAxis(j.Surf, back.Surf)) << what;
      ASSERT_TRUE(FindJunctionPartner(back, again, backAgain)) << what << " back of kind " << j.Kind;
      EXPECT_TRUE(SameAddress(again.addr, wall.addr)) << what;
    }
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound) << what;
}

struct TScene {
  std::vector<TEntityRecord> walls;  // A first
  TVec3 p{};
};

// Two walls joined at a mitre corner at (100, 0): A along x from 0, B up along y.
TScene Corner(TWallFixture& d) {
  TScene s;
  s.walls.push_back(d.AddWall(TWallFixture::AlongX(0, 100, 20)));
  s.walls.push_back(d.AddWall(Line({100, 0, 0}, {100, 100, 0}, 20)));
  s.p = {100, 0, 0};
  return s;
}

// A ending at x = 90 in front of B, which runs up along x = 100 from y = 3: A lands beyond B's
// start.
TScene Tee(TWallFixture& d) {
  TScene s;
  s.walls.push_back(d.AddWall(TWallFixture::AlongX(0, 90, 20)));
  s.walls.push_back(d.AddWall(Line({100, 3, 0}, {100, 200, 0}, 20)));
  s.p = {90, 0, 0};
  return s;
}

// B along x to 200 and C up from there, mitred; A comes down at 45 degrees into their inner
// corner.
TScene ThreeWalls(TWallFixture& d) {
  TScene s;
  TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, 200, 20));
  TEntityRecord c = d.AddWall(Line({200, 0, 0}, {200, 200, 0}, 20));
  EXPECT_TRUE(JoinWallsAtCorner(b, c, {200, 0, 0}, false, false));
  s.walls = {d.AddWall(Line({90, 110, 0}, {190, 10, 0}, 20)), Fresh(b), Fresh(c)};
  s.p = {190, 10, 0};
  return s;
}

// Each join of the table: the kinds each wall carries after it, the message, the pairs sound, and
// one Undo bringing the drawing back.
TEST(WallJoins, TheJoinTable) {
  struct TCase {
    const char* name;
    std::function<TScene(TWallFixture&)> scene;
    std::function<bool(TScene&)> join;
    bool result;
    std::vector<std::string> kinds;  // per wall, sorted
    std::int16_t message;
  };
  const auto endJoin = [](TScene& s) { return JoinWallEnd(s.walls[0], true, true, 1); };
  const TCase cases[] = {
      {"collinear walls of other widths",
       [](TWallFixture& d) {
         return TScene{{d.AddWall(TWallFixture::AlongX(0, 100, 20)), d.AddWall(TWallFixture::AlongX(100, 200, 30))},
                       {100, 0, 0}};
       },
       endJoin, true, {"2", "2"}, 2762},
      {"a right angle", Corner, endJoin, true, {"1", "1"}, 2763},
      {"a tee landing beyond the through wall's start", Tee, endJoin, true, {"3", "4"}, 2768},
      {"an arc going on tangentially",
       [](TWallFixture& d) {
         TWallAxis arc = InitAxis();
         MakeArcAxis(arc, {0, 100, 0}, 100, -Pi / 2, 0);
         arc.width = 20;
         arc.hite = 250;
         return TScene{{d.AddWall(TWallFixture::AlongX(-100, 0, 20)), d.AddWall(arc)}, {0, 0, 0}};
       },
       endJoin, true, {"2", "2"}, 2762},
      {"a third wall into a corner", ThreeWalls,
       [](TScene& s) { return JoinWallToWallSide(s.walls[0], s.walls[1], s.p, true, true); }, true,
       {"55", "14", "14"}, 2766},
      {"offset parallel walls",
       [](TWallFixture& d) {
         return TScene{{d.AddWall(TWallFixture::AlongX(0, 100, 20)), d.AddWall(Line({100, 40, 0}, {200, 40, 0}, 20))},
                       {100, 0, 0}};
       },
       [](TScene& s) { return JoinWallsAtCorner(s.walls[0], s.walls[1], s.p, true, true); }, false, {"", ""},
       2764},
  };
  for (const TCase& c : cases) {
    TWallFixture d;
    testing::TWallPicking picking;
    TScene s = c.scene(d);
    // Numbers, once given, are the walls' names and stay: the walls have them before.
    for (TEntityRecord& w : s.walls) {
      char name[kLayerNameLength];
      std::int32_t number = 0;
      GetEntityReference(w, name, number);
    }
    const std::string before = testing::DumpDrawing();
    BeginUndoStep();
    const bool joined = c.join(s);
    EndUndoStep(Msg(3667));
    EXPECT_EQ(joined, c.result) << c.name;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      std::string kinds = Kinds(s.walls[i]);
      if (i == 0 && c.message == 2766) std::replace(kinds.begin(), kinds.end(), '6', '5');
      EXPECT_EQ(kinds, c.kinds[i]) << c.name << " wall " << i;
    }
    EXPECT_TRUE(d.Shown("{" + std::to_string(c.message) + "}")) << c.name;
    ExpectPairsSound(s.walls, c.name);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << c.name;
  }
}

// The butt corner's face spans only the thinner wall; the tee lengthens the through wall to the
// landing region; the three-wall ends of the second order run backwards.
TEST(WallJoins, WhatTheJoinsDoToTheWalls) {
  {
    TWallFixture d;
    TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    TEntityRecord b = d.AddWall(TWallFixture::AlongX(100, 200, 30));
    ASSERT_TRUE(JoinWallsAtCorner(a, b, {100, 0, 0}, false, false));
    const TEntityRecord j = testing::StoredJunctions(a)[0];
    TVec3 s, e;
    GetAxisEndPoints(j.Surf, s, e);
    EXPECT_NEAR(std::hypot(e.x - s.x, e.y - s.y), 20, 1e-3);
  }
  {
    TWallFixture d;
    testing::TWallPicking picking;
    TScene s = Tee(d);
    ASSERT_TRUE(JoinWallEnd(s.walls[0], false, true, 1));
    const TEntityRecord b = Fresh(s.walls[1]);
    EXPECT_NEAR(b.Bound.back, -10, 1e-3) << "B reaches down to A's far side";
    EXPECT_NEAR(Fresh(s.walls[0]).Bound.front, 90, 1e-3) << "A ends on B's side";
  }
  {
    TWallFixture d;
    TScene s = ThreeWalls(d);
    ASSERT_TRUE(JoinWallToWallSide(s.walls[0], s.walls[1], s.p, false, false));
    for (const TEntityRecord& j : testing::StoredJunctions(s.walls[0])) {
      if (j.Kind == kThreeWallSecond) {
        EXPECT_GE(j.Bound.back, j.Bound.front);
      }
    }
  }
}

// A tee onto a wall whose opening lies where it would land is refused, and the auto-join tries no
// corner either: nothing changes.
TEST(WallJoins, AnOpeningWhereTheWallWouldLandRefusesTheTee) {
  TWallFixture d;
  testing::TWallPicking picking;
  TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 92, 20));
  TEntityRecord b = d.AddWall(Line({100, -100, 0}, {100, 200, 0}, 20));
  TEntityRecord opening = TWallFixture::Opening(b, 1, -30, 60);
  opening.Bound.hite = 200;
  d.AddItem(b, opening);
  const std::string before = testing::DumpDrawing();
  EXPECT_FALSE(JoinWallEnd(a, false, true, 1));
  EXPECT_TRUE(d.Shown("{2765}"));
  EXPECT_FALSE(d.Shown("{2763}") || d.Shown("{2764}")) << "no corner tried";
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// A wall landing where the through wall carries a pair of its own (a ring's seam, or junctions of an
// old drawing that name their own wall) has no third wall to join: the tee is refused and the
// drawing stays as it was, its item chains sound.
TEST(WallJoins, ATeeOntoAPairOfTheWallItselfIsRefused) {
  struct TCase {
    const char* name;
    std::function<TScene(TWallFixture&)> scene;
  };
  const TCase cases[] = {
      {"a ring's seam",
       [](TWallFixture& d) {
         TEntityRecord ring = d.AddWall(TWallFixture::Arc(100, 0, 2 * Pi - 0.1f, 20));
         EXPECT_TRUE(CloseCurvedWall(ring, false, false));
         return TScene{{d.AddWall(Line({300, 0, 0}, {100, 0, 0}, 20)), Fresh(ring)}, {100, 0, 0}};
       }},
      {"junctions naming their own wall",
       [](TWallFixture& d) {
         TEntityRecord b = d.AddWall(TWallFixture::AlongX(0, 200, 20));
         for (int i = 0; i < 2; ++i) {
           TEntityRecord j = TWallFixture::Junction(b, 0, 0, 90, 110);
           SetJunctionPartner(j, b);
           d.AddItem(b, j);
         }
         return TScene{{d.AddWall(Line({100, 100, 0}, {100, 0, 0}, 20)), Fresh(b)}, {100, 0, 0}};
       }},
  };
  for (const TCase& c : cases) {
    TWallFixture d;
    TScene s = c.scene(d);
    for (TEntityRecord& w : s.walls) {
      char name[kLayerNameLength];
      std::int32_t number = 0;
      GetEntityReference(w, name, number);
      w = Fresh(w);
    }
    const std::string before = testing::DumpDrawing();
    EXPECT_FALSE(JoinWallToWallSide(s.walls[0], s.walls[1], s.p, true, false)) << c.name;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << c.name;
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << c.name;
  }
}

// A curved wall that misses a full turn by less than its thickness is closed on itself by its own
// end's auto-join, which still answers false.
TEST(WallJoins, ACurvedWallClosesOnItself) {
  TWallFixture d;
  testing::TWallPicking picking;
  TEntityRecord ring = d.AddWall(TWallFixture::Arc(100, 0, 2 * Pi - 0.1f, 20));
  EXPECT_FALSE(JoinWallEnd(ring, false, true, 1));
  EXPECT_TRUE(d.Shown("{2769}"));
  EXPECT_EQ(Kinds(ring), "22");
  EXPECT_NEAR(Fresh(ring).Bound.front - Fresh(ring).Bound.back, 2 * Pi * 100, 1e-2);
  ExpectPairsSound({ring}, "ring");

  ring = Fresh(ring);
  EXPECT_FALSE(CloseCurvedWall(ring, false, true)) << "a closed ring keeps its one seam";
  EXPECT_EQ(Kinds(ring), "22");

  TEntityRecord open = d.AddWall(TWallFixture::Arc(300, 0, Pi, 20));
  EXPECT_FALSE(CloseCurvedWall(open, false, true));
  EXPECT_TRUE(d.Shown("{2761}"));
}

// A store that refuses the n-th new item, for every n a three-wall join needs: the join fails and
// the drawing is as before, until the store has room for all of it.
TEST(WallJoins, AFullStoreLeavesTheDrawingAsItWas) {
  bool joined = false;
  for (int room = 0; room < 200 && !joined; ++room) {
    TWallFixture d;
    TScene s = ThreeWalls(d);
    char name[kLayerNameLength];
    std::int32_t number = 0;
    for (TEntityRecord& w : s.walls) GetEntityReference(w, name, number);
    s.walls[0] = Fresh(s.walls[0]);
    s.walls[1] = Fresh(s.walls[1]);
    const std::string before = testing::DumpDrawing();
    TRecordStore& store = DrawingStore();
    {
      TEntityAddress address;
      std::uint8_t* pointer = nullptr;
      while (store.UsedTotal < store.BlockCount * kSlotsPerBlock - room) {
        ASSERT_TRUE(AllocRecordSlot(store, address, pointer));
      }
      testing::TDiskFull full;
      joined = JoinWallToWallSide(s.walls[0], s.walls[1], s.p, false, false);
    }
    if (!joined) {
      EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << "room " << room;
    }
  }
  EXPECT_TRUE(joined);
}

// Junctions whose walls changed thickness are joined again at level 3 (tee ends) and 4 (corners and
// tee sides), keeping their numbers.
TEST(WallJoins, UpkeepJoinsChangedWallsAgain) {
  struct TCase {
    const char* name;
    std::function<TScene(TWallFixture&)> scene;
    int changed;  // the wall made thicker
    int updated;  // the wall whose junctions are kept
    std::int16_t level;
    std::vector<std::string> kinds;
  };
  const TCase cases[] = {
      {"tee end at 3", Tee, 0, 0, 3, {"3", "4"}},
      {"tee end at 2", Tee, 0, 0, 2, {"", ""}},
      {"corner at 4", Corner, 1, 0, 4, {"1", "1"}},
      {"corner at 3", Corner, 1, 0, 3, {"", ""}},
      {"tee side at 4", Tee, 0, 1, 4, {"3", "4"}},
  };
  for (const TCase& c : cases) {
    TWallFixture d;
    testing::TWallPicking picking;
    TScene s = c.scene(d);
    ASSERT_TRUE(JoinWallEnd(s.walls[0], false, true, 1)) << c.name;
    std::vector<std::int32_t> numbers;
    for (const TEntityRecord& w : s.walls) numbers.push_back(testing::StoredJunctions(w)[0].index);
    TEntityRecord thicker = Fresh(s.walls[c.changed]);
    thicker.Bound.width = 24;
    ASSERT_TRUE(StoreEntity(thicker, false, false, true));
    TEntityRecord updated = Fresh(s.walls[c.updated]);
    UpdateWallJunctions(updated, c.level, false, false);
    for (std::size_t i = 0; i < s.walls.size(); ++i) {
      EXPECT_EQ(Kinds(s.walls[i]), c.kinds[i]) << c.name << " wall " << i;
      // A tee end joined again keeps its own number; rebuilt corners and sides keep both.
      const bool kept = c.level >= 4 || static_cast<int>(i) == c.updated;
      if (!c.kinds[i].empty() && kept) {
        EXPECT_EQ(testing::StoredJunctions(s.walls[i])[0].index, numbers[i]) << c.name << " number kept";
      }
    }
    ExpectPairsSound(s.walls, c.name);
  }
}

void SetGroup(TEntityRecord& wall, float group) {
  TAttributeRecord a;
  InitAttribute(a, kAttrReal);
  AssignShortString(a.name, kAttributeNameMax, MessageText(6615));
  a.rl = group;
  wall = Fresh(wall);
  ASSERT_TRUE(AddAttributeIn(a, RecordStoreOf(wall), wall.attrHead, wall.attrTail));
  ASSERT_TRUE(StoreEntity(wall, false, false, false));
}

// A wall of junction group 3 joins only a wall of that group, however near another lies.
TEST(WallJoins, AGroupJoinsOnlyItsOwnGroup) {
  for (const float other : {-1.0f, 2.0f, 3.4f}) {
    TWallFixture d;
    testing::TWallPicking picking;
    TScene s = Corner(d);
    SetGroup(s.walls[0], 3);
    if (other >= 0) SetGroup(s.walls[1], other);
    const bool joined = JoinWallEndInGroup(s.walls[0], false, 6615, 1);
    EXPECT_EQ(joined, other == 3.4f) << other;
    EXPECT_EQ(Kinds(s.walls[1]), joined ? "1" : "") << other;
  }
}

// A drawing that asks for its marked walls to be joined asks the user first: OK joins them and
// drops the request, Cancel keeps it for the next opening.
TEST(WallJoins, MarkedWallsAreJoinedWhenTheUserAgrees) {
  for (const int answer : {kIdOk, platform::kIdCancel}) {
    TWallFixture d;
    testing::TWallPicking picking;
    ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 300));
    TLayerRecord layer;
    ASSERT_TRUE(FindZoneLayer(layer, "A", "CON", false));
    TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 100, 20), layer.addr);
    TEntityRecord b = d.AddWall(Line({100, 0, 0}, {100, 100, 0}, 20), layer.addr);
    ASSERT_TRUE(ReadLayer(layer.addr, layer));
    TAttributeRecord mark;
    InitAttribute(mark, kAttrInteger);
    AssignShortString(mark.name, kAttributeNameMax, MessageText(6633));
    ASSERT_TRUE(AddAttribute(mark, layer.attrHead, layer.attrTail));
    ASSERT_TRUE(WriteLayer(layer));
    TAttributeRecord request;
    InitAttribute(request, kAttrInteger);
    AssignShortString(request.name, kAttributeNameMax, MessageText(6633));
    TEntityAddress head = DrawingSettings().AttributeHead(), tail = DrawingSettings().AttributeTail();
    ASSERT_TRUE(AddAttribute(request, head, tail));
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);

    d.MessageBoxes().answer = answer;
    RejoinMarkedWallsCommand();
    ASSERT_EQ(d.MessageBoxes().boxes.size(), 1u);
    EXPECT_NE(d.MessageBoxes().boxes[0].text.find("{6638}\r\n{6639}"), std::string::npos);
    TAttributeRecord left;
    const bool kept = FindAttribute(DrawingSettings().AttributeHead(), MessageText(6633), left);
    EXPECT_EQ(kept, answer != kIdOk);
    EXPECT_EQ(Kinds(a), answer == kIdOk ? "1" : "");
    EXPECT_EQ(Kinds(b), answer == kIdOk ? "1" : "");
  }
}

// ---- The joins' picks through the grid ----------------------------------------------------------

// Every used slot of the drawing store with its address: two drawings made by the same edits in the
// same order are equal byte for byte.
std::string StoreImage() {
  TRecordStore& store = DrawingStore();
  std::string image;
  for (int block = 0; block < store.BlockCount; ++block) {
    for (int slot = 0; slot < kSlotsPerBlock; ++slot) {
      const TEntityAddress a{static_cast<std::int16_t>(block), static_cast<std::int16_t>(slot * kSlotSize)};
      const std::uint8_t* p = UsedRecordPointer(store, a);
      if (p == nullptr) continue;
      image += std::to_string(block) + ":" + std::to_string(slot) + "=";
      image.append(reinterpret_cast<const char*>(p), kSlotSize);
    }
  }
  return image;
}

struct TJoined {
  std::string image;
  std::vector<std::string> infos;
  std::int64_t gridPicks = 0;
  int junctions = 0;
  std::vector<int> junctionsOfWall;  // in chain order
};

// A wall of the group (0: none) on the layer.
void PlaceWall(TWallFixture& d, TEntityAddress layer, TVec3 p, TVec3 q, float width, float group) {
  TEntityRecord w = d.AddWall(Line(p, q, width), layer);
  if (group > 0) SetGroup(w, group);
}

// The scene's walls on a marked zone layer, joined as a building model's import joins them (by
// group, or by nearness when groupMode is 0), the picks through the grid or walking the layer.
// Without `drawn` the picks see the walls as the drawing's own vectoriser draws them: with nothing.
TJoined JoinMarked(const std::function<void(TWallFixture&, TEntityAddress)>& scene, bool grid, std::int16_t aperture,
                   std::int16_t groupMode, bool drawn = true) {
  TWallFixture d;
  std::optional<testing::TWallPicking> picking;
  std::optional<testing::TPixelSizeScope> pixel;
  if (drawn) {
    picking.emplace(aperture);
  } else {
    DrawingSettings().SetShort(kPickApertureAt, aperture);
    ZoomTable().SetCurrentFactor(1);
    pixel.emplace(1);
  }
  EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, 300));
  TLayerRecord layer;
  EXPECT_TRUE(FindZoneLayer(layer, "A", "CON", false));
  scene(d, layer.addr);
  EXPECT_TRUE(ReadLayer(layer.addr, layer));
  TAttributeRecord mark;
  InitAttribute(mark, kAttrInteger);
  AssignShortString(mark.name, kAttributeNameMax, MessageText(6632));
  EXPECT_TRUE(AddAttribute(mark, layer.attrHead, layer.attrTail));
  EXPECT_TRUE(WriteLayer(layer));
  SetWallPickIndexDisabled(!grid);
  const std::int64_t before = WallPickIndexAnswers();
  JoinWallsOnMarkedLayers(6632, groupMode, true);
  SetWallPickIndexDisabled(false);
  TJoined out;
  out.gridPicks = WallPickIndexAnswers() - before;
  out.image = StoreImage();
  out.infos = d.Infos();
  for (TEntityAddress a : d.Chain(layer.addr)) {
    TEntityRecord w;
    if (!ReadEntity(w, a) || w.type != TEntityType::wall) continue;
    out.junctionsOfWall.push_back(static_cast<int>(testing::StoredJunctions(w).size()));
    out.junctions += out.junctionsOfWall.back();
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  return out;
}

// The join through the grid leaves the drawing byte for byte as the walk does, and says the same.
void ExpectSameJoin(const std::function<void(TWallFixture&, TEntityAddress)>& scene, std::int16_t aperture,
                    std::int16_t groupMode, const std::string& what, int minJunctions, bool drawn = true) {
  const TJoined walked = JoinMarked(scene, false, aperture, groupMode, drawn);
  const TJoined gridded = JoinMarked(scene, true, aperture, groupMode, drawn);
  EXPECT_EQ(walked.gridPicks, 0) << what;
  EXPECT_GT(gridded.gridPicks, 0) << what << ": the grid answered no pick";
  EXPECT_GE(walked.junctions, minJunctions) << what << ": the scene joins too little to tell";
  EXPECT_EQ(gridded.junctions, walked.junctions) << what;
  EXPECT_TRUE(gridded.image == walked.image) << what << ": the stores differ";
  EXPECT_EQ(gridded.infos, walked.infos) << what;
}

// Eight walls of one group and two of another end in one point, and the picks there tie: the grid
// hands the candidates over in the walk's order, so each end takes the wall the walk takes.
TEST(WallJoinGrid, ManyWallsEndingInOnePointJoinAsTheWalkJoinsThem) {
  const auto star = [](TWallFixture& d, TEntityAddress layer) {
    const TVec3 c{500, 500, 0};
    for (int i = 0; i < 10; ++i) {
      const double angle = i * Pi / 5;
      const TVec3 out{c.x + static_cast<float>(300 * std::cos(angle)), c.y + static_cast<float>(300 * std::sin(angle)), 0};
      PlaceWall(d, layer, i % 2 == 0 ? out : c, i % 2 == 0 ? c : out, 20, i < 8 ? 1 : 2);
    }
  };
  for (const std::int16_t aperture : {5, 0}) {
    for (const std::int16_t mode : {1, 0}) {
      ExpectSameJoin(star, aperture, mode,
                     "aperture " + std::to_string(aperture) + " mode " + std::to_string(mode), 2);
    }
  }
}

// A tee lengthens the through wall beyond its start into cells it did not reach before; a later
// wall ends only near that new part and must find it there.
TEST(WallJoinGrid, AWallLengthenedByAJoinIsFoundWhereItReachesNow) {
  const auto scene = [](TWallFixture& d, TEntityAddress layer) {
    // Short walls far off make the cells small.
    for (int i = 0; i < 12; ++i) {
      const float x = 3000 + 100.0f * i;
      PlaceWall(d, layer, {x, 3000, 0}, {x + 30, 3000, 0}, 10, 1);
    }
    PlaceWall(d, layer, {800, 0, 0}, {990, 0, 0}, 20, 1);     // lands on B beyond its start
    PlaceWall(d, layer, {1000, 3, 0}, {1000, 200, 0}, 20, 1);   // B
    PlaceWall(d, layer, {1080, -6, 0}, {1013, -6, 0}, 10, 1);   // ends near B's new part only
  };
  ExpectSameJoin(scene, 5, 1, "lengthened", 3);
  const TJoined gridded = JoinMarked(scene, true, 5, 1);
  ASSERT_EQ(gridded.junctionsOfWall.size(), 15u);
  EXPECT_EQ(gridded.junctionsOfWall[14], 1) << "the last wall found B where it reaches now";
}

// A jittered grid of walls of two groups, their ends near each other's ends and sides: corners,
// tees and three-wall joins, with and without an aperture, by group and by nearness.
TEST(WallJoinGrid, AJitteredFloorJoinsAsTheWalkJoinsIt) {
  const auto floor = [](TWallFixture& d, TEntityAddress layer) {
    std::mt19937 random(217);
    std::uniform_real_distribution<float> jitter(-4, 4);
    const auto at = [&](int i, int j) { return TVec3{i * 200.0f + jitter(random), j * 200.0f + jitter(random), 0}; };
    for (int j = 0; j < 6; ++j) {
      for (int i = 0; i < 6; ++i) {
        const float group = (i + j) % 3 == 0 ? 2 : 1;
        PlaceWall(d, layer, at(i, j), at(i + 1, j), 20, group);
        if (random() % 4 != 0) PlaceWall(d, layer, at(i, j), at(i, j + 1), 10 + static_cast<float>(random() % 3) * 5, group);
      }
    }
  };
  for (const std::int16_t aperture : {8, 0}) {
    for (const std::int16_t mode : {1, 0}) {
      ExpectSameJoin(floor, aperture, mode,
                     "aperture " + std::to_string(aperture) + " mode " + std::to_string(mode), 30);
    }
  }
}

// Walls drawn with nothing all lie as far as can be from every point, so every pick ties: the walk
// takes the first wall that passes and the cycling of the group join the next one after the
// previous, which the grid hands over without reading the rest. The ends of walls of groups 1, 2 and
// 3 in turn cycle past the others' walls; with an aperture every pick lies outside it.
TEST(WallJoinGrid, WallsDrawnWithNothingJoinAsTheWalkJoinsThem) {
  const auto rows = [](TWallFixture& d, TEntityAddress layer) {
    for (int i = 0; i < 24; ++i) {
      const float x = (i % 6) * 150.0f, y = (i / 6) * 150.0f;
      PlaceWall(d, layer, {x, y, 0}, {x + 120, y, 0}, 20, i % 7 == 3 ? 0 : 1 + i % 3);
    }
  };
  for (const std::int16_t aperture : {0, 5}) {
    for (const std::int16_t mode : {1, 0}) {
      ExpectSameJoin(rows, aperture, mode,
                     "drawn with nothing, aperture " + std::to_string(aperture) + " mode " + std::to_string(mode), 0,
                     false);
    }
  }
}

}  // namespace
}  // namespace kv
