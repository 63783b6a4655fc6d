/*
 * Builds the fixed-size modal window for unhandled errors and acts as the view that its own
 * TErrorDialog drives. ShowException goes into logic_, which calls back here: a first error clears
 * the box, adds its line and blocks in exec(), while an error raised during that wait only adds a
 * line. The controls are descendants of the form, so Qt deletes them with it. Error texts arrive
 * as ANSI and become QString just before they are shown.
 */
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextCursor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <string>

#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"
#include "shell/dialogs/error_dialog_qt.h"

namespace kv {
namespace {

// The form's client area and the places of its controls, in pixels.
constexpr int kFErrorWidth = 308;
constexpr int kFErrorHeight = 168;
constexpr int kFErrorMargin = 10;
constexpr int kFErrorLabelPixels = 15;
constexpr int kFErrorMemoTop = 40;
constexpr int kFErrorMemoHeight = 73;
constexpr int kFErrorPanelHeight = 44;
constexpr int kFErrorButtonWidth = 84;
constexpr int kFErrorButtonHeight = 25;

QString FErrorResource(int id) { return platform::AnsiToQString(platform::ResourceString(id)); }

}  // namespace

// logic_ receives *this before the controls exist. That works because its constructor only stores
// the references; a call to the view from there would meet pointers not yet set.
TFError::TFError(platform::TBeep& beep, platform::TClipboard& clipboard, QWidget* owner)
    : QDialog(owner), logic_(*this, beep, clipboard) {
  setObjectName("FError");
  // A dialog frame with the close button only, above every other window of the program.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(FErrorResource(kErrorDialogCaptionText));
  setFixedSize(kFErrorWidth, kFErrorHeight);
  // 308 less two margins of 10 leaves 288 pixels for the label and the box.
  const int inner = kFErrorWidth - 2 * kFErrorMargin;

  label_ = new QLabel(FErrorResource(kErrorDialogLabelText), this);
  label_->setObjectName("Label1");
  label_->setTextFormat(Qt::PlainText);
  QFont labelFont = label_->font();
  labelFont.setPixelSize(kFErrorLabelPixels);
  labelFont.setBold(true);
  label_->setFont(labelFont);
  label_->setGeometry(kFErrorMargin, 9, inner, 24);

  memo_ = new QTextEdit(this);
  memo_->setObjectName("MError");
  memo_->setReadOnly(true);
  memo_->setAcceptRichText(false);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setGeometry(kFErrorMargin, kFErrorMemoTop, inner, kFErrorMemoHeight);

  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel");
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  // The line takes y 122 and 123 (168 - 44 - 2) and the panel starts at 124; the box above ends at
  // 40 + 73 = 113.
  bevel->setGeometry(0, kFErrorHeight - kFErrorPanelHeight - 2, kFErrorWidth, 2);

  auto* panel = new QWidget(this);
  panel->setObjectName("PCmd");
  panel->setGeometry(0, kFErrorHeight - kFErrorPanelHeight, kFErrorWidth, kFErrorPanelHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(kFErrorMargin, 0, kFErrorMargin, 0);
  row->setSpacing(8);
  ok_ = new QPushButton(FErrorResource(kErrorDialogOkText), panel);
  ok_->setObjectName("BtnOk");
  ok_->setDefault(true);
  ok_->setFixedSize(kFErrorButtonWidth, kFErrorButtonHeight);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  copy_ = new QPushButton(FErrorResource(kErrorDialogCopyText), panel);
  copy_->setObjectName("BtnClipboard");
  copy_->setToolTip(FErrorResource(kErrorDialogCopyHint));
  copy_->setFixedSize(kFErrorButtonWidth, kFErrorButtonHeight);
  // The explicit hide matters: a child not hidden by hand would appear together with the form.
  copy_->hide();
  // Copies the lines kept by logic_, not the content of the box, and leaves the form open.
  connect(copy_, &QPushButton::clicked, this, [this] { logic_.BtnClipboardClick(); });
  // A hidden button takes no room: OK alone stands in the middle.
  row->addStretch(1);
  row->addWidget(ok_);
  row->addWidget(copy_);
  row->addStretch(1);
}

void TFError::ClearErrorLines() {
  memo_->clear();
  // Reset together with the text; otherwise the next first error would begin below an empty
  // paragraph.
  memoLines_ = 0;
}

void TFError::AddErrorLine(std::string_view ansi) {
  // Through a cursor, as plain text: a text that looks like markup must show as it is.
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // An empty document already has one block, which takes the first error; only later errors need a
  // new one.
  if (memoLines_++ > 0) cursor.insertBlock();
  const int start = cursor.position();
  cursor.insertText(platform::AnsiToQString(ansi));
  // Selects back from the end of the text to its start, so that a text with line breaks, which
  // makes several blocks, is centred in all of them.
  cursor.setPosition(start, QTextCursor::KeepAnchor);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.mergeBlockFormat(centred);
}

void TFError::ShowErrorModal() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Subtracting the form's own centre turns the screen's centre into a top left corner: for a 308
  // by 168 form, a centre of (959, 519) gives (806, 436).
  if (screen != nullptr) move(screen->availableGeometry().center() - rect().center());
  // Set at each showing, as the focus may have been left on another control.
  ok_->setFocus();
  // The result is ignored because OK and the close button mean the same here. Handlers run by this
  // loop may call AddErrorLine before it returns.
  exec();
}

}  // namespace kv
