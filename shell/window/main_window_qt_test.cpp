// The main window on the offscreen platform: its first show starts the session, the session runs
// from the window's own loop and the shutdown follows whatever ended it; keys reach the gate once,
// from the window and its floating tool windows alike; the tool windows, their menu items, the
// font size and the layout kept across a restart.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/commands/line_drawing.h"
#include "engine/commands/root_menu.h"
#include "engine/core/mode_engine.h"
#include "engine/input/event_gate.h"
#include "engine/input/event_layer.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "engine/ports/point_input.h"
#include "engine/ports/shell.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/leaving_mode.h"
#include "foundation/testing/port_fake.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/files/ini_file.h"
#include "platform/testing/qt_environment.h"
#include "shell/text_style_bar_qt.h"
#include "shell/text_style_bar_state.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/window/main_file_commands.h"
#include "shell/window/main_menu_qt.h"
#include "shell/window/main_window_qt.h"
#include "shell/dialogs/options_dialog_qt.h"
#include "shell/ports/building.h"
#include "shell/ports/links.h"
#include "shell/ports/dxf.h"
#include "shell/ports/output.h"
#include "shell/testing/startup_home.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/switches_window_state.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

class MainWindowQt : public ::testing::Test {
 protected:
  MainWindowQt() : home("kv_main_window") {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
  }
  ~MainWindowQt() override { gate.AttachSource(nullptr); }

  void WriteIni(const std::string& text) const { testing::WriteFileBytes(home.home + "Kavrel32.ini", text); }

  // Steps that note what ran. The session waits for input as the mode engine does, noting the keys
  // that reach the event queue, until the window asks it to end.
  TDlgKavrel32Main::TSteps Steps(bool startSucceeds) {
    TDlgKavrel32Main::TSteps steps;
    steps.start = [this, startSucceeds] {
      ran.push_back("start");
      return startSucceeds;
    };
    steps.run = [this] {
      ran.push_back("run");
      while (!quit) {
        if (onWait) onWait();
        gate.WaitForQueuedEvents(true);
        TEventRecord r;
        while (DequeueEvent(*SharedEventQueue(), r)) {
          if (r.eventClass == kEventClassKey) keys.push_back(r.data.key.key);
        }
      }
    };
    steps.close = [this] {
      ran.push_back("close");
      quit = true;
      gate.WindowResized(0);
    };
    steps.shutdown = [this] { ran.push_back("shutdown"); };
    steps.ended = [this] { ran.push_back("ended"); };
    return steps;
  }
  // Turns the event loop until the steps noted `what` (or five seconds passed).
  void WaitFor(const std::string& what) {
    for (int i = 0; i < 500 && (ran.empty() || ran.back() != what); ++i) QTest::qWait(10);
  }
  // Runs `act` from the session's wait once the session runs, then ends the session.
  void DuringSession(TDlgKavrel32Main& window, const std::function<void()>& act) {
    bool done = false;
    onWait = [&] {
      if (done) return;
      done = true;
      QTimer::singleShot(0, &window, [&] {
        act();
        QTimer::singleShot(50, &window, [&window] { window.close(); });
      });
    };
    window.show();
    WaitFor("ended");
  }

  testing::TStartupHome home;
  testing::FakeMessageBoxes boxes;
  platform::TQtEventSource source;
  TEventGate gate;
  std::vector<std::string> ran;
  std::vector<std::int16_t> keys;
  std::function<void()> onWait;
  bool quit = false;
};

TEST_F(MainWindowQt, TheFirstShowStartsTheSessionAndClosingEndsIt) {
  TDlgKavrel32Main window(gate, Steps(true));
  ASSERT_TRUE(window.GdtStarted());
  std::vector<std::string> atClose;
  DuringSession(window, [&] { atClose = ran; });
  EXPECT_EQ(atClose, (std::vector<std::string>{"start", "run"}));
  EXPECT_EQ(ran, (std::vector<std::string>{"start", "run", "close", "shutdown", "ended"}));
  EXPECT_FALSE(window.StartFailed());
  window.close();
  EXPECT_FALSE(window.isVisible());
  window.show();
  QTest::qWait(20);
  EXPECT_EQ(ran.size(), 5U) << "a second show starts nothing";
}

