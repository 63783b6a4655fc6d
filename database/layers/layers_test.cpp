/*
 * Exercises the layer functions on a drawing built by the fixture, and mostly judges them by what
 * is read back from the store. A TLayerRecord is only a copy: a test reads it, changes it and
 * calls WriteLayer, because functions that take an address see nothing but the stored pieces. The
 * layer count, the list anchors, the current layer and the user name are shared state, which
 * several tests set by hand to reach a case cheaply. Order therefore matters within a test, as
 * later expectations build on what earlier calls left behind.
 */
#include "database/layers/layers.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "platform/files/files.h"

namespace kv {
namespace {

using testing::FillStore;
using testing::TDiskFull;

using testing::TDrawingFixture;

// Prints bytes from..to-1 in memory order, high digit first, with a blank before each index
// divisible by 4. The groups thus line up with the layout's offsets, and a 32-bit 1000 (0x3E8)
// shows as E8030000.
std::string Hex(const std::uint8_t* p, int from, int to) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = from; i < to; ++i) {
    if (i > from && i % 4 == 0) text += ' ';
    text += digits[p[i] >> 4];
    text += digits[p[i] & 15];
  }
  return text;
}

// The data bytes (4-31) of the layer's five pieces.
std::vector<std::string> LayerPieceHex(TEntityAddress address) {
  std::vector<std::string> pieces;
  // Stops early at a nil link, so a chain that is too short gives fewer strings and fails the
  // comparison.
  for (int i = 0; i < kLayerPieces && !IsNilAddress(address); ++i) {
    const std::uint8_t* p = RecordPointer(DrawingStore(), address, false);
    pieces.push_back(Hex(p, 4, 32));
    // Bytes 0-3 link to the next piece; they are followed here but left out of the text, since
    // their values depend on where the store placed the pieces.
    address = GetAddress(p, 0);
  }
  return pieces;
}

std::string Name(const TLayerRecord& layer) { return std::string(layer.name, kLayerNameSize); }

void SetName(TLayerRecord& layer, std::string_view name) {
  // Blanks first, because names are padded and have no terminator; a longer name is cut at 8
  // characters.
  std::memset(layer.name, ' ', kLayerNameSize);
  std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), kLayerNameSize));
}


TEST(LayerLayout, FieldsLieWhereTheFileFormatPutsThem) {
  TDrawingFixture d(0);
  TLayerRecord layer;
  ASSERT_TRUE(CreateLayerRecord(layer));
  // The link addresses in this test are invented. They are only stored and compared, never
  // followed, so nothing needs to exist there.
  layer.next = {2, 64};
  layer.prev = {3, 96};
  layer.owneratr = true;
  layer.num = 7;
  layer.cnt = 1000;
  layer.Visible = true;
  layer.color = 14;
  layer.first = {4, 128};
  layer.last = {4, 160};
  SetName(layer, "ABCDEFGH");
  layer.gridorg = {1, 2, 3};
  layer.attrHead = {5, 32};
  // The z of 99 in the three spacings must not turn up in any piece.
  layer.showdivs = {4, 5, 99};
  layer.shw1divs = {6, 7, 99};
  layer.snapdivs = {8, 9, 99};
  layer.attrTail = {5, 64};
  layer.snapgrid = true;
  // Only the second grid flag is set, so swapped flags would show: bytes 6-7 of piece 4 stay 0000
  // and bytes 8-9 become 0100. The 0400 after them is the default angleSteps.
  layer.shw1divsOn = true;
  layer.gridRotation = 0.5f;
  layer.onoff = 3;
  layer.group = -1;
  layer.min = {-1, -2, -3};
  layer.max = {10, 11, 12};
  layer.refpnt = {13, 14, 15};
  layer.lastindex = 42;
  // Goes straight to byte 13 in the store, as the record has no field for it. Done before
  // WriteLayer so that the write has a level to preserve: piece 1 must read 01 05 0700, which is
  // owned, level 5, num 7.
  SetLayerAccessLevel(layer, 5);
  ASSERT_TRUE(WriteLayer(layer));
  // Values are little-endian. The z of max does not follow its x and y: piece 5 holds 10, 11, then
  // refpnt 13, 14, 15, and only then 12 (00004041), followed by lastindex 42 (2A).
  EXPECT_EQ(LayerPieceHex(layer.addr), (std::vector<std::string>{
                                            "02004000 03006000 01050700 E8030000 01000E00 04008000 0400A000",
                                            "41424344 45464748 0000803F 00000040 00004040 00000000 05002000",
                                            "00008040 0000A040 0000C040 0000E040 00000041 00001041 05004000",
                                            "01000000 01000400 0000003F 0300FFFF 000080BF 000000C0 000040C0",
                                            "00002041 00003041 00005041 00006041 00007041 00004041 2A000000",
                                        }));
  EXPECT_EQ(GetLayerAccessLevel(layer), 5);  // kept by the write

  // The spacings' z values are not stored: the reader leaves the caller's.
  TLayerRecord back;
  back.showdivs.z = back.shw1divs.z = back.snapdivs.z = -7;
  ASSERT_TRUE(ReadLayer(layer.addr, back));
  EXPECT_EQ(back.showdivs, (TVec3{4, 5, -7}));
  EXPECT_EQ(back.snapdivs, (TVec3{8, 9, -7}));
  EXPECT_EQ(Name(back), "ABCDEFGH");
  EXPECT_TRUE(back.owneratr && back.Visible && back.snapgrid && !back.showdivsOn && back.shw1divsOn);
  EXPECT_EQ(back.min, (TVec3{-1, -2, -3}));
  EXPECT_EQ(back.max, (TVec3{10, 11, 12}));
  EXPECT_EQ(back.refpnt, (TVec3{13, 14, 15}));
  EXPECT_EQ(back.lastindex, 42);
  EXPECT_EQ(back.cnt, 1000);
  EXPECT_EQ(back.group, -1);

  // Nil addresses: reading fails, writing and the access level report.
  d.ClearErrors();
  TLayerRecord nil;
  EXPECT_FALSE(ReadLayerOrFail(TEntityAddress{}, nil));
  EXPECT_FALSE(WriteLayer(nil));
  EXPECT_EQ(GetLayerAccessLevel(nil), 0);
  SetLayerAccessLevel(nil, 1);
  // One error for each of the four calls above, in call order.
  EXPECT_EQ(d.Errors(), (std::vector<int>{11, 12, 52, 53}));
}

