#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <array>

#include "engine/input/event_gate.h"
#include "foundation/core/system_variables.h"
#include "platform/text/qt_text.h"
#include "shell/tool_windows/key_menu_window_qt.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/picto_popup_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

constexpr int kKeyMenuStripHeight = 24;

TKeyMenuMetrics KeyMenuMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth) {
  const QFontMetrics fm(dock.font());
  return {rowHeight, kKeyMenuStripHeight, columnWidth, fm.horizontalAdvance(QStringLiteral("MM")) + 4, fm.height()};
}

TScreenArea ScreenAreaAt(QPoint at) {
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1 << 20, 1 << 20};
  const QRect r = screen->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

// The keys' names are drawn in the highlight-text colour, white on most themes: on a light modern
// button face they could not be read, so the keys keep the classic silver face with its bevels.
QPalette KeyFacePalette(QPalette palette) {
  palette.setColor(QPalette::Button, QColor(192, 192, 192));
  palette.setColor(QPalette::Light, QColor(255, 255, 255));
  palette.setColor(QPalette::Dark, QColor(128, 128, 128));
  palette.setColor(QPalette::Shadow, QColor(0, 0, 0));
  palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
  return palette;
}

}  // namespace

QColor KeyColour(TKeyColour colour) {
  switch (colour) {
    case TKeyColour::Lime:
      return QColor(0, 255, 0);
    case TKeyColour::Red:
      return QColor(255, 0, 0);
    case TKeyColour::HighlightText:
      break;
  }
  return QApplication::palette().color(QPalette::HighlightedText);
}

// The widgets of the window, as the state drives them.
class TKeyMenuWindow::TView final : public QObject, public TKeyMenuView {
 public:
  TView(QDockWidget* dock, TEventGate& gate, TKeyMenuWindowState& state) : dock_(dock), gate_(gate), state_(state) {
    // The tool window binds the state to this view; it arranges only from Sync on, once the
    // widgets below exist.
    toolWindow_ = new TKVToolWindow(dock, &state, this);
    client_ = toolWindow_->Client();
    client_->setPalette(KeyFacePalette(client_->palette()));
    label_ = new QLabel(client_);
    label_->setObjectName("LMenuName");
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    toolWindow_->Sync();
    // The four-pane layout keeps clear of the keys: it reads where they sit from the position word.
    TellKeyMenuPosition();
    QObject::connect(dock, &QDockWidget::dockLocationChanged, this, [this] { TellKeyMenuPosition(); });
    QObject::connect(dock, &QDockWidget::topLevelChanged, this, [this] { TellKeyMenuPosition(); });
  }
  ~TView() override {
    FreePictogram();
    for (QPointer<TKVButton>& button : buttons_) delete button.data();
    delete label_.data();
    // Gone with the dock already, or going now: either way it unbinds the state.
    delete toolWindow_.data();
  }

  TKVToolWindow* ToolWindow() const { return toolWindow_.data(); }
  QLabel* Label() const { return label_.data(); }
  TKVButton* Button(int n) const { return n >= 1 && n <= kMenuKeys ? Slot(n).data() : nullptr; }
  TFPicto* Pictogram() const { return picto_.data(); }

  void BeginUpdate() override {
    if (toolWindow_) toolWindow_->BeginUpdate();
  }
  void EndUpdate() override {
    if (toolWindow_) toolWindow_->EndUpdate();
  }
  void SetClientSize(int width, int height) override {
    if (toolWindow_) toolWindow_->SetClientSize(width, height);
  }
  // The keys are placed by their key numbers, not by child order.
  int ChildCount() override { return 0; }
  void SetChildBounds(int, const TLayoutRect&) override {}

