/*
 * Moves a text style between the dialog's form, TStyleData, whose numbers are text, and the places
 * where each kind of text keeps its values: the shared drawing settings, a TTextSettings, the
 * selected room label or a TChangeData. The StyleFrom functions format the stored values, and the
 * ApplyStyle functions parse them back; a height, width, angle or aspect that does not read leaves
 * its stored value as it was. The first letter of the face decides the path, S for a vector font
 * and anything else for a Windows font. When the LOGFONT of a Windows face is not found, an apply
 * function returns early, and what it stored before that stays.
 */
#include "annotation/styles/text_style_apply.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotation/styles/font_lists.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {
namespace text_style_apply {

namespace style_at = settings_at;

// Where a text kind keeps the values a style sets in the drawing's settings.
struct TKindFields {
  // Each member is a position in the drawing settings. Size, slant and aspect are accessed as
  // reals, weight as a short and font as a string, so a position must be of the matching type.
  int size, weight, slant, aspect, font;
};
// Used only for reading. ApplyStyleToTextSettings names the same positions directly, so a change
// here has to be made there as well.
constexpr TKindFields kTextFields{style_at::kTextHeight, style_at::kTextWidth, style_at::kTextSlant,
                                  style_at::kTextAspect, style_at::kTextFont};
constexpr TKindFields kDimensionFields{style_at::kDimTextSize, style_at::kDimTextWeight, style_at::kDimTextSlant,
                                       style_at::kDimTextAspect, style_at::kDimFont};
// Changed dimension texts take the height, slant and aspect of texts but keep the dimensions'
// stroke width and font.
constexpr TKindFields kChangedDimensionFields{style_at::kTextHeight, style_at::kDimTextWeight, style_at::kTextSlant,
                                              style_at::kTextAspect, style_at::kDimFont};

constexpr float kWindowsItalicSlant = 0.2617994f;  // 15 degrees

// Removes blanks only; tabs stay.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool StyleLength(std::string_view text, float& value) {
  double x = 0;
  // The limit lies just under the largest float, so the cast below cannot overflow. On failure the
  // value is left alone.
  if (!ParseLength(text, x) || !std::isfinite(x) || std::fabs(x) > 3.4e38) return false;
  value = static_cast<float>(x);
  return true;
}

// ParseSingle and ParseInteger report success as 0, hence the comparisons here and below.
bool StyleNumber(std::string_view text, float& value) { return ParseSingle(Trimmed(text), value) == 0; }

bool StyleSmallInt(std::string_view text, std::int16_t& value) {
  std::int32_t n = 0;
  // Read with 32 bits and then range-checked, so 40000 is refused and does not wrap to -25536.
  if (ParseInteger(Trimmed(text), n) != 0 || n < -32768 || n > 32767) return false;
  value = static_cast<std::int16_t>(n);
  return true;
}

bool StyleSlant(std::string_view text, float& radians) {
  // The angle is first turned into radians in text form, and an empty result counts as unreadable.
  const std::string plain = AngleTextToRadians(text);
  return !plain.empty() && ParseSingle(plain, radians) == 0;
}

// A style without a face counts as a Windows font here, while ReadChangeFlagsIntoChangeData turns
// an empty face into a vector font.
bool IsWindowsFace(const TStyleData& style) { return style.Face.empty() || style.Face[0] != 'S'; }
// Drops the kind letter: "TDejaVu Sans" gives "DejaVu Sans".
std::string FaceName(const TStyleData& style) { return style.Face.empty() ? std::string() : style.Face.substr(1); }
std::string VectorFontOf(const TStyleData& style) { return FaceName(style).substr(0, kSettingsFontNameMax); }

std::string LengthText(float x) {
  TShortString s;
  FormatLength(s, x);
  return s.Str();
}

// The font reference and the line spacing, which every kind takes alike.
void ApplyCommon(const TStyleData& style, TTextSettings& settings) {
  settings.StyleName = TShortString(style.Name);
  settings.FontName = TShortString(style.Face);
  // Set before the callers branch on WinFont, so ApplyCommon has to run first in them.
  settings.WinFont = IsWindowsFace(style);
  settings.Bold = style.Bold;
  settings.Italic = style.Italic;
  settings.LineDistFixed = style.LineDistFixed;
  settings.LineDistFix = style.LineDistFix;
  float distance = 1.0f;
  // Unreadable spacing becomes 1 and does not keep the earlier value, unlike the height or the
  // aspect.
  if (!StyleNumber(style.LineDistance, distance)) distance = 1.0f;
  settings.LineDistance = distance;
}

