#pragma once
// The controls of the text style tool bar ("KVDBTextStyle"): the style box CBStyleName, the font
// chooser FaceName, the height field FontHeight, the toggles BoldFace "F" and ItalicFace "K", the
// alignment buttons and ExpandToDialog. They draw TTextStyleBarState and hand every click and
// entry to TTextStyleBarPort; the bar is shown and hidden as the state asks (the text command
// shows it), and a bar the user closes tells the port.
#include <QtCore/QObject>

class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class QTimer;

namespace kv {

class TFontCombo;

class TTextStyleBarControls final : public QObject {
 public:
  explicit TTextStyleBarControls(QToolBar* bar);
  // The controls show the state again.
  void Sync();

  QComboBox* CBStyleName() const { return style_; }
  QComboBox* FaceCombo() const;
  QLineEdit* FontHeight() const { return height_; }
  QToolButton* BoldFace() const { return bold_; }
  QToolButton* ItalicFace() const { return italic_; }
  QToolButton* Align(int alignment) const { return align_[alignment]; }
  QToolButton* ExpandToDialog() const { return expand_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename F>
  void Forward(F&& call);
  void LeaveHeight();

  QToolBar* bar_;
  QComboBox* style_;
  TFontCombo* face_;
  QLineEdit* height_;
  QToolButton* bold_;
  QToolButton* italic_;
  QToolButton* align_[3];
  QToolButton* expand_;
  QTimer* watch_;
  int seen_ = -1;
  bool syncing_ = false;
  QString heightOnEnter_;
};

}  // namespace kv
