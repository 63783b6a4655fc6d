#include "dxf/export/solid_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "display/display_services.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/mesh_lists.h"
#include "dxf/export/testing/conversion_recorder.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "model3d/kern_dll.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/symbol_services.h"

namespace kv {
namespace solid_conversion_test {
namespace {

using testing::TConversionRecorder;
using dxfout::kFace;
using dxfout::kHatchBoundary;
using dxfout::kHatchPattern;
using dxfout::kLine;
using dxfout::kPolyline;
using dxfout::kSeqEnd;
using dxfout::kVertex;

struct SolidConversion : ::testing::Test {
  testing::TMappingFixture drawing;
  void SetUp() override {
    DxfOutDll = std::make_unique<TConversionRecorder>();
    DxfExportState().divisor = 1;
    DxfExportState().version = 2000;
    DxfExportState().elementsAsFaces = true;
    ResetShapeTable();
    BuildExportLayerList(kExportAllLayers);
    InstallDisplayServices();
    InstallSolidKernel();
    InstallSymbolServices();
  }
  void TearDown() override { DxfOutDll.reset(); }

  static TEntityRecord Polygon(TEntityType type, std::vector<TVec3> points) {
    TEntityRecord p;
    p.type = type;
    p.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      p.poly[i] = points[i];
      p.isln[i] = true;
    }
    return p;
  }
  // Stores the entity and reads it back, so that its attributes and holes live in the drawing.
  TEntityRecord Stored(const TEntityRecord& r) {
    const TEntityAddress a = drawing.AddOnLayer(r, 1);
    TEntityRecord back;
    EXPECT_TRUE(ReadEntity(back, a));
    return back;
  }
  static void AddInteger(TEntityRecord& r, std::string_view name, std::int16_t value) {
    TAttributeRecord at;
    InitAttribute(at, kAttrInteger);
    at.name = TShortString(name);
    at.Int = value;
    ASSERT_TRUE(AddAttribute(at, r.attrHead, r.attrTail));
    WriteEntityRecord(r);
  }
  // A hatch header of the scale and one family per dash list given.
  static void AddHatch(TEntityRecord& r, float scale, const std::vector<std::vector<float>>& families) {
    THatchHeader h;
    InitHatchHeader(h);
    SetHatchHeaderName(h, "ANSI31");
    h.scale = scale;
    h.angle = 0;
    TAttributeRecord at;
    WriteHatchHeaderAttribute(at, h, true);
    ASSERT_TRUE(AddAttribute(at, r.attrHead, r.attrTail));
    for (const auto& dashes : families) {
      THatchLine line;
      line.angle = 0.5f;
      line.offset = {0, 10, 0};
      line.dashCount = static_cast<std::int16_t>(dashes.size());
      for (std::size_t i = 0; i < dashes.size() && i < 6; ++i) {
        line.dashes[i] = dashes[i];
        line.pen[i] = i % 2 == 0 ? 1 : 0;
      }
      TAttributeRecord family;
      WriteHatchLineAttribute(family, line, true);
      ASSERT_TRUE(AddAttribute(family, r.attrHead, r.attrTail));
    }
    r.hatched = true;
    WriteEntityRecord(r);
  }
  static std::vector<std::int16_t> Sent(const TEntityRecord& r) {
    TConversionRecorder::Calls().clear();
    SendEntity(r);
    return TConversionRecorder::Kinds();
  }
};

TEST_F(SolidConversion, PolygonsAsFacesLinesOrKernelPieces) {
  // A triangle repeats its third corner; an invisible edge sets its bit (edge 3 of a triangle twice).
  TEntityRecord triangle = Polygon(TEntityType::polygon, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}});
  triangle.isln[2] = false;
  ASSERT_EQ(Sent(triangle), std::vector<std::int16_t>{kFace});
  const auto face = TConversionRecorder::Entities()[0];
  EXPECT_EQ(face.At<float>(142 + 36), 0.0f);
  EXPECT_EQ(face.At<float>(142 + 36 + 4), 10.0f);
  EXPECT_EQ(face.At<std::int16_t>(140), 4 | 8);

  // Fewer than three vertices: nothing.
  EXPECT_TRUE(Sent(Polygon(TEntityType::polygon, {{0, 0, 0}, {1, 0, 0}})).empty());