void FillFromSettings(TStyleData& style, const TTextSettings& settings, const TKindFields& fields, bool freeSpacing) {
  const TDrawingSettings& s = DrawingSettings();
  style.Name = settings.StyleName.Str();
  style.Face = settings.FontName.Str();
  style.Height = LengthText(s.Real(fields.size));
  style.ByPlotScale = TextByPlotScale();
  // Without bold the drawing's weight is just the plain stroke, so the style gets the remembered
  // BoldWidth, which the dialog can offer when bold is switched on. The slant is handled in the
  // same way.
  const std::int16_t weight = settings.Bold ? s.Short(fields.weight) : settings.BoldWidth;
  const float slant = settings.Italic ? s.Real(fields.slant) : settings.ItalicAngle;
  SetStyleWeightAndSlant(style, settings.Bold, settings.Italic, weight, slant, settings.WinFont);
  style.Aspect = FloatToText(s.Real(fields.aspect)).Str();
  // Kinds that pass true take no line spacing from the settings and show single, unfixed spacing.
  if (freeSpacing) {
    style.LineDistFixed = false;
    style.LineDistFix = 0;
    style.LineDistance = FloatToText(1.0f).Str();
  } else {
    style.LineDistFixed = settings.LineDistFixed;
    style.LineDistFix = settings.LineDistFix;
    style.LineDistance = FloatToText(settings.LineDistance).Str();
  }
}

// Kinds 1 to 3: only the look of the enumerated LOGFONT changes; the vector font's stroke width
// and slant are taken only when bold or italic asks for them.
void ApplyToDimensionKind(const TStyleData& style, TTextSettings& settings, const TKindFields& fields) {
  TDrawingSettings& s = DrawingSettings();
  ApplyCommon(style, settings);
  float height = 0;
  if (StyleLength(style.Height, height)) s.SetReal(fields.size, height);
  SetTextByPlotScale(style.ByPlotScale);
  float aspect = 0;
  const bool aspectRead = StyleNumber(style.Aspect, aspect);
  if (settings.WinFont) {
    TLogFont font;
    // For an unknown face the name, font reference, height and plot scale are already stored,
    // while the LOGFONT and the aspect keep their old values.
    if (!GetWindowsFontLogFont(FaceName(style), font)) return;
    // 700 and 400 are the LOGFONT weights for bold and normal.
    font.weight = style.Bold ? 700 : 400;
    font.italic = style.Italic ? 1 : 0;
    settings.LogFont = font;
    if (aspectRead) s.SetReal(fields.aspect, aspect);
    return;
  }
  s.SetString(fields.font, kSettingsFontNameMax, VectorFontOf(style));
  if (style.Bold) {
    std::int16_t weight = 0;
    if (StyleSmallInt(style.Width, weight)) {
      s.SetShort(fields.weight, weight);
      // A width of 1 is what text without bold gets, so only larger widths are remembered as the
      // bold width.
      if (weight > 1) settings.BoldWidth = weight;
    }
  } else {
    // BoldWidth is not touched here, so the last bold width is still known when bold is chosen
    // again.
    s.SetShort(fields.weight, 1);
  }
  if (style.Italic) {
    float slant = 0;
    if (StyleSlant(style.ItalicAngle, slant)) {
      s.SetReal(fields.slant, slant);
      // Zero means upright, so only a positive angle replaces the remembered one.
      if (slant > 0) settings.ItalicAngle = slant;
    }
  } else {
    s.SetReal(fields.slant, 0);
  }
  if (aspectRead) s.SetReal(fields.aspect, aspect);
}

// A LOGFONT width the font can take: the rounded value within 32 bits, else the enumerated one.
std::int32_t LogFontWidth(double width, std::int32_t enumerated) {
  const double rounded = std::nearbyint(width);
  // Converting a double outside the 32-bit range to an integer is undefined, so infinity, NaN and
  // too large values are caught before the cast.
  if (!std::isfinite(rounded) || std::fabs(rounded) > 2147483647.0) return enumerated;
  return static_cast<std::int32_t>(rounded);
}

}  // namespace text_style_apply
}  // namespace

using namespace text_style_apply;

int RoomLabelTextKind(const TRoomParameters& room) {
  const std::int32_t n = room.LabelSelector;
  // A selector outside 1 to 3 counts as the first label.
  return kStyleKindRoomLabel1 + ((n >= 1 && n <= 3) ? n - 1 : 0);
}

