#include "dxf/export/dimension_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "annotation/annotation_services.h"
#include "annotation/dimensions/linear_dimensions.h"
#include "database/drawing/drawing_state.h"
#include "display/display_services.h"
#include "dxf/dxf_services.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/testing/conversion_recorder.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace dimension_conversion_test {
namespace {

using testing::TConversionRecorder;

struct DimensionConversion : ::testing::Test {
  testing::TMappingFixture drawing;
  void SetUp() override {
    DxfOutDll = std::make_unique<TConversionRecorder>();
    TDxfExportState& state = DxfExportState();
    state.divisor = 1;
    state.version = 2000;
    state.dimStyles.clear();
    state.dimensionBlocks = 0;
    ResetShapeTable();
    BuildExportLayerList(kExportAllLayers);
    InstallDisplayServices();
    InstallAnnotationServices();
    InstallDxfServices();  // the dimension's parts come back through the export's writer
  }
  void TearDown() override { DxfOutDll.reset(); }

  static TEntityRecord Dimension(float textSize = 20) {
    TEntityRecord d;
    InitLinearDimension(d, {0, 0, 0}, {1000, 0, 0}, {500, 200, 0});
    d.dmtype = 0;
    d.dmtxtsz = textSize;
    d.dmarrsz = 10;
    d.dmtic = 1;
    return d;
  }
  static std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const auto& c : TConversionRecorder::Calls()) {
      if (c.what == "entity") {
        out.push_back("entity " + std::to_string(c.Kind()) + " " +
                      std::string(reinterpret_cast<const char*>(c.bytes.data() + 60)));
      } else if (c.what == "style") {
        out.push_back("style " + std::to_string(c.number));
      } else {
        out.push_back(c.what + (c.name.empty() ? "" : " " + c.name));
      }
    }
    return out;
  }
};

// Two equal dimensions share one style and get a block each; one differing in its text size alone
// shares it too. Each block holds the drawn lines on "0" and three points on "DEFPOINTS".
TEST_F(DimensionConversion, StylesAreSharedBlocksAreNot) {
  for (const float size : {20.0f, 20.0f, 35.0f}) SendEntity(Dimension(size));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "style 1"), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("style"); }), 1);
  for (const char* block : {"block *D1", "block *D2", "block *D3"})
    EXPECT_EQ(std::count(log.begin(), log.end(), block), 1) << block;
  const auto dimensions = TConversionRecorder::Entities();
  std::vector<std::int16_t> blocks;
  for (const auto& e : dimensions)
    if (e.Kind() == dxfout::kDimension) {
      EXPECT_EQ(e.At<std::int16_t>(140), 1);
      blocks.push_back(e.At<std::int16_t>(142));
    }
  EXPECT_EQ(blocks, (std::vector<std::int16_t>{1, 2, 3}));
  // Inside the first block: lines on "0", then the points on "DEFPOINTS", then the end.
  const auto first = std::find(log.begin(), log.end(), "block *D1");
  const auto end = std::find(first, log.end(), "end");
  ASSERT_NE(end, log.end());
  ASSERT_GE(end - first, 5);
  for (auto l = first + 1; l != end - 3; ++l) EXPECT_TRUE(l->starts_with("entity ") && l->ends_with(" 0")) << *l;
  for (auto l = end - 3; l != end; ++l) EXPECT_EQ(*l, "entity 2 DEFPOINTS");
  EXPECT_TRUE((end + 1)->starts_with("entity 23 ")) << *(end + 1);
}

// A refused style or block gives no dimension record: the dimension goes as its lines.
TEST_F(DimensionConversion, ARefusedStyleOrBlockGoesAsLines) {
  for (const bool styles : {true, false}) {
    DxfExportState().dimStyles.clear();
    TConversionRecorder::Calls().clear();
    TConversionRecorder::refuseStyles = styles;
    TConversionRecorder::refuseBlocks = !styles;
    testing::FakeMessageBoxes boxes;
    SendEntity(Dimension());
    const auto kinds = TConversionRecorder::Kinds();
    ASSERT_FALSE(kinds.empty()) << styles;
    for (const std::int16_t k : kinds) EXPECT_NE(k, dxfout::kDimension) << styles;
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), dxfout::kLine), static_cast<long>(kinds.size()) -
                                                                          std::count(kinds.begin(), kinds.end(), dxfout::kText));
    EXPECT_EQ(boxes.boxes.size(), styles ? 1u : 0u);
    if (styles) EXPECT_EQ(boxes.boxes[0].text, "style refused");
    // A refused style is not listed: the next dimension offers it again under the same number.
    EXPECT_EQ(DxfExportState().dimStyles.size(), styles ? 0u : 1u);
  }
  TConversionRecorder::refuseStyles = TConversionRecorder::refuseBlocks = false;
}

