// The roof, slab and primitive rows through assembled macros: what the macro receives is what the
// C++ operations give, forged records and longs change nothing, and a roof is one undo step.
#include "macro/builtins/roof_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <map>
#include <string>
#include <vector>

#include "building/ports/model3d.h"
#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/access/primitive_queries.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/testing/entity_helpers.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/undo_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/testing/port_fake.h"
#include "geometry/testing/pixel_size.h"
#include "geometry/matrices.h"
#include "building/parts/outline_offset.h"
#include "building/roofgeometry/body_boolean.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/roofgeometry/partial_areas.h"
#include "building/roofgeometry/roof_trim.h"
#include "building/testing/face_bodies.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/selection/selection_sets.h"
#include "model3d/kern_dll.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace roof_rows_test {
namespace {

// Fixed addresses in the macro's memory, all below the 40000 that RunWith gives to .stack. A
// record image at kRec has to end within 1000 bytes, or a vector put at kPoint would overwrite its
// tail. kPoint has 100 bytes before kOut begins, enough for the six points of 12 bytes that the
// C147 run puts there.
constexpr std::int32_t kRec = 30000;
constexpr std::int32_t kPoint = 31000;
constexpr std::int32_t kOut = 31100;  // the out variables, 16 bytes apart

std::string N(std::int64_t v) { return std::to_string(v); }
// Memory addresses, layer longs and vertex longs all go onto the stack through this one 32-bit
// push. The rows see no difference between them, so the order of the pushes alone decides which
// operand is which.
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }

struct TRoofVmStore : testing::TUndoFixture {
  TRoofVmStore() : testing::TUndoFixture(2) {}
};

// Fills what is not given from slope, run and eave length; a rise that contradicts them is 2.
class FakeRoofSides final : public testing::TPortFake<TRoofKernelPort> {
 public:
  // Takes value and given-flag pairs: slope in radians, run, rise, rafter, eave length, then run
  // times eave and rafter times eave. Slope, run and eave length must be given, otherwise the
  // answer is 1. With 0.5, 4 and 10 the rise is 4 * tan 0.5 = 2.185, the rafter 4 / cos 0.5 =
  // 4.558, and the two areas are 40 and 45.58.
  std::int32_t CalcRoofSide(float* v1, std::int16_t g1, float* v2, std::int16_t g2, float* v3, std::int16_t g3,
                            float* v4, std::int16_t g4, float* v5, std::int16_t g5, float* v6, std::int16_t g6,
                            float* v7, std::int16_t g7) override {
    if (!g1 || !g2 || !g5) return 1;
    const float rise = *v2 * std::tan(*v1);
    // This check comes before the first store, so a contradicting rise leaves all seven values as
    // they came in. A given rise of 9 against the computed 2.185 ends here; a difference of up to
    // 0.001 is let through as rounding.
    if (g3 && std::fabs(*v3 - rise) > 1e-3f) return 2;
    const float rafter = *v2 / std::cos(*v1);
    // The three arrays run in parallel: entry i names the destination, whether the macro gave it,
    // and the value to store. The required inputs v1, v2 and v5 are left out because nothing is
    // derived for them.
    float* out[4] = {v3, v4, v6, v7};
    const std::int16_t given[4] = {g3, g4, g6, g7};
    const float value[4] = {rise, rafter, *v2 * *v5, rafter * *v5};
    for (int i = 0; i < 4; ++i)
      if (!given[i]) *out[i] = value[i];
    return 0;
  }
};

// Runs the rows the way a macro reaches them. A test creates entities in the store, writes their
// images into the machine's memory, pushes the operands, calls the row by number, and then reads
// the answer from the stack, the out variables and the drawing. An image is a copy, so what a row
// changes in the drawing has to be read again by address.
class RoofRowsTest : public testing::VmFixtureOn<TRoofVmStore> {
 protected:
  // A new fixture is built for each test, so the rows are registered again each time and
  // registering has to bear repetition. Without it the CALLB and CALLC numbers in the macros would
  // not lead to the rows under test.
  RoofRowsTest() : pixel(0.01f) { RegisterRoofRows(); }

  // The caller's source must not end the program itself, since HALT is added here. The before
  // callback runs between loading and running, so what it writes goes into the memory of the macro
  // just loaded and is there when the first instruction executes.
  void RunWith(const std::string& source, const std::function<void()>& before = {}) {
    Load(source + "HALT\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  // Writes the record in the encoded form in which a macro holds it. A failing ASSERT leaves this
  // helper and not the calling test, so the test goes on with whatever is in memory and may report
  // further failures that follow from the first.
  static void PutRecord(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kEntityImageSize));
  }
  // A vector takes three 4-byte reals, 12 bytes in all, which is why the point arrays in these
  // tests advance by 12 * i and a single coordinate of point i is found at 12 * i, + 4 or + 8.
  static void PutVec(std::int32_t at, const TVec3& v) {
    ASSERT_TRUE(VmWriteReal(at, v.x) && VmWriteReal(at + 4, v.y) && VmWriteReal(at + 8, v.z));
  }
  static float Real(std::int32_t at) {
    float v = 0;
    VmReadReal(at, v);
    return v;
  }
  // Stack offsets count from the bottom and Depth() is the number of bytes in use, so the last
  // 16-bit value starts two bytes below the depth. A bool answer takes a single byte and is read
  // at depth minus one.
  std::int16_t Top() const { return StackAt<std::int16_t>(Depth() - 2); }
  bool TopBool() const { return StackAt<std::uint8_t>(Depth() - 1) != 0; }

