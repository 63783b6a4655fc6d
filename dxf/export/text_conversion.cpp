#include "dxf/export/text_conversion.h"

#include <cstdint>
#include <string_view>

#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace text_conversion {

// A letter of CP852 that CP1250 holds as well: written as that letter, so that a reader decoding
// ANSI_1250 gets the Czech text back.
bool AnsiLetter(std::uint8_t oem, std::uint8_t& ansi) {
  const char32_t u = platform::OemToUnicode(oem);
  const bool letter = (u >= 0xC0 && u <= 0x17F && u != 0xD7 && u != 0xF7);
  return letter && platform::UnicodeToAnsi(u, ansi);
}

// A Czech letter wins over the program's symbol that shares its OEM code (130, 133, 237), as the
// letter does wherever the program shows text.
bool CzechLetter(std::uint8_t oem) {
  static constexpr std::u32string_view kCzech = U"áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";
  return oem > 127 && kCzech.find(platform::OemToUnicode(oem)) != std::u32string_view::npos;
}

// The DXF form of one OEM code.
std::string Converted(std::uint8_t c) {
  std::uint8_t ansi = 0;
  if (CzechLetter(c) && AnsiLetter(c, ansi)) return std::string(1, char(ansi));
  switch (c) {
    case 37: return "%%%";
    case 127: case 248: return "%%d";
    case 128: case 241: return "%%p";
    case 130: case 237: return "%%c";
    case 129: return std::string(1, char(252));
    case 132: return std::string(1, char(228));
    case 133: return std::string(1, char(167));
    case 142: return std::string(1, char(196));
    case 148: return std::string(1, char(246));
    case 153: return std::string(1, char(214));
    case 154: return std::string(1, char(220));
    case 225: return std::string(1, char(223));
    default: break;
  }
  if (c >= 200 && c <= 209) return std::string(1, char('0' + c % 10));
  if (c >= 32 && c <= 127) return std::string(1, char(c));
  if (c > 127 && AnsiLetter(c, ansi)) return std::string(1, char(ansi));
  return "%%" + std::to_string(c);
}

}  // namespace text_conversion
}  // namespace

std::string ConvertTextForDxf(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const std::string piece = text_conversion::Converted(static_cast<std::uint8_t>(ch));
    if (out.size() + piece.size() > kDxfTextMax) break;
    out += piece;
  }
  return out;
}

}  // namespace kv
