/*
 * Connects the element data editor to its Qt dialog. The editor talks to a view that lives as long
 * as the program and passes the calls on to a dialog, which Dialog() makes when there is none.
 * Asking whether the window is shown, or hiding it, does not make one.
 */
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include "walls/data_sheet/edit_data_dialog_qt.h"
#include "walls/data_sheet/edit_data_editor.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

// The element data window is made at its first use, owned by the main window, so that it goes
// with it; it is made again should it have gone.
class TEditDataWindow final : public TEditDataView {
 public:
  void ShowSheet(const std::string& caption, const std::vector<std::string>& labels,
                 const std::vector<TEditDataItemView>& items, bool edit) override {
    Dialog().ShowSheet(caption, labels, items, edit);
  }
  void RedrawItems(const std::vector<TEditDataItemView>& items) override { Dialog().RedrawItems(items); }
  void SetToolButtons(bool select, bool change) override { Dialog().SetToolButtons(select, change); }
  void ShowWindow() override { Dialog().ShowWindow(); }
  void HideWindow() override {
    // Goes past Dialog(), which would build a window just to hide it.
    if (dialog_ != nullptr) dialog_->HideWindow();
  }
  bool IsShown() const override { return dialog_ != nullptr && dialog_->IsShown(); }
  bool RunModal(TElementDataEditor& editor) override { return Dialog().RunModal(editor); }
  bool ControlText(int n, bool combos, std::string& text) override { return Dialog().ControlText(n, combos, text); }
  void ShowUserInfo(bool shown) override { Dialog().ShowUserInfo(shown); }

 private:
  TDlgEditData& Dialog() {
    if (dialog_ == nullptr) {
      // With several main windows the last one found becomes the owner; with none the owner stays
      // null.
      QWidget* owner = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w)) owner = w;
      }
      dialog_ = new TDlgEditData(ElementDataEditor(), owner);
    }
    return *dialog_;
  }
  // Qt clears this pointer when the dialog is destroyed along with its owner, so the next call
  // makes a new one instead of using a dead object.
  QPointer<TDlgEditData> dialog_;
};

}  // namespace

void InstallWallForms() {
  // Static because the editor is given its address; no widget is made yet.
  static TEditDataWindow window;
  ElementDataEditor().SetView(&window);
}

}  // namespace kv
