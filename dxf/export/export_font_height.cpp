/*
 * The height enters the factor lookup as a float, and widthFactor is updated through the
 * reference.
 */
#include "dxf/export/export_font_height.h"

namespace kv {

double ExportTextHeight(std::string_view font, bool windowsFont, std::string_view face, float& widthFactor,
                        double height) {
  return DxfFontFactor(font, kDxfFontToFile, windowsFont, widthFactor, face, static_cast<float>(height));
}

}  // namespace kv
