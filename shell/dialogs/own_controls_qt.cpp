/*
 * Draws and wires the small buttons and edit boxes of the dialogs, leaving the decisions on
 * values, keys and layout to the functions of own_controls.h. A press on a TTimerSpeedButton
 * starts its repeat, the clicks go through the callbacks of TSpinButton to TButtonEdit, and that
 * steps its text. TEdit_Field filters a key first and then hands it to TButtonEdit, so in spin
 * format both filters apply. TKVEdit stands apart: it reports keys through onKeyDown and shows the
 * text and caret it is given, without editing the text itself.
 */
#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>
#include <algorithm>

#include "platform/desktop/beep.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/text/locale.h"
#include "platform/text/qt_text.h"
#include "shell/dialogs/own_controls_qt.h"

namespace kv {

namespace {

constexpr int kControlsLinkHeight = 17;
// Equal to the least width LayOutSpinButton allows, so the button is not widened again when it is
// laid out.
constexpr int kControlsSpinWidth = 15;
constexpr int kControlsEditPadding = 3;
constexpr int kControlsCaretHeight = 15;

QPixmap ControlsArrowGlyph(bool up) {
  QPixmap pixmap(9, 5);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  QPolygon arrow;
  // A triangle over the full 9 by 5 pixels with its tip in the middle column, 4.
  if (up) arrow << QPoint(0, 4) << QPoint(8, 4) << QPoint(4, 0);
  else arrow << QPoint(0, 0) << QPoint(8, 0) << QPoint(4, 4);
  p.drawPolygon(arrow);
  return pixmap;
}

// Two chain links, slanted.
QPixmap ControlsLinkGlyph() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(8, 8);
  p.rotate(-45);
  p.setPen(QPen(QColor(40, 60, 140), 1.6));
  p.drawRoundedRect(QRectF(-7, -2.5, 8, 5), 2.5, 2.5);
  p.drawRoundedRect(QRectF(-1, -2.5, 8, 5), 2.5, 2.5);
  return pixmap;
}

char16_t ControlsDecimalSeparator() {
  const char separator = platform::DecimalSeparator();
  // The step through unsigned char keeps a separator above 127 from being sign-extended to a code
  // like 0xFFA0.
  return static_cast<char16_t>(static_cast<unsigned char>(separator));
}

}  // namespace

QPixmap OwnControlGlyph(std::string_view name) {
  if (name == "SpinUp") return ControlsArrowGlyph(true);
  if (name == "SpinDown") return ControlsArrowGlyph(false);
  if (name == "LINK") return ControlsLinkGlyph();
  // An unknown name gives a null pixmap, which as an icon shows nothing.
  return {};
}

// ---- TTimerSpeedButton ----------------------------------------------------------------------------

TTimerSpeedButton::TTimerSpeedButton(QWidget* parent)
    // click() would do nothing while the button is down, as it is while held.
    : QToolButton(parent), repeat_(*this, [this] { Q_EMIT clicked(); }) {
  // Without a focus policy, pressing the button leaves the focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(false);
}

TTimerSpeedButton::~TTimerSpeedButton() = default;

void TTimerSpeedButton::SetFocusRect(bool shown) {
  if (shown == focusRect_) return;
  focusRect_ = shown;
  update();
}

void TTimerSpeedButton::RepeatTick() {
  // Qt keeps a button down only while it is pressed with the pointer over it, as Windows' capture
  // would say.
  repeat_.Tick(isDown());
}

void TTimerSpeedButton::StartRepeat(int intervalMs) {
  // The timer is made at the first repeat and belongs to the button as its child. Later calls
  // reuse it, and start() replaces the running interval, which is how 400 ms turns into 100 ms.
  if (!timer_) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { RepeatTick(); });
  }
  timer_->start(intervalMs);
}