  bool HasKeyButton(int n) override { return Button(n) != nullptr; }
  void CreateKeyButton(int n) override {
    auto* button = new TKVButton(client_);
    button->setObjectName(QStringLiteral("KVB%1").arg(n));
    button->SetIdent(n);
    button->setMouseTracking(true);
    button->installEventFilter(this);
    button->onClick = [this](TKVButton& b) { Post(KeyMenuClickStroke(b.Ident())); };
    Slot(n) = button;
  }
  void FreeKeyButton(int n) override {
    TKVButton* button = Button(n);
    Slot(n) = nullptr;
    if (!button) return;
    // Later: the key may be freed from within one of its own handlers.
    button->hide();
    button->deleteLater();
  }
  void ConfigureKeyButton(int n, const TKeyButtonLook& look) override {
    TKVButton* button = Button(n);
    if (!button) return;
    // The style first: it releases the button, and only a toggle takes the highlight colours.
    button->SetButtonStyle(look.toggle ? TKVButtonStyle::toggle : TKVButtonStyle::normal);
    button->SetColorCaptionHighlight(KeyColour(look.captionHighlight));
    button->SetColorPrefix(KeyColour(look.prefixColour));
    button->SetColorPrefixHighlight(KeyColour(look.prefixHighlight));
    button->SetDown(look.down);
    button->SetSplitRange(look.splitRange);
    button->SetPrefix(QString::fromLatin1(look.prefix.data(), static_cast<qsizetype>(look.prefix.size())));
    button->SetCaption(platform::OemToQString(look.caption));
    button->SetDimmed(look.dimmed);
    button->setToolTip(platform::OemToQString(look.hint));
    button->show();
  }
  void SetKeyButtonBounds(int n, const TLayoutRect& r) override {
    if (TKVButton* button = Button(n)) button->setGeometry(r.left, r.top, r.width, r.height);
  }
  void SetMenuTitle(std::string_view oem) override {
    if (!label_) return;
    label_->setText(platform::OemToQString(oem));
    label_->repaint();
  }
  void PlaceMenuTitle(bool shown, const TLayoutRect& r) override {
    if (!label_) return;
    label_->setGeometry(r.left, r.top, r.width, r.height);
    label_->setVisible(shown);
  }
  void ShowPictogram(std::string_view oemName, int x, int y) override {
    if (!picto_) picto_ = new TFPicto(gate_, dock_ ? dock_->parentWidget() : nullptr);
    if (!picto_->ShowPicture(oemName)) return;
    const TScreenPoint at =
        PlacePictogram(x, y, picto_->width(), picto_->height(), state_.Metrics().keyWidth, ScreenAreaAt({x, y}));
    picto_->move(at.x, at.y);
  }
  void HidePictogram() override {
    if (picto_) picto_->HidePicture();
  }
  void FreePictogram() override {
    if (!picto_) return;
    TFPicto* picto = picto_.data();
    picto_ = nullptr;
    picto->hide();
    picto->deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = dynamic_cast<TKVButton*>(watched);
    if (!button) return false;
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      // Taken here: the dock under the key must not see it as a second "back".
      Post(KeyMenuBackStroke());
      return true;
    }
    if (event->type() == QEvent::MouseMove) {
      const QPoint corner = button->mapToGlobal(QPoint(button->width(), 0));
      state_.PointerOverKey(button->Ident(), corner.x(), corner.y());
    }
    return false;
  }

 private:
  QPointer<TKVButton>& Slot(int n) { return buttons_[static_cast<std::size_t>(n - 1)]; }
  const QPointer<TKVButton>& Slot(int n) const { return buttons_[static_cast<std::size_t>(n - 1)]; }
  void Post(const TKeyMenuStroke& stroke) {
    if (stroke.virtualKey != 0) gate_.PushVirtualKey(stroke.virtualKey, stroke.shiftSet);
  }

  void TellKeyMenuPosition() {
    if (dock_) Sys().keyMenuPosition = DockClassOf(*dock_) == TDockClass::horizontal ? 1 : 2;
  }

  QPointer<QDockWidget> dock_;
  TEventGate& gate_;
  TKeyMenuWindowState& state_;
  QPointer<TKVToolWindow> toolWindow_;
  QWidget* client_ = nullptr;
  QPointer<QLabel> label_;
  std::array<QPointer<TKVButton>, kMenuKeys> buttons_{};
  QPointer<TFPicto> picto_;
};

TKeyMenuWindow::TKeyMenuWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth)
    : state_(KeyMenuMetricsFor(*dock, rowHeight, columnWidth)), view_(std::make_unique<TView>(dock, gate, state_)) {
  // What the core has shown before the window existed: its title, its keys, and the window's size.
  state_.SetTitle(KeyMenuState().title.View());
  state_.ApplyKeys();
}

TKeyMenuWindow::~TKeyMenuWindow() = default;

TKVToolWindow* TKeyMenuWindow::ToolWindow() const { return view_->ToolWindow(); }
QLabel* TKeyMenuWindow::MenuNameLabel() const { return view_->Label(); }
TKVButton* TKeyMenuWindow::Button(int n) const { return view_->Button(n); }
TFPicto* TKeyMenuWindow::Pictogram() const { return view_->Pictogram(); }

}  // namespace kv
