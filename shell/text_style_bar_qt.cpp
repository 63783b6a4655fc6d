/*
 * Fills a tool bar with the text style widgets and keeps them in step with the shared view state.
 * User actions go through Forward to the port, and Sync then writes the state back to the widgets;
 * changes made elsewhere are noticed by a timer that compares revision numbers. While Sync writes,
 * syncing_ keeps the signals it causes from reaching the port as user input. The height field has
 * its own path: the port checks it at each edit, receives it on Return or loss of focus, and
 * Escape restores the earlier text.
 */
#include "shell/text_style_bar_qt.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "engine/font_choice/font_choice_qt.h"
#include "platform/text/qt_text.h"
#include "shell/ports/annotation.h"
#include "shell/text_style_bar_state.h"

namespace kv {
namespace {
namespace text_style_bar_qt {

// The alignment pictures: three lines set left, centred or right.
QIcon AlignIcon(int alignment) {
  QPixmap tile(16, 16);
  // A new pixmap starts with undefined content, so it has to be cleared before anything is drawn
  // on it.
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.setPen(QPen(Qt::black, 1));
  const int widths[] = {12, 8, 12, 6};
  for (int i = 0; i < 4; ++i) {
    const int w = widths[i];
    // Left lines start at 2, right lines end at 14 and centred ones lie around 8: a width of 8
    // gives x = 2, 6 and 4 respectively.
    const int x = alignment == 0 ? 2 : alignment == 1 ? 8 - w / 2 : 14 - w;
    painter.drawLine(x, 3 + 3 * i, x + w, 3 + 3 * i);
  }
  return QIcon(tile);
}

// Qt flips a checkable button before it emits clicked, so the handlers get the new value; the Sync
// that follows sets the button to what the state holds.
QToolButton* Toggle(QToolBar* bar, const char* name, const QString& text) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setText(text);
  button->setCheckable(true);
  bar->addWidget(button);
  return button;
}

}  // namespace text_style_bar_qt
}  // namespace

using namespace text_style_bar_qt;

// This object is a child of the bar and goes with it. The widgets must all exist before the Sync
// at the end, which uses each of them.
TTextStyleBarControls::TTextStyleBarControls(QToolBar* bar) : QObject(bar), bar_(bar) {
  style_ = new QComboBox(bar);
  style_->setObjectName("CBStyleName");
  style_->setMinimumWidth(120);
  bar->addWidget(style_);
  face_ = new TFontCombo(bar);
  face_->setObjectName("FaceName");
  face_->setMinimumWidth(170);
  bar->addWidget(face_);
  height_ = new QLineEdit(bar);
  height_->setObjectName("FontHeight");
  height_->setFixedWidth(70);
  height_->installEventFilter(this);
  bar->addWidget(height_);
  bold_ = Toggle(bar, "BoldFace", "F");
  QFont boldFont = bold_->font();
  boldFont.setBold(true);
  bold_->setFont(boldFont);
  italic_ = Toggle(bar, "ItalicFace", "K");
  QFont italicFont = italic_->font();
  italicFont.setItalic(true);
  italic_->setFont(italicFont);
  const char* alignNames[] = {"AlignLeft", "AlignCentered", "AlignRight"};
  for (int i = 0; i < 3; ++i) {
    align_[i] = Toggle(bar, alignNames[i], QString());
    align_[i]->setIcon(AlignIcon(i));
    // The three buttons form no exclusive group. Clicking the checked one unchecks it, and the
    // Sync inside Forward checks it again if the state still has that alignment.
    connect(align_[i], &QToolButton::clicked, this, [this, i] { Forward([i] { TextStyleBarPort().AlignmentClicked(i); }); });
  }
  expand_ = new QToolButton(bar);
  expand_->setObjectName("ExpandToDialog");
  expand_->setText("...");
  bar->addWidget(expand_);

  // Qt emits activated for a choice by the user, not for the setCurrentText call in Sync.
  connect(style_, &QComboBox::activated, this, [this](int index) {
    const std::string name = platform::QStringToOem(style_->itemText(index));
    Forward([&] { TextStyleBarPort().StyleChosen(name); });
  });
  connect(face_->Combo(), &QComboBox::activated, this, [this](int index) {
    const TTextStyleBarState& state = TextStyleBarState();
    // The state's list may have become shorter since the box was filled, so the row is checked
    // before it is used as an index.
    if (index < 0 || index >= static_cast<int>(state.faces.size())) return;
    const TFontChoiceItem item = state.faces[index];
    // The kind before the choice is the one the shown face has.
    const bool wasVector = state.faceIndex < 0 || state.faceIndex >= static_cast<int>(state.faces.size()) ||
                           state.faces[state.faceIndex].kind == kFontKindVector;
    const bool isVector = item.kind == kFontKindVector;
    // The reference is the kind letter followed by the name, such as "TDejaVu Sans" for a TrueType
    // font.
    const std::string reference = std::string(1, FontKindLetter(item.kind)) + item.name;
    // The flags report a change of kind: from a vector to a TrueType font they are true and false,
    // between fonts of one kind both are false. Without a valid faceIndex the previous face counts
    // as vector.
    Forward([&] { TextStyleBarPort().FaceChosen(reference, wasVector && !isVector, !wasVector && isVector); });
  });
  connect(bold_, &QToolButton::clicked, this, [this](bool down) { Forward([down] { TextStyleBarPort().BoldClicked(down); }); });
  connect(italic_, &QToolButton::clicked, this,
          [this](bool down) { Forward([down] { TextStyleBarPort().ItalicClicked(down); }); });
  connect(expand_, &QToolButton::clicked, this, [this] { Forward([] { TextStyleBarPort().ExpandToDialog(); }); });
  connect(height_, &QLineEdit::returnPressed, this, [this] { LeaveHeight(); });
  // textEdited comes from user edits and not from setText, so the correction below does not start
  // this handler again. The port is called without Forward, so an edit is not followed by an
  // immediate Sync.
  connect(height_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    std::string text = platform::QStringToOem(typed);
    int caret = height_->cursorPosition();
    const bool refused = TextStyleBarPort().HeightEdited(text, caret);
    const QString kept = platform::OemToQString(text);
    // setText moves the cursor to the end and clears the undo history, so it is called only when
    // the port changed the text, and the caret is put back afterwards.
    if (kept != typed) {
      height_->setText(kept);
      height_->setCursorPosition(caret);
    }
    if (refused) QApplication::beep();
  });
  connect(bar, &QToolBar::visibilityChanged, this, [this](bool visible) {
    if (syncing_) return;
    // A bar that appears together with its window while the state already says shown is no news
    // for the port.
    if (visible != TextStyleBarState().shown) Forward([visible] {
        visible ? TextStyleBarPort().BarShown() : TextStyleBarPort().BarHidden();
      });
  });
  // Emitted on tearing off and on docking alike; the height goes along as the field holds it, even
  // if it was not handed over yet.
  connect(bar, &QToolBar::topLevelChanged, this, [this] {
    const std::string text = platform::QStringToOem(height_->text());
    Forward([&] { TextStyleBarPort().DockChanged(text); });
  });
  // The text command shows and hides the bar through the state; the watch follows it.
  watch_ = new QTimer(this);
  watch_->setInterval(50);
  connect(watch_, &QTimer::timeout, this, [this] {
    // Sees only changes whose writer raised revision; other writes stay invisible until the next
    // Sync.
    if (TextStyleBarState().revision != seen_) Sync();
  });
  watch_->start();
  Sync();
}

