#pragma once
// The toolkit's side of the preview panels: pictures decoded by Qt's image readers.
#include "shell/dialogs/open_dialog.h"

namespace kv {

// The loader the program installs with InstallPreviewPictureLoader. A picture is taken only up to
// kPreviewPictureMaxSide pixels a side (the panel shows its top left unscaled, and a damaged or huge
// file must not cost memory); a file Qt cannot read gives none.
inline constexpr int kPreviewPictureMaxSide = 512;
TPreviewPictureLoader QtPreviewPictureLoader();

}  // namespace kv
