#include "shell/tool_windows/icon_bars_state.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source_headless.h"
#include "platform/system/run_file.h"
#include "platform/devices/sound.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// A tool bar that notes what it is told: "caption X", "sep", "btn tag group down glyph|default".
class IconRecordingBar final : public TIconBarView {
 public:
  // The load test expects this to be back at 0 after every load, so a failed load must also leave
  // its update closed.
  void BeginUpdate() override { ++depth; }
  void EndUpdate() override { --depth; }
  // Drops the record of the previous build, so `calls` holds only what came after the last
  // clearing. The caption and `posted` are left alone; a test that counts posted menus empties
  // that list itself.
  void ClearButtons() override { calls.clear(); downs.clear(); enabled.clear(); }
  void SetCaption(std::string_view ansi) override { caption = std::string(ansi); }
  void AddSeparator() override { calls.push_back("sep"); }
  bool AddButton(const TIconButtonLook& b) override {
    // Only the part after the last slash is noted, so the expected texts do not depend on the
    // temporary folder. Without a slash, rfind gives npos, npos + 1 wraps to 0 and the whole path
    // is kept.
    calls.push_back("btn " + std::to_string(b.tag) + " " + std::to_string(b.group) + " " + (b.down ? "1" : "0") +
                    " " + (b.glyphPath.empty() ? "default" : b.glyphPath.substr(b.glyphPath.rfind('/') + 1)) +
                    (b.hint.empty() ? "" : " " + b.hint));
    downs.push_back({b.tag, b.down});
    enabled.push_back(b.enabled);
    return true;
  }
  int ButtonDown(int tag) override {
    // The first button with the tag answers, as TIconBarView asks, whereas ToggleButton flips
    // every match.
    for (const auto& [t, d] : downs)
      if (t == tag) return d ? 1 : 0;
    return -1;
  }
  bool ToggleButton(int tag) override {
    bool now = false;
    for (auto& [t, d] : downs)
      if (t == tag) now = d = !d;
    return now;
  }
  void PostShowMenu(const std::string& menu) override { posted.push_back(menu); }
  int depth = 0;
  std::string caption;
  std::vector<std::string> calls;
  std::vector<std::pair<int, bool>> downs;
  std::vector<bool> enabled;
  std::vector<std::string> posted;
};

class IconMenuFiles : public ::testing::Test {
 protected:
  // `folder` is declared before `icons`, so its path exists when the state is built. `bar` also
  // comes before `icons`, so the pointer given here stays valid for the whole life of the state.
  IconMenuFiles() : icons(folder.Dir()) { icons.SetToolBar(&bar); }
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  testing::TTempFolder folder{"kv_icons"};
  IconRecordingBar bar;
  TIconsState icons;
};