TEST(Layers, ANewLayerHasTheDefaults) {
  TDrawingFixture d(0);
  testing::FakeView view;
  view.z = 96;
  TLayerRecord layer;
  // A leftover value in the caller's record: creating must reset it, so the count read back is 0.
  layer.cnt = 5;
  ASSERT_TRUE(CreateLayerRecord(layer));
  TLayerRecord back;
  ASSERT_TRUE(ReadLayer(layer.addr, back));
  EXPECT_EQ(Name(back), "INVALID*");
  EXPECT_TRUE(IsNilAddress(back.next) && IsNilAddress(back.prev) && IsNilAddress(back.first) &&
              IsNilAddress(back.last) && IsNilAddress(back.attrHead) && IsNilAddress(back.attrTail));
  EXPECT_FALSE(back.owneratr);
  EXPECT_EQ(back.num, -1);
  EXPECT_EQ(back.cnt, 0);
  EXPECT_TRUE(back.Visible);
  EXPECT_EQ(back.color, 1);
  EXPECT_EQ(back.gridorg, (TVec3{0, 0, 96}));
  EXPECT_EQ(back.angleSteps, 4);
  EXPECT_EQ(back.group, -1);
  EXPECT_EQ(back.min, (TVec3{-1, -1, -1}));
  EXPECT_EQ(back.max, (TVec3{1, 1, 1}));
  EXPECT_EQ(GetLayerAccessLevel(back), 0);
  EXPECT_EQ(DrawingState().layerCount, 0);  // not in the list yet
}

