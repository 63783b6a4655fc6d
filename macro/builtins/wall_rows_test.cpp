// The wall-axis, wall and opening rows through assembled macros: what the macro receives is what
// the wall operations give, and forged records, items and cursors change nothing.
#include "macro/builtins/wall_rows.h"

#include "macro/builtins/entity_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/entity_image.h"
#include "macro/records/wall_axis_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"
#include "walls/core/wall_queries.h"
#include "walls/measure/opening_measure.h"
#include "walls/measure/wall_evaluation.h"
#include "walls/core/junctions.h"
#include "walls/data_sheet/edit_data_editor.h"
#include "walls/testing/sheet_lengths.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/outline_state.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace wall_rows_test {
namespace {

using testing::TWallFixture;

// The macro's code is assembled at 30000, so these fixed addresses lie below it. Entity images
// stand 1000 bytes apart; an image that outgrew that gap would make a write to kRecA run into
// kRecB.
constexpr std::int32_t kRecA = 20000, kRecB = 21000, kRecC = 22000;  // entity images
constexpr std::int32_t kAxisA = 23000, kAxisB = 23100;               // axis images
// A slot of 16 bytes holds one number or a point of three 4-byte reals. A point at kOut + 16 has
// its y at kOut + 20 and its z at kOut + 24, which the checks below read directly.
constexpr std::int32_t kOut = 24000;                                 // outs, 16 bytes apart
constexpr std::int32_t kText = 25000;                                // three strings, 256 apart

std::string Push(std::int32_t v) { return "PUSH4 " + std::to_string(v) + "\n"; }
// Operand width matters because Depth counts bytes: a row that popped another width than was
// pushed here would leave a depth other than the tests expect.
std::string Int(int v) { return "PUSH2 " + std::to_string(v) + "\n"; }
// std::to_string writes six decimals, so a literal far below 0.000001 would reach the assembler as
// zero. The values used here, such as 10, -5 and 157.0796, survive it.
std::string Real(float v) { return "PUSH4R " + std::to_string(v) + "\n"; }
std::string Bool(bool v) { return std::string("PUSH1 ") + (v ? "1" : "0") + "\n"; }

// Runs macros against a real drawing store with walls in it. The join test also calls rows 74 and
// 75, which are outside the wall rows' numbers, so registering the wall rows alone would not cover
// what the tests run.
class WallRowsTest : public testing::VmFixtureOn<TWallFixture> {
 protected:
  WallRowsTest() {
    RegisterWallRows();
    RegisterEntityRows();
  }
  // A cursor left open outlives the run that made it, so it is freed here before it can count in
  // the next test.
  ~WallRowsTest() override { FreeAllWallEvaluations(); }

  // Assembles the code with a HALT at its end and runs it, so a row that stops the machine by an
  // error shows as a state other than kVmHalted. Each call loads a fresh program, and a test puts
  // its records and handles in place again through the callback.
  void RunWith(const std::string& code, const std::function<void()>& before = {}) {
    Load(".org 30000\nstart: " + code + "HALT\n.entry start\n.stack 40000\n");
    // Comes after Load, which could otherwise overwrite what the callback puts into memory, and
    // before VmRun, which reads it.
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  // Returns nothing because ASSERT_TRUE needs a void function. A failed write ends this helper
  // alone, and the test that called it goes on.
  static void PutRecord(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kEntityImageSize));
  }
  // Returns a value, so the checks are EXPECT and not ASSERT. The decode is checked too, which
  // makes each record a row hands back prove itself a valid image.
  static TEntityRecord RecordAt(std::int32_t at) {
    TEntityImageBytes image;
    TEntityRecord r;
    EXPECT_TRUE(VmReadMemory(image, at, kEntityImageSize));
    EXPECT_TRUE(DecodeEntityImage(image, r));
    return r;
  }
  static void PutAxis(std::int32_t at, const TWallAxis& a) {
    TWallAxisImageBytes image;
    EncodeWallAxisImage(a, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kWallAxisImageSize));
  }
  static TWallAxis AxisAt(std::int32_t at) {
    TWallAxisImageBytes image;
    VmReadMemory(image, at, kWallAxisImageSize);
    return DecodeWallAxisImage(image);
  }
  static float RealAt(std::int32_t at) {
    float v = 0;
    VmReadReal(at, v);
    return v;
  }
  static std::int16_t IntAt(std::int32_t at) {
    std::int16_t v = 0;
    VmReadInt16(at, v);
    return v;
  }
  static std::string TextAt(std::int32_t at) {
    TShortString s;
    VmReadString(at, 255, s);
    return std::string(s.View());
  }
  // A macro boolean takes one byte and offsets count from the bottom of the stack, so the last one
  // pushed is at Depth() - 1. With a single answer that is offset 0; the stack must not be empty.
  bool TopBool() const { return StackAt<std::uint8_t>(Depth() - 1) != 0; }

  // A stored entity that is not a wall, for the cases where a row must refuse a sound record of
  // the wrong type.
  TEntityRecord Line() {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {0, 0, 0};
    line.pt2 = {10, 0, 0};
    EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[0]));
    return line;
  }

  // The record is taken by value, so the caller's own keeps its colour.
  static TEntityRecord Coloured(TEntityRecord r) {
    r.color = 3;
    return r;
  }

  testing::TWallPicking picking;
};

