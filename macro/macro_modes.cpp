/*
 * Joins the macro language to the engine in a single call, which runs the registrars of rows and
 * modes one after another and then installs the mode table as the engine's macro port.
 */
#include "macro/macro_modes.h"

#include "engine/ports/macro.h"
#include "macro/builtins/builtin_rows.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/config_rows.h"
#include "macro/builtins/console_rows.h"
#include "macro/builtins/console_service_rows.h"
#include "macro/builtins/database_rows.h"
#include "macro/builtins/language_rows.h"
#include "macro/builtins/core_row_access.h"
#include "macro/builtins/path_rows.h"
#include "macro/builtins/roof_rows.h"
#include "macro/builtins/vector_rows.h"
#include "macro/builtins/wall_rows.h"
#include "macro/builtins/view_rows.h"
#include "macro/builtins/service_rows.h"
#include "macro/dialogs/macro_dialog_box.h"
#include "macro/dialogs/visual_vxal.h"
#include "macro/files/macro_file_rows.h"
#include "macro/builtins/entity_rows.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/run_modes/identify_mode.h"
#include "macro/run_modes/macro_mode_dispatcher.h"

namespace kv {

// The registrars take no arguments and hand nothing back, so a further group joins by adding its
// call before the install.
void RegisterMacroModes() {
  RegisterBuiltinYields();
  RegisterConventionRows();
  RegisterCoreRows();
  RegisterMacroFileRows();
  RegisterEntityRows();
  RegisterRoofRows();
  RegisterPathRows();
  RegisterConsoleServiceRows();
  RegisterVectorRows();
  RegisterWallRows();
  RegisterViewRows();
  RegisterConfigRows();
  RegisterConsoleRows();
  RegisterLanguageRows();
  RegisterDatabaseRows();
  RegisterServiceRows();
  RegisterMacroDialogModes();
  RegisterVisualVXalRows();
  RegisterMacroIdentifyMode();
  RegisterRunMacroMode();
  // Installed last, so whoever reaches the table through the port finds the registrars above
  // already run. The port receives the table's address, so that object must outlive its use.
  InstallMacroModePort(&MacroModeTable());
}

}  // namespace kv
