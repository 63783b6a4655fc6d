/*
 * Builds the input line's widgets and stands between them and TInputState: mouse and key events go
 * to the state through callbacks, and the state answers with view calls that are carried out here.
 * A drag of the grip runs through GripMove to SetPanelWidth, whose resize event makes the state
 * fit label and edit box again. The bar owns the widgets and may delete them first, so view calls
 * test their pointers, and the destructor clears the callbacks.
 */
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <algorithm>

#include "platform/desktop/beep.h"
#include "platform/text/qt_text.h"
#include "shell/tool_windows/input_line_qt.h"

namespace kv {

namespace {

constexpr int kInputPanelWidth = 300;
constexpr int kIconSize = 16;

QPixmap BlankIcon() {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A yellow speech bubble with a question mark: the line asks something.
QPixmap HintIcon() {
  QPixmap pixmap = BlankIcon();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 10), 3, 3);
  QPolygonF tail;
  tail << QPointF(4, 11) << QPointF(4, 15) << QPointF(8, 11);
  bubble.addPolygon(tail);
  // Merges bubble and tail, which overlap between y 11 and 11.5, into one outline; otherwise the
  // pen would draw their edges across the bubble.
  bubble = bubble.simplified();
  p.setPen(QPen(QColor(150, 110, 0), 1));
  p.setBrush(QColor(255, 226, 110));
  p.drawPath(bubble);
  QFont font;
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(90, 60, 0));
  p.drawText(QRectF(1.5, 1.5, 13, 10), Qt::AlignCenter, "?");
  return pixmap;
}

// A pencil over a text line: the line takes typed text.
QPixmap EditIcon() {
  QPixmap pixmap = BlankIcon();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 1));
  p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
  // The pencil is drawn upright around its own origin and tilted by the painter, tip to the lower
  // left; the text line is drawn before the turn to stay level.
  p.translate(8, 7);
  p.rotate(45);
  p.setPen(QPen(QColor(60, 60, 60), 0.8));
  p.setBrush(QColor(240, 190, 60));
  p.drawRect(QRectF(-2, -7, 4, 10));
  p.setBrush(QColor(230, 150, 150));
  p.drawRect(QRectF(-2, -8.5, 4, 1.5));
  QPolygonF point;
  point << QPointF(-2, 3) << QPointF(2, 3) << QPointF(0, 6.5);
  p.setBrush(QColor(245, 225, 190));
  p.drawPolygon(point);
  return pixmap;
}

}  // namespace

QPixmap InputLineIcon(TInputIcon icon) { return icon == TInputIcon::Edit ? EditIcon() : HintIcon(); }

// ---- The panel and its grip -----------------------------------------------------------------------

TLinePanel::TLinePanel(QWidget* parent, int width) : QWidget(parent), wanted_(width) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(kLinePanelHeight);
  // Kept from exceeding the maximum set next: a panel told to be 50 wide gets 50 as its minimum,
  // not 60.
  setMinimumWidth(std::min(width, kLinePanelMinimumWidth));
  setMaximumWidth(width);
  resize(width, kLinePanelHeight);
}

QSize TLinePanel::sizeHint() const { return {wanted_, kLinePanelHeight}; }

QSize TLinePanel::minimumSizeHint() const { return {std::min(wanted_, kLinePanelMinimumWidth), kLinePanelHeight}; }

void TLinePanel::SetPanelWidth(int width) {
  // Both are compared because a bar may have squeezed the panel: told 300 but shown at 200, it
  // must still accept 200 as its new wish, or 300 as a new attempt.
  if (width == wanted_ && width == this->width()) return;
  wanted_ = width;
  setMinimumWidth(std::min(width, kLinePanelMinimumWidth));
  setMaximumWidth(width);
  updateGeometry();
  // Comes after the limits, since Qt would clamp the resize to the old maximum. The width is new
  // at once, but a hidden panel gets its resize event later, when it is shown.
  resize(width, kLinePanelHeight);
  // A floating bar is a window of its own and does not follow its contents by itself.
  if (auto* bar = qobject_cast<QToolBar*>(parentWidget()); bar && bar->isFloating()) bar->adjustSize();
}

void TLinePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (grip_) grip_->setGeometry(width() - kLineGripWidth, 0, kLineGripWidth, height());
  // The state's Fit places label and box but sets no panel width, so this does not start another
  // resize.
  if (onResized) onResized();
}

TLineGrip::TLineGrip(TLinePanel* panel) : QFrame(panel) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
  setCursor(Qt::SizeHorCursor);
  setGeometry(panel->width() - kLineGripWidth, 0, kLineGripWidth, kLinePanelHeight);
  panel->grip_ = this;
}

void TLineGrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDown) onDown(event->position().toPoint().x());
}

// The x is relative to a grip that moves with the edge: pressed at 2 and moved to 12, the panel
// grows by 10 and the resting pointer is at 2 again. Moves under another button arrive too, but
// the state ignores them without a GripDown.
void TLineGrip::mouseMoveEvent(QMouseEvent* event) {
  if (onMove) onMove(event->position().toPoint().x());
}

void TLineGrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onUp) onUp();
}

TLineParts BuildLineParts(QToolBar* bar, int width, const char* panelName, const char* iconName,
                          const char* labelName, const char* gripName) {
  TLineParts parts{};
  parts.panel = new TLinePanel(bar, width);
  parts.panel->setObjectName(panelName);
  parts.icon = new QLabel(parts.panel);
  parts.icon->setObjectName(iconName);
  parts.icon->setAlignment(Qt::AlignCenter);
  parts.icon->setGeometry(0, 0, kLineIconWidth, kLinePanelHeight);
  parts.label = new QLabel(parts.panel);
  parts.label->setObjectName(labelName);
  parts.label->move(kLineIconWidth + kLineLabelIndent, 0);
  parts.grip = new TLineGrip(parts.panel);
  parts.grip->setObjectName(gripName);
  if (bar) bar->addWidget(parts.panel);
  return parts;
}

void UnbindLineParts(TLinePanel* panel, TLineGrip* grip) {
  if (panel) panel->onResized = nullptr;
  if (grip) grip->onDown = nullptr, grip->onMove = nullptr, grip->onUp = nullptr;
}

int LineTextWidth(const QWidget* panel, std::string_view oem) {
  // The label inherits the panel's font; a font set on the label alone would make the cut miss the
  // real width.
  return panel ? panel->fontMetrics().horizontalAdvance(platform::OemToQString(oem)) : 0;
}

void ShowLineLabel(QLabel* label, std::string_view oem) {
  if (!label) return;
  label->setText(platform::OemToQString(oem));
  label->adjustSize();
  label->move(label->x(), (kLinePanelHeight - label->height()) / 2);
}

// ---- The line -------------------------------------------------------------------------------------

TInputLine::TInputLine(QToolBar* bar, QWidget* drawingWindow, platform::TBeep* beep)
    : ownBeep_(beep ? nullptr : platform::MakeQtBeep()),
      drawingWindow_(drawingWindow),
      state_(*this, beep ? *beep : *ownBeep_) {
  const TLineParts parts = BuildLineParts(bar, kInputPanelWidth, "PInput", "ImgInput", "Linput", "PResizeEd");
  panel_ = parts.panel;
  icon_ = parts.icon;
  label_ = parts.label;
  grip_ = parts.grip;
  edit_ = new TInputEditBox(panel_);
  edit_->setObjectName("EdInput");
  edit_->hide();
  edit_->onKeyDown = [this](int key) { state_.EditKeyDown(key); };
  BindLineParts(parts, state_);
  // Bind and Fit call back into this object, so the widget members must be set by now. Fit is
  // needed because the panel got its width before onResized was bound.
  state_.Bind();
  state_.Fit();
}

TInputLine::~TInputLine() {
  // The widgets belong to the bar and may outlive the line.
  UnbindLineParts(panel_, grip_);
  // The box is not among the line parts, so its callback, which holds this object, is cleared
  // separately.
  if (edit_) edit_->onKeyDown = nullptr;
}

int TInputLine::TextWidth(std::string_view oem) { return LineTextWidth(panel_, oem); }

int TInputLine::PanelWidth() { return panel_ ? panel_->width() : 0; }

void TInputLine::SetPanelWidth(int width) {
  if (panel_) panel_->SetPanelWidth(std::max(width, state_.MinimumPanelWidth()));
}

void TInputLine::ShowInputIcon(TInputIcon icon) {
  if (icon_) icon_->setPixmap(InputLineIcon(icon));
}

void TInputLine::ShowPromptText(std::string_view oem) { ShowLineLabel(label_, oem); }

void TInputLine::SetEditBoxVisible(bool shown) {
  if (edit_) edit_->setVisible(shown);
}

void TInputLine::PlaceEditBox(int left, int width) {
  if (!edit_) return;
  // A font 13 high gives a box of 19 at y 2; from 16 up the box stays at 22, one pixel clear of
  // the panel's edges.
  const int height = std::min(kLinePanelHeight - 2, edit_->fontMetrics().height() + 6);
  edit_->setGeometry(left, (kLinePanelHeight - height) / 2, width, height);
}

void TInputLine::ShowEditText(std::string_view oem) {
  if (edit_) edit_->SetOemText(oem);
}

void TInputLine::PlaceEditCaret(int position) {
  if (edit_) edit_->SetCaret(position);
}

void TInputLine::FocusEditBox() {
  // Qt would keep a hidden box's request and give it the focus later, when shown; the state
  // therefore shows the box before it asks.
  if (edit_ && edit_->isVisible()) edit_->setFocus(Qt::OtherFocusReason);
}

void TInputLine::FocusDrawingWindow() {
  if (drawingWindow_) drawingWindow_->setFocus(Qt::OtherFocusReason);
}

}  // namespace kv