  // Puts the outline on layers[1], which lets tests that send a result to layers[0] tell it from
  // its source. The returned record has its number and matches the stored entity, so its image
  // passes as that entity's own.
  TEntityRecord Outline(const std::vector<testing::TPathPoint>& points, bool closed = true) {
    TEntityRecord r;
    EXPECT_TRUE(testing::AddRoofOutline(r, points, store.layers[1], closed));
    EnsureEntityNumber(r);  // journalling numbers an entity; the dump compares numbers too
    EXPECT_TRUE(UpdateEntity(r));
    return r;
  }
  // Follows the layer's chain from its first entity through next and returns copies in chain
  // order. The limit of 1000 ends the walk if a damaged chain runs in a circle, and an entity that
  // cannot be read ends it early, so a broken chain shows as a wrong count and not as a hang.
  std::vector<TEntityRecord> OnLayer(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(layer, l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 1000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  // B231 (or B251) on the record image with the layer longs and flag.
  std::int16_t Roof(const TEntityRecord& image, std::int32_t a = 0, std::int32_t b = 0, int row = 231) {
    // The operands are the record's address, the long for the face layer, the long for the line
    // layer and a flag byte of 0. B231 and B251 take the same four, so the row number is all that
    // differs. A layer of 0 is nil and stands for the current layer.
    RunWith(Push(kRec) + Push(a) + Push(b) + "PUSH1 0\nCALLB " + N(row) + "\n", [&] { PutRecord(kRec, image); });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Depth(), 2);
    return Top();
  }

  testing::TPixelSizeScope pixel;
};

// The outline has no slopes of its own, yet the row must still give a full hipped roof. The test
// covers where the faces and lines go, the stamp that ties them to the outline, and the undo step
// that takes back both the new entities and the stamp.
TEST_F(RoofRowsTest, ARectangleWithoutAttributesGetsItsRoofOnTheCurrentLayerAndOneUndoTakesItBack) {
  ASSERT_TRUE(store.ready);
  const TEntityRecord outline = Outline({{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}});
  const std::string before = testing::DumpDrawing();
  ASSERT_EQ(Roof(outline), kRoofDone);

  const TEntityAddress current = DrawingSettings().CurrentLayer();
  std::vector<int> corners;
  std::map<int, int> lineCodes;
  TEntityRecord stamped;
  // The row stamps the entity in the drawing, while the local record still shows the state before
  // the call. Reading it again by address gives the stamp that the generated entities are compared
  // with.
  ASSERT_TRUE(ReadEntity(stamped, outline.addr));
  EXPECT_TRUE(stamped.user0 != 0 || stamped.user1 != 0 || stamped.user2 != 0);
  for (const TEntityRecord& e : OnLayer(current)) {
    if (e.type == TEntityType::slab3d) corners.push_back(e.npnts);
    if (e.type == TEntityType::line3) ++lineCodes[e.user3];
    // The stamp is spread over user0, user1 and user2, and all three have to agree on each entity
    // of the layer. An unrelated entity on the current layer would make this loop fail, so the
    // outline is the one thing drawn beforehand.
    EXPECT_EQ(e.user0, stamped.user0);
    EXPECT_EQ(e.user1, stamped.user1);
    EXPECT_EQ(e.user2, stamped.user2);
  }
  // The order in which faces are created is no part of what is tested, so the corner counts are
  // sorted first. A hipped roof over a rectangle has two triangular ends and two four-cornered
  // sides, hence 3, 3, 4, 4.
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<int>{3, 3, 4, 4}));
  // The nine lines are the four eaves, the one ridge and the four hips of that roof, told apart by
  // user3. Code 2 occurs once and so is the ridge.
  EXPECT_EQ(lineCodes, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
  EXPECT_EQ(CheckDrawingStore(), 0);

  Undo();
  // The dump taken before the run has the outline without its stamp. An empty difference after one
  // Undo therefore shows that the stamping lies in the same step as the faces and lines, and that
  // no second step is needed.
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(RoofRowsTest, WhatIsNoClosedOutlineAnswersTwoAndTheStampRowCreatesNothing) {
  const TEntityRecord open = Outline({{0, 0}, {100, 0}, {100, 80}, {0, 80}}, false);
  const TEntityAddress line = [&] {
    TEntityRecord l;
    l.type = TEntityType::line;
    l.pt2 = {10, 10, 0};
    EXPECT_TRUE(AddEntity(l, CurrentEntityStyle(), store.layers[1]));
    EnsureEntityNumber(l);
    EXPECT_TRUE(UpdateEntity(l));
    return l.addr;
  }();
  // Taken after both entities have their numbers. If numbering were left to the journal, it would
  // show up as a change in the dump although the rows had refused their input.
  const std::string before = testing::DumpDrawing();
  EXPECT_EQ(Roof(open), kRoofNoOutline);
  EXPECT_EQ(Roof(testing::Read(line)), kRoofNoOutline);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  const TEntityRecord closed = Outline({{0, 0}, {100, 0}, {100, 80}, {0, 80}});
  // Counts over both layers, because the stamp row might put something on the current layer or
  // beside the outline. The total must stay equal while the outline itself gets a stamp, which is
  // how B251 differs from B231.
  const std::size_t entities = OnLayer(store.layers[0]).size() + OnLayer(store.layers[1]).size();
  EXPECT_EQ(Roof(closed, 0, 0, 251), kRoofDone);
  EXPECT_EQ(OnLayer(store.layers[0]).size() + OnLayer(store.layers[1]).size(), entities);
  TEntityRecord stamped;
  ASSERT_TRUE(ReadEntity(stamped, closed.addr));
  EXPECT_TRUE(stamped.user0 != 0 || stamped.user1 != 0 || stamped.user2 != 0);
}

// Every long and every address of an image is checked before the generator sees it.
TEST_F(RoofRowsTest, ForgedRecordsAndLayersAnswerTwoAndChangeNothing) {
  const TEntityRecord outline = Outline({{0, 0}, {100, 0}, {100, 80}, {0, 80}});
  TEntityRecord gone;
  gone.type = TEntityType::line;
  ASSERT_TRUE(AddEntity(gone, CurrentEntityStyle(), store.layers[1]));
  ASSERT_TRUE(DeleteEntity(gone));
  TEntityRecord line;
  line.type = TEntityType::line;
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[1]));
  EnsureEntityNumber(line);
  ASSERT_TRUE(UpdateEntity(line));

  // An address packs the block number into the low 16 bits and the offset into the high 16 bits.
  // Masking with 0xFFFF keeps the outline's real block, so that the cases can combine a good block
  // with a bad offset and the reverse.
  const std::int32_t own = VmAddressValue(outline.addr);
  const std::int32_t block = own & 0xFFFF;
  // Three past the block count, with the offset half left at 0. In a store of 5 blocks this gives
  // 8, a block that the drawing does not have.
  const std::int32_t beyond = (DrawingStore().BlockCount + 3) & 0xFFFF;
  // Keeps the outline's block and replaces the offset by 33. For block 2 the value is 33 * 65536 +
  // 2 = 2162690, so a check of the block number alone would let it pass.
  const std::int32_t offset33 = (33 << 16) | block;
  const std::string before = testing::DumpDrawing();
  // Each case spoils one operand and leaves the others valid or nil, so a refusal can be traced to
  // that operand. The own address, the face layer and the line layer are each tried with more than
  // one kind of bad value.
  struct Case {
    const char* name;
    std::int32_t self;  // the image's own address
    std::int32_t a, b;
  } const cases[] = {
      {"nil own address", 0, 0, 0},
      {"a block beyond the count", beyond, 0, 0},
      {"offset 33", offset33, 0, 0},
      {"a free slot", VmAddressValue(gone.addr), 0, 0},
      {"a line as the face layer", own, VmAddressValue(line.addr), 0},
      {"a block beyond the count as the line layer", own, 0, beyond},
      {"offset 33 as the face layer", own, offset33, 0},
      {"a free slot as the line layer", own, 0, VmAddressValue(gone.addr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEntityRecord image = outline;
    // Everything but the address is still the image of a good outline. The row must therefore
    // reject it because of the address, before it relies on the type or the closed flag that the
    // image shows.
    image.addr = VmAddressOf(c.self);
    for (int row : {231, 251}) EXPECT_EQ(Roof(image, c.a, c.b, row), kRoofNoOutline);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
  // An image whose vertex chain is not the stored one's.
  TEntityRecord chained = outline;
  // The own address is right here and names an entity of the right type, so checking that address
  // is not enough. The row also has to compare the image's chain anchor with the one stored in the
  // drawing; otherwise the generator would walk into a line as if it were a vertex.
  chained.firstVertex = line.addr;
  EXPECT_EQ(Roof(chained), kRoofNoOutline);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), 0);
  // A layer of the drawing is taken.
  EXPECT_EQ(Roof(outline, VmAddressValue(store.layers[0]), VmAddressValue(store.layers[0])), kRoofDone);
  // The outline lies on layers[1], so whatever is found on layers[0] was made by the roof. It also
  // shows that the refused calls before left the outline fit for use.
  EXPECT_FALSE(OnLayer(store.layers[0]).empty());
}

