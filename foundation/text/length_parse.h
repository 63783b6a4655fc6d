#pragma once
// Typed lengths read back in the drawing's unit systems.
//
// A length field holds plain digit groups without unit words ("5.3.1/2" is 5 feet 3 1/2 inches in
// system 0, "1.05.5" is 1 m 5 cm 5 mm in system 9): FormatLengthForInput writes that form and
// ParseLengthInput reads it. ParseLengthAs reads what a user types elsewhere (with unit marks and
// words, commas, blanks): it cleans the text down to that form first (CleanLengthText).
//
// The user's decimal separator (platform/text/locale.h) also ends a digit group, and in the metric
// systems a single typed "," with no "." is the decimal comma.
#include <cstddef>
#include <string_view>

#include "foundation/text/length_format.h"
#include "foundation/text/short_string.h"

namespace kv {

// The length-field text of x (drawing units): "INCH" for a length of exactly one inch, message
// 6531 for one too large to count, "-" in front of a negative length; empty for an unknown system.
TShortString FormatLengthForInput(TLengthUnitSystem system, double x);

// Reads up to four digit groups, separated by a blank, ".", "/", "-" or the user's decimal
// separator; a leading "-" makes the length negative. "INCH" reads as 32. An empty text succeeds
// and leaves `result` as it was. False when a character is neither digit nor separator or a group
// grows beyond 214748354.7 before its next digit; `result` is set all the same.
bool ParseLengthInput(std::string_view text, TLengthUnitSystem system, double& result);

// One digit group from `pos` on (0-based), past the separator that ends it: its value and its
// count of characters (every character that is not a separator counts); `invalid` is set, never
// cleared, by a character that is no digit or a digit that would overflow the group.
void ScanNumberGroup(std::string_view text, std::size_t& pos, char decimalSeparator, double& value, int& digits,
                     bool& invalid);

// Drawing units per display unit of a calculator result: 384 for feet systems, 32 for inch
// systems, metres in 3, 8 and 9, centimetres in 6, millimetres in 7 and 10; 1 for another system.
double LengthInputUnitFactor(TLengthUnitSystem system);

// What a typed length keeps for the parse core: in the metric systems digits, blanks, "+", "-" and
// "." (a single "," with no "." becomes the decimal point, except in system 10, which groups
// digits with it); in the imperial systems digits, blanks, "+", "-", "." and "/", the foot and
// inch marks noted and dropped. In systems 0 and 1 a bare number reads as inches ("0 " put in
// front, behind a leading "-") when only an inch mark was typed, or without unit symbols when no
// "-" follows the first character.
TShortString CleanLengthText(std::string_view text, TLengthUnitSystem system, bool noUnitSymbol);

// A typed length in the system: true and x (drawing units) when it reads; false, x untouched,
// when the cleaned text is empty or does not read. System 8 reads centimetres unless the text
// ends in the word of message 93 (millimetres) or 91 (metres), compared exactly.
bool ParseLengthAs(std::string_view text, TLengthUnitSystem system, bool noUnitSymbol, double& x);

}  // namespace kv
