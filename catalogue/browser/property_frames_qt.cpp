/*
 * Draws a frame model as a two-column grid of Qt widgets and feeds the edited name back to it.
 * Build chooses the rows once, from the model's dynamic type; Refresh later finds those widgets by
 * object name and fills them from the model. Leaving the name box runs NameLeft, which converts
 * the text, lets the model rename the item and redraws. The helpers that add a row share rows_,
 * the index of the next free one.
 */
#include "catalogue/browser/property_frames_qt.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <exception>

#include "platform/text/qt_text.h"

namespace kv {

namespace {
namespace btl_props_frame {

QString Caption(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace btl_props_frame
}  // namespace

// model_ can be taken from owned_ here because owned_ is declared before it and so is initialised
// first.
TBtlPropsFrame::TBtlPropsFrame(std::unique_ptr<TFrameCustomBtlProps> model, QWidget* parent)
    : QWidget(parent), owned_(std::move(model)), model_(owned_.get()) {
  Build();
}

TBtlPropsFrame::TBtlPropsFrame(TFrameCustomBtlProps& model, QWidget* parent) : QWidget(parent), model_(&model) {
  Build();
}

void TBtlPropsFrame::Build() {
  grid_ = new QGridLayout(this);
  grid_->setColumnStretch(1, 1);
  QLineEdit* element = AddBox("EdElement", "Element:", true);
  element->setEnabled(false);
  // AddBox has already advanced rows_, so rows_ - 1 is the row just added; its column 0 holds the
  // caption, greyed along with the box.
  grid_->itemAtPosition(rows_ - 1, 0)->widget()->setEnabled(false);
  edName_ = AddBox("EdName", "Jméno:", false);
  edName_->setMaxLength(kBtlNameMaxLength);
  // Qt emits editingFinished on Enter as well as on loss of focus, so NameLeft can run more than
  // once for one edit and relies on EdNameExit skipping an unchanged name.
  connect(edName_, &QLineEdit::editingFinished, this, &TBtlPropsFrame::NameLeft);
  const auto disabledBox = [this](const char* name, const char* caption) {
    QLineEdit* box = AddBox(name, caption, true);
    box->setEnabled(false);
    grid_->itemAtPosition(rows_ - 1, 0)->widget()->setEnabled(false);
  };
  if (dynamic_cast<TFrameWallBtlProps*>(model_)) {
    disabledBox("EdThickness", "Tloušťka:");
    disabledBox("EdType", "Typ:");
    disabledBox("EdDIN", "DIN276:");
    AddCheck("CBFixed", "Pevná tl.:");
  } else if (dynamic_cast<TFrameWinBtlProps*>(model_)) {
    disabledBox("EdWidth", "Šířka:");
    disabledBox("EdHeight", "Výška:");
    AddCheck("CBFixed", "Pevný rozměr:");
    // A door model also passes the window cast, so its extra row is added inside this branch,
    // below the rows it shares with windows.
    if (dynamic_cast<TFrameDoorBtlProps*>(model_)) AddCheck("CBDoubleDoor", "Dvojité dveře:");
  } else if (dynamic_cast<TFrameJambBtlProps*>(model_)) {
    disabledBox("EdDepth", "Hloubka:");
  }
  grid_->setRowStretch(rows_, 1);
  Refresh();
}

TBtlPropsFrame::~TBtlPropsFrame() = default;

QLineEdit* TBtlPropsFrame::AddBox(const char* name, const char* caption, bool readOnly) {
  auto* label = new QLabel(btl_props_frame::Caption(caption), this);
  auto* box = new QLineEdit(this);
  box->setObjectName(QString::fromLatin1(name));
  box->setReadOnly(readOnly);
  label->setBuddy(box);
  grid_->addWidget(label, rows_, 0);
  grid_->addWidget(box, rows_, 1);
  ++rows_;
  return box;
}

QCheckBox* TBtlPropsFrame::AddCheck(const char* name, const char* caption) {
  auto* check = new QCheckBox(btl_props_frame::Caption(caption), this);
  check->setObjectName(QString::fromLatin1(name));
  // The caption stands left of the box, as in the other rows.
  check->setLayoutDirection(Qt::RightToLeft);
  check->setEnabled(false);
  // The check box itself runs right to left, which would mirror a plain AlignLeft to the right
  // edge; AlignAbsolute keeps it on the left.
  grid_->addWidget(check, rows_, 0, 1, 2, Qt::AlignLeft | Qt::AlignAbsolute);
  ++rows_;
  return check;
}

QLineEdit* TBtlPropsFrame::Box(const char* name) const { return findChild<QLineEdit*>(QString::fromLatin1(name)); }
QCheckBox* TBtlPropsFrame::Check(const char* name) const { return findChild<QCheckBox*>(QString::fromLatin1(name)); }

void TBtlPropsFrame::SetItem(TCommonBtlItem* item) {
  model_->SetItem(item);
  Refresh();
}

// QLineEdit::setText does not emit editingFinished, so redrawing the name here starts no further
// rename.
void TBtlPropsFrame::Refresh() {
  const auto put = [this](const char* name, const std::string& text) {
    if (QLineEdit* box = Box(name)) box->setText(platform::OemToQString(text));
  };
  const auto tick = [this](const char* name, bool on) {
    if (QCheckBox* check = Check(name)) check->setChecked(on);
  };
  put("EdElement", model_->EdElement);
  put("EdName", model_->EdName);
  if (auto* wall = dynamic_cast<TFrameWallBtlProps*>(model_)) {
    put("EdThickness", wall->EdThickness);
    put("EdType", wall->EdType);
    put("EdDIN", wall->EdDIN);
    tick("CBFixed", wall->CBFixed);
  }
  if (auto* window = dynamic_cast<TFrameWinBtlProps*>(model_)) {
    put("EdWidth", window->EdWidth);
    put("EdHeight", window->EdHeight);
    tick("CBFixed", window->CBFixed);
  }
  if (auto* door = dynamic_cast<TFrameDoorBtlProps*>(model_)) tick("CBDoubleDoor", door->CBDoubleDoor);
  if (auto* jamb = dynamic_cast<TFrameJambBtlProps*>(model_)) put("EdDepth", jamb->EdDepth);
}

void TBtlPropsFrame::NameLeft() {
  model_->EdName = platform::QStringToOem(edName_->text());
  try {
    model_->EdNameExit();
  } catch (const std::exception& e) {
    // The model put the item's own name back; the user hears why.
    if (OnError) {
      OnError(e.what());
    } else {
      QMessageBox::warning(this, windowTitle(), platform::OemToQString(e.what()));
    }
  }
  // Runs after a caught failure too, so the box drops the refused text and shows the restored
  // name.
  Refresh();
}

}  // namespace kv
