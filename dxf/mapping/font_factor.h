#pragma once
// The text heights and width factors the exchange converts through the font factor file: a text
// file in the font folder (path slot 5, its name the text of message 2099) with one line a font, its
// name, a height percentage and an optional aspect (see ReadFontFactorLines). The import divides a
// file's height by the factor, the export multiplies by it, so that a text keeps its look in both.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"

namespace kv {

// The file's name is the text of this message; it lies in the font folder (path slot 5).
inline constexpr std::int16_t kFontFactorFileMessage = Msg(2099);

inline constexpr int kDxfFontToProgram = 1;  // a file's height to the program's (import)
inline constexpr int kDxfFontToFile = 0;     // the program's height to a file's (export)

// The font factor file's full name.
std::string FontFactorFileName();
// Its lines, at most 80 characters each; false when the file cannot be read.
bool ReadFontFactorFile(std::vector<std::string>& lines);
// While kept (an import running), DxfFontFactor reads the file once and answers from its lines,
// or from its absence; keeping anew or letting go forgets them.
void KeepFontFactorLines(bool keep);

// The key of a font is the program font's name, or for a Windows font the file of the face the
// font reference names (on import the reference starts with its kind letter, which is dropped).
// The width factor becomes aspect / width (a width below 1e-6 in size counting as 1); the height
// comes back divided (import) or multiplied (export) by the height factor; a factor of 0 and a
// missing file leave the height as it is (a missing file the width factor too).
float DxfFontFactor(std::string_view programFont, int direction, bool windowsFont, float& widthFactor,
                    std::string_view fontReference, float height);

}  // namespace kv