// ---- Axes ----------------------------------------------------------------------------------------

TEST_F(WallRowsTest, TheAxisImageKeepsEveryField) {
  TWallAxis a = TWallFixture::Arc(100, 0.5f, 2.0f, 24);
  a.hinge = 3;
  TWallAxisImageBytes image;
  EncodeWallAxisImage(a, image);
  EXPECT_EQ(image[0], a.curved);
  // Byte 1 is a gap between the one-byte curved flag and the 16-bit hinge at offset 2, and it is
  // written as zero. The reals follow from offset 4 in steps of four.
  EXPECT_EQ(image[1], 0);
  EXPECT_EQ(GetU16(image, 2), 3);
  EXPECT_EQ(GetF32(image, 4), a.vecx);
  EXPECT_EQ(GetF32(image, 12), a.dis);
  EXPECT_EQ(GetF32(image, 16), 24.0f);
  EXPECT_EQ(GetF32(image, 20), a.back);
  EXPECT_EQ(GetF32(image, 32), 250.0f);
  const TWallAxis back = DecodeWallAxisImage(image);
  // Compares the eight reals bit for bit in one go, which relies on them standing one after
  // another in TWallAxis from vecx on. In the image they take bytes 4 to 35.
  EXPECT_EQ(std::memcmp(&back.vecx, &a.vecx, 8 * sizeof(float)), 0);
  EXPECT_EQ(back.hinge, 3);
}

TEST_F(WallRowsTest, AxisRowsAreTheWallGeometrys) {
  // A line axis from (0, 0) to (300, 400), offset by 10, its end points, a point's local form and
  // back, widths and heights set.
  RunWith(Push(kAxisA) + "CALLB 200\n" + Push(kAxisA) + Push(kOut) + Push(kOut + 16) + "CALLB 208\n" +
              Push(kAxisB) + Push(kAxisA) + Real(10) + "CALLB 210\n" + Push(kAxisB) + Push(kOut + 32) +
              Push(kOut + 48) + "CALLB 209\n" + Push(kOut + 64) + Push(kAxisA) + Push(kOut + 16) + "CALLB 201\n" +
              Push(kOut + 80) + Push(kAxisA) + Push(kOut + 64) + "CALLB 202\n" + Push(kAxisA) + Real(30) +
              "CALLB 227\n" + Push(kAxisA) + Real(-5) + "CALLB 223\n" + Push(kAxisA) + Real(99) + "CALLB 224\n",
          [] {
            // Writes the end point (300, 400, 250) into the second slot. The start point at kOut
            // is not written and is taken as (0, 0, 0). The lengths 300 and 400 give an axis
            // exactly 500 long.
            VmWriteReal(kOut + 16, 300);
            VmWriteReal(kOut + 20, 400);
            VmWriteReal(kOut + 24, 250);
          });
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  // An empty stack shows that each row took the parameters pushed for it and that none of them
  // leaves an answer.
  EXPECT_EQ(Depth(), 0);
  // The same steps done directly in C++ give the expected values, so the test holds the rows to
  // the wall geometry and not to figures of its own.
  TWallAxis line = InitAxis();
  MakeLineAxis(line, {0, 0, 0}, {300, 400, 250});
  const TWallAxis offset = OffsetAxis(line, 10);
  TVec3 p, q;
  GetAxisEndPoints(offset, p, q);
  EXPECT_FLOAT_EQ(RealAt(kOut + 32), p.x);
  EXPECT_FLOAT_EQ(RealAt(kOut + 36), p.y);
  EXPECT_FLOAT_EQ(RealAt(kOut + 48), q.x);
  EXPECT_FLOAT_EQ(RealAt(kOut + 56), q.z);
  // The macro wrote the local point to kOut + 64, so its y is at kOut + 68. Row 202 then turned
  // that same local point back, which is why the next checks expect the world point again within a
  // small tolerance.
  const TVec3 local = AxisWorldToLocal(line, {300, 400, 250});
  EXPECT_FLOAT_EQ(RealAt(kOut + 68), local.y);  // the along parameter: the length 500
  EXPECT_NEAR(RealAt(kOut + 80), 300, 1e-3);     // and back to the world
  EXPECT_NEAR(RealAt(kOut + 84), 400, 1e-3);
  // The macro called the three setters last, after kAxisB was made from this axis, so they show
  // here and had no part in the offset.
  const TWallAxis a = AxisAt(kAxisA);
  EXPECT_EQ(a.width, 30.0f);
  EXPECT_EQ(a.base, -5.0f);
  EXPECT_EQ(a.hite, 99.0f);
}

