#include "files/autosave.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/files/file_calls.h"
#include "platform/files/files.h"
#include "platform/testing/full_disk_for.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/engine_startup.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;
using TAutosaveTime = std::chrono::steady_clock::time_point;

// An open drawing "plan" whose work file lies in the swap folder (the private folder), as opened
// drawings' do, with a steady clock the test moves.
class AutosaveTest : public ::testing::Test {
 protected:
  AutosaveTest() : store_(kDefaultCachePages, false) {
    swap_ = platform::PrivateFolder();
    fs::create_directory(store_.Folder().Path("d"));
    if (CreateDrawingStore(swap_ + "plan.SWP") != 0) ADD_FAILURE() << "no work file";
    FlushRecordStores();
    drawing_.open = true;
    drawing_.drawingPath = store_.Folder().Path("d/plan");
    drawing_.drawingName = "plan";
    TSaveHooks hooks;
    hooks.drawing = [this] { return drawing_; };
    SetSaveHooks(hooks);
    SetAutosaveClock([this] { return now_; });
    now_ = TAutosaveTime{} + std::chrono::hours(24 * 400) + minutes(23 * 60 + 58);
    ResetAutosaveClock();
  }
  ~AutosaveTest() override { WaitForSaveThread(); }

  // Moves the clock on and runs the check; true when an autosave was written.
  bool CheckAt(minutes later) {
    now_ += later;
    CheckAutosave();
    WaitForSaveThread();
    const bool saved = fs::exists(AutosaveName());
    fs::remove(AutosaveName());
    return saved;
  }
  std::string AutosaveName() const { return CurrentAutosaveName(drawing_); }

  testing::TStoreFixture store_;
  testing::FakeInfoLine info_;
  std::string swap_;
  TSaveDrawing drawing_;
  TAutosaveTime now_;
};

// The interval counts on the steady clock: a save at 23:58 with 5 minutes is followed by an
// autosave at 00:03, not one minute early and not stopped by midnight; each autosave starts the
// interval again.
TEST_F(AutosaveTest, TheIntervalRunsAcrossMidnight) {
  DrawingSettings().SetShort(kAutosaveIntervalAt, 5);
  EXPECT_FALSE(CheckAt(minutes(4)));  // 00:02
  EXPECT_TRUE(CheckAt(minutes(1)));   // 00:03
  EXPECT_FALSE(CheckAt(minutes(4)));  // 00:07
  EXPECT_TRUE(CheckAt(minutes(1)));   // 00:08
  EXPECT_EQ(LastSaveResult(), 0);
}

// No interval, or a drawing that may not be written: never, however long the wait.
TEST_F(AutosaveTest, NeverWithoutAnIntervalOrForAReadOnlyDrawing) {
  struct TCase {
    std::int16_t interval;
    bool readOnly;
  };
  for (const TCase& c : {TCase{0, false}, TCase{-5, false}, TCase{5, true}}) {
    SCOPED_TRACE(c.interval);
    DrawingSettings().SetShort(kAutosaveIntervalAt, c.interval);
    drawing_.readOnly = c.readOnly;
    EXPECT_FALSE(CheckAt(minutes(24 * 60)));
  }
}

// The swap folder as the autosave folder, where the autosave's old ".TMP" and the snapshot once
// shared a name: the autosave holds the drawing as it is, and nothing else is left there.
TEST_F(AutosaveTest, TheSwapFolderAsAutosaveFolderHoldsTheCurrentDrawing) {
  SetConfiguredPath(kPathSlotAutosave, swap_);
  ASSERT_EQ(AutosaveName(), SwapFolder() + "plan.ASV");
  testing::WriteFileBytes(AutosaveName(), "an older autosave");
  DrawingSettings().SetShort(kAutosaveIntervalAt, 1);
  TEntityAddress address;
  std::uint8_t* pointer = nullptr;
  ASSERT_TRUE(AllocRecordSlot(DrawingStore(), address, pointer));
  pointer[4] = 0x5A;
  now_ += minutes(1);
  CheckAutosave();
  WaitForSaveThread();
  EXPECT_EQ(LastSaveResult(), 0);
  const std::string autosave = testing::ReadFileBytes(AutosaveName());
  EXPECT_EQ(autosave, testing::ReadFileBytes(swap_ + "plan.SWP"));
  EXPECT_EQ(autosave.size(), 2u * kBlockSize) << "the new record's block is in it";
  for (const auto& entry : fs::directory_iterator(swap_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "plan.SWP" || name == "plan.ASV") << name << " left in the swap folder";
  }
}

