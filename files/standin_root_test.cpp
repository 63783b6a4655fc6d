#include "files/standin_root.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "engine/global_commands.h"
#include "engine/keyboard_macros.h"
#include "engine/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "files/drawing_files_port.h"
#include "files/save_thread.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/length_parse.h"
#include "shell/testing/reopened_drawing.h"

namespace kv {
namespace {

using testing::TEngineHarness;
using testing::TStoreFixture;

// The stores and page cache of a started engine, the swap folder the private one inside the test's
// folder, the file layer's saves installed, and no drawing open yet.
class StandInRootTest : public ::testing::Test {
 protected:
  StandInRootTest() : store_(kDefaultCachePages, false) { before_ = InstallDrawingFiles(); }
  ~StandInRootTest() override {
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(before_);
  }
  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  testing::FakeMessageBoxes& Boxes() { return store_.MessageBoxes(); }

  TStoreFixture store_;
  TDrawingFilesPort* before_ = nullptr;
};

// Where the new drawing goes: the argument's name when no drawing has it, else the first free name
// of the swap folder. It lives in its work file; nothing is written under a drawing's name, and a
// drawing closed before its first save leaves nothing behind.
TEST_F(StandInRootTest, MakesTheDrawingUnderAFreeNameOnly) {
  struct TCase {
    const char* what;
    std::string argument;             // in the test's folder; empty for none
    std::vector<std::string> before;  // files there already (in the test's folder)
    std::string expected;             // the drawing path, in the test's folder
  };
  const TCase cases[] = {
      {"no argument", "", {}, "state/kavrel/NOVY"},
      {"a new name without extension", "plan", {}, "plan"},
      {"a new name with the extension in capitals", "plan.VX6", {}, "plan"},
      {"an existing drawing", "plan.vx6", {"plan.vx6"}, "state/kavrel/NOVY"},
      {"the same name in other letters", "plan", {"PLAN.VX6"}, "state/kavrel/NOVY"},
      {"the drawing open elsewhere", "plan", {"plan.vx$"}, "state/kavrel/NOVY"},
      {"the swap folder's names taken", "", {"state/kavrel/NOVY.vx6", "state/kavrel/NOVY1.vx$"},
       "state/kavrel/NOVY2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TTempFolder folder("kv_standin");
    testing::TScopedEnv state("XDG_STATE_HOME", folder.Path("state"));
    const auto in = [&](const std::string& name) { return folder.Path(name); };
    (void)platform::PrivateFolder();  // the folder is made on first use
    for (const std::string& name : c.before) folder.Write(name, "keep");
    StandInFirstArgument() = c.argument.empty() ? "" : in(c.argument);

    ASSERT_TRUE(MakeStandInDrawing());
    EXPECT_EQ(DrawingFileState().drawingPath.Str(), in(c.expected));
    EXPECT_TRUE(IsNewDrawing());
    EXPECT_EQ(Sys().drawingName.Str(), c.expected.substr(c.expected.rfind('/') + 1));
    ASSERT_TRUE(DrawingStore().FileOpen);
    const std::string work = GetStoreFileNameText(DrawingStore());
    EXPECT_EQ(work, in("state/kavrel/" + Sys().drawingName.Str() + ".SWP"));
    EXPECT_EQ(DrawingState().layerCount, 1);
    EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), DrawingState().firstLayer));
    EXPECT_FALSE(IsNilAddress(DrawingState().scratchLayer));
    EXPECT_FALSE(SameAddress(DrawingState().scratchLayer, DrawingState().firstLayer));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    EXPECT_FALSE(platform::FileExists(in(c.expected + ".vx6")) && c.before.empty());

    CloseDrawingFiles();
    EXPECT_FALSE(DrawingStore().FileOpen);
    EXPECT_FALSE(platform::FileExists(work));
    for (const std::string& name : c.before) EXPECT_EQ(folder.Read(name), "keep") << name;
    EXPECT_FALSE(platform::FileExists(in(c.expected + ".vx6")));
    EXPECT_FALSE(platform::FileExists(in(c.expected + ".vx$")));
  }
  EXPECT_TRUE(Boxes().boxes.empty());
}