TEST(Layers, TheListIsLinkedBothWaysAndPositionsCount) {
  TDrawingFixture d(4);
  const TDrawingState& state = DrawingState();
  EXPECT_EQ(state.layerCount, 4);
  EXPECT_TRUE(SameAddress(state.firstLayer, d.layers[0]));
  EXPECT_TRUE(SameAddress(state.lastLayer, d.layers[3]));
  for (int i = 0; i < 4; ++i) {
    const TLayerRecord layer = d.Layer(d.layers[i]);
    EXPECT_TRUE(SameAddress(layer.prev, i > 0 ? d.layers[i - 1] : TEntityAddress{}));
    EXPECT_TRUE(SameAddress(layer.next, i < 3 ? d.layers[i + 1] : TEntityAddress{}));
  }
  // At least 1: the first and the second layer both give 1.
  EXPECT_EQ(LayerPosition(d.layers[0]), 1);
  EXPECT_EQ(LayerPosition(d.layers[1]), 1);
  EXPECT_EQ(LayerPosition(d.layers[2]), 2);
  EXPECT_EQ(LayerPosition(d.layers[3]), 3);
  EXPECT_EQ(LayerPosition(state.scratchLayer), 4);  // not in the list: the number of layers
  // The checker answers with text; an empty string means it found nothing to object to.
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(Layers, CreatingStopsAtTheLimitAndWhenTheStoreIsFull) {
  TDrawingFixture d(1);
  TLayerRecord layer;
  // The limit is tested against the counter, not by walking the list, so setting the number is
  // enough to reach it.
  DrawingState().layerCount = 1000;
  EXPECT_EQ(CreateLayer(layer), kCreateLayerLimit);
  DrawingState().layerCount = 999;
  EXPECT_EQ(CreateLayer(layer), kCreateLayerOk);
  EXPECT_EQ(DrawingState().layerCount, 1000);
  // Other stores know no limit, and their lists are not counted.
  ASSERT_TRUE(CreateRecordStore(d.Folder().Path("other.vx6"), AuxiliaryStore()));
  // Both anchors start nil, as an empty list; the first layer appended must become head and tail
  // at once.
  TEntityAddress head, tail;
  EXPECT_EQ(CreateLayerIn(layer, AuxiliaryStore(), head, tail), kCreateLayerOk);
  EXPECT_EQ(DrawingState().layerCount, 1000);
  EXPECT_TRUE(SameAddress(head, layer.addr) && SameAddress(tail, layer.addr));

  // Brings the count well below the limit, so that the next refusal can only come from lack of
  // space. The list itself holds two layers at this point.
  DrawingState().layerCount = 1;
  const TEntityAddress last = DrawingState().lastLayer;
  ASSERT_TRUE(FillStore(DrawingStore()));
  TDiskFull full;
  // A failed allocation must leave no trace: the address is nil, and neither the tail nor the
  // count has moved.
  EXPECT_EQ(CreateLayer(layer), kCreateLayerNoSpace);
  EXPECT_TRUE(IsNilAddress(layer.addr));
  EXPECT_TRUE(SameAddress(DrawingState().lastLayer, last));
  EXPECT_EQ(DrawingState().layerCount, 1);
}

// A drawing that came with more layers than allowed keeps its count, so no further layer gets in.
TEST(Layers, ADrawingBeyondTheLimitKeepsItsCount) {
  TDrawingFixture d(0);
  // Built from CreateLayerRecord and AppendLayer because CreateLayer refuses at 1000, while
  // appending does not check the limit.
  for (int i = 0; i < 1001; ++i) {
    TLayerRecord layer;
    ASSERT_TRUE(CreateLayerRecord(layer));
    ASSERT_TRUE(AppendLayer(layer));
  }
  ASSERT_EQ(DrawingState().layerCount, 1001);
  EXPECT_FALSE(EnsureCurrentLayer());
  EXPECT_EQ(DrawingState().layerCount, 1001);
  TLayerRecord another;
  EXPECT_EQ(CreateLayer(another), kCreateLayerLimit);
  // A nil address also counts as editable, so the check for a non-nil current layer below is
  // needed as well. Together they show that a usable layer is current although EnsureCurrentLayer
  // answered false.
  EXPECT_TRUE(IsLayerEditableFor(DrawingSettings().CurrentLayer()));
  EXPECT_FALSE(IsNilAddress(DrawingSettings().CurrentLayer()));
}

TEST(Layers, FindByName) {
  TDrawingFixture d(0);
  testing::FakeLayerNames longNames;
  const TEntityAddress walls = d.NewLayer("WALLS");
  const TEntityAddress tilde = d.NewLayer("AB~1");
  const TEntityAddress doors = d.NewLayer("DOORS");
  longNames.names[testing::FakeLayerNames::Key(doors)] = "VERY LONG NAME OF DOORS";
  struct Case {
    std::string name;
    TEntityAddress found;  // nil: not found
  } cases[] = {
      {"walls", walls},                  // without case, blank-padded
      {"WALLS   ", walls},
      {"WALL", {}},
      {"AB~1", tilde},                   // "~": the 8 stored characters
      {"VERY LONG NAME OF DOORS", doors},  // the long name
      {"very long name of doors", doors},
      {"ANOTHER LONG NAME", {}},
  };
  for (const Case& c : cases) {
    TEntityAddress found;
    // The whole padded name has to match, so "WALL" does not find "WALLS". The address is compared
    // only after a hit.
    const bool any = FindLayerByName(c.name, found);
    EXPECT_EQ(any, !IsNilAddress(c.found)) << c.name;
    if (any) {
      EXPECT_TRUE(SameAddress(found, c.found)) << c.name;
    }
  }
}

TEST(Layers, UniqueNamesFitEightCharacters) {
  TDrawingFixture d(0);  // message 102 reads "{102}": five characters
  char name[kLayerNameSize];
  MakeUniqueLayerName(name);
  EXPECT_EQ(std::string(name, kLayerNameSize), "{102}0  ");
  d.NewLayer("{102}1");
  d.NewLayer("{102}2");
  // The search starts at 2, which is taken, and moves up to 3; the free number 0 below the count
  // is not tried.
  MakeUniqueLayerName(name);  // from the count, 2, on
  EXPECT_EQ(std::string(name, kLayerNameSize), "{102}3  ");
  // "{102}1234" would be nine characters. The message text is shortened and the number kept whole:
  // "{102" and "1234" make eight.
  DrawingState().layerCount = 1234;
  MakeUniqueLayerName(name);
  EXPECT_EQ(std::string(name, kLayerNameSize), "{1021234");
}

TEST(Layers, MakingALayerCurrent) {
  TDrawingFixture d(3);
  testing::FakeLayerStatus status;
  TLayerRecord layer = d.Layer(d.layers[2]);
  layer.color = 9;
  layer.Visible = false;
  // Without this write MakeLayerCurrent, which gets only the address, would see the old colour and
  // visibility.
  WriteLayer(layer);
  ASSERT_TRUE(MakeLayerCurrent(d.layers[2], true));
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[2]));
  EXPECT_EQ(CurrentEntityStyle().color, 9);
  EXPECT_TRUE(d.Layer(d.layers[2]).Visible);
  EXPECT_EQ(status.calls, (std::vector<std::string>{"status L2      ", "switches"}));

  // An owned layer gives way to the first editable one.
  TLayerRecord first = d.Layer(d.layers[0]);
  // The flag alone makes the layer uneditable here; no owner attribute is needed for that.
  first.owneratr = true;
  WriteLayer(first);
  TLayerRecord second = d.Layer(d.layers[1]);
  second.owneratr = true;
  WriteLayer(second);
  // Layer 1 is refused, then the search from the head passes layer 0, also owned, and ends at
  // layer 2.
  ASSERT_TRUE(MakeLayerCurrent(d.layers[1], false));
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[2]));

  // None editable: a new layer with a unique name.
  layer = d.Layer(d.layers[2]);
  layer.owneratr = true;
  WriteLayer(layer);
  ASSERT_TRUE(MakeLayerCurrent(d.layers[0], false));
  EXPECT_EQ(DrawingState().layerCount, 4);
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), DrawingState().lastLayer));
  TLayerRecord made;
  ASSERT_TRUE(ReadCurrentLayer(made));
  // The number is 4 although "{102}3" is free: the new layer is already counted when its name is
  // chosen.
  EXPECT_EQ(Name(made), "{102}4  ");
  EXPECT_TRUE(EnsureCurrentLayer());
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(Layers, SteppingSkipsHiddenAndOwnedLayersAndWraps) {
  TDrawingFixture d(4);
  TLayerRecord hidden = d.Layer(d.layers[1]);
  hidden.Visible = false;
  WriteLayer(hidden);
  TLayerRecord owned = d.Layer(d.layers[2]);
  owned.owneratr = true;
  WriteLayer(owned);
  // Only layers 0 and 3 can be stopped at. Forward reaches 3, forward again wraps to 0, and
  // backward from 0 wraps to 3.
  StepCurrentLayer(true, false);
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[3]));
  StepCurrentLayer(true, false);
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[0]));
  StepCurrentLayer(false, false);
  EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), d.layers[3]));
}

