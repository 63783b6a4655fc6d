/*
 * Hosts the driver's test device in a fixed-size dialog. Showing it queues a step that opens the
 * device at most once and then paints the drawing; a later show only paints again. The buttons,
 * the window's close, done() and the destructor all lead to FormClose, which a flag lets take
 * effect once.
 */
#include "shell/dialogs/gdi_test_form_qt.h"

#include <QtCore/QMetaObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "display/devices/gdt_dll_qt.h"

namespace kv {

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("OKBottomDlg");
  setWindowTitle("Dialog");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(315, 219);
  auto* bevel = new QFrame(this);
  bevel->setObjectName("Bevel1");
  bevel->setFrameShape(QFrame::Box);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(8, 8, 297, 161);
  auto* panel = new QLabel("Panel1", this);
  panel->setObjectName("Panel1");
  panel->setFrameShape(QFrame::Panel);
  panel->setAlignment(Qt::AlignCenter);
  panel->setGeometry(168, 16, 129, 145);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OKBtn");
  ok_->setGeometry(79, 180, 75, 25);
  ok_->setDefault(true);
  cancel_ = new QPushButton("Storno", this);
  cancel_->setObjectName("CancelBtn");
  cancel_->setGeometry(159, 180, 75, 25);
  connect(ok_, &QPushButton::clicked, this, [this] { close(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { close(); });

  gdt_ = new TGdtDLL(this);
  gdt_->setObjectName("Gdt");
  gdt_->setGeometry(10, 10, kGdiTestWidth, kGdiTestHeight);
  if (!gdt_->LoadGraphicsDriver("VEZUR32")) gdt_->hide();
}

void TOKBottomDlg::OpenDevice() {
  // The constructor hides the control when the driver does not load, so a hidden control here
  // means there is nothing to open.
  if (opened_ || closed_ || gdt_->isHidden()) return;
  opened_ = true;
  // The device takes the control's laid-out size when it opens.
  std::int16_t status = -1;
  gdt_->Device().Init(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  if (status == 0) form_.AttachDevice(&gdt_->Device());
}

// The control still exists here, because Qt deletes child widgets after this body, so its device
// can still be closed.
TOKBottomDlg::~TOKBottomDlg() { FormClose(); }

void TOKBottomDlg::FormClose() {
  if (closed_) return;
  closed_ = true;
  form_.FormClose();
}

void TOKBottomDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Queued to run from the event loop once the show is handled. With this as context the call is
  // dropped if the dialog is destroyed first, and closed_ covers a close in between.
  QMetaObject::invokeMethod(
      this,
      [this] {
        OpenDevice();
        if (closed_) return;
        form_.FormPaint();
        gdt_->update();
      },
      Qt::QueuedConnection);
}

void TOKBottomDlg::closeEvent(QCloseEvent* event) {
  FormClose();
  QDialog::closeEvent(event);
}

void TOKBottomDlg::done(int result) {
  FormClose();
  QDialog::done(result);
}

}  // namespace kv
