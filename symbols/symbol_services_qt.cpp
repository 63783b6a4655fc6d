/*
 * Installs the runner of the pen table form, made with a null argument.
 */
#include "symbols/pens/pen_table_dialog_qt.h"
#include "symbols/symbol_services.h"

namespace kv {

void InstallSymbolForms() { InstallPenTableForm(PenTableFormRunner(nullptr)); }

}  // namespace kv
