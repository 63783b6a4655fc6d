/*
 * Runs short macros, written as assembler text, against a small test drawing and compares what
 * they leave behind. A test puts its arguments into the macro's memory, calls rows by table and
 * number, and then looks at the machine's state, the stack, the memory and the stored records.
 * Refused calls are checked by comparing a dump of the drawing from before and after. Argument
 * blocks sit at fixed addresses far enough apart that images and strings do not overlap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/testing/drawing_dump.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_file.h"
#include "macro/builtins/builtin_rows.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/core_row_access.h"
#include "macro/builtins/entity_rows.h"
#include "macro/records/entity_image.h"
#include "macro/records/vector_images.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"

namespace kv::core_rows_test {
namespace {

constexpr std::int32_t kRec = 30000;   // entity images
constexpr std::int32_t kRec2 = 31000;
constexpr std::int32_t kFilter = 32000;
constexpr std::int32_t kStr = 33000;   // string variables
constexpr std::int32_t kVar = 34000;   // scalar variables
constexpr std::int32_t kVecs = 35000;  // vectors, 12 bytes apart
constexpr std::int32_t kPoly = 36000;  // a 36-point polygon

std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }
// Pushes a string variable as PopStr expects it: upper bound 255, lower bound 0, and the address
// last so that it lies on top.
std::string Str(std::int32_t at) { return "PUSH2 255\nPUSH2 0\n" + Push(at); }
std::string A(int row) { return "CALLA " + N(row) + "\n"; }
std::string B(int row) { return "CALLB " + N(row) + "\n"; }
// The address of vector n, in steps of 12 bytes, the size of one vector image: Vec(2) pushes
// 35024.
std::string Vec(int n) { return Push(kVecs + 12 * n); }

class CoreRowsTest : public testing::VmDrawingFixture {
 protected:
  // The rows must be registered before a macro calls them; the tests mix the core rows with
  // instructions and rows from the other families.
  CoreRowsTest() {
    RegisterBuiltinYields();
    RegisterConventionRows();
    RegisterEntityRows();
    RegisterCoreRows();
  }

  // Loads the macro, then lets before fill the memory, then runs. Data written by before is
  // therefore in place when the first instruction executes, and loading cannot disturb it.
  void RunWith(const std::string& source, const std::function<void()>& before = {}) {
    Load(source + "\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  static void PutString(std::int32_t at, std::string_view text) {
    TShortString s;
    AssignShortString(s, 255, text);
    VmWriteString(at, s);
  }
  static std::string GetString(std::int32_t at) {
    TShortString s;
    VmReadString(at, 255, s);
    return std::string(s.View());
  }
  static void PutImage(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    VmWriteMemory(image, at, kEntityImageSize);
  }
  // The assertion inside leaves only this helper when the entity cannot be read; the test itself
  // goes on, with no image put at the address.
  static void PutEntity(std::int32_t at, TEntityAddress address) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, address));
    PutImage(at, r);
  }
  static TEntityRecord Image(std::int32_t at) {
    TEntityImageBytes image;
    VmReadMemory(image, at, kEntityImageSize);
    TEntityRecord r;
    EXPECT_TRUE(DecodeEntityImage(image, r));
    return r;
  }
  static void PutVec(int n, const TVec3& v) {
    TVec3ImageBytes image;
    EncodeVec3Image(v, image);
    VmWriteMemory(image, kVecs + 12 * n, kVec3ImageSize);
  }
  static TVec3 GetVec(int n) {
    TVec3ImageBytes image;
    VmReadMemory(image, kVecs + 12 * n, kVec3ImageSize);
    return DecodeVec3Image(image);
  }
  // A failed read is not reported here, so callers pass addresses they know to be stored.
  static TEntityRecord Stored(TEntityAddress at) {
    TEntityRecord r;
    ReadEntity(r, at);
    return r;
  }
  // AddAttribute can change the ends of the chain held in r, so the entity must be updated
  // afterwards or the stored record would not lead to the new attribute.
  static bool Attach(TEntityAddress at, const char* name, std::int16_t value) {
    TEntityRecord r = Stored(at);
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    AssignShortString(a.name, kAttributeNameMax, name);
    a.Int = value;
    return AddAttribute(a, r.attrHead, r.attrTail) && UpdateEntity(r);
  }
  // The macro must have stopped with an error, and the last message must begin with its number in
  // braces, as in {1469}. Searching back from position 0 makes this a test of the beginning only.
  bool Ended(int message) const {
    return Sys().vm.state == kVmEnded && LastInfo().rfind("{" + N(message) + "}", 0) == 0;
  }
};

// Bits, numbers, texts, names and state words: the row's answer on the stack or its error, and
// then nothing pushed at all.
TEST_F(CoreRowsTest, ValueRowsAnswerOrStopWithTheirErrorAndNothingPushed) {
  // A case with an error number expects the macro to end with that message and an empty stack. A
  // case with error 0 expects it to halt with exactly width bytes pushed, holding top.
  struct Case {
    const char* name;
    std::string code;
    std::function<void()> before;
    int error;        // 0: the macro halts
    int width;        // bytes pushed
    std::int32_t top;
  };
  // Worked values: 5 is binary 101, so bit 2 is set and bit 1 is not; setting bit 1 gives 7 and
  // clearing bit 0 gives 4. Rounding takes 2.5 to 2 and -3.7 to -4, while the integer part of -3.7
  // is -3. Slot rows run from 0 to 29 and columns from 0 to 34. A string placed 255 bytes before
  // the end of memory is one byte short of its 256.
  const std::vector<Case> cases = {
      {"bit 2 of 5", "PUSH2 5\nPUSH2 2\n" + A(52), {}, 0, 1, 1},
      {"bit 1 of 5", "PUSH2 5\nPUSH2 1\n" + A(52), {}, 0, 1, 0},
      {"bit 16 is never set", "PUSH2 -1\nPUSH2 16\n" + A(52), {}, 0, 1, 0},
      {"5 with bit 1", "PUSH2 5\nPUSH2 1\n" + A(53), {}, 0, 2, 7},
      {"5 without bit 0", "PUSH2 5\nPUSH2 0\n" + A(54), {}, 0, 2, 4},
      {"round halves to even", "PUSH4R 2.5\n" + A(120), {}, 0, 4, 2},
      {"round", "PUSH4R -3.7\n" + A(120), {}, 0, 4, -4},
      {"integer part", "PUSH4R -3.7\n" + A(121), {}, 0, 4, -3},
      {"tangent at a zero cosine", "PUSH4R 1.5707964\n" + A(117), {}, 1539, 0, 0},
      {"name index 8", "PUSH2 8\n" + Str(kStr) + A(140), {}, 1541, 0, 0},
      {"name index -1 written", "PUSH2 -1\n" + Str(kStr) + A(141), {}, 1542, 0, 0},
      {"colour 16 named", "PUSH2 16\n" + Str(kStr) + A(143), [] { PutString(kStr, "X"); }, 1544, 0, 0},
      {"word 0 read", "PUSH2 0\n" + A(148), {}, 1546, 0, 0},
      {"word 256 written", "PUSH2 256\nPUSH2 1\n" + A(149), {}, 1547, 0, 0},
      {"word 0 set quietly", "PUSH2 77\nPUSH2 0\n" + A(243) + "PUSH2 255\n" + A(148), {}, 0, 2, 0},
      {"word 255", "PUSH2 77\nPUSH2 255\n" + A(243) + "PUSH2 255\n" + A(148), {}, 0, 2, 77},
      {"absent service", Str(kStr) + Push(kVar) + A(147), [] { VmWriteInt32(kVar, 9); }, 0, 1, 0},
      {"hexadecimal", Str(kStr) + Push(kVar) + A(123), [] { PutString(kStr, "#1F"); }, 0, 1, 1},
      {"binary", Str(kStr) + Push(kVar) + A(123), [] { PutString(kStr, "b101"); }, 0, 1, 1},
      {"no number", Str(kStr) + Push(kVar) + A(123), [] { PutString(kStr, "x"); }, 0, 1, 0},
      {"slot row 30", "PUSH4 9\nPUSH2 30\nPUSH2 0\n" + A(1), {}, 80, 0, 0},
      {"slot column 35", "PUSH4 9\nPUSH2 0\nPUSH2 35\n" + A(1), {}, 80, 0, 0},
      {"slot column -1", "PUSH4 9\nPUSH2 0\nPUSH2 -1\n" + A(1), {}, 80, 0, 0},
      {"path at the memory's end", Push(kStr) + Push(kVmSpaceSize - 255) + "CALLC 135\n", {}, 81, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.calls.clear();
    // The first slot is remembered so that a row refusing an index out of range can be shown not
    // to have written there instead.
    const std::int32_t slotBefore = Sys().vm.slots[0][0];
    RunWith(c.code + "HALT", c.before);
    if (c.error != 0) {
      EXPECT_TRUE(Ended(c.error)) << LastInfo();
      EXPECT_EQ(Depth(), 0);
      EXPECT_EQ(Sys().vm.slots[0][0], slotBefore);
      continue;
    }
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), c.width);
    // The width selects the type to read: 1 byte for a boolean, 2 for an integer, 4 for a long or
    // real. Reading at another width would take in bytes the row did not push.
    const std::int32_t top = c.width == 1   ? StackAt<std::uint8_t>(0)
                             : c.width == 2 ? StackAt<std::int16_t>(0)
                                            : StackAt<std::int32_t>(0);
    EXPECT_EQ(top, c.top);
  }
  // What the parsing rows and the absent service leave in their variables.
  std::int32_t v = -1;
  // The hexadecimal text #1F must leave 31 in the variable, that is 1 times 16 plus 15.
  RunWith(Str(kStr) + Push(kVar) + A(123) + "HALT", [] { PutString(kStr, "#1F"); });
  VmReadInt32(kVar, v);
  EXPECT_EQ(v, 31);
  // The variable starts at 9 so that the 0 found afterwards must have been written by the row.
  RunWith(Str(kStr) + Push(kVar) + A(147) + "HALT", [] { VmWriteInt32(kVar, 9); });
  VmReadInt32(kVar, v);
  EXPECT_EQ(v, 0);
  // The last cell of the slot table is the table's; a path lands whole inside the memory.
  RunWith("PUSH4 -7\nPUSH2 29\nPUSH2 34\n" + A(1) + Push(kStr) + Push(kVmSpaceSize - 256) + "CALLC 135\nHALT",
          [] { PutString(kStr, "A.TXT"); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // Row 29 and column 34 are the highest indices accepted, one below the refused 30 and 35 in the
  // cases above.
  EXPECT_EQ(Sys().vm.slots[29][34], -7);
  // Only the end of the text is compared, since the row may put a folder before the name. At 256
  // bytes before the end of memory the string fits exactly.
  EXPECT_TRUE(GetString(kVmSpaceSize - 256).ends_with("A.TXT"));
}

TEST_F(CoreRowsTest, NamesAndWordsRoundTrip) {
  // Each name is written under a number and read back into another string, 300 bytes further on so
  // that two strings of 256 bytes stay apart. The pair of words is set by A172 and written to two
  // neighbouring 2-byte variables by A173.
  RunWith("PUSH2 3\n" + Str(kStr) + A(141) + "PUSH2 3\n" + Str(kStr + 300) + A(140) + "PUSH2 4\n" + Str(kStr) +
              A(143) + "PUSH2 4\n" + Str(kStr + 600) + A(142) + "PUSH2 11\nPUSH2 -2\n" + A(172) + Push(kVar) +
              Push(kVar + 2) + A(173) + "HALT",
          [] { PutString(kStr, "OKNA"); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  char name[kSelectionSetNameLength];
  DrawingSettings().SelectionSetName(3, name);
  // The stored name is padded to 8 characters with blanks, yet the macro reads back OKNA without
  // them.
  EXPECT_EQ(std::string(name, sizeof name), "OKNA    ");
  EXPECT_EQ(GetString(kStr + 300), "OKNA");
  EXPECT_EQ(GetString(kStr + 600), "OKNA");
  std::int16_t first = 0, second = 0;
  VmReadInt16(kVar, first);
  VmReadInt16(kVar + 2, second);
  EXPECT_EQ(first, 11);
  EXPECT_EQ(second, -2);
}

TEST_F(CoreRowsTest, LayersAreFoundWithoutCaseMadeAndNeverHiddenWhileCurrent) {
  // The macro asks for l1 in lower case and makes NOVA, with the two addresses going into
  // variables 4 bytes apart. Two booleans of one byte each remain on the stack.
  RunWith(Str(kStr) + Push(kVar) + A(23) + Str(kStr + 300) + Push(kVar + 4) + A(24) + "HALT", [] {
    PutString(kStr, "l1");
    PutString(kStr + 300, "NOVA");
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);
  std::int32_t found = 0, made = 0;
  VmReadInt32(kVar, found);
  VmReadInt32(kVar + 4, made);
  EXPECT_EQ(AddressKey(VmAddressOf(found)), AddressKey(store.layers[1]));
  std::string name;
  // The new layer is checked in three ways: by the name read at its address, by its place in the
  // drawing's list, and by a search for its name.
  ASSERT_TRUE(VmLayerName(VmAddressOf(made), name));
  EXPECT_EQ(name, "NOVA");
  EXPECT_TRUE(VmIsDrawingLayer(VmAddressOf(made)));
  TEntityAddress byName;
  EXPECT_TRUE(FindLayerByName("NOVA", byName));

  // Hiding the current layer changes nothing; another layer goes out of sight.
  const std::string before = testing::DumpDrawing();
  // The arguments are layer, visible and redraw. Redraw is asked for here, so the refusal must
  // hold on that path as well; the dump shows that nothing was stored.
  RunWith(Push(VmAddressValue(store.layers[0])) + "PUSH1 0\nPUSH1 1\n" + A(59) + "HALT");
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(testing::DumpDrawing(), before);
  RunWith(Push(VmAddressValue(store.layers[1])) + "PUSH1 0\nPUSH1 0\n" + A(59) + "HALT");
  EXPECT_FALSE(IsLayerVisible(store.layers[1]));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(CoreRowsTest, AnEntityIsCopiedWithItsAttributesUnlessItsLayerIsLocked) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  ASSERT_TRUE(Attach(line, "CENA", 12));
  // Pushes the entity, the place for the copy, then true for the current layer and true for the
  // attributes. The same macro runs twice, first on an open layer and then on a locked one.
  const std::string add = Push(kRec) + Push(kRec2) + "PUSH1 1\nPUSH1 1\n" + A(57) + "HALT";
  RunWith(add, [&] { PutEntity(kRec, line); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  const auto chain = store.Chain(store.layers[0]);
  ASSERT_EQ(chain.size(), 2u);
  // The image at the second address must name the entity that now stands second in the chain,
  // which shows that the macro was given the stored copy and not just its figures.
  const TEntityRecord copy = Image(kRec2);
  EXPECT_EQ(AddressKey(copy.addr), AddressKey(chain[1]));
  TAttributeRecord found;
  // The attribute is looked up from the copy's own chain, so finding 12 proves that it was copied
  // along with the entity.
  ASSERT_TRUE(FindAttribute(Stored(chain[1]).attrHead, "CENA", found));
  EXPECT_EQ(found.Int, 12);
  EXPECT_EQ(CheckDrawingStore(), 0);

  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(store.layers[0], layer));
  // With owneratr set the layer no longer accepts new entities, so the same call must end with
  // message 1469 and leave the drawing as it was.
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  const std::string before = testing::DumpDrawing();
  RunWith(add, [&] { PutEntity(kRec, line); });
  EXPECT_TRUE(Ended(1469)) << LastInfo();
  EXPECT_EQ(testing::DumpDrawing(), before);
}

TEST_F(CoreRowsTest, FilteredEntitiesMoveAndOneMovesBehindAnother) {
  const TEntityAddress l1 = store.AddLine(store.layers[0], 0);
  const TEntityAddress l2 = store.AddLine(store.layers[0], 10);
  const TEntityAddress l3 = store.AddLine(store.layers[0], 20);
  // The filter is only initialised, so it takes in all three lines. The vector (5,1,0) moves each
  // of them: the count is 3, the line at 20 ends at 25, and y goes from 0 to 1.
  RunWith(Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + Vec(0) + A(2) + "HALT", [] { PutVec(0, {5, 1, 0}); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 2);
  EXPECT_EQ(StackAt<std::int16_t>(0), 3);
  EXPECT_EQ(Stored(l1).pt1.x, 5);
  EXPECT_EQ(Stored(l3).pt1.x, 25);
  EXPECT_EQ(Stored(l2).pt1.y, 1);

  // The first image names the entity to move and the second the one it goes behind. The order l1,
  // l2, l3 becomes l2, l3, l1.
  RunWith(Push(kRec) + Push(kRec2) + A(223) + "HALT", [&] {
    PutEntity(kRec, l1);
    PutEntity(kRec2, l3);
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  const auto chain = store.Chain(store.layers[0]);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(AddressKey(chain[0]), AddressKey(l2));
  EXPECT_EQ(AddressKey(chain[1]), AddressKey(l3));
  EXPECT_EQ(AddressKey(chain[2]), AddressKey(l1));
  EXPECT_EQ(CheckDrawingStore(), 0);

  // Text corners of a line: not a text.
  RunWith(Push(kRec) + Vec(0) + Vec(1) + Vec(2) + Vec(3) + A(81) + "HALT", [&] { PutEntity(kRec, l1); });
  // The type is checked before any corner is written, so the macro stops with message 1476 and
  // nothing on the stack.
  EXPECT_TRUE(Ended(1476)) << LastInfo();
  EXPECT_EQ(Depth(), 0);
}

// A record written without its layer's check must still be the entity it names, with the chains
// the store has: a forged address or attribute anchor writes nothing.
TEST_F(CoreRowsTest, AForgedRecordIsNeverWrittenPastTheLayerCheck) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  const TEntityAddress other = store.AddLine(store.layers[0], 10);
  ASSERT_TRUE(Attach(line, "CENA", 1));
  const TEntityRecord r = Stored(line);

  // Each entry spoils one thing in an otherwise correct image, so a refusal can be traced to the
  // rule that caught it. The attribute case starts from the other line's record, whose own address
  // is valid, and changes nothing but the ends of its chain.
  struct Forgery {
    const char* name;
    std::function<void(TEntityRecord&)> forge;
  } const forgeries[] = {
      {"own address a layer", [&](TEntityRecord& x) { x.addr = store.layers[1]; }},
      {"own address past the store", [&](TEntityRecord& x) { x.addr = TEntityAddress{4000, 64}; }},
      {"another entity's attributes", [&](TEntityRecord& x) {
         x = Stored(other);
         x.attrHead = r.attrHead;
         x.attrTail = r.attrTail;
       }},
      {"another layer", [&](TEntityRecord& x) { x.layer = store.layers[1]; }},
  };
  for (const Forgery& f : forgeries) {
    SCOPED_TRACE(f.name);
    TEntityRecord image = r;
    // The end point is changed as well, so that a write that did go through would show up in the
    // dump.
    image.pt2.x = 99;
    f.forge(image);
    const std::string before = testing::DumpDrawing();
    RunWith(Push(kRec) + B(54) + "HALT", [&] { PutImage(kRec, image); });
    // Refusal is silent: the macro runs on to its HALT, and only the unchanged dump tells that
    // nothing was written.
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    EXPECT_EQ(testing::DumpDrawing(), before);
  }
  // The entity's own image is written, even on a layer the user may not edit.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(store.layers[0], layer));
  // The layer is locked to show that this row passes over the layer's permission for an image that
  // does match the store.
  layer.owneratr = true;
  ASSERT_TRUE(WriteLayer(layer));
  TEntityRecord image = r;
  image.pt2.x = 99;
  RunWith(Push(kRec) + B(54) + "HALT", [&] { PutImage(kRec, image); });
  EXPECT_EQ(Stored(line).pt2.x, 99);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// The echo rows leave the echo record and the echo word as their setters do.
TEST_F(CoreRowsTest, EchoRowsSetTheFiguresTheirSettersSet) {
  const TVec3 p0{1, 2, 0}, p1{5, 7, 0}, p2{3, -4, 0};
  // Turns the echo record into text so that two states can be compared at once and a difference
  // can be read in the failure message. Coordinates are multiplied by 100 and cut to integers,
  // which keeps two decimals.
  const auto snapshot = [] {
    const TEchoRecord& e = EchoRecord();
    std::string s = "kind " + N(Sys().echoKind) + " colour " + N(e.colour) + " line " + N(e.line) + " closed " +
                    N(e.closed) + " first " + N(e.first) + " last " + N(e.last);
    for (const TVec3* v : {&e.a, &e.b, &e.c, &e.base, &e.pivot, &e.offset, &e.points[0], &e.points[2]})
      s += " (" + N(static_cast<int>(v->x * 100)) + "," + N(static_cast<int>(v->y * 100)) + ")";
    for (float f : {e.left, e.right, e.before, e.beyond, e.startAngle}) s += " " + N(static_cast<int>(f * 100));
    return s;
  };
  TVec3 poly[36] = {};
  // Point i is (i, 2i), so every point differs and a wrong starting index would show.
  for (int i = 0; i < 36; ++i) poly[i] = TVec3{static_cast<float>(i), static_cast<float>(2 * i), 0};
  // Each case pairs a macro call with the direct call of the setter it should equal. The macro's
  // argument order is not the setter's: A191 pushes 1, 0 and 3, where the setter takes true, 3 and
  // false.
  struct Case {
    const char* name;
    std::string code;
    std::function<void()> setter;
  } const cases[] = {
      {"A186", Vec(0) + Vec(1) + "PUSH1 1\nPUSH2 4\n" + A(186), [&] { SetRubberBandLine(p0, p1, 4, true); }},
      {"A191", Vec(0) + "PUSH1 1\nPUSH1 0\nPUSH2 3\n" + A(191),
       [&] { SetRubberBandDiameterCircle(p0, true, 3, false); }},
      {"A192", Vec(0) + "PUSH1 0\nPUSH1 1\nPUSH2 2\n" + A(192), [&] { SetRubberBandCircle(p0, false, 2, true); }},
      {"A193", Vec(0) + Vec(1) + "PUSH1 1\nPUSH1 0\nPUSH2 5\n" + A(193),
       [&] { SetRubberBandCircle3P(p0, p1, true, 5, false); }},
      {"A194", Push(kPoly) + "PUSH2 1\nPUSH2 4\n" + Vec(2) + "PUSH1 1\nPUSH1 0\nPUSH2 6\n" + A(194),
       [&] { SetRubberBandPolyline(poly, 1, 4, p2.x, p2.y, true, 6, false); }},
      {"A194 beyond the table", Push(kPoly) + "PUSH2 1\nPUSH2 40\n" + Vec(2) + "PUSH1 1\nPUSH1 0\nPUSH2 6\n" + A(194),
       [&] { SetRubberBandPolyline(poly, 1, 40, p2.x, p2.y, true, 6, false); }},
      {"A195", Push(kPoly) + "PUSH2 0\nPUSH2 3\n" + Vec(0) + Vec(1) + Vec(2) + "PUSH1 1\nPUSH1 1\nPUSH1 0\nPUSH2 7\n" +
                   A(195),
       [&] { SetRubberBandText(poly, 0, 3, true, p0, p1, p2, true, 0, 7, false); }},
      {"A217", Vec(0) + "PUSH4R 1\nPUSH4R 2\nPUSH4R 3\nPUSH4R 4\nPUSH1 1\nPUSH2 8\n" + A(217),
       [&] { SetRubberBandRectangle(p0, 1, 2, 3, 4, 8, true); }},
      {"A165", Vec(0) + Vec(1) + Vec(2) + "PUSH2 9\n" + A(165), [&] { SetRubberBandOutline(p0, p1, p2, 9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The echo is reset before the setter and again before the macro. Without the second reset,
    // figures left by the setter would let a row that sets nothing pass.
    ResetCursorEcho();
    c.setter();
    const std::string expected = snapshot();
    ResetCursorEcho();
    RunWith(c.code + "HALT", [&] {
      PutVec(0, p0);
      PutVec(1, p1);
      PutVec(2, p2);
      TPointPolygonImageBytes image{};
      // This assertion leaves only the callback, so after a failure the macro would still run, on
      // a polygon that was not written.
      ASSERT_TRUE(EncodePointPolygonImage(poly, 36, image));
      VmWriteMemory(image, kPoly, kPointPolygonImageSize);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(snapshot(), expected);
  }
}

// B150: the name tails of the attributes under the prefix (the first three characters of message
// 2155), eight characters each, characters 4 to 11 of the name; the two bare addresses are checked
// as record addresses are.
TEST_F(CoreRowsTest, AttributeNameTailsOfAnEntityUnderThePrefix) {
  const TEntityAddress line = store.AddLine(store.layers[0], 0);
  TShortString prefix;
  GetMessageText(2155, prefix, 3);
  const std::string p(prefix.View());
  // The names cover three lengths: OKNO12 needs two blanks to fill its tail, DVERE123 fills all
  // eight characters, and JINE does not carry the prefix.
  ASSERT_TRUE(Attach(line, (p + "OKNO12").c_str(), 1));
  ASSERT_TRUE(Attach(line, "JINE", 2));
  ASSERT_TRUE(Attach(line, (p + "DVERE123").c_str(), 3));
  RunWith(Push(kStr) + Push(kRec) + B(150) + "HALT", [&] { PutEntity(kRec, line); });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // Characters 4 to 11 of each name under the prefix, blanks past the name's end (the fixture's
  // message file may give an empty prefix, under which every name stands).
  const auto tail = [](const std::string& name) {
    std::string t;
    for (std::size_t q = 4; q <= 11; ++q) t += q <= name.size() ? name[q - 1] : ' ';
    return t;
  };
  // With a prefix of three characters JINE is left out and two tails remain. With an empty prefix
  // all three names count, and the tails still start at the fourth character, so JINE gives E and
  // seven blanks.
  const std::string expected = p.size() == 3 ? tail(p + "OKNO12") + tail(p + "DVERE123")
                                             : tail(p + "OKNO12") + tail("JINE") + tail(p + "DVERE123");
  EXPECT_EQ(GetString(kStr), expected);

  // An image naming no entity gives an empty text; a destination without a whole short string's
  // room stops the macro and writes nothing.
  TEntityRecord forged = Stored(line);
  forged.addr = store.layers[1];
  RunWith(Push(kStr) + Push(kRec) + B(150) + "HALT", [&] {
    PutImage(kRec, forged);
    // The destination starts as x, so the empty text found afterwards must have been written by
    // the row.
    PutString(kStr, "x");
  });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(GetString(kStr), "");
  // Only 100 bytes remain behind this destination, fewer than the 256 required, so the row stops
  // with the address error even though the entity is a valid one.
  RunWith(Push(kVmSpaceSize - 100) + Push(kRec) + B(150) + "HALT", [&] { PutEntity(kRec, line); });
  EXPECT_TRUE(Ended(81)) << LastInfo();
}

TEST_F(CoreRowsTest, PointRowsOnVectorImages) {
  // A14: the circle through three points; A86: the foot keeps its z; A155: where a point lies.
  RunWith(Vec(0) + Vec(1) + Vec(2) + Vec(3) + Push(kVar) + A(14) + Vec(4) + Vec(5) + Vec(6) + A(86) + Vec(4) +
              Vec(5) + Vec(7) + A(155) + "HALT",
          [] {
            PutVec(0, {10, 0, 0});
            PutVec(1, {0, 10, 0});
            PutVec(2, {-10, 0, 0});
            PutVec(4, {0, 0, 0});
            PutVec(5, {10, 0, 0});
            PutVec(6, {4, 3, 7});
            PutVec(7, {12, 0, 0});
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 3);
  // The boolean from the circle row was pushed first and takes byte 0; the integer from A155
  // follows at byte 1. Together they make the depth of 3.
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::int16_t>(1), -2);
  EXPECT_NEAR(GetVec(3).x, 0, 1e-4);
  EXPECT_NEAR(GetVec(3).y, 0, 1e-4);
  float radius = 0;
  VmReadReal(kVar, radius);
  EXPECT_NEAR(radius, 10, 1e-4);
  // The point (4,3,7) drops onto the x axis at (4,0). Its z of 7 must come back exactly, since it
  // is set aside and restored, not calculated.
  EXPECT_NEAR(GetVec(6).x, 4, 1e-5);
  EXPECT_NEAR(GetVec(6).y, 0, 1e-5);
  EXPECT_EQ(GetVec(6).z, 7);
}

}  // namespace
}  // namespace kv::core_rows_test
