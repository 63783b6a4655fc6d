// The main window's menu bar on Qt's offscreen platform: built from the command table, clicks and
// shortcut keys post the commands' key sequences into the event gate, and a shortcut that is also a
// typed key acts only while a menu waits for its choice.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_conversion.h"
#include "engine/core/mode_stack.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/leaving_mode.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/testing/qt_environment.h"
#include "shell/window/main_menu_qt.h"
#include "shell/testing/posted_keys_qt.h"

namespace kv {
namespace {

class MenuHostRecord final : public TMainMenuHost {
 public:
  void ShowWarning(int code) override { warnings.push_back(code); }
  std::vector<int> warnings;
};

// The drawing window: it hands its keys to the gate.
class KeyForwarder final : public QWidget {
 public:
  explicit KeyForwarder(platform::TEventSink& sink) : sink_(sink) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* e) override { platform::SendQtKeyEvent(sink_, *e); }
  void keyReleaseEvent(QKeyEvent* e) override { platform::SendQtKeyEvent(sink_, *e); }

 private:
  platform::TEventSink& sink_;
};

// A stand-in for every mode an item leads to, as the program's start-up registers them before the
// window is built.
struct TCommandModes {
  TCommandModes() {
    TKeyConversionTables tables;
    SetDefaultKeyTables(tables);
    for (const TMenuCommand& c : MenuCommands()) {
      const std::int16_t mode = MenuCommandMode(c, tables);
      if (mode != 0) (void)RegisterMode(mode, testing::LeavingMode());
    }
  }
};

std::vector<std::string> Texts(const QMenu* menu) {
  std::vector<std::string> out;
  for (const QAction* a : menu->actions()) out.push_back(a->text().toStdString());
  return out;
}

class MainMenuQt : public ::testing::Test {
 protected:
  MainMenuQt() : drawing(new KeyForwarder(gate)), menu(window.menuBar(), gate, host) {
    CreateSharedEventQueue();
    AllocModeStack();
    gate.AttachSource(&source);
    window.setCentralWidget(drawing);
    window.show();
    drawing->setFocus();
  }
  ~MainMenuQt() override {
    platform::RemoveKeyboardHook();
    FreeModeStack();
    FreeSharedEventQueue();
  }

  // The modes of the stack, the root first.
  static void Frames(const std::vector<std::int16_t>& modes) {
    ResetModeStack();
    for (std::int16_t m : modes) PushMode(m, 16, nullptr);
  }
  // Runs the input from the event loop of the mode engine's input wait; every key code queued, in
  // order.
  std::vector<int> During(const std::function<void()>& input) { return testing::KeysPostedDuring(gate, drawing, input); }
  // A keystroke with the text it types, as the window system delivers it.
  void Click(Qt::Key key, const char* text, Qt::KeyboardModifiers modifiers) {
    QTest::sendKeyEvent(QTest::Click, drawing, key, QString::fromUtf8(text), modifiers);
  }

