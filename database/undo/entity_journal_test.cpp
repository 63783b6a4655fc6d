/*
 * Runs edits as undo steps on small test drawings and checks what Undo and Redo make of them. The
 * usual path is to dump the drawing, run a step that journals and edits, dump again, then compare
 * both dumps with the drawing after Undo and after Redo. Journal calls that save a before-image
 * come ahead of the edit, those for new entities and layers come after it, and the skipped-group
 * count tells whether the replay found its targets. The last tests work without a replay: they
 * check the lookup by identity, the pending wall dimensions, the record bytes and the caseless
 * layer name search.
 */
#include "database/undo/entity_journal.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/invariants.h"
#include "database/testing/random_edits.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;
using testing::TUndoFixture;

using testing::Read;

// Numbers every entity of the layer, as journalling it would: a drawing compared before and after
// a step is numbered before it.
void NumberAll(const TUndoFixture& u, TEntityAddress layer) {
  // Journalling gives an unnumbered entity its number, and Undo does not take that number back.
  // Without this pass a dump taken before the step would differ from the one after Undo by the
  // numbers alone. Records read earlier do not have the number, so tests read them again
  // afterwards.
  for (const TEntityAddress at : u.Chain(layer)) {
    TEntityRecord r = Read(at);
    EnsureEntityNumber(r);
  }
}

// Everything journalled by `edit` becomes one step, undone by a single Undo. EndUndoStep also
// applies the pending wall-dimension updates, so these belong to the step too. Message 3279 is the
// step's label and turns up as {3279} in the texts the tests expect from LastInfo.
void Step(const std::function<void()>& edit) {
  BeginUndoStep();
  edit();
  EndUndoStep(Msg(3279));
}

// Every stored type with what hangs below it: each edit of it (added, changed in its header, body,
// sets, attributes and children, moved, deleted) is undone to the drawing before it and redone to
// the drawing after it.
TEST(EntityJournal, EveryTypeComesBackWholeThroughUndoAndRedo) {
  for (const TEntityType type : testing::EditEntityTypes()) {
    TUndoFixture u(2);
    // The seed depends on the type alone, so a failure repeats on every run, while each type gets
    // its own sequence of edits. A wall, type 32, starts from 32 * 7919 = 253408.
    testing::TRandomEdits edits(static_cast<std::uint32_t>(type) * 7919u, u.layers);
    edits.types = {type};
    testing::TJournalledEdits journalled;
    // Two additions come first so that the eight changes, the move and the removal have entities
    // to work on: twelve steps for each type.
    std::vector<testing::TEditKind> kinds{testing::TEditKind::add, testing::TEditKind::add};
    for (int i = 0; i < 8; ++i) kinds.push_back(testing::TEditKind::change);
    kinds.push_back(testing::TEditKind::move);
    kinds.push_back(testing::TEditKind::remove);
    for (const testing::TEditKind kind : kinds) {
      const testing::TEditStep step = edits.Next(kind);
      const std::string before = DumpDrawing();
      // An edit that could not be applied gets no Undo, which would otherwise be aimed at an
      // earlier step and not at this one.
      if (!edits.Apply(step, journalled)) continue;
      const std::string after = DumpDrawing();
      Undo();
      ASSERT_EQ(DumpDifferences(before, DumpDrawing()), "") << testing::DescribeEditStep(step);
      // Redo is checked against `after`, and it also leaves the drawing edited, so the next kind
      // of edit builds on the result of this one. By the last steps the entities have gone through
      // several replays.
      Redo();
      ASSERT_EQ(DumpDifferences(after, DumpDrawing()), "") << testing::DescribeEditStep(step);
      // The count is that of the latest replay, here the Redo. The dump comparison above covers
      // the Undo.
      ASSERT_EQ(LastReplaySkippedGroups(), 0);
    }
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << static_cast<int>(type);
  }
}

