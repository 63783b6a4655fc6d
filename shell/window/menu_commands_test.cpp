/*
 * Checks what a main-menu message does from its number to the mode that finally runs. One fixture
 * drives RunMenuCommand against a bare gate and compares the recorded key codes, status messages
 * and warnings. Plain tests compare the command and shortcut tables with each other and with the
 * modes their keys lead to. The last fixture sends the same messages through a whole engine with
 * fake modes, to see which commands are cancelled, started or left waiting. The fixtures share
 * global state such as the event queue, the TRV flag and the line-chain flag, so each test sets
 * what it relies on before it runs a message.
 */
#include "shell/window/menu_commands.h"

#include "foundation/testing/port_fake.h"
#include "shell/ports/dxf.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/testing/fake_ports.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_conversion.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_engine.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/desktop/event_source.h"
#include "platform/desktop/event_source_headless.h"

namespace kv {
namespace {

namespace pf = platform;

class RecordingHost final : public TMainMenuHost {
 public:
  void ShowWarning(int code) override { warnings.push_back(code); }
  std::vector<int> warnings;
};

// The program's keys, with the key menu's freeze and every code that reaches the event queue noted
// in the order they happen: "freeze 349 3 315 resume".
class TracedGateKeys final : public TMenuKeyTarget {
 public:
  // The gate is borrowed: it must outlive this object, which Run guarantees by making a new one
  // for each message and dropping it on return.
  explicit TracedGateKeys(TEventGate& gate) : real_(gate) {}
  void KeyMenuUpdate(int kind) override {
    real_.KeyMenuUpdate(kind);
    // The call is forwarded before it is noted, and a kind other than the two named ones shows up
    // as "update", so an unexpected refresh breaks the trace comparison.
    Note(kind == kKeyMenuUpdatesOff ? "freeze" : kind == kKeyMenuUpdatesResume ? "resume" : "update");
  }
  // The queue is emptied right after each push, so a code lands in the trace between the freeze
  // and the resume that surround it, not at the end of the run.
  bool PushVirtualKey(int virtualKey, unsigned shiftFlags) override {
    const bool pushed = real_.PushVirtualKey(virtualKey, shiftFlags);
    TakeQueued();
    return pushed;
  }
  void PushKeyCode(std::int16_t code) override {
    real_.PushKeyCode(code);
    TakeQueued();
  }
  std::string trace;

 private:
  void Note(const std::string& what) { trace += (trace.empty() ? "" : " ") + what; }
  // Removes everything from the shared queue, but notes only key events; events of other classes
  // are dropped. The trace therefore shows the codes that came out of the queue, not the ones that
  // were asked for, and a push that queues nothing leaves no mark.
  void TakeQueued() {
    TEventRecord r;
    while (DequeueEvent(*SharedEventQueue(), r))
      if (r.eventClass == kEventClassKey) Note(std::to_string(r.data.key.key));
  }
  TGateMenuKeys real_;
};

// The gate on a headless source; a command runs as the main window's message handler does, inside
// the input wait of the mode engine.
class MenuCommandGate : public ::testing::Test {
 protected:
  MenuCommandGate() {
    // Message texts are replaced by their number in braces, so a test can expect "{2177}" whatever
    // the text table says.
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    // The TRV guard refuses to switch when no drawing is open, so the tests start with one open.
    ModeEngine().drawingOpen = true;
  }
  ~MenuCommandGate() override { FreeSharedEventQueue(); }

  // Hands the command to the source as a call and lets the gate's wait execute it. The lambda
  // holds keys by reference, so it has to run before Run returns. The trace covers this one
  // message, while host.warnings and status.calls keep growing until a test clears them.
  std::string Run(int message) {
    TracedGateKeys keys(gate);
    source.Call([&] { result = RunMenuCommand(message, keys, host); }).Then();
    gate.WaitForQueuedEvents(true);
    return keys.trace;
  }
  // Picks the status calls that begin with "info " and cuts off those five characters, so that
  // other status traffic does not disturb the comparison.
  std::vector<std::string> Infos() const {
    std::vector<std::string> out;
    for (const std::string& c : status.calls)
      if (c.rfind("info ", 0) == 0) out.push_back(c.substr(5));
    return out;
  }