  testing::FreshContext fresh;
  TCommandModes modes;
  platform::TQtEventSource source;
  TEventGate gate;
  MenuHostRecord host;
  QMainWindow window;
  KeyForwarder* drawing;
  TMainMenu menu;
};

TEST(MainMenuShortcutKeys, ValuesBecomeKeySequences) {
  const struct {
    int id;
    QKeySequence keys;
  } cases[] = {
      {4000, QKeySequence(Qt::SHIFT | Qt::Key_J)},
      {4001, QKeySequence(Qt::Key_R)},
      {4002, QKeySequence(Qt::ALT | Qt::Key_M)},
      {4007, QKeySequence(Qt::SHIFT | Qt::Key_Less)},
      {4017, QKeySequence(Qt::Key_Less)},
      {4020, QKeySequence(Qt::Key_Minus)},
      {4022, QKeySequence(Qt::ALT | Qt::Key_Apostrophe)},
      {4023, QKeySequence(Qt::ALT | Qt::Key_Tab)},
      {4024, QKeySequence(Qt::ALT | Qt::Key_ssharp)},
      {4033, QKeySequence(Qt::CTRL | Qt::Key_X)},
      {4039, QKeySequence(Qt::ALT | Qt::Key_0)},
      {4040, QKeySequence(Qt::CTRL | Qt::Key_Q)},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortcutKeySequence(MenuShortcutValue(c.id)), c.keys) << c.id;
  for (const TMenuShortcut& s : MenuShortcuts()) {
    EXPECT_FALSE(ShortcutKeySequence(MenuShortcutValue(s.id)).isEmpty()) << s.id;
    // The key shown is the key that the window's keys map back to.
    const int virtualKey = MenuShortcutKey(s.id).virtualKey;
    EXPECT_EQ(platform::VirtualKeyOfQtKey(platform::QtKeyOfVirtualKey(virtualKey), Qt::NoModifier), virtualKey)
        << s.id;
  }
  // With Shift the extra key types ">": still the same key.
  EXPECT_EQ(platform::VirtualKeyOfQtKey(Qt::Key_Greater, Qt::ShiftModifier), platform::kVkOem102);
  EXPECT_TRUE(ShortcutKeySequence(0).isEmpty());
}

TEST_F(MainMenuQt, BuildsTheMenusFromTheTable) {
  std::vector<std::string> titles;
  for (const QAction* a : window.menuBar()->actions()) titles.push_back(a->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"Soubor", "Úpravy", "Zobrazení", "Kreslení", "Editace", "TRV systém",
                                              "Pohled", "Nástroje"}));
  ASSERT_NE(menu.Menu("Editace"), nullptr);
  EXPECT_EQ(Texts(menu.Menu("Editace")),
            (std::vector<std::string>{"Úpravy\tAlt+K", "Vymazat\tL", "Posun\tB", "Kopírovat\tK", "Otočit\tD",
                                      "Zrcadlit", "Táhnout\tAlt+S", "Zvětšit\tAlt+D", "Změny (2D)\tAlt+W",
                                      "Nová skupina\tAlt+N", "Edit SET\tShift+E", "3D editace\t<"}));
  EXPECT_EQ(Texts(menu.Menu("Soubor")), (std::vector<std::string>{"Import ", "Export", "Tisk/plotrování\tAlt+P"}));
  EXPECT_EQ(Texts(menu.Menu("Export")), (std::vector<std::string>{"Do DWG/DXF souboru...", "Obrázek",
                                                                  "Do DWF souboru", "Do SFM souboru"}));
  EXPECT_EQ(Texts(menu.Menu("Pohled")),
            (std::vector<std::string>{"Měřítko", "Lupa\t-", "Maximální velikost", "Správa fólií\tF",
                                      "Práce se situacemi (3D)\tCtrl+B", "Půdorys\tAlt+0", "Pohled zepředu\tAlt+'",
                                      "Pohled zezadu", "Pohled zleva", "Pohled zprava", "Paralelně\tAlt+Tab",
                                      "Perspektiva\tAlt+ß", "Vidět 3D\tQ", "Skryté čáry\tShift+Q",
                                      "Quick Shader\tCtrl+Q"}));
  // Every command item is there under its name, enabled as the table says.
  for (const TMenuCommand& c : MenuCommands()) {
    const QAction* a = menu.Action(c.item);
    ASSERT_NE(a, nullptr) << c.item;
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.item;
  }
  for (const char* name : {"MnuZeichnen3DElemente", "MnuEdit3DEdit"}) {
    ASSERT_NE(menu.Action(name), nullptr) << name;
    EXPECT_TRUE(menu.Action(name)->isEnabled()) << name << " offers its items";
  }
  EXPECT_EQ(menu.Menu("3D elementy")->menuAction(), menu.Action("MnuZeichnen3DElemente"));
  EXPECT_EQ(menu.Menu("TRV systém")->menuAction(), menu.Action("MnuRorezudud"));
  // Shown only: no shortcut of ours is Qt's.
  for (const QAction* a : window.menuBar()->findChildren<QAction*>()) EXPECT_TRUE(a->shortcut().isEmpty());
}