void TTimerSpeedButton::StopRepeat() {
  if (timer_) timer_->stop();
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent* event) {
  // The base class goes first because it marks the button as down, the state RepeatTick later
  // reads.
  QToolButton::mousePressEvent(event);
  if (event->button() == Qt::LeftButton && repeatAllowed_) repeat_.Press();
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  // The repeat ends before the base class emits the final click, so a slow handler, such as one
  // that opens a dialog, gets no further repeat clicks meanwhile.
  if (repeat_.Running()) repeat_.Release();
  QToolButton::mouseReleaseEvent(event);
}

void TTimerSpeedButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!focusRect_) return;
  QPainter p(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = rect().adjusted(3, 3, -3, -3);
  // Moves the focus frame one pixel right and down with the pressed look.
  if (isDown()) option.rect.translate(1, 1);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

// ---- TSpinButton ------------------------------------------------------------------------------------

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent), up_(new TTimerSpeedButton(this)), down_(new TTimerSpeedButton(this)), focused_(up_) {
  up_->setObjectName(QStringLiteral("SpinUp"));
  down_->setObjectName(QStringLiteral("SpinDown"));
  up_->setIcon(OwnControlGlyph("SpinUp"));
  down_->setIcon(OwnControlGlyph("SpinDown"));
  up_->setIconSize(QSize(9, 5));
  down_->setIconSize(QSize(9, 5));
  // Presses go to the two child buttons and not to this widget, so it watches them through
  // eventFilter.
  up_->installEventFilter(this);
  down_->installEventFilter(this);
  // The callback is looked up at the click, so it can be set or replaced after construction.
  connect(up_, &QToolButton::clicked, this, [this] {
    if (onUpClick) onUpClick();
  });
  connect(down_, &QToolButton::clicked, this, [this] {
    if (onDownClick) onDownClick();
  });
  setFocusPolicy(Qt::NoFocus);
  resize(20, 25);
}

// Remembers the button even without the focus, so the frame appears on the right one when the
// focus arrives. The frame depends on this widget's own focus; while the focus is in a linked edit
// neither button shows it.
void TSpinButton::FocusButton(TTimerSpeedButton* button) {
  focused_ = button;
  up_->SetFocusRect(hasFocus() && focused_ == up_);
  down_->SetFocusRect(hasFocus() && focused_ == down_);
}

bool TSpinButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The pressed button is chosen before the focus moves, since focusInEvent redraws the frame
    // for focused_.
    FocusButton(watched == down_ ? down_ : up_);
    QWidget* control = focusControl_;
    // The linked control takes the focus in place of this widget, but only if it could be reached
    // by Tab, is enabled and does not have it yet. The mouse reason matters to TButtonEdit, which
    // then does not select its text.
    if (control && control->focusPolicy() & Qt::TabFocus && control->isEnabled() && !control->hasFocus()) {
      control->setFocus(Qt::MouseFocusReason);
    } else if (!control && focusPolicy() & Qt::TabFocus && isEnabled()) {
      setFocus(Qt::MouseFocusReason);
    }
  }
  // The base class returns false, so the press still reaches the button.
  return QWidget::eventFilter(watched, event);
}

void TSpinButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Space repeats the button used last, as the arrow keys also make their button the current
    // one.
    case Qt::Key_Space: focused_->click(); break;
    case Qt::Key_Up: FocusButton(up_), up_->click(); break;
    case Qt::Key_Down: FocusButton(down_), down_->click(); break;
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void TSpinButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const TSpinButtonLayout layout = LayOutSpinButton(width(), height());
  // The new size brings another resizeEvent, which places the buttons; there the width already
  // fits, so this happens once. A width of 10, for example, becomes 15.
  if (layout.width != width()) return resize(layout.width, height());
  up_->setGeometry(layout.up.left, layout.up.top, layout.up.width, layout.up.height);
  down_->setGeometry(layout.down.left, layout.down.top, layout.down.width, layout.down.height);
}

void TSpinButton::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  FocusButton(focused_);
}

void TSpinButton::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  FocusButton(focused_);
}

