/*
 * Builds the status window's widgets in a dock and shows on them what its state object reports.
 * TView makes the children in the order of the layout tables, finds them again by index, and sends
 * clicks to the state or to the event gate. TStatusWindow creates the state, then the view over
 * it, syncs the tool window, refreshes the state and installs its status port last. Destruction
 * goes the other way: port, view, state.
 */
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>
#include <array>
#include <vector>

#include "engine/input/event_gate.h"
#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/status_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

constexpr int kStatusAttribIdent = 2215;
constexpr int kStatusSwatchWidth = 20;
constexpr int kStatusSwatchHeight = 12;
constexpr int kStatusIconSize = 16;

QString StatusUtf8(const char* text) { return QString::fromUtf8(text); }

QColor StatusQColor(TStatusColour c) { return QColor(c.red, c.green, c.blue); }

// The text widths are measured as runs of 6, 8 and 16 letters M in the dock's font, so the layout
// grows and shrinks with that font.
TStatusMetrics StatusMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth) {
  const QFontMetrics fm(dock.font());
  TStatusMetrics m;
  m.rowHeight = rowHeight;
  m.columnWidth = columnWidth;
  m.width6 = fm.horizontalAdvance(QString(6, QLatin1Char('M')));
  m.width8 = fm.horizontalAdvance(QString(8, QLatin1Char('M')));
  m.width16 = fm.horizontalAdvance(QString(16, QLatin1Char('M')));
  return m;
}

