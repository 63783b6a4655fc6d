#include "automation/objects/application_object.h"

#include <gtest/gtest.h>

#include <optional>

#include "automation/automation_services.h"
#include "automation/server/conn_info.h"
#include "automation/server/member_table.h"
#include "automation/server/object_table.h"
#include "automation/testing/recording_host.h"
#include "database/drawing/view_state.h"
#include "engine/commands/line_drawing.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

// The value of a slot when it holds a T; nothing for an empty slot or another type.
template <class T>
std::optional<T> Slot(const std::vector<TAutoValue>& slots, std::size_t i) {
  if (i >= slots.size() || !std::holds_alternative<T>(slots[i])) return std::nullopt;
  return std::get<T>(slots[i]);
}
using Short = std::optional<std::int16_t>;
using Flag = std::optional<bool>;

class ApplicationObject : public ::testing::Test {
 protected:
  ApplicationObject() {
    InstallAutomationServices();
    app = CreateAutomationObject("KvApplication");
  }
  ~ApplicationObject() override { ClearAutomationObjects(); }
  std::vector<TAutoValue> Call(std::string_view member, std::vector<TAutoValue> args = {}) {
    const TMemberDecl* decl = FindAutomationMember("IKvApplication", member);
    EXPECT_NE(decl, nullptr) << member;
    if (!decl) return {};
    args.resize(decl->params.size());
    TAutoCall call{":1.7", std::move(args)};
    InvokeAutomationMember(*app, *decl, call);
    return call.args;
  }
  std::vector<std::int16_t> QueuedKeys(int count) {
    std::vector<std::int16_t> keys;
    for (const TInputEvent& e : h.ReadEvents(count, 1)) keys.push_back(e.key);
    return keys;
  }
  testing::TEngineHarness h;
  testing::TRecordingHost host;
  std::shared_ptr<TAutoObject> app;
};

// The interactive members only note the client's choices and queue the program keys; the modes
// they start read the choices from the connection record.
TEST_F(ApplicationObject, InteractiveMembersNoteTheChoicesAndQueueTheirKeys) {
  Call("ActivateSelectMenu", {true});
  EXPECT_TRUE(ComConnInfo().SelectWithContinue);
  Call("ActivateViewDirecMenu", {std::int16_t{3}, std::int16_t{2}});
  EXPECT_EQ(ComConnInfo().ViewDirecColour, 3);
  EXPECT_EQ(ComConnInfo().ViewDirecInputMode, 2);
  Call("ActivateIdentMenu");
  EXPECT_EQ(QueuedKeys(3), (std::vector<std::int16_t>{8132, 8135, 579}));
  Call("ActivateSelectMenu", {false});
  EXPECT_FALSE(ComConnInfo().SelectWithContinue);
  EXPECT_EQ(QueuedKeys(1), (std::vector<std::int16_t>{8132}));
  // QuitMenu queues what Ctrl+C typed gives.
  Call("QuitMenu");
  h.Gate().PushChar(kAbortChar);
  const std::vector<std::int16_t> both = QueuedKeys(2);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_NE(both[0], 0);
  EXPECT_EQ(both[0], both[1]);
}

// Quit notes the client's save choice and that the client ends the program, and asks the window to
// close: the close query then answers from the record without asking the user.
TEST_F(ApplicationObject, QuitNotesTheChoiceAndClosesTheWindow) {
  for (bool save : {true, false}) {
    ComConnInfo() = TComConnInfo{};
    host.calls.clear();
    Call("Quit", {save});
    EXPECT_EQ(ComConnInfo().SaveOnQuit, save);
    EXPECT_TRUE(ComConnInfo().QuitByClient);
    EXPECT_TRUE(ComConnInfo().notInteractive);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close"}));
  }
}

// A program started by the client ends when the client's last object goes, without a save; a
// client that asked for the end with a save before it went keeps that save.
TEST_F(ApplicationObject, ALeavingClientKeepsTheSaveItAskedFor) {
  int closes = 0;
  EndWhenLastObjectGoes([&closes] { ++closes; });
  for (bool quitFirst : {false, true}) {
    ComConnInfo() = TComConnInfo{};
    ComConnInfo().SaveOnQuit = true;
    ExportAutomationObject(app, ":1.7");
    if (quitFirst) Call("Quit", {true});
    ReleaseAutomationOwner(":1.7");
    EXPECT_TRUE(ComConnInfo().QuitByClient);
    EXPECT_EQ(ComConnInfo().SaveOnQuit, quitFirst);
  }
  EXPECT_EQ(closes, 2);
  SetLastObjectReleased({});
}

TEST_F(ApplicationObject, DisableClearsThePickKeysUntilEnable) {
  Call("Disable");
  EXPECT_FALSE(PickKeysEnabled());
  EXPECT_FALSE(host.enabled);
  Call("Enable");
  EXPECT_TRUE(PickKeysEnabled());
  EXPECT_TRUE(host.enabled);
}