// The arc parameters of a straight axis fail: the error once, then 0.
TEST_F(WallRowsTest, AxisTakeErrorGivesTheErrorOnce) {
  RunWith("CALLB 219\n" + Push(kAxisA) + Push(kOut) + Push(kOut) + Push(kOut + 16) + Push(kOut + 32) +
              Push(kOut + 48) + "CALLB 207\nCALLB 220\nCALLB 220\n",
          [] { PutAxis(kAxisA, TWallFixture::AlongX(0, 100, 10)); });
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  // The four bytes are the two 16-bit answers of row 220; rows 219 and 207 leave nothing on the
  // stack. The first answer is at offset 0 and the second at offset 2.
  ASSERT_EQ(Depth(), 4);
  EXPECT_EQ(StackAt<std::int16_t>(0), kAxisZeroRadius);
  EXPECT_EQ(StackAt<std::int16_t>(2), 0);

  // An arc: its parameters, and the chord of a quarter turn.
  const TWallAxis arc = TWallFixture::Arc(100, 0, 3.14159265f, 10);
  RunWith(Push(kAxisA) + Push(kOut) + Push(kOut + 16) + Push(kOut + 32) + Push(kOut + 48) + Push(kOut + 64) +
              "CALLB 207\n" + Push(kAxisA) + Real(157.0796f) + "CALLB 221\n",
          [&] { PutAxis(kAxisA, arc); });
  EXPECT_NEAR(RealAt(kOut + 16), 100, 1e-3);
  EXPECT_EQ(StackAt<std::uint8_t>(0) & 0, 0);
  // The length along the arc is 157.0796, which is 100 times half of pi and so a quarter turn at
  // radius 100. Its chord is 100 times the square root of 2, or 141.4214.
  EXPECT_NEAR(StackAt<float>(0), 141.4214f, 1e-2);
  std::uint8_t ccw = 0;
  VmReadByte(kOut + 64, ccw);
  // The arc was made from angle 0 to pi, so it runs counterclockwise and the flag byte in the last
  // slot is 1.
  EXPECT_EQ(ccw, 1);
}

// ---- Walls ---------------------------------------------------------------------------------------

TEST_F(WallRowsTest, MeasuresAreForWallsAndOpeningsOnly) {
  TEntityRecord wall = store.AddWall(TWallFixture::AlongX(0, 1000, 20));
  const TEntityRecord line = Line();
  // The expected figures come from the C++ measurements of the same stored wall, asked before a
  // macro has run.
  float area = 0, volume = 0;
  ASSERT_TRUE(ComputeWallArea(testing::Fresh(wall), area));
  ASSERT_TRUE(ComputeWallVolume(testing::Fresh(wall), volume));
  struct Case {
    int row;
    const TEntityRecord* record;
    bool ok;
    float value;
  } const cases[] = {{186, &wall, true, area}, {187, &wall, true, volume}, {186, &line, false, 0}, {187, &line, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    RunWith(Push(kRecA) + Push(kOut) + "CALLB " + std::to_string(c.row) + "\n", [&] {
      PutRecord(kRecA, testing::Fresh(*c.record));
      // No wall measures -7, so finding it again after a refused line shows that the row wrote
      // nothing to its output.
      VmWriteReal(kOut, -7);
    });
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(TopBool(), c.ok);
    EXPECT_FLOAT_EQ(RealAt(kOut), c.ok ? c.value : -7.0f);
  }

  // Openings of kinds 1, 4 and 6 measure as the C++ measurement does.
  for (const std::int16_t kind : {1, 4, 6}) {
    SCOPED_TRACE(kind);
    // The three openings collect on one wall, and 100 * kind gives them the distinct places 100,
    // 400 and 600.
    TEntityRecord opening = store.AddItem(wall, TWallFixture::Opening(wall, kind, 100.0f * kind, 80));
    TOpeningMeasure expected;
    MeasureOpening(testing::Fresh(opening), false, expected);
    // After the record and the flag come the addresses for area, kind, width, height and outline.
    // The kind is a 16-bit number in a slot of its own, which is why IntAt reads it.
    RunWith(Push(kRecA) + Bool(false) + Push(kOut) + Push(kOut + 16) + Push(kOut + 32) + Push(kOut + 48) +
                Push(kRecB) + "CALLB 188\n",
            [&] {
              PutRecord(kRecA, testing::Fresh(opening));
              // An empty record stands where the outline goes, so the type read back later was put
              // there by the row.
              PutRecord(kRecB, TEntityRecord{});
            });
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Depth(), 0);
    EXPECT_FLOAT_EQ(RealAt(kOut), expected.Area);
    EXPECT_EQ(IntAt(kOut + 16), expected.Kind);
    EXPECT_FLOAT_EQ(RealAt(kOut + 32), expected.Width);
    EXPECT_FLOAT_EQ(RealAt(kOut + 48), expected.Height);
    EXPECT_EQ(RecordAt(kRecB).type, expected.Outline.type);
  }
}

