#include "shell/tool_windows/undo_state.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

// The bar's widgets as calls: "undo on", "redo off", "undo hint TEXT", ...
struct TRecordingUndoBar final : TUndoBarView {
  void EnableUndo(bool on) override { calls.push_back(on ? "undo on" : "undo off"); }
  void EnableRedo(bool on) override { calls.push_back(on ? "redo on" : "redo off"); }
  void ShowUndoHint(std::string_view oem) override { calls.push_back("undo hint " + std::string(oem)); }
  void ShowRedoHint(std::string_view oem) override { calls.push_back("redo hint " + std::string(oem)); }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

// The engine on a new drawing with its undo journals, and the bar installed as the journal's
// shell port.
class UndoBarState : public ::testing::Test {
 protected:
  UndoBarState() {
    journals = InitUndoJournals();
    ClearUndoJournals();
    InstallUndoShellPort(&state);
  }
  ~UndoBarState() override {
    InstallUndoShellPort(nullptr);
    CloseUndoJournals();
  }

  // One step that adds a line, labelled with the text of message `name`; with -1 the step's
  // records stand without a label, as a step whose label was never written.
  void Step(std::int16_t name) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, h.AddLine(h.layers[0], 1)));
    BeginUndoStep();
    JournalEntityCreated(r);
    if (name >= 0) {
      EndUndoStep(name);
    } else {
      UpdateUndoState();
    }
  }

  testing::TEngineHarness h;
  bool journals = false;
  TRecordingUndoBar bar;
  TUndoState state{bar, h.Gate()};
};

using Calls = std::vector<std::string>;

TEST_F(UndoBarState, FollowsTheJournalAndPassesOnlyChanges) {
  ASSERT_TRUE(journals);
  EXPECT_FALSE(state.UndoEnabled());
  EXPECT_FALSE(state.RedoEnabled());
  bar.Take();

  Step(Msg(3279));
  EXPECT_EQ(bar.Take(), (Calls{"undo on", "undo hint {6348}{6349}{3279}{6350}{6373}"}));
  // The same again: nothing changes on the bar.
  Step(Msg(3279));
  EXPECT_EQ(bar.Take(), Calls{});
  Step(-1);
  EXPECT_EQ(bar.Take(), Calls{"undo hint {6348}{6373}"});
  EXPECT_EQ(state.UndoHint(), "{6348}{6373}");
  EXPECT_EQ(state.RedoHint(), "");
}

TEST_F(UndoBarState, UndoingTheOnlyStepMovesItToRedo) {
  ASSERT_TRUE(journals);
  h.UseRealRootMenu();
  Step(Msg(3279));
  bar.Take();
  h.Raw().Call([this] { EXPECT_TRUE(state.ClickUndo()); }).Then();
  h.Run();
  EXPECT_EQ(h.GlobalCommands(), std::vector<std::int16_t>{kKeyCtrlZ});
  EXPECT_EQ(h.Layer(h.layers[0]).cnt, 0);
  EXPECT_EQ(bar.Take(), (Calls{"undo off", "redo on", "undo hint ", "redo hint {6365}{6366}{3279}{6367}{6374}"}));
  EXPECT_FALSE(state.UndoEnabled());
  EXPECT_TRUE(state.RedoEnabled());
}

TEST_F(UndoBarState, ClicksTypeCtrlZAndCtrlY) {
  h.Raw().Call([this] { EXPECT_TRUE(state.ClickUndo()); }).Then();
  h.Raw().Call([this] { EXPECT_TRUE(state.ClickRedo()); }).Then();
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{kKeyCtrlZ, kKeyCtrlY}));
}

}  // namespace
}  // namespace kv
