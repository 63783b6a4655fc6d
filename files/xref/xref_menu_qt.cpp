// The main window's submenu "Referenční výkresy" served by the reference drawings: the two forms
// over the main window, and the reload of every reference drawing in one batch of drawing.
#include <QtWidgets/QWidget>

#include "database/ports/display.h"
#include "files/xref/xref_forms_qt.h"
#include "files/xref/xref_loading.h"
#include "files/xref/xref_services.h"
#include "shell/window/main_file_commands.h"

namespace kv {
namespace {
namespace xref_menu {

class TXrefMenu final : public TXrefMenuPort {
 public:
  explicit TXrefMenu(bool forms) : forms_(forms) {}
  void ShowXrefManager(void* owner) override {
    if (forms_) kv::ShowXrefManager(static_cast<QWidget*>(owner));
  }
  void ReloadAllXrefs(bool keepLayers) override {
    EditDisplayPort().BeginDeviceDraw();
    kv::ReloadAllXrefs(keepLayers);
    EditDisplayPort().EndDeviceDraw();
  }
  void ShowXrefOrphans(void* owner) override {
    if (forms_) ShowOrphanForm(static_cast<QWidget*>(owner));
  }

 private:
  bool forms_;
};

}  // namespace xref_menu
}  // namespace

void InstallXrefMenu(bool forms) {
  static xref_menu::TXrefMenu withForms(true), unattended(false);
  InstallPort<TXrefMenuPort>(forms ? &withForms : &unattended);
}

}  // namespace kv
