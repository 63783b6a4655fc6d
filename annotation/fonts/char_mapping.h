#pragma once
// The program's one-byte characters (the OEM code page, CP852) as the Unicode that the Windows
// fonts draw and measure, and the raised digits.
//
// The table starts from CP852 and gives 22 codes the symbols the program uses them for (201 to 209
// the raised digits ¹ ² ³ 4 ... 9, 210 º, 128 ±, 127 °, 221 ½ ...). The key conversion file
// Kvkey_conv.cfg in the home folder may change any entry: section CHR_TO_UNICODE, key "Chr_" and the
// code in three digits, the value the 16-bit character's two bytes low byte first, in hexadecimal
// (U+20AC is "AC20"); a value of fewer than four digits is read with zeros in front. A key that
// is missing or empty gets the entry written into it, so after a first start the file lists all
// 256; the file is never created. A value that is not one to four hexadecimal digits changes
// nothing and stays as it was written.
//
// Raised digits: the codes 201 to 209 stand for the digits 1 to 9 written raised, 210 for 0 (the
// millimetres of lengths). Measured and drawn in a Windows font, a run of them becomes the plain
// digits set at 0.7 of the height.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/ini_file.h"

namespace kv {

using TOemToUnicodeTable = std::array<char16_t, 256>;

inline constexpr std::string_view kCharToUnicodeSection = "CHR_TO_UNICODE";

// CP852 with the fixed symbols.
TOemToUnicodeTable DefaultOemToUnicodeTable();
// "Chr_065".
std::string CharToUnicodeKeyName(int code);
// Reads the section over the table and writes the entries of missing and empty keys into it.
void MergeCharToUnicodeSection(TOemToUnicodeTable& table, platform::TIniFile& file);

// Start-up: the table from the defaults and the conversion file of that OEM name, when it exists
// (written back when keys were added). False when an existing file could not be read or written;
// the table holds the defaults and what was read then.
bool BuildOemToUnicodeTable(std::string_view fileName);
// The same with the conversion file of the home folder.
bool BuildOemToUnicodeTable();
// The end of the program: the next use finds the defaults.
void ReleaseOemToUnicodeTable();
// The table built at start-up; the defaults before it is built and after it is released.
const TOemToUnicodeTable& OemToUnicodeTable();

// Every byte through the table.
std::u16string OemToWide(std::string_view text);

// ---- Raised digits -----------------------------------------------------------------------------

constexpr bool IsRaisedDigitCode(std::uint8_t c) { return c >= 201 && c <= 210; }
// The 1-based position of the first raised digit at or after position from (1-based; below 1
// counts as 1) and the length of its run; 0 and count 0 when there is none.
int FindRaisedDigitRun(std::string_view text, int from, int& count);
// Raised digits made plain ("1" to "9", 210 "0"); other characters stay.
std::string RaisedDigitsToDigits(std::string_view text);
// The height of raised digits: 0.7 of h, rounded (halves to even).
std::int32_t ReducedFontHeight(std::int32_t h);

// A text cut into alternating runs of ordinary characters and of raised digits, in order; a raised
// run holds the plain digits already.
struct TTextRun {
  std::string text;
  bool raised = false;
};
std::vector<TTextRun> SplitRaisedDigitRuns(std::string_view text);

}  // namespace kv
