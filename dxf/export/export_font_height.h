#pragma once
// The height a text is written with: the text size times the factor that the font factor file gives
// its font, the width factor turned by the file's aspect. The import reads the same file the other
// way (a file height over the factor).
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kFontFactorFileMessage = Msg(2099);
inline constexpr int kFontFactorPathSlot = 5;

// The font factor file: path slot 5 and the name of message 2099.
std::string FontFactorFileName();

// For a Windows font the key is the font file of the face; otherwise the program font's name. Without
// the file, height and width factor stay as they are.
double ExportTextHeight(std::string_view font, bool windowsFont, std::string_view face, float& widthFactor,
                        double height);

}  // namespace kv
