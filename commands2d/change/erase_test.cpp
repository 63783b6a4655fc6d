// Erasing through the engine: whole selections (mode 566, the selection mode a stand-in that takes
// the entities the test names) and parts of one line, circle, arc or ellipse (mode 581, picked and
// cut by points).
#include "commands2d/change/erase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;

// A float like the stored angles. The expected angles built from it are compared with a tolerance
// of 1e-4, not exactly.
constexpr float kErasePi = 3.14159265f;

class EraseTest : public testing::TConstructionFixture {
 protected:
  EraseTest() { Fresh(); }
  ~EraseTest() override { testing::SelectionStandIn() = nullptr; }

  void Fresh() {
    TConstructionFixture::Fresh();
    selection = testing::TSelectionStandIn{};
    RegisterEraseModes();
    testing::RegisterSelectionStandIn(selection);
    CloseAllLayerGroups();
  }

  // Works on its own copy and returns it, because the address is known only once the entity has
  // been added.
  TEntityRecord Add(TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r;
  }
  TEntityRecord Line(TEntityType type, TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r);
  }
  // Centre and radius are fixed at the origin and 5, so points made with OnCircle(5, degrees) lie
  // on the figure. The angles are in radians.
  TEntityRecord Round(TEntityType type, float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.Center = MakeVec(0, 0, 0);
    r.Radius = 5;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }
  // The half axes 10 and 5 make the parameter angle differ from the plain direction.
  // EraseEllipseAngle stretches y by 10 / 5, so the point (8.66, 2.5) becomes (8.66, 5) and counts
  // as 30 degrees, which is why the rows below expect pi / 6 there.
  TEntityRecord Ellipse(float start, float end) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::ellipse);
    r.cent = MakeVec(0, 0, 0);
    r.rads = MakeVec(10, 5, 0);
    r.ang1 = start;
    r.ang2 = end;
    return Add(r);
  }
  // Counts a message in both places, so a test need not know which of the two reported it.
  int Infos(std::int16_t message) {
    // Reports of the database go through the engine's port, the commands' own to the info line.
    const std::string tag = "info " + std::to_string(message), shown = "{" + std::to_string(message) + "}";
    const std::vector<std::string> infos = h().InfoTexts();
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag) +
                            std::count(infos.begin(), infos.end(), shown));
  }

  testing::TSelectionStandIn selection;
};

// Takes degrees, unlike the entity angles: OnCircle(5, 90) is (0, 5).
TVec3 OnCircle(float r, float degrees) {
  const double a = degrees * 3.14159265358979 / 180;
  return MakeVec(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0);
}

// ---- Mode 566 -----------------------------------------------------------------------------------

TEST_F(EraseTest, EachSelectionIsErasedInOneStepAndF9RunsThePartialErase) {
  const TEntityRecord a = Line(TEntityType::line, {0, 0, 0}, {1, 0, 0});
  const TEntityRecord b = Line(TEntityType::line, {0, 1, 0}, {1, 1, 0});
  const TEntityRecord c = Line(TEntityType::line, {0, 2, 0}, {1, 2, 0});
  // The first and third lines are picked and the middle one is not, so the test shows that exactly
  // the named entities go.
  selection.picks = {a.addr, c.addr};
  const std::string before = DumpDrawing();
  h().Point(0, 0);
  h().Run(kEraseMode);
  // After deleting, EraseStep asks for the next selection at once. The mode is therefore still on
  // the stack and its prompt has been given twice.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kEraseMode, kSelectionByMessageMode}));
  EXPECT_EQ(selection.prompts, (std::vector<std::int16_t>{Msg(323), Msg(323)}));
  const std::vector<TEntityRecord> left = Entities();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(AddressKey(left[0].addr), AddressKey(b.addr));
  // Mode 566 opens no undo step itself; the step and its label come from DeleteSelectedWalls.
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(Msg(3279)));

  const std::string after = DumpDrawing();
  // A single undo has to bring back both lines, which shows that the whole selection went in one
  // step.
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");

  // F9 sets the step to kEraseCallPartial, and EraseAsk then returns the number of mode 581, which
  // runs above mode 566.
  h().Key(FunctionKeyCode(9));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kEraseMode, kPartialEraseMode, 3}));
  h().Key(kBackKey);  // out of the partial erase, back to the selection
  h().Run();
  // On return EraseStep finds kEraseCallPartial and goes straight back to selecting, without
  // looking at the earlier selection answer again.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kEraseMode, kSelectionByMessageMode}));
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// ---- Mode 581 -----------------------------------------------------------------------------------

