/*
 * Drives the entity operations against small drawings built by a fixture and checks what is stored
 * afterwards, not just the returned answers. A typical test adds lines to one or two layers, calls
 * one operation, then reads the layer record and entities back by address and compares chains,
 * counts or raw bytes. Many tests finish with the drawing-wide invariant check, which catches
 * damage outside the entities looked at. Refusals and failures are judged by unchanged bytes and
 * unchanged store usage. RawAccess, the trace channel, the current style and the loaded reference
 * stores are shared state, so tests that switch them on or load them also end them.
 */
#include "database/access/entity_access.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/reference_store.h"
#include "database/testing/entity_describe.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/trace.h"
#include "foundation/testing/fake_ports.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {

using testing::FillStore;
using testing::TDiskFull;

using testing::TDrawingFixture;

// Turns addresses into "block:offset" strings, so that a whole chain is compared in one
// expectation and a mismatch prints readable positions.
std::vector<std::string> Texts(const std::vector<TEntityAddress>& addresses) {
  std::vector<std::string> texts;
  for (const TEntityAddress& a : addresses) texts.push_back(std::to_string(a.block) + ":" + std::to_string(a.offset));
  return texts;
}

// The bytes of the entity's chain, piece by piece.
std::string ChainBytes(TEntityAddress at) {
  std::string bytes;
  // The limit of 40 pieces ends the walk on a chain that runs in a circle; a longer chain is
  // compared by its first 40 pieces only.
  for (int i = 0; i < 40 && !IsNilAddress(at); ++i) {
    const std::uint8_t* p = RecordPointer(DrawingStore(), at, false);
    // The length is passed explicitly because slots hold zero bytes, at which a plain string
    // conversion would stop.
    bytes.append(reinterpret_cast<const char*>(p), kSlotSize);
    // Byte 0 of each slot holds the address of the next piece. It is part of the copied bytes, so
    // two equal results also mean that the pieces are linked in the same way.
    at = GetAddress(p, 0);
  }
  return bytes;
}

using testing::Read;


// Makes the layer one that may not be edited by setting its owner flag in the stored record. A
// failed assertion leaves only this helper, and the calling test carries on.
void Own(TEntityAddress address) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(address, layer));
  layer.owneratr = true;
  WriteLayer(layer);
}

// The record comes in with leftovers in its header fields, as a copied or reused record would
// have. Adding must clear them, take colour, line type and the rest from the style, and link the
// entity behind the layer's last one.
TEST(EntityAccess, AddingAppendsAtTheLayersTail) {
  TDrawingFixture d(1);
  TEntityStyle style{5, 2, 3, 1, 100, 0.25f};
  TEntityRecord r = TDrawingFixture::Line(1, 2);
  r.user0 = 100;
  r.user3 = 7;
  r.ss = 0xFFFF;
  r.visLvl = 3;
  r.index = 99;
  // Adding writes the new address into the record, which is how the test finds the entity again.
  ASSERT_TRUE(AddEntity(r, style, d.layers[0]));
  const TEntityAddress first = r.addr;
  TEntityRecord second = TDrawingFixture::Line(3, 4);
  ASSERT_TRUE(AddEntity(second, style, d.layers[0]));

  const TLayerRecord layer = d.Layer(d.layers[0]);
  EXPECT_EQ(layer.cnt, 2);
  EXPECT_TRUE(SameAddress(layer.first, first));
  EXPECT_TRUE(SameAddress(layer.last, second.addr));
  const TEntityRecord back = Read(first);
  EXPECT_EQ(back.user0, 0);
  EXPECT_EQ(back.user3, 0);
  EXPECT_EQ(back.ss, 0);
  EXPECT_EQ(back.visLvl, 0);
  EXPECT_EQ(back.index, 0);
  EXPECT_FALSE(back.last);
  EXPECT_EQ(back.color, 5);
  EXPECT_EQ(back.linetype, 2);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.attr, 1);
  EXPECT_EQ(back.factor, 100);
  EXPECT_EQ(back.ovrshut, 0.25f);
  // The first entity was stored with no successor, so this link proves that adding the second one
  // also rewrote the old tail in the store.
  EXPECT_TRUE(SameAddress(back.next, second.addr));
  EXPECT_TRUE(SameAddress(Read(second.addr).prev, first));
  EXPECT_TRUE(IsNilAddress(Read(second.addr).next));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// Three cases: an owned layer refuses, the scratch layer accepts although it is owned too, and
