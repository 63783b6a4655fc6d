/*
 * Shows one named bitmap at a time in a window cut to the picture's size. ShowPicture trims the
 * name, remembers it and loads the file through LoadPictogram; HidePicture clears the name again.
 * Keys and right-button events that reach the window are passed to the event gate, and other mouse
 * buttons are dropped.
 */
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

#include "engine/input/event_gate.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/files/files.h"
#include "platform/text/qt_text.h"
#include "shell/tool_windows/picto_popup_qt.h"

namespace kv {

namespace {

// The picture of a file name in the Windows form, found without regard to case; null when there
// is none that Qt can read.
QImage LoadPictogram(const std::string& oemName) {
  std::string path;
  if (platform::ResolvePath(OemNameToSystem(oemName), path) != 0) return {};
  return QImage(QString::fromStdString(path));
}

}  // namespace

TFPicto::TFPicto(TEventGate& gate, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      gate_(gate),
      picto_(new QLabel(this)),
      folder_(GetPath(kPictogramPathSlot)) {
  setObjectName("FPicto");
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Hiding is not closing, so hide() keeps the object for the next picture.
  setAttribute(Qt::WA_DeleteOnClose);
  picto_->setObjectName("Picto");
  // Its presses belong to the form, which hands them on.
  picto_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Holds until the first picture is loaded; ShowPicture then fixes the size anew.
  setFixedSize(104, 93);
}

TFPicto::~TFPicto() = default;

bool TFPicto::ShowPicture(std::string_view oemName) {
  // "AB  " is cut to "AB", and a name of blanks alone becomes empty.
  std::size_t end = oemName.size();
  while (end > 0 && oemName[end - 1] == ' ') --end;
  const std::string_view name = oemName.substr(0, end);
  // The name is stored before the load, so a picture that failed is not looked up on disk again:
  // the same name returns false here because the window is hidden.
  if (name == name_) return isVisible();
  name_ = std::string(name);
  if (name_.empty()) {
    hide();
    return false;
  }
  const QImage image = LoadPictogram(folder_ + name_ + ".BMP");
  if (image.isNull()) {
    hide();
    return false;
  }
  picto_->setPixmap(QPixmap::fromImage(image));
  picto_->setGeometry(0, 0, image.width(), image.height());
  setFixedSize(image.size());
  setWindowTitle(platform::OemToQString(name_));
  show();
  return true;
}

void TFPicto::HidePicture() {
  name_.clear();
  hide();
}

void TFPicto::keyPressEvent(QKeyEvent* event) { platform::SendQtKeyEvent(gate_, *event); }

void TFPicto::keyReleaseEvent(QKeyEvent* event) { platform::SendQtKeyEvent(gate_, *event); }

void TFPicto::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  // Relative to this window's top left corner, not to the main window or the screen.
  const QPoint at = event->position().toPoint();
  gate_.MouseDown(platform::kButtonRight, platform::ShiftSetOfQt(event->modifiers()), at.x(), at.y());
}

void TFPicto::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) return;
  const QPoint at = event->position().toPoint();
  gate_.MouseUp(platform::kButtonRight, platform::ShiftSetOfQt(event->modifiers()), at.x(), at.y());
}

}  // namespace kv
