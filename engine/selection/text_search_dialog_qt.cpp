/*
 * Shows the text-search model as a modal Qt dialog. Fill copies the model into the controls, and
 * from then on each control's signal hands the user's change straight to the model. The model's
 * text is the one that counts for the height: what it keeps of an edit is written back into the
 * field. Two flags of state steer this: dialog_ is null while the controls are being filled, which
 * mutes the handlers, and checking_ is set while the model checks the height, so that the focus
 * changes caused by its message box start no second check.
 */
#include <QtCore/QEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>

#include "engine/selection/text_search_dialog_qt.h"

#include "engine/font_choice/font_choice_qt.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

constexpr int kSearchFormWidth = 431;
constexpr int kSearchFormHeight = 242;
constexpr int kSearchButtonWidth = 84;
constexpr int kSearchButtonHeight = 25;

// String-table texts are in the ANSI code page, while face names and the height text go through
// the OEM conversions.
QString SearchText(int id) { return platform::AnsiToQString(platform::ResourceString(id)); }

QPushButton* SearchButton(QWidget* parent, const char* name, int text) {
  auto* button = new QPushButton(SearchText(text), parent);
  button->setObjectName(name);
  button->setFixedSize(kSearchButtonWidth, kSearchButtonHeight);
  return button;
}

QCheckBox* SearchCheck(QWidget* parent, const char* name, int text) {
  auto* check = new QCheckBox(SearchText(text), parent);
  check->setObjectName(name);
  return check;
}

}  // namespace

// Widgets and layouts are owned by their Qt parents, so the plain pointers kept here are not
// deleted by hand.
TTextSearchForm::TTextSearchForm(QWidget* owner) : QDialog(owner) {
  setObjectName("FrmTxtSearch");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(SearchText(kTextSearchCaptionText));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(10);

  group_ = new QGroupBox(SearchText(kTextSearchParametersText), this);
  group_->setObjectName("GroupBoxTextPara");
  auto* grid = new QGridLayout(group_);
  grid->setContentsMargins(12, 14, 12, 12);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(10);
  font_ = SearchCheck(group_, "CBFont", kTextSearchFontText);
  height_ = SearchCheck(group_, "CBHeight", kTextSearchHeightText);
  bold_ = SearchCheck(group_, "CBBold", kTextSearchBoldText);
  italic_ = SearchCheck(group_, "CBItalic", kTextSearchItalicText);
  auto* faceFrame = new TFontCombo(group_);
  faceFrame->setObjectName("FaceName");
  faceFrame->setMinimumWidth(220);
  face_ = faceFrame->Combo();
  edit_ = new QLineEdit(group_);
  edit_->setObjectName("EditHeight");
  edit_->setFixedWidth(100);
  // The filter is how the form learns that the field loses the focus; eventFilter does the check.
  edit_->installEventFilter(this);
  grid->addWidget(font_, 0, 0);
  grid->addWidget(faceFrame, 0, 1);
  grid->addWidget(height_, 1, 0);
  grid->addWidget(edit_, 1, 1, Qt::AlignLeft);
  grid->addWidget(bold_, 2, 0);
  grid->addWidget(italic_, 3, 0);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  column->addWidget(group_, 1);

  auto* command = new QHBoxLayout;
  ok_ = SearchButton(this, "BtnOk", kTextSearchOkText);
  cancel_ = SearchButton(this, "BtnCancel", kTextSearchCancelText);
  help_ = SearchButton(this, "BtnHelp", kTextSearchHelpText);
  ok_->setDefault(true);
  command->addStretch(1);
  command->addWidget(ok_);
  command->addWidget(cancel_);
  command->addWidget(help_);
  column->addLayout(command);

  // OK does not go straight to accept(): the model may refuse the height, and the form must then
  // stay open.
  connect(ok_, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // toggled also fires when Fill sets the box, hence the test of dialog_ in these handlers.
  connect(font_, &QCheckBox::toggled, this, [this](bool on) {
    if (dialog_) dialog_->SetFontOn(on);
    Enable();
  });
  connect(height_, &QCheckBox::toggled, this, [this](bool on) {
    if (dialog_) dialog_->SetHeightOn(on);
    Enable();
  });
  connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
    if (dialog_) dialog_->SetBold(on);
  });
  connect(italic_, &QCheckBox::toggled, this, [this](bool on) {
    if (dialog_) dialog_->SetItalic(on);
  });
  connect(face_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (dialog_) dialog_->SelectFace(index);
  });
  // textEdited reports the user's edits and not setText, so HeightEdited can write the cleaned
  // text back without calling itself.
  connect(edit_, &QLineEdit::textEdited, this, [this] { HeightEdited(); });

  // The form grows when translated texts or a large font need more room: a hint of 400 by 260
  // gives 431 by 260.
  const QSize hint = sizeHint();
  setFixedSize(std::max(hint.width(), kSearchFormWidth), std::max(hint.height(), kSearchFormHeight));
}