// Unlike RoomLabelTextKind, this does not fall back to the first label: a selector outside 1 to 3
// gives null, which callers have to check. The pointer leads into the room passed in, so writes
// through it change that room.
TRoomLabel* SelectedRoomLabel(TRoomParameters& room) {
  const std::int32_t n = room.LabelSelector;
  return (n >= 1 && n <= 3) ? &room.Labels[n - 1] : nullptr;
}

bool TextByPlotScale() { return PaperUnitSizes(); }
void SetTextByPlotScale(bool on) { SetPaperUnitSizes(on); }

void StyleFromTextSettings(TStyleData& style, const TTextSettings& settings, TTextStyleDialogInput* dialog) {
  // Hands the dialog the remembered width and angle, whether or not bold and italic are on now. A
  // null dialog is allowed and fills the style alone.
  if (dialog) dialog->SetBoldItalicDefault(settings.BoldWidth, settings.ItalicAngle);
  FillFromSettings(style, settings, kTextFields, false);
}

// Differs from ApplyToDimensionKind in that it also stores the line factor, works the aspect into
// the LOGFONT width, and keeps a slant for Windows fonts.
void ApplyStyleToTextSettings(const TStyleData& style, TTextSettings& settings) {
  TDrawingSettings& s = DrawingSettings();
  ApplyCommon(style, settings);
  float height = 0;
  if (StyleLength(style.Height, height)) s.SetReal(style_at::kTextHeight, height);
  SetTextByPlotScale(style.ByPlotScale);
  s.SetReal(style_at::kTextLineFactor, static_cast<float>(style.LineFactor()));
  float aspect = 0;
  const bool aspectRead = StyleNumber(style.Aspect, aspect);
  if (settings.WinFont) {
    TLogFont font;
    if (!GetWindowsFontLogFont(FaceName(style), font)) return;
    // Taken from the enumerated font before its width is replaced below. A width of 0 would divide
    // by zero, so the ratio is then 1.
    const double ratio = font.width == 0 ? 1.0 : static_cast<double>(font.height) / font.width;
    font.weight = style.Bold ? 700 : 400;
    font.italic = style.Italic ? 1 : 0;
    s.SetReal(style_at::kTextSlant, style.Italic ? kWindowsItalicSlant : 0.0f);
    // An aspect that is no number stretches nothing.
    double k = (aspectRead ? aspect : 1.0) * ratio;
    // A factor near zero would blow up the division below; with 1 the width equals the height.
    if (std::fabs(k) < 1e-6) k = 1.0;
    // Aspect 1 gives back the enumerated width: height 40 and width 20 make the ratio 2, and 40 /
    // 2 is 20. With aspect 2 the factor is 4 and the width 10, so a larger aspect makes narrower
    // letters.
    font.width = LogFontWidth(font.height / k, font.width);
    settings.LogFont = font;
    // An aspect of practically zero is stored as 1, in line with the factor used for the width.
    if (aspectRead) s.SetReal(style_at::kTextAspect, std::fabs(aspect) < 1e-6f ? 1.0f : aspect);
    return;
  }
  s.SetString(style_at::kTextFont, kSettingsFontNameMax, VectorFontOf(style));
  std::int16_t weight = 0;
  if (StyleSmallInt(style.Width, weight)) {
    // The width is read even when bold is off. With the text "5" and no bold, the drawing gets 1
    // while BoldWidth becomes 5.
    s.SetShort(style_at::kTextWidth, style.Bold ? weight : 1);
    if (weight > 1) settings.BoldWidth = weight;
  }
  float slant = 0;
  if (StyleSlant(style.ItalicAngle, slant)) {
    if (slant > 0) settings.ItalicAngle = slant;
    // Likewise, an angle entered with italic off is remembered above, while the drawing gets 0.
    s.SetReal(style_at::kTextSlant, style.Italic ? slant : 0.0f);
  }
  if (aspectRead) s.SetReal(style_at::kTextAspect, aspect);
}

void StyleFromDimensionSettings(TStyleData& style, const TTextSettings& settings, TTextStyleDialogInput* dialog) {
  if (dialog) dialog->SetBoldItalicDefault(settings.BoldWidth, settings.ItalicAngle);
  // The true asks for neutral line spacing, so the spacing held in the settings does not reach the
  // style.
  FillFromSettings(style, settings, kDimensionFields, true);
}