// A drawing that cannot be made is reported once, and nothing is left open or made.
TEST_F(StandInRootTest, ReportsADrawingThatCannotBeMade) {
  struct TCase {
    const char* what;
    std::string argument;  // in the test's folder
    std::string swapFolder;
    std::string named;  // the file the box names
  };
  const TCase cases[] = {
      {"the argument's folder is missing", "missing/plan", "", "missing/plan.vx6"},
      {"the swap folder is missing", "", "missing/", "missing/NOVY.vx6"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Boxes().boxes.clear();
    StandInFirstArgument() = c.argument.empty() ? "" : Path(c.argument);
    SetConfiguredPath(kPathSlotTemp, c.swapFolder.empty() ? "" : Path(c.swapFolder));

    EXPECT_FALSE(MakeStandInDrawing());
    EXPECT_FALSE(DrawingStore().FileOpen);
    EXPECT_FALSE(DrawingFileState().filesOpen);
    EXPECT_TRUE(Sys().drawingName.Empty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_NE(Boxes().boxes[0].text.find(Path(c.named)), std::string::npos) << Boxes().boxes[0].text;
  }
}

// ---- Through the engine ------------------------------------------------------------------------

// The keys a user types on the root menu for one line by typed values and the end of the drawing,
// in the notation of the event gate's macro text: Space starts a typed point (polar from the last
// point: distance, Enter, angle, Enter), Shift+F10 ends the chain and then turns to the menu's
// second page, Shift+F9 ends the drawing, and F5 answers yes to saving, or F1 and F5 discard it.
constexpr const char* kLineKeys = " 0$0$ 100$0$^S0^S0^S9^";

// The engine harness on the real root menu, with the stand-in no-drawing root and the file layer's
// drawing files: the harness's own drawing is closed and the engine starts without one.
class TStandInEngine : public TEngineHarness {
 public:
  // argument: a name in the harness's folder, empty for none; swapFolder likewise, empty for the
  // private folder.
  explicit TStandInEngine(const std::string& argument, const std::string& swapFolder = "") {
    CloseRecordStoreEx(DrawingStore(), true, false);
    if (!swapFolder.empty()) SetConfiguredPath(kPathSlotTemp, Folder().Path(swapFolder));
    UnregisterMode(kNoDrawingRoot);
    registered = RegisterStandInRootMode(argument.empty() ? "" : Folder().Path(argument));
    before_ = InstallDrawingFiles();
    ModeEngine().drawingOpen = false;
    UseRealRootMenu();
  }
  ~TStandInEngine() override {
    CloseDrawingFiles();
    InstallPort<TDrawingFilesPort>(before_);
  }

  // The text as the program's key option hands it to the gate, then the engine until it waits or
  // ends.
  void Type(const std::string& text) {
    Raw().Call([this, text] { Gate().PostMacroText(text); }).Then();
    Run();
  }

  bool registered = false;

 private:
  TDrawingFilesPort* before_ = nullptr;
};

TEST(StandInEngine, TheMacroTextTypesTheKeysOfTheLine) {
  // The gate puts a hotkey in front of the text; the expansion skips it.
  const std::vector<std::int16_t> keys = ExpandKeyboardMacro(std::string("A") + kLineKeys + "F5");
  EXPECT_EQ(keys, (std::vector<std::int16_t>{32, '0', 13, '0', 13, 32, '1', '0', '0', 13, '0', 13, 349, 349, 348, 319}));
}

// The drawing ended with a save is at rest under its name with the line; ended without one it
// leaves no file at all. Either way no work file is left.
TEST(StandInEngine, ALineDrawnByKeysIsInTheFileAfterTheEnd) {
  struct TCase {
    const char* what;
    const char* answer;
    bool saved;
  };
  const TCase cases[] = {{"saved", "F5", true}, {"discarded", "F1^F5", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStandInEngine h("plan");
    ASSERT_TRUE(h.registered);
    ASSERT_TRUE(ModeEngine().drawingOpen);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
    const std::string work = GetStoreFileNameText(DrawingStore());
    double length = 0;
    ASSERT_TRUE(ParseLengthInput("100", CurrentLengthUnitSystem(), length));

    h.Type(std::string(kLineKeys) + c.answer);
    EXPECT_FALSE(h.Waiting()) << "the engine ended";
    EXPECT_FALSE(DrawingStore().FileOpen);
    EXPECT_FALSE(platform::FileExists(work));
    EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
    EXPECT_EQ(platform::FileExists(h.Folder().Path("plan.vx6")), c.saved);
    EXPECT_TRUE(h.MessageBoxes().boxes.empty());
    if (!c.saved) continue;
    const testing::TReopenedDrawing again = testing::ReopenDrawingFile(h.Folder().Path("plan.vx6"));
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.check, kCheckSound);
    EXPECT_EQ(again.layers, 1);
    ASSERT_EQ(again.entities.size(), 1u);
    const TEntityRecord& line = again.entities[0];
    EXPECT_EQ(line.type, TEntityType::line);
    EXPECT_FLOAT_EQ(line.pt1.x, 0);
    EXPECT_FLOAT_EQ(line.pt2.x, static_cast<float>(length));
    EXPECT_FLOAT_EQ(line.pt2.y, 0);
  }
}

// A save in place while the drawing stays open puts it under its in-use name, held by this run;
// the end gives it back its resting name with the backup of nothing before it.
TEST(StandInEngine, ASaveInPlaceKeepsTheDrawingInUseUntilTheEnd) {
  TStandInEngine h("plan");
  ASSERT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(SaveDrawingSync(), 0);
  EXPECT_FALSE(IsNewDrawing());
  EXPECT_TRUE(platform::FileExists(h.Folder().Path("plan.vx$")));
  EXPECT_TRUE(platform::FileInUse(h.Folder().Path("plan.vx$")));
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx6")));
  h.Type(std::string(kLineKeys) + "F1^F5");
  EXPECT_FALSE(h.Waiting());
  // Discarding the line keeps what the save wrote.
  EXPECT_FALSE(platform::FileExists(h.Folder().Path("plan.vx$")));
  const testing::TReopenedDrawing again = testing::ReopenDrawingFile(h.Folder().Path("plan.vx6"));
  ASSERT_TRUE(again.opened);
  EXPECT_EQ(again.check, kCheckSound);
  EXPECT_TRUE(again.entities.empty());
}

// The save command commits on the save thread: the drawing is under its in-use name, held by this
// run, and no longer new; closing it unsaved keeps what the commit wrote.
TEST(FileLayerEngine, TheSaveCommandCommitsInTheBackground) {
  TEngineHarness h;
  CloseRecordStoreEx(DrawingStore(), true, false);
  TDrawingFilesPort* before = InstallDrawingFiles();
  StandInFirstArgument() = h.Folder().Path("plan");
  ASSERT_TRUE(MakeStandInDrawing());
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

// A drawing closed by a command brings the no-drawing root back, which makes the next drawing
// beside the first, never over it.
TEST(StandInEngine, AClosedDrawingIsFollowedByANewOne) {
  TStandInEngine h("plan");
  ASSERT_EQ(SaveDrawingSync(), 0);
  // As a command's close runs it: the engine stops waiting for the menu's point, and the key that
  // answers that read goes nowhere.
  CloseDrawingPath();
  ModeParameterPointer() = nullptr;
  h.Key(' ');
  h.Run();
  ASSERT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_EQ(DrawingFileState().drawingPath.Str(), h.Folder().Path("state/kavrel/NOVY"));
  EXPECT_TRUE(platform::FileExists(h.Folder().Path("plan.vx6")));
}

// Without a drawing to be had the no-drawing root leaves at once and the engine ends, after one
// box: it is never entered again and again.
TEST(StandInEngine, TheEngineEndsWhenNoDrawingCanBeMade) {
  TStandInEngine h("", "missing/");
  EXPECT_FALSE(ModeEngine().drawingOpen);
  EXPECT_FALSE(h.Waiting());
  EXPECT_TRUE(h.Frames().empty());
  EXPECT_EQ(h.MessageBoxes().boxes.size(), 1u);
  EXPECT_TRUE(h.program.calls.empty());
}

}  // namespace
}  // namespace kv
