#pragma once
// The preview's paint on a Qt painter: the box white, then the picture of the style in black.
#include <QtGui/QPainter>

#include "annotation/styles/text_styles.h"

namespace kv {

void PaintStylePreview(QPainter& painter, int width, int height, const TStyleData& style);

}  // namespace kv
