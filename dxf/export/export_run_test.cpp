/*
 * Checks the export at two levels. The conversion tests put a recording module in place of the
 * real writer, send single entities and read the raw records at fixed byte offsets. The run tests
 * go through the whole export, either with the recorder, to check call order and failures, or with
 * the real module, whose file is then read by independent programs. Both kinds work on global
 * state such as DxfOutDll, DxfExportState and the export layer list. A run empties that list and
 * unloads the module, so tests set them up again before each export.
 */
#include "dxf/export/export_run.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_state.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "dxf/export/testing/peer_summary.h"
#include "geometry/matrices.h"
#include "database/records/entity_init.h"
#include "display/display_services.h"
#include "database/access/entity_access.h"
#include "database/records/entity_io.h"
#include "platform/text/codepages.h"

namespace kv {
namespace export_run_test {
namespace {

using testing::Has;
using testing::RunPeer;
using testing::Summary;
using testing::TMappingFixture;

// Drawing units in a metre, the divisor of unit system 3, so a coordinate of kMetre should come
// out as 1.
constexpr double kMetre = 1259.8425;

TEntityRecord Line(TVec3 a, TVec3 b) {
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}
// Serves arcs and circles alike, since both carry start and end angles; the angles are in radians.
TEntityRecord Arc(TEntityType type, float start, float end) {
  TEntityRecord r;
  r.type = type;
  r.Center = {10, 20, 0};
  r.Radius = 5;
  r.Startang = start;
  r.Endang = end;
  return r;
}

// A writer module that keeps each entity record it is given and answers SaveFile as told.
class TEntityRecorder final : public TDxfOutDll {
 public:
  // Constructing a recorder starts a fresh recording. Records, log, header and answer are static
  // because the run destroys the module before the test looks at them. The answer is reset to 0
  // here, so a test that wants a failing save sets saveAnswer after construction.
  TEntityRecorder() {
    Handle = this;
    AddVxadEntity = &Entity;
    AddComplexLinetype = &LineType;
    InitAcad = &Init;
    CreateNewFile = &Create;
    AddVxadHeader = &Header;
    AddVxadLayers = &Layers;
    UpdateLayers = &Layers2;
    SettoModelSpace = &Model;
    SaveFile = &Save;
    CloseAll = &Close;
    SetKoordExact = &Exact;
    SetGradExact = &Exact;
    AddStyleFont = &Style;
    AddLinetype = &Style;
    SetMoveVec = &Move;
    Records().clear();
    Log().clear();
    saveAnswer = 0;
  }
  // Runs before the base destructor, which therefore finds Handle null instead of pointing at this
  // object.
  ~TEntityRecorder() override { Handle = nullptr; }
  // Logged so that a test can check that the unload is the last thing a run does.
  void Unload() override {
    Log().push_back("Unload");
    Handle = nullptr;
  }
  static std::vector<std::vector<std::uint8_t>>& Records() {
    static std::vector<std::vector<std::uint8_t>> records;
    return records;
  }
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  static inline std::int32_t saveAnswer = 0;
  static inline dxfout::TDxfOutHeader header{};