// The row takes seven pairs of real and flag, and leaves seven reals with the result code on top.
// The macro gets all seven values back on both paths: completed on success, and as it pushed them
// when the kernel reports a contradiction.
TEST_F(RoofRowsTest, RoofSideCalcLeavesItsSevenRealsAndThenItsInteger) {
  FakeRoofSides kernel;
  struct Case {
    const char* name;
    float rise;
    std::int16_t riseGiven;
    std::int16_t result;
  } const cases[] = {{"angle, run and eave given", 9, 0, 0}, {"a rise that contradicts them", 9, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float in[7] = {0.5f, 4, c.rise, 0, 10, 0, 0};
    const std::int16_t given[7] = {1, 1, c.riseGiven, 0, 1, 0, 0};
    std::string macro;
    // Value and flag alternate on the stack, 6 bytes a pair. std::to_string writes six decimals,
    // which gives 0.5, 4, 9 and 10 exactly, so the refused case can be compared without a
    // tolerance.
    for (int i = 0; i < 7; ++i) macro += "PUSH4R " + std::to_string(in[i]) + "\nPUSH2 " + N(given[i]) + "\n";
    RunWith(macro + "CALLB 244\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), 7 * 4 + 2);
    // The seven reals fill bytes 0 to 27, so the 16-bit code starts at 28 and the depth is 30.
    // Popping the code first therefore leaves the macro with the reals in the order in which it
    // pushed them.
    EXPECT_EQ(StackAt<std::int16_t>(28), c.result);
    float out[7];
    for (int i = 0; i < 7; ++i) out[i] = StackAt<float>(4 * i);
    if (c.result != 0) {
      for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], in[i]) << i;
      continue;
    }
    const float rafter = 4 / std::cos(0.5f);
    const float want[7] = {0.5f, 4, 4 * std::tan(0.5f), rafter, 10, 40, rafter * 10};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i], want[i], 1e-3) << i;
  }
}