// RawAccess lifts the refusal.
TEST(EntityAccess, AddingRespectsOwnershipUnlessRaw) {
  TDrawingFixture d(1);
  Own(d.layers[0]);
  Own(DrawingState().scratchLayer);
  TEntityRecord r = TDrawingFixture::Line(0, 0);
  EXPECT_FALSE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingState().scratchLayer));
  SetRawAccess(true);
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  // RawAccess stays set until it is ended, and while it is set the later permission checks would
  // be skipped.
  EndRawAccess();
  // Only the raw addition counts here: the refused one left 0, and the one before went to the
  // scratch layer.
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 1);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(EntityAccess, TheExtentsSwitchSetsThenWidensTheLayersBox) {
  TDrawingFixture d(1);
  testing::FakeExtents extents;
  DrawingState().extentsSwitch = true;
  TEntityRecord r = TDrawingFixture::Line(10, 20);  // (10, 20) .. (11, 21)
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(d.Layer(d.layers[0]).min, (TVec3{10, 20, 0}));  // not widened from (-1, -1, -1)
  EXPECT_EQ(d.Layer(d.layers[0]).max, (TVec3{11, 21, 0}));
  r = TDrawingFixture::Line(-5, 30);
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  // The second line spans (-5, 30) to (-4, 31). Against the box (10, 20) to (11, 21) it lowers min
  // x to -5 and raises max y to 31, while min y 20 and max x 11 stay.
  EXPECT_EQ(d.Layer(d.layers[0]).min, (TVec3{-5, 20, 0}));
  EXPECT_EQ(d.Layer(d.layers[0]).max, (TVec3{11, 31, 0}));
  DrawingState().extentsSwitch = false;
  r = TDrawingFixture::Line(100, 100);
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  // With the switch off, a line reaching (101, 101) is added without touching the box.
  EXPECT_EQ(d.Layer(d.layers[0]).max, (TVec3{11, 31, 0}));
}

// The word takes effect only with its top bit set and exactly one of the low bits naming a set.
// 0x8004 has bit 2 alone and gives set 2, 0x8080 has bit 7 and gives set 7. 0x8006 names two sets,
// 0x8000 names none and 0x0004 lacks the top bit, so these three select nothing.
TEST(EntityAccess, AutoSelectionWord) {
  struct Case {
    std::uint16_t word;
    int set;  // -1 none
  } cases[] = {{0x8004, 2}, {0x8006, -1}, {0x0004, -1}, {0x8080, 7}, {0x8000, -1}};
  for (const Case& c : cases) {
    // A new drawing for each word keeps the selection counts of one case out of the next.
    TDrawingFixture d(1);
    DrawingSettings().SetAutoSelection(c.word);
    TEntityRecord r = TDrawingFixture::Line(0, 0);
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    // Going over all 16 sets shows that the entity joined the expected set and no other, both by
    // the set's count and by the entity's own membership.
    for (int n = 0; n < 16; ++n) {
      EXPECT_EQ(SelectionSetCount(n), n == c.set ? 1 : 0) << std::hex << c.word << " set " << n;
      EXPECT_EQ(IsInSelectionSet(n, Read(r.addr)), n == c.set);
    }
  }
}

// Covers two ways to fail: a record that cannot be written after its layer was accepted, and a
// store that has no pieces left.
TEST(EntityAccess, AnAdditionThatFailsChangesNothing) {
  TDrawingFixture d(1);
  d.AddLine(d.layers[0], 1);
  const TLayerRecord before = d.Layer(d.layers[0]);
  const std::int32_t used = DrawingStore().UsedTotal;
  // A type without a stored form cannot be written: nothing is linked and nothing stays allocated.
  TEntityRecord shell;
  shell.type = TEntityType::shell;
  d.ClearErrors();
  EXPECT_FALSE(AddEntity(shell, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 1);
  // The old tail must still have no successor. A link to the failed entity would leave the chain
  // pointing at pieces that were given back.
  EXPECT_TRUE(IsNilAddress(GetStoredNext(DrawingStore(), before.last)));
  // A full store.
  ASSERT_TRUE(FillStore(DrawingStore()));
  // Filling the store uses up its free room, and this object simulates a full disk until the end
  // of the test, so that the store cannot simply grow.
  TDiskFull full;
  TEntityRecord r = TDrawingFixture::Line(0, 0);
  EXPECT_FALSE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 1);
  EXPECT_TRUE(SameAddress(d.Layer(d.layers[0]).last, before.last));
}

