#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/sample_entities.h"
#include "database/testing/symbol_fixture.h"
#include "macro/records/entity_image.h"
#include "macro/records/symbol_def_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_fused.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

// Where the tests' macros keep their records: above the code, below the stack.
constexpr std::int32_t kRec = 30000;
constexpr std::int32_t kRec2 = 31000;
constexpr std::int32_t kFilter = 32000;
constexpr std::int32_t kPoint = 33000;
constexpr std::int32_t kAt = 33100;     // an address variable
constexpr std::int32_t kCount = 33200;  // an integer variable
constexpr std::int32_t kDef = 34000;

std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }

// FILTERFIRST, then ENTREAD and FILTERNEXT until the address reads nothing; the count at kCount.
const std::string kWalk =
    Push(kFilter) + "FILTERFIRST\nSTABS 4, " + N(kAt) +
    "\nloop:\n" + Push(kRec) + "LDABS 4, " + N(kAt) + "\nENTREAD\nJF done\nLDABS 2, " + N(kCount) +
    "\nPUSH2 1\nADDI\nSTABS 2, " + N(kCount) + "\n" + Push(kRec) + Push(kFilter) + "FILTERNEXT\nSTABS 4, " + N(kAt) +
    "\nJMP loop\ndone:\nHALT\n";

