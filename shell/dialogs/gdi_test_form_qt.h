#pragma once
// The graphics driver's test window (TGdiTestForm): the driver's second device on a 250 x 150
// control, OK and Storno closing it. Shown without blocking; it frees itself when closed.
#include <QtWidgets/QDialog>

#include "shell/dialogs/gdi_test_form.h"

class QPushButton;

namespace kv {

class TGdtDLL;

class TOKBottomDlg final : public QDialog {
 public:
  explicit TOKBottomDlg(QWidget* parent = nullptr);
  ~TOKBottomDlg() override;

  TGdtDLL* Gdt() const { return gdt_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  const TGdiTestForm& Form() const { return form_; }

 protected:
  // The drawing is repainted into the device when the window shows; the control keeps the picture.
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void FormClose();
  void OpenDevice();

  TGdiTestForm form_;
  TGdtDLL* gdt_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool closed_ = false;
  bool opened_ = false;
};

}  // namespace kv
