/*
 * Runs short assembler programs in the macro VM against a drawing store and checks what the
 * entity, attribute, layer, symbol definition and undo rows do to it. A test sets up the drawing,
 * builds a program from the string helpers, and lets a hook place records and strings in macro
 * memory between loading and running. Results are then read from the VM stack, from the images in
 * macro memory and from the store. Refusals are mostly shown by comparing a dump of the drawing
 * before and after, and many tests end with the store's integrity check.
 */
#include "macro/builtins/entity_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/store_fixture.h"
#include "database/testing/symbol_fixture.h"
#include "database/undo/undo_journal.h"
#include "display/generators/basic_generators.h"
#include "engine/feedback/highlight.h"
#include "engine/testing/echo_draw_fake.h"
#include "macro/builtins/builtin_rows.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/attribute_image.h"
#include "macro/records/entity_image.h"
#include "macro/records/symbol_def_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"

namespace kv::entity_rows_test {
namespace {

using testing::DumpDrawing;

// Macro memory is shared out by hand, so a test that steps away from these bases can land on
// another one: kRec + 1000 is kA and kRec + 2000 is kStr. That is fine as long as one program does
// not use both meanings.
constexpr std::int32_t kRec = 30000;   // an entity image
constexpr std::int32_t kA = 31000;     // attribute images
constexpr std::int32_t kB = 31200;
constexpr std::int32_t kDef = 31400;   // a definition image
constexpr std::int32_t kStr = 32000;   // string variables
// The 300 bytes between the two string variables leave room for a full short string, which is a
// length byte and up to 255 characters.
constexpr std::int32_t kStr2 = 32300;
constexpr std::int32_t kVar = 32600;   // scalar variables
constexpr std::int32_t kVar2 = 32610;

// Takes 64 bits so that plain numbers and the values of VmAddressValue go through the one helper
// without being cut.
std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }
// A string operand is three pushes: the room of the variable, a zero, and the address last. The
// room given here is 255; the program that declares its strings with 80 passes 80 instead.
std::string Str(std::int32_t at) { return "PUSH2 255\nPUSH2 0\n" + Push(at); }
std::string A(int row) { return "CALLA " + N(row) + "\n"; }
std::string B(int row) { return "CALLB " + N(row) + "\n"; }

// Puts the row registration, the run and the transfers between store records and macro images in
// one place. The image helpers use the same encoders and decoders as the records, so a test seldom
// has to know a byte offset.
class EntityRowsTest : public testing::VmDrawingFixture {
 protected:
  EntityRowsTest() {
    RegisterBuiltinYields();
    RegisterConventionRows();
    RegisterEntityRows();
  }

  // The hook runs after Load and before VmRun, so what it writes is in the loaded program's memory
  // when the first instruction executes. EndMacroEntityRows is not called here: a test that
  // depends on the clean-up at the end of a run calls it itself, and can look at the state before
  // that.
  void RunWith(const std::string& source, const std::function<void()>& before = {}) {
    Load(source + "\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }

  // The length is kept in one byte, so text may hold at most 255 characters. Zero bytes inside the
  // text are copied like others, as the size comes from the view and not from a terminator.
  static void PutString(std::int32_t at, std::string_view text) {
    TShortString s;
    s.len = static_cast<std::uint8_t>(text.size());
    std::memcpy(s.ch, text.data(), text.size());
    VmWriteString(at, s);
  }
  // The image carries the entity's own address and links as the store has them now; tests of
  // forged records alter it afterwards. A failed ASSERT leaves this helper but not the calling
  // test.
  static void PutEntity(std::int32_t at, TEntityAddress address) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, address));
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    VmWriteMemory(image, at, kEntityImageSize);
  }
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that return
  // void. After a failed decode the test goes on with whatever the record holds.
  static TAttributeRecord Attribute(std::int32_t at) {
    TAttributeImageBytes image;
    VmReadMemory(image, at, kAttributeImageSize);
    TAttributeRecord a;
    EXPECT_TRUE(DecodeAttributeImage(image, a));
    return a;
  }
  static std::int32_t Long(std::int32_t at) {
    std::int32_t v = 0;
    VmReadInt32(at, v);
    return v;
  }
  // Reads the store afresh on each call, so a record taken after a run shows what the run stored
  // and not an earlier copy.
  static TEntityRecord Stored(TEntityAddress at) {
    TEntityRecord r;
    ReadEntity(r, at);
    return r;
  }
  // True when the run stopped on an error and the last info line starts with the message number in
  // braces. For 1413 the line must begin with "{1413}"; the rfind from position 0 makes this a
  // prefix test, so the number further on in the text does not count.
  bool Ended(int message) const {
    return Sys().vm.state != kVmRunning && Sys().vm.state != kVmHalted &&
           LastInfo().rfind("{" + N(message) + "}", 0) == 0;
  }
};