TLinkButton::TLinkButton(QWidget* parent) : QToolButton(parent) {
  setIcon(OwnControlGlyph("LINK"));
  // The button lies inside a line edit, whose text cursor it would otherwise inherit.
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::NoFocus);
}

// ---- TButtonEdit --------------------------------------------------------------------------------------

TButtonEdit::TButtonEdit(QWidget* parent, platform::TBeep* beep)
    : QLineEdit(parent), ownBeep_(beep ? nullptr : platform::MakeQtBeep()), beep_(beep ? beep : ownBeep_.get()) {
  setText(QStringLiteral("0"));
}

TButtonEdit::~TButtonEdit() = default;

// beep_ is either the one handed to the constructor, which the caller keeps alive, or the field's
// own.
void TButtonEdit::Beep() { beep_->MessageBeep(); }

// Removes the old button before making a new one, so the field has at most one. PlaceButton then
// has to run, because the text margin depends on the button.
void TButtonEdit::SetButtonFormat(TButtonFormat format) {
  format_ = format;
  delete spin_;
  spin_ = nullptr;
  delete link_;
  link_ = nullptr;
  if (format == TButtonFormat::bfSpin) {
    spin_ = new TSpinButton(this);
    spin_->resize(kControlsSpinWidth, kControlsLinkHeight);
    spin_->SetFocusControl(this);
    spin_->onUpClick = [this] { UpClick(); };
    spin_->onDownClick = [this] { DownClick(); };
    spin_->show();
  } else if (format == TButtonFormat::bfLink) {
    link_ = new TLinkButton(this);
    // A width of 0 would leave a button nobody could see or click.
    link_->resize(std::max(buttonWidth_, 1), kControlsLinkHeight);
    if (!glyph_.isNull()) link_->setIcon(glyph_);
    connect(link_, &QToolButton::clicked, this, [this] {
      if (onButtonClick) onButtonClick();
    });
    link_->show();
  }
  PlaceButton();
  update();
}

// Not clamped: in a range of 0..10 a typed "99" reads as 99 until a focus change writes "10" back.
int TButtonEdit::Value() const { return SpinValueOfText(text().toStdU16String(), range_); }

void TButtonEdit::SetValue(int value) {
  if (format_ != TButtonFormat::bfSpin) return;
  setText(QString::number(ClampSpinValue(value, range_)));
}

void TButtonEdit::UpClick() {
  // setText changes even a read-only field, so the step has to be refused here.
  if (isReadOnly()) return Beep();
  setText(QString::fromStdU16String(SpinStepText(text().toStdU16String(), range_, true)));
}

void TButtonEdit::DownClick() {
  if (isReadOnly()) return Beep();
  setText(QString::fromStdU16String(SpinStepText(text().toStdU16String(), range_, false)));
}

void TButtonEdit::SetButtonGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  // A null glyph brings the built-in link picture back.
  if (link_) link_->setIcon(glyph_.isNull() ? OwnControlGlyph("LINK") : glyph_);
}

void TButtonEdit::SetButtonWidth(int width) {
  buttonWidth_ = width;
  if (link_) link_->resize(width, link_->height());
  PlaceButton();
}

int TButtonEdit::ButtonWidth() const {
  if (link_) return link_->width();
  if (spin_) return spin_->width();
  return 0;
}

void TButtonEdit::WriteValueBack() {
  if (format_ != TButtonFormat::bfSpin) return;
  const QString shown = QString::fromStdU16String(SpinTextOnFocusChange(text().toStdU16String(), range_));
  // Skipped when nothing changes, because setText clears the selection and the undo history and
  // moves the cursor to the end.
  if (shown != text()) setText(shown);
}