TEST_F(MainWindowQt, AFailedStartShutsDownWithoutASession) {
  TDlgKavrel32Main window(gate, Steps(false));
  window.show();
  WaitFor("ended");
  EXPECT_EQ(ran, (std::vector<std::string>{"start", "shutdown", "ended"}));
  EXPECT_TRUE(window.StartFailed());
}

// Without DEVICE1 there is no drawing window: the box names the file, and the start never runs.
TEST_F(MainWindowQt, AnEmptyGraphicsDriverIsReported) {
  std::string config = home.shipped;
  config.replace(config.find("DEVICE1=VEZUR32"), 15, "DEVICE1=");
  testing::WriteFileBytes(home.home + "vxad.cfg", config);
  TDlgKavrel32Main window(gate, Steps(true));
  EXPECT_FALSE(window.GdtStarted());
  EXPECT_EQ(window.DrawingWindow(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1U);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text),
            "Chybný nebo neproveditelný záznam \"DEVICE1\" v souboru \"vxad.cfg\". Prosím zkontrolujte Vaše "
            "\"vxad.cfg\".");
  window.show();
  WaitFor("ended");
  EXPECT_EQ(ran, (std::vector<std::string>{"shutdown", "ended"}));
}

TEST_F(MainWindowQt, TheToolWindowsFontIsKeptBetweenFiveAndThirteen) {
  const struct {
    const char* ini;
    int size;
  } cases[] = {{"[GDI]\r\nGroesse=3\r\n", 5}, {"[GDI]\r\nGroesse=20\r\n", 13}};
  for (const auto& c : cases) {
    WriteIni(c.ini);
    TDlgKavrel32Main window(gate, Steps(true));
    EXPECT_EQ(window.ToolFontSize(), c.size);
    EXPECT_EQ(window.Dock("KVDBNav")->font().pointSize(), c.size);
  }
}

TEST_F(MainWindowQt, ClosingAToolWindowClearsItsItemAndTheItemShowsItAgain) {
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    QDockWidget* nav = window.Dock("KVDBNav");
    QAction* item = window.ToolWindowAction("KVDBNav");
    ASSERT_TRUE(nav && item);
    EXPECT_EQ(item->text(), "Navigační okno");
    EXPECT_TRUE(item->isChecked());
    nav->close();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(nav->isVisible());
    EXPECT_TRUE(item->isChecked());
  });
  EXPECT_EQ(window.ToolBar("KVDBInput")->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

// An autosave due from the start; its check starts the clock again and types Esc, so that the wait
// that ran it has an answer to end with. It notes whether a key had come before it ran.
class FakeDueAutosave final : public testing::TPortFake<TAutosavePort> {
 public:
  void CheckAutosave() override {
    ++checks;
    withoutInput = !typed;
    due = false;
    PushKey(27);
  }
  bool AutosaveDue() override { return due; }
  int checks = 0;
  bool due = true;
  bool typed = false;
  bool withoutInput = false;
};

// With no input at all, the window's own timer ends the engine's input wait for a due autosave:
// the check runs at the first tick, and the wait then reads the key that came after it. (Enter,
// typed after three ticks' time, ends the wait should the ticks fail to.)
TEST_F(MainWindowQt, TheWindowsTicksRunADueAutosaveWithoutInput) {
  FakeDueAutosave autosave;
  std::int16_t kind = -1, key = -1;
  TDlgKavrel32Main::TSteps steps = Steps(true);
  steps.run = [&] {
    ran.push_back("run");
    if (!StartEventLayer(&gate)) return;
    std::int16_t x = 0, y = 0, button = 0;
    kind = WaitForInputEvent(1, key, x, y, button);
    StopEventLayer();
    CreateSharedEventQueue();
  };
  TDlgKavrel32Main window(gate, std::move(steps));
  QTimer::singleShot(3000, &window, [&] {
    autosave.typed = true;
    gate.PushKeyCode(13);
  });
  window.show();
  WaitFor("ended");
  EXPECT_EQ(autosave.checks, 1);
  EXPECT_TRUE(autosave.withoutInput);
  EXPECT_EQ(kind, kWaitKey);
  EXPECT_EQ(key, 27);
}

// A key typed in the window or in a floating tool window reaches the gate once; a right click on a
// tool window is Shift+F10; F10 does not open the menu bar.
TEST_F(MainWindowQt, KeysReachTheGateOnceFromTheWindowAndItsToolWindows) {
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    QDockWidget* coord = window.Dock("KVDBCoord");
    coord->setFloating(true);
    QTest::keyClick(window.DrawingWindow(), Qt::Key_A);
    QTest::keyClick(coord->widget(), Qt::Key_B);
    QTest::keyClick(window.DrawingWindow(), Qt::Key_F10);
    QTest::mouseClick(window.Dock("KVDBNav")->widget(), Qt::RightButton);
  });
  EXPECT_EQ(keys, (std::vector<std::int16_t>{'a', 'b', 324, 349}));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// The text command's bar: shown filled when the state asks, and keys typed into its height field
