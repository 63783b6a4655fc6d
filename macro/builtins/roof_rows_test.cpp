// The roof, slab and primitive rows through assembled macros: what the macro receives is what the
// C++ operations give, forged records and longs change nothing, and a roof is one undo step.
#include "macro/builtins/roof_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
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
#include "macro/builtins/builtin_tables.h"
#include "macro/records/entity_image.h"
#include "macro/testing/vm_fixture.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace roof_rows_test {
namespace {

constexpr std::int32_t kRec = 30000;
constexpr std::int32_t kPoint = 31000;
constexpr std::int32_t kOut = 31100;  // the out variables, 16 bytes apart

std::string N(std::int64_t v) { return std::to_string(v); }
std::string Push(std::int32_t v) { return "PUSH4 " + N(v) + "\n"; }

struct TRoofVmStore : testing::TUndoFixture {
  TRoofVmStore() : testing::TUndoFixture(2) {}
};

// Fills what is not given from slope, run and eave length; a rise that contradicts them is 2.
class FakeRoofSides final : public testing::TPortFake<TRoofKernelPort> {
 public:
  std::int32_t CalcRoofSide(float* v1, std::int16_t g1, float* v2, std::int16_t g2, float* v3, std::int16_t g3,
                            float* v4, std::int16_t g4, float* v5, std::int16_t g5, float* v6, std::int16_t g6,
                            float* v7, std::int16_t g7) override {
    if (!g1 || !g2 || !g5) return 1;
    const float rise = *v2 * std::tan(*v1);
    if (g3 && std::fabs(*v3 - rise) > 1e-3f) return 2;
    const float rafter = *v2 / std::cos(*v1);
    float* out[4] = {v3, v4, v6, v7};
    const std::int16_t given[4] = {g3, g4, g6, g7};
    const float value[4] = {rise, rafter, *v2 * *v5, rafter * *v5};
    for (int i = 0; i < 4; ++i)
      if (!given[i]) *out[i] = value[i];
    return 0;
  }
};

class RoofRowsTest : public testing::VmFixtureOn<TRoofVmStore> {
 protected:
  RoofRowsTest() : pixel(0.01f) { RegisterRoofRows(); }

  void RunWith(const std::string& source, const std::function<void()>& before = {}) {
    Load(source + "HALT\n.stack 40000\n");
    if (before) before();
    TVmRun run;
    VmRun(run);
  }
  static void PutRecord(std::int32_t at, const TEntityRecord& r) {
    TEntityImageBytes image;
    EncodeEntityImage(r, image);
    ASSERT_TRUE(VmWriteMemory(image, at, kEntityImageSize));
  }
  static void PutVec(std::int32_t at, const TVec3& v) {
    ASSERT_TRUE(VmWriteReal(at, v.x) && VmWriteReal(at + 4, v.y) && VmWriteReal(at + 8, v.z));
  }
  static float Real(std::int32_t at) {
    float v = 0;
    VmReadReal(at, v);
    return v;
  }
  std::int16_t Top() const { return StackAt<std::int16_t>(Depth() - 2); }
  bool TopBool() const { return StackAt<std::uint8_t>(Depth() - 1) != 0; }

  TEntityRecord Outline(const std::vector<testing::TPathPoint>& points, bool closed = true) {
    TEntityRecord r;
    EXPECT_TRUE(testing::AddRoofOutline(r, points, store.layers[1], closed));
    EnsureEntityNumber(r);  // journalling numbers an entity; the dump compares numbers too
    EXPECT_TRUE(UpdateEntity(r));
    return r;
  }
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
    RunWith(Push(kRec) + Push(a) + Push(b) + "PUSH1 0\nCALLB " + N(row) + "\n", [&] { PutRecord(kRec, image); });
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    EXPECT_EQ(Depth(), 2);
    return Top();
  }

  testing::TPixelSizeScope pixel;
};

