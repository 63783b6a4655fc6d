/*
 * Builds the coordinate window's bevels and labels inside a dock and connects them to a coordinate
 * state. The state writes through TView, which maps rows and child indexes to widgets, while a
 * TKVToolWindow follows the dock's place. TCoordWindow holds the state and the view, and binds the
 * state for use by others only after the widgets are filled and arranged. Since the dock can
 * delete the widgets first, the view keeps guarded pointers and skips those that are gone.
 */
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <array>

#include "platform/text/qt_text.h"
#include "shell/tool_windows/coord_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

constexpr int kCoordStrip = 24;
constexpr const char* kCoordBevelNames[] = {"BCoordSys", "Bx", "By", "Bw", "Bd", "Bzb", "Bzh"};
constexpr const char* kCoordValueNames[] = {"Lx", "Ly", "Lw", "Ld", "Lzb", "Lzh"};

// The length is passed along because a string_view need not end with a zero byte.
QString CoordLatin(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TCoordMetrics CoordMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth) {
  // Measured once, in the font the dock has now; a later change of font does not reach the metrics
  // already handed to the state.
  const QFontMetrics fm(dock.font());
  TCoordMetrics m;
  m.rowHeight = rowHeight;
  m.columnWidth = columnWidth;
  m.stripHeight = kCoordStrip;
  m.width2 = fm.horizontalAdvance(QStringLiteral("MM"));
  m.width3 = fm.horizontalAdvance(QStringLiteral("MMM"));
  m.width10 = fm.horizontalAdvance(QString(10, QLatin1Char('M')));
  m.textHeight = fm.height();
  return m;
}

// The widgets, in the child order the layouts are written for.
class TCoordWindow::TView final : public TCoordView {
 public:
  TView(QDockWidget* dock, TCoordState& state) {
    // Passing this view makes the state address widgets through Child below, not through the
    // client's own list of children.
    toolWindow_ = new TKVToolWindow(dock, &state, this);
    QWidget* client = toolWindow_->Client();
    // Qt stacks later siblings above earlier ones, so the bevels come first and the labels lie on
    // top of them.
    for (const char* name : kCoordBevelNames) {
      auto* bevel = new QFrame(client);
      bevel->setObjectName(name);
      bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      bevels_.push_back(bevel);
    }
    for (int row = 0; row < kCoordRows; ++row) {
      auto* name = new QLabel(client);
      // Object names count from 1: row 0 is Label1.
      name->setObjectName(QStringLiteral("Label%1").arg(row + 1));
      names_[row] = name;
    }
    coordSys_ = new QLabel(client);
    coordSys_->setObjectName("LCoordSys");
    coordSys_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    for (int row = 0; row < kCoordRows; ++row) {
      auto* value = new QLabel(QStringLiteral("0.0"), client);
      value->setObjectName(kCoordValueNames[row]);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      values_[row] = value;
    }
    // Children made after their parent is shown stay hidden until shown.
    for (QObject* child : client->children())
      if (auto* widget = qobject_cast<QWidget*>(child)) widget->show();
  }
  ~TView() override {
    // Gone with the dock already, or going now: either way it unbinds the state.
    delete toolWindow_.data();
  }

  TKVToolWindow* ToolWindow() const { return toolWindow_.data(); }
  // An index out of range and a widget already deleted both give nullptr, which callers here test
  // for; Name and ValueLabel follow the same rule.
  QFrame* Bevel(int k) const { return k >= 0 && k < static_cast<int>(bevels_.size()) ? bevels_[k].data() : nullptr; }
  QLabel* Name(int row) const { return row >= 0 && row < kCoordRows ? names_[row].data() : nullptr; }
  QLabel* ValueLabel(int row) const { return row >= 0 && row < kCoordRows ? values_[row].data() : nullptr; }
  QLabel* CoordSys() const { return coordSys_.data(); }

  void BeginUpdate() override {
    if (toolWindow_) toolWindow_->BeginUpdate();
  }
  void EndUpdate() override {
    if (toolWindow_) toolWindow_->EndUpdate();
  }
  void SetClientSize(int width, int height) override {
    if (toolWindow_) toolWindow_->SetClientSize(width, height);
  }
  int ChildCount() override { return kCoordControlCount; }
  void SetChildBounds(int index, const TLayoutRect& r) override {
    if (QWidget* w = Child(index)) w->setGeometry(r.left, r.top, r.width, r.height);
  }

  void ShowValue(int row, std::string_view oem) override {
    if (QLabel* label = ValueLabel(row)) label->setText(platform::OemToQString(oem));
  }
  void ShowCoordSys(std::string_view oem) override {
    if (coordSys_) coordSys_->setText(platform::OemToQString(oem));
  }
  void ShowRowName(int row, std::string_view oem) override {
    if (QLabel* label = Name(row)) label->setText(CoordLatin(oem));
  }
  // Hides the name and the value only; the bevels are not touched.
  void ShowDistanceRow(bool shown) override {
    if (QLabel* name = Name(kCoordRowD)) name->setVisible(shown);
    if (QLabel* value = ValueLabel(kCoordRowD)) value->setVisible(shown);
  }

 private:
  // The index runs through bevels, row names, the system label and the values. The tests go
  // upward, so each needs only its upper bound, and an index beyond the last value ends as nullptr
  // in ValueLabel.
  QWidget* Child(int index) const {
    if (index < kCoordFirstName) return Bevel(index - kCoordFirstBevel);
    if (index < kCoordSysLabel) return Name(index - kCoordFirstName);
    if (index == kCoordSysLabel) return CoordSys();
    return ValueLabel(index - kCoordFirstValue);
  }

  // QPointer turns null when Qt deletes the object, which is what makes the checks in the methods
  // above work after the dock is gone.
  QPointer<TKVToolWindow> toolWindow_;
  std::vector<QPointer<QFrame>> bevels_;
  std::array<QPointer<QLabel>, kCoordRows> names_;
  std::array<QPointer<QLabel>, kCoordRows> values_;
  QPointer<QLabel> coordSys_;
};

TCoordWindow::TCoordWindow(QDockWidget* dock, int rowHeight, int columnWidth)
    : QObject(dock), state_(CoordMetricsFor(*dock, rowHeight, columnWidth)) {
  // The view passes the address of state_ to the tool window, so the state has to be constructed
  // before it.
  view_ = std::make_unique<TView>(dock, state_);
  state_.ShowAll();
  // The dock's place picks the layout; a first place within the state's own class arranges nothing.
  view_->ToolWindow()->Sync();
  // Arranged in any case, so that the widgets get their places even when Sync found nothing to
  // change.
  state_.ArrangeControls();
  BindCoordState(&state_);
  InstallCoordPorts();
}

TCoordWindow::~TCoordWindow() {
  // Another coordinate window may have bound its own state meanwhile; that one is left in place.
  if (CoordReadout().state == &state_) BindCoordState(nullptr);
  UninstallCoordPorts();
  // Released while state_ still exists, because the tool window's destructor calls into the state
  // to unbind itself.
  view_.reset();
}

TKVToolWindow* TCoordWindow::ToolWindow() const { return view_->ToolWindow(); }
QFrame* TCoordWindow::Bevel(int k) const { return view_->Bevel(k); }
QLabel* TCoordWindow::RowName(int row) const { return view_->Name(row); }
QLabel* TCoordWindow::Value(int row) const { return view_->ValueLabel(row); }
QLabel* TCoordWindow::CoordSysLabel() const { return view_->CoordSys(); }

}  // namespace kv
