#include "files/drawing_files_port.h"

#include <gtest/gtest.h>

#include "files/drawing_files.h"
#include "foundation/testing/fresh_context.h"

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
}

}  // namespace
}  // namespace kv
