#pragma once
// The two single-byte code pages of a Czech Windows, which the core's texts are stored in:
// OEM = CP852 (keyboard input, key codes, message texts, names in the core) and
// ANSI = CP1250 (texts that the Windows side of the original handled).
// CP1250 stands in for the Windows-1252 that the core was written against: the seven umlaut codes
// that the core tests for (196 214 220 223 228 246 252) are the same in both pages.
// Everything else in the program is UTF-8 (file names on disk, Qt via UTF-16).
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

char32_t OemToUnicode(std::uint8_t c);
char32_t AnsiToUnicode(std::uint8_t c);

// Unicode to a code page; false when the page has no such character.
bool UnicodeToOem(char32_t u, std::uint8_t& c);
bool UnicodeToAnsi(char32_t u, std::uint8_t& c);

std::string OemToUtf8(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
// Characters the page lacks (and malformed UTF-8 bytes) become the fallback.
std::string Utf8ToOem(std::string_view text, char fallback = '?');
std::string Utf8ToAnsi(std::string_view text, char fallback = '?');

// Byte-wise conversion between the two pages, as Windows OemToChar and CharToOem do;
// a character the other page lacks becomes '?'.
std::string OemToAnsi(std::string_view text);
std::string AnsiToOem(std::string_view text);

// Decodes one UTF-8 sequence at pos and advances pos; malformed input yields U+FFFD and
// advances by one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t u);

}  // namespace kv::platform