TEST(EntityJournal, APolygonsHolesComeBackInReverseOrder) {
  TUndoFixture u;
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(4, 0);
  ASSERT_TRUE(AddEntity(polygon, CurrentEntityStyle(), u.layers[0]));
  for (int i = 1; i <= 3; ++i) {
    TEntityRecord hole = testing::TDrawingFixture::Polygon(3, float(10 * i));
    ASSERT_TRUE(AddHoleRecord(polygon, hole));
  }
  Step([&] {
    // The before-image has to be written while the polygon and its holes still exist, since it is
    // made from them.
    JournalEntityDeleted(polygon);
    DeleteEntity(polygon);
  });
  Undo();
  // The polygon that comes back is a new entity at a new address, so it is reached through its
  // layer and not through `polygon.addr`.
  const TEntityRecord back = Read(u.Layer(u.layers[0]).first);
  std::vector<float> xs;
  ForEachHole(DrawingStore(), back.firstHole, [&](const TEntityRecord& hole) {
    xs.push_back(hole.poly[0].x);
    return true;
  });
  // The holes were added with x at 10, 20 and 30. A group is read back from its last record, so
  // the hole journalled last is made first and the chain comes out as 30, 20, 10.
  EXPECT_EQ(xs, (std::vector<float>{30, 20, 10}));
  EXPECT_EQ(back.npnts, 4);
}

// A reference drawing made anew has no store loaded for it: it is loaded again.
TEST(EntityJournal, ARecreatedReferenceDrawingIsLoadedAgain) {
  TUndoFixture u;
  // The fake is in place before the reference is added, so the single call expected below shows
  // that Undo loads the drawing once and that adding and deleting it load nothing.
  testing::FakeReferenceReload reload;
  TEntityRecord xref;
  InitEntityRecord(xref, TEntityType::xref);
  xref.symname = TShortString("PLAN.VX6");
  ASSERT_TRUE(AddEntity(xref, CurrentEntityStyle(), u.layers[0]));
  Step([&] {
    JournalEntityDeleted(xref);
    DeleteEntity(xref);
  });
  Undo();
  EXPECT_EQ(reload.calls, std::vector<std::string>{"PLAN.VX6 0:0"});
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 1);
}

TEST(EntityJournal, AMoveIsUndoneByTheNegatedVectorAndRedoneByTheVector) {
  TUndoFixture u;
  TEntityRecord line = Read(u.AddLine(u.layers[0], 1, 2));
  Step([&] {
    JournalEntityMoved(line, {10, 20, 0});
    MoveEntity(line, {10, 20, 0});
    UpdateEntity(line);
  });
  Undo();
  // A move changes the entity where it stands, so its old address can still be read here, unlike
  // after an undone deletion.
  EXPECT_EQ(Read(line.addr).pt1.x, 1);
  EXPECT_EQ(Read(line.addr).pt1.y, 2);
  EXPECT_EQ(LastJournalKind(TJournalSide::read), kJournalLabel);
  Redo();
  // The line runs from x 1, y 2 and its second point has y 3. The vector (10, 20, 0) takes these
  // to x 11 and y 23, so both ends are shown to have moved.
  EXPECT_EQ(Read(line.addr).pt1.x, 11);
  EXPECT_EQ(Read(line.addr).pt2.y, 23);
  // Each replay erases the line as it stood and draws it as it has become, between one begin and
  // one end. The first four calls come from Undo, the last four from Redo; the step itself draws
  // nothing.
  EXPECT_EQ(u.display.calls, (std::vector<std::string>{"begin", "erase 1/1", "draw 1/1", "end", "begin", "erase 1/1",
                                                       "draw 1/1", "end"}));
}

// An entity deleted from the front of its layer is re-created at its tail and put back in front;
// the entity that was first meanwhile keeps its group end.
TEST(EntityJournal, TheFirstEntityOfALayerIsFirstAgain) {
  TUndoFixture u;
  const TEntityAddress a = u.AddLine(u.layers[0], 1);
  const TEntityAddress b = u.AddLine(u.layers[0], 2);
  u.AddLine(u.layers[0], 3);
  // With the first line deleted, the second one heads the layer and carries a group end. Putting
  // the first back ahead of it must neither clear that mark nor hand it to the newcomer.
  SetGroupEnd(DrawingStore(), b, true);
  NumberAll(u, u.layers[0]);
  const std::string before = DumpDrawing();
  // Read after NumberAll, so that the copy being journalled has the number 1 that is looked for at
  // the end.
  TEntityRecord first = Read(a);
  Step([&] {
    JournalEntityDeleted(first);
    DeleteEntity(first);
  });
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  const std::vector<TEntityAddress> chain = u.Chain(u.layers[0]);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(Read(chain[0]).index, 1);
  EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), chain[1]));
  EXPECT_FALSE(IsStoredGroupEnd(DrawingStore(), chain[0]));
}