// Deletes from the middle, the head and the tail and then the last remaining entity, since each
// case changes different links and different fields of the layer record.
TEST(EntityAccess, DeletingKeepsTheChainAndTheLayer) {
  TDrawingFixture d(1);
  testing::FakeAutomation automation;
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(d.AddLine(d.layers[0], float(i)));
  TEntityRecord third = Read(lines[2]);
  // The third line is given everything that deletion has to undo: a group end, membership in a
  // selection set and an attribute.
  CloseEntityGroup(third);
  ASSERT_TRUE(AddToSelectionSet(3, third));
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrInteger);
  attribute.name = "N";
  ASSERT_TRUE(AddAttribute(attribute, third.attrHead, third.attrTail));
  // AddAttribute changes the head and tail of the attribute chain in the record, so the header has
  // to be written before the stored entity knows its attribute. The third argument keeps the
  // record's own selection word.
  ASSERT_TRUE(StoreEntity(third, false, true, false));
  const std::int32_t used = DrawingStore().UsedTotal;

  // The middle: the neighbours join and the group end passes to the predecessor.
  ASSERT_TRUE(DeleteEntity(Read(lines[2])));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({lines[0], lines[1], lines[3]}));
  EXPECT_TRUE(IsStoredGroupEnd(DrawingStore(), lines[1]));
  EXPECT_EQ(SelectionSetCount(3), 0);
  // Usage must fall by more than 2, because the attribute's storage is released along with the
  // pieces of the line.
  EXPECT_LT(DrawingStore().UsedTotal, used - 2);
  // The list holds this single entry, so building the four lines fired no events and the deletion
  // fired exactly one, with the address the entity had.
  EXPECT_EQ(automation.events, (std::vector<std::string>{"132 " + std::to_string(lines[2].block) + ":" +
                                                         std::to_string(lines[2].offset)}));
  // The head and the tail.
  ASSERT_TRUE(DeleteEntity(Read(lines[0])));
  ASSERT_TRUE(DeleteEntity(Read(lines[3])));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({lines[1]}));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
  // The only one.
  ASSERT_TRUE(DeleteEntity(Read(lines[1])));
  const TLayerRecord layer = d.Layer(d.layers[0]);
  EXPECT_TRUE(IsNilAddress(layer.first) && IsNilAddress(layer.last));
  EXPECT_EQ(layer.cnt, 0);
  // A second deletion of a freed entity finds no layer and changes nothing.
  d.ClearErrors();
  // This copy still carries the address and layer from before the deletion, as a command holding
  // an old record would.
  TEntityRecord gone = third;
  EXPECT_FALSE(DeleteEntity(gone));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// The child chains sit behind a port, and the fake notes which of its operations are called.
// Freeing must pick them by entity type, and for a polyline ask for the vertices before the voids.
TEST(EntityAccess, FreeingAsksForTheChildChainsOfItsType) {
  TDrawingFixture d(1);
  testing::FakeChildChains children;
  struct Case {
    TEntityType type;
    std::vector<std::string> calls;
  } cases[] = {
      {TEntityType::line, {}},
      {TEntityType::polygon, {"holes 14"}},
      {TEntityType::polyline, {"vertices 25", "voids 25"}},
      {TEntityType::revsurf, {"vertices 26"}},
      {TEntityType::wall, {"items 32"}},
      {TEntityType::wallDim, {"subrecords 35"}},
  };
  for (const Case& c : cases) {
    children.calls.clear();
    TEntityRecord r;
    r.type = c.type;
    // The address is given to each type, yet only the polygon case expects a call for holes, so a
    // line with the field filled must still cause none.
    r.firstHole = {3, 64};  // a polygon with holes
    r.npnts = 3;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0])) << static_cast<int>(c.type);
    ASSERT_TRUE(DeleteEntity(Read(r.addr)));
    EXPECT_EQ(children.calls, c.calls) << static_cast<int>(c.type);
  }
}

