/*
 * Drives the import and export forms without a window and checks what they leave in the settings,
 * the user registry and path slot 13. The file dialog is the headless one: a case queues an answer
 * with Choose, runs a form and then reads the recorded request from dialog.shown. The last case
 * runs the import mode itself, with a progress view that presses "Storno" from inside its Update.
 * Settings, paths, installed makers and the headless dialog are reached through global functions,
 * so each case sets the ones it depends on.
 */
#include "dxf/dialogs/import_forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/drawing/dxf_import_settings.h"
#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "dxf/dialogs/export_settings_form.h"
#include "dxf/dxf_services.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_requests.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Members are built in declaration order: the folder first, because config_ needs its path, and
// the engine harness last, so that it starts with XDG_CONFIG_HOME already pointing into the
// temporary folder.
class ImportFormsTest : public ::testing::Test {
 protected:
  ImportFormsTest() : config_("XDG_CONFIG_HOME", folder_.Path("config")) {}
  testing::TTempFolder folder_{"kv_dxfforms"};
  testing::TScopedEnv config_;
  testing::TEngineHarness h_;
};

void SetStoredVector(double x, double y, double z) {
  // The whole settings block is read, changed and written back, so the settings beside the vector
  // keep their values.
  TDxfImportSettings s = DxfImportSettings();
  s.moveVector[0] = x, s.moveVector[1] = y, s.moveVector[2] = z;
  SetDxfImportSettings(s);
}

TEST_F(ImportFormsTest, InsertValuesStoreOnlyWhatReadsAsNumbers) {
  SetStoredVector(1, 2, 3);
  TVector form;
  form.LoadVector();
  EXPECT_EQ(form.vec[0], "1.0");

  // Cancel after editing puts the stored vector back into the fields.
  form.vec = {"7", "8", "9"};
  form.BtnCancelClick();
  EXPECT_EQ(form.result, kFormCancel);
  EXPECT_EQ(form.vec[1], "2.0");

  // A field that is no number raises the conversion error and stores nothing, not even the good x.
  form.vec = {"5", "abc", "6"};
  // x reads as 5 but y does not read at all. The stored x is still 1 afterwards, so the click must
  // read all three fields before it stores one.
  EXPECT_ANY_THROW(form.BtnOkClick());
  EXPECT_EQ(DxfImportSettings().moveVector[0], 1);
  // The result still holds kFormCancel from the click above, hence the check for "not OK" rather
  // than for 0.
  EXPECT_NE(form.result, kFormOk);

  form.vec = {"-5", "2.5", "0"};
  form.BtnOkClick();
  EXPECT_EQ(form.result, kFormOk);
  EXPECT_EQ(DxfImportSettings().moveVector[0], -5);
  EXPECT_EQ(DxfImportSettings().moveVector[1], 2.5);
}

TEST_F(ImportFormsTest, TheRememberedFileIsOfferedOnlyWhileItExists) {
  folder_.Write("old.dxf", "0\nEOF\n");
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN", folder_.Path("old.dxf"));
  TDlgDXFIn form;
  form.FormCreate();
  EXPECT_EQ(form.fileName, folder_.Path("old.dxf"));

  // The same form object is used again: its fields still hold old.dxf, so FormCreate has to empty
  // them, not just leave them alone.
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN", folder_.Path("gone.dxf"));
  form.FormCreate();
  EXPECT_TRUE(form.edit.empty());
  EXPECT_TRUE(form.fileName.empty());
}

