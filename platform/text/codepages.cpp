/*
 * Converts text between two single-byte code pages and UTF-8, with Unicode code points as the
 * middle step. Each page is a constant table for bytes 128..255, indexed by byte minus 128; lower
 * bytes equal their code points and skip the tables. The page-specific functions only choose
 * tables and pass them to shared helpers: reading a byte is an index, finding one is the search in
 * Reverse. DecodeUtf8 and AppendUtf8 handle UTF-8 alone and know nothing of the pages.
 */
#include "platform/text/codepages.h"

#include <array>

namespace kv::platform {
namespace {

// Upper halves (codes 128..255) of the two pages as Unicode code points. The five codes that
// CP1250 leaves undefined map to the C1 control of the same value, as Windows converts them.
constexpr std::array<char16_t, 128> kCp852 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7,
    0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE, 0x0179, 0x00C4, 0x0106,
    0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A,
    0x015B, 0x00D6, 0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D, 0x017E,
    0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x011A,
    0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,
    0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE,
    0x011B, 0x2518, 0x250C, 0x2588, 0x2584, 0x0162, 0x016E, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4,
    0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Position is the mapping in both directions: entry i belongs to byte 128 + i, so U+0160 at index
// 10 is byte 138. Inserting or moving an entry shifts the bytes after it.
constexpr std::array<char16_t, 128> kCp1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Searches the table from code point back to byte. c is written only on success, so callers must
// test the result before they use it. In kCp852, U+0159 is found at index 125 and gives byte 253.
bool Reverse(const std::array<char16_t, 128>& page, char32_t u, std::uint8_t& c) {
  if (u < 128) {
    c = static_cast<std::uint8_t>(u);
    return true;
  }
  for (int i = 0; i < 128; ++i) {
    if (page[i] == u) {
      c = static_cast<std::uint8_t>(128 + i);
      return true;
    }
  }
  return false;
}

std::string ToUtf8(const std::array<char16_t, 128>& page, std::string_view text) {
  std::string out;
  // The reserve only saves reallocations: a table character takes two or three UTF-8 bytes, so the
  // string may still outgrow it.
  out.reserve(text.size() + text.size() / 2);
  for (char ch : text) {
    // Where char is signed, byte 0xFC would be negative and pass for ASCII without this cast.
    auto b = static_cast<std::uint8_t>(ch);
    AppendUtf8(out, b < 128 ? char32_t{b} : char32_t{page[b - 128]});
  }
  return out;
}

// DecodeUtf8 moves pos on by at least one byte, which ends the loop. Malformed input arrives as
// U+FFFD, which neither page holds, so each skipped byte becomes one fallback.
std::string FromUtf8(const std::array<char16_t, 128>& page, std::string_view text, char fallback) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::uint8_t c;
    out.push_back(Reverse(page, DecodeUtf8(text, pos), c) ? static_cast<char>(c) : fallback);
  }
  return out;
}

// Replaces each byte in place, so the length stays the same. From CP852 to CP1250, byte 159 is
// U+010D and becomes 232; a box-drawing character has no counterpart and becomes '?'.
std::string Across(const std::array<char16_t, 128>& from, const std::array<char16_t, 128>& to,
                   std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    auto b = static_cast<std::uint8_t>(ch);
    if (b < 128) continue;
    std::uint8_t c;
    ch = Reverse(to, from[b - 128], c) ? static_cast<char>(c) : '?';
  }
  return out;
}

}  // namespace

char32_t OemToUnicode(std::uint8_t c) { return c < 128 ? c : kCp852[c - 128]; }
char32_t AnsiToUnicode(std::uint8_t c) { return c < 128 ? c : kCp1250[c - 128]; }
bool UnicodeToOem(char32_t u, std::uint8_t& c) { return Reverse(kCp852, u, c); }
bool UnicodeToAnsi(char32_t u, std::uint8_t& c) { return Reverse(kCp1250, u, c); }

std::string OemToUtf8(std::string_view text) { return ToUtf8(kCp852, text); }
std::string AnsiToUtf8(std::string_view text) { return ToUtf8(kCp1250, text); }
std::string Utf8ToOem(std::string_view text, char fallback) { return FromUtf8(kCp852, text, fallback); }
std::string Utf8ToAnsi(std::string_view text, char fallback) { return FromUtf8(kCp1250, text, fallback); }
std::string OemToAnsi(std::string_view text) { return Across(kCp852, kCp1250, text); }
std::string AnsiToOem(std::string_view text) { return Across(kCp1250, kCp852, text); }

// The caller must keep pos below text.size(), as the first byte is read unchecked. For the bytes
// C5 99 the lead leaves u = 5, and 5 * 64 + 25 = 345 gives U+0159.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  constexpr char32_t kBad = 0xFFFD;
  auto b0 = static_cast<std::uint8_t>(text[pos]);
  int extra;
  char32_t u;
  // The smallest code point that needs a sequence of this length; anything below it was encoded
  // too long.
  char32_t min;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, u = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, u = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, u = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kBad;
  }
  // Rejects a sequence cut off by the end of the text, before the loop would index past it.
  if (pos + extra >= text.size()) {
    ++pos;
    return kBad;
  }
  for (int i = 1; i <= extra; ++i) {
    auto b = static_cast<std::uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) {
      // Steps over the lead byte only, since the byte that broke the sequence may itself start a
      // valid character.
      ++pos;
      return kBad;
    }
    u = (u << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 AF would give 0x2F, below 0x80), surrogates and values past the end
  // of Unicode.
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++pos;
    return kBad;
  }
  pos += extra + 1;
  return u;
}

// Does not check u: the caller must pass neither a surrogate nor a value above 0x10FFFF to get
// valid UTF-8. U+0159 becomes C5 99.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace kv::platform
