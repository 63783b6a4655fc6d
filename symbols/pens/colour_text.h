#pragma once
// The text form of an RGB colour in the pen files: the names of the sixteen basic colours
// ("clBlack", "clRed", ...) and otherwise "$00BBGGRR", as the original platform's colour conversion
// wrote them, so that pen files move between the two unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "display/pipeline/palette.h"

namespace kv {

std::string ColourToText(TRgb colour);
// A name (without regard to case), "$" and up to eight hexadecimal digits, or a decimal number;
// false for any other text (colour untouched).
bool TextToColour(std::string_view text, TRgb& colour);

}  // namespace kv
