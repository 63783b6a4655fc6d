#include "shell/standin_drawing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "engine/keyboard_macros.h"
#include "engine/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/length_parse.h"
#include "shell/testing/reopened_drawing.h"

namespace kv {
namespace {

using testing::TEngineHarness;
using testing::TStoreFixture;

// The stores and page cache of a started engine, a private folder inside the test's folder, and no
// drawing open yet.
class StandInDrawingTest : public ::testing::Test {
 protected:
  StandInDrawingTest() : store_(kDefaultCachePages, false) {}
  std::string Path(const std::string& name) const { return store_.Folder().Path(name); }
  std::string PrivatePath(const std::string& name) const { return Path("state/kavrel/" + name); }
  testing::FakeMessageBoxes& Boxes() { return store_.MessageBoxes(); }

  TStoreFixture store_;
};

// Where the new drawing goes: the argument's file when it is new, else the first free name of the
// private folder; a file that exists is never written.
TEST_F(StandInDrawingTest, MakesTheDrawingWhereNoFileIsWrittenOver) {
  struct TCase {
    const char* what;
    std::string argument;             // in the test's folder; empty for none
    std::vector<std::string> before;  // files there already (in the test's folder)
    std::string expected;             // the drawing's file, in the test's folder
    std::string name;                 // the drawing name
  };
  const TCase cases[] = {
      {"no argument", "", {}, "state/kavrel/NOVY.vx6", "NOVY"},
      {"a new name without extension", "plan", {}, "plan.vx6", "plan"},
      {"a new name with the extension in capitals", "plan.VX6", {}, "plan.vx6", "plan"},
      {"an existing drawing", "plan.vx6", {"plan.vx6"}, "state/kavrel/NOVY.vx6", "NOVY"},
      {"the same name in other letters", "plan", {"PLAN.VX6"}, "state/kavrel/NOVY.vx6", "NOVY"},
      {"the private name taken", "", {"state/kavrel/NOVY.vx6", "state/kavrel/NOVY1.vx6"},
       "state/kavrel/NOVY2.vx6", "NOVY2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TTempFolder folder("kv_standin");
    testing::TScopedEnv state("XDG_STATE_HOME", folder.Path("state"));
    const auto in = [&](const std::string& name) { return folder.Path(name); };
    (void)platform::PrivateFolder();  // the folder is made on first use
    for (const std::string& name : c.before) folder.Write(name, "keep");
    StandInDrawing().firstArgument = c.argument.empty() ? "" : in(c.argument);

    ASSERT_TRUE(MakeStandInDrawing());
    EXPECT_EQ(StandInDrawing().fileName.Str(), in(c.expected));
    EXPECT_EQ(Sys().drawingName.Str(), c.name);
    ASSERT_TRUE(DrawingStore().FileOpen);
    EXPECT_EQ(DrawingState().layerCount, 1);
    EXPECT_TRUE(SameAddress(DrawingSettings().CurrentLayer(), DrawingState().firstLayer));
    EXPECT_FALSE(IsNilAddress(DrawingState().scratchLayer));
    EXPECT_FALSE(SameAddress(DrawingState().scratchLayer, DrawingState().firstLayer));
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    for (const std::string& name : c.before) EXPECT_EQ(folder.Read(name), "keep") << name;

    // Closed before any save, the file is the empty drawing it was made as.
    CloseStandInDrawing();
    EXPECT_TRUE(StandInDrawing().fileName.Empty());
    const testing::TReopenedDrawing again = testing::ReopenDrawingFile(in(c.expected));
    EXPECT_TRUE(again.opened);
    EXPECT_EQ(again.version, kPlainDrawingVersion);
    EXPECT_EQ(again.check, kCheckSound);
    EXPECT_EQ(again.layers, 1);
    EXPECT_TRUE(again.entities.empty());
    Boxes().boxes.clear();
  }
  EXPECT_TRUE(Boxes().boxes.empty());
}

// A drawing that cannot be made is reported once, and nothing is left open or made.
TEST_F(StandInDrawingTest, ReportsADrawingThatCannotBeMade) {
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
    StandInDrawing().firstArgument = c.argument.empty() ? "" : Path(c.argument);
    SetConfiguredPath(kPathSlotTemp, c.swapFolder.empty() ? "" : Path(c.swapFolder));

    EXPECT_FALSE(MakeStandInDrawing());
    EXPECT_FALSE(DrawingStore().FileOpen);
    EXPECT_TRUE(StandInDrawing().fileName.Empty());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_NE(Boxes().boxes[0].text.find(Path(c.named)), std::string::npos) << Boxes().boxes[0].text;
    EXPECT_FALSE(platform::FileExists(PrivatePath("NOVY.vx6")));
  }
}

// The file holds what was saved; closing without a save drops what came after it.
TEST_F(StandInDrawingTest, TheFileHoldsTheLastSave) {
  TStandInDrawingFiles files;
  ASSERT_TRUE(MakeStandInDrawing());
  const std::string fileName = StandInDrawing().fileName.Str();
  const auto addLine = [](float x) {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {x, 0, 0};
    line.pt2 = {x + 10, 5, 0};
    return AddEntity(line, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  };
  ASSERT_TRUE(addLine(1));
  EXPECT_EQ(files.SaveDrawingOnClose(), 0);
  ASSERT_TRUE(addLine(2));
  files.CloseDrawingFiles();
  EXPECT_FALSE(DrawingStore().FileOpen);
  EXPECT_EQ(files.SaveDrawingOnClose(), 0) << "nothing open, nothing to save";

  const testing::TReopenedDrawing again = testing::ReopenDrawingFile(fileName);
  ASSERT_TRUE(again.opened);
  EXPECT_EQ(again.check, kCheckSound);
  ASSERT_EQ(again.entities.size(), 1u);
  EXPECT_EQ(again.entities[0].pt1.x, 1.0f);
}

// ---- Through the engine ------------------------------------------------------------------------

// The keys a user types on the root menu for one line by typed values and the end of the drawing,
// in the notation of the event gate's macro text: Space starts a typed point (polar from the last
// point: distance, Enter, angle, Enter), Shift+F10 ends the chain and then turns to the menu's
// second page, Shift+F9 ends the drawing, and F5 answers yes to saving, or F1 and F5 discard it.
constexpr const char* kStandInLineKeys = " 0$0$ 100$0$^S0^S0^S9^";

// The engine harness on the real root menu, with the stand-ins in place of the no-drawing root and
// the drawing files: the harness's own drawing is closed and the engine starts without one.
class TStandInEngine : public TEngineHarness {
 public:
  // argument: a name in the harness's folder, empty for none; swapFolder likewise, empty for the
  // private folder.
  explicit TStandInEngine(const std::string& argument, const std::string& swapFolder = "") {
    CloseRecordStoreEx(DrawingStore(), true, false);
    if (!swapFolder.empty()) SetConfiguredPath(kPathSlotTemp, Folder().Path(swapFolder));
    UnregisterMode(kNoDrawingRoot);
    registered = RegisterStandInDrawingModes(argument.empty() ? "" : Folder().Path(argument));
    before_ = InstallStandInDrawingFiles();
    ModeEngine().drawingOpen = false;
    UseRealRootMenu();
  }
  ~TStandInEngine() override { InstallPort<TDrawingFilesPort>(before_); }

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
  const std::vector<std::int16_t> keys = ExpandKeyboardMacro(std::string("A") + kStandInLineKeys + "F5");
  EXPECT_EQ(keys, (std::vector<std::int16_t>{32, '0', 13, '0', 13, 32, '1', '0', '0', 13, '0', 13, 349, 349, 348, 319}));
}

TEST(StandInEngine, ALineDrawnByKeysIsInTheFileAfterTheEnd) {
  struct TCase {
    const char* what;
    const char* argument;
    const char* answer;
    std::size_t lines;
  };
  const TCase cases[] = {{"saved", "plan", "F5", 1}, {"discarded", "", "F1^F5", 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TStandInEngine h(c.argument);
    ASSERT_TRUE(h.registered);
    ASSERT_TRUE(ModeEngine().drawingOpen);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
    const std::string fileName = StandInDrawing().fileName.Str();
    EXPECT_EQ(fileName, *c.argument ? h.Folder().Path("plan.vx6") : h.Folder().Path("state/kavrel/NOVY.vx6"));
    double length = 0;
    ASSERT_TRUE(ParseLengthInput("100", CurrentLengthUnitSystem(), length));

    h.Type(std::string(kStandInLineKeys) + c.answer);
    EXPECT_FALSE(h.Waiting()) << "the engine ended";
    EXPECT_FALSE(DrawingStore().FileOpen);
    const testing::TReopenedDrawing again = testing::ReopenDrawingFile(fileName);
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.check, kCheckSound);
    EXPECT_EQ(again.layers, 1);
    ASSERT_EQ(again.entities.size(), c.lines);
    if (c.lines == 1) {
      const TEntityRecord& line = again.entities[0];
      EXPECT_EQ(line.type, TEntityType::line);
      EXPECT_FLOAT_EQ(line.pt1.x, 0);
      EXPECT_FLOAT_EQ(line.pt1.y, 0);
      EXPECT_FLOAT_EQ(line.pt2.x, static_cast<float>(length));
      EXPECT_FLOAT_EQ(line.pt2.y, 0);
    }
    EXPECT_TRUE(h.MessageBoxes().boxes.empty());
  }
}

// A drawing closed by a command brings the no-drawing root back, which makes the next drawing beside
// the first, never over it.
TEST(StandInEngine, AClosedDrawingIsFollowedByANewOne) {
  TStandInEngine h("plan");
  const std::string first = StandInDrawing().fileName.Str();
  // As a command's close runs it: the engine stops waiting for the menu's point, and the key that
  // answers that read goes nowhere.
  CloseDrawingPath();
  ModeParameterPointer() = nullptr;
  h.Key(' ');
  h.Run();
  ASSERT_TRUE(ModeEngine().drawingOpen);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));
  EXPECT_EQ(StandInDrawing().fileName.Str(), h.Folder().Path("state/kavrel/NOVY.vx6"));
  CloseStandInDrawing();
  const testing::TReopenedDrawing again = testing::ReopenDrawingFile(first);
  EXPECT_TRUE(again.opened);
  EXPECT_EQ(again.check, kCheckSound);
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
