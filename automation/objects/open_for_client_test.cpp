// OpenDrawing of the application object on drawing files of the file layer: what it refuses
// before the current drawing is touched, and what each way of taking the file gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/automation_services.h"
#include "automation/objects/application_object.h"
#include "automation/server/member_table.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/files.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "files/testing/held_file.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"
#include "platform/files/files.h"

namespace kv {
namespace {

// The file layer's drawing files with a save that can be made to fail.
class TSaveFailingFiles final : public TDrawingFilesPort {
 public:
  explicit TSaveFailingFiles(TDrawingFilesPort& real) : real_(real) {}
  bool IsReadOnlyDrawing() override { return real_.IsReadOnlyDrawing(); }
  int SaveDrawingOnClose() override {
    ++saves;
    return failSave ? 1159 : real_.SaveDrawingOnClose();
  }
  int SaveDrawingAs(std::string_view name) override { return real_.SaveDrawingAs(name); }
  bool ChooseDrawingFileName(std::string& name, int kind) override { return real_.ChooseDrawingFileName(name, kind); }
  void CloseDrawingFiles() override { real_.CloseDrawingFiles(); }
  void ReleaseDrawingFiles() override { real_.ReleaseDrawingFiles(); }
  void SetNewDrawing(bool flag) override { real_.SetNewDrawing(flag); }
  void ReportSaveError(std::string_view fileName, int code) override { real_.ReportSaveError(fileName, code); }
  void AppendJournalRecord(std::string_view tag) override { journal.emplace_back(tag); }
  void ClearStartupDrawingName() override { real_.ClearStartupDrawingName(); }
  int StartCommitSave() override { return real_.StartCommitSave(); }
  bool SaveRunning() override { return real_.SaveRunning(); }
  void SetSavedBeforeLoad(bool flag) override { real_.SetSavedBeforeLoad(flag); }
  bool failSave = false;
  int saves = 0;
  std::vector<std::string> journal;

 private:
  TDrawingFilesPort& real_;
};

class OpenForClient : public ::testing::Test {
 protected:
  OpenForClient() : store(kDefaultCachePages, false) {
    InstallAutomationServices();
    before = InstallDrawingFiles();
    files = std::make_unique<TSaveFailingFiles>(DrawingFilesPort());
    InstallDrawingFilesPort(files.get());
    // Drawing B with one line, at rest; A open as the current drawing.
    EXPECT_TRUE(testing::OpenNewTestDrawing(In("B")));
    AddLine();
    EXPECT_EQ(files->SaveDrawingAs(In("B.vx6")), 0);
    files->ReleaseDrawingFiles();
    EXPECT_TRUE(testing::OpenNewTestDrawing(In("A")));
    ModeEngine().drawingOpen = true;
  }
  ~OpenForClient() override {
    WaitForSaveThread();
    files->CloseDrawingFiles();
    InstallDrawingFilesPort(before);
    InstallAutosavePort(nullptr);
  }
  std::string In(const std::string& name) const { return store.Folder().Path(name); }
  static void AddLine() {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt2 = {10, 0, 0};
    AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  }
  static std::int32_t EntitiesOnCurrentLayer() {
    TLayerRecord layer;
    return ReadCurrentLayer(layer) ? layer.cnt : -1;
  }

