/*
 * Gives a text or dimension record a new font, bold look or italic look, writing either to the
 * record's vector fields or to the caller's LOGFONT. FieldsOf first maps the two record types to
 * one set of pointers, so the rest of the code need not know which it has. The font change sets
 * the Windows flag and carries the look across; the bold and italic changes then pick their target
 * through WindowsTarget.
 */
#include "annotation/styles/apply_text_settings.h"

#include <algorithm>
#include <cstring>

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace apply_text_settings {

// Texts and dimensions keep the same four things under different names.
struct TTextFields {
  std::uint8_t* windowsFlag = nullptr;
  TShortString* vectorName = nullptr;
  std::int16_t* weight = nullptr;
  float* slant = nullptr;
};

// The pointers lead into e and are valid only as long as it is. On false they stay null, so a
// caller must return before using them.
bool FieldsOf(TEntityRecord& e, TTextFields& f) {
  if (e.type == TEntityType::chars) {
    f = {&e.WinFontNum, &e.font, &e.width, &e.slant};
    return true;
  }
  if (e.type == TEntityType::disTxt) {
    f = {&e.WinFont, &e.dmfont, &e.dmtxtwt, &e.dmslnt};
    return true;
  }
  return false;
}

// The record draws in its Windows font when the flag is set; the font's own change looks for
// exactly 1, the bold and italic targets for any value.
bool WindowsTarget(const TTextFields& f, const TTextSettings& s, bool changeFont) {
  // When the font changes too, the settings already say which kind the record ends with; otherwise
  // its own flag decides.
  return changeFont ? s.WinFont : *f.windowsFlag != 0;
}

}  // namespace apply_text_settings
}  // namespace

void ApplyTextSettingsFont(TEntityRecord& entity, const TTextSettings& settings, bool boldCarry, bool italicCarry,
                           TLogFont& font) {
  using namespace apply_text_settings;
  TTextFields f;
  if (!FieldsOf(entity, f)) return;
  // Read before the flag is overwritten below, since bold and italic are carried only when the
  // kind of font really changes.
  const bool wasWindows = *f.windowsFlag == 1;
  if (settings.WinFont) {
    *f.windowsFlag = 1;
    std::memcpy(font.faceName, settings.LogFont.faceName, sizeof font.faceName);
    if (wasWindows) return;
    if (boldCarry) font.weight = *f.weight >= 2 ? 700 : 400;
    // The slant is compared as a double: 0.01f widens to just under 0.01 and counts as upright,
    // 0.0101f as italic.
    if (italicCarry) font.italic = double{*f.slant} > 0.01 ? 1 : 0;
    return;
  }
  *f.windowsFlag = 0;
  const std::string_view name = settings.FontName.View();
  // Drops the kind letter. An empty name is kept as it is, because substr(1) on it would throw.
  const std::string_view bare = name.empty() ? name : name.substr(1);
  *f.vectorName = TShortString(bare.substr(0, std::min<std::size_t>(bare.size(), kFontNameMax)));
  if (!wasWindows) return;
  if (italicCarry) *f.slant = font.italic != 0 ? settings.ItalicAngle : 0.0f;
  // Only exactly 400 is regular; 401 becomes BoldWidth just as 700 does.
  if (boldCarry) *f.weight = font.weight == 400 ? std::int16_t{1} : settings.BoldWidth;
}

void ApplyTextSettingsBold(TEntityRecord& entity, const TTextSettings& settings, std::int16_t boldWidth,
                           bool changeFont, TLogFont& font) {
  using namespace apply_text_settings;
  TTextFields f;
  if (!FieldsOf(entity, f)) return;
  if (WindowsTarget(f, settings, changeFont))
    font.weight = settings.Bold ? 700 : 400;
  else
    *f.weight = settings.Bold ? boldWidth : std::int16_t{1};
}

void ApplyTextSettingsItalic(TEntityRecord& entity, const TTextSettings& settings, float slant, bool changeFont,
                             TLogFont& font) {
  using namespace apply_text_settings;
  TTextFields f;
  if (!FieldsOf(entity, f)) return;
  if (WindowsTarget(f, settings, changeFont))
    font.italic = settings.Italic ? 1 : 0;
  else
    *f.slant = settings.Italic ? slant : 0.0f;
}

void ApplyTextSettingsToEntity(TEntityRecord& entity, const TTextSettings& settings, std::int16_t boldWidth,
                               float slant, bool changeFont, bool changeBold, bool changeItalic, TLogFont& font) {
  if (entity.type != TEntityType::chars && entity.type != TEntityType::disTxt) return;
  // The carry switches are the reverse of the change switches, so a look that this call sets
  // itself is not carried as well.
  if (changeFont) ApplyTextSettingsFont(entity, settings, !changeBold, !changeItalic, font);
  if (changeBold) ApplyTextSettingsBold(entity, settings, boldWidth, changeFont, font);
  if (changeItalic) ApplyTextSettingsItalic(entity, settings, slant, changeFont, font);
}

}  // namespace kv
