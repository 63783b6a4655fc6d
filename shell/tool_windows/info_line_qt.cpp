/*
 * Draws the four info signs in code and connects the panel widgets in a tool bar to the state
 * object that decides what they show. The constructor builds the parts, stores them and then binds
 * the state, which calls back through the view methods to load the first icon and later to measure
 * and show text. The widgets are held by guarded pointers, as the bar may delete them first.
 */
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <algorithm>
#include <cmath>

#include "foundation/ports/shell.h"
#include "shell/tool_windows/info_line_qt.h"

namespace kv {

namespace {

constexpr int kInfoPanelWidth = 340;
constexpr int kInfoIconSize = 16;

// The size is in pixels, not points, so the letter fits the 16-pixel icon whatever the screen's
// resolution.
QFont InfoIconFont() {
  QFont font;
  font.setPixelSize(11);
  font.setBold(true);
  return font;
}

// A round blue sign with a white "i".
void PaintInfoSign(QPainter& p) {
  p.setPen(QPen(QColor(20, 70, 150), 1));
  p.setBrush(QColor(45, 115, 210));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setPen(Qt::white);
  p.setFont(InfoIconFont());
  p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, "i");
}

// A yellow triangle with a black "!".
void PaintWarningSign(QPainter& p) {
  QPolygonF triangle;
  triangle << QPointF(8, 1.2) << QPointF(15, 14.5) << QPointF(1, 14.5);
  p.setPen(QPen(QColor(150, 100, 0), 1));
  p.setBrush(QColor(255, 205, 40));
  p.drawPolygon(triangle);
  p.setPen(Qt::black);
  p.setFont(InfoIconFont());
  p.drawText(QRectF(1, 4, 14, 11), Qt::AlignCenter, "!");
}

// A red octagon with a white bar: stop.
void PaintStopSign(QPainter& p) {
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. The first
    // corner is about (14.5, 10.7).
    const double a = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
    octagon << QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a));
  }
  p.setPen(QPen(QColor(130, 0, 0), 1));
  p.setBrush(QColor(210, 30, 30));
  p.drawPolygon(octagon);
  p.fillRect(QRectF(4, 6.8, 8, 2.4), Qt::white);
}

// An hourglass: wait, the drawing is being saved.
void PaintBusySign(QPainter& p) {
  p.setPen(QPen(QColor(70, 50, 20), 1.2));
  p.drawLine(QPointF(3, 1.5), QPointF(13, 1.5));
  p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
  QPainterPath glass;
  glass.moveTo(4, 2);
  glass.lineTo(12, 2);
  glass.lineTo(8.6, 8);
  glass.lineTo(12, 14);
  glass.lineTo(4, 14);
  glass.lineTo(7.4, 8);
  glass.closeSubpath();
  p.setPen(QPen(QColor(90, 90, 110), 1));
  p.setBrush(QColor(225, 235, 250));
  p.drawPath(glass);
  QPolygonF top;
  top << QPointF(5.6, 4) << QPointF(10.4, 4) << QPointF(8, 7.5);
  QPolygonF bottom;
  bottom << QPointF(8, 10) << QPointF(11, 13.5) << QPointF(5, 13.5);
  // The sand is painted after the glass, whose fill would otherwise cover it.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 170, 60));
  p.drawPolygon(top);
  p.drawPolygon(bottom);
}

}  // namespace

QPixmap InfoLineIcon(int kind) {
  QPixmap pixmap(kInfoIconSize, kInfoIconSize);
  // A new pixmap has undefined content and the signs leave the corners unpainted, so it is cleared
  // first.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case kInfoIconWarning: PaintWarningSign(p); break;
    case kInfoIconError: PaintStopSign(p); break;
    case kInfoIconBusy: PaintBusySign(p); break;
    default: PaintInfoSign(p); break;
  }
  return pixmap;
}

TInfoLine::TInfoLine(QToolBar* bar) : state_(*this) {
  const TLineParts parts = BuildLineParts(bar, kInfoPanelWidth, "PInfo", "ImgInfo", "LInfo", "PResizeInfo");
  panel_ = parts.panel;
  icon_ = parts.icon;
  label_ = parts.label;
  grip_ = parts.grip;
  BindLineParts(parts, state_);
  // Bind must follow the assignments above: it calls ShowInfoIcon, which shows nothing while icon_
  // is null.
  state_.Bind();
}

// The handlers bound to panel and grip use state_, which ends with this object, so they must be
// released here.
TInfoLine::~TInfoLine() {
  // The widgets belong to the bar and may outlive the line.
  UnbindLineParts(panel_, grip_);
}

int TInfoLine::TextWidth(std::string_view oem) { return LineTextWidth(panel_, oem); }

int TInfoLine::PanelWidth() { return panel_ ? panel_->width() : 0; }

void TInfoLine::SetPanelWidth(int width) {
  // A width below the minimum is raised, so a stored value that is too small does no harm.
  if (panel_) panel_->SetPanelWidth(std::max(width, state_.MinimumPanelWidth()));
}

void TInfoLine::ShowInfoIcon(int kind) {
  // Counted before the null check, so the count covers requests made after the icon widget is
  // gone.
  ++iconLoads_;
  if (!icon_) return;
  icon_->setPixmap(InfoLineIcon(kind));
  if (icon_->isVisible()) icon_->repaint();
}

void TInfoLine::ShowInfoText(std::string_view oem) {
  ShowLineLabel(label_, oem);
  if (label_ && label_->isVisible()) label_->repaint();
}

}  // namespace kv
