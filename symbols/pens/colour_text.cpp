/*
 * Converts colours to text and back through one table of names. Both directions pack a colour with
 * red in the lowest byte, so a text written here reads back as the same colour. Names are tried
 * first in each direction, and numbers serve the colours without one.
 */
#include "symbols/pens/colour_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace kv {
namespace {
namespace colour_text {

struct TNamedColour {
  const char* name;
  std::uint32_t value;  // 0x00BBGGRR
};
constexpr TNamedColour kNamedColours[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080}, {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},    {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
};

// Red 250, green 120, blue 0 gives 0x000078FA.
std::uint32_t ColourValueOf(TRgb c) {
  return static_cast<std::uint32_t>(c.red) | (static_cast<std::uint32_t>(c.green) << 8) |
         (static_cast<std::uint32_t>(c.blue) << 16);
}

// The casts matter because tolower is undefined for negative char values.
bool SameNameCaseFree(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace colour_text
}  // namespace

std::string ColourToText(TRgb colour) {
  const std::uint32_t value = colour_text::ColourValueOf(colour);
  for (const auto& named : colour_text::kNamedColours) {
    if (named.value == value) return named.name;
  }
  char text[16];
  // Eight digits are padded with zeros, so 0x78FA becomes "$000078FA", nine characters and well
  // within the buffer.
  std::snprintf(text, sizeof text, "$%.8X", static_cast<unsigned>(value));
  return text;
}

bool TextToColour(std::string_view text, TRgb& colour) {
  for (const auto& named : colour_text::kNamedColours) {
    if (colour_text::SameNameCaseFree(text, named.name)) {
      colour = {static_cast<std::uint8_t>(named.value), static_cast<std::uint8_t>(named.value >> 8),
                static_cast<std::uint8_t>(named.value >> 16)};
      return true;
    }
  }
  if (text.empty()) return false;
  std::uint32_t value = 0;
  const bool hex = text[0] == '$';
  const std::string_view digits = hex ? text.substr(1) : text;
  // Eight hexadecimal digits fill 32 bits exactly. Ten decimal digits can exceed them, as
  // 4294967296 does, and from_chars then reports an error.
  if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  // The end must be reached as well, or "12x" would pass as 12.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  // The top byte is dropped: "$FF0000FF" gives the same red as "$000000FF".
  colour = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16)};
  return true;
}

}  // namespace kv