QComboBox* TTextStyleBarControls::FaceCombo() const { return face_->Combo(); }

template <typename F>
void TTextStyleBarControls::Forward(F&& call) {
  // Stops the circle in which a write by Sync raises a signal that would call the port and Sync
  // again.
  if (syncing_) return;
  call();
  Sync();
}

void TTextStyleBarControls::LeaveHeight() {
  const std::string text = platform::QStringToOem(height_->text());
  Forward([&] { TextStyleBarPort().HeightLeft(text); });
}

void TTextStyleBarControls::Sync() {
  const TTextStyleBarState& s = TextStyleBarState();
  // Taken before the widgets are written, so that a revision raised meanwhile still looks new to
  // the watch.
  seen_ = s.revision;
  syncing_ = true;
  if (bar_->isVisible() != s.shown) bar_->setVisible(s.shown);
  style_->clear();
  for (const std::string& name : s.styleNames) style_->addItem(platform::OemToQString(name));
  // Selects the entry with this text, so styleName has to be among styleNames to be shown.
  style_->setCurrentText(platform::OemToQString(s.styleName));
  style_->setStyleSheet(s.styleBoxGrey ? "QComboBox { background: palette(button); }" : QString());
  if (face_->Combo()->count() != static_cast<int>(s.faces.size())) face_->SetItems(s.faces);
  face_->Combo()->setCurrentIndex(s.faceIndex);
  // Text being typed is left alone; otherwise a Sync from the watch could overwrite a
  // half-finished entry.
  if (!height_->hasFocus()) height_->setText(platform::OemToQString(s.heightText));
  bold_->setChecked(s.bold);
  italic_->setChecked(s.italic);
  for (int i = 0; i < 3; ++i) align_[i]->setChecked(s.alignment == i);
  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (QWidget* w : {static_cast<QWidget*>(style_), static_cast<QWidget*>(face_), static_cast<QWidget*>(height_),
                     static_cast<QWidget*>(bold_), static_cast<QWidget*>(italic_), static_cast<QWidget*>(align_[0]),
                     static_cast<QWidget*>(align_[1]), static_cast<QWidget*>(align_[2]), static_cast<QWidget*>(expand_)})
    w->setEnabled(!s.locked);
  syncing_ = false;
}

bool TTextStyleBarControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == height_) {
    if (event->type() == QEvent::FocusIn) {
      // Kept from the moment of entry; Return does not renew it, so Escape goes back past a height
      // already handed over.
      heightOnEnter_ = height_->text();
    } else if (event->type() == QEvent::FocusOut && !syncing_) {
      // Sync can take the focus away by disabling or hiding the field; the check of syncing_ keeps
      // that from counting as the user leaving it.
      LeaveHeight();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      height_->setText(heightOnEnter_);
      // Escape ends here and does not reach the field; the other events pass on to normal
      // handling.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kv