// A step that changed an entity and then deleted it: Undo makes it anew with its number first, so
// that the change's group, replayed next, finds it.
TEST(EntityJournal, ARecreatedEntityKeepsItsNumberForTheRestOfTheStep) {
  TUndoFixture u;
  // Neighbours on both sides make the position count: the line has to come back between them, not
  // just somewhere on the layer.
  u.AddLine(u.layers[0], 0);
  TEntityRecord line = Read(u.AddLine(u.layers[0], 1));
  u.AddLine(u.layers[0], 2);
  NumberAll(u, u.layers[0]);
  line = Read(line.addr);
  const std::string before = DumpDrawing();
  Step([&] {
    // The step holds two groups for one line. Undo replays the newer one first, the deletion,
    // which makes the line anew at another address; the older change group can then find it only
    // by type, number and layer name.
    JournalEntityChanged(line);
    line.color = 9;
    line.pt2 = {50, 50, 0};
    UpdateEntity(line);
    JournalEntityDeleted(line);
    DeleteEntity(line);
  });
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(LastReplaySkippedGroups(), 0);
  // {6352} ends the text when no group was skipped. When some were, {6364} and their count stand
  // in its place, as in the test of skipped groups below.
  EXPECT_EQ(u.LastInfo(), "{6348}{6349}{3279}{6350}{6352}");
}

TEST(EntityJournal, UndoingAHeaderChangeRestoresSetsZeroToSevenOnly) {
  TUndoFixture u;
  TEntityRecord line = Read(u.AddLine(u.layers[0], 1));
  // Sets 2 and 3 lie within the range the header record restores, 9 and 10 beyond it. The step
  // takes the line out of 2 and 9 and puts it into 3 and 10, so both directions are tried on both
  // sides of the limit.
  ASSERT_TRUE(AddToSelectionSet(2, line));
  ASSERT_TRUE(AddToSelectionSet(9, line));
  Step([&] {
    JournalEntityHeaderOnly(line);
    RemoveFromSelectionSet(2, line);
    AddToSelectionSet(3, line);
    RemoveFromSelectionSet(9, line);
    AddToSelectionSet(10, line);
    line.color = 12;
    StoreEntity(line, false, false, false);
  });
  Undo();
  const TEntityRecord back = Read(line.addr);
  // A line added now takes the current style, as the first one did, so its colour serves as the
  // colour before the step.
  EXPECT_EQ(back.color, Read(u.AddLine(u.layers[1], 5)).color);
  EXPECT_TRUE(IsInSelectionSet(2, back));
  EXPECT_FALSE(IsInSelectionSet(3, back));
  // Sets 9 and 10 stay as the step left them: the line is still out of 9 and still in 10.
  EXPECT_FALSE(IsInSelectionSet(9, back));
  EXPECT_TRUE(IsInSelectionSet(10, back));
  EXPECT_EQ(testing::TInvariantChecker().Check(), "");
}

TEST(EntityJournal, GroupsWhoseEntityOrLayerIsGoneAreSkippedAndCounted) {
  enum Gone { kEntity, kLayer };
  // In the first case the entity is missing when its change is replayed. In the second the
  // entity's deletion is journalled, but no layer carries the journalled name any more, so there
  // is nowhere to make it anew.
  for (const Gone gone : {kEntity, kLayer}) {
    TUndoFixture u;
    TEntityRecord kept = Read(u.AddLine(u.layers[1], 1));
    TEntityRecord lost = Read(u.AddLine(u.layers[0], 2));
    Step([&] {
      JournalEntityChanged(kept);
      kept.color = 7;
      UpdateEntity(kept);
      if (gone == kEntity) {
        JournalEntityChanged(lost);
        DeleteEntity(lost);  // not journalled: its change cannot be undone
      } else {
        JournalEntityDeleted(lost);
        DeleteEntity(lost);
      }
    });
    if (gone == kLayer) {
      // The layer is renamed outside the step and without a journal record, so Undo looks for L0
      // and does not find it.
      TLayerRecord layer = u.Layer(u.layers[0]);
      std::memcpy(layer.name, "OTHER   ", kLayerNameSize);
      WriteLayer(layer);
    }
    Undo();
    EXPECT_EQ(LastReplaySkippedGroups(), 1) << gone;
    EXPECT_EQ(u.LastInfo(), "{6348}{6349}{3279}{6350}{6364}1") << gone;
    if (gone == kLayer) {
      EXPECT_TRUE(u.Shown("{890}L0{6538}"));
    } else {
      // The group of `kept` is older than the skipped one and is replayed after it. Its colour
      // coming back shows that one skipped group does not end the replay.
      EXPECT_NE(Read(kept.addr).color, 7);
    }
  }
}

