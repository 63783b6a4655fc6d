/*
 * Connects the recognition link to the real widgets of a dialog. When a text is complete, the
 * recognition asks the form to describe its active control, decides from that what may be put
 * there, and then calls the form back to write it. Both steps find the control through the same
 * helper and test its class in the same order, so a control class added to one needs its branch in
 * the other.
 */
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>

#include "shell/dialogs/kv_form_qt.h"
#include "shell/dialogs/own_controls_qt.h"

namespace kv {

namespace {

// The control the text goes to: the form's focus widget, or the one it had last.
QWidget* FormActiveControl(const QWidget* form) {
  QWidget* focus = form->focusWidget();
  return focus && form->isAncestorOf(focus) ? focus : nullptr;
}

}  // namespace

// The form passes itself on as the set of controls and is announced as the link's target from here
// on.
TKvForm::TKvForm(QWidget* owner) : QDialog(owner), recognition_(*this) {
  setWindowTitle(QStringLiteral("KvForm"));
  setGeometry(200, 110, 783, 544);
  QFont font(QStringLiteral("Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
}

// The recognition member is destroyed before the QDialog base, so the target is withdrawn while
// the child widgets still exist.
TKvForm::~TKvForm() = default;

std::optional<TRecognizedControl> TKvForm::ActiveRecognizedControl() {
  QWidget* control = FormActiveControl(this);
  if (!control) return std::nullopt;
  TRecognizedControl seen;
  // Tested before QLineEdit, so that a field which is also a line edit still reports its allowed
  // characters.
  if (auto* field = dynamic_cast<TEdit_Field*>(control)) {
    seen.kind = TRecognizedControlClass::editField;
    seen.readOnly = field->isReadOnly();
    seen.text = field->text().toStdU16String();
    seen.charAllowed = field->CharAllowed();
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    seen.kind = TRecognizedControlClass::edit;
    seen.readOnly = edit->isReadOnly();
    seen.text = edit->text().toStdU16String();
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    seen.kind = TRecognizedControlClass::otherEdit;
    seen.readOnly = rich->isReadOnly();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    seen.kind = TRecognizedControlClass::otherEdit;
    seen.readOnly = plain->isReadOnly();
  } else if (auto* grid = qobject_cast<QTableWidget*>(control)) {
    seen.kind = TRecognizedControlClass::grid;
    // Without a current cell there is nowhere to put a text, so the grid counts as read-only. A
    // current cell that has no item yet stays writable with an empty text.
    seen.readOnly = grid->editTriggers() == QAbstractItemView::NoEditTriggers || grid->currentRow() < 0 ||
                    grid->currentColumn() < 0;
    if (const QTableWidgetItem* item = grid->currentItem()) {
      seen.text = item->text().toStdU16String();
      seen.readOnly = seen.readOnly || !(item->flags() & Qt::ItemIsEditable);
    }
  }
  // A control of another class is returned with the default values, not as nullopt.
  return seen;
}

// Writes without looking at the read-only state, since setText works on read-only widgets too.
// That decision must be made before the call.
void TKvForm::PutRecognizedText(const std::u16string& text) {
  QWidget* control = FormActiveControl(this);
  const QString shown = QString::fromStdU16String(text);
  if (auto* field = dynamic_cast<TEdit_Field*>(control)) {
    // The check flag makes the field's own change rule refuse what it does not allow.
    field->SetCheck(true);
    field->setText(shown);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(shown);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    rich->setPlainText(shown);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setPlainText(shown);
  } else if (auto* grid = qobject_cast<QTableWidget*>(control)) {
    QTableWidgetItem* item = grid->currentItem();
    // An empty cell gets its item here, and the grid owns it from then on.
    if (!item) grid->setItem(grid->currentRow(), grid->currentColumn(), item = new QTableWidgetItem);
    item->setText(shown);
  }
}

}  // namespace kv
