// The drawing's life through the engine as the program runs it: named at the start or chosen in the
// start dialog, opened or created, drawn in from the keyboard, saved or not, ended.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_lengths.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "display/ports/shell.h"
#include "engine/commands/global_commands.h"
#include "engine/input/keyboard_macros.h"
#include "engine/core/mode_engine.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/main_file_handlers.h"
#include "files/save_thread.h"
#include "files/testing/new_test_drawing.h"
#include "files/testing/start_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/length_parse.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "shell/startup/program_state.h"
#include "shell/testing/reopened_drawing.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {
namespace {

using testing::TEngineHarness;
using testing::TStartedEngine;

// The keys a user types on the root menu for one line by typed values and the end of the drawing,
// in the notation of the event gate's macro text: Space starts a typed point (polar from the last
// point: distance, Enter, angle, Enter), Shift+F10 ends the chain and then turns to the menu's
// second page, Shift+F9 ends the drawing, and F5 answers yes to saving, or F1 and F5 discard it.
constexpr const char* kLineKeys = " 0$0$ 100$0$^S0^S0^S9^";

TEST(StartedEngine, TheMacroTextTypesTheKeysOfTheLine) {
  // The gate puts a hotkey in front of the text; the expansion skips it.
  const std::vector<std::int16_t> keys = ExpandKeyboardMacro(std::string("A") + kLineKeys + "F5");
  EXPECT_EQ(keys, (std::vector<std::int16_t>{32, '0', 13, '0', 13, 32, '1', '0', '0', 13, '0', 13, 349, 349, 348, 319}));
}

// A new name chosen in the start dialog makes a new drawing; ended with a save it is at rest under its name with the line, ended without one it leaves no file at
// all. Either way no work or in-use file is left.
TEST(StartedEngine, ANewDrawingIsDrawnAndEnded) {
  struct TCase {
    const char* what;
    const char* answer;
    bool saved;
  };
  const TCase cases[] = {{"saved", "F5", true}, {"discarded", "F1^F5", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStartedEngine h;
    ASSERT_TRUE(h.registered);
    h.script.answers = {h.Folder().Path("plan.vx6")};
    h.Start();
    ASSERT_TRUE(ModeEngine().drawingOpen);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
    EXPECT_EQ(h.script.shown.size(), 1u);
    const std::string work = GetStoreFileNameText(DrawingStore());
    double length = 0;
    ASSERT_TRUE(ParseLengthInput("100", CurrentLengthUnitSystem(), length));

    h.Type(std::string(kLineKeys) + c.answer);
    EXPECT_FALSE(h.Waiting()) << "the engine ended";
    EXPECT_FALSE(DrawingStore().FileOpen);
    EXPECT_FALSE(platform::FileExists(work));
    EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
    EXPECT_EQ(platform::FileExists(h.Folder().Path("plan.vx6")), c.saved);
    if (!c.saved) continue;
    const testing::TReopenedDrawing again = testing::ReopenDrawingFile(h.Folder().Path("plan.vx6"));
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.check, kCheckSound);
    ASSERT_EQ(again.entities.size(), 1u);
    const TEntityRecord& line = again.entities[0];
    EXPECT_EQ(line.type, TEntityType::line);
    EXPECT_FLOAT_EQ(line.pt1.x, 0);
    EXPECT_FLOAT_EQ(line.pt2.x, static_cast<float>(length));
    EXPECT_FLOAT_EQ(line.pt2.y, 0);
  }
}

// The next session, started with the saved drawing's name, opens it by copy without a dialog, adds to it and saves again: the drawing holds
// both lines, its backup the first session's one.
TEST(StartedEngine, ASavedDrawingOpensAgainAndKeepsItsBackup) {
  std::string saved;
  {
    TStartedEngine h;
    h.script.answers = {h.Folder().Path("plan.vx6")};
    h.Start();
    h.Type(std::string(kLineKeys) + "F5");
    saved = h.Folder().Read("plan.vx6");
  }
  ASSERT_FALSE(saved.empty());
  TStartedEngine h;
  h.Folder().Write("plan.vx6", saved);
  h.Start(h.Folder().Path("plan"));
  ASSERT_TRUE(ModeEngine().drawingOpen);
  EXPECT_TRUE(h.script.shown.empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_TRUE(platform::FileInUse(h.Folder().Path("plan.vx$")));
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx6")));
  h.Type(std::string(kLineKeys) + "F5");
  EXPECT_FALSE(h.Waiting());
  const testing::TReopenedDrawing now = testing::ReopenDrawingFile(h.Folder().Path("plan.vx6"));
  ASSERT_TRUE(now.opened);
  EXPECT_EQ(now.check, kCheckSound);
  EXPECT_EQ(now.entities.size(), 2u);
  const testing::TReopenedDrawing backup = testing::ReopenDrawingFile(h.Folder().Path("plan.BAK"));
  ASSERT_TRUE(backup.opened);
  EXPECT_EQ(backup.entities.size(), 1u);
}

// A drawing closed by a command brings the start choice back: the drawing chosen in the start
// dialog opens next, and the closed one is at rest as it was saved.
TEST(StartedEngine, AClosedDrawingBringsTheStartChoiceBack) {
  TStartedEngine h;
  h.script.answers = {h.Folder().Path("plan.vx6"), h.Folder().Path("next.vx6")};
  h.Start();
  ASSERT_EQ(SaveDrawingSync(), 0);
  // As a command's close runs it: the engine stops waiting for the menu's point, and the key that
  // answers that read goes nowhere.
  CloseDrawingPath();
  h.Start();
  ASSERT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(h.script.shown.size(), 2u);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_EQ(DrawingFileState().drawingPath.Str(), h.Folder().Path("next"));
  EXPECT_TRUE(platform::FileExists(h.Folder().Path("plan.vx6")));
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
}

// The layer field of the status window as the program's display brings it up to date.
class TProgramLayerStatus final : public testing::TPortFake<TDisplayShellPort> {
 public:
  void ShowLayerStatus(std::string_view name, std::int16_t colour) override { kv::ShowLayerStatus(name, colour); }
  void ShowCurrentLayerStatus() override { UpdateLayerStatus(); }
  void UpdateScaleStatus() override { Below().UpdateScaleStatus(); }
  void SetNavigationHint(std::int16_t direction) override { Below().SetNavigationHint(direction); }
  void ShowNavigationViewKind(std::int16_t kind, bool panesOn) override {
    Below().ShowNavigationViewKind(kind, panesOn);
  }
  void RegenerateDrawing() override { Below().RegenerateDrawing(); }
  TPlacementState PlacementState() override { return Below().PlacementState(); }
  void ClearPendingPlacement() override { Below().ClearPendingPlacement(); }
};

// "Otevřít" on a changed drawing answered "Ne": the drawing is ended unsaved without a box of any
// kind, its file at rest byte for byte as it was, and the drawing chosen next opens.
TEST(StartedEngine, OpeningAnotherDrawingWithoutSavingEndsTheChangedOneQuietly) {
  std::string saved;
  {
    TStartedEngine h;
    h.script.answers = {h.Folder().Path("plan.vx6")};
    h.Start();
    h.Type(std::string(kLineKeys) + "F5");
    saved = h.Folder().Read("plan.vx6");
  }
  ASSERT_FALSE(saved.empty());
  TStartedEngine h;
  h.Folder().Write("plan.vx6", saved);
  h.Folder().Write("next.vx6", saved);
  h.Start(h.Folder().Path("plan"));
  ASSERT_TRUE(ModeEngine().drawingOpen);
  // A second line changes the drawing; the chain is ended and the root waits.
  h.Type(" 0$10$ 100$10$^S0^");
  ASSERT_TRUE(h.Waiting());
  h.script.answers = {h.Folder().Path("next.vx6")};
  h.MessageBoxes().answer = platform::kIdNo;
  // The program's own reset after the end of a drawing, and its status window, whose layer field
  // the repaint of that reset brings up to date.
  TShellProgramState shellState;
  TProgramStatePort* stateBefore = InstallPort<TProgramStatePort>(&shellState);
  TState status(TStatusMetrics{});
  TProgramLayerStatus layerStatus;
  TMainFileHandlers handlers;
  TGateFileCommandKeys keys(h.Gate());
  h.Raw().Call([&] { handlers.OpenDrawing(keys); }).Then();
  h.Run();
  // Only the save question was asked.
  EXPECT_EQ(h.BoxTexts(), std::vector<std::string>{LoadResourceText(kSaveBeforeLoadText)});
  EXPECT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(DrawingFileState().drawingPath.Str(), h.Folder().Path("next"));
  EXPECT_EQ(h.Folder().Read("plan.vx6"), saved);
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
  InstallPort<TProgramStatePort>(stateBefore);
}

// Nobody chooses a drawing and the quit question is answered: the engine ends without one.
TEST(StartedEngine, TheEngineEndsWhenNoDrawingIsChosen) {
  TStartedEngine h;
  h.Start();
  EXPECT_FALSE(ModeEngine().drawingOpen);
  EXPECT_FALSE(h.Waiting());
  EXPECT_TRUE(h.Frames().empty());
  EXPECT_EQ(h.script.shown.size(), 1u);
}

// The save command commits on the save thread: the drawing is under its in-use name, held by this
// run, and no longer new; closing it unsaved keeps what the commit wrote.
TEST(FileLayerEngine, TheSaveCommandCommitsInTheBackground) {
  TEngineHarness h;
  CloseRecordStoreEx(DrawingStore(), true, false);
  TDrawingFilesPort* before = InstallDrawingFiles();
  ASSERT_TRUE(testing::OpenNewTestDrawing(h.Folder().Path("plan")));
  std::int16_t command = 578;
  h.Run(kGlobalCommandMode, &command);
  WaitForSaveThread();
  EXPECT_EQ(LastSaveResult(), 0);
  EXPECT_FALSE(IsNewDrawing());
  EXPECT_TRUE(platform::FileInUse(h.Folder().Path("plan.vx$")));
  CloseDrawingFiles();
  EXPECT_TRUE(platform::FileExists(h.Folder().Path("plan.vx6")));
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
  EXPECT_TRUE(h.MessageBoxes().boxes.empty());
  InstallPort<TDrawingFilesPort>(before);
}

}  // namespace
}  // namespace kv