// End pressed half-way through: the replay runs on to the step's start all the same.
TEST(EntityJournal, AThousandEntityStepIsUndoneWholeWhateverKeyIsPressed) {
  TUndoFixture u(1);
  testing::FakeBreak keys;
  for (int i = 0; i < 1000; ++i) u.AddLine(u.layers[0], float(i));
  NumberAll(u, u.layers[0]);
  const std::string before = DumpDrawing();
  Step([&] {
    TEntityRecord r;
    for (TEntityAddress at = u.Layer(u.layers[0]).first; ReadEntity(r, at);) {
      // The next address is taken before the deletion, while the record still describes the chain;
      // the loop ends when ReadEntity finds nothing at it.
      at = r.next;
      JournalEntityDeleted(r);
      DeleteEntity(r);
    }
  });
  ASSERT_EQ(u.Layer(u.layers[0]).cnt, 0);
  // The first 500 checks report no key, the next one the skip key and the one after it the stop
  // key. At least 1000 checks must follow all the same, so the replay went on asking after the
  // stop.
  keys.breaks.assign(500, kBreakNone);
  keys.breaks.push_back(kBreakSkip);
  keys.breaks.push_back(kBreakStop);
  Undo();
  EXPECT_GE(keys.checks, 1000);
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 1000);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(u.LastInfo(), "{6348}{6349}{3279}{6350}{6352}");
  Redo();
  EXPECT_EQ(u.Layer(u.layers[0]).cnt, 0);
}

TEST(EntityJournal, ALayersAttributesComeBack) {
  TUndoFixture u;
  TLayerRecord layer = u.Layer(u.layers[1]);
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString("NOTE");
  a.str = TShortString("first");
  ASSERT_TRUE(AddAttribute(a, layer.attrHead, layer.attrTail));
  // AddAttribute changes the anchors in this copy of the layer only. Without the write the stored
  // layer would not know its attribute.
  WriteLayer(layer);
  const std::string before = DumpDrawing();
  Step([&] {
    // Journalled while the attribute still reads "first". The step then rewrites that one and adds
    // another, so Undo has both to restore a value and to take an attribute away.
    JournalLayerAttributes(layer);
    a.str = TShortString("second");
    WriteAttribute(a);
    TAttributeRecord b;
    InitAttribute(b, kAttrReal);
    b.name = TShortString("WIDTH");
    b.rl = 2.5f;
    AddAttribute(b, layer.attrHead, layer.attrTail);
    WriteLayer(layer);
  });
  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
}

// A layer made by a step, as a command makes one: created, named, written, then journalled.
TLayerRecord MakeJournalledLayer(const char (&name)[kLayerNameSize + 1], std::int16_t color) {
  TLayerRecord layer;
  EXPECT_EQ(CreateLayer(layer), kCreateLayerOk);
  // The parameter type accepts only literals of exactly eight characters and their terminator, so
  // a name that is not padded with blanks does not compile. The terminator is not copied.
  std::memcpy(layer.name, name, kLayerNameSize);
  layer.color = color;
  layer.Visible = false;
  layer.group = 1;
  layer.onoff = 2;
  layer.snapgrid = true;
  layer.gridorg = TVec3{1, 2, 3};
  layer.snapdivs = TVec3{0.5f, 0.25f, 0};
  layer.refpnt = TVec3{7, 8, 9};
  // New entities on the layer are numbered from here on. A layer that Redo made with the counter
  // at 0 could give out numbers its entities already have.
  layer.lastindex = 40;
  WriteLayer(layer);
  // Last, because the journal knows a layer by its name and the name must already be stored.
  JournalLayerCreated(layer);
  return layer;
}