struct TPiece {
  TEntityType type;
  float v[6];  // a line's two points; an arc's or ellipse's start and end angle
};

// Compares only the fields that the type uses. Circles fall into the default branch with the arcs,
// so an untouched circle is checked by its angles too.
void ExpectPiece(const TEntityRecord& r, const TPiece& p, const std::string& name) {
  EXPECT_EQ(r.type, p.type) << name;
  switch (p.type) {
    case TEntityType::line:
    case TEntityType::line3: {
      const float got[6] = {r.pt1.x, r.pt1.y, r.pt1.z, r.pt2.x, r.pt2.y, r.pt2.z};
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], p.v[i], 1e-4) << name << " coordinate " << i;
      return;
    }
    case TEntityType::ellipse:
      EXPECT_NEAR(r.ang1, p.v[0], 1e-4) << name;
      EXPECT_NEAR(r.ang2, p.v[1], 1e-4) << name;
      return;
    default:
      EXPECT_NEAR(r.Startang, p.v[0], 1e-4) << name;
      EXPECT_NEAR(r.Endang, p.v[1], 1e-4) << name;
      return;
  }
}

// Runs each row on a new drawing and checks the pieces, their place in the layer, the emptied pick
// set, and undo and redo where something changed.
TEST_F(EraseTest, PartialEraseCases) {
  constexpr TEntityType L = TEntityType::line, L3 = TEntityType::line3, A = TEntityType::arc,
                        C = TEntityType::circle, E = TEntityType::ellipse;
  // The points stand in the order the mode asks for them. Lines have three, since mode 581 cuts a
  // line right after the second cut point; round figures need the side point as a fourth.
  struct TCase {
    const char* name;
    TEntityType type;             // line, 3D line, circle, arc or ellipse
    float from, to;               // angles of an arc or ellipse
    std::vector<TVec3> points;    // the pick, the cut points and the side point
    std::vector<TPiece> result;   // the entities in layer order afterwards
  };
  // The ends differ in z to tell the two line types apart. Cut at x = 3, a 2D line keeps 7 on its
  // new end, while a 3D line gets 5 + 0.3 * 2 = 5.6.
  const TVec3 lineA{0, 0, 5}, lineB{10, 0, 7};
  // The side point chooses which sweep goes. With cuts at 0 and 90 degrees, a side at 45 removes 0
  // to 90 and leaves 90 to 360; a side at 200 lies outside that sweep, so EraseOrderCuts swaps the
  // cuts and 0 to 90 stays. An arc from 0 to 180 cut at 30 and 150 splits for a side at 90, but
  // for a side at 270 both ends go and the middle stays.
  const TCase cases[] = {
      {"beyond both ends", L, 0, 0, {{5, 0, 0}, {-2, 0, 0}, {12, 0, 0}}, {{L, {0, 0, 5, 10, 0, 7}}}},
      {"first before the start", L, 0, 0, {{5, 0, 0}, {-2, 0, 0}, {4, 0, 0}}, {{L, {4, 0, 5, 10, 0, 7}}}},
      {"first past the end", L, 0, 0, {{5, 0, 0}, {12, 0, 0}, {6, 0, 0}}, {{L, {0, 0, 5, 6, 0, 7}}}},
      {"second past the end", L, 0, 0, {{5, 0, 0}, {3, 0, 0}, {12, 0, 0}}, {{L, {0, 0, 5, 3, 0, 7}}}},
      {"second at the start", L, 0, 0, {{5, 0, 0}, {3, 0, 0}, {0, 0, 0}}, {{L, {3, 0, 5, 10, 0, 7}}}},
      {"equal cut points", L, 0, 0, {{5, 0, 0}, {4, 1, 0}, {4, -1, 0}}, {{L, {0, 0, 5, 10, 0, 7}}}},
      {"split keeps base and hite", L, 0, 0, {{5, 0, 0}, {7, 1, 0}, {3, -1, 0}},
       {{L, {0, 0, 5, 3, 0, 7}}, {L, {7, 0, 5, 10, 0, 7}}}},
      {"split of a 3D line keeps its slope", L3, 0, 0, {{5, 0, 0}, {3, 0, 0}, {7, 0, 0}},
       {{L3, {0, 0, 5, 3, 0, 5.6f}}, {L3, {7, 0, 6.4f, 10, 0, 7}}}},
      {"circle, side inside the quarter", C, 0, 0,
       {OnCircle(5, 180), OnCircle(5, 0), OnCircle(5, 90), OnCircle(5, 45)}, {{A, {kErasePi / 2, 2 * kErasePi}}}},
      {"circle, side outside the quarter", C, 0, 0,
       {OnCircle(5, 180), OnCircle(5, 0), OnCircle(5, 90), OnCircle(5, 200)}, {{A, {0, kErasePi / 2}}}},
      {"circle, equal cut points", C, 0, 0,
       {OnCircle(5, 180), OnCircle(5, 30), OnCircle(5, 30), OnCircle(5, 200)}, {{C, {0, 2 * kErasePi}}}},
      {"arc split", A, 0, kErasePi, {OnCircle(5, 90), OnCircle(5, 30), OnCircle(5, 150), OnCircle(5, 90)},
       {{A, {0, kErasePi / 6}}, {A, {5 * kErasePi / 6, kErasePi}}}},
      {"arc keeps its middle", A, 0, kErasePi, {OnCircle(5, 90), OnCircle(5, 30), OnCircle(5, 150), OnCircle(5, 270)},
       {{A, {kErasePi / 6, 5 * kErasePi / 6}}}},
      {"arc, one cut inside", A, 0, kErasePi, {OnCircle(5, 90), OnCircle(5, 120), OnCircle(5, 200), OnCircle(5, 170)},
       {{A, {0, 2 * kErasePi / 3}}}},
      {"arc, cuts at its ends", A, 0, kErasePi, {OnCircle(5, 90), OnCircle(5, 0), OnCircle(5, 180), OnCircle(5, 90)},
       {{A, {0, kErasePi}}}},
      {"arc, equal cut points", A, 0, kErasePi, {OnCircle(5, 90), OnCircle(5, 60), OnCircle(5, 60), OnCircle(5, 90)},
       {{A, {0, kErasePi}}}},
      {"full ellipse", E, 0, 2 * kErasePi, {{-10, 0, 0}, {10, 0, 0}, {0, 5, 0}, {7.0710678f, 3.5355339f, 0}},
       {{E, {kErasePi / 2, 2 * kErasePi}}}},
      {"elliptic arc split", E, 0, kErasePi, {{0, 5, 0}, {8.660254f, 2.5f, 0}, {-8.660254f, 2.5f, 0}, {0, 5, 0}},
       {{E, {0, kErasePi / 6}}, {E, {5 * kErasePi / 6, kErasePi}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TEntityRecord target;
    if (c.type == L || c.type == L3)
      target = Line(c.type, lineA, lineB);
    else if (c.type == E)
      target = Ellipse(c.from, c.to);
    else
      target = Round(c.type, c.from, c.to);
    const TEntityRecord after = Line(L, {50, 50, 0}, {60, 50, 0});  // shows where a second piece goes
    const std::string start = DumpDrawing();
    const bool direct = c.type == E;  // the harness's picking does not see ellipses
    if (direct) {
      BeginUndoStep();  // with the record as it was added: PartialErase reads it afresh
      // PartialErase takes the second cut point before the first, so the row's points are passed
      // in swapped order.
      PartialErase(target, c.points[2], c.points[1], c.points[3]);
      EndUndoStep(kPartialEraseLabel);
    } else {
      // All points are queued before the mode runs. Only x and y are given; a cut line gets its z
      // from EraseCutOnLine.
      for (const TVec3& p : c.points) h().Point(p.x, p.y);
      h().Run(kPartialEraseMode);
      // The mode asks for the next pick after each cut, also when the cut points took nothing out.
      EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kPartialEraseMode, 3}));
    }
    const std::vector<TEntityRecord> got = Entities();
    // One more than the row lists, for the line added behind the target.
    ASSERT_EQ(got.size(), c.result.size() + 1);
    EXPECT_EQ(AddressKey(got[0].addr), AddressKey(target.addr)) << "the entity stays itself";
    EXPECT_EQ(AddressKey(got.back().addr), AddressKey(after.addr)) << "a second piece lies right behind the first";
    for (std::size_t i = 0; i < c.result.size(); ++i) ExpectPiece(got[i], c.result[i], c.name);
    EXPECT_EQ(SelectionSetCount(kPartialEraseSet), 0);
    const std::string result = DumpDrawing();
    // Rows whose cuts take nothing out leave the dump as it was, so there is nothing to undo.
    if (result != start) {
      EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kPartialEraseLabel));
      // One undo must remove the second piece and restore the first. A circle is journalled as
      // deleted and created again, because it changes type.
      Undo();
      EXPECT_EQ(DumpDifferences(start, DumpDrawing()), "");
      Redo();
      EXPECT_EQ(DumpDifferences(result, DumpDrawing()), "");
    }
    // Direct rows ran no mode, so there is none to leave.
    if (direct) continue;
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