// stay there: none reaches the gate.
TEST_F(MainWindowQt, TheTextStyleBarShowsTheStateAndItsHeightFieldKeepsItsKeys) {
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    TTextStyleBarState& s = TextStyleBarState();
    s = TTextStyleBarState{};
    s.shown = true;
    s.styleNames = {"STANDARD"};
    s.styleName = "STANDARD";
    s.heightText = "1.00 m";
    ++s.revision;
    window.TextStyleBarControls()->Sync();
    EXPECT_TRUE(window.ToolBar("KVDBTextStyle")->isVisible());
    EXPECT_EQ(window.TextStyleBarControls()->CBStyleName()->currentText(), "STANDARD");
    QLineEdit* height = window.TextStyleBarControls()->FontHeight();
    QApplication::setActiveWindow(&window);
    height->setFocus(Qt::MouseFocusReason);
    height->selectAll();
    QTest::keyClicks(height, "2,5");
    EXPECT_EQ(height->text(), "2,5");  // no port filters in this window's test
    TextStyleBarState() = TTextStyleBarState{};
  });
  EXPECT_TRUE(keys.empty());
}

// The menu's shortcuts look at a key before the command core does: Ctrl+X always draws auxiliary
// lines (its keys, from back and the root menu on), while B, with no menu waiting, is typed.
TEST_F(MainWindowQt, ShortcutsActBeforeTheKeyReachesTheCore) {
  // The geometry menu is there before the window, as the start-up registers the modes first; an item
  // leading to a missing mode would take no shortcut.
  UnregisterMode(560);
  ASSERT_TRUE(RegisterMode(560, testing::LeavingMode()));
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    QTest::keyClick(window.DrawingWindow(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(window.DrawingWindow(), Qt::Key_B);
  });
  // The command is posted, so the key typed right after it is there first.
  EXPECT_EQ(keys, (std::vector<std::int16_t>{'b', 349, 3, 349, 320, 319}));
  QMenu* view = window.Menu().Menu("Zobrazení");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->actions().contains(window.ToolWindowAction("KVDBNav")));
  EXPECT_NE(qobject_cast<QWidget*>(window.ClassViewerAction()->parent()), nullptr);
}