TEST_F(ApplicationObject, WindowMembersActOnTheWindowOnlyWhereTheyMay) {
  const std::vector<TAutoValue> box = {std::int16_t{1}, std::int16_t{2}, std::int16_t{300}, std::int16_t{400}};
  host.state = kWindowMaximised;
  Call("Set_MainWindowSize", box);
  EXPECT_EQ(host.box.height, 600) << "a maximised window keeps its size";
  host.state = kWindowNormal;
  Call("Set_MainWindowSize", box);
  const std::vector<TAutoValue> size = Call("Get_MainWindowSize");
  EXPECT_EQ(Slot<std::int16_t>(size, 0), Short(1));
  EXPECT_EQ(Slot<std::int16_t>(size, 1), Short(2));
  EXPECT_EQ(Slot<std::int16_t>(size, 2), Short(300));
  EXPECT_EQ(Slot<std::int16_t>(size, 3), Short(400));
  for (std::int16_t bad : {0, 4}) Call("Set_MainWindowState", {bad});
  Call("Set_MainWindowState", {std::int16_t{2}});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"box", "state 2"}));
  EXPECT_EQ(Slot<std::int16_t>(Call("Get_MainWindowState"), 0), Short(2));

  // Tool windows by number; another number does nothing (the out-parameter keeps its empty value).
  Call("ToggleToolbar", {std::int16_t{6}});
  EXPECT_TRUE(host.toolWindows["KVDBContextIcons"]);
  EXPECT_EQ(host.calls.back(), "click KVDBContextIcons");
  Call("Set_ToolbarState", {std::int16_t{2}, false});
  EXPECT_FALSE(host.toolWindows["KVDBNav"]);
  EXPECT_EQ(Slot<bool>(Call("Get_ToolbarState", {std::int16_t{6}}), 1), Flag(true));
  EXPECT_EQ(Slot<bool>(Call("Get_ToolbarState", {std::int16_t{8}}), 1), Flag(false));
  Call("ToggleToolbar", {std::int16_t{0}});
  EXPECT_EQ(host.calls.back(), "click KVDBContextIcons");

  // Icon bars by caption without case; with equal captions every item acts, the last one answers.
  host.iconBars = {{"Kresleni", false}, {"Steny", true}, {"KRESLENI", true}};
  std::vector<TAutoValue> state = Call("Get_IconbarState", {std::string("kresleni")});
  EXPECT_EQ(Slot<bool>(state, 1), Flag(true));
  EXPECT_EQ(Slot<bool>(state, 2), Flag(true));
  state = Call("Get_IconbarState", {std::string("Okna")});
  EXPECT_EQ(Slot<bool>(state, 1), Flag(false));
  EXPECT_EQ(Slot<bool>(state, 2), Flag(false));
  EXPECT_EQ(Slot<bool>(Call("Set_IconbarState", {std::string("Kresleni"), true}), 2), Flag(true));
  EXPECT_TRUE(host.iconBars[0].second && host.iconBars[2].second);
  Call("ToggleIconbar", {std::string("steny")});
  EXPECT_FALSE(host.iconBars[1].second);
  EXPECT_EQ(Slot<bool>(Call("Set_IconbarState", {std::string("Okna"), true}), 2), Flag(false));
}

TEST_F(ApplicationObject, TextsHighlightAndDrawingName) {
  Call("Set_DialogLineText", {std::string(300, 'x')});
  ASSERT_FALSE(h.InputLines().empty());
  EXPECT_EQ(h.InputLines().back(), std::string(255, 'x'));
  Call("Set_InfoLineText", {std::string("Hotovo")});
  EXPECT_EQ(h.InfoTexts().back(), "Hotovo");
  Call("Set_HighlightProps", {std::int16_t{2}, std::int16_t{12}});
  const std::vector<TAutoValue> props = Call("Get_HighlightProps");
  EXPECT_EQ(Slot<std::int16_t>(props, 0), Short(2));
  EXPECT_EQ(Slot<std::int16_t>(props, 1), Short(12));
  EXPECT_EQ(Slot<std::int32_t>(Call("Get_WindowHandle"), 0), std::optional<std::int32_t>(4711));
}

// The drawing's Redraw only queues a key: "u" to rebuild the display list in use, else Esc; its save
// answers whether the save thread took the drawing.
TEST_F(ApplicationObject, TheDrawingsRedrawQueuesAKeyAndItsSaveAnswersTheStart) {
  auto drawing = CreateAutomationObject("KvDrawing");
  const auto call = [&](std::string_view member, std::vector<TAutoValue> args) {
    const TMemberDecl* decl = FindAutomationMember("IKvDrawing", member);
    args.resize(decl->params.size());
    TAutoCall c{":1.7", std::move(args)};
    InvokeAutomationMember(*drawing, *decl, c);
    return c.args;
  };
  h.Gate().PushChar(117);
  h.Gate().PushChar(27);
  const std::vector<std::int16_t> expected = QueuedKeys(2);
  Sys().displayListMode = 2;
  call("Redraw", {true});
  call("Redraw", {false});
  Sys().displayListMode = 1;
  call("Redraw", {true});
  EXPECT_EQ(QueuedKeys(3), (std::vector<std::int16_t>{expected[0], expected[1], expected[1]}));
  for (const auto& [started, code] : {std::pair{0, 0}, std::pair{1159, 1}, std::pair{1158, 1}}) {
    h.files.startSaveCode = started;
    EXPECT_EQ(Slot<std::int16_t>(call("save", {}), 0), Short(code)) << started;
  }
  DrawingFileState().drawingPath = TShortString("/plans/HOUSE");
  EXPECT_EQ(Slot<std::string>(Call("Get_ActiveDrawingName"), 0), std::optional<std::string>("/plans/HOUSE.VX6"));
}

}  // namespace
}  // namespace kv