// Row B43 makes an attribute of a type: 2 is a string, 1 a real. The 100 characters given to B25
// come back as 80, and the 16 letters given to B30 as the first 12, so the name ends at L.
TEST_F(EntityRowsTest, AttributeFieldsAreCutToTheirRoomAndShareTheValueField) {
  RunWith(Push(kA) + "PUSH2 2\n" + B(43) + Push(kA) + Str(kStr) + B(25) + Push(kA) + Str(kStr2) + B(30) +
              Push(kB) + "PUSH2 1\n" + B(43) + Push(kB) + "PUSH4R 2.5\n" + B(24) + Push(kB) + B(32) + Push(kB) +
              B(22) + "HALT",
          [] {
            PutString(kStr, std::string(100, 'x'));
            PutString(kStr2, "ABCDEFGHIJKLMNOP");
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  const TAttributeRecord a = Attribute(kA);
  EXPECT_EQ(a.typ, kAttrString);
  EXPECT_EQ(a.str.View(), std::string(80, 'x'));
  EXPECT_EQ(a.name.View(), "ABCDEFGHIJKL");
  // Depth counts bytes, and StackAt counts from the first result pushed. B32 leaves a 4-byte real
  // at 0 and B22 a 2-byte type at 4, which makes 6; a larger depth would mean a row had left an
  // operand behind.
  ASSERT_EQ(Depth(), 6);
  EXPECT_EQ(StackAt<float>(0), 2.5f);
  EXPECT_EQ(StackAt<std::int16_t>(4), kAttrReal);
}

// A record made for a type stands on no layer; the macro fills in its points and has it drawn
// highlighted and back without storing it. A stored entity can be marked as highlighted as well; a
// made one cannot, as the set holds stored entities. A type the drawing does not know ends the run.
TEST_F(EntityRowsTest, AMadeRecordIsShownHighlightedAndOnlyAStoredOneIsMarked) {
  testing::FakeEchoDraw echo;
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  // Row A247 takes the new look, the record, whether to mark the entity in the highlight set, and
  // the look it had before. This one goes from plain to highlighted without marking.
  const std::string highlight = "PUSH1 1\n" + Push(kRec) + "PUSH1 0\nPUSH1 0\n" + A(247);
  const std::string normal = "PUSH1 0\n" + Push(kRec) + "PUSH1 0\nPUSH1 1\n" + A(247);
  const std::string marked = "PUSH1 1\n" + Push(kRec + 1000) + "PUSH1 1\nPUSH1 0\n" + A(247);
  // Type 8 makes a 3D line, and offset 98 of its image is the x of the second point, which the
  // STABS sets to 7. The second made record, at kRec + 2000, asks to be marked; the program must
  // pass over that and still reach the stored line.
  RunWith(Push(kRec) + "PUSH2 8\n" + A(56) + "PUSH4R 7\nSTABS 4, " + N(kRec + 98) + "\n" + highlight + normal +
              Push(kRec + 2000) + "PUSH2 8\n" + A(56) + "PUSH1 1\n" + Push(kRec + 2000) + "PUSH1 1\nPUSH1 0\n" +
              A(247) + marked + "HALT",
          [&] { PutEntity(kRec + 1000, line); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  TEntityImageBytes image;
  VmReadMemory(image, kRec, kEntityImageSize);
  TEntityRecord made;
  ASSERT_TRUE(DecodeEntityImage(image, made));
  EXPECT_EQ(made.type, TEntityType::line3);
  EXPECT_TRUE(IsNilAddress(made.layer));
  EXPECT_TRUE(IsNilAddress(made.addr));
  EXPECT_EQ(made.pt2.x, 7);
  const std::string c = "c" + N(made.color);
  const std::string s = "c" + N(Stored(line).color);
  // Three requests are drawn with two calls each: the old look with m0, then the new look with m1.
  // The made record that asked to be marked adds no call, which is why there are six and not
  // eight.
  EXPECT_EQ(echo.calls, (std::vector<std::string>{"entity " + c + " m0", "entity highlighted " + c + " m1",
                                                  "entity highlighted " + c + " m0", "entity " + c + " m1",
                                                  "entity " + s + " m0", "entity highlighted " + s + " m1"}));
  TEntityRecord stored = Stored(line);
  EXPECT_TRUE(IsInSelectionSet(kHighlightSelectionSet, stored));
  EXPECT_EQ(CheckDrawingStore(), 0);

  // The image of the first run is put back before this one, so the bytes to compare with are
  // known. Type 38 must be refused before the row touches the destination.
  RunWith(Push(kRec) + "PUSH2 38\n" + A(56) + "HALT", [&] { VmWriteMemory(image, kRec, kEntityImageSize); });
  EXPECT_TRUE(Ended(1276));
  TEntityImageBytes after;
  VmReadMemory(after, kRec, kEntityImageSize);
  EXPECT_EQ(std::memcmp(image, after, kEntityImageSize), 0) << "a refused type writes nothing";
}

TEST_F(EntityRowsTest, AnAttributeAddedToAnEntityKeepsEveryByteAndIsFoundWithoutCase) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  const TEntityAddress other = store.AddLine(store.layers[0], 10);
  // The length 13 is given because the text holds a zero byte, at which a plain literal would end.
  // The literal is split after \xff because the hex escape would otherwise take in the letters c
  // to f that follow.
  const std::string binary("a\0b\x01\xff" "cdefghij", 13);
  // The attribute is built in kA, added by B38 and looked up by B42 into kB, a different place, so
  // that finding it cannot be mistaken for the bytes already in kA. B42 leaves one byte and B41
  // the 4-byte head of the chain, together the depth of 5.
  RunWith(Push(kA) + "PUSH2 2\n" + B(43) + Push(kA) + Str(kStr) + B(30) + Push(kA) + Str(kStr2) + B(25) +
              Push(kRec) + Push(kA) + B(38) + Push(kRec) + Str(kStr + 100) + Push(kB) + B(42) + Push(kRec) + B(41) +
              "HALT",
          [&] {
            PutEntity(kRec, line);
            // A stale copy: its layer links name another entity; the store's links must win.
            TEntityImageBytes image;
            VmReadMemory(image, kRec, kEntityImageSize);
            TEntityRecord r;
            ASSERT_TRUE(DecodeEntityImage(image, r));
            r.next = other;
            r.prev = other;
            EncodeEntityImage(r, image);
            VmWriteMemory(image, kRec, kEntityImageSize);
            PutString(kStr, "Note");
            PutString(kStr2, binary);
            PutString(kStr + 100, "nOTE");
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 5);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  const TEntityRecord stored = Stored(line);
  EXPECT_EQ(StackAt<std::int32_t>(1), VmAddressValue(stored.attrHead));
  TAttributeRecord found;
  ASSERT_TRUE(FindAttribute(stored.attrHead, "NOTE", found));
  EXPECT_EQ(found.str.View(), binary);
  EXPECT_EQ(Attribute(kB).str.View(), binary);
  // Had the forged next and prev been written back, the walk of the layer would no longer give the
  // two lines in their old order.
  const auto chain = store.Chain(store.layers[0]);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(AddressKey(chain[0]), AddressKey(line));
  EXPECT_EQ(AddressKey(chain[1]), AddressKey(other));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(EntityRowsTest, DrawingAndLayerChainsTakeAttributesAndForgedOwnersAnswerNil) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  const std::string layer1 = N(VmAddressValue(store.layers[1]));
  // B44 adds to the drawing's chain and B48 to a layer's; B46 and B50 look the name up again in
  // the same two places. The two finds leave a byte each and the two B49 calls 4 bytes each, so
  // the depth is 1 + 1 + 4 + 4 = 10.
  RunWith(Push(kA) + "PUSH2 0\n" + B(43) + Push(kA) + Str(kStr) + B(30) + Push(kA) + "PUSH2 7\n" + B(23) + Push(kA) +
              B(44) + Push(kB) + "PUSH2 0\n" + B(43) + Push(kB) + Str(kStr) + B(30) + "PUSH4 " + layer1 + "\n" +
              Push(kB) + B(48) + Str(kStr2) + Push(kA) + B(46) + "PUSH4 " + layer1 + "\n" + Str(kStr2) + Push(kB) +
              B(50) + "PUSH4 " + N(VmAddressValue(line)) + "\n" + B(49) + "PUSH4 " + layer1 + "\n" + B(49) + "HALT",
          [] {
            PutString(kStr, "Tag");
            PutString(kStr2, "TAG");
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 10);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);
  EXPECT_EQ(StackAt<std::int32_t>(2), VmAddressValue(NilAddress()));  // an entity is no layer
  EXPECT_EQ(StackAt<std::int32_t>(6), VmAddressValue(store.Layer(store.layers[1]).attrHead));
  TAttributeRecord a;
  ASSERT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "tag", a));
  EXPECT_EQ(a.Int, 7);
  EXPECT_TRUE(FindAttribute(store.Layer(store.layers[1]).attrHead, "tag", a));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// B5 finds a definition by name, B1 reads one by address, and B15 searches from a given definition
// for one with a named attribute. No definition has the attribute NONE, so the last search can end
// only if the row notices that the list has come round.
TEST_F(EntityRowsTest, SymbolDefinitionsAreFoundReadAndWalkedWithinTheStore) {
  const TEntityAddress door = testing::TSymbolFixture::Define("DOOR");
  const TEntityAddress window = testing::TSymbolFixture::Define("WINDOW");
  testing::TSymbolFixture::AddMember(door, testing::TSymbolFixture::Entity(store.AddLine(store.layers[1], 0)));
  TSymbolDefRecord d = testing::TSymbolFixture::Def(door);
  d.serialno = 1;
  ASSERT_TRUE(WriteSymbolDef(d));
  // A list forged into a cycle: the window's next names the door, whose next names the window.
  TSymbolDefRecord w = testing::TSymbolFixture::Def(window);
  w.next = door;
  ASSERT_TRUE(WriteSymbolDef(w));
  // Taken after the list is forged: the rows must leave even a damaged list exactly as they found
  // it.
  const std::string before = DumpDrawing();
  RunWith(Str(kStr) + Push(kDef) + B(5) + Push(kDef) + "PUSH4 " + N(VmAddressValue(door)) + "\n" + B(1) + Push(kDef) +
              "PUSH4 " + N(VmAddressValue(NilAddress())) + "\n" + Str(kStr2) + Push(kA) + B(15) + Push(kDef) +
              "PUSH4 " + N(VmAddressValue(door)) + "\n" + Str(kStr2) + Push(kA) + B(15) + "HALT",
          [] {
            PutString(kStr, "door");
            PutString(kStr2, "NONE");
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);  // found
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);  // read
  EXPECT_EQ(StackAt<std::uint8_t>(2), 0);  // from nil
  EXPECT_EQ(StackAt<std::uint8_t>(3), 0);  // round the cycle, and out
  TSymbolDefImageBytes image;
  VmReadMemory(image, kDef, kSymbolDefImageSize);
  TSymbolDefRecord read;
  ASSERT_TRUE(DecodeSymbolDefImage(image, read));
  // The B15 calls are handed kDef too, so the test accepts either definition there after the walk
  // and requires just that it is one of the two.
  EXPECT_TRUE(AddressKey(read.addr) == AddressKey(door) || AddressKey(read.addr) == AddressKey(window));

  // The definition of serial number 1 is handed over without its members.
  RunWith(Push(kDef) + "PUSH4 " + N(VmAddressValue(door)) + "\n" + B(1) + "HALT");
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  VmReadMemory(image, kDef, kSymbolDefImageSize);
  ASSERT_TRUE(DecodeSymbolDefImage(image, read));
  // The member links are cleared in the macro's image alone. The next check reads the stored
  // definition, which still has its first member.
  EXPECT_TRUE(IsNilAddress(read.first) && IsNilAddress(read.last));
  EXPECT_FALSE(IsNilAddress(testing::TSymbolFixture::Def(door).first));
  EXPECT_EQ(DumpDrawing(), before);
}

TEST_F(EntityRowsTest, EntitiesAreFoundByTheirNumberWithinALayer) {
  const TEntityAddress first = store.AddLine(store.layers[0], 0);
  const TEntityAddress second = store.AddLine(store.layers[0], 10);
  // EnsureEntityNumber works on the record passed in, so r is loaded again for the second line
  // before that one is numbered.
  TEntityRecord r = Stored(first);
  EnsureEntityNumber(r);
  r = Stored(second);
  EnsureEntityNumber(r);
  const std::int32_t number = GetEntityNumber(Stored(second));
  ASSERT_GT(number, 0);
  // Result 0 is found, 1 means that no layer has the name, and 3 that the layer exists but holds
  // no entity with the number.
  struct Case {
    const char* layer;
    std::int32_t number;
    std::int16_t result;
  } const cases[] = {{"L0", number, 0}, {"NOSUCH", number, 1}, {"L0", 999, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    RunWith(Push(kRec) + Str(kStr) + Push(c.number) + B(132) + "HALT", [&] {
      PutString(kStr, c.layer);
      // Fills the destination with a known byte, so that a failed search can be shown to have
      // written nothing; offset 100 is the sample looked at below.
      std::memset(VmMemory().image + kRec, 0x5A, kEntityImageSize);
    });
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(StackAt<std::int16_t>(0), c.result);
    std::uint8_t byte = 0;
    VmReadByte(kRec + 100, byte);
    if (c.result == 0) {
      TEntityImageBytes image;
      VmReadMemory(image, kRec, kEntityImageSize);
      TEntityRecord found;
      ASSERT_TRUE(DecodeEntityImage(image, found));
      // The first line is on the same layer with a number of its own, so this shows that the row
      // matched the number and did not take the first entity it met.
      EXPECT_EQ(AddressKey(found.addr), AddressKey(second));
    } else {
      EXPECT_EQ(byte, 0x5A);  // left as it was
    }
  }
}

TEST_F(EntityRowsTest, ExplodeFillsTheTargetLayerOrLeavesItEmpty) {
  RegisterBasicGenerators();
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  // The target starts with a line of its own at 50. A chain of one piece after mode 0 therefore
  // shows that the old content was removed first.
  store.AddLine(store.layers[1], 50);
  const std::string target = N(VmAddressValue(store.layers[1]));
  // The modes run in this order on one drawing. Mode 0 leaves a piece on the target layer, so the
  // empty chain after mode 2 comes from that run clearing it, even though the row answers 1 both
  // times.
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    RunWith(Push(kRec) + "PUSH4 " + target + "\nPUSH2 " + N(mode) + "\nCALLA 44\nHALT", [&] { PutEntity(kRec, line); });
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
    const auto chain = store.Chain(store.layers[1]);
    if (mode == 0) {
      ASSERT_EQ(chain.size(), 1u);
      const TEntityRecord piece = Stored(chain[0]);
      EXPECT_EQ(piece.type, TEntityType::line3);
      const TEntityRecord source = Stored(line);
      EXPECT_EQ(piece.pt1.x, source.pt1.x);
      EXPECT_EQ(piece.pt2.x, source.pt2.x);
    } else {
      EXPECT_TRUE(chain.empty());
    }
  }
  // An entity given as the target layer.
  RunWith(Push(kRec) + "PUSH4 " + N(VmAddressValue(line)) + "\nPUSH2 0\nCALLA 44\nHALT",
          [&] { PutEntity(kRec, line); });
  EXPECT_TRUE(Ended(kVmExplodeLayerMessage)) << LastInfo();
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(EntityRowsTest, OnlyLayersTheRunMadeMayBeFreed) {
  store.AddLine(store.layers[0], 0);
  const std::string before = DumpDrawing();
  // Kept to compare with the count that row A12 gives later: layers made by the macro stay outside
  // the drawing's list and must not raise it.
  const std::int16_t count = DrawingState().layerCount;
  RunWith("PUSH4 " + N(VmAddressValue(store.layers[0])) + "\nCALLA 42\nHALT");
  EXPECT_TRUE(Ended(kVmLayerFreeMessage)) << LastInfo();
  EXPECT_EQ(DumpDrawing(), before);
  EXPECT_EQ(DrawingState().layerCount, count);

  // Made and freed, made and left: the end of the run frees what is left.
  const std::int32_t slotsBefore = DrawingStore().UsedTotal;
  // A41 writes the new layer's address to the variable it is given. The one in kVar is loaded and
  // freed by A42, the one in kVar2 is left, and A12 then pushes the drawing's layer count.
  RunWith(Push(kVar) + "CALLA 41\nLDABS 4, " + N(kVar) + "\nCALLA 42\n" + Push(kVar2) + "CALLA 41\nCALLA 12\nHALT");
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(StackAt<std::int16_t>(0), count);
  TLayerRecord left;
  // The layer left over can still be read after HALT; it goes at EndMacroEntityRows, after which
  // the slots in use must be back at the number from before the run.
  EXPECT_TRUE(ReadLayer(VmAddressOf(Long(kVar2)), left));
  EndMacroEntityRows();
  EXPECT_EQ(DrawingStore().UsedTotal, slotsBefore);
  EXPECT_EQ(DumpDrawing(), before);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(EntityRowsTest, TheStoreMarkFlipsOneBitOfTheFirstPiece) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  std::uint8_t* piece = RecordPointer(DrawingStore(), line, true);
  ASSERT_NE(piece, nullptr);
  // 0xF2 has its lowest bit clear and several others set, and the next byte is 0x7E, so a row that
  // wrote the whole byte or a wider value would show up. Marking must give 0xF3 and unmarking 0xF2
  // again.
  piece[30] = 0xF2;
  piece[31] = 0x7E;
  std::uint8_t copy[32];
  std::memcpy(copy, piece, 32);
  for (std::uint8_t on : {1, 0}) {
    RunWith(Push(kRec) + Push(kVar) + B(191) + "HALT", [&] {
      PutEntity(kRec, line);
      VmWriteByte(kVar, on);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    // The record is looked up again after the run, so the comparison does not depend on the
    // earlier pointer still being good.
    piece = RecordPointer(DrawingStore(), line, false);
    copy[30] = static_cast<std::uint8_t>(on ? 0xF3 : 0xF2);
    EXPECT_EQ(std::memcmp(piece, copy, 32), 0);
  }
}

TEST_F(EntityRowsTest, AMacrosUndoStepUndoesAsOneAndIsClosedWhenTheMacroStopsInsideIt) {
  ASSERT_TRUE(InitUndoJournals());
  ClearUndoJournals();
  // Closes the journals on any way out of the test, including the return of a failed ASSERT, so
  // that they do not stay open for the tests that follow.
  struct TClose {
    ~TClose() { CloseUndoJournals(); }
  } close;
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  // The journal finds entities by their number: numbered before, so that the dumps compare.
  TEntityRecord numbered = Stored(line);
  EnsureEntityNumber(numbered);
  const std::string before = DumpDrawing();
  // Two B38 rows on one entity, so that a single Undo has more than one change to take back.
  const std::string addTwo = Push(kA) + "PUSH2 0\n" + B(43) + Push(kA) + Str(kStr) + B(30) + Push(kRec) + B(78) +
                             Push(kRec) + Push(kA) + B(38) + Push(kRec) + Push(kA) + B(38);
  RunWith(B(74) + addTwo + "PUSH2 1849\n" + B(75) + "HALT", [&] {
    PutEntity(kRec, line);
    PutString(kStr, "X");
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // Without this check the comparison after Undo would also pass if the macro had changed nothing.
  EXPECT_NE(DumpDrawing(), before);
  Undo();
  EXPECT_EQ(DumpDrawing(), before);

  // The same work without B75, so the step is still open at HALT. EndMacroEntityRows has to close
  // it before Undo is called, and the one Undo must again restore the whole drawing.
  RunWith(B(74) + addTwo + "HALT", [&] {
    PutEntity(kRec, line);
    PutString(kStr, "X");
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EndMacroEntityRows();
  Undo();
  EXPECT_EQ(DumpDrawing(), before);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(EntityRowsTest, ForgedRecordsChangeNothing) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  const std::string before = DumpDrawing();
  // An entity image without an address, one naming a layer, one naming a block beyond the store.
  for (TEntityAddress forged : {NilAddress(), store.layers[1], TEntityAddress{4000, 64}}) {
    RunWith(Push(kA) + "PUSH2 0\n" + B(43) + Push(kRec) + Push(kA) + B(38) + "HALT", [&] {
      PutEntity(kRec, line);
      TEntityImageBytes image;
      VmReadMemory(image, kRec, kEntityImageSize);
      // Offset 21 of an entity image is the entity's own address. The rest of the image stays that
      // of a real line, so the refusal can come from the address alone.
      PutAddress(image, 21, forged);
      VmWriteMemory(image, kRec, kEntityImageSize);
    });
    EXPECT_TRUE(Ended(kVmEntityAttributeMessage)) << LastInfo();
    EXPECT_EQ(DumpDrawing(), before);
  }
  // Deleting an attribute the entity does not hold, writing one at a forged address.
  RunWith(Push(kA) + "PUSH2 0\n" + B(43) + Push(kRec) + Push(kA) + B(40) + Push(kA) + B(29) + "HALT", [&] {
    PutEntity(kRec, line);
  });
  // These two rows pass over a record they cannot place and the macro runs on to HALT, unlike B38
  // above, which ends the run with its message.
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(DumpDrawing(), before);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv::entity_rows_test

namespace kv::entity_rows_test {
namespace {

TEST_F(EntityRowsTest, AMacroWalksToALineAndNotesIt) {
  store.AddLine(store.layers[0], 0);
  // The room of 80 matches the .string declarations at the end of the program; the address is
  // completed by the label that follows.
  const std::string str = "PUSH2 80\nPUSH2 0\nPUSH4 ";
  RunWith("PUSH4 10000\nFILTERINIT\nPUSH4 10000\nFILTERFIRST\nSTABS 4, 11000\nPUSH4 8000\n"
          "LDABS 4, 11000\nENTREAD\nJF done\n"
          "PUSH4 9000\nPUSH2 2\nCALLB 43\nPUSH4 9000\n" + str + "note\nCALLB 30\nPUSH4 9000\n" + str +
          "text\nCALLB 25\nPUSH4 8000\nPUSH4 9000\nCALLB 38\n"
          "PUSH4 9200\nPUSH2 0\nCALLB 43\nPUSH4 9200\n" + str + "dwg\nCALLB 30\nPUSH4 9200\nPUSH2 42\nCALLB 23\n"
          "PUSH4 9200\nCALLB 44\nPUSH2 7\ndone: HALT\n"
          "note: .string \"NOTE\", 80\ntext: .string \"checked\", 80\ndwg: .string \"ISSUED\", 80\n");
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // The 2 bytes are the 7 pushed just before the done label. They show that ENTREAD succeeded, as
  // JF would have jumped past the push, and that the rows in between took their operands off the
  // stack.
  EXPECT_EQ(Depth(), 2);
  TAttributeRecord a;
  EXPECT_TRUE(FindAttribute(DrawingSettings().AttributeHead(), "issued", a));
}

}  // namespace
}  // namespace kv::entity_rows_test

namespace kv::entity_rows_test {
namespace {

// The store runs full before a piece is stored: what was stored goes again, the layer is left empty
// and the macro ends with 1413.
TEST_F(EntityRowsTest, AnExplodeThatCannotStoreEveryPieceLeavesTheLayerEmpty) {
  RegisterBasicGenerators();
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  // The slots one 3D line takes; the target layer is empty again before the store fills.
  const std::int32_t before = DrawingStore().UsedTotal;
  // Stores a line on the target layer and deletes it again just to measure how many slots a piece
  // takes, so the test does not depend on a fixed record size.
  TEntityRecord probe;
  InitEntityRecord(probe, TEntityType::line3);
  ASSERT_TRUE(AddEntity(probe, CurrentEntityStyle(), store.layers[1]));
  const int perPiece = DrawingStore().UsedTotal - before;
  ASSERT_TRUE(DeleteEntity(probe));
  const std::string target = N(VmAddressValue(store.layers[1]));
  {
    // Both guards last for this block only, so the explode after it runs with room in the store
    // again.
    testing::TDiskFull full;
    // Half the slots of a piece, rounded down, is too little for one: if a piece took 5 slots, 2
    // would be left.
    testing::TStoreFilledBut room(DrawingStore(), perPiece / 2);
    RunWith(Push(kRec) + "PUSH4 " + target + "\nPUSH2 0\nCALLA 44\nHALT", [&] { PutEntity(kRec, line); });
    EXPECT_TRUE(Ended(kVmExplodeStoreMessage)) << LastInfo();
    EXPECT_TRUE(store.Chain(store.layers[1]).empty());
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
  // With room, the piece is stored.
  RunWith(Push(kRec) + "PUSH4 " + target + "\nPUSH2 0\nCALLA 44\nHALT", [&] { PutEntity(kRec, line); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(store.Chain(store.layers[1]).size(), 1u);
}

// Records written back keep the links the store owns, whatever the macro's copy says.
TEST_F(EntityRowsTest, WrittenDefinitionsAndAttributesKeepTheirStoredLinks) {
  const TEntityAddress door = testing::TSymbolFixture::Define("DOOR");
  testing::TSymbolFixture::AddMember(door, testing::TSymbolFixture::Entity(store.AddLine(store.layers[1], 0)));
  const TSymbolDefRecord stored = testing::TSymbolFixture::Def(door);
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  TEntityRecord r = Stored(line);
  TAttributeRecord first, second;
  InitAttribute(first, kAttrInteger);
  first.name = TShortString("ONE");
  InitAttribute(second, kAttrInteger);
  second.name = TShortString("TWO");
  ASSERT_TRUE(AddAttribute(first, r.attrHead, r.attrTail) && AddAttribute(second, r.attrHead, r.attrTail));
  // AddAttribute moved the chain ends in r, which is a copy; until the header is written the
  // stored line would not lead to its attributes.
  ASSERT_TRUE(WriteEntityHeader(r));
  // B52 writes the definition back, B16 adds the attribute in kA to it, and B29 writes the
  // attribute in kB to the address it carries. B16 works from the same forged image that B52 was
  // given.
  RunWith(Push(kDef) + B(52) + Push(kDef) + Push(kA) + B(16) + Push(kB) + B(29) + "HALT", [&] {
    TSymbolDefRecord forged = stored;
    forged.first = forged.last = line;  // a member chain that is not its own
    forged.next = store.layers[0];
    // The one honest change in the image: it must arrive in the store while the forged links
    // beside it do not.
    forged.name = TShortString("DOOR2");
    TSymbolDefImageBytes image;
    EncodeSymbolDefImage(forged, image);
    VmWriteMemory(image, kDef, kSymbolDefImageSize);
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = TShortString("NEW");
    TAttributeImageBytes bytes;
    EncodeAttributeImage(a, bytes);
    VmWriteMemory(bytes, kA, kAttributeImageSize);
    // A copy of the first attribute after it was added, so it names the stored record that B29 is
    // to overwrite.
    TAttributeRecord b = first;
    b.next = NilAddress();  // would cut the chain after the first
    b.Int = 5;
    EncodeAttributeImage(b, bytes);
    VmWriteMemory(bytes, kB, kAttributeImageSize);
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  const TSymbolDefRecord after = testing::TSymbolFixture::Def(door);
  EXPECT_EQ(after.name.View(), "DOOR2");
  EXPECT_EQ(AddressKey(after.first), AddressKey(stored.first));
  EXPECT_EQ(AddressKey(after.next), AddressKey(stored.next));
  TAttributeRecord found;
  EXPECT_TRUE(FindAttribute(after.attrHead, "new", found));
  ASSERT_TRUE(FindAttribute(Stored(line).attrHead, "one", found));
  EXPECT_EQ(found.Int, 5);
  // The second attribute is reached through the first one's next link, so finding it shows that
  // the nil link in the image was not stored.
  EXPECT_TRUE(FindAttribute(Stored(line).attrHead, "two", found));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace kv::entity_rows_test

namespace kv::entity_rows_test {
namespace {

TEST_F(EntityRowsTest, LayerAccessAnswersForTheDrawingsLayersOnly) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  // The level expected in the variable: 0 where the row answers for a layer, and the 77 put there
  // beforehand where it refuses.
  struct Case {
    TEntityAddress layer;
    std::uint8_t result;
    std::int16_t level;
  } const cases[] = {{store.layers[1], 1, 0}, {line, 0, 77}, {NilAddress(), 0, 77}};
  for (const Case& c : cases) {
    RunWith("PUSH4 " + N(VmAddressValue(c.layer)) + "\n" + Push(kVar) + Push(kVar2) + "CALLC 177\nHALT", [] {
      // Both variables start at 77, a value the row does not give for the layer tested. For the
      // line and the nil address the answer is 0 and both must still read 77.
      VmWriteInt16(kVar, 77);
      VmWriteInt16(kVar2, 77);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), c.result);
    std::int16_t level = 0, current = 0;
    VmReadInt16(kVar, level);
    VmReadInt16(kVar2, current);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(current, c.result ? 0 : 77);
  }
}

}  // namespace
}  // namespace kv::entity_rows_test