void ApplyStyleToDimensionSettings(const TStyleData& style, TTextSettings& settings) {
  ApplyToDimensionKind(style, settings, kDimensionFields);
}

void StyleFromChangedDimensionSettings(TStyleData& style, const TTextSettings& settings,
                                       TTextStyleDialogInput* dialog) {
  FillFromSettings(style, settings, kChangedDimensionFields, true);
  if (dialog) dialog->SetBoldItalicDefault(settings.BoldWidth, settings.ItalicAngle);
}

void ApplyStyleToChangedDimensionSettings(const TStyleData& style, TTextSettings& settings) {
  // These fields share the height, slant and aspect positions of ordinary texts, so applying a
  // style here changes those values for texts as well.
  ApplyToDimensionKind(style, settings, kChangedDimensionFields);
}

void StyleFromRoomLabel(TStyleData& style, const TTextSettings& settings, TRoomParameters& room,
                        TTextStyleDialogInput* dialog) {
  const TRoomLabel* selected = SelectedRoomLabel(room);
  // Works on a copy. With no label selected, the style shows the values of a default-constructed
  // label.
  const TRoomLabel label = selected ? *selected : TRoomLabel{};
  style.Name = settings.StyleName.Str();
  style.Face = settings.FontName.Str();
  style.Height = LengthText(label.Height);
  style.ByPlotScale = TextByPlotScale();
  // Bold is passed as off with width 1 whatever the settings hold, and the dialog gets the same
  // width as its default below. The slant comes from the label when italic is on, otherwise from
  // the remembered angle.
  SetStyleWeightAndSlant(style, false, settings.Italic, 1, settings.Italic ? label.Slant : settings.ItalicAngle,
                         settings.WinFont);
  style.Aspect = FloatToText(label.Aspect).Str();
  style.LineDistFixed = settings.LineDistFixed;
  style.LineDistFix = settings.LineDistFix;
  style.LineDistance = FloatToText(settings.LineDistance).Str();
  if (dialog) dialog->SetBoldItalicDefault(1, settings.ItalicAngle);
}

void ApplyStyleToRoomLabel(const TStyleData& style, TTextSettings& settings, TRoomParameters& room) {
  // The settings are updated even when no label is selected; only the label's own values need one.
  ApplyCommon(style, settings);
  TRoomLabel* label = SelectedRoomLabel(room);
  float height = 0;
  if (label && StyleLength(style.Height, height)) label->Height = height;
  if (label) label->LineFactor = static_cast<float>(style.LineFactor());
  if (settings.WinFont) {
    TLogFont font;
    if (!GetWindowsFontLogFont(FaceName(style), font)) return;
    // Only italic is set on the font, so its weight remains the one the lookup returned.
    font.italic = style.Italic ? 1 : 0;
    settings.LogFont = font;
    return;
  }
  if (!label) return;
  label->FontName = VectorFontOf(style);
  float slant = 0;
  // Without italic the slant is cleared. With italic, an angle that does not read keeps the old
  // slant.
  if (!style.Italic) {
    label->Slant = 0;
  } else if (StyleSlant(style.ItalicAngle, slant)) {
    label->Slant = slant;
  }
  float aspect = 0;
  if (StyleNumber(style.Aspect, aspect)) label->Aspect = aspect;
}

void StyleFromChangeData(TStyleData& style, const TChangeData& data, TTextStyleDialogInput* dialog) {
  style.Name = data.StyleName;
  style.Face = data.FontName;
  style.Height = LengthText(data.Height);
  style.ByPlotScale = TextByPlotScale();
  // Follows the rule of FillFromSettings: the active weight or slant when bold or italic is on,
  // otherwise the remembered value.
  SetStyleWeightAndSlant(style, data.Bold, data.Italic, data.Bold ? data.Weight : data.BoldWidth,
                         data.Italic ? data.Slant : data.ItalicAngle, data.WinFont);
  style.Aspect = FloatToText(data.Aspect).Str();
  style.LineDistFixed = false;
  style.LineDistFix = 0;
  style.LineDistance = FloatToText(1.0f).Str();
  if (dialog) dialog->SetBoldItalicDefault(data.BoldWidth, data.ItalicAngle);
}

