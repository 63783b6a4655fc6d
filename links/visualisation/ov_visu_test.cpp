/*
 * Runs the visualisation link against a recording module and compares the calls in its log with
 * what is expected. The fixture swaps in that module's name, a recording view for the start form
 * and a scripted face generator for lines, so every line entity yields the faces Script() holds
 * when the run walks it. The recorder loads the same module as the link and reads the log after
 * the run. The last test goes back to the default modules and lets assimp read the exported file.
 */
#include "links/visualisation/ov_visu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/selection/selection_sets.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "links/visualisation/visualisation_modes.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/system/dynamic_library.h"

namespace kv {
namespace {
namespace ov_visu_test {

// The recording module's controls (libovvisutest.so beside the tests, both modules in one).
struct TRecorder {
  // Holding its own handle keeps the module, and the log in it, in memory after the link has
  // unloaded it.
  TRecorder() {
    std::int32_t error = 0;
    module = platform::LoadModule("ovvisutest", error);
    // Without the module the entry pointers stay null; TheRecordingModuleLoads reports that case.
    if (!module) return;
    const auto entry = [&](const char* name) { return platform::ModuleEntry(module, name); };
    reset = reinterpret_cast<decltype(reset)>(entry("OvVisuTestReset"));
    log = reinterpret_cast<decltype(log)>(entry("OvVisuTestLog"));
    unusable = reinterpret_cast<decltype(unusable)>(entry("OvVisuTestUnusable"));
    materials = reinterpret_cast<decltype(materials)>(entry("OvVisuTestMaterials"));
    reset();
  }
  ~TRecorder() { platform::FreeModule(module); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // The lines that start with `word`.
  std::vector<std::string> Of(const std::string& word) const {
    std::vector<std::string> out;
    // A backward search from position 0 can match only at the start of the line. The added space
    // makes the word whole: asking for export does not return the exportdialog lines.
    for (const std::string& l : Lines())
      if (l.rfind(word + " ", 0) == 0) out.push_back(l);
    return out;
  }

  platform::TModuleHandle module = nullptr;
  void (*reset)() = nullptr;
  const char* (*log)() = nullptr;
  void (*unusable)(std::int32_t) = nullptr;
  std::int32_t (*materials)() = nullptr;
};

// The faces every line of the drawing gives: a scripted face generator stands in for the solids.
struct TScriptedFace {
  // Goes into user0 of the record: 1 for a face, 2 for an opening.
  std::int16_t kind;
  std::int16_t colour;
  std::vector<TVec3> points;
};
// Static because the generator is a plain function with no access to the fixture, which empties
// the script before and after each test.
std::vector<TScriptedFace>& Script() {
  static std::vector<TScriptedFace> script;
  return script;
}

// Hands the matrix on untouched, since the link's callback transforms the points itself. The order
// of the script is the order of arrival, and that decides which face an opening belongs to.
void ScriptedFaces(TDisplayContext& ctx, const TEntityRecord&, const TMat4& matrix, bool, TFaceCallback face) {
  for (const TScriptedFace& f : Script()) {
    TEntityRecord r;
    r.type = TEntityType::polygon;
    r.user0 = f.kind;
    r.color = f.colour;
    r.npnts = static_cast<std::int16_t>(f.points.size());
    // The points are copied without a bound, so a scripted face must fit the record's poly array.
    for (std::size_t i = 0; i < f.points.size(); ++i) r.poly[i] = f.points[i];
    face(ctx, r, r, 0, 0, false, matrix);
  }
}

// Records what the start form showed and clicks cancel after `cancelAfter` updates of the walk.
class TRecordingView final : public TStartOvrinView {
 public:
  void Show(TFoStartOvrin& form) override { shown.push_back("show " + std::to_string(form.position)); }
  void Update(TFoStartOvrin& form) override {
    positions.push_back(form.position);
    // The position is recorded before the click. With the default of -1 the rising counter never
    // matches, so nothing is cancelled.
    if (++updates == cancelAfter) form.OnExitClick();
  }
  void Hide(TFoStartOvrin& form) override { shown.push_back("hide " + std::to_string(form.position)); }
  std::vector<std::string> shown;
  std::vector<int> positions;
  int updates = 0;
  int cancelAfter = -1;
};

// Answers without a window: an empty answer stands for a dialog that was left. The filters show
// how often it was opened.
class TScriptedFileDialog final : public platform::TFileDialog {
 public:
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest& request) override {
    filters.push_back(request.filter);
    platform::TFileDialogAnswer a;
    a.accepted = !answer.empty();
    a.fileName = answer;
    return a;
  }
  std::string answer;
  std::vector<std::string> filters;
};

// Inverse of the link's scale: about 1259.84 drawing units make 1 m, so expected values can be
// written in metres.
constexpr float kUnitsPerMetre = 1000 / 0.79375f;

class VisualisationLinkTest : public testing::TConstructionFixture {
 protected:
  VisualisationLinkTest() {
    Fresh();
    display.emplace(64, 64, false);
    // One module serves under both names, so object, preview and export calls end up in a single
    // log, in the order they were made.
    SetVisualisationModuleNames("ovvisutest", "ovvisutest");
    before_ = InstallStartOvrinView(&view);
    RegisterFaceGenerator(TEntityType::line, TFaceVariant::plain, ScriptedFaces);
    // Colours 1 and 2 are the same red on purpose, so that the sharing of materials can be tested;
    // 3 is blue.
    DeviceSetPaletteRGB(1, 255, 0, 0);
    DeviceSetPaletteRGB(2, 255, 0, 0);
    DeviceSetPaletteRGB(3, 0, 0, 255);
    Script().clear();
  }
  // The view pointer and the module names outlive the test, so they are put back before the view
  // member is destroyed.
  ~VisualisationLinkTest() override {
    InstallStartOvrinView(before_);
    SetVisualisationModuleNames("", "");
    Script().clear();
    display.reset();
  }
  // The lines are identical, as only their number matters: each is one entity, and its faces come
  // from the script.
  void Lines(int count) {
    for (int i = 0; i < count; ++i) Line({0, 0, 0}, {1, 0, 0});
  }
  // Lies in the plane z = 0, counter-clockwise seen from above, from (x, 0) to (x + size, size).
  static std::vector<TVec3> Square(float x, float size) {
    return {{x, 0, 0}, {x + size, 0, 0}, {x + size, size, 0}, {x, size, 0}};
  }