// The swatch bitmap: a black frame round a white field, which the layer colour floods.
QImage StatusSwatchBitmap() {
  // This format has no transparency, so pixels read back fully opaque and can be compared directly
  // with the opaque values that QColor::rgb() gives.
  QImage image(kStatusSwatchWidth, kStatusSwatchHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  // A one-pixel pen draws the right and bottom edges at x + width and y + height. The 1 taken off
  // keeps them on the last column, 19, and the last row, 11.
  p.drawRect(0, 0, kStatusSwatchWidth - 1, kStatusSwatchHeight - 1);
  return image;
}

// Replaces the connected area of the colour found at (x, y) by `colour`.
void StatusFloodFill(QImage& image, int x, int y, QRgb colour) {
  if (!image.rect().contains(x, y)) return;
  const QRgb target = image.pixel(x, y);
  // Without this return the loop would never end: painted pixels would still match the target and
  // keep adding their neighbours.
  if (target == colour) return;
  // An explicit stack takes the place of recursion, so a large area cannot exhaust the call stack.
  std::vector<QPoint> open{{x, y}};
  while (!open.empty()) {
    const QPoint at = open.back();
    open.pop_back();
    // Neighbours are pushed unchecked, so points outside the image, and points already painted
    // through another neighbour, are dropped here.
    if (!image.rect().contains(at) || image.pixel(at) != target) continue;
    image.setPixel(at, colour);
    open.push_back({at.x() + 1, at.y()});
    open.push_back({at.x() - 1, at.y()});
    open.push_back({at.x(), at.y() + 1});
    open.push_back({at.x(), at.y() - 1});
  }
}

// The pictures in front of the scale, line-type and set buttons.
QPixmap StatusIcon(int child) {
  QPixmap pixmap(kStatusIconSize, kStatusIconSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  switch (child) {
    case kStatusImgMeasure:  // a ruler
      p.drawRect(1, 5, 13, 6);
      // Ticks stand at x = 3, 6, 9 and 12. Odd positions get the longer tick, down to 8, and even
      // ones stop at 7, so long and short alternate.
      for (int x = 3; x < 14; x += 3) p.drawLine(x, 5, x, x % 2 ? 8 : 7);
      break;
    case kStatusImgLine:  // a dash-dot line
      p.setPen(QPen(Qt::black, 2, Qt::DashDotLine));
      p.drawLine(1, 8, 15, 8);
      break;
    case kStatusImgSet:  // three picked elements
      p.setBrush(QColor(0, 0, 128));
      p.drawRect(1, 2, 5, 5);
      p.drawRect(9, 2, 5, 5);
      p.drawRect(5, 9, 5, 5);
      break;
    // Any other child gets a fully transparent picture.
    default:
      break;
  }
  return pixmap;
}

}  // namespace

// The child list holds QPointers, which turn null once Qt has deleted a widget. The view calls
// therefore test the child they look up and do nothing when it is gone.
class TStatusWindow::TView final : public QObject, public TChildrenToolView<TStatusView> {
 public:
  TView(QDockWidget* dock, TEventGate& gate, TState& state) : gate_(gate), state_(state) {
    toolWindow_ = new TKVToolWindow(dock, &state, this);
    client_ = toolWindow_->Client();
    // The children in the order the layout tables index.
    auto* bevel = new QFrame(client_);
    bevel->setObjectName("BevGauge");
    bevel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* gauge = new QProgressBar(client_);
    gauge->setObjectName("GaugeUsed");
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    auto* attrib = new TKVButton(client_);
    attrib->setObjectName("KVBAttrib");
    attrib->SetButtonStyle(TKVButtonStyle::toggle);
    attrib->SetIdent(kStatusAttribIdent);
    attrib->SetCaption(StatusUtf8("Parametry"));
    attrib->SetSplitRange(0);
    attrib->onClick = [this](TKVButton&) { state_.ClickAttrib(); };
    // These three come first, and the loop below appends the pairs. A change in this order must be
    // matched by the child indexes and the layout tables.
    children_ = {bevel, gauge, attrib};
    static constexpr const char* kImages[] = {"ImgLayer", "ImgMeasure", "ImgLine", "ImgSet"};
    static constexpr const char* kButtons[] = {"SBLayer", "SBMeasure", "SBLine", "SBSet"};
    static constexpr const char* kCaptions[] = {"Fólie", "Měřítko", "Typ čáry", "Set"};
    for (int k = 0; k < 4; ++k) {
      auto* image = new QLabel(client_);
      image->setObjectName(kImages[k]);
      image->setAlignment(Qt::AlignCenter);
      image->setAttribute(Qt::WA_TranslucentBackground);
      // Each pass adds a picture and then its button, so both kinds advance by two: picture k is
      // at kStatusImgLayer + 2k and button k at kStatusSBLayer + 2k.
      const int child = kStatusImgLayer + 2 * k;
      // swatch_ is already painted here, since member initialisers run before the constructor's
      // body.
      image->setPixmap(child == kStatusImgLayer ? QPixmap::fromImage(swatch_) : StatusIcon(child));
      auto* button = new QToolButton(client_);
      button->setObjectName(kButtons[k]);
      button->setText(StatusUtf8(kCaptions[k]));
      button->setAutoRaise(true);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      // The loop index doubles as the button's number, so the name and caption tables must follow
      // the order of TStatusButton.
      const auto which = static_cast<TStatusButton>(k);
      // The view is the connection's context object, so the connection ends with it and the lambda
      // cannot run on a destroyed view.
      QObject::connect(button, &QToolButton::clicked, this, [this, which] { TState::Click(which, gate_); });
      children_.push_back(image);
      children_.push_back(button);
    }
    // Made after their client may have been shown: they show themselves.
    for (QPointer<QWidget>& child : children_) child->show();
    // Gives the gauge its first style sheet, built from this bar colour and the default
    // background.
    ShowGauge(0, StatusGaugeColour(0));
  }

  void ShowButtonText(TStatusButton button, std::string_view oem) override {
    if (auto* b = qobject_cast<QToolButton*>(Child(kStatusSBLayer + 2 * static_cast<int>(button))))
      b->setText(platform::OemToQString(oem));
  }
  void FillLayerSwatch(TStatusColour colour) override {
    // (10, 5) lies inside the frame. The fill replaces whatever colour the previous call left
    // there, which is why the bitmap is kept in swatch_ between calls.
    StatusFloodFill(swatch_, 10, 5, StatusQColor(colour).rgb());
    if (auto* image = qobject_cast<QLabel*>(Child(kStatusImgLayer))) image->setPixmap(QPixmap::fromImage(swatch_));
  }
  void ShowGauge(int percent, TStatusColour bar) override {
    // Remembered even when the gauge is gone, because the style sheet names both colours: a later
    // change of the background has to repeat the bar's.
    bar_ = bar;
    auto* gauge = qobject_cast<QProgressBar*>(Child(kStatusGaugeUsed));
    if (!gauge) return;
    gauge->setValue(percent);
    StyleGauge(*gauge);
    // Paints at once instead of waiting for the event loop, so the bar moves even while the caller
    // is busy with long work.
    gauge->repaint();
  }
  void ShowGaugeBackground(TStatusColour colour) override {
    background_ = colour;
    if (auto* gauge = qobject_cast<QProgressBar*>(Child(kStatusGaugeUsed))) StyleGauge(*gauge);
  }
  void ShowAttribCaption(std::string_view oem) override {
    if (auto* b = dynamic_cast<TKVButton*>(Child(kStatusKVBAttrib))) b->SetCaption(platform::OemToQString(oem));
  }
  void ShowAttribDown(bool down) override {
    if (auto* b = dynamic_cast<TKVButton*>(Child(kStatusKVBAttrib))) b->SetDown(down);
  }
  void ShowAttribHint(std::string_view oem) override {
    if (QWidget* b = Child(kStatusKVBAttrib)) b->setToolTip(platform::OemToQString(oem));
  }

 private:
  void StyleGauge(QProgressBar& gauge) const {
    // %1 takes the background and %2 the bar, each as "#rrggbb": the default bar of 0, 0, 128
    // becomes #000080.
    gauge.setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } "
                                       "QProgressBar::chunk { background: %2; }")
                            .arg(StatusQColor(background_).name(), StatusQColor(bar_).name()));
  }

  TEventGate& gate_;
  TState& state_;
  QWidget* client_ = nullptr;
  QImage swatch_ = StatusSwatchBitmap();
  TStatusColour bar_{0, 0, 128};
  TStatusColour background_{255, 255, 255};
};