TEST_F(DimensionConversion, StyleRecordFields) {
  DrawingSettings().SetLengthUnitSystem(3);  // metres: unit code 2
  TEntityRecord d = Dimension(96);
  d.dmtic = 2;
  d.dmarrsz = 32;
  d.dmexe = 12;
  d.dmexo1 = 4;
  d.txtoff = 6;
  d.dmtol = true;
  d.dmtolp = 3;
  d.dmtolm = 2;
  d.dmfont = TShortString("  ROMAN ");
  DxfExportState().divisor = 2;
  dxfout::TDxfOutDimStyle s = DimensionStyleRecord(d);
  EXPECT_FLOAT_EQ(s.arrowSize, 32 * 96 * 0.0254f / 64);
  EXPECT_EQ(s.unitCode, 2);
  EXPECT_FLOAT_EQ(s.textHeight, 48);
  EXPECT_FLOAT_EQ(s.dimexe, 6);
  EXPECT_FLOAT_EQ(s.dimexo, 2);
  EXPECT_FLOAT_EQ(s.tolPlus, 1.5f);
  EXPECT_FLOAT_EQ(s.textGap, 3);
  EXPECT_STREQ(s.font, "ROMAN");
  d.dmtic = 1;
  EXPECT_FLOAT_EQ(DimensionStyleRecord(d).arrowSize, 32 * 0.0254f);
  DrawingSettings().SetLengthUnitSystem(0);
  EXPECT_FLOAT_EQ(DimensionStyleRecord(d).arrowSize, 32);
  d.dmtol = false;
  EXPECT_EQ(DimensionStyleRecord(d).tolPlus, 0);
  // Extension-line offset from the points: the nearer measured point's distance less dmexe.
  d.dinstd = true;
  d.dmang = 0;
  EXPECT_FLOAT_EQ(DimensionStyleRecord(d).dimexo, (200 - 12) / 2.0f);
  const std::pair<std::int16_t, std::int16_t> codes[] = {{0, 4}, {4, 4}, {1, 3}, {2, 3}, {5, 3}, {3, 2}, {7, 2}};
  for (const auto& [system, code] : codes) EXPECT_EQ(DimensionUnitCode(system), code) << system;
}

TEST_F(DimensionConversion, RecordFlagsRotationAndTextPosition) {
  struct Case {
    std::int16_t type;
    bool manual;
    std::int16_t flags;
    float rotation;
  } cases[] = {{0, false, 32, 0}, {1, false, 32, 1.5707964f}, {2, false, 33, 0}, {3, true, 160, 0.25f}};
  for (const Case& c : cases) {
    TEntityRecord d = Dimension();
    d.dmtype = c.type;
    d.dmang = 0.25f;
    d.dmman = c.manual;
    d.dmtxtpt = {300, 400, 0};
    const std::optional<TDxfOutRecord> r = ConvertDimensionForWriter(d);
    ASSERT_TRUE(r.has_value());
    const auto& b = r->Bytes();
    std::int16_t flags;
    float rotation, tx, ty;
    std::memcpy(&flags, b.data() + 196, 2);
    std::memcpy(&rotation, b.data() + 192, 4);
    std::memcpy(&tx, b.data() + 180, 4);
    std::memcpy(&ty, b.data() + 184, 4);
    EXPECT_EQ(flags, c.flags) << c.type;
    EXPECT_FLOAT_EQ(rotation, c.rotation) << c.type;
    if (c.type == 0) {
      // The middle of the dimension line.
      EXPECT_FLOAT_EQ(tx, 500);
      EXPECT_FLOAT_EQ(ty, 200);
    }
    if (c.manual) {
      // By hand: from the text point along the text's direction (no font is loaded here, so the
      // text has no width and the point stays).
      EXPECT_FLOAT_EQ(tx, 300);
      EXPECT_FLOAT_EQ(ty, 400);
    }
  }
}

}  // namespace
}  // namespace dimension_conversion_test
}  // namespace kv
