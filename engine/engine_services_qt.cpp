/*
 * Registers the engine's input, menu, selection and criteria editor modes, installs the digitizer
 * state, and adds the text search form when the run allows forms.
 */
#include "engine/engine_services.h"

#include "engine/commands/menu_modes.h"
#include "engine/input/digitizer.h"
#include "engine/prompts/input_modes.h"
#include "engine/selection/criteria_editor_mode.h"
#include "engine/selection/selection_modes.h"
#include "engine/selection/text_search_dialog_qt.h"

namespace kv {

void InstallEngineServices(bool forms) {
  RegisterInputModes();
  RegisterMenuModes();
  RegisterSelectionModes();
  RegisterCriteriaEditorMode();
  InstallDigitizerState();
  if (forms) InstallTextSearchForm(TextSearchFormMaker());
}

}  // namespace kv