class VmEntityRowsTest : public testing::VmDrawingFixture {
 protected:
  // Loads the source with .stack 40000, writes the images given, runs.
  void RunWith(const std::string& source, const std::function<void()>& before = {}) {
    Load(source + "\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  static void PutRecord(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kEntityImageSize));
  }
  static void PutBytes(std::int32_t at, const void* bytes, int n) { ASSERT_TRUE(VmWriteMemory(bytes, at, n)); }
  static bool GetRecord(std::int32_t at, TEntityRecord& r) {
    TEntityImageBytes image;
    return VmReadMemory(image, at, kEntityImageSize) && DecodeEntityImage(image, r);
  }
  static std::int16_t Count() {
    std::int16_t n = 0;
    VmReadInt16(kCount, n);
    return n;
  }
  TEntityRecord Stored(TEntityAddress a) { return testing::Read(a); }

  // Three lines and a circle on L0, two lines on L1.
  std::vector<TEntityAddress> FillDrawing() {
    std::vector<TEntityAddress> all;
    for (float x : {0.0f, 10.0f, 20.0f}) all.push_back(store.AddLine(store.layers[0], x));
    TEntityRecord c;
    c.type = TEntityType::circle;
    c.Center = {50, 50, 0};
    c.Radius = 5;
    EXPECT_TRUE(AddEntity(c, CurrentEntityStyle(), store.layers[0]));
    all.push_back(c.addr);
    for (float x : {100.0f, 110.0f}) all.push_back(store.AddLine(store.layers[1], x, 100));
    return all;
  }
};

TEST_F(VmEntityRowsTest, FilterWalksCountAsTheDrawingsOwnFilterDoes) {
  const std::vector<TEntityAddress> all = FillDrawing();
  SetCommandsOnAllLayers(true);
  TEntityRecord member = Stored(all[1]);
  ASSERT_TRUE(AddToSelectionSet(3, member));
  member = Stored(all[4]);
  ASSERT_TRUE(AddToSelectionSet(3, member));
  TEntityRecord priced = Stored(all[2]);
  TAttributeRecord price;
  InitAttribute(price, 0);
  price.name = "PRICE";
  ASSERT_TRUE(AddAttribute(price, priced.attrHead, priced.attrTail));
  ASSERT_TRUE(WriteEntityHeader(priced));

  const std::string second = Push(kRec2) + Push(VmAddressValue(all[1])) + "ENTREAD\nJF r1\nr1:\n" + Push(kFilter) + Push(kRec2);
  struct Case {
    const char* name;
    std::string macro;
    std::function<void(TEntityFilter&)> same;
  } const cases[] = {
      {"layer", Push(kFilter) + Push(VmAddressValue(store.layers[1])) + "FILTERLAYER\n",
       [&](TEntityFilter& f) { SetFilterLayer(f, store.layers[1]); }},
      {"scope", Push(kFilter) + "PUSH2 2\nFILTERSCOPE\n", [](TEntityFilter& f) { SetFilterScope(f, 2); }},
      {"layer end", Push(kFilter) + "FILTERLAYEREND\n", [](TEntityFilter& f) { SetFilterStopAtLayerEnd(f); }},
      {"chain", second + "FILTERCHAIN\n", [&](TEntityFilter& f) { SetFilterChain(f, all[1]); }},
      {"group", second + "FILTERGROUP\n", [&](TEntityFilter& f) { SetFilterGroup(f, Stored(all[1])); }},
      {"every entity", "", [](TEntityFilter&) {}},
      {"window", Push(kFilter) + "PUSH4R -1\nPUSH4R -1\nPUSH4R 12\nPUSH4R 12\nFILTERWINDOW\n",
       [](TEntityFilter& f) { SetFilterWindow(f, TVec3{-1, -1, 0}, TVec3{12, 12, 0}); }},
      {"type", Push(kFilter) + "PUSH2 2\nFILTERTYPE\n", [](TEntityFilter& f) { FilterAllowType(f, 2); }},
      {"set", Push(kFilter) + "PUSH2 3\nFILTERSET\n", [](TEntityFilter& f) { SetFilterSelectionSet(f, 3); }},
      {"attribute", Push(kFilter) + "PUSH2 12\nPUSH2 0\nPUSH4A name\nFILTERATTR\n",
       [](TEntityFilter& f) { SetFilterAttributeName(f, "PRICE"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityFilter f;
    InitEntityFilterAllLayers(f);
    c.same(f);
    int expected = 0;
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) ++expected;
    RunWith(Push(kFilter) + "FILTERINITALL\n" + c.macro + kWalk + "name: .string \"PRICE\", 12\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    EXPECT_EQ(Count(), expected);
    if (std::string(c.name) == "every entity") EXPECT_EQ(expected, 6);
    // The filter the walk leaves in memory is the drawing's filter after the same walk, though
    // most steps write it back without encoding it again.
    std::uint8_t image[kFilterImageSize], points[kFilterPointBufferSize], left[kFilterImageSize];
    WriteFilterImage(f, image, points);
    ASSERT_TRUE(VmReadMemory(left, kFilter, kFilterImageSize));
    EXPECT_EQ(std::memcmp(image, left, kFilterImageSize), 0);
  }
  SetCommandsOnAllLayers(false);
}

TEST_F(VmEntityRowsTest, AddingUsesTheTextWidthForTextsAndRefusesUnknownTypes) {
  DrawingSettings().SetShort(settings_at::kTextWidth, 9);
  CurrentEntityStyle().width = 2;
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.txt = "AB";
  text.txtsiz = 10;
  text.aspect = 1;
  text.font = "STANDARD";
  RunWith(Push(kRec) + "ENTADD\nHALT\n", [&] { PutRecord(kRec, text); });
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  TEntityRecord back;
  ASSERT_TRUE(GetRecord(kRec, back));
  ASSERT_FALSE(IsNilAddress(back.addr));
  EXPECT_EQ(Stored(back.addr).width, 9);
  EXPECT_EQ(CurrentEntityStyle().width, 2);

  TEntityRecord line = store.Line(1, 1);
  RunWith(Push(kRec) + "ENTADD\nHALT\n", [&] { PutRecord(kRec, line); });
  ASSERT_TRUE(GetRecord(kRec, back));
  EXPECT_EQ(Stored(back.addr).width, 2);

  const std::int16_t forty = 40;
  RunWith(Push(kRec) + "ENTADD\nHALT\n", [&] {
    PutRecord(kRec, line);
    PutBytes(kRec, &forty, 2);
  });
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(LastInfo().rfind("{1276}", 0), 0u) << LastInfo();
}

// A record of every type, as a macro would build it, added, updated and deleted: the drawing stays
// sound whatever the type. Wall items join their wall through its item chain, never a layer, and
// types without a stored form are not stored: for them ENTADD adds nothing.
TEST_F(VmEntityRowsTest, EveryTypeAddsUpdatesAndDeletesSoundly) {
  for (int code = 1; code <= kMaxEntityType; ++code) {
    SCOPED_TRACE(code);
    TEntityRecord r = testing::SampleEntity(static_cast<TEntityType>(code));
    r.type = static_cast<TEntityType>(code);
    TEntityAddress* anchors[8];
    const int n = EntityImageAnchors(r, anchors);
    for (int i = 0; i < n; ++i) SetNilAddress(*anchors[i]);
    for (TEntityAddress* a : {&r.attrHead, &r.attrTail, &r.addr, &r.next, &r.prev, &r.layer}) SetNilAddress(*a);
    r.symname = "NONE";
    RunWith(Push(kRec) + "ENTADD\n" + Push(kRec) + "PUSH4R 1\nPUSH4R 2\nPUSH4R 0\nENTMOVE\n" + Push(kRec) +
                "ENTUPDATE\n" + Push(kRec) + "ENTGROUPSTART\nOP 66\n" + Push(kRec) + "ENTDELETE\nHALT\n",
            [&] { PutRecord(kRec, r); });
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    const bool added = !IsNilAddress(store.Layer(store.layers[0]).first);
    const bool item = code == 33 || code == 34 || code == 36 || code == 37;
    EXPECT_EQ(added, !item && code != 27 && code != 29);
    Sys().vm.state = kVmRunning;
    TVmRun run;
    VmRun(run);
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    EXPECT_TRUE(IsNilAddress(store.Layer(store.layers[0]).first));
  }
}

// An opening lives in its wall's item chain and on no layer: the entity rows do not reach it (its
// wall's rows do), while moving the wall moves it along.
TEST_F(VmEntityRowsTest, AWallsOpeningStaysInItsWall) {
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = store.StraightAxis(0, 200);
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), store.layers[0]));
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Bound = store.StraightAxis(50, 40);
  SetNilAddress(opening.ownerWall);
  ASSERT_TRUE(AddWallItem(opening, wall));
  wall = Stored(wall.addr);
  ASSERT_EQ(CheckDrawingStore(), kCheckSound);

  TEntityRecord moved = Stored(opening.addr);
  moved.layer = store.layers[1];
  RunWith(Push(kRec2) + Push(VmAddressValue(opening.addr)) + "ENTREAD\n" + Push(kRec) + "ENTDELETE\n" + Push(kRec) +
              "ENTUPDATE\n" + Push(kRec) + "ENTADD\nHALT\n",
          [&] { PutRecord(kRec, moved); });
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(AddressKey(Stored(opening.addr).ownerWall), AddressKey(wall.addr));
  EXPECT_EQ(store.Chain(store.layers[0]).size(), 1u);
  EXPECT_TRUE(store.Chain(store.layers[1]).empty());

  RunWith(Push(kRec) + Push(VmAddressValue(wall.addr)) + "ENTREAD\nJF r2\nr2:\n" + Push(kRec) +
          "PUSH4R 10\nPUSH4R 0\nPUSH4R 0\nENTMOVE\n" + Push(kRec) + "ENTUPDATE\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_FLOAT_EQ(Stored(opening.addr).Bound.back, Stored(wall.addr).Bound.back + 50);
}

TEST_F(VmEntityRowsTest, ReadUpdateMoveAndDeleteKeepTheLayersRules) {
  const std::vector<TEntityAddress> all = FillDrawing();
  // Read, move by (5, 0, 0), write back.
  RunWith(Push(kRec) + Push(VmAddressValue(all[0])) + "ENTREAD\n" + Push(kRec) +
          "PUSH4R 5\nPUSH4R 0\nPUSH4R 0\nENTMOVE\n" + Push(kRec) + "ENTUPDATE\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  TEntityRecord moved;
  ASSERT_TRUE(GetRecord(kRec, moved));
  EXPECT_FLOAT_EQ(moved.pt1.x, 5);
  EXPECT_FLOAT_EQ(Stored(all[0]).pt1.x, 5);

  // A type without a stored form, or a wall item, does not take the line's place.
  for (const int type : {29, 33}) {
    SCOPED_TRACE(type);
    const std::string unchanged = testing::DumpDrawing();
    const std::int16_t code = static_cast<std::int16_t>(type);
    RunWith(Push(kRec) + Push(VmAddressValue(all[0])) + "ENTREAD\nJF r1\nr1:\nPUSH2 " + N(code) + "\nSTABS 2, " +
            N(kRec) + "\n" + Push(kRec) + "ENTUPDATE\nHALT\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    EXPECT_EQ(testing::DumpDrawing(), unchanged);
  }

  // On a layer the user may not edit nothing changes.
  TLayerRecord owned = store.Layer(store.layers[1]);
  owned.owneratr = true;
  WriteLayer(owned);
  const std::string before = testing::DumpDrawing();
  RunWith(Push(kRec) + Push(VmAddressValue(all[4])) + "ENTREAD\n" + Push(kRec) +
          "PUSH4R 5\nPUSH4R 0\nPUSH4R 0\nENTMOVE\n" + Push(kRec) + "ENTUPDATE\n" + Push(kRec) + "ENTDELETE\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(testing::DumpDrawing(), before);

  // Where the user may edit, the entity goes.
  RunWith(Push(kRec) + Push(VmAddressValue(all[1])) + "ENTREAD\nJF r1\nr1:\n" + Push(kRec) + "ENTDELETE\nHALT\n");
  TEntityRecord gone;
  EXPECT_FALSE(VmIsDrawingEntity(all[1], gone));
}

TEST_F(VmEntityRowsTest, PickingAndNearnessFindTheLine) {
  const TEntityAddress low = store.AddLine(store.layers[0], 0, 0);
  store.AddLine(store.layers[0], 0, 50);
  RunWith(Push(kFilter) + "FILTERINIT\n" + Push(kRec) + "PUSH4R 0.5\nPUSH4R 0.6\n" + Push(kFilter) +
          "PUSH1 0\nENTPICK\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  TEntityRecord picked;
  ASSERT_TRUE(GetRecord(kRec, picked));
  EXPECT_EQ(AddressKey(picked.addr), AddressKey(low));

  // The line runs from (0, 0) to (1, 1); the point (1, 0) lies 0.707 from it.
  const float point[3] = {1, 0, 0};
  for (const auto& [distance, near] : {std::pair{1.0f, 1}, std::pair{0.5f, 0}}) {
    SCOPED_TRACE(distance);
    RunWith(Push(kRec) + Push(kPoint) + "PUSH4R " + std::to_string(distance) + "\nENTNEAR\nHALT\n", [&] {
      PutRecord(kRec, Stored(low));
      PutBytes(kPoint, point, 12);
    });
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(StackAt<std::uint8_t>(0), near);
  }
}

TEST_F(VmEntityRowsTest, SetMembershipAndAFailingAdd) {
  const std::vector<TEntityAddress> all = FillDrawing();
  RunWith(Push(kRec) + Push(VmAddressValue(all[2])) + "ENTREAD\nJF r1\nr1:\nPUSH2 5\n" + Push(kRec) +
          "SETADD\nPUSH2 5\nSETCOUNT\nPUSH2 5\n" + Push(kRec) + "SETREMOVE\nPUSH2 5\nSETCOUNT\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 2 + 1 + 2);
  EXPECT_EQ(StackAt<std::int16_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 1);
  EXPECT_EQ(StackAt<std::int16_t>(3), 0);

  RunWith(Push(kRec) + Push(VmAddressValue(all[2])) + "ENTREAD\nJF r1\nr1:\nPUSH2 16\n" + Push(kRec) + "SETADD\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmEnded);
  EXPECT_EQ(LastInfo().rfind("{1323}", 0), 0u) << LastInfo();
}

// Forged addresses, as values and inside images: each row answers as nil does and the drawing
// stays as it was.
TEST_F(VmEntityRowsTest, ForgedAddressesAnswerAsNilAndLeaveTheDrawingSound) {
  const std::vector<TEntityAddress> all = FillDrawing();
  TEntityAddress beyond{static_cast<std::int16_t>(32000), 0x20};
  TEntityAddress odd = all[0];
  odd.offset = 33;
  TEntityAddress freeSlot = all[3];
  TEntityRecord doomed = Stored(all[3]);
  ASSERT_TRUE(DeleteEntity(doomed));
  const std::vector<TEntityAddress> forged = {testing::Nil(), beyond, odd, freeSlot, store.layers[0]};
  ASSERT_EQ(CheckDrawingStore(), kCheckSound);
  const std::string before = testing::DumpDrawing();

  for (const TEntityAddress& a : forged) {
    SCOPED_TRACE(testing::dump_detail::Address(a));
    TEntityRecord r = Stored(all[0]);
    r.addr = a;
    // ENTREAD of the address; the row set on a record naming it.
    RunWith(Push(kRec2) + Push(VmAddressValue(a)) + "ENTREAD\n" + Push(kRec) + "ENTUPDATE\n" + Push(kRec) +
                "ENTDELETE\n" + Push(kRec) + "PUSH4R 1\nPUSH4R 1\nPUSH4R 0\nENTMOVE\n" + Push(kRec) +
                "ENTGROUPSTART\nPUSH2 1\n" + Push(kRec) + "SETADD\nPUSH2 1\n" + Push(kRec) + "SETREMOVE\n" +
                Push(kRec) + "SETREMOVEALL\n" + Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + Push(kRec) +
                "FILTERCHAIN\n" + Push(kFilter) + Push(VmAddressValue(a)) + "FILTERLAYER\nHALT\n",
            [&] { PutRecord(kRec, r); });
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(StackAt<std::uint8_t>(0), 0);  // ENTREAD
    EXPECT_EQ(StackAt<std::uint8_t>(1), 0);  // SETREMOVE
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    EXPECT_EQ(testing::DumpDrawing(), before);
  }

  // Images the rows wrote, changed by the macro before it hands them back: a record's next link,
  // a filter's chain start (byte 8 of its image).
  for (const TEntityAddress& a : forged) {
    if (IsNilAddress(a)) continue;
    SCOPED_TRACE(testing::dump_detail::Address(a));
    RunWith(Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + "FILTERFIRST\n" + Push(kRec) + Push(VmAddressValue(all[0])) +
            "ENTREAD\n" + Push(VmAddressValue(a)) + "STABS 4, " + N(kRec + 29) + "\n" + Push(kRec) + Push(kFilter) +
            "FILTERNEXT\n" + Push(kRec) + Push(VmAddressValue(all[0])) + "ENTREAD\n" + Push(VmAddressValue(a)) +
            "STABS 4, " + N(kFilter + 8) + "\n" + Push(kRec) + Push(kFilter) + "FILTERNEXT\nHALT\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 4 + 1 + 4 + 1 + 4);
    EXPECT_EQ(StackAt<std::int32_t>(5), 0);
    EXPECT_EQ(StackAt<std::int32_t>(10), 0);
  }

  // An entity given as a layer, and attribute and chain heads that are not the entity's own.
  RunWith(Push(VmAddressValue(all[0])) + "LAYERNEXT\n" + Push(VmAddressValue(all[0])) +
          "PUSH2 8\nPUSH2 0\nPUSH4A name\nLAYERRENAME\nHALT\nname: .string \"X\", 8\n");
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::int32_t>(0), 0);
  TEntityRecord withHead = Stored(all[0]);
  withHead.attrHead = all[1];
  RunWith(Push(kRec) + "PUSH4R 1\nPUSH4R 1\nPUSH4R 0\nENTMOVE\n" + Push(kRec) + "ENTUPDATE\n" + Push(kRec) + "ENTADD\nHALT\n",
          [&] { PutRecord(kRec, withHead); });
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  TSymbolDefRecord def;
  def.first = all[0];
  TSymbolDefImageBytes defImage;
  EncodeSymbolDefImage(def, defImage);
  RunWith(Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + Push(kDef) + "FILTERSYMBOL\n" + kWalk, [&] {
    PutBytes(kDef, defImage, kSymbolDefImageSize);
  });
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  // The filter stayed on the current layer: its three entities, not the chain from the forged head.
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  EXPECT_EQ(testing::DumpDrawing(), before);
}

// The rows know a record image they wrote is unchanged while nothing has written into it since;
// every way of writing memory counts, the loop's on a page it wrote before the row too. A next link
// forged by any of them is taken in as the macro left it, and refused.
TEST_F(VmEntityRowsTest, ARecordImageChangedByAnyWriterIsTakenInAsChanged) {
  const std::vector<TEntityAddress> all = FillDrawing();
  const std::int32_t forged = VmAddressValue(store.layers[1]);
  const std::int32_t next = kRec + 29;
  struct Case {
    const char* name;
    std::string write;                    // in the macro, between ENTREAD and FILTERNEXT
    std::function<void()> host;           // at the yield there, when the macro yields
    std::int32_t answer;
  } const cases[] = {
      {"nothing", "", {}, VmAddressValue(all[1])},
      {"STABS", Push(forged) + "STABS 4, " + N(next) + "\n", {}, 0},
      {"STIND", Push(forged) + Push(next) + "STIND 4\n", {}, 0},
      {"the same link again", Push(VmAddressValue(all[1])) + "STABS 4, " + N(next) + "\n", {}, VmAddressValue(all[1])},
      // The record unchanged, but the entity last checked is another one (read into kRec2 and
      // checked again by ENTNEAR): the walk goes on from the record's entity all the same.
      {"another entity checked last",
       Push(kRec2) + Push(VmAddressValue(all[4])) + "ENTREAD\nJF a1\na1:\n" + Push(kRec) +
           Push(VmAddressValue(all[0])) + "ENTREAD\nJF a2\na2:\n" + Push(kRec2) + Push(kPoint) +
           "PUSH4R 1\nENTNEAR\nJF a3\na3:\n",
       {}, VmAddressValue(all[1])},
      {"VmWriteMemory", "YIELD2002\n", [&] { ASSERT_TRUE(VmWriteInt32(next, forged)); }, 0},
      {"VmCopyMemory", "YIELD2002\n",
       [&] {
         ASSERT_TRUE(VmWriteInt32(kPoint, forged));
         ASSERT_TRUE(VmCopyMemory(kPoint, next, 4));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A store on the record's page first: the loop keeps that page among its noted ones (the filter
    // lies on another page, whose watch would keep it from doing so).
    Load(Push(kDef) + "FILTERINIT\n" + Push(kDef) + "FILTERFIRST\nPUSH2 1\nSTABS 2, " + N(kRec + 700) + "\n" +
         Push(kRec) + Push(VmAddressValue(all[0])) + "ENTREAD\n" + c.write + Push(kRec) + Push(kDef) +
         "FILTERNEXT\nHALT\n.stack 40000\n");
    TVmRun run;
    VmRun(run);
    if (c.host) {
      ASSERT_EQ(run.result, 2002);
      c.host();
      VmRun(run);
    }
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    ASSERT_EQ(Depth(), 4 + 1 + 4);
    EXPECT_EQ(StackAt<std::int32_t>(5), c.answer);
  }
}

// ENTREAD writes the record's whole image whatever the memory held: over another record's longer
// image, over bytes the macro wrote into the last one, at an address overlapping the last one.
TEST_F(VmEntityRowsTest, AReadRecordsImageIsItsWholeEncodingWhateverWasThere) {
  const std::vector<TEntityAddress> all = FillDrawing();
  const auto read = [](std::int32_t at, TEntityAddress a) {
    return Push(at) + Push(VmAddressValue(a)) + "ENTREAD\n";
  };
  struct Case {
    const char* name;
    std::string macro;
    std::int32_t at;
    TEntityAddress last;
  } const cases[] = {
      {"fresh memory", read(kRec, all[0]), kRec, all[0]},
      {"the macro's bytes", "PUSH4 -1\nSTABS 4, " + N(kRec + 110) + "\n" + read(kRec, all[0]), kRec, all[0]},
      {"a circle, then a line", read(kRec, all[3]) + read(kRec, all[0]), kRec, all[0]},
      {"a byte past its end written between",
       read(kRec, all[0]) + "PUSH2 -1\nSTABS 2, " + N(kRec + 300) + "\n" + read(kRec, all[0]), kRec, all[0]},
      {"the same line twice", read(kRec, all[0]) + read(kRec, all[0]), kRec, all[0]},
      {"a circle, then a line 8 bytes on", read(kRec, all[3]) + read(kRec + 8, all[1]), kRec + 8, all[1]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWith(c.macro + "HALT\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
    TEntityImageBytes expected, image;
    EncodeEntityImage(Stored(c.last), expected);
    ASSERT_TRUE(VmReadMemory(image, c.at, kEntityImageSize));
    EXPECT_EQ(std::memcmp(image, expected, kEntityImageSize), 0);
  }
}

// What a walk's run leaves that a macro, a row or the close could see.
struct TWalkOutcome {
  std::vector<std::uint8_t> memory, noted;
  std::int32_t storePages = 0, highestPage = 0, ip = 0, stackTop = 0;
  std::uint8_t state = 0;
  std::int16_t result = 0;
  std::string info;
  bool operator==(const TWalkOutcome&) const = default;
};

// The threaded loop runs a walk's own instructions (its stack, its variables, its jumps, ENTREAD
// and FILTERNEXT) in a loop of their own with the checks folded into one window on the stack's
// top. Each case runs threaded and switched, fused and not, from a fresh load, cut by budgets, and
// must leave the same bytes, pages, registers and error: the walk itself, a stack at its base, its
// limit and across a page, writes into the code and onto a watched page, reads past the store's
// end and outside the space, operands of odd widths, and rows that fail.
TEST_F(VmEntityRowsTest, AWalkRunsAlikeThreadedOrSwitchedAtEveryEdge) {
  const std::vector<TEntityAddress> all = FillDrawing();
  SetCommandsOnAllLayers(true);
  const std::string first = N(VmAddressValue(all[0]));
  const std::string init = Push(kFilter) + "FILTERINITALL\n";
  const std::string read = Push(kRec) + Push(VmAddressValue(all[0])) + "ENTREAD\n";
  // The walk with its count compared and stepped in other ways.
  const std::string tests =
      init + Push(kFilter) + "FILTERFIRST\nSTABS 4, " + N(kAt) + "\nloop:\n" + Push(kRec) + "LDABS 4, " + N(kAt) +
      "\nENTREAD\nJT more\nJMP done\nmore: LDABS 2, " + N(kCount) + "\nPUSH2 3\nSUBI\nPUSH2 -20\nLTI\nJNONE 0\n"
      "LDABS 2, " + N(kCount) + "\nPUSH2 2\nGEI\nJF skip\nPUSH1 7\nSTABS 1, " + N(kCount + 4) + "\nskip: LDABS 2, " +
      N(kCount) + "\nPUSH2 5\nLEI\nPUSH2 1\nPUSH2 0\nGTI\nADDI\nSTABS 1, " + N(kCount + 5) + "\nLDABS 2, " + N(kCount) +
      "\nPUSH2 1\nADDI\nSTABS 2, " + N(kCount) + "\n" + Push(kRec) + Push(kFilter) + "FILTERNEXT\nSTABS 4, " + N(kAt) +
      "\nJMP loop\ndone: HALT\n";
  // The walk as kWalk has it, with its addresses pushed by `push` and its variables at `at` and
  // `count`, its loop `org` bytes into the code.
  const auto walk = [&](const std::string& push, std::int32_t at, std::int32_t count, std::int32_t org,
                        std::int32_t rec) {
    const std::string p = push + " ";
    return init + p + N(kFilter) + "\nFILTERFIRST\nSTABS 4, " + N(at) + "\nJMP loop\n.org " + N(org) + "\nloop:\n" +
           p + N(rec) + "\nLDABS 4, " + N(at) + "\nENTREAD\nJF done\nLDABS 2, " + N(count) + "\nPUSH2 1\nADDI\nSTABS 2, " +
           N(count) + "\n" + p + N(rec) + "\n" + p + N(kFilter) + "\nFILTERNEXT\nSTABS 4, " + N(at) +
           "\nJMP loop\ndone:\nHALT\n.stack 40000\n";
  };
  struct Case {
    const char* name;
    std::string source;
  } const cases[] = {
      {"the walk", init + kWalk + ".stack 40000\n"},
      {"the walk's addresses pushed as addresses", walk("PUSH4A", kAt, kCount, 200, kRec)},
      // Its variables in code that ran once, below the decoded copy's end: stored as plain instructions.
      {"the walk's variables in the code run", walk("PUSH4", 5, 1, 200, kRec)},
      // The record read over the shape that reads it: over its test, and over its first bytes only.
      {"the record written over the read's test", walk("PUSH4", kAt, kCount, 20000, 20013 - 570)},
      {"the record written over the read's first bytes", walk("PUSH4", kAt, kCount, 20000, 20005 - 578)},
      // The record over the step that follows the read: the counter and the filter's step.
      {"the record written over the walk's step", walk("PUSH4", kAt, kCount, 20000, 20018)},
      {"compares, a byte pushed, a jump not taken", tests + ".stack 40000\n"},
      {"the walk on a stack across a page's end", init + kWalk + ".stack " + N(10 * kVmPageData - 5) + "\n"},
      {"the walk at the top of the space's stack", init + kWalk + ".stack " + N(kVmStackLimit - 6) + "\n"},
      {"pushes past the stack's limit", read + "PUSH4 1\nPUSH4 2\nPUSH4 3\nPUSH4 4\nHALT\n.stack " +
                                            N(kVmStackLimit - 10) + "\n"},
      {"ENTREAD on an empty stack", "ENTREAD\nHALT\n.stack 40000\n"},
      {"ENTREAD with one operand", Push(kRec) + "ENTREAD\nHALT\n.stack 40000\n"},
      {"a jump on an empty stack", read + "JF 0\nJF 0\nHALT\n.stack 40000\n"},
      {"an addition on a short stack", read + "PUSH1 1\nADDI\nHALT\n.stack 40000\n"},
      {"a stack below its base", "ADJSP -6\n" + read + "PUSH2 1\nADDI\nJF 0\nSUBI\nHALT\n.stack 40000\n"},
      {"a record outside the space", Push(kVmSpaceSize - 100) + Push(VmAddressValue(all[0])) + "ENTREAD\nHALT\n"
                                     ".stack 40000\n"},
      {"a filter outside the space", init + Push(kRec) + Push(kVmSpaceSize - 10) + "FILTERNEXT\nHALT\n.stack 40000\n"},
      {"the code run written", read + "PUSH2 9\nSTABS 2, 13\nPUSH4 -1\nSTABS 4, 14\nLDABS 4, 12\nHALT\n.stack 40000\n"},
      {"the watched record written", read + "PUSH2 1\nSTABS 2, " + N(kRec + 29) + "\n" + Push(kRec) + Push(kFilter) +
                                         "FILTERNEXT\nHALT\n.stack 40000\n"},
      {"reads past the store's end and outside the space",
       read + "LDABS 4, " + N(200 * kVmPageData) + "\nLDABS 2, " + N(300 * kVmPageData - 1) + "\nLDABS 4, " +
           N(kVmSpaceSize - 2) + "\nHALT\n.stack 40000\n"},
      {"writes past the store's end and outside the space",
       read + "PUSH4 5\nSTABS 4, " + N(400 * kVmPageData - 2) + "\nPUSH2 5\nSTABS 2, " + N(kVmSpaceSize - 1) +
           "\nHALT\n.stack 40000\n"},
      {"blocks of odd widths", read + "LDABS 3, " + N(kCount) + "\nLDABS 1, " + N(kCount) + "\nSTABS 3, " +
                                   N(kCount + 8) + "\nLDABS 0, 0\nSTABS -2, " + N(kCount) + "\nHALT\n.stack 40000\n"},
      {"a jump beyond the code run so far", read + "JMP " + N(2 * kVmPageData - 3) + "\n.org " +
                                                   N(2 * kVmPageData - 3) + "\nPUSH4 7\nHALT\n.stack 40000\n"},
  };
  const bool threadedBefore = VmThreadedDispatch();
  const auto run = [&](const std::string& source, bool threaded, bool fused, std::int64_t budget) {
    VmThreadedDispatch() = threaded;
    VmFusingEnabled() = fused;
    Load(source);
    TVmRegisters& vm = Sys().vm;
    vm.state = kVmRunning;
    status.calls.clear();
    TWalkOutcome o;
    for (int i = 0; i < 20000 && vm.state == kVmRunning; ++i) {
      TVmRun r;
      VmRun(r, budget);
      o.result = r.result;
      if (r.result != 0) break;
    }
    const TVmMemory& m = VmMemory();
    o.memory.assign(m.image, m.image + static_cast<std::size_t>(m.storePages) * kVmPageData);
    o.noted.assign(m.noted, m.noted + m.storePages);
    o.storePages = m.storePages;
    o.highestPage = m.highestPage;
    o.ip = vm.ip;
    o.stackTop = vm.stackTop;
    o.state = vm.state;
    o.info = LastInfo();
    VmDiscardMemory();
    return o;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::int64_t budget : {0, 1, 2, 3, 5, 7, 11, 13}) {
      SCOPED_TRACE("budget " + N(budget));
      const TWalkOutcome plain = run(c.source, false, false, budget);
      EXPECT_NE(plain.state, kVmRunning);
      for (const bool fused : {false, true}) {
        const TWalkOutcome threaded = run(c.source, true, fused, budget);
        EXPECT_TRUE(threaded == plain) << (fused ? "fused: " : "") << "ip " << threaded.ip << " sp "
                                       << threaded.stackTop << " state " << int(threaded.state) << " "
                                       << threaded.info << "\nagainst ip " << plain.ip << " sp " << plain.stackTop
                                       << " state " << int(plain.state) << " " << plain.info;
      }
      if (HasFailure()) break;
    }
  }
  VmThreadedDispatch() = threadedBefore;
  VmFusingEnabled() = true;
  // The plain walk counted every entity.
  RunWith(init + kWalk);
  EXPECT_EQ(Count(), static_cast<std::int16_t>(all.size()));
}

// A symbol definition's members stand on no layer: a macro reads them through the definition's
// chain, and may not change or delete them as entities.
TEST_F(VmEntityRowsTest, ASymbolsMembersAreReadThroughItsDefinition) {
  FillDrawing();
  const TEntityAddress door = testing::TSymbolFixture::Define("DOOR");
  std::vector<TEntityAddress> members;
  for (float x : {0.0f, 5.0f, 9.0f}) members.push_back(testing::TSymbolFixture::AddMember(door, store.Line(x, 0)));
  TSymbolDefImageBytes image;
  EncodeSymbolDefImage(testing::TSymbolFixture::Def(door), image);
  RunWith(Push(kFilter) + "FILTERINIT\n" + Push(kFilter) + Push(kDef) + "FILTERSYMBOL\n" + kWalk,
          [&] { PutBytes(kDef, image, kSymbolDefImageSize); });
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  EXPECT_EQ(Count(), 3);

  const std::string before = testing::DumpDrawing();
  RunWith(Push(kRec) + Push(VmAddressValue(members[1])) + "ENTREAD\n" + Push(kRec) +
          "PUSH4R 1\nPUSH4R 0\nPUSH4R 0\nENTMOVE\n" + Push(kRec) + "ENTUPDATE\n" + Push(kRec) + "ENTDELETE\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(testing::DumpDrawing(), before);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

TEST_F(VmEntityRowsTest, DrawingGroupsAndMembershipRowsRunOnStoredEntities) {
  const std::vector<TEntityAddress> all = FillDrawing();
  TEntityRecord member = Stored(all[5]);
  ASSERT_TRUE(AddToSelectionSet(2, member));
  ASSERT_TRUE(AddToSelectionSet(7, member));
  RunWith(Push(kRec) + Push(VmAddressValue(all[5])) + "ENTREAD\n" + Push(kRec) + "PUSH2 1\nENTDRAW\n" + Push(kRec) +
          "PUSH2 0\nENTDRAW\nSHOWSCALESTATUS\nPUSH2 2\n" + Push(kRec) + "SETHAS\nPUSH2 3\n" + Push(kRec) + "SETHAS\n" +
          Push(kRec) + "SETREMOVEALL\n" + Push(kRec) + "ENTGROUPSTART\nHALT\n");
  EXPECT_EQ(Sys().vm.state, kVmHalted) << LastInfo();
  ASSERT_EQ(Depth(), 3);
  EXPECT_EQ(StackAt<std::uint8_t>(0), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(1), 1);
  EXPECT_EQ(StackAt<std::uint8_t>(2), 0);
  EXPECT_EQ(SelectionSetCount(2), 0);
  EXPECT_EQ(SelectionSetCount(7), 0);
  TEntityRecord start;
  ASSERT_TRUE(GetRecord(kRec, start));
  TEntityRecord expected = Stored(all[5]);
  ReadGroupStart(expected);
  EXPECT_EQ(AddressKey(start.addr), AddressKey(expected.addr));
}

}  // namespace
}  // namespace kv