// The switches window sits in its dock: its TRV button switches the grouped double lines at the
// root, relabelling the root menu's walls key; its W and F buttons ask the core for the double lines
// and the all-layers switch.
TEST_F(MainWindowQt, TheSwitchesWindowSwitchesTrvAtTheRootAndPostsItsCommands) {
  Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
  TDlgKavrel32Main window(gate, Steps(true));
  ModeEngine().drawingOpen = true;
  SetMenuNumber(kRootPage1Menu);
  SetKeyLabel(13, Msg(3281), true);
  std::vector<std::string> labels;
  DuringSession(window, [&] {
    QWidget* client = DockClient(*window.Dock("KVDBSwitches"));
    ASSERT_NE(client, nullptr);
    auto* trv = client->findChild<TKVButton*>("KVBTRV");
    auto* lineSearch = client->findChild<TKVButton*>("KVBLSearch");
    auto* wall = client->findChild<TKVButton*>("KVBWall");
    ASSERT_TRUE(trv && lineSearch && wall);
    for (int i = 0; i < 2; ++i) {
      QTest::mouseClick(trv, Qt::LeftButton);
      labels.push_back(std::string(GetKey(13)->label.View()));
      EXPECT_EQ(trv->Down(), GroupedDoubleLines());
    }
    QTest::mouseClick(wall, Qt::LeftButton);
    QTest::mouseClick(lineSearch, Qt::LeftButton);
  });
  EXPECT_FALSE(GroupedDoubleLines());
  ASSERT_EQ(labels.size(), 2U);
  EXPECT_EQ(labels, (std::vector<std::string>{"{6275}  ", "{3281}  "}));
  EXPECT_EQ(keys, (std::vector<std::int16_t>{528, 571}));
  ModeEngine().drawingOpen = false;
  Hooks().messageText = nullptr;
}

