#pragma once
// Text heights between the file and the drawing: the font factor file (path slot 5, named by
// message 2099) gives each font a height percentage and an aspect, with default lines for Windows
// fonts and for every font. Without the file heights and width factors pass unchanged.
#include <string_view>

namespace kv {

// direction 1: a file height into a drawing height (height / factor), 0 the other way (height *
// factor). The width factor becomes aspect / width (a width near 0 counts as 1). For a Windows
// font the key is the font file of the reference's face (on import its kind letter dropped).
float DxfFontFactor(std::string_view font, int direction, bool windowsFont, float& width, std::string_view reference,
                    float height);

}  // namespace kv