// Undo takes the layers a step made away with what the step put on them; Redo makes them anew, in
// their places, with their settings and attributes (the long name), before their entities.
TEST(EntityJournal, LayersMadeByAStepGoWithItsUndoAndComeBackWithRedo) {
  TUndoFixture u(2);
  u.AddLine(u.layers[0], 1);
  NumberAll(u, u.layers[0]);
  const int count = DrawingState().layerCount;
  const std::string before = DumpDrawing();
  Step([&] {
    const TLayerRecord made = MakeJournalledLayer("NOSNE~0 ", 5);
    // Set after the creation was journalled, yet Redo must bring it back: Undo saves the layer's
    // attributes when it takes the layer away, so later additions are included.
    SetLayerLongName(made.addr, "Nosne konstrukce");
    TEntityRecord line = Read(u.AddLine(made.addr, 2));
    JournalEntityCreated(line);
    // The second layer is made between the two lines of the first. Undo therefore goes through
    // line, layer, line, layer, and finds each layer empty when its turn comes.
    MakeJournalledLayer("EMPTY   ", 6);
    TEntityRecord second = Read(u.AddLine(made.addr, 3));
    JournalEntityCreated(second);
  });
  const std::string after = DumpDrawing();
  ASSERT_EQ(DrawingState().layerCount, count + 2);
  TEntityAddress madeFirst;
  ASSERT_TRUE(FindLayerByName("Nosne konstrukce", madeFirst));
  // The numbers given on it go on from where they were, not from 0 again.
  const std::int32_t lastGiven = u.Layer(madeFirst).lastindex;
  ASSERT_GE(lastGiven, 40);

  // The first Undo reads what the step wrote, the second what Redo wrote. The repeat thus checks
  // that the inverse records are as complete as the original ones.
  for (int round = 0; round < 2; ++round) {
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << round;
    EXPECT_EQ(DrawingState().layerCount, count) << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0) << round;
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << round;

    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "") << round;
    EXPECT_EQ(LastReplaySkippedGroups(), 0) << round;
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << round;
    TEntityAddress made;
    ASSERT_TRUE(FindLayerByName("Nosne konstrukce", made)) << round;
    // The layer follows the `count` layers that were there before, with EMPTY after it. It is
    // looked up by name again because Redo makes a new layer record.
    EXPECT_EQ(LayerListPosition(made), count + 1) << round;
    EXPECT_EQ(u.Layer(made).lastindex, lastGiven) << round;
    EXPECT_EQ(u.Layer(made).cnt, 2) << round;
  }
}

// A layer that holds an entity put there after the step is not taken with it; a layer of the
// name made meanwhile is not doubled by Redo. Each is skipped and counted.
TEST(EntityJournal, ALayerThatCannotGoOrComeBackIsSkipped) {
  enum Case { kUsedLater, kNameTakenMeanwhile };
  for (const Case c : {kUsedLater, kNameTakenMeanwhile}) {
    TUndoFixture u(1);
    const int count = DrawingState().layerCount;
    TEntityAddress made;
    Step([&] { made = MakeJournalledLayer("LATER   ", 3).addr; });
    if (c == kUsedLater) {
      // This line belongs to no step, so Undo does not remove it and the layer is not empty when
      // its creation is to be undone.
      u.AddLine(made, 1);
      Undo();
      EXPECT_EQ(LastReplaySkippedGroups(), 1);
      EXPECT_EQ(DrawingState().layerCount, count + 1);
      EXPECT_EQ(u.Layer(made).cnt, 1);
    } else {
      Undo();
      EXPECT_EQ(DrawingState().layerCount, count);
      TLayerRecord other;
      ASSERT_EQ(CreateLayer(other), kCreateLayerOk);
      // The lower-case spelling counts as the same name as "LATER   ", so Redo must refuse to make
      // a second layer. The one layer above `count` is then this one.
      std::memcpy(other.name, "later   ", kLayerNameSize);
      WriteLayer(other);
      Redo();
      EXPECT_EQ(LastReplaySkippedGroups(), 1);
      EXPECT_EQ(DrawingState().layerCount, count + 1);
    }
    EXPECT_EQ(testing::TInvariantChecker().Check(), "") << c;
  }
}