  testing::TStoreFixture store;
  TDrawingFilesPort* before = nullptr;
  std::unique_ptr<TSaveFailingFiles> files;
};

// Refusals that leave the current drawing as it is.
TEST_F(OpenForClient, RefusalsKeepTheCurrentDrawing) {
  const struct {
    std::string name;
    bool save;
    std::int16_t code;
  } cases[] = {{"a.vx6", false, 1}, {"A", true, 1}, {"x/A.VX6", false, 1}, {"NIC.VX6", false, 2}};
  for (const auto& c : cases) EXPECT_EQ(OpenDrawingForClient(c.save, In(c.name)), c.code) << c.name;
  Sys().vm.loaded = 1;
  EXPECT_EQ(OpenDrawingForClient(false, In("B.VX6")), kOpenModuleActive);
  Sys().vm.loaded = 0;
  DrawingFileState().readOnlyDrawing = true;
  EXPECT_EQ(OpenDrawingForClient(true, In("B.VX6")), kOpenSaveReadOnly);
  DrawingFileState().readOnlyDrawing = false;
  // A save that fails keeps the drawing open with its work: nothing is closed.
  AddLine();
  files->failSave = true;
  EXPECT_EQ(OpenDrawingForClient(true, In("B.VX6")), kOpenSaveFailed);
  EXPECT_EQ(Sys().drawingName.Str(), "A");
  EXPECT_EQ(EntitiesOnCurrentLayer(), 1);
  EXPECT_TRUE(DrawingStore().FileOpen);
  EXPECT_TRUE(files->journal.empty());
  EXPECT_TRUE(ModeEngine().drawingOpen);
}

TEST_F(OpenForClient, OpensTheDrawingAfterSavingTheCurrentOne) {
  AddLine();
  EXPECT_EQ(OpenDrawingForClient(true, In("B.VX6")), kOpenedForClient);
  EXPECT_EQ(files->journal, (std::vector<std::string>{"S"}));
  EXPECT_EQ(Sys().drawingName.Str(), "B");
  EXPECT_EQ(DrawingFileState().drawingPath.Str(), In("B"));
  EXPECT_EQ(EntitiesOnCurrentLayer(), 1);
  EXPECT_FALSE(DrawingFileState().readOnlyDrawing);
  EXPECT_TRUE(platform::FileExists(In("B.vx$"))) << "B is in use now";
  EXPECT_TRUE(platform::FileExists(In("A.vx6"))) << "A was saved";
  EXPECT_TRUE(ModeEngine().drawingOpen);
  // Back to A without saving B.
  EXPECT_EQ(OpenDrawingForClient(false, In("A.VX6")), kOpenedForClient);
  EXPECT_EQ(EntitiesOnCurrentLayer(), 1);
  EXPECT_TRUE(platform::FileExists(In("B.vx6")));
}

// Another run keeps B's file from being taken: B opens read-only from it. Another run holds C's
// in-use file while C's at-rest file cannot be taken: 7, and no drawing is left open.
TEST_F(OpenForClient, DrawingsOtherRunsHold) {
  {
    testing::THeldFile owner(In("B.vx6"));
    ASSERT_TRUE(owner.Holding());
    EXPECT_EQ(OpenDrawingForClient(false, In("B.VX6")), kOpenedForClient);
    EXPECT_TRUE(DrawingFileState().readOnlyDrawing);
    EXPECT_TRUE(files->IsReadOnlyDrawing());
    EXPECT_EQ(EntitiesOnCurrentLayer(), 1);
  }
  std::filesystem::copy_file(In("B.vx6"), In("C.vx6"));
  std::filesystem::copy_file(In("B.vx6"), In("C.vx$"));
  testing::THeldFile atRest(In("C.vx6")), inUse(In("C.vx$"));
  ASSERT_TRUE(atRest.Holding() && inUse.Holding());
  EXPECT_EQ(OpenDrawingForClient(false, In("C.VX6")), kOpenInUseLocked);
  EXPECT_FALSE(ModeEngine().drawingOpen);
  EXPECT_FALSE(DrawingStore().FileOpen);
  EXPECT_FALSE(DrawingFileState().readOnlyDrawing);
  EXPECT_TRUE(platform::FileExists(In("B.vx6")));
  // Without a drawing the drawing object's members refuse.
  auto drawing = CreateAutomationObject("KvDrawing");
  const TMemberDecl* name = FindAutomationMember("IKvDrawing", "Get_CurrentLayerName");
  TAutoCall call{":1.2", {TAutoValue{}}};
  EXPECT_THROW(InvokeAutomationMember(*drawing, *name, call), EAutomation);
}

}  // namespace
}  // namespace kv
