/*
 * Paints the style's picture on a white box, vector strokes as plain lines and Windows glyphs as
 * one filled, antialiased path.
 */
#include "annotation/styles/text_style_preview_qt.h"

#include <QtGui/QPainterPath>
#include <QtGui/QPolygon>

#include "annotation/styles/text_style_preview.h"

namespace kv {

void PaintStylePreview(QPainter& painter, int width, int height, const TStyleData& style) {
  painter.fillRect(0, 0, width, height, Qt::white);
  const TTextStylePicture picture = PreviewPicture(style, width, height);
  painter.setPen(Qt::black);
  for (const TPixelLine& line : picture.lines) painter.drawLine(line.from.x, line.from.y, line.to.x, line.to.y);
  if (picture.polygons.empty()) return;
  QPainterPath path;
  // One path holds all the contours, so a hole running against its outer contour stays open;
  // filled one by one, the holes would turn black.
  path.setFillRule(Qt::WindingFill);
  for (const auto& polygon : picture.polygons) {
    QPolygon q;
    for (const TPixelPoint& p : polygon) q << QPoint(p.x, p.y);
    path.addPolygon(q);
    path.closeSubpath();
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, Qt::black);
}

}  // namespace kv
