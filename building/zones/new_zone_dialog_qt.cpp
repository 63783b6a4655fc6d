/*
 * Puts the new zone dialog on screen as a fixed-size form over a TFrmNeueZone. Typed text goes
 * straight to the model, which makes the checks and answers through FocusField and Refresh. A
 * field is checked either by eventFilter, when the focus leaves it, or by the OK handler; both set
 * checking_ so that focus moved by a check starts no second one. NewZoneFormRunner wraps one modal
 * run of the form.
 */
#include "building/zones/new_zone_dialog_qt.h"

#include <QtCore/QEvent>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace kv {
namespace {
namespace new_zone_dialog_qt {

// Passes the length along, since a string_view need not end in a null character.
QString Q(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
std::string U(const QString& text) { return text.toStdString(); }

}  // namespace new_zone_dialog_qt
}  // namespace

// The model is held by reference and must outlive the form. SetView and Refresh come last because
// Refresh writes into the edits made above.
TFrmNeueZoneForm::TFrmNeueZoneForm(QWidget* owner, TFrmNeueZone& model) : QDialog(owner), model_(model) {
  using new_zone_dialog_qt::Q;
  setWindowTitle(Q(new_zone_texts::kCaption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(290, 224);
  definition_ = new QGroupBox(QStringLiteral("Definice"), this);
  definition_->setGeometry(4, 4, 282, 216);
  const auto row = [this](int y, const char* label) {
    auto* l = new QLabel(QString::fromUtf8(label), definition_);
    l->setGeometry(16, y + 3, 100, 20);
    auto* edit = new QLineEdit(definition_);
    edit->setGeometry(130, y, 130, 24);
    edit->installEventFilter(this);
    return edit;
  };
  name_ = row(28, "Jméno zóny:");
  name_->setMaxLength(TFrmNeueZone::kNameMaxLength);
  base_ = row(68, "Z-báze:");
  top_ = row(108, "Z-výška:");
  ok_ = new QPushButton(QStringLiteral("OK"), definition_);
  ok_->setGeometry(40, 168, 90, 28);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Storno"), definition_);
  cancel_->setGeometry(150, 168, 90, 28);
  // textEdited fires on the user's typing but not on setText, so Refresh does not feed its own
  // texts back into the model.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetName(new_zone_dialog_qt::U(t)); });
  connect(base_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetBase(new_zone_dialog_qt::U(t)); });
  connect(top_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.SetTop(new_zone_dialog_qt::U(t)); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    // A refused check may move the focus, and the FocusOut that follows would otherwise check
    // again.
    checking_ = true;
    // The field left for the button is checked first, as leaving it for any other control.
    const bool ok = (lastEdit_ == nullptr || model_.IsNameValid(FieldOf(lastEdit_))) && model_.BtnOKClicked();
    checking_ = false;
    if (ok) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    model_.BtnCancelClick();
    reject();
  });
  model_.SetView(this);
  Refresh();
}

// Detaches the view, so the model keeps no pointer to a destroyed form.
TFrmNeueZoneForm::~TFrmNeueZoneForm() { model_.SetView(nullptr); }

QLineEdit* TFrmNeueZoneForm::Edit(TNewZoneField field) const {
  return field == TNewZoneField::name ? name_ : field == TNewZoneField::base ? base_ : top_;
}

// Whatever is neither name nor base counts as the top, so callers pass one of the three edits.
TNewZoneField TFrmNeueZoneForm::FieldOf(QObject* edit) const {
  return edit == name_ ? TNewZoneField::name : edit == base_ ? TNewZoneField::base : TNewZoneField::top;
}

void TFrmNeueZoneForm::FocusField(TNewZoneField field) { Edit(field)->setFocus(Qt::OtherFocusReason); }

void TFrmNeueZoneForm::Refresh() {
  using new_zone_dialog_qt::Q;
  name_->setText(Q(model_.Name()));
  base_->setText(Q(model_.Base()));
  top_->setText(Q(model_.Top()));
}

bool TFrmNeueZoneForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && (watched == name_ || watched == base_ || watched == top_))
    lastEdit_ = watched;
  if (event->type() == QEvent::FocusOut && !checking_ && (watched == name_ || watched == base_ || watched == top_)) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // A box over the form or Storno is no leaving of the field.
    const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                         reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason;
    // Storno leaves without a check; OK clicked checks the field itself, before its own checks.
    const QWidget* to = QApplication::focusWidget();
    // Qt has already switched the focus widget when FocusOut arrives. Tabbing to OK is still
    // checked here, since its reason is not the mouse.
    if (leaving && to != cancel_ && !(to == ok_ && reason == Qt::MouseFocusReason)) {
      checking_ = true;
      model_.IsNameValid(FieldOf(watched));
      checking_ = false;
    }
  }
  // The event is passed on, so the edit still handles its own focus change.
  return QDialog::eventFilter(watched, event);
}

// The owner is captured as a bare pointer and must still exist when the runner is called; null
// falls back to the active window.
TNewZoneRunner NewZoneFormRunner(QWidget* owner) {
  return [owner](TFrmNeueZone& model) {
    TFrmNeueZoneForm form(owner != nullptr ? owner : QApplication::activeWindow(), model);
    return form.exec() == QDialog::Accepted;
  };
}

}  // namespace kv
