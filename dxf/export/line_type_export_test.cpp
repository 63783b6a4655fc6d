/*
 * Checks the names, the records sent to the writer module and the shape file's bytes against a
 * fake set of line patterns. The fixture puts a recorder in the module's place and fills the
 * export line-type list; a test calls Start to set the export state, asks for names, then looks at
 * the recorded calls and at the files in a temporary folder. The last test covers the text
 * conversion and needs none of this.
 */
#include "dxf/export/line_type_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "display/ports/symbols.h"
#include "dxf/export/export_state.h"
#include "dxf/export/testing/recording_writer.h"
#include "dxf/export/text_conversion.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::TLineTypeRecorder;

// Serves the patterns from a map. Its size is the loaded count, so the fixture's three patterns
// make 7 the highest number LineTypeExportName accepts; an unknown number answers false, as
// BuildShape expects.
class TPatterns final : public testing::TPortFake<TLineTypePort> {
 public:
  std::int16_t LoadedLineTypeCount() override { return static_cast<std::int16_t>(types.size()); }
  bool GetFileLineType(std::int16_t number, TFileLineType& type) override {
    const auto it = types.find(number);
    if (it == types.end()) return false;
    type = it->second;
    return true;
  }
  void Add(std::int16_t number, std::vector<std::pair<float, float>> segments) {
    TFileLineType t;
    t.count = static_cast<std::int16_t>(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
      t.along[i] = segments[i].first;
      t.offset[i] = segments[i].second;
    }
    types[number] = t;
  }
  std::map<std::int16_t, TFileLineType> types;
};

struct ExportLineTypes : ::testing::Test {
  // Declared first, so it is built before the other members and destroyed after them.
  testing::FreshContext context;
  TPatterns patterns;
  testing::FakeInfoLine infoLine;
  testing::TTempFolder folder;
  void SetUp() override {
    DxfOutDll = std::make_unique<TLineTypeRecorder>();
    patterns.Add(5, {{40, 0}, {120, 0}});  // a dash of 40 and a gap of 20
    patterns.Add(6, {{0, 0}, {0, 0}});     // no extent
    patterns.Add(7, {{10, 0}});
    // Type 7 has kind 0, the case of a complex line type, and types 1 and 4 have no row on
    // purpose.
    ExportLineTypeList() = {{2, 2, "DOT"}, {5, 5, "STRICH"}, {6, 6, "NULL"}, {3, 3, "DOTDASH"}, {7, 0, "ZIGZAG"}};
  }
  void TearDown() override { DxfOutDll.reset(); }
  void Start(bool shx, std::int16_t version = 14) {
    DxfExportState().shapeFiles = shx;
    DxfExportState().version = version;
    // The folder's name holds a dot, so a name cut at the first dot of the whole path would end up
    // as "a.shx".
    DxfExportState().target = folder.Path("a.b") + "/plan.dxf";
    std::filesystem::create_directories(folder.Path("a.b"));
    // Must follow the assignments above, because the state of entry 0 is derived from the switch
    // and the version.
    ResetShapeTable();
  }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the line end and the control bytes of the shape file as they are; a file
    // that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ExportLineTypes, NamesAndFirstTimeRegistration) {
  Start(true);
  EXPECT_EQ(LineTypeExportName(2), "DOT");
  EXPECT_EQ(LineTypeExportName(2), "DOT");
  EXPECT_EQ(LineTypeExportName(3), "DOTDASH");  // read back as 3 by the import
  EXPECT_EQ(LineTypeExportName(4), "CONTINUOUS");  // no row: continuous
  EXPECT_EQ(LineTypeExportName(99), "CONTINUOUS");  // beyond the loaded ones
  EXPECT_EQ(LineTypeExportName(7), "ZIGZAG");  // complex: entry 0 counts as registered with shapes on
  const auto& calls = TLineTypeRecorder::Calls();
  // Six requests, three records: the second 2 is already registered, 99 falls back to the
  // continuous kind that 4 has just registered, and 7 meets the marked entry 0.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].number, -2);
  EXPECT_STREQ(calls[0].name, "DOT");
  EXPECT_EQ(calls[1].number, -3);
  EXPECT_EQ(calls[2].number, -1);
}