  // Members are built in this order and destroyed in reverse: the fresh context comes before
  // everything that may use it and goes last, and the gate goes before the source attached to it.
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;  // over the status: the info line exists
  testing::FakeLayerStatus layerStatus;
  pf::THeadlessEventSource source;
  TEventGate gate;
  RecordingHost host;
  // Starts at -1, which no test expects, so a first message that never ran cannot pass for one
  // that returned 0.
  int result = -1;
};

// The program key codes of the root menu's keys.
constexpr int F1 = 315, F2 = 316, F3 = 317, F4 = 318, F5 = 319, F6 = 320, F7 = 321, F8 = 322, F9 = 323, F10 = 324;
constexpr int S1 = 340, S2 = 341, S3 = 342, S4 = 343, S5 = 344, S6 = 345, S7 = 346, S8 = 347, S9 = 348, S10 = 349;

// Builds the trace of an item that leaves the running command first: codes 349 and 3 always come
// before its own keys. Sequence({S5, S6}) gives "freeze 349 3 344 345 resume".
std::string Sequence(std::initializer_list<int> keys) {
  std::string s = "freeze 349 3";
  for (int k : keys) s += " " + std::to_string(k);
  return s + " resume";
}

// "Do SFM souboru" runs the facility-management export under the frozen menu, then Ctrl+C.
TEST_F(MenuCommandGate, TheFacilityExportRunsAtOnce) {
  // RunMenuCommand is not handed this port, so the fake has to exist before Run is called. The
  // other overrides return false and record nothing.
  class TExports final : public testing::TPortFake<TExchangeMenuPort> {
   public:
    bool ExportFacilityData() override {
      // Reads the menu state during the export itself, which proves that the export runs between
      // the freeze and the resume. The trace alone could not show that.
      runs.push_back(KeyMenuState().updates ? "running menu" : "frozen menu");
      return true;
    }
    bool ExportMeeting2D() override { return false; }
    bool ExportMeeting3D() override { return false; }
    bool StartViewer(const std::string&) override { return false; }
    bool IsMeetingViewerRegistered() override { return false; }
    std::vector<std::string> runs;
  } exports;
  // Code 3 is pushed without the 349 that opens a Sequence.
  EXPECT_EQ(Run(kFacilityExportMessage), "freeze 3 resume");
  EXPECT_EQ(exports.runs, std::vector<std::string>{"frozen menu"});
}

// Runs each message once under conditions in which no guard has to act, so a difference in the
// trace points at the item's own key list.
TEST_F(MenuCommandGate, EveryCommandPushesItsCodes) {
  // What reaches the key queue, by message, with the TRV mode already as each guard wants it.
  const std::map<int, std::string> expected = {
      {10, Sequence({S10, S1})},       {11, Sequence({S1})},           {12, Sequence({S10, S2})},
      {13, Sequence({S10, F7})},       {14, Sequence({F1})},           {15, Sequence({S6})},
      {16, Sequence({S10, F4})},       {17, Sequence({S10, F8})},      {18, Sequence({S5, S6})},
      {19, Sequence({S5})},            {20, Sequence({S4})},           {21, Sequence({S10, F6, F5})},
      {22, Sequence({S10, F6})},       {23, Sequence({S10, F5})},      {24, Sequence({S8, S10, F1})},
      {25, Sequence({S8, S10, F6})},   {26, Sequence({S8, S10, F2})},  {27, Sequence({S8, S10, F4})},
      {28, Sequence({S8, S10, F3})},   {29, Sequence({S8, S10, S1})},  {30, Sequence({S8, S10, F7})},
      {31, Sequence({S8, S10, F8})},   {32, Sequence({S8, S10, F9})},  {33, Sequence({S8, S10, F10})},
      {34, Sequence({S8, S10, S2})},   {35, Sequence({S8, S10, S4})},  {36, Sequence({S8, S10, S5})},
      {37, Sequence({S8, S10, S6})},   {38, Sequence({S8, S10, S7})},  {39, Sequence({S10, F9})},
      {40, Sequence({S3})},            {41, Sequence({F9})},           {42, Sequence({F7})},
      {43, Sequence({F2})},            {44, Sequence({F3})},           {45, Sequence({F4})},
      {46, Sequence({F5})},            {47, Sequence({F6})},           {48, Sequence({F10})},
      {49, Sequence({F8})},            {50, Sequence({S2})},           {51, Sequence({S8, F7})},
      {52, Sequence({S8, F1})},        {53, Sequence({S8, F2})},       {54, Sequence({S8, F3})},
      {55, Sequence({S8, F4})},        {56, Sequence({S8, F5})},       {57, Sequence({S8, F6})},
      {58, Sequence({S8, F8})},        {59, Sequence({S8, F9})},       {60, Sequence({S3, F1})},
      {61, Sequence({S3, F2})},        {62, Sequence({S3, F3})},       {63, Sequence({S3, F5})},
      {64, Sequence({S3, F6})},        {65, Sequence({S3, F7})},       {66, Sequence({S3, F8})},
      {67, Sequence({S3, F9})},        {68, Sequence({S3, F10})},      {69, Sequence({F9})},
      {70, Sequence({S3, S2})},        {71, Sequence({S3, S3})},       {72, Sequence({S3, S9})},
      {73, Sequence({S10, F1})},       {74, Sequence({S10, S8})},      {75, Sequence({S10, S8, F1})},
      {76, Sequence({S10, F3})},       {77, "2"},                      {78, "280"},
      {79, "387"},                     {80, "388"},                    {81, "389"},
      {82, "390"},                     {83, "384"},                    {84, "386"},
      {85, Sequence({S8, S9})},        {86, Sequence({S8, S5})},       {87, Sequence({S8, S6})},
      {88, Sequence({S7})},            {89, Sequence({S10, S3})},      {90, Sequence({S10, F10})},
      {91, Sequence({S8, S3})},        {92, Sequence({S10, S6, F10})}, {93, Sequence({S9})},
      {94, Sequence({S10, S6, F8, F2, F10})}, {95, Sequence({S8, F2, F10})}, {96, Sequence({S10, S5})},
      {97, Sequence({S10, S6, F7})},   {98, Sequence({S10, S6, F8})},  {99, Sequence({S10, S6, F5})},
      {100, Sequence({S10, S6, F4})},  {101, ""},                      {102, "freeze 3 resume"},
      {103, Sequence({S8, S10, F2, F8})}, {104, "9006"},
  };
  // Messages 10 to 104 make 95 entries. A map silently drops a repeated key, so this count catches
  // both a forgotten message and one listed twice.
  ASSERT_EQ(expected.size(), std::size_t(kLastMenuCommand - kFirstMenuCommand + 1));
  for (const auto& [message, trace] : expected) {
    // Messages 60 to 72 want the TRV mode on, while 40 and 41 want it off. Setting it beforehand
    // keeps the guard from switching, which would add an info text and fail the check after the
    // loop.
    SetGroupedDoubleLines(message >= 60 && message <= 72);
    EXPECT_EQ(Run(message), trace) << "message " << message;
    // Message 40 is the one command that returns 1 when it has run; the others return 0.
    EXPECT_EQ(result, message == 40 ? 1 : 0) << "message " << message;
    // A sequence leaves the menu updating again; a view key never stopped it.
    EXPECT_TRUE(KeyMenuState().updates) << "message " << message;
  }
  // Both lists have been collecting over the whole loop, so one check here covers all the
  // messages.
  EXPECT_TRUE(host.warnings.empty());
  EXPECT_TRUE(Infos().empty());
}

TEST_F(MenuCommandGate, MessagesOutsideTheTableDoNothing) {
  // 9 and 105 lie just outside the table's range. 1024 + 14 makes sure that a larger number is not
  // cut down to message 14, which would push keys.
  for (int message : {0, 9, 105, 2, 1024 + 14}) {
    EXPECT_EQ(Run(message), "") << message;
    EXPECT_EQ(result, 0);
  }
}

// The rule behind the cases: a guarded item runs at once if the TRV flag already has the value it
// wants, even while a line chain is open. Otherwise the flag is switched, with info 2170 for off
// or 2171 for on, provided the chain is idle and a drawing is open. If either condition fails,
// info 2177 and a warning appear and no key is pushed. For message 60 with the flag off and the
// chain idle, the flag goes on and "freeze 349 3 342 315 resume" follows.
TEST_F(MenuCommandGate, TrvGuardSwitchesOrRefuses) {
  const struct {
    int message;
    bool trvBefore;
    bool idle;
    bool drawingOpen;
    std::string trace;  // empty: refused
    bool trvAfter;
    std::vector<std::string> infos;
  } cases[] = {
      {40, true, true, true, Sequence({S3}), false, {"{2170}"}},
      {40, true, false, true, "", true, {"{2177}"}},
      {40, false, false, true, Sequence({S3}), false, {}},  // already off: nothing to switch
      {41, true, true, true, Sequence({F9}), false, {"{2170}"}},
      {41, true, false, true, "", true, {"{2177}"}},
      {60, false, true, true, Sequence({S3, F1}), true, {"{2171}"}},
      {63, false, false, true, "", false, {"{2177}"}},
      {63, true, false, true, Sequence({S3, F5}), true, {}},
      {69, false, true, true, Sequence({F9}), true, {"{2171}"}},
      {71, false, false, true, "", false, {"{2177}"}},  // disabled in the menu, still guarded
      {72, false, true, true, Sequence({S3, S9}), true, {"{2171}"}},
      {60, false, true, false, "", false, {"{2177}"}},  // no drawing, no view state to change
      {14, true, false, true, Sequence({F1}), true, {}},  // unguarded
      {103, false, false, true, Sequence({S8, S10, F2, F8}), false, {}},
  };
  for (const auto& c : cases) {
    SetGroupedDoubleLines(c.trvBefore);
    LineChainIdle() = c.idle ? 1 : 0;
    ModeEngine().drawingOpen = c.drawingOpen;
    // The recorders keep their entries from case to case, so they are emptied to let each
    // comparison see only its own run.
    status.calls.clear();
    layerStatus.calls.clear();
    host.warnings.clear();
    // Taken before the run, so that a refusal can be compared with the state it found.
    const bool menuUpdatesBefore = KeyMenuState().updates;

    EXPECT_EQ(Run(c.message), c.trace) << c.message << " trv " << c.trvBefore << " idle " << c.idle;
    EXPECT_EQ(GroupedDoubleLines(), c.trvAfter) << c.message;
    EXPECT_EQ(Infos(), c.infos) << c.message;
    // An empty trace can stand for a refusal because each accepted case listed here pushes keys.
    // Message 101, whose trace is empty even when it runs, must not be added to these cases
    // without changing this.
    const bool refused = c.trace.empty();
    EXPECT_EQ(host.warnings, refused ? std::vector<int>{kWarningWallModeRefused} : std::vector<int>{}) << c.message;
    const bool switched = c.trvAfter != c.trvBefore;
    // The layer status is told exactly once when the flag really changes, and not at all when the
    // item is refused or the flag was already right.
    EXPECT_EQ(layerStatus.calls, switched ? std::vector<std::string>{"switches"} : std::vector<std::string>{})
        << c.message;
    if (c.message == 40) {
      // The result tells the caller of message 40 whether it went through: 1 also when the mode
      // was already off, 0 when refused.
      EXPECT_EQ(result, refused ? 0 : 1);
    }
    // A refusal leaves the function-key menu alone.
    if (refused) {
      EXPECT_EQ(KeyMenuState().updates, menuUpdatesBefore) << c.message;
    }
  }
}

TEST_F(MenuCommandGate, TrvGuardRefusesWhileACommandHoldsTheLock) {
  // SwitchTrvOff / SwitchTrvOn called by a macro, and the guarded items that call them.
  ModeEngine().drawingOpen = true;
  // With the drawing open and the chain idle, the lock set next is the only ground left for a
  // refusal.
  LineChainIdle() = 1;
  SetBuildingModeSwitchable(0);
  for (const bool wanted : {true, false}) {
    // The flag starts opposite to the wanted value; if it were equal, the switch functions would
    // succeed without looking at the lock.
    SetGroupedDoubleLines(!wanted);
    status.calls.clear();
    EXPECT_FALSE(wanted ? SwitchTrvOn() : SwitchTrvOff());
    EXPECT_EQ(GroupedDoubleLines(), !wanted);
    EXPECT_EQ(Infos(), std::vector<std::string>{"{2177}"});
    // The menu item obeys the same lock: 60 wants the mode on, 40 wants it off. This run comes
    // after the info check because it adds a refusal text of its own, which the next pass clears.
    EXPECT_EQ(Run(wanted ? 60 : 40), "");
  }
  // The lock is still set here, so success shows that an already matching state is accepted first.
  SetGroupedDoubleLines(true);
  EXPECT_TRUE(SwitchTrvOn()) << "the wanted state needs no switching";
  // With the lock released the same call switches again, so the earlier refusals came from the
  // lock alone.
  SetBuildingModeSwitchable(1);
  EXPECT_TRUE(SwitchTrvOff());
  EXPECT_FALSE(GroupedDoubleLines());
}

// ---- The table --------------------------------------------------------------------------------

TEST(MenuCommandTable, ItemsAreFoundByMessageAndNameAndSitInTheMenus) {
  const TMenuCommand* move = FindMenuCommand(14);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->item, "MnuEditBewegen");
  EXPECT_EQ(move->path[0], "Editace");
  EXPECT_EQ(move->Caption(), "Posun");
  // An item that sits directly in its menu has an empty submenu name, unlike the 3D items below.
  EXPECT_EQ(move->Submenu(), "");
  EXPECT_EQ(move->shortcutId, 4010);
  const TMenuCommand* erase3D = FindMenuCommandByItem("MnuEdit3DLoeschen");
  ASSERT_NE(erase3D, nullptr);
  EXPECT_EQ(erase3D->Submenu(), "3D editace");
  EXPECT_EQ(erase3D->Caption(), "Vymazat");
  EXPECT_EQ(erase3D->shortcutId, 4018);
  EXPECT_TRUE(erase3D->enabled) << "offered as soon as its mode is";
  EXPECT_EQ(FindMenuCommand(105), nullptr);
  const TMenuCommand* solids = FindMenuCommand(104);
  ASSERT_NE(solids, nullptr);
  EXPECT_EQ(solids->Submenu(), "3D elementy");
  EXPECT_EQ(solids->Caption(), "Operace s tělesy...");
  EXPECT_EQ(FindMenuCommandByItem("MnuDateiSpeichern"), nullptr);

