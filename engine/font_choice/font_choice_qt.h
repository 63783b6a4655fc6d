#pragma once
// TFontCombo, the font chooser frame: one drop-down list CB_Face of the chooser's items, each
// shown by its name after the picture of its kind (TrueType, other Windows font, vector font).
// The style dialog, the style tool bar and the text search form embed it.
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>
#include <vector>

#include "engine/font_choice/font_choice.h"

class QComboBox;

namespace kv {

// The picture of a kind, drawn in code.
QIcon FontKindIcon(int kind);

class TFontCombo final : public QWidget {
 public:
  explicit TFontCombo(QWidget* parent = nullptr);
  QComboBox* Combo() const { return combo_; }
  // The items replace the list's; none is selected.
  void SetItems(const std::vector<TFontChoiceItem>& items);

 private:
  QComboBox* combo_;
};

}  // namespace kv