// Changes to an entity on an owned layer are refused and the entity stays byte for byte.
TEST(EntityAccess, AnOwnedLayersEntityStaysAsItWas) {
  TDrawingFixture d(2);
  const TEntityAddress a = d.AddLine(d.layers[0], 1);
  const TEntityAddress b = d.AddLine(d.layers[1], 2);
  Own(d.layers[0]);
  const std::string bytes = ChainBytes(a);
  const std::int32_t used = DrawingStore().UsedTotal;
  struct Case {
    // Lambdas without captures convert to plain function pointers, which lets five operations with
    // different parameters run through the same loop.
    const char* name;
    bool (*change)(TEntityRecord&);
  } cases[] = {
      {"UpdateEntity", [](TEntityRecord& r) { return UpdateEntity(r); }},
      {"StoreEntity full", [](TEntityRecord& r) { return StoreEntity(r, false, false, true); }},
      {"StoreEntity header", [](TEntityRecord& r) { return StoreEntity(r, false, false, false); }},
      {"WriteEntityHeader", [](TEntityRecord& r) { return WriteEntityHeader(r); }},
      {"DeleteEntity", [](TEntityRecord& r) { return DeleteEntity(r); }},
  };
  for (const Case& c : cases) {
    // Read again for each case, because a refused operation may hand the record back changed, as
    // UpdateEntity does.
    TEntityRecord r = Read(a);
    // The changes touch a coordinate, a header field and the type, so a partial write of either
    // the header or the body would show up in the bytes.
    r.pt2 = {50, 50, 50};
    r.color = 13;
    r.type = TEntityType::line3;
    EXPECT_FALSE(c.change(r)) << c.name;
    EXPECT_EQ(ChainBytes(a), bytes) << c.name;
    // Steady usage shows that the chain was not resized before the refusal.
    EXPECT_EQ(DrawingStore().UsedTotal, used) << c.name;
  }
  // UpdateEntity hands back the stored record, the caller's changes dropped.
  TEntityRecord r = Read(a);
  r.color = 13;
  EXPECT_FALSE(UpdateEntity(r));
  EXPECT_EQ(r.color, Read(a).color);
  // Neither may an entity move into an owned layer.
  TEntityRecord other = Read(b);
  other.layer = d.layers[0];
  const std::string otherBytes = ChainBytes(b);
  EXPECT_FALSE(WriteEntityHeader(other));
  // The second attempt starts again from the stored record, since the first one was given a record
  // that is then no longer known to match the store.
  other = Read(b);
  other.layer = d.layers[0];
  EXPECT_FALSE(UpdateEntity(other));
  EXPECT_EQ(ChainBytes(b), otherBytes);
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 1);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(EntityAccess, MovingToAnotherLayer) {
  TDrawingFixture d(2);
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(d.AddLine(d.layers[0], float(i)));
  const TEntityAddress there = d.AddLine(d.layers[1], 9);
  TEntityRecord r = Read(lines[1]);
  const std::string bytes = ChainBytes(lines[1]);
  // Moving to the layer the entity is already on succeeds without rewriting anything. Unlinking
  // and appending it would have put it behind the third line.
  ASSERT_TRUE(MoveEntityToLayer(r, d.layers[0]));  // the same layer: nothing
  EXPECT_EQ(ChainBytes(lines[1]), bytes);
  ASSERT_TRUE(MoveEntityToLayer(r, d.layers[1]));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({lines[0], lines[2]}));
  // A moved entity goes to the tail, behind what the target layer already held.
  EXPECT_EQ(Texts(d.Chain(d.layers[1])), Texts({there, lines[1]}));
  EXPECT_TRUE(IsNilAddress(Read(lines[1]).next));
  EXPECT_TRUE(SameAddress(Read(lines[1]).layer, d.layers[1]));
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 2);
  EXPECT_EQ(d.Layer(d.layers[1]).cnt, 2);
  // Storing keeps an entity on its stored layer; writing the header with another layer moves it.
  r = Read(lines[0]);
  r.layer = d.layers[1];
  ASSERT_TRUE(StoreEntity(r, false, false, false));
  EXPECT_TRUE(SameAddress(Read(lines[0]).layer, d.layers[0]));
  // The layer is set a second time because StoreEntity took the stored layer back into the record.
  r.layer = d.layers[1];
  ASSERT_TRUE(WriteEntityHeader(r));
  EXPECT_EQ(Texts(d.Chain(d.layers[1])), Texts({there, lines[1], lines[0]}));
  // And so does an update.
  r = Read(lines[2]);
  r.layer = d.layers[1];
  r.pt1 = {7, 7, 7};
  ASSERT_TRUE(UpdateEntity(r));
  EXPECT_TRUE(d.Chain(d.layers[0]).empty());
  EXPECT_EQ(Read(lines[2]).pt1, (TVec3{7, 7, 7}));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(EntityAccess, UpdatingGrowsAndShrinksTheChain) {
  TDrawingFixture d(1);
  TEntityRecord r = TDrawingFixture::Polygon(3, 0);
  ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  const TEntityAddress after = d.AddLine(d.layers[0], 5);
  const std::int32_t used = DrawingStore().UsedTotal;
  // The sizes alternately grow and shrink the chain and end at the original 3 points, which is why
  // usage can be compared with its starting value after the loop.
  for (int n : {36, 4, 20, 3}) {
    TEntityRecord changed = TDrawingFixture::Polygon(n, 1);
    // A freshly built polygon knows no place in the drawing. Address and store are enough to aim
    // it at the existing entity; StoreEntity fills in links and layer from the store.
    changed.addr = r.addr;
    changed.store = r.store;
    ASSERT_TRUE(StoreEntity(changed, false, false, true)) << n;
    const TEntityRecord back = Read(r.addr);
    EXPECT_EQ(back.npnts, n);
    // The last point is the one lost if the chain came out too short. For n = 36 it is poly[35],
    // with x = 36 and y = 35 % 3 = 2.
    EXPECT_EQ(back.poly[n - 1], (TVec3{float(n), float((n - 1) % 3), 0}));
    EXPECT_EQ(testing::CheckDrawingInvariants(), "") << n;
  }
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  // The neighbour is still linked, so resizing kept the entity at its address and preserved its
  // links.
  EXPECT_TRUE(SameAddress(Read(r.addr).next, after));

  // A chain that cannot grow in a full store: false, and the stored record stays.
  const std::string bytes = ChainBytes(r.addr);
  ASSERT_TRUE(FillStore(DrawingStore()));
  TDiskFull full;
  TEntityRecord big = Read(r.addr);
  // Raising the count from 3 to 36 asks for more pieces than the chain has, and none can be had.
  big.npnts = 36;
  EXPECT_FALSE(UpdateEntity(big));
  EXPECT_EQ(ChainBytes(r.addr), bytes);
}

