/*
 * Joins the switches' state to real Qt buttons. The view creates one toggle button per child index
 * and sends its mouse release to the state's Click; the state answers through ShowDown, ShowHint
 * and ShowVisible, which look the button up by the same index. The window owns both halves, builds
 * the state first, places the strip with Sync and then lets Refresh write the hints and positions.
 */
#include "shell/tool_windows/switches_window_qt.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QDockWidget>

#include "platform/text/qt_text.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

struct TSwitchLook {
  const char* name;
  const char* caption;
};

// The position is the child index, which also picks the hint, the rectangle and the click's
// action, so the order must match TSwitchChild.
constexpr TSwitchLook kSwitchLooks[kSwitchChildCount] = {
    {"KVBTRV", "TRV"},    {"KVBSnap", "S"},   {"KVBWall", "W"},  {"KVBOMode", "O"}, {"KVBGeoPara", "G"},
    {"KVBLSearch", "F"}, {"KVBHatch", "Š"}, {"KVBFill", "V"}, {"KVBICR", "ICR"},
};

TSwitchesMetrics SwitchesMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth) {
  const QFontMetrics fm(dock.font());
  TSwitchesMetrics m;
  m.rowHeight = rowHeight;
  m.columnWidth = columnWidth;
  // Measured in the dock's own font, so the horizontal strip grows with it. The strip's height is
  // not set here and keeps its default.
  m.width3 = fm.horizontalAdvance(QString(3, QLatin1Char('M')));
  m.width4 = fm.horizontalAdvance(QString(4, QLatin1Char('M')));
  return m;
}

}  // namespace

class TSwitchesWindow::TView final : public QObject, public TChildrenToolView<TSwitchesView> {
 public:
  TView(QDockWidget* dock, TSwitchesState& state) {
    toolWindow_ = new TKVToolWindow(dock, &state, this);
    QWidget* client = toolWindow_->Client();
    for (int i = 0; i < kSwitchChildCount; ++i) {
      auto* button = new TKVButton(client);
      button->SetCaption(QString::fromUtf8(kSwitchLooks[i].caption));
      button->SetSplitRange(0);
      button->SetButtonStyle(TKVButtonStyle::toggle);
      button->SetIdent(SwitchIdent(i));
      button->setObjectName(kSwitchLooks[i].name);
      // Any mouse button's release; the state puts the toggled button back as it is to be.
      button->onMouseUp = [&state, i](TKVButton&, Qt::MouseButton, QPoint) { state.Click(i); };
      children_.push_back(button);
    }
    // Made after their client may have been shown: they show themselves, but recognition.
    for (int i = 0; i < kSwitchChildCount; ++i) children_[static_cast<std::size_t>(i)]->setVisible(i != kSwitchRecognition);
  }

  void ShowHint(int child, std::string_view oem) override {
    // An empty text clears the tooltip.
    if (QWidget* w = Child(child)) w->setToolTip(oem.empty() ? QString() : platform::OemToQString(oem));
  }
  void ShowDown(int child, bool down) override {
    // The cast gives null for a missing child too, so an unknown index is ignored.
    if (auto* b = dynamic_cast<TKVButton*>(Child(child))) b->SetDown(down);
  }
  void ShowVisible(int child, bool visible) override {
    if (QWidget* w = Child(child)) w->setVisible(visible);
  }
};

TSwitchesWindow::TSwitchesWindow(QDockWidget* dock, TEventGate& gate, TSwitchesHost& host, int rowHeight,
                                 int columnWidth)
    : QObject(dock),
      state_(std::make_unique<TSwitchesState>(SwitchesMetricsFor(*dock, rowHeight, columnWidth), gate, host)),
      view_(std::make_unique<TView>(dock, *state_)) {
  view_->ToolWindow()->Sync();
  state_->Refresh();
}

// The view goes first, because it was built on a reference to the state.
TSwitchesWindow::~TSwitchesWindow() {
  view_.reset();
  state_.reset();
}

TKVToolWindow* TSwitchesWindow::ToolWindow() const { return view_->ToolWindow(); }
TKVButton* TSwitchesWindow::Button(int index) const { return dynamic_cast<TKVButton*>(view_->Child(index)); }

TSwitchesWindow* AttachSwitchesWindow(QDockWidget* dock, TEventGate& gate, TSwitchesHost& host, int rowHeight,
                                      int columnWidth) {
  // The dock is the QObject parent and deletes the window; a caller may delete it sooner, as Qt
  // then takes it off the dock's children.
  return new TSwitchesWindow(dock, gate, host, rowHeight, columnWidth);
}

}  // namespace kv