void TButtonEdit::keyPressEvent(QKeyEvent* event) {
  if (format_ == TButtonFormat::bfSpin) {
    // The arrow keys step the value here and never reach the character filter.
    if (event->key() == Qt::Key_Up) return UpClick();
    if (event->key() == Qt::Key_Down) return DownClick();
    const QString typed = event->text();
    // Ctrl combinations skip the filter, as their text is a control character and not something
    // typed. Enter is refused by it, so in spin format it beeps and goes no further.
    if (typed.size() == 1 && !(event->modifiers() & Qt::ControlModifier) &&
        !SpinEditAcceptsChar(typed[0].unicode(), editorEnabled_, ControlsDecimalSeparator())) {
      Beep();
      return;
    }
    // Cut and paste change the text only where the editor is on.
    if ((!editorEnabled_ || isReadOnly()) && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)))
      return;
  }
  QLineEdit::keyPressEvent(event);
}

void TButtonEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  WriteValueBack();
  // Comes after WriteValueBack, whose setText would drop the selection. After a mouse click the
  // text is left unselected, so the click can place the cursor.
  if (event->reason() != Qt::MouseFocusReason) selectAll();
}

void TButtonEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  WriteValueBack();
}

void TButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButton();
}

void TButtonEdit::PlaceButton() {
  QWidget* button = spin_ ? static_cast<QWidget*>(spin_) : link_;
  if (!button) {
    // Gives back the room that an earlier button had reserved.
    setTextMargins(0, 0, 0, 0);
    return;
  }
  const int buttonHeight = std::max(height() - 5, 1);
  // In a field of 100 by 21 a button 15 wide goes to x 82, y 2 with height 16, and the text keeps
  // 17 pixels free on the right. The height set when the button was made is replaced here.
  button->setGeometry(width() - button->width() - 3, 2, button->width(), buttonHeight);
  setTextMargins(0, 0, button->width() + 2, 0);
}

// ---- TEdit_Field ----------------------------------------------------------------------------------------

TEdit_Field::TEdit_Field(QWidget* parent, platform::TBeep* beep) : TButtonEdit(parent, beep) {
  // The base constructor has already put "0" in, so this is the first text a refused one falls
  // back to.
  previous_ = text();
  connect(this, &QLineEdit::textChanged, this, [this](const QString& changed) { TextChanged(changed); });
}

void TEdit_Field::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  if (onEditFieldEvent) onEditFieldEvent(key, event->modifiers());
  // A key that is 0 once the callback has run ends the press here.
  if (key == 0) return;
  const QString typed = event->text();
  if (typed.size() == 1 && !(event->modifiers() & Qt::ControlModifier)) {
    const TEditFieldKey filtered = FilterEditFieldKey(typed[0].unicode(), charAllowed_);
    if (filtered.action == TEditFieldKeyAction::drop) return;
    if (filtered.action == TEditFieldKeyAction::nextControl) {
      focusNextChild();
      return;
    }
    if (filtered.code != typed[0].unicode()) {
      // The text of a key event cannot be changed, so a typed "," is passed on as a new event that
      // carries ".".
      QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(QChar(filtered.code)));
      return TButtonEdit::keyPressEvent(&replaced);
    }
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  TButtonEdit::keyPressEvent(event);
}

void TEdit_Field::TextChanged(const QString& text) {
  // The setText below emits textChanged again, and this stops the inner call from checking the
  // text a second time.
  if (changing_) return;
  if (check_ && text != previous_) {
    // With only letters allowed, "a1b" put over "ab" leaves "ab".
    const QString kept = QString::fromStdU16String(
        EditFieldCheckedText(text.toStdU16String(), previous_.toStdU16String(), charAllowed_));
    if (kept != text) {
      changing_ = true;
      setText(kept);
      changing_ = false;
    }
  }
  // The check holds for one change; whoever wants the next text checked has to set the flag again.
  check_ = false;
  // Read from the field and not from the parameter, which still holds the refused text after a
  // replacement.
  previous_ = this->text();
}

// ---- TKVEdit ------------------------------------------------------------------------------------------------