  // Every item once, in one of the eight menus, the menus' order kept through the table.
  std::vector<std::string_view> menusSeen;
  // Counts the items by name, because lookup by item name is only unambiguous when no name occurs
  // twice.
  std::map<std::string_view, int> items;
  for (const TMenuCommand& c : MenuCommands()) {
    ++items[c.item];
    const auto menus = MainMenuCaptions();
    EXPECT_NE(std::find(menus.begin(), menus.end(), c.path[0]), menus.end()) << c.item;
    // A caption is added only when it differs from the one before. If a menu's items were split
    // into two groups, its caption would appear twice and the comparison below would fail, so this
    // checks grouping as well as order.
    if (menusSeen.empty() || menusSeen.back() != c.path[0]) menusSeen.push_back(c.path[0]);
  }
  for (const auto& [item, count] : items) EXPECT_EQ(count, 1) << item;
  // The two iterators come from separate calls, so MainMenuCaptions has to refer to the same
  // storage each time.
  EXPECT_EQ(menusSeen, std::vector<std::string_view>(MainMenuCaptions().begin(), MainMenuCaptions().end()));

  // Every item is built: none is disabled.
  std::vector<int> disabled;
  for (const TMenuCommand& c : MenuCommands())
    if (!c.enabled) disabled.push_back(c.message);
  EXPECT_TRUE(disabled.empty());
}

// ---- Shortcuts --------------------------------------------------------------------------------

// Where each item leads: the mode of the root-menu key its keys choose (the keys after it belong to
// that mode, which takes them as a menu only when it says where they lead), or the mode a view
// key's command calls. One mode registered at a time offers exactly
// the items that lead to it, besides those that lead to none.
TEST(MenuCommandModes, ItemsAreOfferedExactlyWhileTheirModeIsRegistered) {
  // The test registers one mode at a time and needs a context in which no earlier test has left
  // another registered.
  testing::FreshContext fresh;
  TKeyConversionTables tables;
  SetDefaultKeyTables(tables);
  // Maps each message to the mode that must be registered for it to be offered; 0 means that the
  // item leads to no mode and does not depend on one.
  std::map<int, std::int16_t> modes = {
      {100, 568}, {97, 568},  {99, 568},  {98, 568},  {101, 0},   {102, 0},   {96, 330},  {94, 568},
      {95, 1063}, {10, 507},  {11, 1119}, {12, 549},  {13, 200},  {40, 390},  {15, 250},  {16, 400},
      {17, 300},  {18, 360},  {19, 360},  {20, 539},  {21, 560},  {22, 560},  {23, 351},  {39, 550},
      {41, 540},  {42, 566},  {14, 500},  {43, 501},  {44, 516},  {45, 518},  {46, 563},  {47, 517},
      {48, 562},  {49, 565},  {50, 561},  {69, 540},  {103, 1063}, {73, 535}, {74, 512},  {75, 512},
      {76, 519},  {77, 1006}, {78, 0},    {79, 0},    {80, 0},    {81, 0},    {82, 0},    {83, 0},
      {84, 0},    {85, 1063}, {86, 1063}, {87, 1063}, {88, 510},  {89, 515},  {90, 100},  {91, 1063},
      {92, 568},  {93, 538},  {104, 1101},
  };
  for (int m = 24; m <= 38; ++m) modes[m] = 1063;  // the 3D elements
  for (int m = 51; m <= 59; ++m) modes[m] = 1063;  // the 3D editing
  for (int m : {60, 61, 62, 63, 64, 65, 66, 67, 68, 70, 71, 72}) modes[m] = 1110;
  // Several loops fill the map, so the size check makes sure that none of the 95 messages was
  // missed. A missing one would make modes.at throw below.
  ASSERT_EQ(modes.size(), std::size_t(kLastMenuCommand - kFirstMenuCommand + 1));

  // Gathers each needed mode once, leaving out 0, so the second loop registers every mode exactly
  // one time.
  std::set<std::int16_t> distinct;
  for (const TMenuCommand& c : MenuCommands()) {
    EXPECT_EQ(MenuCommandMode(c, tables), modes.at(c.message)) << "message " << c.message;
    if (modes.at(c.message) != 0) distinct.insert(modes.at(c.message));
  }
  for (std::int16_t registered : distinct) {
    RegisterMode(registered, testing::LeavingMode());
    for (const TMenuCommand& c : MenuCommands()) {
      const std::int16_t mode = modes.at(c.message);
      // With 500 registered, message 14 is offered and 43, which needs 501, is not, while 78 is
      // still offered because its mode is 0.
      EXPECT_EQ(MenuCommandAvailable(c, tables), c.enabled && (mode == 0 || mode == registered))
          << "message " << c.message << ", " << registered << " registered";
    }
    // Without this the modes would pile up, and items of earlier rounds would count as available
    // in later ones.
    UnregisterMode(registered);
  }
}

// A menu on the way that tells where its keys lead hands the item on: the item is offered by the
// mode the keys end in, not by the menu.
TEST(MenuCommandModes, AMenuOnTheWayLeadsOnToTheModeItsKeysChoose) {
  testing::FreshContext fresh;
  TKeyConversionTables tables;
  SetDefaultKeyTables(tables);
  // Key 20 turns to a second page whose key 4 calls 1067; key 2 of the first page calls 1028.
  TModeEntry menu = testing::LeavingMode();
  // The walk receives the keys that follow the root menu's key and answers with the mode reached
  // and how many keys it used up. Keys 20 and 4 give 1067 with two used, key 2 gives 1028 with
  // one. For other keys it names itself and takes them all, which ends the walk in the menu. It
  // reads keys[0] at once, so it needs at least one key.
  menu.keyWalk = [](std::int16_t self, std::span<const int> keys) -> TMenuKeyStep {
    if (keys[0] == 2) return {1028, 1};
    if (keys[0] == 20 && keys.size() > 1 && keys[1] == 4) return {1067, 2};
    return {self, keys.size()};
  };
  ASSERT_TRUE(RegisterMode(1063, menu));
  const TMenuCommand* slab = FindMenuCommandByItem("MnuZeichnenPlatte");
  const TMenuCommand* copy = FindMenuCommandByItem("MnuEdit3DKopieren");
  const TMenuCommand* box = FindMenuCommandByItem("MnuZeichneKasten");
  EXPECT_EQ(MenuCommandMode(*slab, tables), 1067);
  EXPECT_EQ(MenuCommandMode(*copy, tables), 1028);
  EXPECT_EQ(MenuCommandMode(*box, tables), 1063) << "keys the menu keeps";
  // The menu 1063 is registered, but the modes behind it are not, and the final mode decides. The
  // box stays in the menu itself, so it is offered already.
  EXPECT_FALSE(MenuCommandAvailable(*slab, tables));
  EXPECT_FALSE(MenuCommandAvailable(*copy, tables));
  EXPECT_TRUE(MenuCommandAvailable(*box, tables));
  // Registering 1067 brings in the slab alone; the copy still waits for 1028.
  ASSERT_TRUE(RegisterMode(1067, testing::LeavingMode()));
  EXPECT_TRUE(MenuCommandAvailable(*slab, tables));
  EXPECT_FALSE(MenuCommandAvailable(*copy, tables));
}

// The modifiers decide the reach in these cases: Ctrl gives Always, Alt gives ShownOnly, and a key
// with neither, shifted or not, acts only while a menu waits.
TEST(MenuShortcuts, ValuesComeFromTheStringTable) {
  const struct {
    int id;
    TShortcutKey key;
    TShortcutReach reach;
  } cases[] = {
      {4000, {'J', kMenuShift}, TShortcutReach::WhileMenuWaits},
      {4001, {'R', 0}, TShortcutReach::WhileMenuWaits},
      {4002, {'M', kMenuAlt}, TShortcutReach::ShownOnly},
      {4007, {226, kMenuShift}, TShortcutReach::WhileMenuWaits},
      {4017, {226, 0}, TShortcutReach::WhileMenuWaits},
      {4020, {pf::kVkMinusKey, 0}, TShortcutReach::WhileMenuWaits},
      {4022, {pf::kVkApostropheKey, kMenuAlt}, TShortcutReach::ShownOnly},
      {4023, {pf::kVkTab, kMenuAlt}, TShortcutReach::ShownOnly},
      {4024, {pf::kVkSharpSKey, kMenuAlt}, TShortcutReach::ShownOnly},
      {4033, {'X', kMenuCtrl}, TShortcutReach::Always},
      {4038, {'B', kMenuCtrl}, TShortcutReach::Always},
      {4039, {'0', kMenuAlt}, TShortcutReach::ShownOnly},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MenuShortcutKey(c.id), c.key) << c.id;
    EXPECT_EQ(ShortcutReach(c.key), c.reach) << c.id;
  }
  // Every id of the range has a value.
  for (const TMenuShortcut& s : MenuShortcuts()) EXPECT_NE(MenuShortcutKey(s.id).virtualKey, 0) << s.id;
  // An id with no shortcut yields 0, and 0 decodes to the empty key.
  EXPECT_EQ(MenuShortcutValue(3999), 0);
  EXPECT_EQ(DecodeShortcut(0), TShortcutKey{});
  // The low 16 bits of this value are 66, the letter B. It must decode to the empty key instead of
  // being cut down to a plain B.
  EXPECT_EQ(DecodeShortcut(65536 + 66), TShortcutKey{});
  EXPECT_EQ(DecodeShortcut(kShortcutCtrl | kShortcutShift | 'A'), (TShortcutKey{'A', kMenuCtrl | kMenuShift}));
}