 private:
  // Keeps a byte copy of the whole record, as the pointer is the caller's and the tests read the
  // record after the call has returned.
  static void Entity(const dxfout::TDxfOutEntity* e) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(e);
    Records().emplace_back(bytes, bytes + sizeof(dxfout::TDxfOutEntity));
  }
  static void LineType(dxfout::TDxfOutLineType) {}
  static std::int32_t Init(const std::uint8_t*, char*) { Log().push_back("InitAcad"); return 0; }
  static std::int32_t Create(std::int16_t, char*) { Log().push_back("CreateNewFile"); return 0; }
  static void Header(dxfout::TDxfOutHeader h, char*) {
    header = h;
    Log().push_back("AddVxadHeader");
  }
  static void Layers(const dxfout::TDxfOutLayer*, std::int16_t, char*) { Log().push_back("AddVxadLayers"); }
  static void Layers2(const dxfout::TDxfOutLayer*) { Log().push_back("UpdateLayers"); }
  static void Model() { Log().push_back("SettoModelSpace"); }
  // Written with the stream's default number format, so 100.5, -20 and 0 become "SetMoveVec 100.5
  // -20 0", the text a test searches for.
  static void Move(dxfout::TDxfOutMoveVector m) {
    std::ostringstream line;
    line << "SetMoveVec " << m.x << " " << m.y << " " << m.z;
    Log().push_back(line.str());
  }
  // A negative answer comes with a text in the error buffer, which the run is expected to pass on
  // to the info line.
  static std::int32_t Save(const std::uint8_t*, std::int16_t, char* error) {
    Log().push_back("SaveFile");
    if (saveAnswer < 0) std::strcpy(error, "disk full");
    return saveAnswer;
  }
  static void Close(char*) { Log().push_back("CloseAll"); }
  static void Exact(std::int16_t) {}
  static void Style(const std::uint8_t*, const std::uint8_t*) {}
};

// The first two bytes of each record hold its kind, which tells how the bytes after it are to be
// read.
std::int16_t Kind(const std::vector<std::uint8_t>& r) {
  std::int16_t k;
  std::memcpy(&k, r.data(), 2);
  return k;
}
// Reads a field by its byte offset. The copy avoids reading a T through a byte pointer that may
// not be aligned for it. The offset and type must match the record's layout and lie inside it;
// nothing here checks that.
template <class T>
T At(const std::vector<std::uint8_t>& r, std::size_t offset) {
  T v;
  std::memcpy(&v, r.data() + offset, sizeof v);
  return v;
}

// Sets by hand what a run would set before its entities: divisor 1, so lengths go out unchanged, a
// version that has splines, an empty shape table and a list of all layers. Tests change divisor or
// version afterwards for their own case.
struct ExportConversion : ::testing::Test {
  TMappingFixture drawing;
  void SetUp() override {
    DxfOutDll = std::make_unique<TEntityRecorder>();
    DxfExportState().divisor = 1;
    DxfExportState().version = 2000;
    ResetShapeTable();
    BuildExportLayerList(kExportAllLayers);
  }
  void TearDown() override { DxfOutDll.reset(); }
  // Clears the recording first, so the result holds just the records of this entity, in the order
  // they were sent.
  std::vector<std::vector<std::uint8_t>> Sent(const TEntityRecord& r) {
    TEntityRecorder::Records().clear();
    SendEntity(r);
    return TEntityRecorder::Records();
  }
};

TEST_F(ExportConversion, CirclesArcsLinesAndColours) {
  const float twoPi = static_cast<float>(2 * std::numbers::pi);
  // The angles decide, not the entity type: a full turn starting at 0 goes as kind 3, the same
  // turn starting at 0.1 as kind 8, and a circle entity from 1 to 2 as kind 8 too.
  struct Case {
    TEntityRecord entity;
    std::int16_t kind;
  } cases[] = {
      {Arc(TEntityType::arc, 0, twoPi), 3},
      {Arc(TEntityType::arc, 0.1f, 0.1f + twoPi), 8},
      {Arc(TEntityType::circle, 1, 2), 8},
  };
  for (const Case& c : cases) {
    const auto records = Sent(c.entity);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Kind(records[0]), c.kind);
  }
  // Unlike the flat arc above, a full turn starting at 0.1 still goes as kind 3 here.
  TEntityRecord arc3d = Arc(TEntityType::arc3d, 0.1f, 0.1f + twoPi);
  SetIdentity(arc3d.modmat);
  EXPECT_EQ(Kind(Sent(arc3d).at(0)), 3);

  // With divisor 2 the line's z values 100 and 300 become a start height of 50 and a thickness of
  // 100, so the end point must not carry 150.
  DxfExportState().divisor = 2;
  TEntityRecord line = Line({0, 0, 100}, {10, 0, 300});
  line.color = 300;
  DxfColourMap()[0] = 5;
  const auto records = Sent(line);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Kind(records[0]), 1);
  EXPECT_FLOAT_EQ(At<float>(records[0], 44), 100.0f);  // thickness (300 - 100) / 2
  EXPECT_EQ(At<std::int16_t>(records[0], 42), 5);      // colour 300 as the map's first entry
  EXPECT_FLOAT_EQ(At<float>(records[0], 152 + 8), 50.0f);  // the end at the start's z
}