  // An upright rectangle from a line with thickness: one line, its extrusion the way up.
  TEntityRecord upright = Stored(Polygon(TEntityType::polygon, {{0, 0, 5}, {10, 0, 5}, {10, 0, 25}, {0, 0, 25}}));
  EXPECT_EQ(Sent(upright), std::vector<std::int16_t>{kFace});  // not marked: a face
  AddInteger(upright, kVxLine, 1);
  ASSERT_EQ(Sent(upright), std::vector<std::int16_t>{kLine});
  const auto line = TConversionRecorder::Entities()[0];
  EXPECT_EQ(line.At<std::int16_t>(2), 1);
  EXPECT_FLOAT_EQ(line.At<float>(44), 20.0f);  // thickness
  EXPECT_FLOAT_EQ(line.At<float>(48 + 8), 1.0f);  // extrusion: the unit vector from P1 to P4
  EXPECT_FLOAT_EQ(line.At<float>(140 + 12), 10.0f);  // the end is P2
  // Leaning the top off the bottom's shape, it is a face again.
  upright.poly[2].x = 11;
  EXPECT_EQ(Sent(upright), std::vector<std::int16_t>{kFace});

  // Five vertices: the kernel's pieces, each a face, all corners on the outline.
  const auto pieces = Sent(Polygon(TEntityType::polygon, {{0, 0, 0}, {10, 0, 0}, {15, 5, 0}, {10, 10, 0}, {0, 10, 0}}));
  ASSERT_GE(pieces.size(), 2u);
  for (const std::int16_t kind : pieces) EXPECT_EQ(kind, kFace);
}