// A step rewrites an existing layer (name, colour, visibility, number, grid, long name) and puts a
// line on it: Undo gives the layer back its settings, name and attributes, Redo rewrites it again.
// When another layer took the old name meanwhile, the group is skipped rather than making two.
TEST(EntityJournal, ALayerRewrittenByAStepComesBackAsItWas) {
  for (const bool nameTaken : {false, true}) {
    TUndoFixture u(2);
    TLayerRecord layer = u.Layer(u.layers[1]);
    const std::string before = DumpDrawing();
    Step([&] {
      // The changes go into a copy, so `layer` still holds the stored settings when
      // JournalLayerChange saves them.
      TLayerRecord changed = layer;
      std::memcpy(changed.name, "NOSNE~2 ", kLayerNameSize);
      changed.color = 9;
      changed.Visible = !layer.Visible;
      changed.num = 17;
      changed.gridorg = TVec3{4, 5, 6};
      JournalLayerChange(layer, changed.name);
      WriteLayer(changed);
      SetLayerLongName(changed.addr, "Nosne konstrukce");
      // Added after the renaming, so the line is journalled under the new layer name. Undo removes
      // it first, while the layer still has that name, and only then gives the old name back.
      TEntityRecord line = Read(u.AddLine(changed.addr, 1));
      JournalEntityCreated(line);
    });
    const std::string after = DumpDrawing();
    if (nameTaken) {
      TLayerRecord other;
      ASSERT_EQ(CreateLayer(other), kCreateLayerOk);
      std::memcpy(other.name, layer.name, kLayerNameSize);
      WriteLayer(other);
      Undo();
      EXPECT_EQ(LastReplaySkippedGroups(), 1);
      // A skipped group changes nothing: the layer keeps the name the step gave it, and no two
      // layers share the old one.
      EXPECT_EQ(std::string(u.Layer(layer.addr).name, kLayerNameSize), "NOSNE~2 ");
      EXPECT_EQ(testing::TInvariantChecker().Check(), "");
      continue;
    }
    for (int round = 0; round < 2; ++round) {
      Undo();
      EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << round;
      EXPECT_EQ(LastReplaySkippedGroups(), 0) << round;
      Redo();
      EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "") << round;
      EXPECT_EQ(LastReplaySkippedGroups(), 0) << round;
      EXPECT_EQ(testing::TInvariantChecker().Check(), "") << round;
    }
  }
}

// Members of a copied group share their number: such entities are told apart by the chain search,
// from where the last search ended.
TEST(EntityJournal, EntitiesSharingANumberAreEachFound) {
  TUndoFixture u(1);
  std::vector<TEntityRecord> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(Read(u.AddLine(u.layers[0], float(i))));
  for (TEntityRecord& r : lines) {
    // All four lines now have the type, layer and number in common. They differ in their
    // coordinates, so a before-image that lands on the wrong line shows up in the dump.
    r.index = 3;
    StoreEntity(r, false, false, false);
  }
  const std::string before = DumpDrawing();
  Step([&] {
    for (TEntityRecord& r : lines) {
      JournalEntityChanged(r);
      r.pt2.x += 100;
      UpdateEntity(r);
    }
  });
  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
}

// A line's number may be held by an entity of another type on its layer: the replay finds the line
// by number and type, and finds nothing when only the other entity is left.
TEST(EntityJournal, AnEntityOfAnotherTypeWithTheNumberIsNotTaken) {
  TUndoFixture u(1);
  TEntityRecord circle;
  InitEntityRecord(circle, TEntityType::circle);
  circle.Radius = 10;
  ASSERT_TRUE(AddEntity(circle, CurrentEntityStyle(), u.layers[0]));
  TEntityRecord line = Read(u.AddLine(u.layers[0], 1));
  EnsureEntityNumber(line);
  // The circle was added first and so stands ahead of the line in the chain. A search that
  // compared only numbers would stop at it.
  circle.index = line.index;
  StoreEntity(circle, false, false, false);
  TJournalIdentity identity;
  MakeJournalIdentity(line, identity);
  // Not where it was journalled: found by its number only.
  SetNilAddress(identity.own);

  for (const bool lineThere : {true, false}) {
    SCOPED_TRACE(lineThere ? "both there" : "only the circle");
    if (!lineThere) DeleteEntity(line);
    // Undo and Redo drop the lookup's cache and index themselves, but this search runs outside
    // them. Without the reset, the second pass could work from entries made before the line was
    // deleted.
    ResetReplayLookup();
    TEntityRecord found;
    EXPECT_EQ(FindJournalledEntity(identity, found), lineThere);
    if (lineThere) {
      EXPECT_EQ(found.type, TEntityType::line);
      EXPECT_TRUE(SameAddress(found.addr, line.addr));
    }
  }
}

// A wall with links to two wall dimensions (one of them twice) and to one that is not there.
struct TLinkedWall {
  TEntityRecord wall, first, second;
};