TEST(Layers, OwnershipByTheUserName) {
  TDrawingFixture d(1);
  // The user name is the whole identity in ownership checks, so assigning another one switches the
  // user.
  Sys().userName = "ANNA";
  TLayerRecord layer = d.Layer(d.layers[0]);
  ASSERT_TRUE(ClaimLayer(layer));
  EXPECT_TRUE(layer.owneratr);
  // Owned means locked for everyone: IsLayerEditable does not ask who the owner is, so it is false
  // even for ANNA.
  EXPECT_FALSE(IsLayerEditable(layer));
  // Read afresh, so the owner's name must come from the stored attribute and not from the record
  // that was claimed.
  TLayerRecord back = d.Layer(d.layers[0]);
  TShortString owner;
  ASSERT_TRUE(GetLayerOwnerName(back, owner));
  EXPECT_EQ(owner, "ANNA");
  EXPECT_TRUE(ClaimLayer(back));  // hers already

  Sys().userName = "BOB";
  EXPECT_FALSE(ClaimLayer(back));
  EXPECT_FALSE(ReleaseLayer(back));
  Sys().userName = "ANNA";
  ASSERT_TRUE(ReleaseLayer(back));
  EXPECT_FALSE(back.owneratr);
  // The owner attribute was the only one in the chain, so releasing leaves the chain empty.
  EXPECT_TRUE(IsNilAddress(back.attrHead));
  EXPECT_TRUE(ReleaseLayer(back));  // nobody's
  EXPECT_TRUE(IsLayerEditable(d.Layer(d.layers[0])));

  // A flag without its attribute is cleared and written.
  back.owneratr = true;
  WriteLayer(back);
  EXPECT_FALSE(GetLayerOwner(back));
  EXPECT_FALSE(d.Layer(d.layers[0]).owneratr);

  // The scratch layer is always editable.
  TLayerRecord scratch = d.Layer(DrawingState().scratchLayer);
  // Set in the copy only and not written; the scratch layer is editable despite the flag.
  scratch.owneratr = true;
  EXPECT_TRUE(IsLayerEditable(scratch));
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

TEST(Layers, FreeingALayerFreesItsAttributes) {
  TDrawingFixture d(0);
  TLayerRecord layer;
  // Taken before the layer exists, so the final comparison covers its pieces and the owner
  // attribute added by ClaimLayer. The layer is never appended, hence needs no unlinking before it
  // is freed.
  const std::int32_t used = DrawingStore().UsedTotal;
  ASSERT_TRUE(CreateLayerRecord(layer));
  Sys().userName = "ANNA";
  ASSERT_TRUE(ClaimLayer(layer));
  FreeLayerRecord(layer);
  EXPECT_TRUE(IsNilAddress(layer.addr));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
}

TEST(Layers, DeletingAllEntitiesOfALayer) {
  TDrawingFixture d(2);
  // Alternates between the layers, giving each ten lines.
  for (int i = 0; i < 20; ++i) d.AddLine(d.layers[i % 2], float(i));
  DeleteAllLayerEntities(d.layers[0]);
  EXPECT_EQ(d.Layer(d.layers[0]).cnt, 0);
  EXPECT_TRUE(d.Chain(d.layers[0]).empty());
  EXPECT_EQ(d.Chain(d.layers[1]).size(), 10u);
  // Read after the lines were added: WriteLayer stores the entire record, so an older copy would
  // put back an outdated count and entity chain.
  TLayerRecord owned = d.Layer(d.layers[1]);
  owned.owneratr = true;
  WriteLayer(owned);
  DeleteAllLayerEntities(d.layers[1]);
  EXPECT_EQ(d.Chain(d.layers[1]).size(), 10u);
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// A damaged file whose lists run in a circle: every walk ends.
TEST(Layers, WalksOfACircularLayerListEnd) {
  TDrawingFixture d(3);
  TLayerRecord last = d.Layer(d.layers[2]);
  // Closes the circle forwards; the first layer's prev closes it backwards below. No nil link is
  // left to stop a walk, only the bound on its steps.
  last.next = d.layers[0];
  WriteLayer(last);
  TLayerRecord first = d.Layer(d.layers[0]);
  first.prev = d.layers[2];
  first.owneratr = true;
  WriteLayer(first);
  for (int i = 1; i < 3; ++i) {
    TLayerRecord layer = d.Layer(d.layers[i]);
    layer.owneratr = true;
    WriteLayer(layer);
  }
  TEntityAddress found;
  EXPECT_FALSE(FindLayerByName("NONE", found));
  // The walk may go round several times before the bound ends it, so only a lower limit of the
  // result can be expected.
  EXPECT_GE(LayerPosition(DrawingState().scratchLayer), 3);
  char name[kLayerNameSize];
  MakeUniqueLayerName(name);
  // No layer is eligible, so the search finds nothing to stop at; the point is that it returns.
  StepCurrentLayer(true, false);
  // Every layer owned: a new one is made (the limit of the count still holds).
  EXPECT_TRUE(MakeLayerCurrent(d.layers[0], false));
}

}  // namespace
}  // namespace kv