// The answers are 1 inside, 0 on the border, -1 outside and -2 for an entity that has no contour.
// The slab and the line are never added to the drawing, since the slab carries its corners in the
// record; the polyline has to be stored because its vertices are entities of their own.
TEST_F(RoofRowsTest, PointInContourClassifiesForPolylinesAndSlabs) {
  const TEntityRecord square = Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TEntityRecord slab;
  slab.type = TEntityType::slab3d;
  slab.npnts = 4;
  slab.poly[0] = {0, 0, 0};
  slab.poly[1] = {10, 0, 0};
  slab.poly[2] = {10, 10, 0};
  slab.poly[3] = {0, 10, 0};
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt2 = {10, 10, 0};
  struct Case {
    const char* name;
    const TEntityRecord* e;
    TVec3 p;
    std::int16_t want;
  } const cases[] = {
      {"a line", &line, {5, 5, 0}, -2},          {"inside a polyline", &square, {5, 5, 0}, 1},
      {"on its border", &square, {10, 5, 0}, 0}, {"outside it", &square, {15, 5, 0}, -1},
      {"inside a slab", &slab, {5, 5, 0}, 1},    {"on its border", &slab, {0, 5, 0}, 0},
      {"outside it", &slab, {-5, 5, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunWith(Push(kRec) + Push(kPoint) + "PUSH1 1\nCALLB 235\n", [&] {
      PutRecord(kRec, *c.e);
      PutVec(kPoint, c.p);
    });
    ASSERT_EQ(Depth(), 2);
    EXPECT_EQ(Top(), c.want);
  }
}

// The primitive rows give what the queries give, with the status the irregular flag.
TEST_F(RoofRowsTest, PrimitiveRowsAnswerAsTheQueries) {
  const TMat4 regular = MakeTranslation(100, 200, 30);
  const TMat4 irregular = MakeScale(3, 2, 1);
  struct Case {
    int row;
    TEntityType type;
    int outputs;  // reals the C++ query gives
  } const cases[] = {
      {142, TEntityType::arc3d, 1},   {143, TEntityType::cone3d, 3}, {144, TEntityType::cylin3d, 3},
      {145, TEntityType::trunc3d, 3}, {146, TEntityType::dome3d, 3}, {147, TEntityType::torus3d, 2},
  };
  for (const Case& c : cases) {
    for (const TMat4* m : {&regular, &irregular}) {
      SCOPED_TRACE(std::to_string(c.row) + (m == &regular ? " regular" : " irregular"));
      TEntityRecord e;
      e.type = c.type;
      e.modmat = *m;
      e.rad = 10;
      e.rad1 = 10;
      e.rad2 = 4;
      e.cylLen = 50;
      e.cent = MakeVec(5, -3, 40);
      // Starts at 9 while told below starts at 0. A query that left its flag unset would then
      // disagree with the row's status byte instead of matching it by chance.
      std::uint8_t flag = 9;
      float v[3] = {0, 0, 0};
      switch (c.row) {
        case 142: Arc3DRadius(e, flag, v[0]); break;
        case 143: ConeDimensions(e, flag, v[0], v[1], v[2]); break;
        case 144: CylinderDimensions(e, flag, v[0], v[1], v[2]); break;
        case 145: TruncConeDimensions(e, flag, v[0], v[1], v[2]); break;
        case 146: DomeRadii(e, flag, v[0], v[1], v[2]); break;
        case 147: TorusRadii(e, flag, v[0], v[1]); break;
      }
      // The out variables in the rows' order: status, then the reals or the point and a real.
      std::string pushes = Push(kRec) + Push(kOut);
      std::vector<std::int32_t> reals;  // where each of v[] lands
      // The rows group their reals differently. For B143 and B144 the first two go into one
      // variable, at + 16 and + 20, and the third into the next, at + 32; B145 uses three separate
      // variables; B146 fills the three coordinates of a single point. The reals list maps v[i] to
      // the address where the row must leave it.
      switch (c.row) {
        case 142: pushes += Push(kOut + 16), reals = {kOut + 16}; break;
        case 143:
        case 144: pushes += Push(kOut + 16) + Push(kOut + 32), reals = {kOut + 16, kOut + 20, kOut + 32}; break;
        case 145: pushes += Push(kOut + 16) + Push(kOut + 32) + Push(kOut + 48), reals = {kOut + 16, kOut + 32, kOut + 48}; break;
        case 146: pushes += Push(kOut + 16), reals = {kOut + 16, kOut + 20, kOut + 24}; break;
        case 147: pushes += Push(kOut + 16) + Push(kOut + 32), reals = {kOut + 16, kOut + 32}; break;
      }
      RunWith(pushes + "CALLB " + N(c.row) + "\n", [&] { PutRecord(kRec, e); });
      EXPECT_EQ(Sys().vm.state, kVmHalted);
      // These rows answer through their out variables alone, so an empty stack shows that they
      // took exactly the operands pushed for them.
      EXPECT_EQ(Depth(), 0);
      std::uint8_t told = 0;
      VmReadByte(kOut, told);
      EXPECT_EQ(told, flag);
      for (int i = 0; i < c.outputs; ++i) EXPECT_FLOAT_EQ(Real(reals[i]), v[i]) << i;
    }
  }
}

// Each call spoils one operand and leaves the rest usable. One dump comparison after all the
// refusals covers them together, and the accepted call comes last because it does change the
// drawing.
TEST_F(RoofRowsTest, ClippingAndSectionRowsRefuseForgedVerticesLayersAndSets) {
  const TEntityRecord square = Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const TEntityRecord other = Outline({{20, 0}, {30, 0}, {30, 10}, {20, 10}});
  const std::string before = testing::DumpDrawing();
  // B232 with a vertex of another contour.
  RunWith(Push(kRec) + Push(VmAddressValue(other.firstVertex)) + "PUSH4R 2\nCALLB 232\n",
          [&] { PutRecord(kRec, square); });
  ASSERT_EQ(Depth(), 1);
  EXPECT_FALSE(TopBool());
  // B233 with a line's address as the layer, and with a set beyond the sets.
  for (const auto& [set, layer] : {std::pair{1, VmAddressValue(other.addr)}, std::pair{99, 0}}) {
    // The first pass joins a usable set with the address of a polyline where a layer belongs, the
    // second a nil layer with set 99. The polyline's address names a living entity, so the row has
    // to check what kind of thing the address leads to as well as whether it exists.
    RunWith(Push(kRec) + "PUSH2 " + N(set) + "\n" + Push(layer) + "CALLB 233\n", [&] { PutRecord(kRec, square); });
    ASSERT_EQ(Depth(), 1);
    EXPECT_FALSE(TopBool());
  }
  // B236 with a forged layer; B237 with a set beyond the sets.
  RunWith(Push(kPoint) + Push(kPoint + 12) + Push(kPoint + 24) + "PUSH2 1\n" + Push(VmAddressValue(square.addr)) +
              "PUSH1 0\nPUSH1 0\nPUSH1 0\n" + Push(kPoint + 36) + "CALLB 236\n",
          [&] {
            // Four finite vectors, 12 bytes apart, so the points give the row no cause to refuse.
            // What remains is the layer operand, which carries the square's own address.
            PutVec(kPoint, {0, 0, 0});
            PutVec(kPoint + 12, {1, 0, 0});
            PutVec(kPoint + 24, {0, 0, 1});
            PutVec(kPoint + 36, {0, 1, 0});
          });
  ASSERT_EQ(Depth(), 1);
  EXPECT_FALSE(TopBool());
  RunWith("PUSH2 99\nCALLB 237\n");
  ASSERT_EQ(Depth(), 1);
  EXPECT_FALSE(TopBool());
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), 0);

  // The contour's own vertex moves its segment, and the record comes back as the drawing holds it.
  RunWith(Push(kRec) + Push(VmAddressValue(square.firstVertex)) + "PUSH4R 2\nCALLB 232\n",
          [&] { PutRecord(kRec, square); });
  ASSERT_EQ(Depth(), 1);
  EXPECT_TRUE(TopBool());
  EXPECT_EQ(CheckDrawingStore(), 0);
}