  std::optional<testing::THeadlessDisplay> display;
  TRecorder rec;
  TRecordingView view;
  TStartOvrinView* before_ = nullptr;
};

TEST_F(VisualisationLinkTest, TheRecordingModuleLoads) { ASSERT_NE(rec.module, nullptr); }

// Trace of the script: the first opening waits and becomes the inner loop of the slab, giving two
// loops. The two-point opening is ignored. The last opening is dropped by the degenerate face
// after it, so the final square has one loop. Seven entries thus make two polygons.
TEST_F(VisualisationLinkTest, ASlabWithAnOpeningIsOnePolygonOfTwoLoopsInMetres) {
  Lines(1);
  Script() = {{2, 1, Square(kUnitsPerMetre, kUnitsPerMetre / 2)},
              {1, 1, Square(0, 4 * kUnitsPerMetre)},
              {2, 1, {{0, 0, 0}, {1, 1, 0}}},  // too short: ignored
              {1, 3, {{0, 0, 0}, {1, 0, 0}}},  // a degenerate face drops what is pending
              {2, 1, Square(0, 1)},
              {1, 3, {{0, 0, 0}, {1, 0, 0}}},
              {1, 3, Square(0, kUnitsPerMetre)}};
  // Set to a value other than 0, otherwise a flag left cleared by the run would look restored.
  Sys().renderFlag = 1;
  const TVisualisationRun run = TViewOvrin().Preview();
  EXPECT_EQ(Sys().renderFlag, 1) << "restored";
  EXPECT_EQ(run.instances, 1);
  const std::vector<std::string> pols = rec.Of("pol");
  ASSERT_EQ(pols.size(), 2u) << rec.log();
  EXPECT_EQ(pols[0],
            "pol 1 0 -1 0 loops 2 counts 4 4 rgb 1.0000,0.0000,0.0000 tail 16 first 0.0000,0.0000,0.0000 "
            "hole 1.0000,0.0000,0.0000");
  EXPECT_EQ(pols[1], "pol 1 0 -1 0 loops 1 counts 4 rgb 0.0000,0.0000,1.0000 tail 16 first 0.0000,0.0000,0.0000");
  // The opening ends at 1.5 m, so the slab alone sets the upper corner.
  EXPECT_NEAR(run.max[0], 4.0, 1e-5);
  EXPECT_NEAR(run.max[1], 4.0, 1e-5);
  EXPECT_EQ(rec.Of("begin"), std::vector<std::string>{"begin 0 90.0000 -> 1"});
  EXPECT_EQ(rec.Of("make"), std::vector<std::string>{"make 1 -1 -1 identity -> 1"});
  EXPECT_EQ(rec.Of("preview"), std::vector<std::string>{"preview 1 1 1/0 scene 0,65535 V\x9A" "e"})
      << "the instance's second word is cleared";
  EXPECT_EQ(rec.Of("delinstance"), std::vector<std::string>{"delinstance 1"});
  EXPECT_EQ(rec.Of("delobject"), std::vector<std::string>{"delobject 1"});
}

// Two entities with three faces each send six polygons. The materials last for the whole run, so
// the second entity adds none to the red and the blue.
TEST_F(VisualisationLinkTest, EqualColoursShareOneMaterial) {
  Lines(2);
  Script() = {{1, 1, Square(0, 10)}, {1, 2, Square(20, 10)}, {1, 3, Square(40, 10)}};
  TViewOvrin().Preview();
  EXPECT_EQ(rec.Of("pol").size(), 6u);
  EXPECT_EQ(rec.materials(), 2) << "colours 1 and 2 have one RGB";
}

TEST_F(VisualisationLinkTest, SelectionSet9RestrictsTheWalkAndShowsNoForm) {
  Lines(3);
  Script() = {{1, 1, Square(0, 10)}};
  // One of three lines goes into the set; a count of 1 shows that the filter and not the drawing
  // decides.
  TEntityRecord picked = Entities()[1];
  ASSERT_TRUE(AddToSelectionSet(9, picked));
  const TVisualisationRun run = TViewOvrin().Preview();
  EXPECT_FALSE(run.formUsed);
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(run.counted, 1);
  EXPECT_EQ(rec.Of("begin").size(), 1u);
}

// No entity is walked, so no object is begun, yet the preview is still called with a count of 0.
TEST_F(VisualisationLinkTest, ADrawingWithoutFacesCallsThePreviewWithNone) {
  const TVisualisationRun run = TViewOvrin().Preview();
  EXPECT_EQ(run.instances, 0);
  EXPECT_EQ(rec.Lines(), std::vector<std::string>{"preview 1 0 scene 0,65535 V\x9A" "e"});
}

TEST_F(VisualisationLinkTest, AMissingModuleEndsWithoutCallingAnyEntry) {
  Lines(2);
  Script() = {{1, 1, Square(0, 10)}};
  // Either module is missing once, so both the first and the second load get to fail. The log must
  // stay empty because entries are called only after both have loaded.
  for (const auto& [visu, pv] : {std::pair{"ovmissing", "ovvisutest"}, std::pair{"ovvisutest", "ovmissing"}}) {
    rec.reset();
    SetVisualisationModuleNames(visu, pv);
    const TVisualisationRun run = TViewOvrin().Preview();
    EXPECT_FALSE(run.modulesLoaded) << visu << " " << pv;
    EXPECT_EQ(rec.log(), std::string()) << visu << " " << pv;
    // The form is shown before the loading, so an early return has to hide it too.
    EXPECT_EQ(view.shown.back(), "hide 100") << "the form goes";
  }
}

TEST_F(VisualisationLinkTest, UnusableObjectsAreLeftOutAndCancelKeepsWhatWasBuilt) {
  Lines(4);
  Script() = {{1, 1, Square(0, 10)}};
  // The second object is reported unusable, which leaves objects 1 and 3 to get instances 1 and 2.
  rec.unusable(2);
  // Updates: one as the cancel button shows, four in the counting pass, then one per entity built.
  view.cancelAfter = 1 + 4 + 3;
  const TVisualisationRun run = TViewOvrin().Preview();
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(run.counted, 4);
  EXPECT_EQ(rec.Of("begin").size(), 3u) << "the walk ends with the entity during which cancel came";
  EXPECT_EQ(rec.Of("preview"), std::vector<std::string>{"preview 1 2 1/0 2/0 scene 0,65535 V\x9A" "e"});
  // Object 2 comes first since it is deleted during the walk, the others only after the preview.
  EXPECT_EQ(rec.Of("delobject"),
            (std::vector<std::string>{"delobject 2", "delobject 1", "delobject 3"}));
}

// 3 / 25 is 0 in integers, so each entity moves the bar by 4.
TEST_F(VisualisationLinkTest, FewerThan25EntitiesAdvanceTheBarEveryEntity) {
  Lines(3);
  Script() = {{1, 1, Square(0, 10)}};
  TViewOvrin().Preview();
  // The last three updates are those of the building pass; the four before them, one for the
  // button and three for the count, leave the bar at 0.
  const std::vector<int> building(view.positions.end() - 3, view.positions.end());
  EXPECT_EQ(building, (std::vector<int>{4, 8, 12}));
  EXPECT_EQ(view.shown, (std::vector<std::string>{"show 0", "hide 100"}));
}

TEST_F(VisualisationLinkTest, TheExportWritesToTheFileTheSaveDialogGives) {
  Lines(1);
  Script() = {{1, 1, Square(0, 10)}};
  TScriptedFileDialog dialog;
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  dialog.answer = "/tmp/h211/scene.O2C";
  TViewOvrin().ExportO2C();
  // The second run has the dialog left: it is opened again, but no second export line may follow.
  dialog.answer.clear();
  TViewOvrin().ExportO2C();
  platform::InstallFileDialog(before);
  EXPECT_EQ(dialog.filters, (std::vector<std::string>(2, kO2cFilter)));
  EXPECT_EQ(rec.Of("export"),
            std::vector<std::string>{"export 1 1 1/0 scene 0,65535 V\x9A" "e to /tmp/h211/scene.O2C"})
      << "a dialog left writes nothing";
  // ExportO2C would ask for a file a second time, so the link has to use the entry that takes the
  // name.
  EXPECT_TRUE(rec.Of("exportdialog").empty());
  EXPECT_EQ(rec.Of("delinstance").size(), 2u) << "built and freed both times";
}

TEST_F(VisualisationLinkTest, TheCurrentLayersObjectIsSentYUpWithItsExtents) {
  Line({0, 0, 0}, {1, 0, 0}, 0);
  Line({0, 0, 0}, {1, 0, 0}, 1);  // another layer: not taken
  // In metres the points are (0, 0, 0), (2, 0, 1) and (0, 1, 0), which gives extents of 2, 1 and 1
  // in the drawing's axes, before the vertices are turned.
  Script() = {{1, 1, {{0, 0, 0}, {2 * kUnitsPerMetre, 0, kUnitsPerMetre}, {0, kUnitsPerMetre, 0}}}};
  // Starts at -1, so that a value left untouched would show.
  std::int32_t object = -1;
  std::array<std::uint8_t, ovabi::kInstanceSize> instance{};
  double x = 0, y = 0, z = 0;
  ASSERT_TRUE(BuildCurrentLayerVisObject(object, instance, x, y, z));
  EXPECT_EQ(object, 1);
  EXPECT_EQ(ovabi::GetInt(instance.data()), 1);
  EXPECT_NEAR(x, 2, 1e-5);
  EXPECT_NEAR(y, 1, 1e-5);
  EXPECT_NEAR(z, 1, 1e-5);
  const std::vector<std::string> pols = rec.Of("pol");
  ASSERT_EQ(pols.size(), 1u) << rec.log();
  // The minus sign comes from negating an x of 0; it proves that the vertex took the turned path.
  EXPECT_NE(pols[0].find("first -0.0000,0.0000,0.0000"), std::string::npos) << pols[0];
  EXPECT_EQ(rec.Of("begin").size(), 1u);

  rec.reset();
  rec.unusable(1);
  // Still true: the return value tells whether the module loaded, not whether the object is
  // usable.
  ASSERT_TRUE(BuildCurrentLayerVisObject(object, instance, x, y, z));
  EXPECT_EQ(ovabi::GetInt(instance.data()), 0) << "no instance of an unusable object";
  EXPECT_TRUE(rec.Of("make").empty());
}

TEST_F(VisualisationLinkTest, Mode3013RunsThePreviewOnItsEventAnd3015TheViewDefinition) {
  RegisterVisualisationModes();
  std::vector<std::int16_t> reached;
  // The real handler gives way to one that notes the call and leaves at once.
  UnregisterMode(kViewDefinitionMode);
  RegisterMode(kViewDefinitionMode, DefineMode<char, void>(
                                        [&reached](char&) {
                                          reached.push_back(kViewDefinitionMode);
                                          return kModeLeave;
                                        },
                                        [](char&) { return kModeLeave; }));
  h().Run(kVisualisationMode);
  EXPECT_EQ(rec.Lines(), std::vector<std::string>{"preview 1 0 scene 0,65535 V\x9A" "e"});
  h().Run(kVisualisationViewMode);
  EXPECT_EQ(reached, std::vector<std::int16_t>{kViewDefinitionMode});
  // Still the one line of the first mode: the second did not reach the module.
  EXPECT_EQ(rec.Lines().size(), 1u);
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}


// Our own modules: a 4 m x 4 m slab with a 1 m opening and a blue face 3 m high export to a glTF
// binary that assimp reads with one mesh per colour, two materials and the box in metres, y up.
TEST_F(VisualisationLinkTest, OurModulesExportAGlbThatAssimpReads) {
  // A shell without the tool answers with a non-zero status, and the test is skipped instead of
  // failing.
  if (std::system("command -v assimp > /dev/null 2>&1") != 0) GTEST_SKIP() << "assimp-utils is not installed";
  SetVisualisationModuleNames("", "");
  Lines(1);
  // The opening comes before the slab, as openings join the next face that arrives.
  Script() = {{2, 1, Square(kUnitsPerMetre, kUnitsPerMetre)},
              {1, 1, Square(0, 4 * kUnitsPerMetre)},
              {1, 3, {{0, 0, 0}, {4 * kUnitsPerMetre, 0, 0}, {4 * kUnitsPerMetre, 0, 3 * kUnitsPerMetre}}}};
  const std::string file = ::testing::TempDir() + "/house.O2C";
  // A file left by an earlier run would satisfy the existence check below, so it is removed first.
  std::filesystem::remove(file);
  TScriptedFileDialog dialog;
  dialog.answer = file;
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  const TVisualisationRun run = TViewOvrin().ExportO2C();
  platform::InstallFileDialog(before);
  ASSERT_TRUE(run.modulesLoaded);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The copy gets a .glb name because assimp goes by the extension when it chooses an importer.
  const std::string glb = file + ".glb";
  std::filesystem::copy_file(file, glb, std::filesystem::copy_options::overwrite_existing);
  const std::string out = ::testing::TempDir() + "/assimp_info.txt";
  // Both output streams go to the file, so a failed expectation can print assimp's messages as
  // well.
  ASSERT_EQ(std::system(("assimp info '" + glb + "' > '" + out + "' 2>&1").c_str()), 0);
  std::ifstream in(out);
  const std::string info((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The text is matched with assimp's column spacing, so the number of blanks counts.
  EXPECT_NE(info.find("Meshes:             2"), std::string::npos) << info;
  EXPECT_NE(info.find("Materials:          2"), std::string::npos) << info;
  // The slab less its opening is 16 - 1 m2 of triangles; the box is 4 x 3 x 4 m with y up.
  EXPECT_NE(info.find("Minimum point      (0.000000 0.000000 -4.000000)"), std::string::npos) << info;
  // The drawing's height of 3 m appears as y, and its y from 0 to 4 m as z from 0 down to -4.
  EXPECT_NE(info.find("Maximum point      (4.000000 3.000000 0.000000)"), std::string::npos) << info;
}

}  // namespace ov_visu_test
}  // namespace
}  // namespace kv