// The command table and the shortcut table name each other, and this keeps the two in step.
// Shortcuts whose item is not a command are passed over here and accounted for by the count at the
// end.
TEST(MenuShortcuts, EveryCommandShortcutNamesItsItem) {
  for (const TMenuShortcut& s : MenuShortcuts()) {
    if (const TMenuCommand* c = FindMenuCommandByItem(s.item)) {
      EXPECT_EQ(c->shortcutId, s.id) << s.item;
    }
  }
  int withShortcut = 0;
  for (const TMenuCommand& c : MenuCommands())
    if (c.shortcutId != 0) ++withShortcut;
  // Save, end and the two 3D submenus are the main window's own.
  EXPECT_EQ(withShortcut, 42 - 4);
}

// ---- Where a menu waits: through the engine -----------------------------------------------------

struct TFakeCommandState {
  TPointRequest point;
  // Kept in the mode's state because its address goes into ModeParameterPointer and must remain
  // valid after the handler has returned to the engine.
  TInputEvent event;
  std::int16_t step;
};

// Puts fakes behind the mode numbers 500, 516 and 250 and notes when each is entered. Cancelling
// is noted for the two point commands only.
class MenuCommandEngine : public ::testing::Test {
 protected:
  MenuCommandEngine() {
    // Two commands that wait for points until they are cancelled; a third that waits for a text.
    for (std::int16_t mode : {std::int16_t{500}, std::int16_t{516}}) {
      // Whatever is registered under the number is removed first, so the fake is what the root
      // menu finds there.
      UnregisterMode(mode);
      // The three handlers serve entry, the return from an input and cancellation. The first two
      // both end by asking for a point and returning the code that RequestGetPoint filled in, so
      // the command keeps waiting and goes away only by being cancelled.
      RegisterMode(mode, DefineMode<TFakeCommandState, void>(
                             [this, mode](TFakeCommandState& s) {
                               entered.push_back(mode);
                               std::int16_t result = 0;
                               RequestGetPoint(kKeepDisplayMode, s.point, result);
                               return result;
                             },
                             [this, mode](TFakeCommandState& s) {
                               // The wait can end with a key instead of a point; the key is noted
                               // and the same request is made again.
                               if (s.point.kind == kPointKeyEnded) keys[mode].push_back(s.point.key);
                               std::int16_t result = 0;
                               RequestGetPoint(kKeepDisplayMode, s.point, result);
                               return result;
                             },
                             [this, mode](TFakeCommandState&) { cancelled.push_back(mode); }));
    }
    UnregisterMode(250);
    RegisterMode(250, DefineMode<TFakeCommandState, void>(
                          [this](TFakeCommandState& s) {
                            entered.push_back(250);
                            s.event.wanted = 1;
                            ModeParameterPointer() = &s.event;
                            return kModeReadEvent;
                          },
                          [](TFakeCommandState& s) {
                            // The pointer is set before every read request, so that the engine
                            // fills this mode's own event.
                            ModeParameterPointer() = &s.event;
                            return kModeReadEvent;
                          }));
    // The real root menu turns function key 3 into mode 516 and key 16 into mode 250, so the tests
    // reach the fakes by the same keys as the program.
    h.UseRealRootMenu();
  }