TEST_F(MainWindowQt, PlacementAndDocksSurviveARestart) {
  WriteIni("");
  {
    TDlgKavrel32Main window(gate, Steps(true));
    DuringSession(window, [&] {
      // Tall enough for the right column once the navigation window joins the coordinates and switches.
      window.setGeometry(30, 40, 900, 1000);
      window.addDockWidget(Qt::RightDockWidgetArea, window.Dock("KVDBNav"));
      window.Dock("KVDBState")->close();
    });
  }
  const std::string ini = testing::ReadFileBytes(home.home + "Kavrel32.ini");
  EXPECT_NE(ini.find("Width=900"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("HintHidePause"), std::string::npos);
  ran.clear();
  quit = false;
  TDlgKavrel32Main again(gate, Steps(true));
  DuringSession(again, [&] {
    EXPECT_EQ(again.geometry().size(), QSize(900, 1000));
    EXPECT_EQ(again.dockWidgetArea(again.Dock("KVDBNav")), Qt::RightDockWidgetArea);
    EXPECT_TRUE(again.Dock("KVDBState")->isHidden());
    EXPECT_FALSE(again.ToolWindowAction("KVDBState")->isChecked());
  });
}

// The recent files of the INI file become the "Soubor" menu's items after its separator: the
// open drawing's (the first) not shown, at most five, each opening the name it holds.
TEST_F(MainWindowQt, TheFileMenuShowsTheRecentFilesAndAnItemOpensItsName) {
  class TRecentOpens final : public testing::TPortFake<TMainFileCommandsPort> {
   public:
    void NewDrawing(TFileCommandKeys&) override {}
    void OpenDrawing(TFileCommandKeys&) override {}
    void SaveDrawing() override {}
    void SaveDrawingAs() override {}
    void SaveCopy() override {}
    void OpenRecentFile(std::string_view name, TFileCommandKeys&) override { opened.push_back(std::string(name)); }
    void FilesDropped(const std::vector<std::string>&, TFileCommandKeys&) override {}
    void UrlDropped(std::string_view, TFileCommandKeys&) override {}
    bool CloseQuery(TFileCommandKeys&) override { return true; }
    std::vector<std::string> opened;
  } commands;
  std::string ini = "[Recent File List]\r\n";
  std::vector<std::string> names;
  for (int i = 1; i <= 7; ++i) {
    const std::string name = home.home + (i == 3 ? "R&D " : "výkres") + std::to_string(i) + ".vx6";
    testing::WriteFileBytes(name, "x");
    std::string oem;
    ASSERT_TRUE(SystemNameToOem(name, oem));
    names.push_back(oem);
    ini += std::to_string(i) + "=" + platform::OemToAnsi(oem) + "\r\n";
  }
  WriteIni(ini);
  DrawingCaptionState() = {};
  {
    TDlgKavrel32Main window(gate, Steps(true));
    const std::vector<QAction*>& recent = window.RecentActions();
    ASSERT_EQ(recent.size(), 5U);
    EXPECT_EQ(recent[0]->text(), "&1 " + QString::fromStdString(home.home) + "výkres2.vx6");
    EXPECT_EQ(recent[1]->text(), "&2 " + QString::fromStdString(home.home) + "R&&D 3.vx6");
    EXPECT_EQ(recent[4]->data().toByteArray().toStdString(), names[5]);
    EXPECT_EQ(DrawingCaptionState().recentFiles.size(), 6U);

    QMenu* file = window.Menu().Menu("Soubor");
    ASSERT_NE(file, nullptr);
    QStringList texts;
    for (QAction* a : file->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().section('\t', 0, 0));
    EXPECT_EQ(texts.mid(0, 9), (QStringList{"Nový", "Otevřít", "Uložit", "Uložit jako...", "Vytvoření kopie",
                                            "Vlastnosti", "Referenční výkresy", "-", recent[0]->text()}));
    EXPECT_EQ(texts.mid(12, 2), (QStringList{recent[4]->text(), "-"}));
    // The reference drawings' submenu and its five items.
    QStringList xref;
    for (QAction* a : window.Menu().Action("MnuXref")->menu()->actions()) xref.push_back(a->text());
    EXPECT_EQ(xref, (QStringList{"Vložit", "Správa", "Vše překreslit", "Vše znovu načíst", "Zjistit chybné reference"}));
    EXPECT_EQ(texts.back(), "Konec");

    // The window is not shown: its session would take the loop.
    file->popup(QPoint(0, 0));
    QTest::qWait(20);
    file->grab().save("/tmp/kv_file_menu.png");
    file->hide();
    recent[1]->trigger();
    QTest::qWait(20);
    EXPECT_EQ(commands.opened, std::vector<std::string>{names[2]});

    // A drawing opened goes to the top; the list follows at once.
    DrawingCaptionState().recentFiles.insert(DrawingCaptionState().recentFiles.begin(), names[6]);
    NotifyDrawingCaptionChanged();
    ASSERT_EQ(window.RecentActions().size(), 5U);
    EXPECT_EQ(window.RecentActions()[0]->data().toByteArray().toStdString(), names[0]);
  }
  platform::TIniFile saved;
  ASSERT_TRUE(saved.Load(home.home + "Kavrel32.ini"));
  EXPECT_EQ(saved.ReadString("Recent File List", "1", ""), platform::OemToAnsi(names[6]));
  EXPECT_EQ(saved.ReadString("Recent File List", "7", ""), platform::OemToAnsi(names[6])) << "a key beyond the list stays";
  DrawingCaptionState() = {};
}

// "Nastavení tisku..." follows the print command in the "Soubor" menu and hands the printer setup
// to printing once the menu has closed.
TEST_F(MainWindowQt, ThePrinterSetupItemRunsPrintingsSetup) {
  class TSetupRuns final : public testing::TPortFake<TPrintSetupDialogPort> {
   public:
    void RunPrinterSetup() override { ++runs; }
    int runs = 0;
  } setup;
  TDlgKavrel32Main window(gate, Steps(true));
  QMenu* file = window.Menu().Menu("Soubor");
  ASSERT_NE(file, nullptr);
  QStringList texts;
  for (QAction* a : file->actions()) texts.push_back(a->isSeparator() ? "-" : a->text().section('\t', 0, 0));
  const qsizetype at = texts.indexOf(QString::fromUtf8("Nastavení tisku..."));
  ASSERT_GT(at, 0);
  EXPECT_EQ(texts[at - 1], QString::fromUtf8("Tisk/plotrování"));
  QAction* item = window.Menu().Action("Druckereinrichten1");
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(setup.runs, 0) << "not while the menu is open";
  QCoreApplication::processEvents();
  EXPECT_EQ(setup.runs, 1);
}

// The viewer submenu under "Export" is shown once a viewer is found (without one it stays hidden); its "2D pohled" and
// "3D pohled" hand the views to the exchange once the menu has closed. The desktop is asked once, as "Export" first
// opens, never by the start: what the opened menu shows is what an answer at the start showed.
TEST_F(MainWindowQt, TheViewerSubmenuIsOfferedWhenAViewerIsFound) {
  class TViewerRuns final : public testing::TPortFake<TExchangeMenuPort> {
   public:
    bool ExportFacilityData() override { return false; }
    bool ExportMeeting2D() override {
      ran.push_back("2D");
      return true;
    }
    bool ExportMeeting3D() override {
      ran.push_back("3D");
      return true;
    }
    bool StartViewer(const std::string&) override { return false; }
    bool IsMeetingViewerRegistered() override {
      ++asked;
      return registered;
    }
    bool registered = false;
    int asked = 0;
    std::vector<std::string> ran;
  };
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "a viewer found" : "no viewer");
    ran.clear();
    quit = false;
    TViewerRuns exchange;
    exchange.registered = registered;
    TDlgKavrel32Main window(gate, Steps(true));
    QAction* submenu = window.Menu().Action("MnuJVmeetingAction");
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->text(), QString::fromUtf8("Prohlížeč"));
    EXPECT_FALSE(submenu->isVisible()) << "before the first show";
    QMenu* exports = window.Menu().Menu("Export");
    ASSERT_NE(exports, nullptr);
    ASSERT_TRUE(exports->actions().contains(submenu));
    int askedByStart = -1;
    std::vector<bool> visible;
    DuringSession(window, [&] {
      askedByStart = exchange.asked;
      for (int i = 0; i < 2; ++i) {
        exports->popup(QPoint(0, 0));
        QTest::qWait(10);
        visible.push_back(submenu->isVisible());
        exports->hide();
      }
      window.Menu().Action("MnuJVmeeting2D")->trigger();
      window.Menu().Action("MnuJVmeeting3D")->trigger();
      QCoreApplication::processEvents();
    });
    EXPECT_EQ(askedByStart, 0);
    EXPECT_EQ(exchange.asked, 1);
    EXPECT_EQ(visible, (std::vector<bool>{registered, registered}));
    EXPECT_EQ(exchange.ran, (std::vector<std::string>{"2D", "3D"}));
  }
}