TEST_F(IconMenuFiles, MenusBuildTheirButtonsOrReportTheMissingSection) {
  folder.Write("pic.bmp", "BM");
  // `warnings` counts message boxes and `failedSection` is read only when `loads` is false. The
  // two are separate outcomes: an unknown key brings a box but the menu still loads, while a bad
  // section fails the load without a box.
  struct Case {
    const char* what;
    std::string text;
    bool loads;
    std::vector<std::string> calls;
    int warnings;
    std::string failedSection;
  };
  const std::string head = "[MAINMENU]\r\nName=Moje\r\n";
  // Tags are 0-based item indexes and a separator uses one up: MAINMENU2 is the separator, so
  // MAINMENU3 becomes "btn 2 1 1 default" (tag 2, group 1, down). The picture none.bmp does not
  // exist, which gives the default glyph. A failing case expects no buttons at all, not even for
  // the good sections before the bad one.
  const Case cases[] = {
      {"button, separator with actions, group pair",
       head + "Items=4\r\n[MAINMENU1]\r\nhint=Lupa\r\nimage=PIC.BMP\r\ncallkavrelmenu=5\r\n"
              "[mainmenu2]\r\nstyle=Separator\r\nsendkavrelkey=x\r\n"
              "[MAINMENU3]\r\ngroup=1\r\ndown=1\r\nimage=none.bmp\r\n[MAINMENU4]\r\ngroup=1\r\ndown=0\r\n",
       true, {"btn 0 0 0 pic.bmp Lupa", "sep", "btn 2 1 1 default", "btn 3 1 0 default"}, 0, ""},
      {"missing item section", head + "Items=2\r\n[MAINMENU1]\r\nhint=a\r\n", false, {}, 0, "MAINMENU2"},
      {"empty item section", head + "Items=1\r\n[MAINMENU1]\r\n; nothing\r\n", false, {}, 0, "MAINMENU1"},
      {"down not a number", head + "Items=1\r\n[MAINMENU1]\r\ngroup=1\r\ndown=x\r\n", false, {}, 0, "MAINMENU1"},
      {"unknown key warns, item built", head + "Items=1\r\n[MAINMENU1]\r\nblink=1\r\nhint=h\r\n", true,
       {"btn 0 0 0 default h"}, 1, ""},
      {"a huge count ends at the first missing section",
       head + "Items=1000000\r\n[MAINMENU1]\r\nhint=a\r\n[MAINMENU2]\r\nhint=b\r\n", false, {}, 0, "MAINMENU3"},
      {"down without a group stays up", head + "Items=1\r\n[MAINMENU1]\r\ndown=1\r\n", true, {"btn 0 0 0 default"}, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.boxes.clear();
    // Each case needs a new base name, because LoadFile does nothing when it is given the current
    // one again.
    const std::string base = "set" + std::to_string(++n);
    folder.Write(base + ".MNU", c.text);
    EXPECT_EQ(icons.LoadFile(base), c.loads);
    EXPECT_EQ(bar.depth, 0);
    EXPECT_EQ(bar.caption, "Moje");  // kept when the items fail
    EXPECT_EQ(bar.calls, c.calls);
    EXPECT_EQ(boxes.boxes.size(), static_cast<std::size_t>(c.warnings));
    if (c.warnings) {
      EXPECT_NE(boxes.boxes[0].text.find("\"blink\""), std::string::npos);
      EXPECT_NE(boxes.boxes[0].text.find(base + ".MNU"), std::string::npos);
    }
    if (!c.loads) {
      // The expected text is written in UTF-8 here, but LastError() is ANSI, so it is converted
      // before comparing.
      EXPECT_EQ(icons.LastError(), platform::Utf8ToAnsi("Soubor s popisem menu \"" + folder.Dir() + "/" + base +
                                                        ".MNU\":\nNeexistuje žádný zápis pro menu \"[" +
                                                        c.failedSection + "]\"!"));
      EXPECT_TRUE(icons.Items().empty());
    }
  }
}

// A button whose actions would only start commands calling a mode that is not there is disabled;
// an action of any other kind keeps it offered.
TEST_F(IconMenuFiles, ButtonsLeadingOnlyToMissingModesAreDisabled) {
  folder.Write("cmds.MNU",
               "[MAINMENU]\r\nItems=6\r\n"
               "[MAINMENU1]\r\ncallkavrelmenu=5\r\n"                       // the viewer, mode 3003
               "[MAINMENU2]\r\ncallkavrelmenu=5\r\nsendkavrelmacro=F1\r\n"  // and the macro's keys
               "[MAINMENU3]\r\ncallkavrelmenu=0\r\n"                       // clears the viewer's value
               "[MAINMENU4]\r\nsendkavrelvirtualkey=516\r\n"               // asks a length
               "[MAINMENU5]\r\nsendkavrelvirtualkey=5\r\ncallkavrelmenu=7\r\n"  // modes 1103 and 3003
               "[MAINMENU6]\r\nhint=nic\r\n");
  struct Case {
    std::vector<std::int16_t> registered;
    std::vector<bool> enabled;
  };
  // `enabled` follows item order. With only 1103 registered, the first button stays disabled
  // because it needs 3003, while the fifth is offered because one of its two modes is now there.
  // The sixth has no actions and is offered in every case.
  const Case cases[] = {
      {{}, {false, true, true, true, false, true}},
      {{3003}, {true, true, true, true, true, true}},
      {{1103}, {false, true, true, true, true, true}},
  };
  ASSERT_TRUE(icons.LoadFile("cmds"));
  for (const Case& c : cases) {
    // Registrations outlast a pass of the loop, so both modes are removed before the case adds its
    // own.
    for (std::int16_t mode : {1103, 3003}) UnregisterMode(mode);
    for (std::int16_t mode : c.registered)
      RegisterMode(mode, testing::LeavingMode());
    // Whether a button is offered is asked as the menu loads, so the menu has to be loaded again
    // after the modes change. LoadFile would skip the same base name; ShowMenu does not.
    ASSERT_TRUE(icons.ShowMenu("MAINMENU"));
    EXPECT_EQ(bar.enabled, c.enabled) << c.registered.size();
  }
}

TEST_F(IconMenuFiles, LoadFileKeepsTheSameBaseNameAndItemsAnswerTheirButtons) {
  folder.Write("Tools.MNU", "[MAINMENU]\r\nItems=2\r\n[MAINMENU1]\r\ngroup=2\r\ndown=1\r\n[MAINMENU2]\r\nhint=b\r\n");
  ASSERT_TRUE(icons.LoadFile("tools"));  // found without case
  // The section has no Name, so the menu's own name serves as the caption.
  EXPECT_EQ(icons.Caption(), "MAINMENU");
  EXPECT_EQ(icons.ItemCount(), 2);
  // A rebuild would clear `calls`, so the marker still being last proves that the bar was not
  // touched.
  bar.calls.push_back("marker");
  EXPECT_TRUE(icons.LoadFile("/elsewhere/TOOLS.mnu"));  // same base name: nothing happens
  EXPECT_EQ(bar.calls.back(), "marker");
  EXPECT_TRUE(icons.IsItemDown(0));
  EXPECT_FALSE(icons.IsItemDown(1));
  EXPECT_FALSE(icons.IsItemDown(7));
  // The answer is the new state: item 0 was loaded down, so the toggle releases it and gives
  // false.
  EXPECT_FALSE(icons.ToggleItem(0));
  EXPECT_FALSE(icons.IsItemDown(0));
  EXPECT_TRUE(icons.LoadFile(""));  // empties the bar
  EXPECT_TRUE(bar.calls.empty());
  // -1 means that no menu is loaded, as opposed to a menu with 0 items.
  EXPECT_EQ(icons.ItemCount(), -1);
}

// Notes every action as it reaches the target.
class IconRecordingTarget final : public TIconActionTarget {
 public:
  bool InputEditActive() override { return editActive; }
  void SetCommandOneShot() override { log.push_back("oneshot"); }
  void PushChar(std::uint8_t c) override { log.push_back("char " + std::to_string(c)); }
  void PushKeyCode(std::int16_t code) override { log.push_back("code " + std::to_string(code)); }
  void PushMacroText(std::string_view t) override { log.push_back("macro " + std::string(t)); }
  void KeyDown(int vk, unsigned shift) override { log.push_back("down " + std::to_string(vk) + "/" + std::to_string(shift)); }
  void KeyUp(int vk) override { log.push_back("up " + std::to_string(vk)); }
  void KeyPress(std::uint8_t c) override { log.push_back("press " + std::to_string(c)); }
  void RunFile(std::string_view n) override { log.push_back("exec " + std::string(n)); }
  void PlaySound(std::string_view n) override { log.push_back("sound " + std::string(n)); }
  bool editActive = false;
  // One list for all kinds of action, so that their order relative to each other is checked too.
  std::vector<std::string> log;
};

TEST_F(IconMenuFiles, ActionsRunInFileOrderAndBadOnesAreSkipped) {
  struct Case {
    const char* lines;
    bool editActive;
    std::vector<std::string> log;
    std::vector<std::string> posted;
  };
  // In the first case 10 and abc leave no trace, and 339 gives a press of key 46 before its code.
  // In the second, 5 becomes 8000 + 5 = 8005 after a Ctrl+C (char 3), and 123 sets the one-shot
  // flag before its code. The values -7997, 1000 and x are dropped before even the Ctrl+C is sent,
  // and of "ab" only the first character (97) goes out. In the third, callmenu=mainmenu names the
  // menu already shown and is ignored; SUB is posted to the bar, not to the target.
  const Case cases[] = {
      {"sendkavrelvirtualkey=10\r\nsendkavrelvirtualkey=13\r\nsendkavrelvirtualkey=339\r\nsendkavrelvirtualkey=3\r\n"
       "sendkavrelvirtualkey=335\r\nsendkavrelvirtualkey=6250\r\nsendkavrelvirtualkey=abc\r\n",
       false,
       {"char 13", "down 46/0", "up 46", "code 339", "down 17/4", "press 3", "up 17", "down 35/0", "up 35", "code 335",
        "code 6250"},
       {}},
      {"callkavrelmenu=5\r\ncallkavrelmenu=123\r\ncallkavrelmenu=-7997\r\ncallkavrelmenu=1000\r\ncallkavrelmenu=x\r\n"
       "sendkavrelkey=\r\nsendkavrelkey=ab\r\n",
       true, {"char 3", "code 8005", "char 3", "oneshot", "code 8123", "char 97"}, {}},
      {"callmenu=mainmenu\r\ncallmenu=SUB\r\nsendkavrelmacro=F1\r\nexec=C:\\x\\a.txt\r\nplaysound=ding.wav\r\n", false,
       {"macro F1", "exec C:\\x\\a.txt", "sound ding.wav"}, {"SUB"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string base = "act" + std::to_string(++n);
    folder.Write(base + ".MNU", std::string("[MAINMENU]\r\nItems=1\r\n[MAINMENU1]\r\n") + c.lines);
    ASSERT_TRUE(icons.LoadFile(base));
    IconRecordingTarget target;
    target.editActive = c.editActive;
    // Loading does not empty this list, so the menus posted by the previous case are removed by
    // hand.
    bar.posted.clear();
    icons.RunItemActions(0, target);
    EXPECT_EQ(target.log, c.log);
    EXPECT_EQ(bar.posted, c.posted);
  }
}

TEST_F(IconMenuFiles, GateActionsReachTheEventQueueAndThePlatformRecorders) {
  folder.Write("g.MNU",
               "[MAINMENU]\r\nItems=1\r\n[MAINMENU1]\r\nsendkavrelvirtualkey=10\r\nsendkavrelvirtualkey=339\r\n"
               "sendkavrelvirtualkey=13\r\n"
               "sendkavrelvirtualkey=3\r\ncallkavrelmenu=-7997\r\ncallkavrelmenu=123\r\nexec=a.txt\r\nplaysound=b.wav\r\n");
  ASSERT_TRUE(icons.LoadFile("g"));
  CreateSharedEventQueue();
  platform::THeadlessEventSource source;
  TEventGate gate;
  gate.AttachSource(&source);
  TGateIconActions actions(gate);
  bool edit = false;
  // Asked at each command. It stays false here, so no Ctrl+C comes before 8123; the single 3 in
  // the result is from sendkavrelvirtualkey=3.
  actions.editActive = [&edit] { return edit; };
  auto& runs = platform::HeadlessFileRunner().runs;
  auto& plays = platform::HeadlessSoundPlayer().plays;
  // The recorders are reached by reference and live outside this test, so entries from earlier use
  // must go first.
  runs.clear();
  plays.clear();
  // The lambda holds the locals by reference, so it has to run while they are in scope; the queue
  // is read only after the wait below.
  source.Call([&] { icons.RunItemActions(0, actions); }).Then();
  gate.WaitForQueuedEvents(true);
  std::vector<int> codes;
  TEventRecord r;
  while (DequeueEvent(*SharedEventQueue(), r))
    if (r.eventClass == kEventClassKey) codes.push_back(r.data.key.key);
  // The codes were copied out above, so the queue can go before they are compared.
  FreeSharedEventQueue();
  // Nothing for 10, the Delete key's own code then 339, Enter, Ctrl+C, nothing for -7997, 8123.
  EXPECT_EQ(codes, (std::vector<int>{339, 339, 13, 3, 8123}));
  EXPECT_TRUE(TakeIconCommandOneShot());
  // Taking the flag clears it, so one callkavrelmenu 123 counts for one command only.
  EXPECT_FALSE(TakeIconCommandOneShot());
  EXPECT_EQ(runs, std::vector<std::string>{"a.txt"});
  EXPECT_EQ(plays, std::vector<std::string>{"b.wav"});
}

// A dock and a submenu that note what they are told.
class IconRecordingDock final : public TIconBarSetView {
 public:
  void BeginDockUpdate() override {}
  void EndDockUpdate() override {}
  // The set keeps the returned raw pointer. Holding each state through unique_ptr keeps its
  // address fixed while the vectors grow. All the vectors are filled together, so one index means
  // the same bar in each of them.
  TIconsState* AddBar(const std::string& objectName) override {
    names.push_back(objectName);
    bars.push_back(std::make_unique<IconRecordingBar>());
    states.push_back(std::make_unique<TIconsState>(std::string("/nowhere")));
    states.back()->SetToolBar(bars.back().get());
    visible.push_back(false);
    return states.back().get();
  }
  // Ends every state that AddBar handed out; the pointers the set received from it are invalid
  // afterwards.
  void FreeBars() override {
    names.clear();
    bars.clear();
    states.clear();
    visible.clear();
  }
  bool IsBarVisible(int i) override { return visible[static_cast<std::size_t>(i)]; }
  void SetBarVisible(int i, bool v) override { visible[static_cast<std::size_t>(i)] = v; }
  void ClearMenu() override { entries.clear(); }
  void AddMenuEntry(std::string_view caption, bool checked) override { entries.push_back({std::string(caption), checked}); }
  void SetMenuEnabled(bool e) override { enabled = e; }
  bool MenuEntryChecked(int i) override { return entries[static_cast<std::size_t>(i)].second; }
  void SetMenuEntryChecked(int i, bool c) override { entries[static_cast<std::size_t>(i)].second = c; }
  std::vector<std::string> names;
  std::vector<std::unique_ptr<IconRecordingBar>> bars;
  std::vector<std::unique_ptr<TIconsState>> states;
  std::vector<bool> visible;
  std::vector<std::pair<std::string, bool>> entries;
  // Starts as true, so finding it false after BuildMenu with no bars shows that the set really
  // disabled the submenu.
  bool enabled = true;
};

TEST(IconBarSet, LoadsLetterNamedFilesAndTheSubmenuFollowsTheBars) {
  testing::FreshContext fresh;
  testing::FakeMessageBoxes boxes;
  testing::TTempFolder folder{"kv_bars"};
  IconRecordingDock dock;
  TIconBarsState set(dock);
  // Called once, before any bar exists. The entries expected after SetFolder show that the set
  // refills the submenu by itself from then on.
  set.BuildMenu(true);
  EXPECT_FALSE(dock.enabled);  // no bars yet
  // 9x.MNU is left out for its leading digit and readme.txt for its extension; the lower-case .mnu
  // still counts.
  for (const char* name : {"9x.MNU", "my tools.MNU", "my-tools.mnu", "Zoom.MNU", "readme.txt"})
    folder.Write(name, "[MAINMENU]\r\nName=N\r\n");
  folder.Write("Bad.MNU", "[MAINMENU]\r\nItems=1\r\n");
  const std::string errors = set.SetFolder(folder.Dir());
  // A menu that fails still gets its bar, as IBBad shows. "my tools" and "my-tools" both turn into
  // IBmy_tools, so the second takes a 2 to stay unique. The order disregards case; otherwise Zoom
  // would come before the two "my" names.
  EXPECT_EQ(dock.names, (std::vector<std::string>{"IBBad", "IBmy_tools", "IBmy_tools2", "IBZoom"}));
  EXPECT_NE(errors.find("[MAINMENU1]"), std::string::npos);
  EXPECT_EQ(set.Bar(1)->Caption(), "N");
  EXPECT_EQ(set.Bar(1)->FileName(), folder.Dir() + "/my tools.MNU");
  ASSERT_EQ(dock.entries.size(), 4u);
  EXPECT_TRUE(dock.enabled);
  // The entry shows the file's base name, not the menu's Name "N", and is unchecked because a new
  // bar starts hidden.
  EXPECT_EQ(dock.entries[1], (std::pair<std::string, bool>{"my tools", false}));
  set.MenuItemClick(3);
  EXPECT_TRUE(dock.visible[3]);
  EXPECT_TRUE(dock.entries[3].second);
  set.BarClosed(3);
  EXPECT_FALSE(dock.entries[3].second);
  // The recording dock does not check its indexes, so the set has to turn this one away before
  // asking the view.
  set.MenuItemClick(9);  // outside the submenu: ignored
  // A folder that does not exist gives no error text and leaves the four bars as they were.
  EXPECT_TRUE(set.SetFolder(folder.Dir() + "/missing").empty());
  EXPECT_EQ(set.BarCount(), 4);
}

TEST_F(IconMenuFiles, SwitchIconMenuReadsARecordOnceAndKeepsTheIndexesUntilTheSetIsActive) {
  // The context state is a pointer shared beyond this test, so it is reset at the end, before the
  // fixture destroys `icons`.
  SetContextIconsState(&icons);
  folder.Write("ZOOM.MNU", "[MAINMENU]\r\nName=Zoom\r\n");
  std::string file(3 * kIconRecordSize, '\0');
  // Record n starts at (n - 1) * 72, so the name of record 2 fills bytes 76 to 83. Its trailing
  // blanks are dropped, which makes the set "zoom".
  file.replace(kIconRecordSize + kIconRecordNameOffset, 8, "zoom    ");
  file.replace(2 * kIconRecordSize + kIconRecordNameOffset, 8, "        ");
  // The cut at 2 * 72 + 10 = 154 bytes leaves record 3 only 6 of its 8 name bytes (148 to 153), so
  // it cannot be read whole.
  folder.Write("ICONS.DAT", file.substr(0, 2 * kIconRecordSize + 10));  // record 3 is short
  const std::string name = folder.Path("icons.dat");
  Sys().keyFileFlag = false;
  EXPECT_FALSE(SwitchIconMenu(name, 2));
  Sys().keyFileFlag = true;
  struct Step {
    int n;
    bool ok;
    std::int16_t current, previous;
    const char* caption;
  };
  // Both indexes start at -1, and the first switch that succeeds sets both to 2. The failures
  // after it, a short record 3 and a record 4 past the end, leave the indexes and the caption
  // unchanged.
  const Step steps[] = {{0, false, -1, -1, ""},   {3, false, -1, -1, ""},  {2, true, 2, 2, "Zoom"},
                        {2, true, 2, 2, "Zoom"},  {3, false, 2, 2, "Zoom"}, {4, false, 2, 2, "Zoom"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.n);
    EXPECT_EQ(SwitchIconMenu(name, s.n), s.ok);
    EXPECT_EQ(Sys().iconMenuA, s.current);
    EXPECT_EQ(Sys().iconMenuB, s.previous);
    EXPECT_EQ(icons.Caption(), s.caption);
  }
  EXPECT_EQ(CurrentIconSetName(), "zoom");
  std::filesystem::remove(folder.Path("ICONS.DAT"));
  // The last request was for 4 and failed, so "the same index" means the one that is active, not
  // the one last asked for.
  EXPECT_TRUE(SwitchIconMenu(name, 2));  // the same index: not read again
  // The short record written whole now: the request that failed loads, and its blank name empties.
  folder.Write("ICONS.DAT", file);
  folder.Write("ZOOM.MNU", "[MAINMENU]\r\nName=Changed\r\n");
  EXPECT_TRUE(SwitchIconMenu(name, 3));
  EXPECT_EQ(Sys().iconMenuA, 3);
  EXPECT_EQ(Sys().iconMenuB, 2);
  // A blank name acts like LoadFile(""): the switch succeeds, the indexes move to 3 and 2, and the
  // bar is emptied.
  EXPECT_EQ(icons.ItemCount(), -1);
  EXPECT_EQ(icons.BaseName(), "");
  SetContextIconsState(nullptr);
  EXPECT_FALSE(ActivateIconSet("zoom"));
}

}  // namespace
}  // namespace kv