// A configured autosave folder that does not exist yet is made by the first autosave.
TEST_F(AutosaveTest, AMissingAutosaveFolderIsMade) {
  const std::string folder = store_.Folder().Path("asv/");
  SetConfiguredPath(kPathSlotAutosave, folder);
  DrawingSettings().SetShort(kAutosaveIntervalAt, 5);
  EXPECT_TRUE(CheckAt(minutes(5)));
  EXPECT_TRUE(fs::is_directory(folder));
}

// A full disk under the snapshot: 1158 reported once against the autosave's name, not at every
// tick; the drawing stays open and the next interval's autosave is written.
TEST_F(AutosaveTest, AFailedStartIsReportedOnceAnInterval) {
  std::optional<platform::TFullDiskFor> full(std::in_place, ".TMP");
  DrawingSettings().SetShort(kAutosaveIntervalAt, 5);
  testing::FakeMessageBoxes& boxes = store_.MessageBoxes();
  boxes.boxes.clear();
  EXPECT_FALSE(CheckAt(minutes(5)));
  EXPECT_FALSE(CheckAt(minutes(1)));
  full.reset();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LoadErrorText(kSaveStoreFailed) + LoadErrorText(kSaveAdvice));
  EXPECT_TRUE(DrawingStore().FileOpen);
  EXPECT_TRUE(CheckAt(minutes(4)));
}

// The program waits at a text input with "12" typed, the drawing changed before the pause. With a
// one-minute interval and 75 seconds without any input, the timer ticks alone write the autosave,
// which holds the drawing as it is; the input goes on where it was: "3" and Enter answer "123",
// and nothing but the save's signs was shown meanwhile.
TEST(AutosaveWhileWaiting, SeventyFiveIdleSecondsWriteTheAutosave) {
  testing::TEngineHarness h;
  CloseRecordStoreEx(DrawingStore(), true, false);
  TDrawingFilesPort* before = InstallDrawingFiles();
  ASSERT_TRUE(testing::OpenNewTestDrawing(h.Folder().Path("plan")));
  TAutosaveTime now = TAutosaveTime{} + std::chrono::hours(1);
  SetAutosaveClock([&now] { return now; });
  ResetAutosaveClock();
  DrawingSettings().SetShort(kAutosaveIntervalAt, 1);
  TEntityAddress address;
  std::uint8_t* pointer = nullptr;
  ASSERT_TRUE(AllocRecordSlot(DrawingStore(), address, pointer));
  pointer[4] = 0x5A;

  TShortString text;
  TStringRequest block{&text, 10};
  h.Text("12", false);
  h.Run(4, &block);
  const std::vector<std::int16_t> waiting = h.Frames();
  ASSERT_GT(waiting.size(), 1u);
  h.ClearShown();
  for (int second = 0; second < 75; ++second) {
    h.Raw().Call([&now] { now += std::chrono::seconds(1); }).Tick().Then();
  }
  h.Run();
  EXPECT_EQ(h.Unread(), 0u);
  WaitForSaveThread();
  EXPECT_EQ(LastSaveResult(), 0);
  const std::string autosave = CurrentAutosaveName(SaveHooks().drawing());
  ASSERT_TRUE(fs::exists(autosave));
  EXPECT_EQ(testing::ReadFileBytes(autosave), testing::ReadFileBytes(GetStoreFileNameText(DrawingStore())));
  EXPECT_EQ(h.Frames(), waiting);
  EXPECT_TRUE(h.InputLines().empty());
  EXPECT_TRUE(h.BoxTexts().empty());

  h.Text("3");
  h.Run();
  EXPECT_EQ(text.Str(), "123");
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  CloseDrawingFiles();
  InstallPort<TDrawingFilesPort>(before);
  InstallAutosavePort(nullptr);
  SetAutosaveClock(nullptr);
}

}  // namespace
}  // namespace kv
