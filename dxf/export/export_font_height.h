#pragma once
// The height a text is written with: the text size times the factor that the font factor file gives
// its font, the width factor turned by the file's aspect (the import reads the same file the other
// way, a file height over the factor).
#include <string_view>

#include "dxf/mapping/font_factor.h"

namespace kv {

// For a Windows font the key is the font file of the face; otherwise the program font's name. Without
// the file, height and width factor stay as they are.
double ExportTextHeight(std::string_view font, bool windowsFont, std::string_view face, float& widthFactor,
                        double height);

}  // namespace kv