void TTextSearchForm::Fill(TTextSearchDialog& dialog) {
  dialog_ = nullptr;  // the controls take the model's values without handing them back
  // Emptying the list and adding the first item both change the current index. With dialog_ still
  // set, that would select face 0 in the model before FaceIndex is read below.
  face_->clear();
  for (const TSearchFace& face : dialog.Faces())
    face_->addItem(FontKindIcon(face.kind), platform::OemToQString(face.name), face.kind);
  face_->setCurrentIndex(dialog.FaceIndex());
  font_->setChecked(dialog.FontOn());
  height_->setChecked(dialog.HeightOn());
  bold_->setChecked(dialog.Bold());
  italic_->setChecked(dialog.Italic());
  edit_->setText(platform::OemToQString(dialog.HeightText()));
  dialog_ = &dialog;
  // Needed even after the check boxes are set, because toggled stays silent when a box already had
  // the value.
  Enable();
}

// dialog_ keeps pointing at the model after exec returns, so the model has to outlive the form.
bool TTextSearchForm::RunTextSearchDialog(TTextSearchDialog& dialog) {
  Fill(dialog);
  // Puts the form in the middle of the area free of task bars. On a free area of 1920 by 1080 at
  // the origin, a form of 431 by 242 goes to 959 - 215 = 744 and 539 - 120 = 419.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  return exec() == QDialog::Accepted;
}

void TTextSearchForm::FocusHeight() {
  edit_->setFocus(Qt::OtherFocusReason);
  // With the refused text selected, the next key typed replaces it.
  edit_->selectAll();
}

bool TTextSearchForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::FocusOut && dialog_ && !checking_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window taking the focus (a box, the desktop) is no leaving of the field, and
    // Storno must stay reachable with any text in it.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
        QApplication::focusWidget() != cancel_ && focusWidget() != cancel_ && isVisible()) {
      // LeaveHeight may show a box and give the focus back to the field, all before it returns;
      // the flag must cover the whole call.
      checking_ = true;
      dialog_->LeaveHeight(*this);
      checking_ = false;
    }
  }
  // The event is passed on so that the line edit still does its own work on losing the focus.
  return QDialog::eventFilter(watched, event);
}

void TTextSearchForm::HeightEdited() {
  if (!dialog_) return;
  const QString typed = edit_->text();
  int caret = edit_->cursorPosition();
  const bool removed = dialog_->EditHeight(platform::QStringToOem(typed), caret);
  const QString kept = platform::OemToQString(dialog_->HeightText());
  // The text is set only when it differs, since setText drops the undo history and puts the cursor
  // at the end. "2,5" becomes "2.5" here without a beep, as a replaced comma is not a removed
  // character.
  if (kept != typed) {
    edit_->setText(kept);
    edit_->setCursorPosition(caret);
  }
  if (removed) QApplication::beep();
}

void TTextSearchForm::OkClicked() {
  // A click that arrives while a height check is still running is dropped.
  if (!dialog_ || checking_) return;
  // Accept checks the height itself, which matters when Enter triggers OK and the field never lost
  // the focus. The flag keeps its message box from setting off the check in eventFilter as well.
  checking_ = true;
  const bool stored = dialog_->Accept(*this);
  checking_ = false;
  if (stored) accept();
}

// Reads the check boxes and not the model, so it also works while dialog_ is null.
void TTextSearchForm::Enable() {
  face_->setEnabled(font_->isChecked());
  edit_->setEnabled(height_->isChecked());
}

// Each call of the maker builds a new form, so no control state passes from one showing to the
// next.
TTextSearchViewMaker TextSearchFormMaker() {
  return [] { return std::make_unique<TTextSearchForm>(); };
}

}  // namespace kv