TLinkedWall MakeLinkedWall(const TUndoFixture& u) {
  TLinkedWall w;
  InitEntityRecord(w.wall, TEntityType::wall);
  MakeLineAxis(w.wall.Bound, {0, 0, 0}, {100, 0, 0});
  EXPECT_TRUE(AddEntity(w.wall, CurrentEntityStyle(), u.layers[0]));
  // Links name a dimension by layer and number, so both dimensions below need their numbers before
  // the links are built. The name "L1" is that of the fixture's second layer, where they are put.
  EnsureEntityNumber(w.wall);
  for (TEntityRecord* d : {&w.first, &w.second}) {
    InitEntityRecord(*d, TEntityType::wallDim);
    EXPECT_TRUE(AddEntity(*d, CurrentEntityStyle(), u.layers[1]));
    EnsureEntityNumber(*d);
  }
  for (std::int32_t number : {w.first.index, w.first.index, w.second.index, 99}) {
    TEntityRecord link;
    InitEntityRecord(link, TEntityType::wallDimLink);
    std::memcpy(link.LyrNm, "L1      ", kLayerNameLength);
    link.Index = number;
    EXPECT_TRUE(AddWallItem(link, w.wall));
  }
  UpdateEntity(w.wall);
  return w;
}

TEST(EntityJournal, AWallsDimensionsArePendingOnceEachAndADeletionWins) {
  TUndoFixture u;
  testing::FakeWallServices walls;
  TLinkedWall w = MakeLinkedWall(u);
  BeginUndoStep();
  // Of the four links, the repeated one adds nothing and number 99 finds no dimension, which
  // leaves two nodes. New nodes go in front, so the second dimension comes before the first.
  CollectWallDimLinks(w.wall, kDimUpdateWallChanged);
  CollectWallDimLinks(w.wall, kDimUpdateWallDeleted);
  // The deletion mode set by the call before must survive this one: a listed node gives up its
  // mode only for mode 0.
  CollectWallDimLinks(w.wall, kDimUpdateWallChanged);
  const std::deque<TPendingDimUpdate>& nodes = PendingDimUpdates().nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].number, w.second.index);
  EXPECT_EQ(nodes[1].number, w.first.index);
  EXPECT_EQ(nodes[0].mode, kDimUpdateWallDeleted);
  EXPECT_EQ(nodes[1].mode, kDimUpdateWallDeleted);
  // Calls made so far are dropped, so what is examined below comes from EndUndoStep alone.
  walls.calls.clear();
  EndUndoStep(Msg(3279));
  std::vector<std::string> updates;
  for (const std::string& call : walls.calls) {
    if (call.rfind("update", 0) == 0) updates.push_back(call);
  }
  // Newest first; the step's label follows what the updates journalled.
  EXPECT_EQ(updates, (std::vector<std::string>{"update L1 " + std::to_string(w.second.index) + " 0",
                                                   "update L1 " + std::to_string(w.first.index) + " 0"}));
  EXPECT_EQ(u.Layer(u.layers[1]).cnt, 0);
  Undo();
  // The dimensions were removed while the step was being closed, and one Undo brings both back.
  // Their deletions were thus journalled inside the step.
  EXPECT_EQ(u.Layer(u.layers[1]).cnt, 2);

  // A new step drops what an unfinished one left; modes 2 and 3 journal the dimension first.
  CollectWallDimLinks(w.wall, kDimUpdateWallChanged);
  BeginUndoStep();
  EXPECT_TRUE(PendingDimUpdates().nodes.empty());
  TPendingDimList own;
  TEntityRecord wall = Read(w.wall.addr);
  // With a list of its own the call leaves the step's list empty, yet it still journals the
  // dimensions: the last record on the append side is the one that closes a group of changes.
  CollectWallDimLinks(wall, kDimUpdateWallMoved, &own);
  EXPECT_EQ(own.nodes.size(), 2u);
  EXPECT_TRUE(PendingDimUpdates().nodes.empty());
  EXPECT_EQ(LastJournalKind(TJournalSide::append), kJournalChanged);
}