// A split takes the entity off the screen before its far piece is drawn: erasing the whole old
// entity afterwards would wipe the piece where the two lie on each other.
TEST_F(EraseTest, ASplitErasesTheOldEntityBeforeItDrawsThePieces) {
  // The cuts stand in PartialErase's argument order. The line's side point is passed along but
  // plays no part.
  struct TCase {
    const char* name;
    TEntityType type;
    std::vector<TVec3> cuts;  // second, first, side
  };
  const TCase cases[] = {
      {"line", TEntityType::line, {{7, 0, 0}, {3, 0, 0}, {5, 0, 0}}},
      {"arc", TEntityType::arc, {OnCircle(5, 30), OnCircle(5, 150), OnCircle(5, 90)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TEntityRecord target =
        c.type == TEntityType::line ? Line(c.type, {0, 0, 0}, {10, 0, 0}) : Round(c.type, 0, kErasePi);
    // Made after the target was added, so the drawing done by the helper is not among its calls.
    testing::FakeEditDisplay display;
    BeginUndoStep();
    PartialErase(target, c.cuts[0], c.cuts[1], c.cuts[2]);
    EndUndoStep(kPartialEraseLabel);
    const std::vector<TEntityRecord> got = Entities();
    ASSERT_EQ(got.size(), 2U);
    const std::string type = std::to_string(static_cast<int>(c.type));
    // The original comes first in the layer and the new piece right behind it, so the two indexes
    // tell which entity each call drew.
    const std::string old = type + "/" + std::to_string(got[0].index), piece = type + "/" + std::to_string(got[1].index);
    std::vector<std::string> screen;
    for (const std::string& call : display.calls)
      if (call.rfind("draw ", 0) == 0 || call.rfind("erase ", 0) == 0) screen.push_back(call);
    // For the line, 0 to 10 is erased, then the piece from 7 to 10 is drawn, and last the
    // original, by then shortened to 0 to 3.
    EXPECT_EQ(screen, (std::vector<std::string>{"erase " + old, "draw " + piece, "draw " + old}));
  }
}

// The three entities lie 20 apart in y so that each pick meets the one intended: a line with the
// protected mark, a point, which is no type the partial erase can cut, and an ordinary line.
TEST_F(EraseTest, PicksThatAreRefusedOrAbandoned) {
  TEntityRecord locked;
  InitEntityRecord(locked, TEntityType::line);
  locked.pt1 = MakeVec(0, 0, 0);
  locked.pt2 = MakeVec(10, 0, 0);
  locked = Add(locked);
  locked.user0 = 100;  // after adding: a new entity's user words are the style's
  ASSERT_TRUE(UpdateEntity(locked));
  TEntityRecord point;
  InitEntityRecord(point, TEntityType::pt);
  point.mrkpnt = MakeVec(0, 20, 0);
  Add(point);
  const TEntityRecord line = Line(TEntityType::line, {0, 40, 0}, {10, 40, 0});
  const std::string start = DumpDrawing();

  // Both refusals leave the mode at its pick step, so the second point is again a pick and not a
  // cut.
  h().Point(5, 0);
  h().Point(0, 20);
  h().Run(kPartialEraseMode);
  EXPECT_EQ(Infos(Msg(2245)), 1);
  EXPECT_EQ(Infos(Msg(319)), 1);
  // PartialPick turns both away before it adds anything to the set.
  EXPECT_EQ(SelectionSetCount(kPartialEraseSet), 0);

  // Picked and abandoned at the cut points: the pick goes, the highlight with it.
  for (int cutsBeforeBack : {0, 1}) {
    // Without a cut the back key comes at the first cut point, with one at the second. Both lead
    // back to the pick step, not out of the mode.
    h().Point(5, 40);
    if (cutsBeforeBack) h().Point(2, 40);
    h().Run();
    // Still one in the second round, because PartialPick empties the set before it adds the new
    // pick.
    EXPECT_EQ(SelectionSetCount(kPartialEraseSet), 1) << cutsBeforeBack;
    EXPECT_EQ(SelectionSetCount(10), 1) << cutsBeforeBack;
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kPartialEraseMode, 3})) << cutsBeforeBack;
    EXPECT_EQ(SelectionSetCount(10), 0) << cutsBeforeBack;
  }
  EXPECT_EQ(DumpDifferences(start, DumpDrawing()), "");
  // A pick with its two cuts after all that: the line is shortened.
  Points({{5, 40, 0}, {-2, 40, 0}, {8, 40, 0}});
  h().Run();
  // The first cut at x = -2 lies before the start, so the part up to the second cut goes and the
  // line now starts at 8. It is third in the layer, after the locked line and the point.
  EXPECT_FLOAT_EQ(Entities()[2].pt1.x, 8);
  EXPECT_EQ(AddressKey(Entities()[2].addr), AddressKey(line.addr));

  // F6 switches the all-layers setting.
  const bool allLayers = CommandsOnAllLayers();
  // The key counts only at the pick step, where the finished cut has left the mode.
  h().Key(FunctionKeyCode(6));
  h().Run();
  EXPECT_NE(CommandsOnAllLayers(), allLayers);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  // Leaving goes through PartialDropPick, which empties the set.
  EXPECT_EQ(SelectionSetCount(kPartialEraseSet), 0);
}