// "Konstrukce krovu" ends the "TRV systém" menu: offered only while a drawing is open, it hands the
// roof's timber construction to the building parts once the menu has closed, the gate waiting.
TEST_F(MainWindowQt, TheRoofTimberItemRunsTheTimberConstructionWhileADrawingIsOpen) {
  class TTimberRuns final : public testing::TPortFake<TRoofTimberPort> {
   public:
    void GenerateRafters(TEventGate&) override { ++runs; }
    int runs = 0;
  } timber;
  TDlgKavrel32Main window(gate, Steps(true));
  QMenu* trv = window.Menu().Menu("TRV systém");
  ASSERT_NE(trv, nullptr);
  QAction* item = window.Menu().Action("Sparrengenerierung1");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString::fromUtf8("Konstrukce krovu"));
  EXPECT_EQ(trv->actions().last(), item);
  EXPECT_FALSE(item->isEnabled()) << "no drawing open yet";
  bool enabled = false;
  DuringSession(window, [&] {
    enabled = item->isEnabled();
    item->trigger();
    EXPECT_EQ(timber.runs, 0) << "not while the menu is open";
    QCoreApplication::processEvents();
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(timber.runs, 1);
}

// The links' items stand where their paths say, those the links do not show are left out, and an item
// runs its link only while the engine waits for input, once the menu has closed.
TEST_F(MainWindowQt, TheLinksItemsRunOnlyWhileTheEngineWaits) {
  class TLinkItems final : public testing::TPortFake<TLinkMenuPort> {
   public:
    std::span<const TLinkMenuItem> LinkMenuItems() override { return items; }
    bool LinkMenuItemShown(std::string_view item) override { return item != "Hidden1"; }
    void RunLinkMenuItem(std::string_view item) override { runs.emplace_back(item); }
    std::vector<std::string> runs;
    TLinkMenuItem items[3] = {{"Ovrin1", {"Pohled", "ObjectViewer", {}}},
                              {"MnuExportO2C", {"Soubor", "Export", "Do O2C souboru"}},
                              {"Hidden1", {"Pohled", "Skryto", {}}}};
  } links;
  TDlgKavrel32Main window(gate, Steps(true));
  QAction* viewer = window.Menu().Action("Ovrin1");
  QAction* o2c = window.Menu().Action("MnuExportO2C");
  ASSERT_NE(viewer, nullptr);
  ASSERT_NE(o2c, nullptr);
  EXPECT_EQ(window.Menu().Action("Hidden1"), nullptr);
  EXPECT_TRUE(window.Menu().Menu("Pohled")->actions().contains(viewer));
  EXPECT_TRUE(window.Menu().Menu("Export")->actions().contains(o2c));
  EXPECT_EQ(o2c->text(), QString::fromUtf8("Do O2C souboru"));
  viewer->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(links.runs.empty()) << "no command is waiting";
  DuringSession(window, [&] {
    viewer->trigger();
    o2c->trigger();
    QCoreApplication::processEvents();
  });
  EXPECT_EQ(links.runs, (std::vector<std::string>{"Ovrin1", "MnuExportO2C"}));
}

// "Nápověda": its first item posts the help command while the core waits, "Info/pauza" shows the
// information dialog.
TEST_F(MainWindowQt, TheHelpMenuPostsTheHelpCommandAndShowsTheInformationDialog) {
  TDlgKavrel32Main window(gate, Steps(true));
  QMenu* help = window.Menu().Menu("Nápověda");
  ASSERT_NE(help, nullptr);
  QStringList texts;
  for (QAction* a : help->actions()) texts.push_back(a->text().section('\t', 0, 0));
  EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Nápověda"), QString::fromUtf8("Info/pauza")}));

  QString shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    shown = modal->findChild<QWidget*>("LVersNo") != nullptr ? "info" : modal->objectName();
    modal->close();
  });
  watch.start(10);
  window.Menu().Action("MnuHilfeInfo")->trigger();
  for (int i = 0; i < 200 && shown.isEmpty(); ++i) QTest::qWait(10);
  watch.stop();
  EXPECT_EQ(shown, "info");

  DuringSession(window, [&] { window.Menu().Action("MnuHilfeOnline")->trigger(); });
  EXPECT_NE(std::find(keys.begin(), keys.end(), 6100), keys.end());
}