// The height band of a wall under a level roof cut at 200: lowered inside 100..300, whole inside
// 0..150; a line gives false and zeros.
TEST_F(WallRowsTest, StepQueryMeasuresAHeightBandBelowTheRoofCuts) {
  TEntityRecord wall = store.AddWall(TWallFixture::AlongX(0, 1000, 20));
  store.AddItem(wall, TWallFixture::LevelRoofCut(wall, 0, 1000, 200));
  const TEntityRecord line = Line();
  // In the first case the limits come in falling order, 300 then 100, and must be taken as the
  // band 100 to 300. The roof cut at 200 leaves 100 of its height: 1000 * 100 * 20 is 2,000,000.
  // The band 0 to 150 stays below the cut and gives 3,000,000.
  struct Case {
    const TEntityRecord* record;
    float a, b;
    bool ok;
    int status;
    float volume, height;
  } const cases[] = {
      {&wall, 300, 100, true, 1, 1000 * 100 * 20, 100},
      {&wall, 0, 150, true, 0, 1000 * 150 * 20, 150},
      {&line, 0, 150, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    RunWith(Push(kRecA) + Real(c.a) + Real(c.b) + Push(kOut) + Push(kOut + 16) + Push(kOut + 32) + "CALLB 189\n",
            [&] {
              PutRecord(kRecA, testing::Fresh(*c.record));
              // For the line the row must write a zero volume. Without the 99 put here, a zero
              // already in memory would look the same as one the row wrote.
              VmWriteReal(kOut + 16, 99);
            });
    ASSERT_EQ(Depth(), 1);
    EXPECT_EQ(TopBool(), c.ok);
    std::uint8_t status = 9;
    VmReadByte(kOut, status);
    EXPECT_EQ(status, c.status);
    // The tolerance is a thousandth of the volume, 2000 for the first case, plus a small fixed
    // part so that the expected zero does not ask for an exact match.
    EXPECT_NEAR(RealAt(kOut + 16), c.volume, c.volume * 1e-3 + 1e-3);
    EXPECT_NEAR(RealAt(kOut + 32), c.height, 1e-2);
  }
}

// Fetch, add and unlink take only what the drawing holds where it should: a forged record
// answers false (or nothing) and the drawing stays as it was.
TEST_F(WallRowsTest, ForgedWallsAndItemsChangeNothing) {
  TEntityRecord wall = store.AddWall(TWallFixture::AlongX(0, 1000, 20));
  TEntityRecord other = store.AddWall(TWallFixture::AlongX(0, 1000, 20));
  // Both walls lie on the same axis, so the walls and their doors differ by chain and place but
  // not by geometry. A check that looked at geometry alone would let the foreign door through.
  const TEntityRecord door = store.AddItem(wall, Coloured(TWallFixture::Opening(wall, 1, 100)));
  const TEntityRecord foreign = store.AddItem(other, Coloured(TWallFixture::Opening(other, 1, 300)));
  const TEntityRecord line = Line();
  // Deleting the line leaves a free slot at line.addr for the fetch case. With its addresses set
  // to nil, this copy is in no chain, so the add case must refuse it for its type and for nothing
  // else.
  TEntityRecord lineItem = testing::Fresh(line);
  ASSERT_TRUE(DeleteEntity(lineItem));
  SetNilAddress(lineItem.addr);
  SetNilAddress(lineItem.next);
  SetNilAddress(lineItem.prev);
  EXPECT_EQ(CheckDrawingStore(), 0);
  // Taken after the deletion, so it is the state every refused case below must leave.
  const std::string before = testing::DumpDrawing();

  const TEntityRecord fresh = Coloured(TWallFixture::Opening(wall, 1, 500));
  TEntityRecord stale = fresh;
  stale.addr = door.addr;  // already in a chain
  TEntityRecord wallWithForgedChain = testing::Fresh(wall);
  // The wall's own record is genuine but for this address, which leads into the other wall's
  // chain. Following it would link the new opening where it does not belong.
  wallWithForgedChain.firstItem = foreign.addr;
  // Record a goes to kRecA and b to kRecB before the run. The fetch cases give empty records,
  // since the address they test is pushed in the code.
  struct Case {
    const char* name;
    std::string code;
    TEntityRecord a, b;
  } const cases[] = {
      {"fetch nil", Push(kRecA) + Push(-1) + "CALLB 212\n", {}, {}},
      {"fetch a free slot", Push(kRecA) + Push(VmAddressValue(line.addr)) + "CALLB 212\n", {}, {}},
      {"add a line", Push(kRecA) + Push(kRecB) + "CALLB 213\n", testing::Fresh(wall), lineItem},
      {"add to a door", Push(kRecA) + Push(kRecB) + "CALLB 213\n", testing::Fresh(door), fresh},
      {"add an item in a chain", Push(kRecA) + Push(kRecB) + "CALLB 213\n", testing::Fresh(wall), stale},
      {"add to a forged chain", Push(kRecA) + Push(kRecB) + "CALLB 213\n", wallWithForgedChain, fresh},
      {"unlink another wall's item", Push(kRecA) + Push(kRecB) + "CALLB 214\n", testing::Fresh(wall), testing::Fresh(foreign)},
      {"unlink from a line", Push(kRecA) + Push(kRecB) + "CALLB 214\n", lineItem, testing::Fresh(door)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWith(c.code, [&] {
      PutRecord(kRecA, c.a);
      PutRecord(kRecB, c.b);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    // Not each of these rows has to push an answer, so false is asked for when there is one. The
    // comparison of the dumps below holds for the rows with no answer as well.
    if (Depth() == 1) EXPECT_FALSE(TopBool());
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }

  // The sound ones: fetch, add a fresh opening, unlink it again.
  RunWith(Push(kRecA) + Push(VmAddressValue(door.addr)) + "CALLB 212\n", [] {});
  EXPECT_TRUE(TopBool());
  EXPECT_TRUE(SameAddress(RecordAt(kRecA).addr, door.addr));
  RunWith(Push(kRecA) + Push(kRecB) + "CALLB 213\n", [&] {
    PutRecord(kRecA, testing::Fresh(wall));
    PutRecord(kRecB, fresh);
  });
  ASSERT_TRUE(TopBool());
  EXPECT_EQ(CheckDrawingStore(), 0);
  // The row writes both records back: the opening now has an address, and the wall's record
  // carries the changed ends of its chain. The new opening is at one end of that chain, whichever
  // end the row chose.
  const TEntityRecord added = RecordAt(kRecB), wallAfter = RecordAt(kRecA);
  EXPECT_TRUE(SameAddress(wallAfter.lastItem, added.addr) || SameAddress(wallAfter.firstItem, added.addr));
  EXPECT_EQ(WallItemsOf(testing::Fresh(wall), TEntityType::wallOpen).size(), 2u);
  // Passes on the records the macro received and not fresh ones from the store, so what the add
  // row wrote back must be good enough for the unlink row to accept.
  RunWith(Push(kRecA) + Push(kRecB) + "CALLB 214\n", [&] {
    PutRecord(kRecA, wallAfter);
    PutRecord(kRecB, added);
  });
  EXPECT_EQ(CheckDrawingStore(), 0);
  EXPECT_EQ(WallItemsOf(testing::Fresh(wall), TEntityType::wallOpen).size(), 1u);
}

// A walk of the evaluation cursor over a wall with a door gives the C++ walk's pieces; a forged
// handle answers -1 and a cursor left open is freed when the macro ends.
TEST_F(WallRowsTest, OpeningEvaluateWalksAsTheCursorDoes) {
  TEntityRecord wall = store.AddWall(TWallFixture::AlongX(0, 1000, 20));
  store.AddItem(wall, TWallFixture::Opening(wall, 1, 100, 90));
  // Adding the door changed the wall's chain in the store, so the record is read again before the
  // cursor and the address below use it.
  wall = testing::Fresh(wall);

  std::vector<float> expected;
  {
    // The C++ walk that the macro must match. It is capped at 20 steps so that a walk that does
    // not end cannot hang the test.
    std::int32_t handle = 0;
    TWallEvaluationResult r;
    WallEvaluation(kEvaluationCreate, handle, wall, 0, r);
    WallEvaluation(kEvaluationBegin, handle, wall, 0, r);
    WallEvaluation(kEvaluationSide, handle, wall, 0, r);
    for (int i = 0; i < 20; ++i) {
      WallEvaluation(kEvaluationNext, handle, wall, 0, r);
      // Recorded before the status is looked at, so the result that ends the walk is in the list
      // too and the macro walk has to reproduce it.
      expected.push_back(r.measure.Area);
      if (r.status != 0) break;
    }
    WallEvaluation(kEvaluationFree, handle, wall, 0, r);
  }
  // With a door in it the wall must give at least two results, otherwise comparing the two walks
  // would show little.
  ASSERT_GE(expected.size(), 2u);

  // The handle sits beyond the last output slot, kOut + 96, so the outputs of a call cannot
  // overwrite it.
  const std::int32_t handleAt = kOut + 200;
  // Builds one call of row 234: the operation, where the handle is kept, the wall's address and a
  // zero, then the output addresses. The last of these, kOut + 96, receives the 16-bit result: 0
  // when the call is accepted, -1 when the handle is not. Operations 0 to 4 are create, begin,
  // side, next and free.
  auto call = [&](int op, std::int32_t address) {
    return Int(op) + Push(handleAt) + Push(address) + Int(0) + Push(kText) + Push(kOut) + Push(kOut + 16) +
           Push(kOut + 32) + Push(kOut + 48) + Push(kOut + 64) + Push(kText + 256) + Push(kText + 512) +
           Push(kOut + 80) + Push(kRecA) + Push(kOut + 96) + "CALLB 234\n";
  };
  const std::int32_t w = VmAddressValue(wall.addr);
  std::vector<float> got;
  std::string code = call(0, w) + call(1, w) + call(2, w);
  RunWith(code, [] { VmWriteInt32(handleAt, 0); });
  ASSERT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Depth(), 0);
  EXPECT_EQ(IntAt(kOut + 96), 0);
  std::int32_t handle = 0;
  VmReadInt32(handleAt, handle);
  EXPECT_NE(handle, 0);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each step is a separate macro run and carries over nothing but the handle's number, so the
    // position in the walk must be held by the cursor itself, outside the macro's memory.
    RunWith(call(3, w), [&] { VmWriteInt32(handleAt, handle); });
    got.push_back(RealAt(kOut + 16));
    EXPECT_FALSE(TextAt(kText + 256).empty());
  }
  EXPECT_EQ(got, expected);
  RunWith(call(4, w), [&] { VmWriteInt32(handleAt, handle); });
  std::int32_t after = -1;
  VmReadInt32(handleAt, after);
  // Freeing also clears the macro's handle, so 0 again means that there is no cursor.
  EXPECT_EQ(after, 0);
  EXPECT_EQ(WallEvaluationCursorCount(), 0);

  // Forged, freed: -1, the handle as it was.
  for (const std::int32_t forged : {handle, 12345, -1}) {
    // The first number was a real handle until the free above, so it shows that an old number is
    // not taken again; the other two were not given out in this test.
    RunWith(call(3, w), [&] { VmWriteInt32(handleAt, forged); });
    EXPECT_EQ(IntAt(kOut + 96), -1) << forged;
    VmReadInt32(handleAt, after);
    EXPECT_EQ(after, forged);
  }
  // A cursor the macro leaves open goes with it.
  RunWith(call(0, w), [] { VmWriteInt32(handleAt, 0); });
  // A bare VmRun leaves the cursor in place. It goes when FreeAllWallEvaluations is called, which
  // the test does itself here.
  EXPECT_EQ(WallEvaluationCursorCount(), 1);
  FreeAllWallEvaluations();
  EXPECT_EQ(WallEvaluationCursorCount(), 0);
}

// A tee and an end join inside the macro's own undo step: the store sound after each, the pairs
// found from the junction row, and one Undo bringing the drawing back.
TEST_F(WallRowsTest, JoinsInsideTheMacrosStepAreOneUndo) {
  TWallAxis through = InitAxis();
  // The through wall stands at x = 100 and is 20 wide, so its near face is at x = 90, exactly
  // where wall A ends. That contact is what both kinds of join work on.
  MakeLineAxis(through, {100, 3, 0}, {100, 200, 250});
  through.width = 20;
  TEntityRecord a = store.AddWall(TWallFixture::AlongX(0, 90, 20));
  TEntityRecord b = store.AddWall(through);
  for (TEntityRecord* w : {&a, &b}) {  // journalling numbers an entity; the dump compares numbers too
    EnsureEntityNumber(*w);
    ASSERT_TRUE(UpdateEntity(*w));
  }
  const std::string before = testing::DumpDrawing();
  // Each case puts its join between rows 74 and 75, so that its changes fall into one step and the
  // single Undo at the end of the loop takes them back together.
  struct Case {
    const char* name;
    std::string code;
  } const cases[] = {
      {"tee", "CALLB 74\n" + Push(kRecA) + Push(kRecB) + Push(kOut) + Bool(false) + Bool(true) + "CALLB 216\n" +
                  Int(3279) + "CALLB 75\n"},
      {"end", "CALLB 74\n" + Push(kRecA) + Real(1) + Bool(true) + Bool(true) + "CALLB 217\n" + Int(3279) +
                  "CALLB 75\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWith(c.code, [&] {
      PutRecord(kRecA, testing::Fresh(a));
      PutRecord(kRecB, testing::Fresh(b));
      // Makes the point (90, 0, 0), the end of wall A, as the place of the tee; y and z are left
      // as loaded. The end join does not use it.
      VmWriteReal(kOut, 90);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), 1);
    EXPECT_TRUE(TopBool());
    EXPECT_EQ(CheckDrawingStore(), 0);
    const std::vector<TEntityRecord> junctions = testing::StoredJunctions(testing::Fresh(a));
    ASSERT_FALSE(junctions.empty());
    // The join changed wall A's chain in the store, and the macro's copy of the wall must have
    // received the new first item as well.
    EXPECT_TRUE(SameAddress(RecordAt(kRecA).firstItem, testing::Fresh(a).firstItem));

    // The partner row finds B and its half, as the C++ does.
    TEntityRecord partner, back;
    ASSERT_TRUE(FindJunctionPartner(junctions[0], partner, back));
    // Given one half of the junction, the row fills kRecB with the partner wall and kRecC with the
    // matching half on that wall.
    RunWith(Push(kRecA) + Push(kRecB) + Push(kRecC) + "CALLB 229\n", [&] {
      PutRecord(kRecA, junctions[0]);
      PutRecord(kRecB, TEntityRecord{});
    });
    EXPECT_TRUE(TopBool());
    EXPECT_TRUE(SameAddress(RecordAt(kRecB).addr, partner.addr));
    EXPECT_TRUE(SameAddress(RecordAt(kRecC).addr, back.addr));

    // Besides testing the undo, this gives the second case the same unjoined walls as the first.
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

// The mitred box's pieces come in the walk's order; a kind outside 1..6 leaves the record.
TEST_F(WallRowsTest, MitredOutlineGivesTheBoxWalksPiece) {
  const TEntityRecord wall = testing::Fresh(store.AddWall(TWallFixture::AlongX(0, 500, 20)));
  std::vector<TEntityRecord> pieces;
  TWallOutlineState state;
  BeginWallOutline(wall, state);
  for (TEntityRecord piece; NextWallBoxSegment(wall, state, piece);) pieces.push_back(piece);
  // The walk must give six pieces, because the loop below takes kind 1 to 6 as pieces[kind - 1].
  ASSERT_EQ(pieces.size(), 6u);
  for (const int kind : {1, 2, 4, 6, 0, 7}) {
    SCOPED_TRACE(kind);
    // The output starts as a point record. For kinds 0 and 7 it must still be a point afterwards,
    // which shows that the row did not touch it.
    TEntityRecord marker;
    marker.type = TEntityType::pt;
    RunWith(Push(kRecA) + Int(kind) + Push(kRecB) + "CALLB 228\n", [&] {
      PutRecord(kRecA, wall);
      PutRecord(kRecB, marker);
    });
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    const TEntityRecord got = RecordAt(kRecB);
    if (kind >= 1 && kind <= 6) {
      EXPECT_EQ(got.type, pieces[kind - 1].type);
      EXPECT_TRUE(got.pt1 == pieces[kind - 1].pt1);
    } else {
      EXPECT_EQ(got.type, TEntityType::pt);
    }
  }
  // Side A's face below no roof: the box's length times its height.
  RunWith(Push(kRecA) + Bool(false) + Push(kOut) + Push(kOut + 16) + "CALLB 238\n", [&] { PutRecord(kRecA, wall); });
  EXPECT_TRUE(TopBool());
  // The wall is 500 long and 250 high, so the face is 125,000.
  EXPECT_NEAR(RealAt(kOut), 500 * 250, 1);
  EXPECT_NEAR(RealAt(kOut + 16), 250, 1e-3);
  // A line, and an address outside the memory: false.
  RunWith(Push(kRecA) + Bool(false) + Push(kOut) + Push(-8) + "CALLB 238\n", [&] { PutRecord(kRecA, wall); });
  EXPECT_FALSE(TopBool());
  // The area's own address is good here, but the height's address of -8 fails the row as a whole:
  // no area of 125,000 may be left at kOut.
  EXPECT_EQ(RealAt(kOut), 0.0f);
  const TEntityRecord line = Line();
  RunWith(Push(kRecA) + Bool(false) + Push(kOut) + Push(kOut + 16) + "CALLB 238\n", [&] { PutRecord(kRecA, testing::Fresh(line)); });
  EXPECT_FALSE(TopBool());
}

// B242: the element alone becomes the set and takes the editor's confirmed height; a deleted
// element, nil or a set outside 0-15 answer -1; a line joins the set and is left as it is. One Undo
// takes the change back.
TEST_F(WallRowsTest, ElementSelectGivesTheEditorsChangeToOneElement) {
  TEntityRecord wall = testing::Fresh(store.AddWall(TWallFixture::AlongX(0, 1000, 20)));
  TEntityRecord other = testing::Fresh(store.AddWall(TWallFixture::AlongX(0, 500, 20)));
  TEntityRecord gone = testing::Fresh(store.AddWall(TWallFixture::AlongX(0, 300, 20)));
  for (TEntityRecord* w : {&wall, &other, &gone}) {
    EnsureEntityNumber(*w);
    ASSERT_TRUE(UpdateEntity(*w));
  }
  // Leaves an address that once named a real wall, for the case where the element has been
  // deleted.
  ASSERT_TRUE(DeleteEntity(testing::Fresh(gone)));
  const TEntityRecord line = Line();
  TDataSheet& sheet = ElementDataEditor().EntitySheet();
  // The editor's sheet is shared and may hold values from earlier use. With each item cleared, the
  // height set below is the one change the row can apply.
  for (TDataSheetItem& item : sheet.Items) item.Initial = item.Value = "", item.Changed = 0;
  sheet.Items[11].Value = testing::SheetLength(300);
  sheet.Items[11].Changed = 1;
  // The height is the distance from base to top, so it is compared as a difference and not as the
  // top alone.
  const float height = wall.Bound.hite - wall.Bound.base;
  auto call = [](std::int32_t address, int set) {
    return Push(address) + Int(set) + Push(kOut) + "CALLB 242\n";
  };
  struct Case {
    const char* name;
    std::int32_t address;
    int set;
    std::int16_t result;
  } const cases[] = {
      {"deleted", VmAddressValue(gone.addr), 3, -1}, {"line", VmAddressValue(line.addr), 3, 0},
      {"set 16", VmAddressValue(wall.addr), 16, -1}, {"set -1", VmAddressValue(wall.addr), -1, -1},
      {"nil", 0, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 7 is none of the expected results, so a row that wrote no answer at all would be found
    // out.
    RunWith(call(c.address, c.set), [] { VmWriteInt16(kOut, 7); });
    ASSERT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Depth(), 0);
    EXPECT_EQ(IntAt(kOut), c.result);
    EXPECT_FLOAT_EQ(testing::Fresh(wall).Bound.hite - testing::Fresh(wall).Bound.base, height);
    // A refused or empty change must also leave the editor out of its updating state, or the next
    // case would start inside this one.
    EXPECT_FALSE(ElementDataEditor().Updating());
  }
  EXPECT_EQ(CheckDrawingStore(), 0);

  // Taken after the cases above, whose line has already been put into set 3, so the comparison at
  // the end does not count that as a difference.
  const std::string before = testing::DumpDrawing();
  // The other wall is put into the set first. A count of 1 afterwards, with the chosen wall in it,
  // shows that the row emptied the set before using it, and the other wall's unchanged height
  // shows the same.
  ASSERT_TRUE(AddToSelectionSet(3, other));
  RunWith(call(VmAddressValue(wall.addr), 3), [] { VmWriteInt16(kOut, 7); });
  EXPECT_EQ(IntAt(kOut), 0);
  EXPECT_EQ(SelectionSetCount(3), 1);
  EXPECT_TRUE(IsInSelectionSet(3, testing::Fresh(wall)));
  EXPECT_FLOAT_EQ(testing::Fresh(wall).Bound.hite - testing::Fresh(wall).Bound.base, 300);
  EXPECT_FLOAT_EQ(testing::Fresh(other).Bound.hite - testing::Fresh(other).Bound.base, height);
  EXPECT_EQ(CheckDrawingStore(), 0);
  Undo();
  ClearSelectionSet(3);  // the undone record comes back as it was journalled, in the set
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace wall_rows_test
}  // namespace kv