TEST_F(ExportLineTypes, APatternBecomesAShapeOnlyWithShapeFilesOn) {
  // With shapes off, kind 5 still gives its name but sends no record and keeps no segments, so
  // WriteShapeFile succeeds without making a file.
  Start(false);
  EXPECT_EQ(LineTypeExportName(5), "STRICH");
  EXPECT_TRUE(TLineTypeRecorder::Calls().empty());
  EXPECT_TRUE(WriteShapeFile());
  EXPECT_FALSE(std::filesystem::exists(folder.Path("a.b/plan.shx")));

  Start(true);
  EXPECT_EQ(LineTypeExportName(5), "STRICH");
  LineTypeExportName(5);
  const auto& calls = TLineTypeRecorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].number, 5);
  EXPECT_FLOAT_EQ(calls[0].shapeScale, 1.0f / 250);  // running positions 100 and 150
  EXPECT_STREQ(calls[0].shapeFile, "plan.shx");
  // The lengths are given because the later parts hold zero bytes, which would end a plain
  // literal. The parts are the header; first number 5, last number 5, count 1, then number 5 with
  // size 10 (octal 12); and the shape itself, with steps 100 (hex 64) pen down and 50 (hex 32) pen
  // up.
  const std::string expected = std::string("AutoCAD-86 shapes 1.0\r\n\x1A", 24) +
                               std::string("\5\0\5\0\1\0\5\0\12\0", 10) +
                               std::string("\0\1\10\x64\0\2\10\x32\0\0", 10) + "EOF";
  EXPECT_EQ(ShapeFileBytes(), expected);
  EXPECT_TRUE(WriteShapeFile());
  EXPECT_EQ(Read(folder.Path("a.b/plan.shx")), expected);
  // Only the shape file, beside the target, whatever the folder's name holds.
  EXPECT_FALSE(std::filesystem::exists(folder.Path("a.shx")));
  // A single entry in the folder also proves that the partial file was renamed and not left
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path("a.b")), {}), 1);
}

TEST_F(ExportLineTypes, APatternWithoutExtentIsRegisteredWithoutAShape) {
  Start(true);
  EXPECT_EQ(LineTypeExportName(6), "NULL");
  ASSERT_EQ(TLineTypeRecorder::Calls().size(), 1u);
  // BuildShape finds the largest step to be 0 and gives up, so the number goes out negative and
  // the shape file field stays empty.
  EXPECT_EQ(TLineTypeRecorder::Calls()[0].number, -6);
  EXPECT_STREQ(TLineTypeRecorder::Calls()[0].shapeFile, "");
  EXPECT_TRUE(ShapeFileBytes().empty());
}

TEST_F(ExportLineTypes, AFailedWriteKeepsTheOldShapeFile) {
  Start(true);
  LineTypeExportName(5);
  const std::string old = folder.Path("a.b/plan.shx");
  { std::ofstream(old) << "old"; }
  // The new file cannot be made (a folder stands in its place), whoever runs the test.
  std::filesystem::create_directories(old + ".new~");
  EXPECT_FALSE(WriteShapeFile());
  EXPECT_EQ(Read(old), "old");
}

TEST_F(ExportLineTypes, ShapeFileNames) {
  EXPECT_EQ(ShapeFileName("/home/a.b/plan.dxf"), "plan.shx");
  EXPECT_EQ(ShapeFilePath("/home/a.b/plan.dxf"), "/home/a.b/plan.shx");
  // The name ends at the first dot, not the last, so "v2" is dropped too.
  EXPECT_EQ(ShapeFilePath("x/plan.v2.dxf"), "x/plan.shx");
  EXPECT_EQ(ShapeFilePath("plan"), "plan.shx");
}

TEST(DxfText, ConvertsToDxfConventionsAndCp1250) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"25%", "25%%%"},
      {"\xCD", "5"},
      {"\xB0", "%%176"},       // a shade, which CP1250 lacks
      {"\xF8\xF1\x80\x82", "%%d%%p%%p\xE9"},  // the Czech letter over the symbol row
      {"\x85\x81\x15", "\xF9\xFC%%21"},  // a Czech letter over the symbol row, u with diaeresis
      {"\x01", "%%1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertTextForDxf(c.in), c.out) << c.in;
  const std::string czech = "Příliš žluťoučký kůň";
  // The round trip shows that these letters come through as CP1250 characters and not as %% codes.
  EXPECT_EQ(platform::AnsiToUtf8(ConvertTextForDxf(platform::Utf8ToOem(czech))), czech);
  // Written as three signs each, 300 percent signs would take 900 characters; the result stops at
  // 255.
  EXPECT_EQ(ConvertTextForDxf(std::string(300, '%')).size(), 255u);
}

}  // namespace
}  // namespace kv