  // Runs the command as a call from the event source, then lets the engine work through the keys
  // it pushed. Tests may look at the frames as soon as this returns.
  void Menu(int message) {
    h.Raw().Call([this, message] { RunMenuCommand(message, h.Gate(), host); }).Then();
    h.Run();
  }
  std::int16_t Top() const { return h.Frames().back(); }

  testing::TEngineHarness h;
  RecordingHost host;
  std::vector<std::int16_t> entered;
  std::vector<std::int16_t> cancelled;
  std::map<std::int16_t, std::vector<std::int16_t>> keys;
};

TEST_F(MenuCommandEngine, MoveLeavesTheWaitingCommandAndStartsMove) {
  h.Key(FunctionKeyCode(3));  // rotate
  h.Run();
  ASSERT_EQ(entered, std::vector<std::int16_t>{516});
  // The rotate command waits for a point just as the root menu does, yet the shortcuts are off: it
  // takes a waiting menu, not merely a point request.
  EXPECT_FALSE(MenuShortcutsActive());

  // Message 14 pushes 349 and 3 before code 315. The waiting command is therefore cancelled first,
  // and the last key reaches the root menu, where it chooses mode 500.
  Menu(14);
  EXPECT_EQ(cancelled, std::vector<std::int16_t>{516});
  EXPECT_EQ(entered, (std::vector<std::int16_t>{516, 500}));
  // Move runs from the root and waits for its point.
  EXPECT_EQ(h.Frames().front(), kRootMode);
  // Mode 500 sits directly above the root, so the cancelled 516 is gone and not lying underneath.
  EXPECT_EQ(h.Frames()[1], 500);
  EXPECT_TRUE(h.Waiting());
}

