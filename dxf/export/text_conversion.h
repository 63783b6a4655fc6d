#pragma once
// The program's texts in DXF's character conventions: control codes ("%%d", "%%p", "%%c"),
// the program's own symbols, and letters in the drawing's code page (ANSI_1250).
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::size_t kDxfTextMax = 255;

// OEM text in, CP1250 text out, at most 255 characters (a sequence is never cut in two).
std::string ConvertTextForDxf(std::string_view text);

}  // namespace kv