// A split whose second piece finds no room changes nothing and says so, for lines and arcs.
TEST_F(EraseTest, AFullStoreDuringASplitLosesNothing) {
  // Both types are tried because lines and arcs split in separate functions, each with its own way
  // back when the copy is refused.
  for (TEntityType type : {TEntityType::line, TEntityType::arc}) {
    SCOPED_TRACE(static_cast<int>(type));
    Fresh();
    TEntityRecord target = type == TEntityType::line ? Line(type, {0, 0, 0}, {10, 0, 0}) : Round(type, 0, kErasePi);
    const TVec3 first = type == TEntityType::line ? MakeVec(3, 0, 0) : OnCircle(5, 30);
    const TVec3 second = type == TEntityType::line ? MakeVec(7, 0, 0) : OnCircle(5, 150);
    const std::vector<TEntityRecord> start = Entities();
    ASSERT_TRUE(testing::FillStore(DrawingStore()));
    {
      // Lives only in this block, so the entities are read again under normal conditions.
      testing::TDiskFull full;
      BeginUndoStep();
      PartialErase(target, second, first, OnCircle(5, 90));
      EndUndoStep(kPartialEraseLabel);
    }
    const std::vector<TEntityRecord> now = Entities();
    ASSERT_EQ(now.size(), 1u);
    // These are the fields that shortening the first piece would change: pt2.x from 10 to 3 for
    // the line, Endang from pi to pi / 6 for the arc.
    EXPECT_EQ(now[0].pt2.x, start[0].pt2.x);
    EXPECT_EQ(now[0].Endang, start[0].Endang);
    // EraseAddSecondPiece reports the refused copy, and its caller then returns without storing
    // the original, so there is just one report.
    EXPECT_EQ(Infos(Msg(5041)), 1);
  }
}

}  // namespace
}  // namespace kv