TEST_F(MainMenuQt, AClickPostsItsCommand) {
  Frames({0, 516, 3});
  const std::vector<int> codes = During([this] {
    menu.Action("MnuEditBewegen")->trigger();
    // Only posted: nothing reached the gate yet.
    EXPECT_FALSE(gate.PostedSet() & kGateKeys);
  });
  EXPECT_EQ(codes, (std::vector<int>{349, 3, 315}));
  EXPECT_EQ(During([this] { menu.Action("MnuAnsichtOrtho")->trigger(); }), std::vector<int>{280});
  EXPECT_EQ(menu.Send(40), 1);
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(MainMenuQt, KeysThatTypeActOnlyWhileAMenuWaits) {
  const std::vector<int> move = {349, 3, 315};
  const std::vector<int> hiddenLines = {349, 3, 347, 344};
  const std::vector<int> auxiliaryLines = {349, 3, 349, 320, 319};
  const struct {
    const char* name;
    std::vector<std::int16_t> frames;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> codes;
  } cases[] = {
      {"B on the root's page", {0, 11, 3}, Qt::Key_B, "b", Qt::NoModifier, move},
      {"B in the menus' base input", {0, 11}, Qt::Key_B, "b", Qt::NoModifier, move},
      {"B in a text input", {0, 250, 4}, Qt::Key_B, "b", Qt::NoModifier, {'b'}},
      {"B while a command wants a point", {0, 516, 3}, Qt::Key_B, "b", Qt::NoModifier, {'b'}},
      {"minus on the root's page", {0, 11, 3}, Qt::Key_Minus, "-", Qt::NoModifier, {349, 3, 349, 347}},
      {"minus in a number", {0, 250, 13}, Qt::Key_Minus, "-", Qt::NoModifier, {'-'}},
      {"Shift+Q on the root's page", {0, 11, 3}, Qt::Key_Q, "Q", Qt::ShiftModifier, hiddenLines},
      {"Shift+Q in a text input", {0, 250, 4}, Qt::Key_Q, "Q", Qt::ShiftModifier, {'Q'}},
      {"Ctrl+X in a text input", {0, 250, 4}, Qt::Key_X, "\x18", Qt::ControlModifier, auxiliaryLines},
      {"a key of no shortcut", {0, 11, 3}, Qt::Key_A, "a", Qt::NoModifier, {'a'}},
  };
  for (const auto& c : cases) {
    Frames(c.frames);
    EXPECT_EQ(During([&] { Click(c.key, c.text, c.modifiers); }), c.codes) << c.name;
  }
}

// An item whose mode is missing is disabled and its shortcut types; once the mode is registered,
// the next opening of a menu offers it.
TEST_F(MainMenuQt, ItemsWaitForTheirModes) {
  ASSERT_TRUE(UnregisterMode(501));
  ASSERT_TRUE(UnregisterMode(1006));
  Q_EMIT menu.Menu("Pohled")->aboutToShow();
  for (const char* item : {"MnuEditKopieren", "MnuAnsichtBlicke"}) EXPECT_FALSE(menu.Action(item)->isEnabled()) << item;
  EXPECT_TRUE(menu.Action("MnuEditBewegen")->isEnabled());
  EXPECT_TRUE(menu.Action("MnuAnsichtOrtho")->isEnabled()) << "a view switch leads to no mode";
  Frames({0, 11, 3});
  EXPECT_EQ(During([this] { Click(Qt::Key_K, "k", Qt::NoModifier); }), std::vector<int>{'k'});

  ASSERT_TRUE(RegisterMode(501, testing::LeavingMode()));
  Q_EMIT menu.Menu("Editace")->aboutToShow();
  EXPECT_TRUE(menu.Action("MnuEditKopieren")->isEnabled());
  EXPECT_EQ(During([this] { Click(Qt::Key_K, "k", Qt::NoModifier); }), (std::vector<int>{349, 3, 316}));
}

// The two 3D submenus follow their items, and their keys (the extra key of European keyboards,
// "<" and with Shift ">") open them while a menu waits and type otherwise.
TEST_F(MainMenuQt, The3DSubmenusAreOfferedWithTheirItemsAndOpenByTheirKeys) {
  // A 3D menu whose first page calls modes not there (1025 + key) and whose second page keeps its
  // keys: the 3D editing leads to missing modes, the 3D elements to the menu.
  TModeEntry menu3D = testing::LeavingMode();
  menu3D.keyWalk = [](std::int16_t self, std::span<const int> keys) -> TMenuKeyStep {
    if (keys[0] == 20) return {self, keys.size()};
    return {static_cast<std::int16_t>(1025 + keys[0]), 1};
  };
  ASSERT_TRUE(UnregisterMode(1063));
  ASSERT_TRUE(RegisterMode(1063, menu3D));
  Q_EMIT menu.Menu("Editace")->aboutToShow();
  EXPECT_FALSE(menu.Action("MnuEdit3DEdit")->isEnabled());
  EXPECT_TRUE(menu.Action("MnuZeichnen3DElemente")->isEnabled());
  Frames({0, 11, 3});
  EXPECT_EQ(During([this] { Click(Qt::Key_Less, "<", Qt::NoModifier); }), std::vector<int>{'<'})
      << "a submenu not offered takes no key";

  for (int m = 51; m <= 59; ++m) {
    ASSERT_GT(MenuCommandMode(*FindMenuCommand(m), gate.Tables()), 1025) << m;
    (void)RegisterMode(MenuCommandMode(*FindMenuCommand(m), gate.Tables()), testing::LeavingMode());
  }
  Q_EMIT menu.Menu("Editace")->aboutToShow();
  EXPECT_TRUE(During([this] { Click(Qt::Key_Less, "<", Qt::NoModifier); }).empty());
  EXPECT_TRUE(menu.Menu("3D editace")->isVisible());
  menu.Menu("3D editace")->hide();
  EXPECT_TRUE(During([this] { Click(Qt::Key_Greater, ">", Qt::ShiftModifier); }).empty());
  EXPECT_TRUE(menu.Menu("3D elementy")->isVisible());
  menu.Menu("3D elementy")->hide();
  drawing->setFocus();
  Frames({0, 250, 4});
  EXPECT_EQ(During([this] { Click(Qt::Key_Less, "<", Qt::NoModifier); }), std::vector<int>{'<'});
}

TEST_F(MainMenuQt, AltShortcutsReachTheGateOnceThroughTheHook) {
  platform::InstallKeyboardHook(gate);
  Frames({0, 11, 3});
  EXPECT_EQ(During([this] { Click(Qt::Key_K, "k", Qt::AltModifier); }), std::vector<int>{1075});
  EXPECT_EQ(During([this] { Click(Qt::Key_0, "0", Qt::AltModifier); }), std::vector<int>{385});
  EXPECT_TRUE(host.warnings.empty());
}

TEST_F(MainMenuQt, ATextFieldOfTheWindowKeepsItsKeys) {
  auto* edit = new QLineEdit;
  window.addToolBar("Parametry textu")->addWidget(edit);
  edit->setFocus();
  Frames({0, 11, 3});
  EXPECT_TRUE(During([edit] { QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_B, QString("b"), Qt::NoModifier); })
                  .empty());
  EXPECT_EQ(edit->text().toStdString(), "b");
}

