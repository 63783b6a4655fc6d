#pragma once
// The six ways into the text style dialog, one per text kind and caller: each reads the kind's
// current values, shows them with the drawing's style file, and on OK spreads the edited style
// over them, writes the kind's text settings and remembers the style file the dialog ended on.
// Cancel applies and writes nothing (styles saved inside the dialog stay saved).
#include "annotation/styles/text_style_apply.h"
#include "commands2d/ports/annotation.h"

namespace kv {

// Targets of the texts' dialog: the texts themselves, the dimension font, the second text font
// (the latter two edited as the texts' vector font).
inline constexpr int kStyleTargetTexts = 0;
inline constexpr int kStyleTargetDimensionFont = 1;
inline constexpr int kStyleTargetSecondFont = 2;

// Text kind 0; target 2 on OK also makes the result the current text settings.
bool EditTextSettingsDialog(int target);
bool EditDimensionTextDialog();
// Kind 2 with the change boxes: on OK the record takes the ticked properties as well.
bool EditChangedDimensionTextDialog(TChangeData& data);
bool EditWallDimensionTextDialog();
// The label the selector chooses, with the text settings of its kind (4 to 6).
bool EditRoomLabelDialog(TRoomParameters& room);
// Only the record: no text settings are read or written.
bool EditChangeDataDialog(TChangeData& data);
// The macro language's dialog (caller 0): the change boxes hidden, the plot-scale switch and the
// style file's buttons disabled with the further controls the macro names (by control bit); on OK
// the edited style goes into the record (ApplyStyleToChangeData), which Cancel leaves untouched.
bool EditMacroChangeDataDialog(TChangeData& data, std::uint32_t disabledMask);

// The change command's way into the dialog (TTextChangePort), installed at start.
void InstallTextChange();

}  // namespace kv