TEST_F(ExportConversion, SplinePointsNeedTheirCountAndAVersionThatHasSplines) {
  TEntityRecord point;
  point.type = TEntityType::pt;
  point.mrkpnt = {1, 2, 0};
  EXPECT_EQ(Kind(Sent(point).at(0)), 2);
  const TEntityAddress a = drawing.AddOnLayer(point, 1);
  // Each call reads the record afresh, because the attribute added before has changed its chain.
  // AddAttribute changes the head and tail in the record in memory, so the record is written back.
  auto addInt = [&](std::string_view name, std::int16_t value) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, a));
    TAttributeRecord at;
    InitAttribute(at, kAttrInteger);
    at.name = TShortString(name);
    at.Int = value;
    ASSERT_TRUE(AddAttribute(at, r.attrHead, r.attrTail));
    WriteEntityRecord(r);
  };
  addInt("VX_SPLINE", 1);
  TEntityRecord marked;
  ASSERT_TRUE(ReadEntity(marked, a));
  // The marker alone is not enough: without a point count nothing is sent, not even a plain point.
  EXPECT_TRUE(Sent(marked).empty());
  addInt("VX_NUMPT", 3);
  // Read again to pick up the second attribute; the copy from before still has the old chain.
  ASSERT_TRUE(ReadEntity(marked, a));
  EXPECT_EQ(Kind(Sent(marked).at(0)), 6);
  // Version 12 has no splines, and the marked point is dropped rather than sent as a point.
  DxfExportState().version = 12;
  EXPECT_TRUE(Sent(marked).empty());
}

TEST_F(ExportConversion, EllipseAxesFollowTheLongerRadius) {
  TEntityRecord e;
  e.type = TEntityType::ellipse;
  e.cent = {0, 0, 0};
  e.ang1 = 0;
  e.ang2 = 1;
  // The same ellipse with its radii swapped. The axis sent must have length 4 both times: (-4, 0)
  // when x is the longer radius and (0, -4) when y is.
  for (const bool wide : {true, false}) {
    e.rads = wide ? TVec3{4, 2, 0} : TVec3{2, 4, 0};
    const auto records = Sent(e);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Kind(records[0]), 5);
    const float x = At<float>(records[0], 152), y = At<float>(records[0], 156);
    EXPECT_NEAR(std::hypot(x, y), 4, 1e-5);
    EXPECT_NEAR(x, wide ? -4 : 0, 1e-5);
    EXPECT_NEAR(y, wide ? 0 : -4, 1e-5);
  }
}

