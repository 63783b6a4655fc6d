/*
 * Tests the import assignment form at two levels. The AssignFormTest cases drive it directly over
 * a small hand-filled model and check flags, results and the saved file. The AssignFormImport
 * cases run a whole import of a generated DXF text, with a scripted view installed in place of the
 * dialog. Such a view lives only during the import, so its findings reach the test through a
 * record or through the file it saves.
 */
#include "dxf/dialogs/import_assign_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/dxf_services.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "engine/testing/engine_harness.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_requests.h"
#include "platform/dialogs/message_box.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class AssignFormTest : public ::testing::Test, public testing::TMappingFixture {
 protected:
  // Limits the fonts to a known set, so the file name expected for a Windows font does not depend
  // on the machine.
  void SetUp() override { ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly()); }
  // One row in each grid makes row 0 valid everywhere, and two layers switched on let OK pass. The
  // colours stay empty, so ChooseColour has to build the table itself.
  TImportAssignmentModel Filled() {
    TImportAssignmentModel m;
    m.layersOn = {"A", "B"};
    m.lineTypes = {{"HIDDEN", "{135}", ""}};
    m.fonts = {{"txt", "ROMAN", ""}};
    m.hatches = {{"ANSI31", "ANSI31", "1"}};
    return m;
  }
};

TEST_F(AssignFormTest, LineTypeNumbersReachTheLastLoadedType) {
  LoadLineTypes({"CARKA", "TECKA"});
  struct Case {
    const char* name;
    int number;
  };
  // {135} and {138} are the first and last standard names, DOTDASH goes through the fixed words, "
  // tecka " needs trimming and case folding, and NONE falls back to 1.
  for (const Case& c : {Case{"{135}", 1}, Case{"{138}", 4}, Case{"DOTDASH", 3}, Case{"CARKA", 5}, Case{"TECKA", 6},
                        Case{" tecka ", 6}, Case{"NONE", 1}})
    EXPECT_EQ(ImportLineTypeNumber(c.name), c.number) << c.name;
}

TEST_F(AssignFormTest, ChoicesWriteWhatTheConvertersLookUp) {
  TImportAssignmentModel m = Filled();
  TAssignForm form(m);
  form.ChooseFont(0, "TDejaVu Sans");
  EXPECT_EQ(m.fonts[0].programName, "DEJAVUSANS.TTF");
  form.ChooseFont(0, "SROMAN");
  EXPECT_EQ(m.fonts[0].programName, "ROMAN");
  EXPECT_TRUE(form.changed);

  std::vector<std::int16_t> told;
  form.inform = [&](std::int16_t n) { told.push_back(n); };
  // "0.0001" is exactly the limit and pins that it is itself refused; "abc" covers text that is no
  // number. The old scale must survive each refusal.
  for (const char* refused : {"0.0001", "0", "abc", "-3"}) {
    EXPECT_FALSE(form.HatchScaleExit(0, refused)) << refused;
    EXPECT_EQ(m.hatches[0].scale, "1");
  }
  EXPECT_EQ(told, std::vector<std::int16_t>(4, kImportHatchScaleMessage));
  // Just above the limit, and kept as the text typed rather than as a reformatted number.
  EXPECT_TRUE(form.HatchScaleExit(0, "0.00011"));
  EXPECT_EQ(m.hatches[0].scale, "0.00011");
}

TEST_F(AssignFormTest, OkCancelAndTheMouseButtons) {
  TImportAssignmentModel m = Filled();
  TAssignForm form(m);
  std::vector<std::int16_t> told;
  form.inform = [&](std::int16_t n) { told.push_back(n); };
  // Codes 2 and 3 stand for Cancel and OK, while the left button leaves the form open. OK closes
  // at once here because no choice has raised a flag.
  EXPECT_EQ(form.FormMouseUp(2), kFormCancel);
  EXPECT_EQ(form.FormMouseUp(1), 0);
  EXPECT_EQ(form.FormMouseUp(3), kFormOk);

  form.MoveAllLayers(true);
  EXPECT_EQ(form.BtnOkClick(), 0);
  EXPECT_EQ(told, std::vector<std::int16_t>{kImportNoLayersMessage});
  EXPECT_EQ(form.page, kAssignLayers);
  // One layer back in the import is enough for OK; A stays out.
  form.MoveLayers(false, {"B"});
  EXPECT_EQ(m.layersOff, std::vector<std::string>{"A"});
  EXPECT_EQ(form.BtnOkClick(), kFormOk);
}

