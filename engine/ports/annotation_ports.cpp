// The fonts port's default and listing. Without the fonts no vector font can be had, and a text's
// Windows font is the one a text without font attributes shows.
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/ports/annotation.h"
#include "engine/ports/port_list.h"

namespace kv {

// Writes `height` only on success; a refused text leaves the caller's value as it was.
bool ParseTextHeight(std::string_view text, float& height) {
  std::string plain;
  for (const char c : text) {
    // Spaces are dropped wherever they stand, so "1 000,5" is read as 1000.5, and the 40-character
    // limit below counts only what remains.
    if (c == ' ') continue;
    plain.push_back(c == ',' ? '.' : c);
  }
  if (plain.empty() || plain.size() > 40) return false;
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  // strtod stops at the first character it cannot use, so the whole text must have been consumed:
  // "2.5mm" stops at the m, and "1,2,3", by now "1.2.3", at the second point.
  if (end != plain.c_str() + plain.size()) return false;
  // strtod also accepts "inf" and "nan", hence the finite test; the upper bound keeps the value
  // within the range of a float for the cast below.
  if (!std::isfinite(value) || value <= 0 || value > 1e30) return false;
  height = static_cast<float>(value);
  return true;
}

namespace {

class TNoFontServices final : public TFontServicesPort {
 public:
  std::vector<std::string> ListFonts() override { return {}; }
  bool FindVectorFont(std::string_view, std::int16_t& font) override {
    font = 0;
    return false;
  }
  TShortString GetWindowsFontFaceName(const TEntityRecord&) override { return TShortString("Courier New"); }
  bool IsBoldWindowsText(const TEntityRecord&) override { return false; }
  bool IsItalicWindowsText(const TEntityRecord&) override { return false; }
  bool CheckTextHeight(std::string_view text, float& height, std::string& message) override {
    // `message` is set only on refusal, `height` only on acceptance.
    if (ParseTextHeight(text, height)) return true;
    message = std::string(kBadTextHeightText);
    return false;
  }
  bool GetWindowsFontLogFont(std::string_view, TLogFont&) override { return false; }
  bool IsDrawableTrueTypeFont(std::string_view) override { return false; }
};
TNoFontServices noFontServices;

}  // namespace

template <>
TFontServicesPort& DefaultPort<TFontServicesPort>() {
  return noFontServices;
}

void ListAnnotationPorts(TPortList& list) { ListPort<TFontServicesPort>(list, "TFontServicesPort", "engine"); }

}  // namespace kv
