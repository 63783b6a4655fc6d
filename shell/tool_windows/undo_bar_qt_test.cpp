#include <QtGui/QAction>
#include <QtGui/QHelpEvent>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/undo_bar_qt.h"

namespace kv {
namespace {

// The engine on a new drawing with its undo journals, the bar on a window's tool bar and its
// actions in an Edit menu, installed as the journal's shell port. The messages read "{n}",
// except the undo word and a label with Czech letters (CP852: ě 0xD8, Ř 0xFC, Í 0xD6).
class UndoBarWidget : public ::testing::Test {
 protected:
  UndoBarWidget() {
    Hooks().messageText = [](int n) -> std::string {
      if (n == 6348) return "Zp\xD8t";
      if (n == 3279) return "\xFC\xD6ZNOUT";
      return "{" + std::to_string(n) + "}";
    };
    journals = InitUndoJournals();
    ClearUndoJournals();
    bar = new TUndoBar(window.addToolBar("Zpět/Obnov"), h.Gate());
    edit.addAction(bar->UndoAction());
    edit.addAction(bar->RedoAction());
    InstallUndoShellPort(&bar->Port());
  }
  ~UndoBarWidget() override {
    InstallUndoShellPort(nullptr);
    CloseUndoJournals();
  }

  void Step(std::int16_t name) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, h.AddLine(h.layers[0], 1)));
    BeginUndoStep();
    JournalEntityCreated(r);
    EndUndoStep(name);
  }
  // Enabled: the button, the action and the menu's item, which must agree.
  static bool Enabled(QToolButton* button, QAction* action, QMenu& menu) {
    EXPECT_EQ(button->isEnabled(), action->isEnabled());
    EXPECT_EQ(menu.actions().contains(action), true);
    return action->isEnabled();
  }
  // The tip the button shows when the pointer rests on it; empty when it shows none (the tip
  // shown before stays).
  static QString ShownTip(QToolButton* button) {
    const QString before = "-";
    QToolTip::showText(button->mapToGlobal(QPoint(5, 5)), before, button);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(button, &help);
    const QString shown = QToolTip::text();
    return shown == before ? QString() : shown;
  }

  testing::TEngineHarness h;
  bool journals = false;
  QMainWindow window;
  QMenu edit{"Úpravy"};
  TUndoBar* bar = nullptr;
};

TEST_F(UndoBarWidget, ButtonsAndItemsFollowTheJournalWithCzechHints) {
  ASSERT_TRUE(journals);
  window.show();
  QToolButton* undo = bar->UndoButton();
  QToolButton* redo = bar->RedoButton();
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(undo->objectName(), "SBUndo");
  EXPECT_EQ(redo->size(), QSize(24, 24));
  EXPECT_FALSE(Enabled(undo, bar->UndoAction(), edit));
  EXPECT_FALSE(Enabled(redo, bar->RedoAction(), edit));

  Step(Msg(3279));
  EXPECT_TRUE(Enabled(undo, bar->UndoAction(), edit));
  EXPECT_FALSE(Enabled(redo, bar->RedoAction(), edit));
  EXPECT_EQ(undo->toolTip(), QString::fromUtf8("Zpět{6349}ŘÍZNOUT{6350}{6373}"));
  EXPECT_EQ(ShownTip(undo), QString::fromUtf8("Zpět{6349}ŘÍZNOUT{6350}{6373}"));
  // Without a hint the button shows no tip at all, not its action's text.
  EXPECT_EQ(ShownTip(redo), QString());

  h.UseRealRootMenu();
  bar->UndoAction()->trigger();  // the Edit menu's item
  h.Run();
  EXPECT_EQ(h.Layer(h.layers[0]).cnt, 0);
  EXPECT_FALSE(Enabled(undo, bar->UndoAction(), edit));
  EXPECT_TRUE(Enabled(redo, bar->RedoAction(), edit));
  EXPECT_EQ(ShownTip(undo), QString());
  EXPECT_EQ(ShownTip(redo), QString::fromUtf8("{6365}{6366}ŘÍZNOUT{6367}{6374}"));
}

TEST_F(UndoBarWidget, ButtonsAndItemsTypeCtrlZAndCtrlY) {
  ASSERT_TRUE(journals);
  Step(Msg(3279));
  InstallUndoShellPort(nullptr);
  // Both enabled by hand: the journal would otherwise follow the keys.
  bar->RedoAction()->setEnabled(true);
  window.show();
  QTest::mouseClick(bar->UndoButton(), Qt::LeftButton);
  bar->UndoAction()->trigger();
  QTest::mouseClick(bar->RedoButton(), Qt::LeftButton);
  bar->RedoAction()->trigger();
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{kKeyCtrlZ, kKeyCtrlZ, kKeyCtrlY, kKeyCtrlY}));
}

TEST_F(UndoBarWidget, TakesItsPortBackWhenItGoesFirst) {
  EXPECT_EQ(&UndoShellPort(), &bar->Port());
  const std::int16_t instance = DefaultPort<TUndoShellPort>().GetSwapInstanceNumber();
  EXPECT_EQ(bar->Port().GetSwapInstanceNumber(), instance);
  delete bar;
  EXPECT_EQ(&UndoShellPort(), &DefaultPort<TUndoShellPort>());
  Step(Msg(3279));  // the journal's update reaches no bar that is gone
}

}  // namespace
}  // namespace kv