TEST_F(RoofRowsTest, PointOutlineRowsOffsetTheOutlinesIntoTheMacrosPolygon) {
  constexpr std::int32_t kSrc = 32000, kDst = 33000, kCount = kOut;
  // C146: a clockwise square comes out counter-clockwise from its lowest point, 10 outward; the
  // points beyond the count stay as they were.
  const TVec3 square[4] = {{0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
  RunWith(Push(kSrc) + "PUSH2 4\n" + Push(kDst) + "PUSH4R 10\nCALLC 146\n", [&] {
    for (int i = 0; i < 4; ++i) PutVec(kSrc + 12 * i, square[i]);
    PutVec(kDst + 12 * 4, {7, 7, 7});
  });
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Depth(), 0);
  // Point 0 must be the lowest corner moved outward on both axes, from (0, 0) to (-10, -10). Point
  // 2, at byte 24, is the opposite corner, moved from (100, 100) to (110, 110). An offset to the
  // inside would give 10 and 90.
  EXPECT_NEAR(Real(kDst), -10, 1e-3);
  EXPECT_NEAR(Real(kDst + 4), -10, 1e-3);
  EXPECT_NEAR(Real(kDst + 24), 110, 1e-3);
  EXPECT_NEAR(Real(kDst + 28), 110, 1e-3);
  EXPECT_EQ(Real(kDst + 48), 7);

  // C147: six points, two of them within the near distance, give four offset by a centimetre.
  const TVec3 six[6] = {{0, 0, 0}, {1, 1, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 2, 0}};
  std::string macro;
  // Unlike C146, this row takes the address of each of the six points separately, followed by the
  // polygon and the variable for the count.
  for (int i = 0; i < 6; ++i) macro += Push(kPoint + 12 * i);
  RunWith(macro + Push(kDst) + Push(kCount) + "CALLC 147\n", [&] {
    for (int i = 0; i < 6; ++i) PutVec(kPoint + 12 * i, six[i]);
  });
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  std::int16_t count = 0;
  ASSERT_TRUE(VmReadInt16(kCount, count));
  EXPECT_EQ(count, 4);
  EXPECT_NEAR(Real(kDst), -kPointOutlineMargin, 1e-3);
}


// ---- Bodies, partial areas, trimming and dormers ------------------------------------------------------

constexpr std::int32_t kRec2 = 34000, kRec3 = 35000, kFilter = 36000, kPoly = 37000, kLayerVar = kOut + 64;

// Adds the helpers for rows that work on faces, selection sets, filters and dormers, and that
// write a record back. Such tests put a marker or a known image into the out record first, so that
// a write on a failing path shows up.
class RoofBodyRowsTest : public RoofRowsTest {
 protected:
  // An entity of the test, numbered as journalling would number it, so that an Undo dump compares.
  static void Numbered(TEntityRecord& r) {
    EnsureEntityNumber(r);
    EXPECT_TRUE(UpdateEntity(r));
  }
  // Stores a slab with the given corners and, when set is not negative, enters it in that
  // selection set. The caller must give at least one point and no more than poly can hold.
  TEntityRecord Face(const std::vector<TVec3>& points, TEntityAddress layer, int set = -1) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::slab3d);
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      r.poly[i] = points[i];
      r.isln[i] = true;
    }
    // The field holds a point and not a length: the first corner lowered by 1, which gives the
    // slab its thickness straight down whatever the slope of the face.
    r.thick = {points[0].x, points[0].y, points[0].z - 1};
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    Numbered(r);
    if (set >= 0) EXPECT_TRUE(AddToSelectionSet(set, r));
    return r;
  }
  // A dormer outline on layer 0 with its eave height and a 45-degree slope on every edge.
  TEntityRecord Dormer(const std::vector<testing::TPathPoint>& points, float eave, bool withEave = true) {
    TEntityRecord r;
    EXPECT_TRUE(testing::AddRoofOutline(r, points, store.layers[0]));
    // Edges are numbered from 1, and each gets a string attribute of its own. The slope strings
    // carry the eave height even when withEave is false; what is then missing is the separate
    // &HghtEve attribute, and that is the case B252 reports as having no eave height.
    for (int e = 1; e <= static_cast<int>(points.size()); ++e)
      EXPECT_TRUE(testing::AddRoofString(r, testing::RoofEdgeName(e),
                                         testing::RoofSingleSlope(static_cast<float>(std::numbers::pi / 4), eave)));
    if (withEave) {
      TAttributeRecord a;
      InitAttribute(a, kAttrReal);
      a.name = TShortString("&HghtEve");
      a.rl = eave;
      EXPECT_TRUE(AddAttribute(a, r.attrHead, r.attrTail));
    }
    // Comes after the attributes because adding them moves attrHead and attrTail in this record.
    // Updating the entity earlier would leave the drawing with the old anchors, and an image made
    // from the returned record would not agree with them.
    Numbered(r);
    return r;
  }
  static std::vector<std::uint8_t> Bytes(std::int32_t at, int n) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(n));
    VmReadMemory(b.data(), at, n);
    return b;
  }
  static TEntityRecord RecordAt(std::int32_t at) {
    TEntityImageBytes image;
    VmReadMemory(image, at, kEntityImageSize);
    TEntityRecord r;
    EXPECT_TRUE(DecodeEntityImage(image, r));
    return r;
  }
  // The point buffer that WriteFilterImage fills is not copied into the macro's memory. That is
  // enough for the filters used here, which select by layer.
  static void PutFilter(std::int32_t at, const TEntityFilter& f) {
    std::uint8_t image[kFilterImageSize];
    std::uint8_t points[kFilterPointBufferSize] = {};
    WriteFilterImage(f, image, points);
    ASSERT_TRUE(VmWriteMemory(image, at, kFilterImageSize));
  }
  // The row's int (result 'i') or bool answer, the machine halted with that alone on its stack.
  int Answer(const std::string& macro, bool integer, const std::function<void()>& before = {}) {
    RunWith(macro, before);
    // The state and the depth are checked before the answer is read, since a stopped machine or a
    // leftover operand would make the top of the stack mean something else. A bool comes back as 0
    // or 1, so both kinds of row fit one table of expected ints.
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Depth(), integer ? 2 : 1);
    return integer ? Top() : TopBool();
  }
  static std::string Word(int v) { return "PUSH2 " + N(v) + "\n"; }
  // Runs counter-clockwise from the lower left corner, so points 0 and 1 form the bottom edge and
  // points 2 and 3 the top edge. The dormer test relies on this order when it looks for the edge
  // that moved.
  std::vector<testing::TPathPoint> Square(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  }
};

