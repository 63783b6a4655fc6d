// Feeds any bytes to the readers of a text kind's stored settings and of a text's LOGFONT value:
// the first byte is the text kind, the next 47 block A, the next 66 block B, the rest the value of
// a LOGFONT attribute (at most 80 bytes of it).
// What must hold for any input: no crash, no undefined behaviour, a face that ends within its 32
// bytes, names within their fields, a record that encodes and decodes to itself (but for a Windows
// font name, whose stored face may be one character longer than the LOGFONT keeps), and a LOGFONT
// that is taken only from a value of exactly 80 bytes.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target text_settings_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/text_settings_fuzz -max_total_time=3600 <copy> fuzz/corpus/text_settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/text/text_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "fuzz/scratch_state.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Setup() {
  kv::fuzz::UseScratchStateFolder("kv_text_settings_fuzz");
  Check(AllocSystemVariables());
  DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax, "ROMAN");
  DrawingSettings().SetString(settings_at::kDimensionTextFont, kSettingsFontNameMax, "ISO");
  return true;
}

bool SameSettings(const TTextSettings& x, const TTextSettings& y) {
  return x.WinFont == y.WinFont && x.StyleName == y.StyleName && x.FontName.At(1) == y.FontName.At(1) &&
         std::memcmp(&x.LogFont, &y.LogFont, sizeof x.LogFont) == 0 && x.Bold == y.Bold && x.Italic == y.Italic &&
         x.BoldWidth == y.BoldWidth && std::memcmp(&x.ItalicAngle, &y.ItalicAngle, 4) == 0 &&
         x.LineDistFixed == y.LineDistFixed && x.LineDistFix == y.LineDistFix &&
         std::memcmp(&x.LineDistance, &y.LineDistance, 4) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  Check(ready);
  if (size < 1 + kTextSettingsBlockASize + kTextSettingsBlockBSize) return 0;
  const int kind = data[0];
  std::uint8_t a[kTextSettingsBlockASize];
  std::uint8_t b[kTextSettingsBlockBSize];
  std::memcpy(a, data + 1, sizeof a);
  std::memcpy(b, data + 1 + sizeof a, sizeof b);
  TTextSettings settings;
  DecodeTextSettings(kind, a, b, settings);
  Check(strnlen(settings.LogFont.faceName, sizeof settings.LogFont.faceName) < sizeof settings.LogFont.faceName);
  Check(settings.StyleName.Length() <= kTextSettingsNameMax);
  Check(settings.FontName.Length() >= 1 && settings.FontName.Length() <= 1 + kTextSettingsNameMax);

  std::uint8_t a2[kTextSettingsBlockASize];
  std::uint8_t b2[kTextSettingsBlockBSize];
  EncodeTextSettings(settings, a2, b2);
  TTextSettings again;
  DecodeTextSettings(kind, a2, b2, again);
  Check(SameSettings(settings, again));

  const std::size_t rest = size - 1 - sizeof a - sizeof b;
  const std::string_view value(reinterpret_cast<const char*>(data + 1 + sizeof a + sizeof b), rest < 80 ? rest : 80);
  TLogFont font;
  std::memset(&font, 0x5a, sizeof font);
  const TLogFont before = font;
  const bool taken = DecodeLogFontValue(value, font);
  Check(taken == (value.size() == 80));
  if (!taken) Check(std::memcmp(&font, &before, sizeof font) == 0);
  if (taken) {
    Check(font.faceName[31] == 0);
    TLogFont back;
    Check(DecodeLogFontValue(LogFontAttributeValue(font).View(), back) && std::memcmp(&back, &font, sizeof font) == 0);
  }
  return 0;
}