// For whole exports into a folder of their own. The process number in its name keeps test
// processes running side by side apart.
struct ExportRun : ::testing::Test {
  TMappingFixture drawing;
  // Answers the run's break checks from a list, so that a test can stop an export at a chosen
  // check.
  testing::FakeBreak breaks;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("dxf_export_" + std::to_string(getpid()));
  void SetUp() override {
    // An earlier process with the same number may have left its folder behind.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
};

TEST_F(ExportRun, AFailedSaveShowsTheModulesTextAndABreakSavesNothing) {
  drawing.AddOnLayer(Line({0, 0, 0}, {100, 0, 0}), 1);
  // The first pass lets the save fail, the second stops the run before it. The run destroys the
  // module, so each pass makes a new one, and it builds the layer list again because the run
  // empties it.
  for (const bool stop : {false, true}) {
    DxfOutDll = std::make_unique<TEntityRecorder>();
    TEntityRecorder::saveAnswer = -1;
    // The run checks for a break after initialising, after creating the file and before the
    // symbols. The leading answers carry it past the start, so the stop is reported as stopped and
    // not as notStarted.
    if (stop) breaks.breaks = {kBreakNone, kBreakNone, kBreakNone, kBreakStop};
    BuildExportLayerList(kExportAllLayers);
    if (!stop) {
      testing::FakeStatus status;
      testing::FakeInfoLine infoLine;
      EXPECT_EQ(RunDxfExportLoaded((folder / "a.dxf").string()), TDxfExportResult::notSaved);
      // The module's text on the info line, and no word of a finished export.
      ASSERT_FALSE(status.calls.empty());
      EXPECT_NE(std::find(status.calls.begin(), status.calls.end(), "info disk full"), status.calls.end());
      EXPECT_EQ(std::find(status.calls.begin(), status.calls.end(), "input " + MessageText(kExportDoneMessage)),
                status.calls.end());
      const auto& log = TEntityRecorder::Log();
      EXPECT_NE(std::find(log.begin(), log.end(), "SaveFile"), log.end());
      EXPECT_NE(std::find(log.begin(), log.end(), "CloseAll"), log.end());
    } else {
      // The shape file of the target goes; a file named after the folder's first "." stays.
      std::filesystem::create_directories(folder / "x.y");
      // The temporary stream closes at the end of the statement, so the file is on disk before the
      // export starts.
      std::ofstream(folder / "x.y" / "a.shx") << "old";
      std::ofstream(folder / "x.shx") << "other";
      // Only the last extension may be replaced: x.y/a.dxf leads to x.y/a.shx. Cutting the path at
      // its first "." would lead to x.shx and delete the wrong file.
      EXPECT_EQ(RunDxfExportLoaded((folder / "x.y" / "a.dxf").string()), TDxfExportResult::stopped);
      EXPECT_FALSE(std::filesystem::exists(folder / "x.y" / "a.shx"));
      EXPECT_TRUE(std::filesystem::exists(folder / "x.shx"));
      const auto& log = TEntityRecorder::Log();
      // A stopped run must not save, but it still has to close the module's files.
      EXPECT_EQ(std::find(log.begin(), log.end(), "SaveFile"), log.end());
      EXPECT_NE(std::find(log.begin(), log.end(), "CloseAll"), log.end());
    }
    EXPECT_EQ(TEntityRecorder::Log().back(), "Unload");
    EXPECT_EQ(DxfOutDll, nullptr);  // unloaded on both paths
  }
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv

namespace kv {
namespace export_run_test {
namespace {

TEST_F(ExportRun, APeerReadsTheDrawingCleanInMetresAtBothVersions) {
  // Unit system 3 exports in metres. The line's end at one and two times kMetre must be read back
  // as 1 and 2.
  DrawingSettings().SetLengthUnitSystem(3);
  drawing.AddOnLayer(Line({0, 0, 0}, {kMetre, 2 * kMetre, 0}), 1);
  drawing.AddOnLayer(Arc(TEntityType::arc, 0, 1), 1);
  drawing.AddOnLayer(Arc(TEntityType::circle, 0, static_cast<float>(2 * std::numbers::pi)), 1);
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.start = {100, 100, 0};
  text.txtsiz = 200;
  text.aspect = 1;
  // The drawing holds OEM text, while the summary is compared in UTF-8, so the accented letters
  // check the conversion on the way out.
  text.txt = TShortString(platform::Utf8ToOem("Příliš žluťoučký kůň"));
  drawing.AddOnLayer(text, 1);
  // The same drawing is written twice under the same name, with the version taken from the
  // registry as a user's setting would be.
  for (const char* version : {"AutoCad Version 2000", "AutoCad Version 12"}) {
    WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", version);
    BuildExportLayerList(kExportAllLayers);
    const auto target = folder / "plan.dxf";
    ASSERT_EQ(RunDxfExport(target.string()), TDxfExportResult::written) << version;
    const std::vector<std::string> lines = Summary(target);
    for (const std::string line : {"errors 0", "model LINE 1", "model ARC 1", "model CIRCLE 1", "model TEXT 1",
                                   "text TEXT Příliš žluťoučký kůň"})
      EXPECT_TRUE(Has(lines, line)) << version << ": " << line;
    // LibreCAD prints it to a PDF that is not empty.
    const auto pdf = folder / "plan.pdf";
    // Lets the program run on a machine without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EXPECT_EQ(RunPeer({"/usr/bin/librecad", "dxf2pdf", "-a", target.string()}), 0) << version;
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0) << version;
    // Without this the second version could pass on the PDF left by the first.
    std::filesystem::remove(pdf);
    const auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("line "); });
    ASSERT_NE(line, lines.end());
    // Skips the five characters of "line "; the six numbers after it are the start and end points.
    std::istringstream values(line->substr(5));
    for (const double wanted : {0.0, 0.0, 0.0, 1.0, 2.0, 0.0}) {
      double v = 0;
      values >> v;
      EXPECT_NEAR(v, wanted, 1e-5);
    }
  }
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv

#include "database/layers/layer_names.h"
#include "engine/testing/engine_harness.h"
#include "dxf/export/export_mode.h"
#include "files/file_menu.h"

namespace kv {
namespace export_run_test {
namespace {

TEST(ExportUnits, DivisorsByUnitSystem) {
  struct Case {
    std::int16_t system;
    double divisor;
    std::int16_t message;
  } cases[] = {{3, 1259.8425, 2390}, {8, 1259.8425, 2390}, {9, 1259.8425, 2390}, {6, 12.598425, 2391},
               {7, 1.2598425, 2392}, {0, 32, 2389},         {10, 32, 2389},        {11, 32, 2389}};
  for (const Case& c : cases) {
    // Set to 0 before the call, so a message number that was not written would show up.
    std::int16_t message = 0;
    EXPECT_EQ(DxfOutUnitDivisor(c.system, &message), c.divisor) << c.system;
    EXPECT_EQ(message, c.message) << c.system;
  }
}

TEST(ExportLayerNames, CleanedLongNamesAndValidNames) {
  // The name is cleaned in OEM text, where the accented letter is one byte. It and the space
  // become one underscore each, hence two in the result; in UTF-8 the letter would take two bytes.
  EXPECT_EQ(CleanLayerName(platform::Utf8ToOem("Nosné zdi")), "Nosn__zdi");
  EXPECT_EQ(CleanLayerName(std::string(40, 'a')).size(), 31u);
  // An empty name is valid and so are spaces around a name; a space inside it is not.
  for (const char* valid : {"", "  A-1_$ ", "zdi"}) EXPECT_TRUE(IsValidDxfLayerName(valid)) << valid;
  for (const char* invalid : {"A B", "a.b", "\xA0"}) EXPECT_FALSE(IsValidDxfLayerName(invalid)) << invalid;
}

// Mode 3020 asks for a short layer name DXF does not take and writes the corrected one; a long
// name is cleaned without a question.
TEST(ExportMode, AsksForAShortLayerNameAndTakesTheCorrectedOne) {
  testing::TEngineHarness h;
  // Keeps the settings of this test in its own folder, away from those of the user who runs it.
  testing::TScopedEnv config("XDG_CONFIG_HOME", h.Folder().Path("config"));
  RegisterDxfExportMode();
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h.layers[1], layer));
  // The name field has a fixed size and is filled by a plain copy, so the source is padded with
  // spaces to have enough bytes.
  std::memcpy(layer.name, platform::Utf8ToOem("Zdí     ").data(), kLayerNameSize);
  ASSERT_TRUE(WriteLayer(layer));
  // The other layer has a long name that needs cleaning. No answer is queued for it, since the
  // mode is expected not to ask.
  SetLayerLongName(h.layers[0], platform::Utf8ToOem("Nosné zdi"));
  const std::filesystem::path target = h.Folder().Path("plan.dxf");
  TDxfExportRequest request;
  request.fileName = TShortString(target.string());
  // Both answers are queued before the mode runs, which takes them in this order.
  h.Text("Z I");  // not taken: asked again
  h.Text("ZDI");
  h.Run(kDxfExportModeNumber, &request);
  ASSERT_TRUE(std::filesystem::exists(target));
  const std::vector<std::string> lines = Summary(target);
  EXPECT_TRUE(Has(lines, "errors 0"));
  EXPECT_TRUE(Has(lines, "layer ZDI 1")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "layer Nosn__zdi 1")) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv

namespace kv {
namespace export_run_test {
namespace {

TEST_F(ExportConversion, ALayerMovedOutIsCountedButNotSent) {
  const TEntityAddress second = drawing.NewLayer("B");
  drawing.AddOnLayer(Line({0, 0, 0}, {1, 0, 0}), 1);
  TEntityRecord other = Line({0, 0, 0}, {2, 0, 0});
  // The second line goes on layer B, so leaving out either layer leaves out one line.
  ASSERT_TRUE(AddEntity(other, CurrentEntityStyle(), second));
  BuildExportLayerList(kExportAllLayers);
  ASSERT_EQ(ExportLayerList().size(), 2u);
  // Keeps the first layer of the list and moves the other out. The entity loop still passes both
  // lines and runs to its end, but only one record may reach the module.
  KeepExportLayers({ExportLayerList()[0].name});
  TEntityRecorder::Records().clear();
  EXPECT_TRUE(ExportEntities(kExportAllLayers));
  EXPECT_EQ(TEntityRecorder::Records().size(), 1u);
}

TEST_F(ExportConversion, ABezierCurveGoesAsOne3DPolyline) {
  TEntityRecord bezier;
  InitEntityRecord(bezier, TEntityType::bezier);
  ApplyEntityStyle(CurrentEntityStyle(), bezier);
  // Set after the style is applied, which would otherwise decide the line type.
  bezier.linetype = 1;
  bezier.factor = 8;
  bezier.ordr = 3;
  bezier.num = 4;
  bezier.control[0] = {0, 0, 0};
  bezier.control[1] = {10, 20, 0};
  bezier.control[2] = {30, 20, 0};
  bezier.control[3] = {40, 0, 0};
  InstallDisplayServices();  // the generators the vectoriser hands each type to
  const auto records = Sent(bezier);
  // At least a header, two vertices and the end. The exact number depends on how finely the curve
  // is divided, so it is not fixed here.
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(Kind(records.front()), 19);
  EXPECT_EQ(Kind(records.back()), 17);
  // Written as i + 1 < size so that the last record, the end, is left out without an unsigned
  // subtraction.
  for (std::size_t i = 1; i + 1 < records.size(); ++i) EXPECT_EQ(Kind(records[i]), 20) << i;
  // n segments give n + 1 vertices: the first one starts where the curve does.
  EXPECT_FLOAT_EQ(At<float>(records[1], 142), 0.0f);
  EXPECT_EQ(At<std::int16_t>(records[1], 140), 32);
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv

#include "display/pipeline/view_window.h"
#include "annotation/fonts/vector_fonts.h"
#include "dxf/export/export_font_height.h"
#include "dxf/testing/fake_ports.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace export_run_test {
namespace {

TEST(ExportHeader, UnitFormatCodes) {
  // Words 2, 3 and -1 have no case of their own and check the default code 1.
  const std::pair<std::int16_t, std::int16_t> cases[] = {{0, 2}, {1, 5}, {4, 4}, {5, 3}, {2, 1}, {3, 1}, {-1, 1}};
  for (const auto& [word, code] : cases) EXPECT_EQ(DxfHeaderUnitFormat(word), code) << word;
}

// The view window, the move vector before model space, and the office link told of the file when
// (and only when) the module wrote it.
TEST_F(ExportRun, TheViewWindowTheMoveVectorAndTheOfficeLink) {
  drawing.AddOnLayer(Line({0, 0, 0}, {100, 0, 0}), 1);
  testing::FakeExportOfficeLink office;
  Sys().drawingName = TShortString("PLAN");
  // At 32 units to the inch, x from 64 to 128 has its centre at 96 / 32 = 3, y from -32 to 96 at
  // 32 / 32 = 1, and the height is 128 / 32 = 4.
  ViewWindow().xmin = 64;
  ViewWindow().xmax = 128;
  ViewWindow().ymin = -32;
  ViewWindow().ymax = 96;
  struct Case {
    bool moveOn;
    // The third case sends the move vector although the save fails afterwards, so the missing
    // report can only come from the save.
    std::int32_t save;
  } cases[] = {{true, 0}, {false, 0}, {true, -1}};
  for (const Case& c : cases) {
    DxfOutDll = std::make_unique<TEntityRecorder>();
    TEntityRecorder::saveAnswer = c.save;
    DxfMoveVector() = TDxfMoveVector{100.5, -20, 0, c.moveOn};
    office.reports.clear();
    BuildExportLayerList(kExportAllLayers);
    const std::string target = (folder / "a.dxf").string();
    RunDxfExportLoaded(target);
    const std::vector<std::string>& log = TEntityRecorder::Log();
    const auto move = std::find(log.begin(), log.end(), "SetMoveVec 100.5 -20 0");
    const auto model = std::find(log.begin(), log.end(), "SettoModelSpace");
    ASSERT_NE(model, log.end());
    EXPECT_EQ(move != log.end(), c.moveOn);
    // The log keeps the order of calls, so comparing the two positions shows which call came
    // first.
    if (c.moveOn) EXPECT_LT(move, model);
    // The drawing is in inches (unit system 0): 32 drawing units each.
    const dxfout::TDxfOutHeader& h = TEntityRecorder::header;
    EXPECT_FLOAT_EQ(h.viewCentre.x, 3.0f);
    EXPECT_FLOAT_EQ(h.viewCentre.y, 1.0f);
    EXPECT_FLOAT_EQ(h.viewHeight, 4.0f);
    EXPECT_EQ(h.unitFormat, 2);
    if (c.save == 0) {
      // One report with the drawing's name, the target and the kind of file, in the order the link
      // port takes them.
      EXPECT_EQ(office.reports, std::vector<std::string>{"PLAN " + target + " 1"});
    } else {
      EXPECT_TRUE(office.reports.empty());
    }
  }
  // The vector is global and would otherwise move the drawings of later tests.
  DxfMoveVector() = TDxfMoveVector{};
}

// The text size times the font's factor of the font factor file, the width factor turned by its
// aspect; without the file both stay.
TEST_F(ExportConversion, TextHeightsFollowTheFontFactorFile) {
  TEntityRecord text;
  text.type = TEntityType::chars;
  text.start = {0, 0, 0};
  text.txtsiz = 100;
  text.aspect = 0.5f;
  text.txt = TShortString("A");
  text.font = TShortString("ROMAN");
  // Sends the text again for each case and returns height and width factor, in that order, from
  // their offsets in the record.
  const auto sent = [&] {
    const auto records = Sent(text);
    EXPECT_EQ(records.size(), 1u);
    return std::pair<float, float>{At<float>(records.at(0), 164), At<float>(records.at(0), 160)};
  };
  // The font folder's path ends in a slash; the factor file is created in that folder below.
  SetPath(kFontPathSlot, drawing.Folder().Path("fonts") + "/");
  std::filesystem::create_directories(drawing.Folder().Path("fonts"));
  // The folder exists but has no factor file yet, so the size of 100 and the aspect of 0.5 must
  // pass unchanged.
  EXPECT_EQ(sent(), (std::pair<float, float>{100, 0.5f}));
  struct Case {
    std::string file;
    float height, width;
  } cases[] = {
      {"; comment\nROMAN 150 2\n", 150, 4},
      {"KAVRELFONT 80\nITALIC 50 1\n", 80, 2},
      {"WINDOWFONT 300 1\n", 100, 2},  // only Windows fonts take it; the aspect 1 still turns the width
  };
  for (const Case& c : cases) {
    // The stream replaces the previous case's file and closes at once, so the next send has to
    // work from the new content.
    std::ofstream(drawing.Folder().Path("fonts") + "/" + MessageText(kFontFactorFileMessage)) << c.file;
    const auto [height, width] = sent();
    EXPECT_FLOAT_EQ(height, c.height) << c.file;
    EXPECT_FLOAT_EQ(width, c.width) << c.file;
  }
}

// The module's default version (14) is written in the layout of 2000 without a note: a success
// leaves nothing on the info line beyond the export's own messages.
TEST_F(ExportRun, ASuccessShowsNoTextOfTheModule) {
  drawing.AddOnLayer(Line({0, 0, 0}, {100, 0, 0}), 1);
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  BuildExportLayerList(kExportAllLayers);
  // Loads the real module rather than the recorder, as a note could only come from there.
  ASSERT_EQ(RunDxfExport((folder / "plan.dxf").string()), TDxfExportResult::written);
  std::vector<std::string> infos;
  for (const std::string& call : status.calls)
    if (call.starts_with("info ")) infos.push_back(call);
  ASSERT_FALSE(infos.empty());
  // The run shows the module's text at its very end, so any note would stand last. The last text
  // must instead be the unit message shown while the header was built.
  EXPECT_EQ(infos.back(), "info " + MessageText(2389));
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv

#include "database/undo/undo_journal.h"
#include "dxf/dxf_services.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"

namespace kv {
namespace export_run_test {
namespace {

// A peer's drawing read in and written out again keeps its splines and ellipses as those types,
// through the markers and attributes the import leaves on them.
TEST(ExportRoundTrip, APeerFileImportedAndExportedKeepsItsCurves) {
  testing::TEngineHarness h;
  testing::TScopedEnv config("XDG_CONFIG_HOME", h.Folder().Path("config"));
  // The imports below work with the undo journals, which are opened here and closed at the end of
  // the test.
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  // Names a file in the test's own folder that the test does not create, so no mapping of the
  // user's is involved.
  SetMappingFileName(h.Folder().Path("none.dfg"));
  const std::string peers = h.Folder().Path("peers");
  // The input files are made by a separate script at test time, so the import does not depend on
  // files this exporter wrote.
  ASSERT_EQ(RunPeer({"/usr/bin/python3", testing::FindSourceDir() + "/tools/dxf_peers/make_peer_files.py", peers}), 0);
  // Both files go into the same open drawing, so the counts expected below are those of the two
  // together.
  for (const char* kind : {"spline", "ellipse"}) {
    TMode573Request request;
    request.name = TShortString(peers + "/" + kind + "_R2000.dxf");
    h.Run(kDxfImportMode, &request);
  }
  WriteUserRegistryValue(kExportRegistryKey, "DXFOUT_VERSION", "AutoCad Version 2000");
  // Built after the imports, so that the layers they brought in are on the list; entities on
  // unlisted layers are not sent.
  BuildExportLayerList(kExportAllLayers);
  const std::filesystem::path target = h.Folder().Path("again.dxf");
  ASSERT_EQ(RunDxfExport(target.string()), TDxfExportResult::written);
  const std::vector<std::string> lines = Summary(target);
  for (const std::string line : {"errors 0", "model SPLINE 2", "model ELLIPSE 1"})
    EXPECT_TRUE(Has(lines, line)) << line << "\n" << ::testing::PrintToString(lines);
  CloseUndoJournals();
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv


#include "database/records/sub_contours.h"
#include "database/testing/path_builder.h"

namespace kv {
namespace export_run_test {
namespace {

// From version 14 a polyline's sub-contours follow it as light-weight polylines of their own, on
// its layer; at 12 the polyline alone goes, as a header, its vertices and the end.
TEST_F(ExportConversion, APolylinesSubContoursFollowItFromVersion14) {
  // A closed square of four vertices, with a sub-contour of three inside it. The different numbers
  // tell the two apart in the records.
  const testing::TPathChain outer = testing::BuildPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.firstVertex = outer.head;
  polyline.lastVertex = outer.tail;
  polyline.pclos = true;
  ASSERT_TRUE(AddEntity(polyline, CurrentEntityStyle(), drawing.layers[0]));
  TEntityRecord hole;
  ASSERT_TRUE(AddSubContour(polyline, hole));
  // The second vertex carries a bulge of 0.5, so this contour has an arc while the outer one is
  // straight.
  const testing::TPathChain inner = testing::BuildPath({{20, 20}, {40, 20, 0.5f}, {40, 40}});
  hole.firstVertex = inner.head;
  hole.lastVertex = inner.tail;
  ASSERT_TRUE(WriteSubContour(hole));
  // Read back from the database, so that what is sent is the stored polyline together with its
  // sub-contour.
  ASSERT_TRUE(ReadEntity(polyline, polyline.addr));

  auto records = Sent(polyline);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(Kind(r), 1500);
    EXPECT_EQ(At<std::int16_t>(r, 144), 1);  // closed
  }
  // The vertex counts also show the order: the polyline itself comes first, then its sub-contour.
  EXPECT_EQ(At<std::int32_t>(records[0], 140), 4);
  EXPECT_EQ(At<std::int32_t>(records[1], 140), 3);
  EXPECT_EQ(At<std::int16_t>(records[1], 146), 10);  // a bulge, no widths
  // The sub-contour was given no layer here, yet its record must carry the name of the polyline's
  // layer.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[1].data() + 60)), ExportLayerName(drawing.layers[0]));

  DxfExportState().version = 12;
  records = Sent(polyline);
  // One header, four vertices and one end. The sub-contour would add records of its own, so six
  // shows that it was left out.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(Kind(records.front()), 19);
  EXPECT_EQ(Kind(records.back()), 17);
}

}  // namespace
}  // namespace export_run_test
}  // namespace kv
