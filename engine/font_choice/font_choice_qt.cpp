/*
 * Paints a small icon for each font kind and fills a drop-down list with the chooser's items,
 * keeping the kind as each entry's data.
 */
#include "engine/font_choice/font_choice_qt.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>

#include "platform/text/qt_text.h"

namespace kv {

QIcon FontKindIcon(int kind) {
  QPixmap tile(16, 16);
  // A new QPixmap starts with undefined content, so it has to be filled before painting.
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setBold(true);
  if (kind == kFontKindVector) {
    // A vector font: a letter of strokes.
    painter.setPen(QPen(QColor(0, 110, 0), 1.6));
    painter.drawLine(QPointF(3, 14), QPointF(8, 2));
    painter.drawLine(QPointF(8, 2), QPointF(13, 14));
    painter.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
  } else if (kind == kFontKindTrueType) {
    // TrueType: the two overlapping Ts.
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(120, 120, 120));
    painter.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, "T");
    painter.setPen(QColor(0, 60, 170));
    painter.drawText(QRect(4, 4, 12, 12), Qt::AlignCenter, "T");
  } else {
    // Reached by every kind value other than the two above, not just kFontKindWindows.
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(QColor(150, 60, 0));
    painter.drawRect(1, 1, 13, 13);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "a");
  }
  return QIcon(tile);
}

TFontCombo::TFontCombo(QWidget* parent) : QWidget(parent) {
  // Giving the layout and the list this widget as parent makes Qt delete them with it.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  combo_ = new QComboBox(this);
  combo_->setObjectName("CB_Face");
  combo_->setMaxVisibleItems(20);
  row->addWidget(combo_);
}

void TFontCombo::SetItems(const std::vector<TFontChoiceItem>& items) {
  combo_->clear();
  for (const TFontChoiceItem& item : items)
    combo_->addItem(FontKindIcon(item.kind), platform::OemToQString(item.name), item.kind);
  // Must follow the loop: QComboBox selects the first item added to an empty list by itself.
  combo_->setCurrentIndex(-1);
}

}  // namespace kv
