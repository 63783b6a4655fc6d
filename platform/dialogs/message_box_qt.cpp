// The message box as a QMessageBox.
#include "platform/dialogs/message_box.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

namespace kv::platform {
namespace {

QMessageBox::StandardButton QtButtonOf(int id) {
  switch (id) {
    case kIdOk: return QMessageBox::Ok;
    case kIdCancel: return QMessageBox::Cancel;
    case kIdAbort: return QMessageBox::Abort;
    case kIdRetry: return QMessageBox::Retry;
    case kIdIgnore: return QMessageBox::Ignore;
    case kIdYes: return QMessageBox::Yes;
    case kIdNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

QMessageBox::Icon QtIconOf(unsigned style) {
  switch (style & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QString QtTextOf(std::string_view ansi) {
  const std::string utf8 = MessageBoxTextUtf8(ansi);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// QMessageBox finds an escape button of its own (No of a Yes/No box) when none is set; a Windows
// box without Cancel cannot be left but through a button, so Escape and closing do nothing there.
class TWindowsMessageBox final : public QMessageBox {
 public:
  explicit TWindowsMessageBox(bool escapable) : escapable_(escapable) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!escapable_ && event->key() == Qt::Key_Escape) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!escapable_) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool escapable_;
};

class TQtMessageBox final : public TMessageBox {
 public:
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    const int escape = MessageBoxEscapeButton(style);
    TWindowsMessageBox box(escape != 0);
    // A text holding "<" must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QtTextOf(text));
    box.setWindowTitle(QtTextOf(caption));
    box.setIcon(QtIconOf(style));
    const std::vector<int> ids = MessageBoxButtons(style);
    for (int id : ids) box.addButton(QtButtonOf(id));
    box.setDefaultButton(QtButtonOf(MessageBoxDefaultButton(style)));
    if (escape != 0) box.setEscapeButton(box.button(QtButtonOf(escape)));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    for (int id : ids)
      if (clicked != nullptr && clicked == box.button(QtButtonOf(id))) return id;
    // Only a box that can be escaped closes without a button (the window system ended it).
    return escape != 0 ? escape : MessageBoxDefaultButton(style);
  }
};

}  // namespace

std::unique_ptr<TMessageBox> MakeQtMessageBox() { return std::make_unique<TQtMessageBox>(); }

}  // namespace kv::platform