// Both file forms ask through the platform's dialog in the exchange folder with their own title
// and the panel the Qt forms install beside its list; the import's proposes the remembered file
// and remembers the one chosen, a cancel keeps what was remembered.
TEST_F(ImportFormsTest, TheFileFormsAskThroughTheDialogWithTheirPanels) {
  platform::THeadlessFileDialog& dialog = platform::HeadlessFileDialog();
  // Requests and answers left by an earlier case would shift the indexes into shown and answer the
  // wrong call.
  dialog.shown.clear();
  dialog.script.clear();
  SetPath(13, folder_.Dir() + "/");
  folder_.Write("old.dxf", "0\nEOF\n");
  folder_.Write("new.dxf", "0\nEOF\n");
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN", folder_.Path("old.dxf"));
  int panelsIn = 0, panelsOut = 0;
  std::vector<std::string> edits;
  // The panel function yields no widget but is itself not empty, which is enough for the sidePanel
  // checks below to read true.
  const auto fake = [](QFileDialog&) -> QWidget* { return nullptr; };
  InstallDxfInPanel([&](TDlgDXFIn& form) -> platform::TFileDialogSidePanel {
    ++panelsIn;
    // The edit field is noted at the moment the panel is made, which shows whether the form was
    // filled before that.
    edits.push_back(form.edit);
    return fake;
  });
  InstallDxfOutPanel([&](TDlgDXFOut&) -> platform::TFileDialogSidePanel {
    ++panelsOut;
    return fake;
  });

  TDlgDXFIn in;
  dialog.Choose("new.dxf");
  EXPECT_EQ(in.OpenDXFinDLG(), kFormOk);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].title, "Načtení DXF");
  EXPECT_EQ(dialog.shown[0].kind, platform::TFileDialogKind::open);
  // The remembered old.dxf is proposed without its extension.
  EXPECT_EQ(dialog.shown[0].fileName, "old");
  EXPECT_EQ(dialog.shown[0].filter, "AutoCad (*.DXF)|*.DXF");
  EXPECT_TRUE(dialog.shown[0].sidePanel);
  EXPECT_EQ(in.fileName, folder_.Path("new.dxf"));
  EXPECT_EQ(ReadUserRegistryValue(kDxfRegistrySubkey, "DXFIN", ""), folder_.Path("new.dxf"));
  // No answer is queued for this second call, and the headless dialog then counts as cancelled.
  // The request is recorded all the same, as shown[1].
  EXPECT_EQ(in.OpenDXFinDLG(), kFormCancel) << "the script is used up";
  EXPECT_EQ(dialog.shown[1].fileName, "new");
  EXPECT_EQ(ReadUserRegistryValue(kDxfRegistrySubkey, "DXFIN", ""), folder_.Path("new.dxf"));

  Sys().drawingName = TShortString("PLAN");
  TDlgDXFOut out;
  dialog.Choose("plan.dxf");
  EXPECT_EQ(out.OpenDXFoutDLG(), kFormOk);
  ASSERT_EQ(dialog.shown.size(), 3u);
  EXPECT_EQ(dialog.shown[2].title, "Uložení DXF/DWG - [ PLAN.VX6 ]");
  EXPECT_EQ(dialog.shown[2].kind, platform::TFileDialogKind::save);
  EXPECT_EQ(dialog.shown[2].fileName, "PLAN");
  EXPECT_TRUE(dialog.shown[2].sidePanel);
  EXPECT_EQ(out.targetName, folder_.Path("plan.dxf"));
  EXPECT_EQ(out.OpenDXFoutDLG(), kFormCancel);
  // Two calls for each form, the cancelled one included: the panel is made before the answer is
  // known.
  EXPECT_EQ(panelsIn, 2);
  EXPECT_EQ(edits, (std::vector<std::string>{folder_.Path("old.dxf"), folder_.Path("new.dxf")}))
      << "the panel is made for the form filled from the remembered file";
  EXPECT_EQ(panelsOut, 2);

  // Without the Qt forms no panel is asked for.
  InstallDxfInPanel(nullptr);
  InstallDxfOutPanel(nullptr);
  // Only the recorded request matters here; with no answer queued the call ends as a cancel.
  in.OpenDXFinDLG();
  EXPECT_FALSE(dialog.shown.back().sidePanel);
}