TKVEdit::TKVEdit(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Keeps input methods from composing text here, so characters arrive as plain key presses.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setCursor(Qt::IBeamCursor);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPixelSize(12);
  fixed.setStyleHint(QFont::TypeWriter);
  setFont(fixed);
}

void TKVEdit::SetOemText(std::string_view oem) {
  const QString text = platform::OemToQString(oem);
  if (text == text_) return;
  text_ = text;
  update();
}

void TKVEdit::SetCaret(int position) {
  if (position == caret_) return;
  // Stored as given and limited to the text when painting, so the caret may be set before the text
  // it belongs to.
  caret_ = position;
  update();
}

void TKVEdit::SetInsert(bool insert) {
  if (insert == insert_) return;
  insert_ = insert;
  update();
}

bool TKVEdit::event(QEvent* event) {
  // Tab would otherwise move the focus before the box could drop it.
  if (event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    // Reporting the press as handled keeps QWidget from using Tab and Backtab to change the focus.
    return true;
  }
  return QWidget::event(event);
}

void TKVEdit::keyPressEvent(QKeyEvent* event) {
  // Insert switches the caret's shape and is then reported like other keys.
  if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) SetInsert(!insert_);
  if (onKeyDown) {
    // Keys without a virtual key code give 0 and are not reported.
    if (const int key = platform::VirtualKeyOfQtKey(event->key(), event->modifiers()); key != 0) onKeyDown(key);
  }
  // An unaccepted key would travel on to the parent widget.
  event->accept();
}

void TKVEdit::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// A press only focuses: the caret is the command core's, not the pointer's.
void TKVEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) setFocus(Qt::MouseFocusReason);
  event->accept();
}

void TKVEdit::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TKVEdit::inputMethodEvent(QInputMethodEvent* event) { event->accept(); }

void TKVEdit::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  entered_ = true;
  update();
}

void TKVEdit::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  entered_ = false;
  update();
}

void TKVEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The lines include their end points, so the frame ends one pixel inside the widget's width and
  // height.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  // The field shows it has the keys in the tool-tip colour, as the input line always did.
  p.fillRect(rect(), palette().color(entered_ ? QPalette::ToolTipBase : QPalette::Base));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(frame.topLeft(), frame.topRight());
  p.drawLine(frame.topLeft(), frame.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(frame.bottomLeft(), frame.bottomRight());
  p.drawLine(frame.topRight(), frame.bottomRight());

  const QFontMetrics metrics = fontMetrics();
  const int room = width() - 2 * kControlsEditPadding;
  // The stored position may lie beyond a text that has since become shorter.
  const int caretAt = std::clamp(caret_, 0, static_cast<int>(text_.size()));
  int caretX = metrics.horizontalAdvance(text_.left(caretAt));
  // A thin bar while inserting, a block while overwriting.
  const int caretWidth = insert_ ? 2 : 8;
  // The text scrolls so the caret stays in view when the text is wider than the box.
  const int shift = std::max(0, caretX + caretWidth - room);
  // With room for 100 pixels and the caret at 120, a width of 2 gives a shift of 22 and puts the
  // caret at 98, flush with the right end.
  caretX -= shift;
  // Centres the text by its font: height 21, ascent 11 and descent 3 give a baseline of 14, so the
  // text spans 3 to 17.
  const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
  // Keeps scrolled text and the caret from painting over the frame.
  p.setClipRect(rect().adjusted(1, 1, -1, -1));
  const QColor textColour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
  p.setPen(textColour);
  p.drawText(kControlsEditPadding - shift, baseline, text_);
  const int caretHeight = std::min(kControlsCaretHeight, height() - 2);
  const QRect caret(kControlsEditPadding + caretX, (height() - caretHeight) / 2, caretWidth, caretHeight);
  // Inverted, as the window system's caret is, so that a block leaves its character readable.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // Combines white with what is already there by exclusive or, so the text has to be drawn first.
  p.fillRect(caret, Qt::white);
}

}  // namespace kv