// Writes only to the change data, not to the drawing settings. BoldWidth and ItalicAngle keep
// their values, so a new width or angle is not remembered here.
void ApplyStyleToChangeData(const TStyleData& style, TChangeData& data) {
  data.StyleName = style.Name;
  data.FontName = style.Face;
  data.WinFont = IsWindowsFace(style);
  float height = 0;
  if (StyleLength(style.Height, height)) data.Height = height;
  data.Bold = style.Bold;
  data.Italic = style.Italic;
  float aspect = 0;
  const bool aspectRead = StyleNumber(style.Aspect, aspect);
  if (data.WinFont) {
    TLogFont font;
    // On an unknown face the names, the height and the bold and italic flags are already taken
    // over, while the LOGFONT and the aspect stay as they were.
    if (!GetWindowsFontLogFont(FaceName(style), font)) return;
    font.weight = style.Bold ? 700 : 400;
    font.italic = style.Italic ? 1 : 0;
    data.LogFont = font;
    if (aspectRead) data.Aspect = aspect;
    return;
  }
  std::int16_t weight = 0;
  if (!style.Bold) {
    // Text without bold gets the plain stroke of 1, whatever the width text says.
    data.Weight = 1;
  } else if (StyleSmallInt(style.Width, weight)) {
    data.Weight = weight;
  }
  float slant = 0;
  if (!style.Italic) {
    data.Slant = 0;
  } else if (StyleSlant(style.ItalicAngle, slant)) {
    data.Slant = slant;
  }
  if (aspectRead) data.Aspect = aspect;
}

// Takes over only the values whose change flag is set and leaves the rest of the data as it was.
// The style name is the exception and is copied every time.
void ReadChangeFlagsIntoChangeData(TChangeData& data, const TStyleChangeFlags& changes, const TStyleData& edited) {
  data.ChangeFontname = changes.fontName;
  data.ChangeHeight = changes.height;
  data.ChangeWeight = changes.weight;
  data.ChangeSlant = changes.slant;
  data.ChangeAspect = changes.aspect;
  data.StyleName = edited.Name;
  if (data.ChangeFontname) {
    // No chosen font reads as a vector font of no name.
    data.FontName = edited.Face.empty() ? std::string("S") : edited.Face;
    // FontName has at least one character at this point, because an empty face was replaced by
    // "S", so index 0 exists.
    data.WinFont = data.FontName[0] != 'S';
    if (data.WinFont) {
      const std::string face = data.FontName.substr(1);
      // The whole name is zeroed and at most its size less one is copied, so a long face is cut
      // and a terminating zero remains. The other LOGFONT members are not changed.
      std::memset(data.LogFont.faceName, 0, sizeof data.LogFont.faceName);
      std::memcpy(data.LogFont.faceName, face.data(), std::min(face.size(), sizeof data.LogFont.faceName - 1));
    }
  }
  float value = 0;
  if (data.ChangeHeight && StyleLength(edited.Height, value)) data.Height = value;
  if (data.ChangeWeight) {
    data.Bold = edited.Bold;
    // Unlike in ApplyStyleToChangeData, the width is stored as read even when bold is off.
    std::int16_t weight = 0;
    if (StyleSmallInt(edited.Width, weight)) data.Weight = weight;
  }
  if (data.ChangeSlant) {
    data.Italic = edited.Italic;
    if (StyleSlant(edited.ItalicAngle, value)) data.Slant = value;
  }
  // The variable is shared by height, slant and aspect, but each is stored only after its own text
  // was read, so no leftover gets through.
  if (data.ChangeAspect && StyleNumber(edited.Aspect, value)) data.Aspect = value;
}

// Carries the same eight members as TextSettingsFromChangeData does in the other direction, so a
// member added to one belongs in both. Height, weight, slant, aspect and the change flags are not
// part of the exchange.
void ChangeDataFromTextSettings(TChangeData& data, const TTextSettings& settings) {
  data.WinFont = settings.WinFont;
  data.StyleName = settings.StyleName.Str();
  data.FontName = settings.FontName.Str();
  data.LogFont = settings.LogFont;
  data.Bold = settings.Bold;
  data.Italic = settings.Italic;
  data.BoldWidth = settings.BoldWidth;
  data.ItalicAngle = settings.ItalicAngle;
}

// Overwrites the members unconditionally, without looking at the change flags.
void TextSettingsFromChangeData(TTextSettings& settings, const TChangeData& data) {
  settings.WinFont = data.WinFont;
  settings.StyleName = TShortString(data.StyleName);
  settings.FontName = TShortString(data.FontName);
  settings.LogFont = data.LogFont;
  settings.Bold = data.Bold;
  settings.Italic = data.Italic;
  settings.BoldWidth = data.BoldWidth;
  settings.ItalicAngle = data.ItalicAngle;
}

}  // namespace kv