TEST(EntityJournal, RecordLayoutsKeepEveryField) {
  testing::TDrawingFixture d;
  TJournalIdentity id;
  id.own = {3, 0x40};
  id.type = TEntityType::wall;
  id.index = 0x01020304;
  std::memcpy(id.layerName, "WALLS   ", kLayerNameLength);
  std::uint8_t bytes[kJournalIdentitySize];
  EncodeJournalIdentity(id, bytes);
  // Numbers are stored low byte first: address 3 and 0x40, type 32, two bytes left at zero, then
  // index 0x01020304 as 4, 3, 2, 1 and the name without a terminator.
  const std::vector<std::uint8_t> expected{3, 0, 0x40, 0, 32, 0, 0, 0, 4, 3, 2, 1,
                                           'W', 'A', 'L', 'L', 'S', ' ', ' ', ' '};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + kJournalIdentitySize), expected);
  TJournalIdentity back;
  DecodeJournalIdentity(bytes, back);
  EXPECT_EQ(back.index, id.index);
  EXPECT_EQ(back.type, id.type);
  EXPECT_EQ(std::string(back.layerName, kLayerNameLength), "WALLS   ");

  TPathCursor vertex;
  InitPathCursor(vertex);
  vertex.kind = kSegmentArc;
  vertex.pnt = {1, 2, 3};
  vertex.bulge = 0.5f;
  vertex.tag = -7;
  std::uint8_t v[kJournalVertexSize];
  EncodeJournalVertex(vertex, v);
  TPathCursor vertexBack;
  InitPathCursor(vertexBack);
  DecodeJournalVertex(v, vertexBack);
  EXPECT_EQ(vertexBack.kind, kSegmentArc);
  EXPECT_EQ(vertexBack.pnt.z, 3);
  EXPECT_EQ(vertexBack.bulge, 0.5f);
  EXPECT_EQ(vertexBack.tag, -7);

  for (std::int16_t kind = 0; kind <= kMaxAttributeKind; ++kind) {
    TAttributeRecord a;
    InitAttribute(a, kind);
    // Twelve characters fill the name field, as the 80 below fill the value string, so a field cut
    // short by one character would fail the test.
    a.name = TShortString("TWELVE_CHARS");
    a.visible = 1;
    a.positn = {4, 5, 6};
    a.txtcolor = 3;
    a.txtsize = 2;
    a.Int = -5;
    // Value fields of all kinds are filled each time; the kind decides which of them is written.
    a.rl = a.Dis = a.Ang = 1.25f;
    a.Pnt = {7, 8, 9};
    a.Adr = {4, 0x60};
    a.str = TShortString(std::string(80, 's'));
    a.font = TShortString("ROMAN");
    a.db_name = TShortString("TABLE");
    a.db_extension = TShortString("DBF");
    a.db_type = 2;
    a.art_type = 1;
    a.art_name = TShortString("KEY");
    std::uint8_t image[kJournalAttributeSize];
    EncodeJournalAttribute(a, image);
    TAttributeRecord b;
    ASSERT_TRUE(DecodeJournalAttribute(image, b)) << kind;
    std::uint8_t again[kJournalAttributeSize];
    EncodeJournalAttribute(b, again);
    // Fields foreign to the kind are not stored and so cannot be expected in `b`. The two images
    // are compared instead of the two records.
    EXPECT_EQ(std::memcmp(image, again, kJournalAttributeSize), 0) << kind;
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.positn.y, 5);
  }
  // The first byte makes the kind 9, one past the kinds 0 to 8 that the layout knows, so the
  // record must be refused.
  std::uint8_t bad[kJournalAttributeSize] = {9};
  TAttributeRecord b;
  EXPECT_FALSE(DecodeJournalAttribute(bad, b));
}

TEST(LayerNameLookup, FindsTheStoredNameWithoutCase) {
  TUndoFixture u(2);
  TLayerRecord layer = u.Layer(u.layers[1]);
  std::memcpy(layer.name, "Nam~1   ", kLayerNameSize);
  WriteLayer(layer);
  struct Case {
    const char* name;
    bool found;
  };
  // Case and trailing blanks do not matter, but the whole name does: "NAM" is not enough for
  // "Nam~1", and a ninth character after the blanks is not cut off to make "L0" match.
  for (const Case c : {Case{"NAM~1", true}, Case{"nam~1   ", true}, Case{"L0", true}, Case{"L0      X", false},
                       Case{"NAM", false}, Case{"", false}}) {
    TEntityAddress at;
    EXPECT_EQ(FindLayerByNameCaseless(c.name, at), c.found) << c.name;
    if (c.found) {
      EXPECT_TRUE(SameAddress(at, std::string(c.name).rfind("L0", 0) == 0 ? u.layers[0] : u.layers[1]));
    }
  }
}

}  // namespace
}  // namespace kv
