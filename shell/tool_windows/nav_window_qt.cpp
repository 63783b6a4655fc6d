/*
 * Fills a dock's tool window with navigation buttons from one table and paints the arrow ones. The
 * table's row number is the child's index throughout: it picks an arrow's shape and the key code,
 * goes to TNavState::Click with the event gate on a click, and addresses the child when a Show
 * method changes its look. TNavWindow makes the state before the view that uses it and drops them
 * in reverse. An arrow is outlined in an off-screen image, flooded if its colour is not the plain
 * face, and then copied to the widget.
 */
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>
#include <QtWidgets/QDockWidget>
#include <utility>
#include <vector>

#include "engine/input/event_gate.h"
#include "platform/text/qt_text.h"
#include "shell/tool_windows/kv_button_qt.h"
#include "shell/tool_windows/nav_window_qt.h"
#include "shell/tool_windows/tool_window_qt.h"

namespace kv {

namespace {

// Also the mark for no highlight: an arrow of this colour is not flooded.
constexpr TKVColor kNavFace = TKVColor::Role(TKVColorRole::btnFace);

// Replaces the 4-connected area of the colour found at `at` by `colour`: the shapes' edges are
// 8-connected lines, which such an area never leaks through.
void NavFloodFill(QImage& image, QPoint at, QRgb colour) {
  if (!image.rect().contains(at)) return;
  const QRgb target = image.pixel(at);
  // Without this the loop would never end, since painted pixels would still match the target.
  if (target == colour) return;
  std::vector<QPoint> open{at};
  while (!open.empty()) {
    const QPoint p = open.back();
    open.pop_back();
    // Points are tested when taken, not when added, so the list may hold one twice or one outside
    // the image.
    if (!image.rect().contains(p) || image.pixel(p) != target) continue;
    image.setPixel(p, colour);
    open.push_back({p.x() + 1, p.y()});
    open.push_back({p.x() - 1, p.y()});
    open.push_back({p.x(), p.y() + 1});
    open.push_back({p.x(), p.y() - 1});
  }
}

void NavLine(QPainter& p, const QColor& colour, QPoint from, QPoint to) {
  p.setPen(colour);
  p.drawLine(from, to);
}

// The window's widgets and their look, in child order.
struct TNavButtonLook {
  const char* name;
  const char* caption;  // nullptr: an arrow
  bool toggle;
  int group;
};

// The rows without a caption must come first and in the order of kNavArrowShapes, which is read
// with the same index. The seven buttons of group 1 release one another; the "O" toggle in group 0
// stands alone.
constexpr TNavButtonLook kNavButtons[kNavChildCount] = {
    {"KVNavLeft", nullptr, false, 0},  {"KVNavCenter", nullptr, false, 0}, {"KVNavRight", nullptr, false, 0},
    {"KVNavUp", nullptr, false, 0},    {"KVNavDown", nullptr, false, 0},   {"KVBWndToggle", "O", true, 0},
    {"KVB3DView", "S", false, 0},      {"KVBZoomIn", "M+", false, 0},      {"KVBZoomOut", "M-", false, 0},
    {"KVBOrtho", "Ortho", true, 1},    {"KVBPara", "Parl", true, 1},       {"KVBPers", "Pers", true, 1},
    {"KVBVorn", "Přední", true, 1},    {"KVBHint", "Zadní", true, 1},      {"KVBLinks", "Levý", true, 1},
    {"KVBRechts", "Pravý", true, 1},
};

constexpr TNavButtonStyle kNavArrowShapes[] = {TNavButtonStyle::left, TNavButtonStyle::center, TNavButtonStyle::right,
                                               TNavButtonStyle::up, TNavButtonStyle::down};

TNavMetrics NavMetricsFor(const QDockWidget& dock, int rowHeight, int columnWidth) {
  const QFontMetrics fm(dock.font());
  TNavMetrics m;
  m.rowHeight = rowHeight;
  m.columnWidth = columnWidth;
  m.width3 = fm.horizontalAdvance(QString(3, QLatin1Char('M')));
  m.width5 = fm.horizontalAdvance(QString(5, QLatin1Char('M')));
  return m;
}

}  // namespace

// ---- TKVNavigationButton -----------------------------------------------------------------------

TKVNavigationButton::TKVNavigationButton(QWidget* parent) : QWidget(parent) { resize(20, 20); }

void TKVNavigationButton::SetBorderStyle(TNavBorderStyle style) {
  if (style == border_) return;
  border_ = style;
  update();
}

void TKVNavigationButton::SetFrameStyle(TNavFrameStyle style) {
  if (style == frame_) return;
  frame_ = style;
  update();
}

void TKVNavigationButton::SetFrameWidth(int width) {
  // A frame must leave something inside: at a width of 20, 0 to 9 are taken and 10 or more is
  // ignored.
  if (width == frameWidth_ || width < 0 || width >= this->width() / 2) return;
  frameWidth_ = width;
  update();
}

void TKVNavigationButton::SetButtonStyle(TNavButtonStyle style) {
  if (style == shape_) return;
  shape_ = style;
  update();
}

void TKVNavigationButton::SetColor(const TKVColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QColor TKVNavigationButton::Resolve(const TKVColor& color) const { return ResolveKVColor(palette(), color); }

void TKVNavigationButton::paintEvent(QPaintEvent*) {
  const QColor face = Resolve(kNavFace);
  const QColor light = Resolve(TKVColor::Role(TKVColorRole::btnHighlight));
  const QColor frame = Resolve(TKVColor::Role(TKVColorRole::windowFrame));
  // Painted into an image without antialiasing, so that the flood below finds closed edges.
  QImage image(size(), QImage::Format_RGB32);
  image.fill(face);
  QPainter p(&image);
  QRect r = rect();
  if (border_ == TNavBorderStyle::single) {
    p.setPen(frame);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  // lit is for the edges facing top left, shade for the others: raised keeps light and frame, flat
  // makes both frame, recessed swaps them.
  QColor lit = light, shade = frame;
  if (frame_ == TNavFrameStyle::flat) lit = frame;
  if (frame_ == TNavFrameStyle::recessed) std::swap(lit, shade);
  if (frameWidth_ > 0) {
    DrawKVBevel(p, r, lit, shade);
    // Only one line is drawn however wide the frame: a width of 3 gives the line and two pixels of
    // plain face.
    const int rest = frameWidth_ - 1;
    r.adjust(rest, rest, -rest, -rest);
  }
  const int L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
  const QPoint centre((L + R) / 2, (T + B) / 2);
  if (r.width() > 2 && r.height() > 2) {
    switch (shape_) {
      case TNavButtonStyle::left:
        // Lit lines go first, so the shaded ones take the corners they share. At 20 by 20 with
        // neither border nor frame, the tip is at (0, 9) and the upright edge in column 19.
        NavLine(p, lit, {L, centre.y()}, {R, T});
        NavLine(p, shade, {R, T}, {R, B});
        NavLine(p, shade, {R, B}, {L, centre.y()});
        break;
      case TNavButtonStyle::right:
        NavLine(p, lit, {L, B}, {L, T});
        NavLine(p, lit, {L, T}, {R, centre.y()});
        NavLine(p, shade, {R, centre.y()}, {L, B});
        break;
      case TNavButtonStyle::up:
        NavLine(p, lit, {L, B}, {centre.x(), T});
        NavLine(p, shade, {centre.x(), T}, {R, B});
        NavLine(p, shade, {R, B}, {L, B});
        break;
      case TNavButtonStyle::down:
        NavLine(p, lit, {L, T}, {R, T});
        NavLine(p, lit, {L, T}, {centre.x(), B});
        NavLine(p, shade, {R, T}, {centre.x(), B});
        break;
      case TNavButtonStyle::center:
        // An ellipse of rect (x, y, w, h) covers x .. x + w, one pixel more than the rectangle.
        if (frame_ == TNavFrameStyle::flat) {
          p.setPen(lit);
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(QRect(L, T, r.width() - 1, r.height() - 1));
        } else {
          // Three ellipses, each over the last: in a width of 20, lit covers columns 0 to 18,
          // shade 1 to 19 and face 1 to 18, so a lit rim stays at the top left and a shaded one at
          // the bottom right.
          p.setPen(lit);
          p.setBrush(lit);
          p.drawEllipse(QRect(L, T, r.width() - 2, r.height() - 2));
          p.setPen(shade);
          p.setBrush(shade);
          p.drawEllipse(QRect(L + 1, T + 1, r.width() - 2, r.height() - 2));
          p.setPen(face);
          p.setBrush(face);
          p.drawEllipse(QRect(L + 1, T + 1, r.width() - 3, r.height() - 3));
        }
        break;
    }
  }
  // The painter has to let go of the image before the fill changes its pixels directly.
  p.end();
  if (color_ != kNavFace) NavFloodFill(image, centre, Resolve(color_).rgb());
  QPainter(this).drawImage(0, 0, image);
}

void TKVNavigationButton::mousePressEvent(QMouseEvent* event) {
  if (onMouseDown) onMouseDown(*this, event->button());
}

void TKVNavigationButton::mouseReleaseEvent(QMouseEvent* event) {
  // The click comes before onMouseUp, so an arrow of the window is still recessed while its click
  // is handled.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick(*this);
  if (onMouseUp) onMouseUp(*this, event->button());
}

// ---- TNavWindow --------------------------------------------------------------------------------

class TNavWindow::TView final : public QObject, public TChildrenToolView<TNavView> {
 public:
  // The gate is kept by reference and used on each click, so it must outlive this view.
  TView(QDockWidget* dock, TEventGate& gate, TNavState& state) : gate_(gate) {
    toolWindow_ = new TKVToolWindow(dock, &state, this);
    QWidget* client = toolWindow_->Client();
    for (int i = 0; i < kNavChildCount; ++i) {
      const TNavButtonLook& look = kNavButtons[i];
      QWidget* child = nullptr;
      if (!look.caption) {
        auto* arrow = new TKVNavigationButton(client);
        arrow->SetButtonStyle(kNavArrowShapes[i]);
        arrow->SetIdent(NavKeyCode(i));
        arrow->SetColor(kNavFace);
        arrow->onClick = [this, i](TKVNavigationButton&) { TNavState::Click(i, gate_); };
        arrow->onMouseDown = [](TKVNavigationButton& b, Qt::MouseButton button) {
          if (button == Qt::LeftButton) b.SetFrameStyle(TNavFrameStyle::recessed);
        };
        // The position is not checked: an arrow rises again even if the left button is let go off
        // it, and a right release counts there too.
        arrow->onMouseUp = [this](TKVNavigationButton& b, Qt::MouseButton button) {
          if (button == Qt::LeftButton) b.SetFrameStyle(TNavFrameStyle::raised);
          if (button == Qt::RightButton) TNavState::ArrowRightReleased(gate_);
        };
        child = arrow;
      } else {
        auto* button = new TKVButton(client);
        button->SetCaption(QString::fromUtf8(look.caption));
        button->SetSplitRange(0);
        if (look.toggle) button->SetButtonStyle(TKVButtonStyle::toggle);
        button->SetGroupIndex(look.group);
        button->SetIdent(NavKeyCode(i));
        button->onClick = [this, i](TKVButton&) { TNavState::Click(i, gate_); };
        child = button;
      }
      child->setObjectName(look.name);
      // The place in children_ is the index the Show methods use. The entries are QPointers and
      // turn null when Qt deletes the widget, hence the null checks below.
      children_.push_back(child);
    }
    // Made after their client may have been shown: they show themselves.
    for (QPointer<QWidget>& child : children_) child->show();
  }

  void ShowHint(int child, std::string_view oem) override {
    if (QWidget* w = Child(child)) w->setToolTip(oem.empty() ? QString() : platform::OemToQString(oem));
  }
  // Arrows have no down state and fail the cast, so the call passes them by. SetDown does not fire
  // onClick, so showing a state is not taken for a click.
  void ShowDown(int child, bool down) override {
    if (auto* b = dynamic_cast<TKVButton*>(Child(child))) b->SetDown(down);
  }
  bool IsDown(int child) override {
    auto* b = dynamic_cast<TKVButton*>(Child(child));
    return b && b->Down();
  }
  void ShowHighlight(int child, bool on) override {
    if (auto* arrow = dynamic_cast<TKVNavigationButton*>(Child(child))) arrow->SetColor(on ? kKVRed : kNavFace);
  }
  void ShowEnabled(int child, bool enabled) override {
    if (QWidget* w = Child(child)) w->setEnabled(enabled);
  }

 private:
  TEventGate& gate_;
};

// state_ must be declared before view_ in the class, since members are built in that order and the
// view's constructor is given *state_.
TNavWindow::TNavWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth)
    : QObject(dock),
      state_(std::make_unique<TNavState>(NavMetricsFor(*dock, rowHeight, columnWidth))),
      view_(std::make_unique<TView>(dock, gate, *state_)) {
  view_->ToolWindow()->Sync();
  state_->Refresh();
}

TNavWindow::~TNavWindow() {
  // The view goes first: its tool window was given a pointer to the state.
  view_.reset();
  state_.reset();
}

TKVToolWindow* TNavWindow::ToolWindow() const { return view_->ToolWindow(); }
QWidget* TNavWindow::Child(int index) const { return view_->Child(index); }
// Null when the child is of the other kind: Arrow(5) is null, as row 5 is a TKVButton.
TKVNavigationButton* TNavWindow::Arrow(int index) const { return dynamic_cast<TKVNavigationButton*>(Child(index)); }
TKVButton* TNavWindow::Button(int index) const { return dynamic_cast<TKVButton*>(Child(index)); }

TNavWindow* AttachNavWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth) {
  // The dock is the QObject parent and deletes the window with itself.
  return new TNavWindow(dock, gate, rowHeight, columnWidth);
}

}  // namespace kv
