#pragma once
// Vector pictures the program makes or reads as SVG (a copied selection, a metafile) become pixels
// the same way: drawn on white, scaled to the size asked.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

namespace kv::platform {

inline QImage SvgOnWhite(QSvgRenderer& renderer, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

}  // namespace kv::platform