TEST_F(MenuCommandEngine, AViewItemLeavesTheCommandRunning) {
  h.Key(FunctionKeyCode(3));
  h.Run();
  // These items push a single code, such as 387 for message 79, without the leading 349 and 3 that
  // would cancel the command.
  for (int message : {79, 81, 83}) Menu(message);
  EXPECT_TRUE(cancelled.empty());
  EXPECT_EQ(entered, std::vector<std::int16_t>{516});
  EXPECT_EQ(h.Frames()[1], 516);
}

TEST_F(MenuCommandEngine, TextTypedOntoTheDrawingTakesTheLettersFromAWaitingMenu) {
  ASSERT_TRUE(MenuShortcutsActive());
  // The root menu is still waiting; only the typing flag changes, and it is enough to turn plain
  // letters back into text.
  h.Gate().SetTypingFlag(true);
  EXPECT_FALSE(MenuShortcutsActive());
  EXPECT_EQ(ActiveMenuShortcut('B', 0), nullptr);
  // Ctrl combinations are not text, so they keep working during typing.
  ASSERT_NE(ActiveMenuShortcut('X', kMenuCtrl), nullptr);
  h.Gate().SetTypingFlag(false);
  EXPECT_TRUE(MenuShortcutsActive());
}

TEST_F(MenuCommandEngine, ShortcutsActOnlyWhileAMenuWaits) {
  // The root menu's page waits in the menus' base input, which asks for a point.
  EXPECT_TRUE(MenuShortcutsActive());
  ASSERT_NE(ActiveMenuShortcut('B', 0), nullptr);
  EXPECT_EQ(ActiveMenuShortcut('B', 0)->item, "MnuEditBewegen");
  // A key two items carry acts for the first.
  ASSERT_NE(ActiveMenuShortcut('L', 0), nullptr);
  EXPECT_EQ(ActiveMenuShortcut('L', 0)->item, "MnuEditLoeschen");
  EXPECT_EQ(ActiveMenuShortcut('Q', kMenuShift)->item, "MnuAnsichtVLR");
  EXPECT_EQ(ActiveMenuShortcut(pf::kVkMinusKey, 0)->item, "MnuAnsichtLupe");
  // Alt keys are the keyboard hook's, Alt+Tab the desktop's; a key of no shortcut is typed.
  EXPECT_EQ(ActiveMenuShortcut('K', kMenuAlt), nullptr);
  EXPECT_EQ(ActiveMenuShortcut(pf::kVkTab, kMenuAlt), nullptr);
  EXPECT_EQ(ActiveMenuShortcut('A', 0), nullptr);
  // Modifiers must match exactly: B alone is a shortcut, Shift+B is not.
  EXPECT_EQ(ActiveMenuShortcut('B', kMenuShift), nullptr);

  // A text input takes its letters as typed; Ctrl shortcuts act whatever runs.
  h.Key(FunctionKeyCode(16));  // texts
  h.Run();
  ASSERT_EQ(entered, std::vector<std::int16_t>{250});
  EXPECT_FALSE(MenuShortcutsActive());
  EXPECT_EQ(ActiveMenuShortcut('B', 0), nullptr);
  EXPECT_EQ(ActiveMenuShortcut('Q', kMenuShift), nullptr);
  ASSERT_NE(ActiveMenuShortcut('X', kMenuCtrl), nullptr);
  EXPECT_EQ(ActiveMenuShortcut('X', kMenuCtrl)->item, "MnuZeichnenHilslinie");
}

TEST_F(MenuCommandEngine, TrvRefusedWhileALineChainIsDrawn) {
  // Message 40 wants the mode off, so it has to be on for the guard to have anything to refuse.
  SetGroupedDoubleLines(true);
  h.Point(10, 10);  // the first point of a line chain
  h.Run();
  // Stops the test if the point did not open a chain, since an idle chain would let the switch
  // succeed.
  ASSERT_EQ(LineChainIdle(), 0);
  // Drops texts shown while the point was entered, leaving only the refusal for the comparison
  // below.
  h.ClearShown();
  Menu(40);
  EXPECT_EQ(host.warnings, std::vector<int>{kWarningWallModeRefused});
  EXPECT_TRUE(GroupedDoubleLines());
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2177}"});
}

}  // namespace
}  // namespace kv
