/*
 * Builds the warning's dialog in code and lets the warning logic drive it through TWarnboxView.
 * The constructor takes the default texts from the string table and fixes the size; the caller may
 * then replace caption and text, runs the form modally and reads the tick box afterwards. OK and
 * reject() both end in done(), whose number exec() returns. A form from WarnboxFormMaker has no Qt
 * owner, so the unique_ptr holder destroys it.
 */
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <memory>
#include <string>

#include "platform/text/codepages.h"
#include "platform/text/qt_text.h"
#include "platform/text/string_table.h"
#include "shell/dialogs/warnbox_form_qt.h"

namespace kv {
namespace {

constexpr int kWarnboxTextWidth = 393;
constexpr int kWarnboxTextHeight = 57;
constexpr int kWarnboxMargin = 14;
constexpr int kWarnboxButtonWidth = 84;
constexpr int kWarnboxButtonHeight = 25;
// Closing the form any other way than through its button, as a cancelled form answers.
constexpr int kWarnboxCancelled = 2;

QPushButton* WarnboxButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setFixedSize(kWarnboxButtonWidth, kWarnboxButtonHeight);
  return button;
}

}  // namespace

TWarnbox::TWarnbox(QWidget* owner) : QDialog(owner) {
  setObjectName("Warnbox");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(platform::AnsiToQString(platform::ResourceString(kWarnboxCaptionText)));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kWarnboxMargin, kWarnboxMargin, kWarnboxMargin, kWarnboxMargin - 2);
  column->setSpacing(10);
  text_ = new QLabel(this);
  text_->setObjectName("Text");
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The label keeps this size whatever its text, so SetWarnboxText needs no new layout once the
  // form's size is fixed.
  text_->setFixedSize(kWarnboxTextWidth, kWarnboxTextHeight);
  column->addWidget(text_);
  dontShow_ = new QCheckBox(platform::AnsiToQString(platform::ResourceString(kWarnboxDontShowText)), this);
  dontShow_->setObjectName("CheckBoxDontShow");
  column->addWidget(dontShow_);

  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  left_ = WarnboxButton(this, "ButtonLeft", QString());
  middle_ = WarnboxButton(this, "ButtonMiddle", platform::AnsiToQString(platform::ResourceString(kWarnboxOkText)));
  right_ = WarnboxButton(this, "ButtonRight", QString());
  // A box layout gives hidden widgets no room, so the two stretches centre OK alone, and
  // sizeHint() below leaves these two out.
  left_->hide();
  right_->hide();
  middle_->setDefault(true);
  connect(middle_, &QPushButton::clicked, this, [this] { done(kWarnboxOk); });
  row->addStretch(1);
  row->addWidget(left_);
  row->addWidget(middle_);
  row->addWidget(right_);
  row->addStretch(1);
  column->addSpacing(4);
  column->addLayout(row);
  setFixedSize(sizeHint());
}

void TWarnbox::SetWarnboxCaption(std::string_view ansi) { setWindowTitle(platform::AnsiToQString(ansi)); }

void TWarnbox::SetWarnboxText(std::string_view ansi) { text_->setText(platform::AnsiToQString(ansi)); }

int TWarnbox::ShowWarnboxModal() {
  // Centres on the primary screen: a form 421 wide on an available width of 1920 starting at 0
  // gets its left edge at 959 - 210 = 749.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  middle_->setFocus();
  return exec();
}

bool TWarnbox::DontShowAgain() const { return dontShow_->isChecked(); }

// QDialog calls this for Escape and for the close button; its own version would answer 0 instead
// of 2.
void TWarnbox::reject() { done(kWarnboxCancelled); }

TWarnboxViewMaker WarnboxFormMaker() {
  return [] { return std::make_unique<TWarnbox>(); };
}

}  // namespace kv