// The view is built from *state_, so the class must declare state_ before view_. The new port
// keeps the one installed so far beneath it, or null when only the default is there.
TStatusWindow::TStatusWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth)
    : QObject(dock),
      state_(std::make_unique<TState>(StatusMetricsFor(*dock, rowHeight, columnWidth))),
      view_(std::make_unique<TView>(dock, gate, *state_)),
      statusBar_(PortOnDefault<TStatusPort>() ? nullptr : &StatusPort()) {
  view_->ToolWindow()->Sync();
  state_->Refresh();
  // Comes last because calls can arrive through the port from here on, and by now the state and
  // the widgets are ready for them.
  InstallStatusPort(&statusBar_);
}

TStatusWindow::~TStatusWindow() {
  // Taken off only while on top: whoever installed a port over it has put back its own by now.
  if (&StatusPort() == &statusBar_) InstallPort<TStatusPort>(statusBar_.Below());
  // The view holds a reference to the state, so it has to go first.
  view_.reset();
  state_.reset();
}

TKVToolWindow* TStatusWindow::ToolWindow() const { return view_->ToolWindow(); }
QWidget* TStatusWindow::Child(int index) const { return view_->Child(index); }
// This and the casts below give null when the child is gone or of another type, so callers have to
// test the result.
TKVButton* TStatusWindow::AttribButton() const { return dynamic_cast<TKVButton*>(Child(kStatusKVBAttrib)); }
QToolButton* TStatusWindow::Button(TStatusButton button) const {
  return qobject_cast<QToolButton*>(Child(kStatusSBLayer + 2 * static_cast<int>(button)));
}
QProgressBar* TStatusWindow::Gauge() const { return qobject_cast<QProgressBar*>(Child(kStatusGaugeUsed)); }
QLabel* TStatusWindow::LayerSwatch() const { return qobject_cast<QLabel*>(Child(kStatusImgLayer)); }

TStatusWindow* AttachStatusWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth) {
  // The dock is the QObject parent and deletes the window with itself, so the caller does not own
  // the pointer.
  return new TStatusWindow(dock, gate, rowHeight, columnWidth);
}

}  // namespace kv
