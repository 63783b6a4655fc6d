// A dock of a main window bound to its state on Qt's offscreen platform: docking at another edge,
// tearing off and docking again choose the layout and the client size together.
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {
namespace {

// Two controls: above each other in the vertical strip, side by side in the horizontal one.
class PairToolState final : public TCustomToolBarState {
 public:
  int arranged = 0;

 protected:
  void ArrangeVertical() override {
    ++arranged;
    ArrangeFromTable({{0, 0, 40, 60}, {{0, 0, 40, 30}, {0, 30, 40, 30}}});
  }
  void ArrangeHorizontal() override {
    ++arranged;
    ArrangeFromTable({{0, 0, 80, 30}, {{0, 0, 40, 30}, {40, 0, 40, 30}}});
  }
  TClientSize GetVerticalSize() const override { return {40, 60}; }
  TClientSize GetHorizontalSize() const override { return {80, 30}; }
};

class ToolWindowQt : public ::testing::Test {
 protected:
  ToolWindowQt() {
    window.setCentralWidget(new QWidget);
    dock = new QDockWidget("Navigace", &window);
    auto* body = new QWidget(dock);
    first = new QWidget(body);
    second = new QWidget(body);
    dock->setWidget(body);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(600, 400);
    window.show();
    tool = AttachToolWindow(dock, &state);
    state.Refresh();
  }

  QSize ClientSize() const { return DockClient(*dock)->size(); }

  PairToolState state;
  QMainWindow window;
  QDockWidget* dock;
  QWidget* first;
  QWidget* second;
  TKVToolWindow* tool;
};

TEST_F(ToolWindowQt, DocksFloatingAndBackChooseTheLayout) {
  EXPECT_EQ(tool->Place(), TDockClass::vertical);
  EXPECT_EQ(ClientSize(), QSize(40, 60));
  EXPECT_EQ(second->geometry(), QRect(0, 30, 40, 30));

  // Left to top: the horizontal strip.
  window.addDockWidget(Qt::TopDockWidgetArea, dock);
  EXPECT_EQ(tool->Place(), TDockClass::horizontal);
  EXPECT_FALSE(state.Vertical());
  EXPECT_EQ(ClientSize(), QSize(80, 30));
  EXPECT_EQ(second->geometry(), QRect(40, 0, 40, 30));

  // Torn off: it keeps the strip it had.
  const int arranged = state.arranged;
  dock->setFloating(true);
  EXPECT_EQ(tool->Place(), TDockClass::floating);
  EXPECT_FALSE(state.Vertical());
  EXPECT_EQ(ClientSize(), QSize(80, 30));
  EXPECT_EQ(state.arranged, arranged);

  // Dropped at the right edge: vertical again.
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  dock->setFloating(false);
  EXPECT_EQ(tool->Place(), TDockClass::vertical);
  EXPECT_TRUE(state.Vertical());
  EXPECT_EQ(ClientSize(), QSize(40, 60));
  EXPECT_EQ(second->geometry(), QRect(0, 30, 40, 30));
}

TEST_F(ToolWindowQt, LeftToRightChangesNothing) {
  const int arranged = state.arranged;
  window.addDockWidget(Qt::RightDockWidgetArea, dock);
  EXPECT_EQ(DockClassOf(*dock), TDockClass::vertical);
  EXPECT_EQ(state.arranged, arranged);
  EXPECT_EQ(ClientSize(), QSize(40, 60));
}

TEST_F(ToolWindowQt, AStateBoundAtTheTopStartsHorizontal) {
  PairToolState other;
  auto* top = new QDockWidget("Souřadnice", &window);
  window.addDockWidget(Qt::BottomDockWidgetArea, top);
  TKVToolWindow* bound = AttachToolWindow(top, &other);
  EXPECT_EQ(DockClient(*top), bound->Client());
  EXPECT_FALSE(other.Vertical());
  EXPECT_EQ(DockClient(*top)->size(), QSize(80, 30));
  delete top;  // before its state
}

TEST_F(ToolWindowQt, TheDockGoingUnbindsItsState) {
  ASSERT_EQ(state.ToolWindow(), tool);
  delete dock;
  EXPECT_EQ(state.ToolWindow(), nullptr);
  state.Refresh();  // no window left to arrange
}

}  // namespace
}  // namespace kv
