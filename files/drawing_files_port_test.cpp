#include "files/drawing_files_port.h"

#include <gtest/gtest.h>
#include <string>

#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/drawing_files.h"
#include "files/save_thread.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "platform/files/files.h"

namespace kv {
namespace {

TEST(DrawingFilesPort, TheEngineSeesTheFileLayersState) {
  testing::FreshContext context;
  TDrawingFilesPort* before = InstallDrawingFiles();
  ASSERT_NE(before, &DrawingFilesPort());
  TDrawingFilesPort& files = DrawingFilesPort();
  DrawingFileState().readOnlyDrawing = true;
  EXPECT_TRUE(files.IsReadOnlyDrawing());
  files.SetNewDrawing(true);
  EXPECT_TRUE(IsNewDrawing());
  files.SetSavedBeforeLoad(true);
  EXPECT_TRUE(GetSavedBeforeLoad());
  EXPECT_FALSE(files.SaveRunning());
  // Nothing open: closing finds nothing to do, and waits for no thread.
  files.CloseDrawingFiles();
  EXPECT_TRUE(IsNewDrawing());
  InstallDrawingFilesPort(nullptr);
  InstallAutosavePort(nullptr);
}

// The saves see the drawing the file layer holds and change it: a save under another name moves
// the drawing to it (names, hold), and the end gives the new name back at rest; the old name,
// never saved, leaves nothing behind. A fatal stop's release gives the held file back at rest.
TEST(DrawingFilesPort, TheSavesFollowTheDrawingTheFilesHold) {
  testing::TStoreFixture store(kDefaultCachePages, false);
  TDrawingFilesPort* before = InstallDrawingFiles();
  const auto in = [&](const std::string& name) { return store.Folder().Path(name); };
  ASSERT_TRUE(testing::OpenNewTestDrawing(in("plan")));
  TDrawingFilesPort& files = DrawingFilesPort();

  EXPECT_EQ(files.SaveDrawingAs(in("dum.vx6")), 0);
  EXPECT_EQ(DrawingFileState().drawingPath.Str(), in("dum"));
  EXPECT_EQ(Sys().drawingName.Str(), "dum");
  EXPECT_FALSE(IsNewDrawing());
  EXPECT_TRUE(platform::FileInUse(in("dum.vx$")));
  EXPECT_EQ(files.StartCommitSave(), 0);
  WaitForSaveThread();
  EXPECT_EQ(LastSaveResult(), 0);
  EXPECT_TRUE(platform::FileInUse(in("dum.vx$")));
  EXPECT_TRUE(platform::FileExists(in("dum.bak")));

  files.ReleaseDrawingFiles();
  EXPECT_FALSE(DrawingStore().FileOpen);
  EXPECT_TRUE(platform::FileExists(in("dum.vx6")));
  EXPECT_FALSE(platform::FileExists(in("dum.vx$")));
  EXPECT_FALSE(platform::FileExists(in("plan.vx6")));
  EXPECT_FALSE(platform::FileExists(in("plan.vx$")));
  files.CloseDrawingFiles();
  EXPECT_TRUE(platform::FileExists(in("dum.vx6")));
  InstallDrawingFilesPort(before);
  InstallAutosavePort(nullptr);
}

}  // namespace
}  // namespace kv