TEST(EntityAccess, InsaneCoordinatesAreReportedWhenUpdatedNotWhenRead) {
  TDrawingFixture d(1);
  testing::FakeMessageBoxes boxes;
  TEntityRecord c;
  c.type = TEntityType::circle;
  c.Radius = 10;
  ASSERT_TRUE(AddEntity(c, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord read = Read(c.addr);
  // One value is not a number and the other is infinite; both count as insane and are to be
  // replaced by 0.
  read.base = std::numeric_limits<float>::quiet_NaN();
  read.Center.x = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(boxes.boxes.empty());
  // The update still succeeds: bad coordinates are repaired and reported, not refused.
  ASSERT_TRUE(UpdateEntity(read));
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // The message is held in the ANSI code page and is converted before it is compared with the
  // UTF-8 literal. The centre is reported before the base although the base was spoiled first, so
  // the order comes from the check.
  EXPECT_NE(platform::AnsiToUtf8(boxes.boxes[0].text).find("Chyba v Kružnice  X souřadnice při poslední akci"),
            std::string::npos);
  EXPECT_NE(platform::AnsiToUtf8(boxes.boxes[1].text).find("Chyba v Kružnice  Báze při poslední akci"),
            std::string::npos);
  EXPECT_EQ(Read(c.addr).base, 0.0f);
  EXPECT_EQ(Read(c.addr).Center.x, 0.0f);
  EXPECT_EQ(Read(c.addr).Radius, 10.0f);
  float fine = 3;
  // False means that nothing was wrong; true would mean that the value had been replaced.
  EXPECT_FALSE(CheckCoordinate(fine, TEntityType::line, kCoordinateX));
}

// A negative block can belong to no entity, so the call has to stop before it reads or writes
// there. It reports exactly one error, kAccessErrorBadAddress.
TEST(EntityAccess, StoringAnInvalidAddressIsRefused) {
  TDrawingFixture d(1);
  TEntityRecord r = TDrawingFixture::Line(0, 0);
  r.addr = {-3, 7};
  d.ClearErrors();
  EXPECT_FALSE(StoreEntity(r, false, false, true));
  EXPECT_EQ(d.Errors(), (std::vector<int>{1000}));
}

TEST(EntityAccess, ReorderingPlacesARecordBehindItsAnchor) {
  TDrawingFixture d(2);
  std::vector<TEntityAddress> a;
  for (int i = 0; i < 4; ++i) a.push_back(d.AddLine(d.layers[0], float(i)));
  const TEntityAddress other = d.AddLine(d.layers[1], 9);
  SetGroupEnd(DrawingStore(), a[1], true);
  TEntityRecord anchor = Read(a[1]);
  TEntityRecord moved = Read(a[3]);
  ASSERT_TRUE(ReorderEntity(anchor, moved));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({a[0], a[1], a[3], a[2]}));
  EXPECT_FALSE(IsStoredGroupEnd(DrawingStore(), a[1]));
  EXPECT_TRUE(moved.last);  // the anchor's group now ends with it
  // From another layer, behind the last.
  anchor = Read(a[2]);
  moved = Read(other);
  ASSERT_TRUE(ReorderEntity(anchor, moved));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({a[0], a[1], a[3], a[2], other}));
  EXPECT_TRUE(d.Chain(d.layers[1]).empty());
  // The first behind the third.
  anchor = Read(a[3]);
  moved = Read(a[0]);
  ASSERT_TRUE(ReorderEntity(anchor, moved));
  EXPECT_EQ(Texts(d.Chain(d.layers[0])), Texts({a[1], a[3], a[0], a[2], other}));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(EntityAccess, GroupsMarksAndSelectionBits) {
  TDrawingFixture d(1);
  std::vector<TEntityAddress> a;
  for (int i = 0; i < 5; ++i) a.push_back(d.AddLine(d.layers[0], float(i)));
  TEntityRecord r = Read(a[1]);
  CloseEntityGroup(r);
  EXPECT_TRUE(r.last && Read(a[1]).last);
  r = Read(a[4]);
  ReadGroupStart(r);
  EXPECT_TRUE(SameAddress(r.addr, a[2]));
  r = Read(a[1]);
  ReadGroupStart(r);
  EXPECT_TRUE(SameAddress(r.addr, a[0]));
  CloseLayerGroup(d.layers[0]);
  EXPECT_TRUE(Read(a[4]).last);

  r = Read(a[2]);
  SetEntityMark(r, true);
  EXPECT_TRUE(IsEntityMarked(r));
  SetEntityMark(r, false);
  EXPECT_FALSE(IsEntityMarked(r));

  SetSelectionBit(r, 12, true);
  EXPECT_EQ(r.ss, 1 << 12);
  EXPECT_EQ(Read(a[2]).ss, 1 << 12);
  EXPECT_TRUE(IsSetMemberOnLayer(Read(a[0]), a[2], 12));
  EXPECT_FALSE(IsSetMemberOnLayer(Read(a[0]), a[2], 11));
  SetSelectionBit(r, 12, false);
  EXPECT_EQ(Read(a[2]).ss, 0);
}

TEST(EntityAccess, Numbering) {
  TDrawingFixture d(2);
  testing::FakeAutomation automation;
  TEntityRecord r = Read(d.AddLine(d.layers[0], 0));
  EnsureEntityNumber(r);
  EXPECT_EQ(r.index, 1);
  EXPECT_EQ(Read(r.addr).index, 1);
  // A second call must neither use up a number nor fire another event, so the layer's last number
  // stays 1 and the event list keeps one entry.
  EnsureEntityNumber(r);  // numbered already
  EXPECT_EQ(GetLayerLastNumber(d.layers[0]), 1);
  EXPECT_EQ(automation.events.size(), 1u);
  ClearEntityNumber(r);
  EXPECT_EQ(Read(r.addr).index, 0);

  // Copies of equally numbered sources share one new number; a group end closes the copy's group.
  TEntityRecord source = Read(r.addr);
  // The number 7 is set in the local record only. The copies must not inherit it but take the next
  // number of their own layer, which is 1.
  source.index = 7;
  // Carries the source number between calls: the second copy has the same source number 7 and so
  // shares the first copy's number. The source's group end then resets it to 0, so that a later
  // group gets a number of its own.
  std::int32_t last = 0;
  TEntityRecord copy1 = Read(d.AddLine(d.layers[1], 1));
  TEntityRecord copy2 = Read(d.AddLine(d.layers[1], 2));
  RenumberCopiedEntity(source, copy1, last);
  source.last = true;
  RenumberCopiedEntity(source, copy2, last);
  EXPECT_EQ(Read(copy1.addr).index, 1);
  EXPECT_EQ(Read(copy2.addr).index, 1);
  EXPECT_TRUE(Read(copy2.addr).last);
  EXPECT_EQ(last, 0);

  // Sub-indices of a numbered group count on its first entity.
  TEntityRecord head = Read(d.AddLine(d.layers[0], 3));
  TEntityRecord member = Read(d.AddLine(d.layers[0], 4));
  for (TEntityRecord* e : {&head, &member}) {
    e->user0 = 100;
    UpdateEntity(*e);
  }
  // Ends the group of the entity before, so that head starts a group. Otherwise the count would be
  // kept on an earlier entity of the layer.
  SetGroupEnd(DrawingStore(), GetStoredPrev(DrawingStore(), head.addr), true);
  // Asked through the second member, but the count is kept in lastWallIndex of the group's first
  // entity; that is why the next call gives 2.
  EXPECT_EQ(NextGroupSubIndex(Read(member.addr)), 1);
  EXPECT_EQ(NextGroupSubIndex(Read(member.addr)), 2);
  EXPECT_EQ(Read(head.addr).lastWallIndex, 2);
  // The copy's user0 was not set to 100, and it gets 0 instead of a sub-index.
  EXPECT_EQ(NextGroupSubIndex(Read(copy1.addr)), 0);
}

TEST(EntityAccess, ChainChecksReportBrokenLinksWhileTheChannelIsOn) {
  TDrawingFixture d(1);
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  const TEntityAddress a = d.AddLine(d.layers[0], 0);
  const TEntityAddress b = d.AddLine(d.layers[0], 1);
  SetStoredPrev(DrawingStore(), b, TEntityAddress{5, 64});  // b does not point back to a
  TEntityRecord r = Read(a);
  // Code 7 stands for this fault: the successor does not point back. The debug checks report it as
  // 200 + 7 = 207.
  EXPECT_EQ(CheckStoredLinks(r), 7);
  ASSERT_TRUE(WriteEntityHeader(r));
  EXPECT_TRUE(status.calls.empty());  // the channel is off
  SetTraceChannel(20, true);
  // Now the record in memory also disagrees with the stored link, which adds the neighbour error
  // 200 to the 207.
  r.next = TEntityAddress{6, 32};
  WriteEntityHeader(r);
  // Looks for the line anywhere among the status calls, so that other status output does not
  // matter.
  const auto shown = [&](const std::string& line) {
    return std::find(status.calls.begin(), status.calls.end(), line) != status.calls.end();
  };
  EXPECT_TRUE(shown("info 207{6576}"));
  EXPECT_TRUE(shown("info 200{6576}"));
  // The channel setting outlives the drawing, so it is switched off for the tests that follow.
  SetTraceChannel(20, false);
}

// A damaged file whose chains run in a circle: walks along them end.
TEST(EntityAccess, WalksOfCircularChainsEnd) {
  TDrawingFixture d(1);
  std::vector<TEntityAddress> a;
  for (int i = 0; i < 3; ++i) a.push_back(d.AddLine(d.layers[0], float(i)));
  // Together with the next line this closes the layer's chain into a ring in both directions.
  SetStoredPrev(DrawingStore(), a[0], a[2]);
  SetStoredNext(DrawingStore(), a[2], a[0]);
  TEntityRecord r = Read(a[1]);
  ReadGroupStart(r);  // no group end anywhere: round and round
  // A piece chain that runs back into itself: the update's count ends.
  TEntityRecord line = Read(a[1]);
  TEntityAddress at = line.addr;
  // Two steps lead to the third piece of the line, whose link is then pointed back at the first.
  for (int i = 0; i < 2; ++i) at = GetAddress(RecordPointer(DrawingStore(), at, false), 0);
  StoreAddress(RecordPointer(DrawingStore(), at, true), line.addr);
  line.pt1 = {4, 4, 4};
  // The result is left unchecked on purpose: for damaged chains the test asks only that the calls
  // return.
  UpdateEntity(line);
  DeleteAllLayerEntities(d.layers[0]);
}

TEST(EntityAccess, TheStyle) {
  TDrawingFixture d(1);
  // The current style is returned by reference, so this changes the style the whole program
  // shares.
  CurrentEntityStyle().attr = 6;
  CurrentEntityStyle().color = 9;
  ResetEntityStyle();
  const TEntityStyle s = CurrentEntityStyle();
  EXPECT_EQ(s.color, 1);
  EXPECT_EQ(s.linetype, 1);
  EXPECT_EQ(s.width, 1);
  EXPECT_EQ(s.factor, 384.0f);
  EXPECT_EQ(s.ovrshut, 0.0f);
  EXPECT_EQ(s.attr, 6);  // left alone
  TEntityRecord r;
  // Six different values, so that fields mixed up on the way into the record and back would show:
  // colour is the first, 2, and overshoot the last, 7.
  ApplyEntityStyle(TEntityStyle{2, 3, 4, 5, 6, 7}, r);
  TEntityStyle back;
  SaveEntityStyle(back, r);
  EXPECT_EQ(back.color, 2);
  EXPECT_EQ(back.ovrshut, 7.0f);
}

// A reference drawing's store: its header block reserved, one layer (its address at byte 224 of
// block 0) and, when nested is given, a reference drawing on it whose store is nested.
TRecordStore* ReferenceStore(const std::string& file, TRecordStore* nested) {
  TLayerRecord layer;
  TRecordStore* store = testing::NewReferenceStore(file, layer);
  if (nested) {
    TEntityRecord xref;
    xref.type = TEntityType::xref;
    xref.symname = "inner.vx6";
    TEntityAddress none;
    SetNilAddress(none);
    // The call updates count, first and last in the local layer record only, so the layer has to
    // be written afterwards or the store would not know its entity. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value.
    EXPECT_TRUE(AddEntityRecordIn(*store, xref, CurrentEntityStyle(), layer.addr, none, layer.cnt, layer.min,
                                  layer.max, false, layer.last, layer.first, true));
    EXPECT_TRUE(WriteLayerIn(*store, layer));
    SetLoadedReferenceStore(xref, nested);
  }
  return store;
}

TEST(EntityAccess, DeletingAReferenceDrawingClosesItsStoresNestedFirst) {
  TDrawingFixture d(1);
  const std::string innerFile = d.Folder().Path("inner.vx6");
  const std::string outerFile = d.Folder().Path("outer.vx6");
  // The inner store has to exist first, since the outer one is built with a drawing that refers to
  // it.
  TRecordStore* inner = ReferenceStore(innerFile, nullptr);
  TRecordStore* outer = ReferenceStore(outerFile, inner);
  TEntityRecord xref;
  xref.type = TEntityType::xref;
  xref.symname = "outer.vx6";
  ASSERT_TRUE(AddEntity(xref, CurrentEntityStyle(), d.layers[0]));
  SetLoadedReferenceStore(xref, outer);
  ASSERT_EQ(LoadedReferenceStoreCount(), 2);
  // The entity is read afresh, so its loaded store must be found from the stored entity rather
  // than through the local record.
  ASSERT_TRUE(DeleteEntity(Read(xref.addr)));
  EXPECT_EQ(LoadedReferenceStoreCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(innerFile));
  EXPECT_FALSE(std::filesystem::exists(outerFile));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(EntityAccess, ClosingAllReferenceStoresTakesThoseMarkedAsReferences) {
  TDrawingFixture d(1);
  const std::string markedFile = d.Folder().Path("marked.vx6");
  const std::string plainFile = d.Folder().Path("plain.vx6");
  TEntityRecord marked, plain;
  for (TEntityRecord* r : {&marked, &plain}) {
    r->type = TEntityType::xref;
    ASSERT_TRUE(AddEntity(*r, CurrentEntityStyle(), d.layers[0]));
  }
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrString);
  // This attribute is the only difference between the two drawings and decides which store is
  // closed.
  attribute.name = "vx-xref";
  ASSERT_TRUE(AddAttribute(attribute, marked.attrHead, marked.attrTail));
  ASSERT_TRUE(StoreEntity(marked, false, true, false));
  SetLoadedReferenceStore(marked, ReferenceStore(markedFile, nullptr));
  TRecordStore* plainStore = ReferenceStore(plainFile, nullptr);
  SetLoadedReferenceStore(plain, plainStore);
  CloseAllReferenceStores();
  EXPECT_FALSE(std::filesystem::exists(markedFile));
  EXPECT_TRUE(std::filesystem::exists(plainFile));
  EXPECT_EQ(LoadedReferenceStoreCount(), 1);
  TEntityRecord r = Read(plain.addr);
  // The unmarked store has to be closed by itself; this also leaves no loaded store or file behind
  // for later tests.
  CloseReferenceStore(r);
  EXPECT_EQ(LoadedReferenceStoreCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(plainFile));
}

}  // namespace
}  // namespace kv