// Every operand the new rows take is checked before the operation runs: a forged one answers the
// row's failure with nothing written, neither in the drawing nor in the macro's out records.
TEST_F(RoofBodyRowsTest, ForgedOperandsAnswerTheRowsFailureAndChangeNothing) {
  const TEntityRecord outline = Outline(Square(0, 0, 100, 80));
  const TEntityRecord face = Face({{0, 0, 10}, {10, 0, 10}, {10, 5, 15}, {0, 5, 15}}, store.layers[1], 5);
  TEntityRecord gone;
  gone.type = TEntityType::polyline;
  ASSERT_TRUE(AddEntity(gone, CurrentEntityStyle(), store.layers[1]));
  ASSERT_TRUE(DeleteEntity(gone));
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line3);
  line.pt2 = {10, 10, 10};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[1]));
  Numbered(line);
  TEntityRecord freed = outline;  // an image naming a free slot
  freed.addr = gone.addr;
  const std::int32_t lineValue = VmAddressValue(line.addr);
  const float nan = std::nanf("");
  TEntityRecord loose;  // a polyline the drawing does not hold
  InitEntityRecord(loose, TEntityType::polyline);

  // The out records hold a marker that must stay.
  TEntityRecord marker = line;
  marker.user3 = 4321;
  // Builds the memory image for one case and returns it as a callback to be run later. The layer
  // long and the point are captured by value because they do not outlive this call; the two
  // records are captured by reference and have to stay alive, unchanged, until the loop has run.
  auto setUp = [&](const TEntityRecord& rec, const TEntityRecord& rec2, std::int32_t layerVar, const TVec3& p) {
    return [&, layerVar, p] {
      PutRecord(kRec, rec);
      PutRecord(kRec2, rec2);
      PutRecord(kRec3, marker);
      PutVec(kPoint, p);
      // Fills the whole polygon with finite points, so that the B250 case with set 99 can be
      // refused for its set and not for a coordinate.
      for (int i = 0; i < kPointOutlineMax; ++i) PutVec(kPoly + 12 * i, {float(i), float(i % 4), 0});
      ASSERT_TRUE(VmWriteInt32(kLayerVar, layerVar));
      TEntityFilter f;
      InitEntityFilter(f);
      SetFilterLayer(f, store.layers[1]);
      PutFilter(kFilter, f);
    };
  };
  const std::string b239 = "CALLB 239\n";
  // The expected code tells which operand was found bad: for B239, a bad first set, second set and
  // layer give three different codes. Sets 1 and 2 are left empty here, so the case with too few
  // faces passes the operand checks and is refused for the contents of its first set.
  struct Case {
    const char* name;
    std::string macro;
    bool integer;
    int want;
    std::function<void()> before;
  } const cases[] = {
      {"B239 a first set beyond the sets", Word(16) + Word(2) + Push(0) + Word(1) + b239, true, kBodyFirstInvalid,
       setUp(outline, face, 0, {})},
      {"B239 a negative second set", Word(1) + Word(-1) + Push(0) + Word(1) + b239, true, kBodySecondInvalid,
       setUp(outline, face, 0, {})},
      {"B239 a line as the layer", Word(1) + Word(2) + Push(lineValue) + Word(1) + b239, true, kBodyUnknownOperation,
       setUp(outline, face, 0, {})},
      {"B239 sets of too few faces", Word(1) + Word(2) + Push(0) + Word(1) + b239, true, kBodyFirstInvalid,
       setUp(outline, face, 0, {})},
      {"B240 a line", Push(kRec) + Push(kRec3) + "PUSH4R 10\nCALLB 240\n", false, 0, setUp(line, face, 0, {})},
      {"B240 a free slot", Push(kRec) + Push(kRec3) + "PUSH4R 10\nCALLB 240\n", false, 0, setUp(freed, face, 0, {})},
      {"B240 a distance not a number", Push(kRec) + Push(kRec3) + "PUSH4R nan\nCALLB 240\n", false, 0,
       setUp(outline, face, 0, {})},
      {"B241 a line as the layer", Push(kRec) + Push(kPoint) + Push(kLayerVar) + "PUSH1 1\nCALLB 241\n", false, 0,
       setUp(outline, face, lineValue, {})},
      {"B241 a free slot", Push(kRec) + Push(kPoint) + Push(kLayerVar) + "PUSH1 1\nCALLB 241\n", false, 0,
       setUp(freed, face, 0, {})},
      {"B243 a free slot", Push(kRec3) + Push(kFilter) + Push(kRec) + "CALLB 243\n", false, 0,
       setUp(freed, face, 0, {})},
      {"B249 a free slot as the element", Push(kRec) + Push(kPoint) + Push(kRec2) + Word(5) + Push(kRec3) + "CALLB 249\n",
       true, kTrimUnchanged, setUp(freed, face, 0, {5, 5, 0})},
      {"B249 a side not a number", Push(kRec) + Push(kPoint) + Push(kRec2) + Word(5) + Push(kRec3) + "CALLB 249\n",
       true, kTrimUnchanged, setUp(line, face, 0, {nan, 5, 0})},
      {"B249 a free slot as the roof face", Push(kRec) + Push(kPoint) + Push(kRec2) + Word(5) + Push(kRec3) +
       "CALLB 249\n", true, kTrimFailed, setUp(line, freed, 0, {5, 5, 0})},
      {"B249 a set beyond the sets", Push(kRec) + Push(kPoint) + Push(kRec2) + Word(16) + Push(kRec3) + "CALLB 249\n",
       true, kTrimFailed, setUp(line, face, 0, {5, 5, 0})},
      {"B250 a set beyond the sets", Word(5) + Word(5) + Word(99) + Push(kPoly) + "CALLB 250\n", false, 0,
       setUp(outline, face, 0, {})},
      {"B252 a free slot as the roof", Push(0) + Push(kRec) + Push(kRec3) + "CALLB 252\n", true, kDormerNoRoofOutline,
       setUp(freed, face, 0, {})},
      {"B252 an image of no entity as the dormer", Push(0) + Push(kRec) + Push(kRec2) + "CALLB 252\n", true,
       kDormerNoOutline, setUp(outline, loose, 0, {})},
      {"B252 a line as the face layer", Push(lineValue) + Push(kRec) + Push(kRec2) + "CALLB 252\n", true,
       kDormerNoRoofFace, setUp(outline, outline, 0, {})},
      {"B253 a free slot", Push(0) + Push(0) + Push(kRec) + Word(5) + Word(6) + "CALLB 253\n", false, 0,
       setUp(freed, face, 0, {})},
      {"B253 a line as the line layer", Push(0) + Push(lineValue) + Push(kRec) + Word(5) + Word(6) + "CALLB 253\n",
       false, 0, setUp(outline, face, 0, {})},
      {"B253 a set beyond the sets", Push(0) + Push(0) + Push(kRec) + Word(5) + Word(-3) + "CALLB 253\n", false, 0,
       setUp(outline, face, 0, {})},
  };
  const std::string before = testing::DumpDrawing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(Answer(c.macro, c.integer, [&] {
                c.before();
                // B252's dormer is its var record: a marker there would be taken in as the dormer.
                if (c.macro.find("252") == std::string::npos) out = Bytes(kRec3, kEntityImageSize);
              }),
              c.want);
    if (!out.empty()) EXPECT_EQ(Bytes(kRec3, kEntityImageSize), out);
    std::int32_t layerVar = 0;
    VmReadInt32(kLayerVar, layerVar);
    // B241 uses this variable for input and output. When it refuses, the variable must still hold
    // the 0 or the forged long that was put there, and not the current layer.
    EXPECT_TRUE(layerVar == 0 || layerVar == lineValue);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// B240 offsets a closed outline into a new polyline the macro's record receives; one Undo takes it
// back. A source that is no outline leaves the record as it was.
TEST_F(RoofBodyRowsTest, BuildingPartFromOutlineGivesTheOffsetOutlineAsStored) {
  const TEntityRecord outline = Outline(Square(0, 0, 100, 80));
  const std::string before = testing::DumpDrawing();
  EXPECT_TRUE(Answer(Push(kRec) + Push(kRec3) + "PUSH4R 10\nCALLB 240\n", false, [&] { PutRecord(kRec, outline); }));
  // The macro's record must name a stored entity, so the rest of the test reads that entity from
  // the drawing and examines it instead of the image.
  const TEntityRecord part = RecordAt(kRec3);
  ASSERT_FALSE(IsNilAddress(part.addr));
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, part.addr));
  EXPECT_EQ(stored.type, TEntityType::polyline);
  EXPECT_TRUE(stored.pclos);
  float area = 0;
  ASSERT_TRUE(PolylineArea(stored, area, false));
  // A distance of 10 on every side turns 100 x 80 into 120 x 100, an area of 12000. The absolute
  // value is taken so that the direction in which the new outline runs does not matter.
  EXPECT_NEAR(std::fabs(area), 120.0f * 100.0f, 1.0f);
  EXPECT_TRUE(SameAddress(stored.layer, DrawingSettings().CurrentLayer()));
  EXPECT_EQ(CheckDrawingStore(), 0);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// B241 splits an outline into partial areas on the layer its variable names (nil: the current one,
