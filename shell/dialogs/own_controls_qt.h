#pragma once
// The program's own controls as Qt widgets; their rules are in own_controls.h.
//
// TButtonEdit is a line edit with a spin button or a link button at its right; TEdit_Field admits
// only listed characters; TKVEdit is the command input line's edit box, which paints the text and
// caret the command core sends and takes no text of its own.
#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/dialogs/own_controls.h"

class QTimer;

namespace kv {

namespace platform {
class TBeep;
}

// The glyphs "SpinUp", "SpinDown" and "LINK", drawn for this program; a null pixmap for others.
QPixmap OwnControlGlyph(std::string_view name);

// A speed button that repeats its click while held (when allowed) and may show a focus rectangle.
class TTimerSpeedButton final : public QToolButton, private TRepeatTimer {
 public:
  explicit TTimerSpeedButton(QWidget* parent);
  ~TTimerSpeedButton() override;
  void SetRepeatAllowed(bool allowed) { repeatAllowed_ = allowed; }
  bool RepeatAllowed() const { return repeatAllowed_; }
  void SetFocusRect(bool shown);
  bool FocusRect() const { return focusRect_; }
  // Created on first press; nullptr before.
  QTimer* RepeatTimerForTest() const { return timer_; }
  // One tick of the repeat timer, as the timer gives it.
  void RepeatTick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void StartRepeat(int intervalMs) override;
  void StopRepeat() override;

  QTimer* timer_ = nullptr;
  TButtonRepeat repeat_;
  bool repeatAllowed_ = true;
  bool focusRect_ = false;
};

// Two repeating buttons, up over down, for a focus control.
class TSpinButton final : public QWidget {
 public:
  explicit TSpinButton(QWidget* parent);
  TTimerSpeedButton* UpButton() const { return up_; }
  TTimerSpeedButton* DownButton() const { return down_; }
  void SetFocusControl(QWidget* control) { focusControl_ = control; }
  std::function<void()> onUpClick;
  std::function<void()> onDownClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void FocusButton(TTimerSpeedButton* button);

  TTimerSpeedButton* up_;
  TTimerSpeedButton* down_;
  TTimerSpeedButton* focused_;
  QPointer<QWidget> focusControl_;
};

class TLinkButton final : public QToolButton {
 public:
  explicit TLinkButton(QWidget* parent);
};

class TButtonEdit : public QLineEdit {
 public:
  // Without a `beep` the window system's is used.
  explicit TButtonEdit(QWidget* parent, platform::TBeep* beep = nullptr);
  ~TButtonEdit() override;

  void SetButtonFormat(TButtonFormat format);
  TButtonFormat ButtonFormat() const { return format_; }
  void SetRange(const TSpinRange& range) { range_ = range; }
  const TSpinRange& Range() const { return range_; }
  void SetEditorEnabled(bool enabled) { editorEnabled_ = enabled; }
  bool EditorEnabled() const { return editorEnabled_; }
  // The text as an integer, the minimum when it is none.
  int Value() const;
  // Only in bfSpin: the text becomes the value, clamped.
  void SetValue(int value);
  void UpClick();
  void DownClick();
  // Link button: the glyph and width; a glyph that is null gives "LINK".
  void SetButtonGlyph(const QPixmap& glyph);
  void SetButtonWidth(int width);
  int ButtonWidth() const;
  TSpinButton* SpinButton() const { return spin_; }
  TLinkButton* LinkButton() const { return link_; }
  std::function<void()> onButtonClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void Beep();

 private:
  void PlaceButton();
  void WriteValueBack();

  std::unique_ptr<platform::TBeep> ownBeep_;
  platform::TBeep* beep_;
  TButtonFormat format_ = TButtonFormat::bfNone;
  TSpinRange range_;
  bool editorEnabled_ = true;
  QPixmap glyph_;
  int buttonWidth_ = 0;
  TSpinButton* spin_ = nullptr;
  TLinkButton* link_ = nullptr;
};

// An edit that admits only the characters listed; Enter moves to the next field.
class TEdit_Field final : public TButtonEdit {
 public:
  explicit TEdit_Field(QWidget* parent, platform::TBeep* beep = nullptr);
  void SetCharAllowed(std::u16string chars) { charAllowed_ = std::move(chars); }
  const std::u16string& CharAllowed() const { return charAllowed_; }
  // Set before a text is put in from outside: the change then keeps only allowed text.
  void SetCheck(bool check) { check_ = check; }
  // Asked first on every key down; may change the key (Qt key code).
  std::function<void(int& key, Qt::KeyboardModifiers modifiers)> onEditFieldEvent;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TextChanged(const QString& text);

  std::u16string charAllowed_ = kEditFieldDefaultChars;
  QString previous_;
  bool check_ = false;
  bool changing_ = false;
};

// The command input line's edit box: a sunken field in a fixed font showing a text with the caret
// before character Caret(); Insert shows a thin caret, overwrite a block. The keys it gets go to
// onKeyDown (Insert also switches the caret), never into the text.
class TKVEdit final : public QWidget {
 public:
  explicit TKVEdit(QWidget* parent);
  void SetOemText(std::string_view oem);
  void SetCaret(int position);
  const QString& Text() const { return text_; }
  int Caret() const { return caret_; }
  bool Insert() const { return insert_; }
  void SetInsert(bool insert);
  // A key that reached the box itself (virtual-key number); it is dropped either way.
  std::function<void(int virtualKey)> onKeyDown;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QString text_;
  int caret_ = 0;
  bool insert_ = false;
  bool entered_ = false;
};

}  // namespace kv
