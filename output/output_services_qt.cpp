/*
 * Installs the Qt makers of the print setup and print info forms.
 */
#include "output/output_services.h"
#include "output/print/print_setup_form_qt.h"
#include "output/print/print_info_form_qt.h"

namespace kv {

void InstallOutputForms() {
  InstallPrintSetupForm(PrintSetupFormMaker());
  InstallPrintInfoForm(PrintInfoFormMaker());
}

}  // namespace kv
