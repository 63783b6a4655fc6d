#pragma once
// The settings and view state of a new drawing. The values are authored once, as the data tables
// of drawing_defaults.cpp; a few come from outside at the moment a drawing is made (the default
// font of the device settings, message texts, the symbol folder of the path table, the pen mode of
// the plot driver). Every value lies inside the range that the validation after loading keeps and
// is left alone by the repair, so defaults, repair and validation together change nothing.
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"

namespace kv {

// Start-up step: the drawing state with the settings and view state of a new drawing. True.
bool AllocDrawingSettings();
// The settings start zero-filled and take the defaults; in the view state only the two fields the
// settings own: the real at 672 and the name at 542.
void DefaultDrawingSettings(TDrawingSettings& settings, TViewState& view);
void DefaultDrawingSettings(TDrawingSettings& settings);  // with the drawing's view state
// The view state starts zero-filled and takes the defaults.
void DefaultViewState(TViewState& view);

// The names of selection sets 0..7 in a new drawing: message 1384 and n + 1, blank-padded to 8.
void DefaultSelectionSetName(int n, char (&name)[kSelectionSetNameLength]);
// The symbol folder (path slot 2) as the settings hold it; empty when it has more than 80
// characters (a cut path would name another folder).
TShortString DefaultSymbolFolder();
// 1 when the plotter draws with several pens, else 2.
std::int16_t DefaultPenMode();

}  // namespace kv
