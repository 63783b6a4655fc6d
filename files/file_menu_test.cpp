#include "files/file_menu.h"
#include "files/file_manager.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::TEngineHarness;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// Modes of other subsystems that the file menu only calls: each notes that it ran and the block
// it was given, and leaves at once.
struct TCalledModes {
  std::vector<std::int16_t> modes;
  std::vector<void*> blocks;
};
TCalledModes& Called() {
  static TCalledModes called;
  return called;
}
struct TCalledModeState {
  std::uint8_t unused;
};
void RegisterCalledMode(std::int16_t mode) {
  UnregisterMode(mode);
  RegisterMode(mode, DefineMode<TCalledModeState, void*>(
                         [mode](TCalledModeState&, void* io) {
                           Called().modes.push_back(mode);
                           Called().blocks.push_back(io);
                           return kModeLeave;
                         },
                         [](TCalledModeState&, void*) { return kModeLeave; }));
}

// The harness with the file menu's modes and recording stand-ins for the modes it calls.
class TFileMenuHarness : public TEngineHarness {
 public:
  TFileMenuHarness() {
    Called() = {};
    registered = RegisterFileMenuModes();
    for (std::int16_t mode : {kFileManagerMode, kScreenPictureMode, kRasterImageMenuMode, kFileMenuCatalogueMode, kHliImportMode,
                              kHliExportMode, kDxfExportMode})
      RegisterCalledMode(mode);
  }
  bool registered = false;
};

// The export dialog answers a file and a format, and counts the colour maps loaded before it.
struct TExportDialog {
  TExportDialog() {
    TDxfDialogHooks& hooks = DxfDialogHooks();
    hooks.loadDxfColourMap = [this] { ++colourMaps; };
    hooks.openDxfOutDialog = [](std::string& name, std::int32_t& format) {
      name = "PLAN.DXF";
      format = 12;
      return true;
    };
  }
  ~TExportDialog() { DxfDialogHooks() = {}; }
  int colourMaps = 0;
};

// Each key of the menu reaches its mode and comes back to the menu; the back key leaves, and the
// end key is neither shown nor taken while the root is fixed.
TEST(FileMenu, EachKeyCallsItsModeAndTheMenuComesBack) {
  struct TCase {
    const char* what;
    std::int16_t key;
    std::int16_t mode;  // 0: none is called
  };
  const TCase cases[] = {
      {"F3", F(3), kFileManagerMode},         {"F7", F(7), kRasterImageMenuMode},
      {"F8", F(8), kScreenPictureMode},
      {"F10", F(10), kFileMenuCatalogueMode}, {"Shift+F2", ShiftF(2), kHliImportMode},
      {"Shift+F3", ShiftF(3), kHliExportMode}, {"F5 exports", F(5), kDxfExportMode},
      {"F4 without a chosen file", F(4), 0},   {"a key of no item", F(9), 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFileMenuHarness h;
    ASSERT_TRUE(h.registered);
    TExportDialog dxf;
    h.Run(kFileMenuMode);
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kFileMenuMode, 11, 3}));
    EXPECT_EQ(KeyMenuState().menuNumber, 379);
    EXPECT_EQ(GetKey(FunctionKeyIndex(c.key))->mode, c.mode) << "the key says where it leads";
    h.Key(c.key);
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kFileMenuMode, 11, 3})) << "the menu is back";
    if (c.mode == 0) {
      EXPECT_TRUE(Called().modes.empty());
      continue;
    }
    ASSERT_EQ(Called().modes, std::vector<std::int16_t>{c.mode});
    if (c.mode == kScreenPictureMode) {
      EXPECT_EQ(static_cast<TMode395Request*>(Called().blocks[0])->parameter, kFileMenuWindowDoorParameter);
    } else if (c.mode == kDxfExportMode) {
      const auto* block = static_cast<TDxfExportRequest*>(Called().blocks[0]);
      EXPECT_EQ(block->fileName.Str(), "PLAN.DXF");
      EXPECT_EQ(block->format, 12);
      EXPECT_EQ(dxf.colourMaps, 1);
    } else {
      EXPECT_EQ(Called().blocks[0], nullptr);
    }
  }
  for (bool fixedRoot : {false, true}) {
    SCOPED_TRACE(fixedRoot ? "fixed root" : "root may be left");
    TFileMenuHarness h;
    ModeEngine().fixedRoot = fixedRoot;
    h.Run(kFileMenuMode);
    const TBtnState* end = GetKey(1);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->set, !fixedRoot);
    EXPECT_EQ(end->mode, fixedRoot ? 0 : kEndDrawingMode);
    h.Key(F(1));
    h.Run();
    const std::vector<std::int16_t> frames = h.Frames();
    if (fixedRoot) {
      EXPECT_EQ(frames, (std::vector<std::int16_t>{0, kFileMenuMode, 11, 3}));
    } else {
      ASSERT_GE(frames.size(), 4u);
      EXPECT_EQ(frames[2], kEndDrawingMode);
      EXPECT_EQ(frames[3], 531);
    }
    ModeEngine().fixedRoot = false;
  }
  TFileMenuHarness h;
  h.Run(kFileMenuMode);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// F2 saves in the background and keeps the menu; a drawing protected against writing, or a save