// which the variable then holds); B243 unites two adjoining outlines into the record it is given.
TEST_F(RoofBodyRowsTest, PartialAreasAndTheirUnionAsTheOperationsGiveThem) {
  const TEntityAddress pieces = store.NewLayer("PIECES");
  // An L shape: a 100 x 100 square without its upper right quarter, area 10000 - 2500 = 7500. It
  // has one inner corner, so two rectangles are enough to cover it, and their areas must add up to
  // the whole without gap or overlap.
  const TEntityRecord outline = Outline({{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}});
  const std::string before = testing::DumpDrawing();
  EXPECT_TRUE(Answer(Push(kRec) + Push(kPoint) + Push(kLayerVar) + "PUSH1 1\nCALLB 241\n", false, [&] {
    PutRecord(kRec, outline);
    PutVec(kPoint, {0, 0, 0});
    VmWriteInt32(kLayerVar, VmAddressValue(pieces));
  }));
  std::int32_t layerVar = 0;
  ASSERT_TRUE(VmReadInt32(kLayerVar, layerVar));
  EXPECT_EQ(layerVar, VmAddressValue(pieces));
  float total = 0;
  const std::vector<TEntityRecord> made = OnLayer(pieces);
  EXPECT_EQ(made.size(), 2u);
  for (const TEntityRecord& r : made) {
    float a = 0;
    EXPECT_TRUE(PolylineArea(r, a, false));
    total += std::fabs(a);
    EXPECT_EQ(r.user0, kPartialRectangle);
  }
  EXPECT_NEAR(total, 7500.0f, 1.0f);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  // A nil layer: the current layer, given back.
  EXPECT_TRUE(Answer(Push(kRec) + Push(kPoint) + Push(kLayerVar) + "PUSH1 1\nCALLB 241\n", false, [&] {
    PutRecord(kRec, outline);
    VmWriteInt32(kLayerVar, 0);
  }));
  ASSERT_TRUE(VmReadInt32(kLayerVar, layerVar));
  EXPECT_EQ(layerVar, VmAddressValue(DrawingSettings().CurrentLayer()));

  // B243 over a layer of two adjoining outlines, then of two apart; the trace steps by pixels.
  testing::TPixelSizeScope unitPixel{1.0f};
  const TEntityAddress pair = store.NewLayer("PAIR");
  // Both are reused further down for the pair that lies apart. The filter selects by layer, so the
  // new layer made for each pair keeps the earlier outlines out of the union.
  TEntityRecord a, b;
  ASSERT_TRUE(testing::AddRoofOutline(a, Square(0, 0, 100, 80), pair));
  ASSERT_TRUE(testing::AddRoofOutline(b, Square(100, 0, 60, 50), pair));
  TEntityRecord marker = outline;
  marker.user3 = 4321;
  auto unite = [&](TEntityAddress layer) {
    // The result record comes first, then the filter, then the source outline. The marker put into
    // the result record shows afterwards whether the row wrote to it.
    return Answer(Push(kRec3) + Push(kFilter) + Push(kRec) + "CALLB 243\n", false, [&] {
      PutRecord(kRec, outline);
      PutRecord(kRec3, marker);
      TEntityFilter f;
      InitEntityFilter(f);
      SetFilterLayer(f, layer);
      PutFilter(kFilter, f);
    });
  };
  EXPECT_TRUE(unite(pair));
  const TEntityRecord united = RecordAt(kRec3);
  ASSERT_FALSE(IsNilAddress(united.addr));
  float area = 0;
  ASSERT_TRUE(PolylineArea(united, area, false));
  // 100 x 80 and 60 x 50 share the line x = 100 from y 0 to 50, so the union has 8000 + 3000 =
  // 11000. The outline is traced in pixel steps, so the area may be off by 11, a thousandth of it.
  EXPECT_NEAR(std::fabs(area), 8000.0f + 3000.0f, 11.0f);

  const TEntityAddress apart = store.NewLayer("APART");
  ASSERT_TRUE(testing::AddRoofOutline(a, Square(0, 0, 100, 80), apart));
  ASSERT_TRUE(testing::AddRoofOutline(b, Square(300, 0, 60, 50), apart));
  // The second rectangle starts at x = 300 and the first ends at 100, so no single outline can
  // hold both. The row answers false, and the marker 4321 must still be in the record.
  EXPECT_FALSE(unite(apart));
  EXPECT_EQ(RecordAt(kRec3).user3, 4321);
  EXPECT_EQ(CheckDrawingStore(), 0);
}

// B249 trims a copy of a wall face at a gable's underside (z 10 at y 0 up to 15 at y 5); a roof
// face that is no face fails and leaves the macro's record as it was.
TEST_F(RoofBodyRowsTest, RoofCutSlabWritesTheTrimmedCopyOnlyWhenItSucceeds) {
  constexpr int kRoofSet = 5;
  // Emptied at the start and again at the end, so faces left by another test cannot become part of
  // this roof, nor these faces part of a later one.
  ClearSelectionSet(kRoofSet);
  const TEntityRecord under = Face({{0, 0, 10}, {10, 0, 10}, {10, 5, 15}, {0, 5, 15}}, store.layers[1], kRoofSet);
  Face({{0, 5, 15}, {10, 5, 15}, {10, 10, 10}, {0, 10, 10}}, store.layers[1], kRoofSet);
  TEntityRecord line;
  InitEntityRecord(line, TEntityType::line3);
  line.pt1 = {2, 2, 0};
  line.pt2 = {2, 2, 30};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), store.layers[0]));
  Numbered(line);
  TEntityRecord marker = line;
  marker.user3 = 4321;
  auto cut = [&](const TEntityRecord& roofFace) {
    return Answer(Push(kRec) + Push(kPoint) + Push(kRec2) + Word(kRoofSet) + Push(kRec3) + "CALLB 249\n", true, [&] {
      PutRecord(kRec, line);
      PutVec(kPoint, {5, 5, 0});
      PutRecord(kRec2, roofFace);
      PutRecord(kRec3, marker);
    });
  };
  const std::string before = testing::DumpDrawing();
  // A line where the roof face is expected is a real, stored entity of the wrong type, so the
  // failure comes from what it is and not from a bad address.
  EXPECT_EQ(cut(line), kTrimFailed);
  EXPECT_EQ(RecordAt(kRec3).user3, 4321);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  EXPECT_EQ(cut(under), kTrimDone);
  const TEntityRecord copy = RecordAt(kRec3);
  ASSERT_FALSE(IsNilAddress(copy.addr));
  EXPECT_FALSE(SameAddress(copy.addr, line.addr));
  EXPECT_NEAR(copy.pt1.z, 0, 1e-3);
  // The roof face rises by 1 for each unit of y, so above the line at y = 2 its height is 10 + 2 =
  // 12. The line from 0 to 30 is cut there and its lower part stays.
  EXPECT_NEAR(copy.pt2.z, 12, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), 0);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  ClearSelectionSet(kRoofSet);
}