TEST_F(RoofRowsTest, ARectangleWithoutAttributesGetsItsRoofOnTheCurrentLayerAndOneUndoTakesItBack) {
  ASSERT_TRUE(store.ready);
  const TEntityRecord outline = Outline({{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}});
  const std::string before = testing::DumpDrawing();
  ASSERT_EQ(Roof(outline), kRoofDone);

  const TEntityAddress current = DrawingSettings().CurrentLayer();
  std::vector<int> corners;
  std::map<int, int> lineCodes;
  TEntityRecord stamped;
  ASSERT_TRUE(ReadEntity(stamped, outline.addr));
  EXPECT_TRUE(stamped.user0 != 0 || stamped.user1 != 0 || stamped.user2 != 0);
  for (const TEntityRecord& e : OnLayer(current)) {
    if (e.type == TEntityType::slab3d) corners.push_back(e.npnts);
    if (e.type == TEntityType::line3) ++lineCodes[e.user3];
    EXPECT_EQ(e.user0, stamped.user0);
    EXPECT_EQ(e.user1, stamped.user1);
    EXPECT_EQ(e.user2, stamped.user2);
  }
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<int>{3, 3, 4, 4}));
  EXPECT_EQ(lineCodes, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
  EXPECT_EQ(CheckDrawingStore(), 0);

  Undo();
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
  const std::string before = testing::DumpDrawing();
  EXPECT_EQ(Roof(open), kRoofNoOutline);
  EXPECT_EQ(Roof(testing::Read(line)), kRoofNoOutline);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");

  const TEntityRecord closed = Outline({{0, 0}, {100, 0}, {100, 80}, {0, 80}});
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

  const std::int32_t own = VmAddressValue(outline.addr);
  const std::int32_t block = own & 0xFFFF;
  const std::int32_t beyond = (DrawingStore().BlockCount + 3) & 0xFFFF;
  const std::int32_t offset33 = (33 << 16) | block;
  const std::string before = testing::DumpDrawing();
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
    image.addr = VmAddressOf(c.self);
    for (int row : {231, 251}) EXPECT_EQ(Roof(image, c.a, c.b, row), kRoofNoOutline);
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
  // An image whose vertex chain is not the stored one's.
  TEntityRecord chained = outline;
  chained.firstVertex = line.addr;
  EXPECT_EQ(Roof(chained), kRoofNoOutline);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_EQ(CheckDrawingStore(), 0);
  // A layer of the drawing is taken.
  EXPECT_EQ(Roof(outline, VmAddressValue(store.layers[0]), VmAddressValue(store.layers[0])), kRoofDone);
  EXPECT_FALSE(OnLayer(store.layers[0]).empty());
}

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
    for (int i = 0; i < 7; ++i) macro += "PUSH4R " + std::to_string(in[i]) + "\nPUSH2 " + N(given[i]) + "\n";
    RunWith(macro + "CALLB 244\n");
    EXPECT_EQ(Sys().vm.state, kVmHalted);
    ASSERT_EQ(Depth(), 7 * 4 + 2);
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
      EXPECT_EQ(Depth(), 0);
      std::uint8_t told = 0;
      VmReadByte(kOut, told);
      EXPECT_EQ(told, flag);
      for (int i = 0; i < c.outputs; ++i) EXPECT_FLOAT_EQ(Real(reals[i]), v[i]) << i;
    }
  }
}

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
    RunWith(Push(kRec) + "PUSH2 " + N(set) + "\n" + Push(layer) + "CALLB 233\n", [&] { PutRecord(kRec, square); });
    ASSERT_EQ(Depth(), 1);
    EXPECT_FALSE(TopBool());
  }
  // B236 with a forged layer; B237 with a set beyond the sets.
  RunWith(Push(kPoint) + Push(kPoint + 12) + Push(kPoint + 24) + "PUSH2 1\n" + Push(VmAddressValue(square.addr)) +
              "PUSH1 0\nPUSH1 0\nPUSH1 0\n" + Push(kPoint + 36) + "CALLB 236\n",
          [&] {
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
  EXPECT_NEAR(Real(kDst), -10, 1e-3);
  EXPECT_NEAR(Real(kDst + 4), -10, 1e-3);
  EXPECT_NEAR(Real(kDst + 24), 110, 1e-3);
  EXPECT_NEAR(Real(kDst + 28), 110, 1e-3);
  EXPECT_EQ(Real(kDst + 48), 7);

  // C147: six points, two of them within the near distance, give four offset by a centimetre.
  const TVec3 six[6] = {{0, 0, 0}, {1, 1, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 2, 0}};
  std::string macro;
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

}  // namespace
}  // namespace roof_rows_test
}  // namespace kv