// Runs the three answers in turn on one form. Cancel and No leave the flags up, so the question
// comes again, and only Yes writes and clears them.
TEST_F(AssignFormTest, AChangeIsSavedOnlyWhenTheUserSaysYes) {
  const std::string file = UseMappingFile("plan.dfg", "[LINETYPE]\r\nHIDDEN=tecka\r\n");
  const std::string before = Folder().Read("plan.dfg");
  TImportAssignmentModel m = Filled();
  TAssignForm form(m);
  // Echoes the proposal, so the save goes to the current mapping file and can be compared with its
  // earlier content.
  form.chooseSaveFile = [](const std::string& proposed) { return proposed; };
  int answer = platform::kIdCancel;
  form.askYesNoCancel = [&](std::int16_t n) { return n == kImportChangedMessage ? answer : 0; };
  form.ChooseLineType(0, "{137}");
  form.ChooseColour(4, 9);

  EXPECT_EQ(form.BtnOkClick(), 0) << "Cancel stays open";
  answer = platform::kIdNo;
  EXPECT_EQ(form.BtnOkClick(), kFormOk);
  EXPECT_EQ(Folder().Read("plan.dfg"), before);

  answer = platform::kIdYes;
  EXPECT_EQ(form.BtnOkClick(), kFormOk);
  platform::TIniFile ini;
  ASSERT_TRUE(LoadMappingFile(ini, file));
  EXPECT_EQ(ini.ReadString("LINETYPE", "HIDDEN", ""), "{137}");
  // Never edited in this test: a save writes the whole model, not just the changed rows.
  EXPECT_EQ(ini.ReadString("HATCH", "ANSI31", ""), "ANSI31,1");
  EXPECT_EQ(ini.ReadString("FONTS", "txt", ""), "ROMAN");
  // Row 4 is index 3 in the model, and the key counts from 1 again.
  EXPECT_EQ(ini.ReadString("COLOR", "A_Color_4", ""), "9");
  EXPECT_FALSE(form.changed || form.colourChanged);

  // A cancelled save dialog keeps the form open.
  form.ChooseLineType(0, "{135}");
  // A missing chooser yields an empty name, just as a cancelled dialog does. The answer is still
  // Yes, so OK must fail on the save.
  form.chooseSaveFile = nullptr;
  EXPECT_EQ(form.BtnOkClick(), 0);
}

// ---- Through a real import ---------------------------------------------------------------------

