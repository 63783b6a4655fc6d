#pragma once
// A text kind's settings given to an existing text (type 7) or dimension (type 10): only the font,
// the bold look and the italic look, each when asked. A record keeps its vector font in its own
// fields (font name, line weight, slant) and a Windows font in the LOGFONT of its style
// attributes, which the caller reads before and writes back after; moving a record from one kind
// of font to the other carries its bold and italic look across unless the same call sets them.
#include <cstdint>

#include "annotation/text/text_settings.h"
#include "database/ports/annotation.h"
#include "database/records/entity_record.h"

namespace kv {

// Runs the font, bold and italic changes in that order, each only when its switch is on; the
// font's change carries bold and italic over when they are not changed as well. Any type but 7
// and 10 is left as it is. `font` holds the record's Windows font on entry (all zero without one).
void ApplyTextSettingsToEntity(TEntityRecord& entity, const TTextSettings& settings, std::int16_t boldWidth,
                               float slant, bool changeFont, bool changeBold, bool changeItalic, TLogFont& font);

// The record takes the settings' font kind: a Windows font's face goes into `font` (the stored
// vector name stays), a vector font's name (without its kind letter, cut to 8) into the record.
void ApplyTextSettingsFont(TEntityRecord& entity, const TTextSettings& settings, bool boldCarry, bool italicCarry,
                           TLogFont& font);
// Bold on the font the record ends with: weight 700 or 400 of a Windows font, the given line
// weight or 1 of a vector font.
void ApplyTextSettingsBold(TEntityRecord& entity, const TTextSettings& settings, std::int16_t boldWidth,
                           bool changeFont, TLogFont& font);
// Italic likewise: the LOGFONT's italic flag, or the given slant (stored as it is) or 0.
void ApplyTextSettingsItalic(TEntityRecord& entity, const TTextSettings& settings, float slant, bool changeFont,
                             TLogFont& font);

}  // namespace kv