TEST_F(MainMenuQt, ItemsOfTheWindowGetTheirShortcuts) {
  QAction* save = menu.Menu("Soubor")->addAction("Uložit");
  int saved = 0;
  QObject::connect(save, &QAction::triggered, [&saved] { ++saved; });
  menu.AddItem("MnuDateiSpeichern", save);
  EXPECT_EQ(save->text().toStdString(), "Uložit\tShift+J");
  EXPECT_EQ(menu.Action("MnuDateiSpeichern"), save);

  Frames({0, 11, 3});
  EXPECT_TRUE(During([this] { Click(Qt::Key_J, "J", Qt::ShiftModifier); }).empty());
  EXPECT_EQ(saved, 1);
  Frames({0, 250, 4});
  EXPECT_EQ(During([this] { Click(Qt::Key_J, "J", Qt::ShiftModifier); }), std::vector<int>{'J'});
  EXPECT_EQ(saved, 1);
}

// Saving acts in place: its key saves in a menu that asks its choice by a point (the hidden-line
// menu) and in a command's point input, where the other letters stay the input's keys.
TEST_F(MainMenuQt, TheSaveKeySavesWhereverAPointInputWaits) {
  QAction* save = menu.Menu("Soubor")->addAction("Uložit");
  int saved = 0;
  QObject::connect(save, &QAction::triggered, [&saved] { ++saved; });
  menu.AddItem("MnuDateiSpeichern", save);
  const struct {
    std::vector<std::int16_t> frames;
    const char* where;
  } cases[] = {{{0, 1033, 3}, "hidden-line menu"}, {{0, 1033, 1092, 3}, "its options"}, {{0, 500, 3}, "a command's point"}};
  for (const auto& c : cases) {
    Frames(c.frames);
    EXPECT_TRUE(During([this] { Click(Qt::Key_J, "J", Qt::ShiftModifier); }).empty()) << c.where;
    EXPECT_EQ(During([this] { Click(Qt::Key_R, "r", Qt::NoModifier); }), std::vector<int>{'r'}) << c.where;
  }
  EXPECT_EQ(saved, 3);
}

}  // namespace
}  // namespace kv