std::string TwoLineTypeFile() {
  // Each DXF group is two lines, the code and then its value. HIDDEN has no dash elements, and
  // layers A and B carry one line each, so leaving B out can be seen in the result.
  std::string s;
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES");
  g(0, "TABLE"), g(2, "LTYPE"), g(70, "1");
  g(0, "LTYPE"), g(2, "HIDDEN"), g(70, "0"), g(3, "__ __"), g(72, "65"), g(73, "0"), g(40, "0");
  g(0, "ENDTAB");
  g(0, "TABLE"), g(2, "LAYER"), g(70, "2");
  for (const char* name : {"A", "B"}) g(0, "LAYER"), g(2, name), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
  g(0, "LINE"), g(8, "A"), g(6, "HIDDEN"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "5"), g(21, "5"), g(31, "0");
  g(0, "LINE"), g(8, "B"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "5"), g(21, "5"), g(31, "0");
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

struct TLoadThenResetSeen {
  std::string loaded, reset;
  // Starts at a value the test does not expect, so a view that never ran cannot pass for a
  // successful reset.
  std::size_t layersOffAfterReset = 99;
};

// The view lives only while the dialog is shown: what it saw goes to the test's record.
class LoadThenReset final : public TImportAssignmentView {
 public:
  LoadThenReset(std::string other, TLoadThenResetSeen& seen) : other_(std::move(other)), seen_(seen) {}
  bool Show(TImportAssignmentModel& model) override {
    TAssignForm form(model);
    form.FormShow();
    form.chooseOpenFile = [this](const std::string&) { return other_; };
    EXPECT_TRUE(form.NeuLaden());
    if (!model.lineTypes.empty()) seen_.loaded = model.lineTypes[0].programName;
    // Moves each option and one layer away from its reset state, so that Setzen has something to
    // undo.
    form.CBCurrentLayerClick(true);
    form.CBKeepOrigPosClick(false);
    form.EinheitenChange("x");
    form.MoveLayers(true, {"B"});
    form.Setzen();
    if (!model.lineTypes.empty()) seen_.reset = model.lineTypes[0].programName;
    seen_.layersOffAfterReset = model.layersOff.size();
    // B is taken out again after the reset, which lets the test see that the final lists, not the
    // earlier ones, steer the import.
    form.MoveLayers(true, {"B"});
    // Loading and resetting raise no flag, so OK closes without a question.
    return form.BtnOkClick() == kFormOk;
  }

 private:
  std::string other_;
  TLoadThenResetSeen& seen_;
};

// A file with a dashed line type and a text style on its font, the reader loaded while the dialog
// shows: Yes to the save question writes every section, the definitions the reader knows too.
std::string SegmentAndStyleFile() {
  // The pattern is a 0.5 dash and a 0.25 gap, the gap being negative, with 0.75 as total length.
  // The style POPIS uses romans.shx, and the text entity uses that style.
  std::string s;
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES");
  g(0, "TABLE"), g(2, "LTYPE"), g(70, "1");
  g(0, "LTYPE"), g(2, "ZIGZAG"), g(70, "0"), g(3, "z z"), g(72, "65"), g(73, "2"), g(40, "0.75"), g(49, "0.5"),
      g(49, "-0.25");
  g(0, "ENDTAB");
  g(0, "TABLE"), g(2, "STYLE"), g(70, "1");
  g(0, "STYLE"), g(2, "POPIS"), g(70, "0"), g(40, "0"), g(41, "1"), g(50, "0"), g(71, "0"), g(42, "2.5"),
      g(3, "romans.shx"), g(4, "");
  g(0, "ENDTAB");
  g(0, "TABLE"), g(2, "LAYER"), g(70, "1");
  g(0, "LAYER"), g(2, "A"), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
  g(0, "LINE"), g(8, "A"), g(6, "ZIGZAG"), g(10, "0"), g(20, "0"), g(30, "0"), g(11, "5"), g(21, "5"), g(31, "0");
  g(0, "TEXT"), g(8, "A"), g(7, "POPIS"), g(10, "1"), g(20, "1"), g(30, "0"), g(40, "1"), g(1, "abc");
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

class SaveEverySection final : public TImportAssignmentView {
 public:
  explicit SaveEverySection(std::string target) : target_(std::move(target)) {}
  bool Show(TImportAssignmentModel& model) override {
    TAssignForm form(model);
    form.FormShow();
    form.chooseSaveFile = [this](const std::string&) { return target_; };
    form.askYesNoCancel = [](std::int16_t n) { return n == kImportChangedMessage ? platform::kIdYes : 0; };
    // One assignment and one colour are changed, so both flags are up and both parts of the save
    // have an edit to show.
    form.ChooseLineType(0, "{137}");
    form.ChooseColour(5, 2);
    return form.BtnOkClick() == kFormOk;
  }

 private:
  std::string target_;
};

TEST(AssignFormImport, YesSavesEverySectionWithTheReadersDefinitions) {
  testing::TTempFolder folder("kv_assignsave");
  // Points the user configuration at the temporary folder before the engine starts, keeping the
  // test's options apart from the real ones.
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  testing::TEngineHarness h;
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  // Starts with no current mapping file, so the last check shows that saving under a new name
  // makes that file the current one.
  SetMappingFileName("");
  folder.Write("in.dxf", SegmentAndStyleFile());
  InstallImportAssignmentDialog([&] { return std::make_unique<SaveEverySection>(folder.Path("saved.dfg")); });
  TMode573Request request;
  request.name = TShortString(folder.Path("in.dxf"));
  h.Run(kDxfImportMode, &request);
  // The installed maker refers to this test's folder, so it is removed before the folder goes out
  // of scope.
  InstallImportAssignmentDialog(nullptr);

  platform::TIniFile ini;
  ASSERT_TRUE(LoadMappingFile(ini, folder.Path("saved.dfg")));
  SCOPED_TRACE(folder.Read("saved.dfg"));
  EXPECT_EQ(ini.ReadString("LINETYPE", "ZIGZAG", ""), "{137}");
  // Only the pattern line is kept; the name and description line that comes before it is dropped.
  EXPECT_EQ(ini.ReadString("LTYPE_SEG", "ZIGZAG", ""), "A,0.5,-0.25");
  EXPECT_EQ(ini.ReadString("FONTS", "romans", ""), "ROMAN");
  EXPECT_EQ(ini.ReadString("FONT_STYLE", "romans", ""), "POPIS");
  EXPECT_EQ(ini.ReadString("COLOR", "A_Color_5", ""), "2");
  EXPECT_EQ(MappingFileName(), folder.Path("saved.dfg"));
}

TEST(AssignFormImport, LoadingAnotherFileRefillsAndNotUsingItResets) {
  testing::TTempFolder folder("kv_assignform");
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  testing::TEngineHarness h;
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  SetMappingFileName("");
  folder.Write("other.dfg", "[LINETYPE]\r\nHIDDEN={137}\r\n");
  folder.Write("in.dxf", TwoLineTypeFile());
  TLoadThenResetSeen seen;
  InstallImportAssignmentDialog([&] { return std::make_unique<LoadThenReset>(folder.Path("other.dfg"), seen); });
  TMode573Request request;
  request.name = TShortString(folder.Path("in.dxf"));
  h.Run(kDxfImportMode, &request);
  InstallImportAssignmentDialog(nullptr);

  EXPECT_EQ(seen.loaded, "{137}");
  // HIDDEN was {137} from the loaded file; after the reset it is back at the standard {135}.
  EXPECT_EQ(seen.reset, "{135}");
  EXPECT_EQ(seen.layersOffAfterReset, 0u);
  EXPECT_EQ(MappingFileName(), "");
  EXPECT_EQ(ReadUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "?"), "");
  EXPECT_EQ(ReadUserRegistryValue(kDxfRegistrySubkey, "DXFIN_ACT_LAYER", "?"), "FALSE");
  EXPECT_EQ(ReadUserRegistryValue(kDxfRegistrySubkey, "DXFIN_Original_Position", "?"), "TRUE");
  TEntityAddress b;
  EXPECT_FALSE(FindLayerByName("B", b)) << "the layer moved out after the reset stays out";
}

}  // namespace
}  // namespace kv