// "Nástroje > Volby" shows the options dialog filled from the window's options; unticking the snap
// marker with OK turns it off for object snap at once and in Kavrel32.ini once the window goes.
TEST_F(MainWindowQt, TheOptionsItemsDialogSetsTheSnapOptionsAndTheIniKeepsThem) {
  WriteIni("[MainWindow]\r\nFangTypAnzeigen=1\r\n");
  {
    TDlgKavrel32Main window(gate, Steps(true));
    ASSERT_NE(window.Menu().Action("MnuOptionen"), nullptr);
    EXPECT_EQ(window.Menu().Action("MnuOptionen")->text().section('\t', 0, 0), QString::fromUtf8("Volby"));
    EXPECT_TRUE(SnapOptionsPort().ShowSnapMarker());
    QString shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* form = dynamic_cast<TFOptions*>(QApplication::activeModalWidget());
      if (form == nullptr || !shown.isEmpty()) return;
      shown = form->windowTitle();
      if (const char* folder = std::getenv("KV_SCREENSHOTS")) form->grab().save(QString(folder) + "/options_menu.png");
      EXPECT_TRUE(form->FangTypAnzeigen());
      form->findChild<QCheckBox*>("FangPunktAnzeigen")->setChecked(false);
      form->findChild<QPushButton*>("BtnOK")->click();
    });
    watch.start(5);
    DuringSession(window, [&] { window.Menu().Action("MnuOptionen")->trigger(); });
    watch.stop();
    EXPECT_EQ(shown, QString::fromUtf8("KAVREL volby"));
    EXPECT_FALSE(SnapOptionsPort().ShowSnapMarker());
    EXPECT_NE(std::find(keys.begin(), keys.end(), 27), keys.end());
  }
  platform::TIniFile ini;
  ASSERT_TRUE(ini.Load(home.home + "Kavrel32.ini"));
  EXPECT_EQ(ini.ReadString("MainWindow", "FangTypAnzeigen", "-"), "0");
}