// that cannot start, is reported and the menu left. Mode 575's save and end does the same with
// the in-use name, and only a save that went through ends the drawing.
TEST(FileMenu, SavesAndEndsOnlyWhatMayBeWritten) {
  struct TCase {
    const char* what;
    std::vector<std::int16_t> keys;
    bool readOnly;
    int code;                        // of the start, or of the save on close
    std::vector<std::string> calls;  // of the drawing files
    std::string box;                 // the write-protection box's file, empty for none
    std::vector<std::int16_t> frames;
  };
  // Mode 531 answers F5 yes (save and end), F6 no (back), F1 cancel (end without saving); 530 F5 yes.
  const TCase cases[] = {
      {"F2", {F(2)}, false, 0, {"start save"}, "", {0, kFileMenuMode, 11, 3}},
      {"F2 during a save", {F(2)}, false, 1159, {"start save", "save error D/PLAN.VX6 1159"}, "", {0}},
      {"F2 read-only", {F(2)}, true, 0, {}, "D/PLAN.VX6", {0}},
      {"save and end", {F(1), F(5)}, false, 0, {"save on close", "journal S", "close"}, "", {-1}},
      {"save and end fails", {F(1), F(5)}, false, 112, {"save on close", "save error D/PLAN.VX6 112"}, "",
       {0, kFileMenuMode, 11, 3}},
      {"save and end read-only", {F(1), F(5)}, true, 0, {}, "D/PLAN.VX$", {0, kFileMenuMode, 11, 3}},
      {"back", {F(1), F(6)}, false, 0, {}, "", {0, kFileMenuMode, 11, 3}},
      {"end without saving", {F(1), F(1), F(5)}, false, 0, {"close"}, "", {-1}},
      {"end without saving, then no", {F(1), F(1), F(6)}, false, 0, {}, "", {0, kFileMenuMode, 11, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFileMenuHarness h;
    DrawingFileState().drawingPath = TShortString("D/PLAN");
    h.files.readOnly = c.readOnly;
    h.files.startSaveCode = c.code;
    h.files.saveCode = c.code;
    h.Run(kFileMenuMode);
    for (std::int16_t key : c.keys) h.Key(key);
    h.Run();
    EXPECT_EQ(h.files.calls, c.calls);
    EXPECT_EQ(h.Frames(), c.frames);
    const bool closed = c.frames == std::vector<std::int16_t>{-1};
    EXPECT_EQ(ModeEngine().drawingOpen, !closed);
    if (closed) {
      EXPECT_TRUE(Sys().drawingName.Empty());
    }
    if (c.box.empty()) {
      EXPECT_TRUE(h.BoxTexts().empty());
    } else {
      ASSERT_EQ(h.BoxTexts().size(), 1u);
      EXPECT_NE(h.BoxTexts()[0].find("\"" + c.box + "\""), std::string::npos) << h.BoxTexts()[0];
    }
    DrawingFileState().drawingPath = TShortString();
  }
}

// With the file layer: a new drawing never saved leaves nothing when it is ended without saving,
// and a save and end that meets a full disk keeps the drawing open with its work.
TEST(FileMenu, EndsTheDrawingsFilesThroughTheFileLayer) {
  for (bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "ended without saving" : "the save fails");
    TFileMenuHarness h;
    CloseRecordStoreEx(DrawingStore(), true, false);
    TDrawingFilesPort* before = InstallDrawingFiles();
    ASSERT_TRUE(testing::OpenNewTestDrawing(h.Folder().Path("plan")));
    const std::string work = GetStoreFileNameText(DrawingStore());
    h.Run(kFileMenuMode);
    if (discard) {
      h.Keys({F(1), F(1), F(5)});
      h.Run();
      EXPECT_FALSE(ModeEngine().drawingOpen);
      EXPECT_FALSE(DrawingStore().FileOpen);
      EXPECT_FALSE(platform::FileExists(work));
      EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx6")));
      EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
    } else {
      h.Keys({F(1), F(5)});
      {
        platform::TFileFaults faults;
        faults.FailNth(platform::TFileCall::kFsync, 1, ENOSPC);
        h.Run();
      }
      EXPECT_TRUE(ModeEngine().drawingOpen);
      EXPECT_TRUE(DrawingStore().FileOpen);
      EXPECT_TRUE(platform::FileExists(work));
      EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kFileMenuMode, 11, 3}));
      EXPECT_EQ(h.BoxTexts().size(), 1u) << "the failed save";
      EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx6")));
      CloseDrawingFiles();
    }
    InstallPort<TDrawingFilesPort>(before);
  }
}

}  // namespace
}  // namespace kv