// The export's file dialog starts in the drawing's folder, not in the export folder of the
// configuration; a folder chosen there is where the next export of the same drawing starts, while
// another drawing starts in its own. Without a folder of the drawing the export folder stands.
TEST_F(ImportFormsTest, TheExportDialogStartsInTheDrawingsFolder) {
  platform::THeadlessFileDialog& dialog = platform::HeadlessFileDialog();
  dialog.shown.clear();
  dialog.script.clear();
  for (const char* sub : {"export", "plans", "dxf", "other"}) std::filesystem::create_directories(folder_.Path(sub));
  SetPath(13, folder_.Path("export") + "/");
  Sys().drawingName = TShortString("PLAN");
  DrawingFileState().drawingPath = TShortString(folder_.Path("plans") + "/PLAN");
  TDlgDXFOut out;

  // An absolute path stands for a user who leaves the start folder, here from plans to dxf.
  dialog.Choose(folder_.Path("dxf/plan.dxf"));
  EXPECT_EQ(out.OpenDXFoutDLG(), kFormOk);
  EXPECT_EQ(dialog.shown.back().initialFolder, folder_.Path("plans") + "/");
  EXPECT_EQ(out.targetName, folder_.Path("dxf/plan.dxf"));
  EXPECT_EQ(GetPath(13), folder_.Path("dxf") + "/") << "the folder chosen is the export folder from now on";

  // A bare name is taken in the folder the dialog starts in, so the target below lies in dxf.
  dialog.Choose("again.dxf");
  EXPECT_EQ(out.OpenDXFoutDLG(), kFormOk);
  EXPECT_EQ(dialog.shown.back().initialFolder, folder_.Path("dxf") + "/");
  EXPECT_EQ(out.targetName, folder_.Path("dxf/again.dxf"));

  // The order of the cases counts. The first export goes to other and makes it the folder of slot
  // 13; the next two, with a missing folder and with no drawing path, fall back to that slot and
  // so expect other again.
  struct Case {
    std::string drawingPath, startFolder;
  } cases[] = {
      {folder_.Path("other") + "/DUM", folder_.Path("other") + "/"},
      // The export folder, where the export before went.
      {folder_.Path("gone") + "/DUM", folder_.Path("other") + "/"},
      {"", folder_.Path("other") + "/"},
  };
  for (const Case& c : cases) {
    DrawingFileState().drawingPath = TShortString(c.drawingPath);
    dialog.Choose("x.dxf");
    EXPECT_EQ(out.OpenDXFoutDLG(), kFormOk) << c.drawingPath;
    EXPECT_EQ(dialog.shown.back().initialFolder, c.startFolder) << c.drawingPath;
  }
}

// A file of `count` lines on layer L.
std::string DxfOfLines(int count) {
  std::string s;
  // One group is two text lines, the code and then its value: g(0, "LINE") appends "0", a line
  // break, "LINE" and a line break.
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES"), g(0, "TABLE"), g(2, "LAYER"), g(70, "1");
  g(0, "LAYER"), g(2, "L"), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
  // Line i runs from (i, 0, 0) to (i, 9, 0), so no two lines coincide and the entities read can be
  // counted one by one.
  for (int i = 0; i < count; ++i)
    g(0, "LINE"), g(8, "L"), g(10, std::to_string(i)), g(20, "0"), g(30, "0"), g(11, std::to_string(i)), g(21, "9"),
        g(31, "0");
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

// Presses "Storno" once the import has read the given number of entities. The count comes from the
// import's own progress, not from the model, whose position is only a share.
class StornoAfter final : public TProgressFormView {
 public:
  explicit StornoAfter(int entities) : entities_(entities) {}
  void Update(Tanzeige& model) override {
    // An update without a layer name does not wipe the last name seen.
    if (!model.layer.empty()) layerSeen = model.layer;
    if (DxfImportProgress().read >= entities_) model.AbbruchClick();
  }
  // Static because the import owns the view through a unique_ptr; the value has to be readable
  // after the view is gone.
  static inline std::string layerSeen;

 private:
  int entities_;
};

TEST_F(ImportFormsTest, StornoKeepsWhatWasReadInOneStep) {
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  // No such file is written to the folder, so no stored assignment takes part.
  SetMappingFileName(folder_.Path("none.dfg"));
  InstallProgressFormView([] { return std::make_unique<StornoAfter>(10); });
  folder_.Write("in.dxf", DxfOfLines(100));
  TMode573Request request;
  request.name = TShortString(folder_.Path("in.dxf"));
  h_.Run(kDxfImportMode, &request);
  // The maker is taken out again before the checks, since it would otherwise stay installed for
  // later imports.
  InstallProgressFormView(nullptr);

  TEntityAddress layer;
  ASSERT_TRUE(FindLayerByName("L", layer));
  // The view cancels at 10 of the 100 lines; exactly those 10 stay in the drawing.
  EXPECT_EQ(h_.Chain(layer).size(), 10u);
  EXPECT_EQ(StornoAfter::layerSeen, "L");
  Undo();
  // Undo may leave the layer empty or take it away too; both count as one step undone.
  EXPECT_TRUE(h_.Chain(layer).empty() || !FindLayerByName("L", layer)) << "the import is one step";
}

}  // namespace
}  // namespace kv
