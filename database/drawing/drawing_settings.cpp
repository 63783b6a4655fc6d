/*
 * Reads and writes selection set names and collects text styles, all at fixed offsets in the
 * settings image.
 */
#include "database/drawing/drawing_settings.h"

#include <cstring>

namespace kv {

void TDrawingSettings::SelectionSetName(int n, char (&name)[kSelectionSetNameLength]) const {
  // Blanks go in first, so a set number outside 0..7 still leaves the caller a defined name.
  std::memset(name, ' ', kSelectionSetNameLength);
  if (n < 0 || n >= 8) return;
  Chars(settings_at::kSelectionSetNames + kSelectionSetNameLength * n, name, kSelectionSetNameLength);
}

void TDrawingSettings::SetSelectionSetName(int n, const char (&name)[kSelectionSetNameLength]) {
  if (n < 0 || n >= 8) return;
  // Set 7 starts at 820 + 8 * 7 = 876 and ends just before the dimension font at 884.
  SetChars(settings_at::kSelectionSetNames + kSelectionSetNameLength * n, name, kSelectionSetNameLength);
}

TTextStyleSettings TextStyleSettings(const TDrawingSettings& settings, int kind) {
  using namespace settings_at;
  TTextStyleSettings style;
  if (kind == 1) {
    style.height = settings.Real(kDimensionTextHeight);
    style.width = settings.Short(kDimensionTextWidth);
    style.slant = settings.Real(kDimensionTextSlant);
    style.aspect = settings.Real(kDimensionTextAspect);
    style.font = settings.String(kDimensionTextFont, kSettingsFontNameMax);
  } else {
    style.height = settings.Real(kTextHeight);
    style.width = settings.Short(kTextWidth);
    style.slant = settings.Real(kTextSlant);
    style.aspect = settings.Real(kTextAspect);
    // Kind 2 shares every general field except the font; any kind other than 1 or 2 is general
    // throughout.
    style.font = settings.String(kind == 2 ? kText2Font : kTextFont, kSettingsFontNameMax);
  }
  return style;
}

}  // namespace kv
