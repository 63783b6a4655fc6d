/*
 * Builds the recovery form's widgets and ties them to the model. The constructor lays out the
 * fixed parts, Fill adds one line of controls per model row, and from then on clicks and edits go
 * straight to the TCorrDialog. OK calls the model's Accept with this form as its view, so a
 * refusal comes back through FocusNewName while the form stays open. The form keeps a bare pointer
 * to the model, which must outlive it in use, and Fill appends rows, so a form is filled once.
 */
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <memory>
#include <string>

#include "files/recovery_form_qt.h"
#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

// Fixed sizes keep the columns aligned over all rows: 290 + 190 + 105 and two gaps of 8 make 601
// pixels. Longer text is cut, which is why the labels also carry tool tips.
constexpr int kCorrRowHeight = 21;
constexpr int kCorrCheckWidth = 290;
constexpr int kCorrFindingWidth = 190;
constexpr int kCorrEditWidth = 105;
constexpr int kCorrButtonWidth = 84;
constexpr int kCorrButtonHeight = 25;

// The string table holds ANSI text while the model's rows hold OEM text; using the wrong converter
// would garble the accented letters.
QString CorrText(int id) { return platform::AnsiToQString(platform::ResourceString(id)); }

QPushButton* CorrButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(kCorrButtonWidth, kCorrButtonHeight);
  return button;
}

}  // namespace

TCorrDialogForm::TCorrDialogForm(QWidget* owner) : QDialog(owner) {
  setObjectName("CorrDialog");
  // CustomizeWindowHint drops the default title bar buttons, so just the title and the close
  // button remain.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(CorrText(kCorrCaptionText));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 10);
  column->setSpacing(6);
  auto* info1 = new QLabel(CorrText(kCorrInfo1Text), this);
  info1->setObjectName("LInfo1");
  QFont bold = info1->font();
  bold.setBold(true);
  info1->setFont(bold);
  auto* info2 = new QLabel(CorrText(kCorrInfo2Text), this);
  info2->setObjectName("LInfo2");
  column->addWidget(info1);
  column->addWidget(info2);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  column->addWidget(bevel);

  files_ = new QGroupBox(CorrText(kCorrFilesText), this);
  files_->setObjectName("GBFiles");
  rows_ = new QGridLayout(files_);
  rows_->setContentsMargins(8, 8, 8, 8);
  rows_->setHorizontalSpacing(8);
  rows_->setVerticalSpacing(3);
  column->addWidget(files_);

  // Has no parent yet; addLayout below hands it to the column, which then owns it.
  auto* command = new QHBoxLayout;
  command->setObjectName("PCmd");
  ok_ = CorrButton(this, "BtnOk", CorrText(kCorrOkText));
  cancel_ = CorrButton(this, "BtnCancel", CorrText(kCorrCancelText));
  ok_->setDefault(true);
  // OK does not go to accept directly, because the model may refuse the names.
  connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  command->addStretch(1);
  command->addWidget(ok_);
  command->addWidget(cancel_);
  column->addSpacing(4);
  column->addLayout(command);
}

void TCorrDialogForm::Fill(TCorrDialog& dialog) {
  dialog_ = &dialog;
  for (int n = 0; n < dialog.RowCount(); ++n) {
    const TCorrRow& row = dialog.Row(n);
    const QString number = QString::number(n);
    auto* check = new QCheckBox(platform::OemToQString(row.caption), files_);
    check->setObjectName("CB_" + number);
    check->setChecked(row.checked);
    check->setFixedSize(kCorrCheckWidth, kCorrRowHeight);
    // The caption shows the file name without its folder, so the tool tip gives the full path.
    check->setToolTip(platform::OemToQString(row.file.name));
    auto* finding = new QLabel(platform::OemToQString(row.finding), files_);
    finding->setObjectName("FD_" + number);
    finding->setFixedSize(kCorrFindingWidth, kCorrRowHeight);
    finding->setToolTip(finding->text());
    // A damaged file is the one the user must think twice about.
    if (!row.file.finding.Sound()) finding->setStyleSheet("color: #b00000;");
    auto* edit = new QLineEdit(platform::OemToQString(row.newName), files_);
    edit->setObjectName("ED_" + number);
    edit->setFixedSize(kCorrEditWidth, kCorrRowHeight);
    // Connected after setChecked, so filling the form does not write back to the model. n is
    // captured by value because each row needs its own number.
    connect(check, &QCheckBox::toggled, this, [this, n](bool on) {
      dialog_->SetChecked(n, on);
      ok_->setEnabled(dialog_->OkEnabled());
    });
    // textEdited reports the user's typing but not a setText from code.
    connect(edit, &QLineEdit::textEdited, this,
            [this, n](const QString& text) { dialog_->SetNewName(n, platform::QStringToOem(text)); });
    rows_->addWidget(check, n, 0);
    rows_->addWidget(finding, n, 1);
    rows_->addWidget(edit, n, 2);
    checks_.push_back(check);
    findings_.push_back(finding);
    edits_.push_back(edit);
  }
  // No toggle was reported while filling, so the first state of OK is taken from the model here.
  ok_->setEnabled(dialog.OkEnabled());
  adjustSize();
  setFixedSize(sizeHint());
}

bool TCorrDialogForm::RunCorrDialog(TCorrDialog& dialog) {
  Fill(dialog);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  return exec() == QDialog::Accepted;
}

// Selecting the whole text lets the user type over a refused name at once.
void TCorrDialogForm::FocusNewName(int row) {
  QLineEdit* edit = edits_.at(static_cast<std::size_t>(row));
  edit->setFocus();
  edit->selectAll();
}

void TCorrDialogForm::OkClicked() {
  // Before Fill there is no model, and OK then does nothing.
  if (dialog_ && dialog_->Accept(*this)) accept();
}

TCorrDialogViewMaker CorrDialogFormMaker() {
  return [] { return std::make_unique<TCorrDialogForm>(); };
}

}  // namespace kv