// B252 fits a dormer drawn on the first face of a 20 x 10 hipped roof of 45-degree slopes: its top
// edge moves onto the roof at the eave height 2 and the macro's record gets the fitted outline;
// without an eave height the code says so and the record stays. B253 then cuts the opening.
TEST_F(RoofBodyRowsTest, DormerBuildFitsTheDormerAndDormerJoinCutsItsOpening) {
  const TEntityAddress faces = store.NewLayer("FACES");
  const TEntityAddress lines = store.NewLayer("LINES");
  TEntityRecord roof;
  ASSERT_TRUE(testing::AddRoofOutline(roof, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, store.layers[0]));
  ASSERT_TRUE(testing::AddRoofSlopes(roof, 4, static_cast<float>(std::numbers::pi / 4)));
  ASSERT_EQ(GenerateRoof(roof, faces, lines, false), 0);
  // The generator works on the drawing, so the record is read again. The image passed to B252 then
  // agrees with the stored outline, as the checks on images demand.
  ASSERT_TRUE(ReadEntity(roof, roof.addr));
  TEntityRecord bare = Dormer(Square(8, 1, 4, 3), 2, false);
  const std::string before = testing::DumpDrawing();
  auto build = [&](const TEntityRecord& dormer) {
    return Answer(Push(VmAddressValue(faces)) + Push(kRec) + Push(kRec2) + "CALLB 252\n", true, [&] {
      PutRecord(kRec, roof);
      PutRecord(kRec2, dormer);
    });
  };
  // The expected bytes are encoded from the same record that build puts into memory. Comparing
  // whole images shows that no part of the record was written, not just that a few chosen fields
  // kept their values.
  const std::vector<std::uint8_t> image = [&] {
    TEntityImageBytes b;
    EncodeEntityImage(bare, b);
    return std::vector<std::uint8_t>(b, b + kEntityImageSize);
  }();
  EXPECT_EQ(build(bare), kDormerNoEaveHeight);
  EXPECT_EQ(Bytes(kRec2, kEntityImageSize), image);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  const TEntityRecord dormer = Dormer(Square(8, 1, 4, 3), 2);
  ASSERT_EQ(build(dormer), kDormerFitDone);
  const TEntityRecord fitted = RecordAt(kRec2);
  // The dormer is fitted in place: the macro's record still names the entity it had, with changed
  // vertices, and no second outline is made.
  EXPECT_TRUE(SameAddress(fitted.addr, dormer.addr));
  std::vector<TVec3> points;
  WalkPath(DrawingStore(), fitted.firstVertex, [&](const TPathCursor& c) {
    points.push_back(c.pnt);
    return true;
  });
  ASSERT_EQ(points.size(), 4u);
  // The dormer was drawn from y = 1 to y = 4. With a slope of 45 degrees the roof is as high as
  // the distance from its eave, so height 2 is reached at y = 2, and both top points move there
  // from 4.
  EXPECT_NEAR(points[2].y, 2, 1e-3);
  EXPECT_NEAR(points[3].y, 2, 1e-3);
  EXPECT_EQ(CheckDrawingStore(), 0);

  // The opening: the roof's faces and lines gathered in their sets; a refused set changes nothing.
  constexpr int kFaceSet = 3, kLineSet = 4;
  ClearSelectionSet(kFaceSet);
  ClearSelectionSet(kLineSet);
  for (TEntityRecord r : OnLayer(faces)) EXPECT_TRUE(AddToSelectionSet(kFaceSet, r));
  for (TEntityRecord r : OnLayer(lines)) EXPECT_TRUE(AddToSelectionSet(kLineSet, r));
  // Takes the fitted record and not the dormer as drawn, because the opening has to follow the
  // outline that now meets the roof. The sets must be filled before the call, since the row finds
  // the faces and lines to cut through them.
  EXPECT_TRUE(Answer(Push(VmAddressValue(faces)) + Push(VmAddressValue(lines)) + Push(kRec) + Word(kFaceSet) +
                         Word(kLineSet) + "CALLB 253\n",
                     false, [&] { PutRecord(kRec, fitted); }));
  EXPECT_EQ(CheckDrawingStore(), 0);
  ClearSelectionSet(kFaceSet);
  ClearSelectionSet(kLineSet);
}

// B239 with the built solid kernel: a box less a box that reaches into it gives faces on the target
// layer, the operands stay, and one Undo takes the result back.
TEST_F(RoofBodyRowsTest, SlabBooleanCombinesTwoBodiesOnTheTargetLayer) {
  // Has to come before the first B239 call, because the Boolean itself is computed by this kernel
  // and not by a fake.
  InstallSolidKernel();
  const TEntityAddress out = store.NewLayer("OUT");
  ClearSelectionSet(1);
  ClearSelectionSet(2);
  // Each builder is given a layer and a selection set: the first box goes to layers[0] and set 1,
  // the second to layers[1] and set 2. The row gets the two bodies through these set numbers.
  testing::TFaceBodyBuilder a(store.layers[0], 1), b(store.layers[1], 2);
  a.Box({0, 0, 0}, {100, 100, 100});
  b.Box({50, 50, 50}, {150, 150, 150});
  for (TEntityAddress layer : {store.layers[0], store.layers[1]}) {
    for (TEntityRecord r : OnLayer(layer)) Numbered(r);
  }
  const std::string before = testing::DumpDrawing();
  // Both sets and the layer are good here, so the code for an unknown operation comes from the 9
  // itself.
  EXPECT_EQ(Answer(Word(1) + Word(2) + Push(VmAddressValue(out)) + Word(9) + "CALLB 239\n", true),
            kBodyUnknownOperation);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(Answer(Word(1) + Word(2) + Push(VmAddressValue(out)) + Word(kBodyDifference) + "CALLB 239\n", true),
            kBodyDone);
  // Taking a corner out of a box leaves at least its six sides, three of them notched, and adds
  // the walls of the notch. A lower bound is used because the number of faces depends on how the
  // kernel divides the notched sides.
  EXPECT_GE(OnLayer(out).size(), 6u);
  EXPECT_EQ(OnLayer(store.layers[0]).size(), 6u);
  EXPECT_EQ(CheckDrawingStore(), 0);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  ClearSelectionSet(1);
  ClearSelectionSet(2);
}

// B250 cuts an opening traced inside a box of points; sound points and sets answer true.
TEST_F(RoofBodyRowsTest, DormerPolygonTestTakesSaneSetsAndPointsOnly) {
  const std::string before = testing::DumpDrawing();
  auto run = [&](int faceSet, float x0) {
    return Answer(Word(faceSet) + Word(6) + Word(7) + Push(kPoly) + "CALLB 250\n", false, [&] {
      // The row gets the address of the polygon but no number of points, so the array is filled up
      // to kPointOutlineMax. Zeros in the unused places keep chance values in memory from deciding
      // whether the points count as finite.
      for (int i = 0; i < kPointOutlineMax; ++i) PutVec(kPoly + 12 * i, {0, 0, 0});
      PutVec(kPoly, {x0, 0, 0});
      PutVec(kPoly + 12, {10, 0, 0});
      PutVec(kPoly + 24, {10, 10, 5});
      PutVec(kPoly + 36, {0, 10, 5});
    });
  };
  EXPECT_FALSE(run(5, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(run(16, 0));
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  // This test puts nothing into sets 5, 6 and 7, so true means that the operands were accepted.
  // The two calls before differ from this one in a single operand each, an infinite coordinate and
  // a set number of 16.
  EXPECT_TRUE(run(5, 0));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace roof_rows_test
}  // namespace kv