// The point input asks the window which menu shows (the symbol menus take points over the grid by
// it) and sets the reference point's option for the time of a typed value; the window gone, the
// stand-in answers again.
TEST_F(MainWindowQt, ThePointInputReadsTheShownMenuAndSetsTheReferencePointOption) {
  {
    TDlgKavrel32Main window(gate, Steps(true));
    SetMenuNumber(27);
    EXPECT_EQ(PointInputShellPort().CurrentToolCommand(), 27);
    SetMenuNumber(198);
    EXPECT_EQ(PointInputShellPort().CurrentToolCommand(), 198);
    const bool before = SnapOptionsPort().ShowReferencePoint();
    PointInputShellPort().SetShowReferencePoint(!before);
    EXPECT_EQ(SnapOptionsPort().ShowReferencePoint(), !before);
    PointInputShellPort().SetShowReferencePoint(before);
    EXPECT_EQ(SnapOptionsPort().ShowReferencePoint(), before);
  }
  EXPECT_EQ(PointInputShellPort().CurrentToolCommand(), 0);
}

// The docks of an edge share what the window has at every size it allows: at 800 x 500 none covers
// another and each keeps a readable strip, scrolling what it cannot show; at 1600 x 1000 each shows
// its whole client.
TEST_F(MainWindowQt, TheDocksOfAnEdgeFitTheWindowAtEverySize) {
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    for (const QSize size : {QSize(800, 500), QSize(1600, 1000)}) {
      SCOPED_TRACE(size.height());
      window.resize(size);
      QTest::qWait(50);
      ASSERT_EQ(window.size(), size);
      std::vector<QDockWidget*> docks;
      for (QDockWidget* dock : window.findChildren<QDockWidget*>())
        if (dock->isVisible() && !dock->isFloating()) docks.push_back(dock);
      ASSERT_EQ(docks.size(), 5U);
      for (std::size_t i = 0; i < docks.size(); ++i) {
        const QRect rect = docks[i]->geometry();
        EXPECT_TRUE(window.rect().contains(rect)) << docks[i]->objectName().toStdString();
        EXPECT_GE(rect.height(), docks[i]->minimumSizeHint().height()) << docks[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < docks.size(); ++j)
          EXPECT_FALSE(rect.intersects(docks[j]->geometry()))
              << docks[i]->objectName().toStdString() << " " << docks[j]->objectName().toStdString();
        const auto* scroll = qobject_cast<QScrollArea*>(docks[i]->widget());
        ASSERT_NE(scroll, nullptr) << docks[i]->objectName().toStdString();
        if (scroll && size.height() == 1000) {
          EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << docks[i]->objectName().toStdString();
        }
      }
      window.grab().save(QStringLiteral("/tmp/kv_main_window_%1.png").arg(size.width()));
    }
  });
}

// The window's ticks ask after the save thread while the session waits, so an ended save is
// reported without waiting for the engine to read its next timer or key.
TEST_F(MainWindowQt, TheTicksCollectAnEndedSaveWhileTheSessionWaits) {
  testing::FakeDrawingFiles files;
  TDlgKavrel32Main window(gate, Steps(true));
  DuringSession(window, [&] {
    const int before = files.saveRunningAsked;
    for (int i = 0; i < 300 && files.saveRunningAsked == before; ++i) QTest::qWait(10);
    EXPECT_GT(files.saveRunningAsked, before);
  });
}

}  // namespace
}  // namespace kv