// From version 14 a hatched polygon is announced, its face follows and then the pattern; before
// 14 the face and the hatch as lines; a pattern the record cannot hold goes as lines too.
TEST_F(SolidConversion, HatchesAsRecordsOrLines) {
  TEntityRecord triangle = Stored(Polygon(TEntityType::polygon, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
  AddHatch(triangle, 2, {{5, 3}});
  DxfExportState().version = 14;
  ASSERT_EQ(Sent(triangle), (std::vector<std::int16_t>{kHatchBoundary, kFace, kHatchPattern}));
  const auto pattern = TConversionRecorder::Entities()[2];
  EXPECT_STREQ(reinterpret_cast<const char*>(pattern.bytes.data() + 152), "ANSI31");
  EXPECT_EQ(pattern.At<std::int16_t>(186), 1);
  EXPECT_FLOAT_EQ(pattern.At<float>(192), 200.0f);
  EXPECT_FLOAT_EQ(pattern.At<float>(3196), 10.0f);   // pen down: the length times the scale
  EXPECT_FLOAT_EQ(pattern.At<float>(3200), -6.0f);  // a gap: negated

  for (const std::int16_t version : {12, 13}) {
    DxfExportState().version = version;
    const auto kinds = Sent(triangle);
    ASSERT_GE(kinds.size(), 2u) << version;
    EXPECT_EQ(kinds[0], kFace);
    for (std::size_t i = 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], kLine) << version;
  }

  // A scale of 0 is written as 0.01, the field 1.0.
  DxfExportState().version = 2000;
  TEntityRecord zero = Stored(Polygon(TEntityType::polygon, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
  AddHatch(zero, 0, {{}});
  const std::optional<TDxfOutRecord> record = ConvertHatchForWriter(zero);
  ASSERT_TRUE(record.has_value());
  float scale = 0;
  std::memcpy(&scale, record->Bytes().data() + 192, 4);
  EXPECT_FLOAT_EQ(scale, 1.0f);

  // Seven dashes stored in a family, or 101 families: no record, the hatch as lines.
  TEntityRecord dashes = Stored(Polygon(TEntityType::polygon, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
  AddHatch(dashes, 1, {{5, 3, 5, 3, 5, 3}});
  TAttributeRecord family;
  ASSERT_TRUE(FindHatchLineAttribute(RecordStoreOf(dashes), dashes.attrHead, family));
  family.str.ch[28] = 7;
  ASSERT_TRUE(WriteAttribute(family));
  EXPECT_FALSE(ConvertHatchForWriter(dashes).has_value());
  TEntityRecord many = Stored(Polygon(TEntityType::polygon, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}));
  AddHatch(many, 1, std::vector<std::vector<float>>(101));
  EXPECT_FALSE(ConvertHatchForWriter(many).has_value());
  for (const TEntityRecord& r : {dashes, many}) {
    const auto kinds = Sent(r);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], kFace);
    for (std::size_t i = 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], kLine);
  }
}

// A slab of four corners: bottom, top and one side per visible edge; with a hole the kernel's
// pieces, each written the same way.
TEST_F(SolidConversion, SlabsAsBottomTopAndSides) {
  TEntityRecord slab = Polygon(TEntityType::slab3d, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
  slab.thick = {0, 0, 30};
  slab.isln[3] = false;
  auto kinds = Sent(slab);
  ASSERT_EQ(kinds, std::vector<std::int16_t>(5, kFace));
  const auto top = TConversionRecorder::Entities()[1];
  EXPECT_FLOAT_EQ(top.At<float>(142 + 8), 30.0f);
  const auto side = TConversionRecorder::Entities()[2];
  EXPECT_FLOAT_EQ(side.At<float>(142 + 24 + 8), 30.0f);  // the third corner carried up
  EXPECT_EQ(side.At<std::int16_t>(140), 0);              // all edges visible
  EXPECT_TRUE(Sent(Polygon(TEntityType::slab3d, {{0, 0, 0}, {1, 0, 0}})).empty());

  TEntityRecord holed = slab;
  holed.isln[3] = true;
  TEntityRecord hole;
  hole.npnts = 4;
  const TVec3 corners[4] = {{40, 40, 0}, {60, 40, 0}, {60, 60, 0}, {40, 60, 0}};
  for (int i = 0; i < 4; ++i) {
    hole.poly[i] = corners[i];
    hole.isln[i] = true;
  }
  InitHoleFromOwner(holed, hole);
  ASSERT_TRUE(AllocHoleRecord(hole, holed.firstHole, holed.lastHole, DrawingStore()));
  kinds = Sent(holed);
  // Every piece gives a bottom and a top at least, and nothing but faces is written.
  ASSERT_GE(kinds.size(), 8u);
  int bottoms = 0, tops = 0;
  for (const auto& e : TConversionRecorder::Entities()) {
    EXPECT_EQ(e.Kind(), kFace);
    bool allZero = true, allUp = true;
    for (int i = 0; i < 4; ++i) {
      const float z = e.At<float>(142 + 12 * i + 8);
      allZero = allZero && z == 0;
      allUp = allUp && z == 30;
    }
    bottoms += allZero;
    tops += allUp;
  }
  EXPECT_GE(bottoms, 4);
  EXPECT_EQ(bottoms, tops);
}

TEST_F(SolidConversion, ElementsAsFacesOrOnePolyfaceMesh) {
  TEntityRecord box;
  box.type = TEntityType::skewbox;
  box.spnt1 = {0, 0, 0};
  box.spnt2 = {100, 0, 0};
  box.spnt3 = {0, 100, 0};
  box.spnt4 = {0, 0, 100};
  const auto faces = Sent(box);
  ASSERT_EQ(faces, std::vector<std::int16_t>(6, kFace));

  DxfExportState().elementsAsFaces = false;
  auto kinds = Sent(box);
  ASSERT_EQ(kinds.size(), 1u + 8 + 6 + 1);
  EXPECT_EQ(kinds.front(), kPolyline);
  EXPECT_EQ(kinds.back(), kSeqEnd);
  const auto entities = TConversionRecorder::Entities();
  EXPECT_EQ(entities[0].At<std::int16_t>(140), 64);
  EXPECT_EQ(entities[0].At<std::int16_t>(142), 8);
  EXPECT_EQ(entities[0].At<std::int16_t>(144), 6);
  EXPECT_EQ(entities[1].At<std::int16_t>(140), 192);
  EXPECT_EQ(entities[9].At<std::int16_t>(140), 128);
  EXPECT_EQ(entities[9].At<std::int16_t>(158), 4);
  for (int i = 0; i < 4; ++i) {
    const auto corner = entities[9].At<std::int16_t>(160 + 2 * i);
    EXPECT_GE(corner, 1);
    EXPECT_LE(corner, 8);
  }

  // A face of five vertices beside quads: one mesh of the quads, the five-sided face apart.
  const std::vector<TElementFace> mixed = {
      {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
      {{10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}},
      {{0, 0, 5}, {10, 0, 5}, {15, 5, 5}, {10, 10, 5}, {0, 10, 5}},
  };
  TConversionRecorder::Calls().clear();
  SendElementFaces(box, mixed, false);
  kinds = TConversionRecorder::Kinds();
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kPolyline), 1);
  const auto mesh = std::find(kinds.begin(), kinds.end(), kPolyline);
  ASSERT_EQ(kinds.end() - mesh, 1 + 6 + 2 + 1);  // six shared vertices, two faces, the end
  EXPECT_GE(mesh - kinds.begin(), 2);             // the pentagon's pieces came first
  for (auto k = kinds.begin(); k != mesh; ++k) EXPECT_EQ(*k, kFace);
}

// More distinct vertices than a mesh's 16-bit indexes reach: the element goes as separate faces.
TEST_F(SolidConversion, AMeshBeyondSixteenBitsIsWrittenAsSeparateFaces) {
  std::vector<TElementFace> faces;
  for (int i = 0; i < 10000; ++i) {
    const float x = static_cast<float>(i) * 10;
    faces.push_back({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
  }
  TEntityRecord element;
  element.type = TEntityType::skewbox;
  TConversionRecorder::Calls().clear();
  SendElementFaces(element, faces, false);
  const auto kinds = TConversionRecorder::Kinds();
  ASSERT_EQ(kinds.size(), 10000u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kFace), 10000);
}

}  // namespace
}  // namespace solid_conversion_test
}  // namespace kv
