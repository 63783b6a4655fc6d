/*
 * Runs both dialog models without a window: the tests seed registry options or a mapping file,
 * call the methods a click would call, and check fields, stored options and the saved file.
 * Callbacks stand in for the message boxes and the save dialog. The move vector, colour map and
 * registry options lie outside the form, so the tests read them directly.
 */
#include "dxf/dialogs/export_settings_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/export/export_state.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "foundation/files/paths.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {

// The fallback "<absent>" tells an option that was never written from one stored as empty text.
std::string ExportOption(std::string_view name) { return ReadUserRegistryValue("RUDUDO", name, "<absent>"); }

class ExportSettingsFormTest : public ::testing::Test, public testing::TMappingFixture {
 protected:
  // The font test expects the file name DEJAVUSANS.TTF for a face, so the set of fonts has to be
  // fixed.
  void SetUp() override { ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly()); }
  TExportAssignmentModel model_;
  // One hidden layer between two visible ones: sorting by visibility must give A, C on the left
  // and B on the right.
  std::vector<std::pair<std::string, bool>> layers_{{"A", true}, {"B", false}, {"C", true}};
};

TEST_F(ExportSettingsFormTest, InterpretedLayerOrderShowsOnlyTheVisibleLayers) {
  // Both options start as TRUE. Interpretation wins, so showing the form must turn the stored
  // all-layers option to FALSE.
  WriteUserRegistryValue("RUDUDO", "DXFOUT_FOLIEN", "TRUE");
  WriteUserRegistryValue("RUDUDO", "DXFOUT_ALL_LAYER", "TRUE");
  TAssignFormOut form(model_);
  form.FormShow(layers_);
  EXPECT_EQ(model_.layersOn, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(model_.layersOff, (std::vector<std::string>{"B"}));
  EXPECT_EQ(form.writeAllFlag, 0);
  EXPECT_FALSE(form.listsEnabled);
  EXPECT_EQ(ExportOption("DXFOUT_ALL_LAYER"), "FALSE");

  // Off: the write-all box follows its value, every layer to the left.
  WriteUserRegistryValue("RUDUDO", "DXFOUT_ALL_LAYER", "TRUE");
  // Showing the form stored FALSE, hence the TRUE written just before. Without it this call would
  // sort by visibility and leave two layers on the left instead of three.
  form.SetInterpretLayers(false);
  EXPECT_EQ(form.writeAllFlag, 1);
  EXPECT_EQ(model_.layersOn.size(), 3u);
  form.SetAllLayers(false);
  EXPECT_EQ(model_.layersOn, (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(form.moveButtonsEnabled);

  // OK with nothing on the left says so and stays open on the layers tab.
  form.MoveAllLayers(true);
  std::vector<std::int16_t> told;
  form.inform = [&](std::int16_t m) { told.push_back(m); };
  // Starts at a value BtnOk never sets, so the 1 checked below must come from the call.
  int page = -1;
  EXPECT_EQ(form.BtnOk(&page), 0);
  EXPECT_EQ(told, (std::vector<std::int16_t>{6744}));
  EXPECT_EQ(page, 1);
}

TEST_F(ExportSettingsFormTest, PrecisionsAndVersion) {
  struct Case {
    bool on;
    int spin;
    bool round;
    int exact;
    const char* text;
  };
  TAssignFormOut form(model_);
  // Rounding adds 10 only when the precision is on: 0 places give 10 and 6 give 16, while off
  // stays -1 despite the rounding flag. The stored text never shows the rounding.
  for (const Case& c : {Case{false, 6, true, -1, "Original"}, Case{true, 3, false, 3, "0.000"},
                        Case{true, 0, true, 10, "0"}, Case{true, 6, true, 16, "0.000000"}}) {
    form.SetKoord(c.on, c.spin, c.round);
    EXPECT_EQ(form.koordExact, c.exact) << c.text;
    EXPECT_EQ(ExportOption("DXFOUT_KOORD_EXACT"), c.text);
  }
  // Shown again from what was stored: precision off with half places stays original.
  form.SetKoord(false, 6, true);
  WriteUserRegistryValue("RUDUDO", "DXFOUT_GRAD_EXACT", "0.00");
  WriteUserRegistryValue("RUDUDO", "DXFOUT_VERSION", "AutoCad Version 2000");
  // Rebuilds the fields from the registry: "0.00" must come back as 2 places, and "Original" as -1
  // although rounding is stored as TRUE.
  form.FormShow(layers_);
  EXPECT_EQ(form.koordExact, -1);
  EXPECT_EQ(form.gradExact, 2);
  EXPECT_EQ(form.version, 2000);

  // The target dialog keeps a 2000 its list does not offer; a stranger gives 14.
  EXPECT_EQ(TDlgDXFOut().versionText, "AutoCad Version 2000");
  EXPECT_EQ(TDlgDXFOut().version, 2000);
  WriteUserRegistryValue("RUDUDO", "DXFOUT_VERSION", "AutoCad Version 9");
  EXPECT_EQ(TDlgDXFOut().version, 14);
  // The setters work without opening the dialog, since each writes its option straight away.
  TDlgDXFOut target;
  target.SetShapeFiles(true);
  target.SetAllLayers(false);
  EXPECT_EQ(ExportOption("DXFOUT_SHX"), "TRUE");
  EXPECT_EQ(target.writeAllFlag, 0);
}

TEST_F(ExportSettingsFormTest, VectorFieldsStoreOnlyNumbers) {
  // The last value switches the vector on; otherwise FormShow would leave the text fields
  // unfilled.
  DxfMoveVector() = {1, 2, 3, true};
  TAssignFormOut form(model_);
  form.FormShow(layers_);
  ASSERT_TRUE(form.vectorVisible);
  EXPECT_EQ(form.vectorTexts[1], "2.0");
  // None of these reads as a number. EditVector has to swallow the parse error and leave x at 1.
  for (const char* typing : {"-", "", "abc"}) {
    EXPECT_NO_THROW(form.EditVector(0, typing)) << typing;
    EXPECT_EQ(DxfMoveVector().x, 1) << typing;
  }
  form.EditVector(0, "-5");
  EXPECT_EQ(DxfMoveVector().x, -5);
}

TEST_F(ExportSettingsFormTest, SaveKeepsUnshownNamesAndTakesChangedOnes) {
  const std::string file = UseMappingFile("plan.dfg",
                                          "[LINETYPE]\r\nHIDDEN=carka\r\nBORDER=tecka\r\n"
                                          "[FONTS]\r\nOLD.TTF=OLDFACE\r\n");
  // Program name first, DXF name second. BORDER and OLD.TTF appear in no row, so they must survive
  // the save from the file's own entries.
  model_.lineTypeRows = {{"CARKA", "HIDDEN"}, {"CARKA2", "ZIGZAG"}};
  model_.fontRows = {{"ROMAN", "ROMANS.SHX", "ROMANS"}};
  TAssignFormOut form(model_);
  form.FormShow(layers_);
  // The user gives HIDDEN a new program line type: the row must win over the file's old value.
  model_.lineTypeRows[0][0] = "TECKA";
  // The direct cell edit above raises no flag. This and the following Choose calls do, and BtnOk
  // asks about saving only because of them.
  form.ChooseLineType(2, "ZIGZAG");
  form.ChooseFontFace(1, "DejaVu Sans");
  EXPECT_EQ(model_.fontRows[0], (std::vector<std::string>{"ROMAN", "DEJAVUSANS.TTF", "DEJAVUSANS"}));
  // Put back by hand so that the saved key is ROMANS.SHX; the flag raised by ChooseFontFace stays
  // set.
  model_.fontRows[0] = {"ROMAN", "ROMANS.SHX", "ROMANS"};
  form.ChooseColour(7, 3);
  EXPECT_EQ(DxfColourMap()[6], 3);

  // Yes is given only to message 6676. Any other question would be cancelled, and BtnOk would
  // return 0.
  form.askYesNoCancel = [](std::int16_t m) { return m == 6676 ? platform::kIdYes : platform::kIdCancel; };
  // Accepting the proposal saves over the mapping file in use, which is then loaded again to check
  // its entries.
  form.chooseSaveFile = [&](const std::string& proposed) { return proposed; };
  EXPECT_EQ(form.BtnOk(), kExportAssignmentOk);
  platform::TIniFile ini;
  ASSERT_TRUE(LoadMappingFile(ini, file));
  // The row's new value replaces "carka", while the untouched BORDER keeps its lower-case value
  // from the file.
  EXPECT_EQ(ini.ReadString("LINETYPE", "HIDDEN", ""), "TECKA");
  EXPECT_EQ(ini.ReadString("LINETYPE", "BORDER", ""), "tecka");
  EXPECT_EQ(ini.ReadString("LINETYPE", "ZIGZAG", ""), "CARKA2");
  EXPECT_EQ(ini.ReadString("FONTS", "OLD.TTF", ""), "OLDFACE");
  EXPECT_EQ(ini.ReadString("FONTS", "ROMANS.SHX", ""), "ROMAN");
  EXPECT_EQ(ini.ReadString("COLOR", "A_Color_7", ""), "3");
  EXPECT_FALSE(form.changed || form.colourChanged);

  // A cancelled save dialog keeps the form open; Cancel in the question too.
  form.ChooseLineType(1, "HIDDEN");
  // The question is still answered Yes here, but a missing chooser counts as a cancelled save
  // dialog, so OK must not close the form.
  form.chooseSaveFile = nullptr;
  EXPECT_EQ(form.BtnOk(), 0);
  form.askYesNoCancel = [](std::int16_t) { return platform::kIdCancel; };
  EXPECT_EQ(form.BtnOk(), 0);
  // No closes the form without saving, even though the change is still pending.
  form.askYesNoCancel = [](std::int16_t) { return platform::kIdNo; };
  EXPECT_EQ(form.BtnOk(), kExportAssignmentOk);
}

TEST_F(ExportSettingsFormTest, NotUsingTheFileResetsEveryOption) {
  UseMappingFile("plan.dfg", "[COLOR]\r\nA_Color_2=5\r\n");
  TAssignFormOut form(ExportAssignmentModel());
  // Each option is first moved off its default, so the checks below can pass only if ResetOptions
  // really sets it back.
  form.SetKoord(true, 2, true);
  form.SetGrad(true, 1);
  form.SetElements(false);
  form.SetShapeFiles(true);
  form.SetInterpretLayers(false);
  form.SetVersionText("AutoCad Version 12");
  form.ChooseColour(2, 5);
  form.ResetOptions();
  EXPECT_EQ(MappingFileName(), "");
  // Entry 1 belongs to colour 2, which must map to itself again and no longer to 5.
  EXPECT_EQ(DxfColourMap()[1], 2);
  EXPECT_EQ(form.koordExact, -1);
  EXPECT_EQ(form.gradExact, -1);
  EXPECT_EQ(form.koordSpin, 6);
  EXPECT_EQ(form.gradSpin, 3);
  EXPECT_FALSE(form.koordRound);
  // The registry is checked besides the fields, because the defaults must also hold the next time
  // a dialog is shown.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"DXFOUT_KOORD_EXACT", "Original"},
                                                        {"DXFOUT_GRAD_EXACT", "Original"},
                                                        {"DXFOUT_KOORD_ROUND", "FALSE"},
                                                        {"DXFOUT_ELEMENTE", "TRUE"},
                                                        {"DXFOUT_SHX", "FALSE"},
                                                        {"DXFOUT_FOLIEN", "TRUE"},
                                                        {"DXFOUT_VERSION", "AutoCad Version 14"}})
    EXPECT_EQ(ExportOption(name), value) << name;
}

}  // namespace
}  // namespace kv
