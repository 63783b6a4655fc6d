/*
 * Writes a dimension's value, with its tolerances or limits, as ordinary texts on the current
 * layer. AddDimensionValueTexts chooses the form and the places and stores each piece through
 * AddDimensionText, which fills, styles, stores, journals and draws one record. The tolerance
 * strings come from one formatter both when they are stored and when the widening functions
 * measure them for placing. The drawing settings are shared by all of this: they give tolerances,
 * font and units, and they carry the text angle from AddDimensionText to SetDimensionTextGeometry.
 */
#include "annotation/dimensions/dimension_texts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "annotation/dimensions/linear_dimensions.h"
#include "annotation/fonts/vector_fonts.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"

namespace kv {
namespace {
namespace dimension_texts {

constexpr float kVanishing = 1e-6f;
constexpr char kSymmetricMark = '\x80';  // the fonts' plus-minus
constexpr char kInchMark = '"';

TDrawingSettings& Settings() { return DrawingSettings(); }

TShortString Joined(std::string_view a, std::string_view b) {
  TShortString s;
  AssignShortString(s, kShortStringMax, a);
  AppendText(s, kShortStringMax, b);
  return s;
}

// Measured in the dimension font.
float MeasuredWidth(const TShortString& text, const TShortString& fontName, const TLogFont* windowsFont, float aspect,
                    float height) {
  // The font lookup gets a copy, so the caller's name cannot change.
  TShortString name = fontName;
  const std::int16_t font = FindVectorFont(name);
  return TextMeasurePort().MeasureTextWidth(text, font, windowsFont, aspect, height);
}

}  // namespace dimension_texts
}  // namespace


void FormatDimensionValue(TShortString& out, bool isAngle, float value) {
  if (isAngle)
    FormatAngle(out, true, true, value);
  else
    FormatCurrentLengthForText(out, value);
}

void FormatToleranceValue(TShortString& out, bool isAngle, float value) {
  // Zero and negative values also take the path below, which writes only zeros.
  if (value > dimension_texts::kVanishing) {
    FormatDimensionValue(out, isAngle, value);
    return;
  }
  const TDrawingSettings& s = DrawingSettings();
  const TLengthUnitSystem system = CurrentLengthUnitSystem();
  const bool fraction = system == kUnitsFeetInchFraction || system == kUnitsInchFraction;
  std::string text;
  // The fraction systems have no decimal point, so two zeros are "00" there and ".00" elsewhere.
  const std::string decimalStart = fraction ? "" : ".";
  if (s.Flag(settings_at::kDimZeroDecimalsOn)) {
    // The number of zeros is held to 0 to 3: a setting of 5 gives ".000", and 0 gives a plain "0"
    // without a point.
    const int n = std::clamp<int>(s.Short(settings_at::kDimZeroDecimals), 0, 3);
    text = n == 0 ? "0" : decimalStart + std::string(static_cast<std::size_t>(n), '0');
  } else {
    text = decimalStart + "0";
  }
  // Angles get no mark here, and a unit system not listed in the switch gets none either.
  if (!isAngle && !s.Flag(settings_at::kDimNoUnitMark)) {
    switch (system) {
      case kUnitsMetres: text += " " + MessageText(Msg(91)); break;
      case kUnitsCentimetres: text += " " + MessageText(Msg(92)); break;
      case kUnitsMillimetres:
      case kUnitsAutoMetric: text += " " + MessageText(Msg(93)); break;
      case kUnitsFeetInchFraction:
      case kUnitsFeetInchDecimal:
      case kUnitsDecimalFeet:
      case kUnitsInchFraction:
      case kUnitsDecimalInches: text += dimension_texts::kInchMark; break;
      default: break;
    }
  }
  AssignShortString(out, kShortStringMax, text);
}

bool FormatDimensionLimits(TShortString& upper, TShortString& lower, std::string_view currentText, bool isAngle,
                           float tolMinus, float tolPlus, std::string_view prefix, float value) {
  if (!DrawingSettings().Flag(settings_at::kDimLimits)) return false;
  TShortString plain;
  FormatDimensionValue(plain, isAngle, value);
  // The text counts as unedited only if it equals the prefix and the freshly formatted value. With
  // a value written "1.00 m", the text "ca 1 m" differs, so it is kept and no limits are formed.
  if (dimension_texts::Joined(prefix, plain.View()).View() != currentText) return false;
  // The limits carry no prefix; the caller stores that as a text of its own. A value of 1 m with
  // tolerances -0.25 and +0.5 gives 0.75 and 1.50.
  FormatDimensionValue(lower, isAngle, value - tolMinus);
  FormatDimensionValue(upper, isAngle, value + tolPlus);
  return true;
}

void WidenForToleranceText(float& width, const TShortString& fontName, bool isAngle, const TLogFont* windowsFont,
                           float gap, float tolMinus, float tolPlus, float aspect, float height) {
  TShortString plus, minus;
  FormatToleranceValue(plus, isAngle, tolPlus);
  FormatToleranceValue(minus, isAngle, tolMinus);
  // The sign is measured with the number, as it is part of the stored text.
  const float a = dimension_texts::MeasuredWidth(dimension_texts::Joined("+", plus.View()), fontName, windowsFont, aspect, height);
  const float b = dimension_texts::MeasuredWidth(dimension_texts::Joined("-", minus.View()), fontName, windowsFont, aspect, height);
  // Added to the width the caller already has. Half the gap matches the blankWidth / 2 that
  // AddDimensionValueTexts leaves before the tolerances.
  width += std::max(a, b) + gap / 2;
}

void WidenForLengthToleranceText(float& width, const TShortString& fontName, const TLogFont* windowsFont, float gap,
                                 float tolMinus, float tolPlus, float aspect, float height) {
  WidenForToleranceText(width, fontName, false, windowsFont, gap, tolMinus, tolPlus, aspect, height);
}

// The text and the drawing's text angle must be set before this call: the length is summed from
// the characters, and the angle is read from the settings, not from the dimension.
void SetDimensionTextGeometry(TEntityRecord& text, const TEntityRecord& dimension) {
  text.txtsiz = dimension.dmtxtsz;
  text.width = dimension.dmtxtwt;
  text.slant = dimension.dmslnt;
  text.aspect = dimension.dmaspt;
  text.ang = DrawingSettings().TextAngle();
  text.font = DrawingSettings().String(settings_at::kDimFont, kSettingsFontNameMax);
  TShortString name = text.font;
  text.fontNum = FindVectorFont(name);
  std::int16_t widths[256];
  GetVectorFontWidths(text.fontNum, widths);
  int sum = 0;
  // Without the cast, characters from 0x80 up, such as the plus-minus mark, would give a negative
  // index where char is signed.
  for (char c : text.txt.View()) sum += widths[static_cast<unsigned char>(c)];
  // The length field has 16 bits, so a larger sum is held at its limit instead of wrapping round.
  text.len = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
}

bool AddDimensionText(TEntityRecord& text, const TEntityRecord& dimension, std::string_view string,
                      const TDimensionTextStyle& style, const TVec3& point, float angle) {
  TDrawingSettings& s = DrawingSettings();
  InitEntityRecord(text, TEntityType::chars);
  // Must come before SetDimensionTextGeometry, which takes the angle from here. The setting stays
  // changed even when the layer refuses the text.
  s.SetReal(settings_at::kTextAngle, angle);
  AssignShortString(text.txt, kShortStringMax, string);
  text.start = point;
  text.base = s.DefaultBase();
  text.hite = s.DefaultHeight();
  TEntityStyle entity = style.entity;
  entity.width = s.Short(settings_at::kDimTextWeight);
  const std::int16_t colour = s.Short(settings_at::kDimTextColour);
  // Only 1 to 15 replace the colour of the style; with any other setting the style's own colour
  // stays.
  if (colour >= 1 && colour <= 15) entity.color = colour;
  text.WinFontNum = style.windowsFont ? 1 : 0;
  SetDimensionTextGeometry(text, dimension);
  ApplyEntityStyle(entity, text);
  // Set again after the style is applied, so that the weight of the dimension holds in the record.
  text.width = dimension.dmtxtwt;
  // A refused text gets no attributes and is neither journalled nor drawn.
  if (!AddEntity(text, entity, s.CurrentLayer())) return false;
  WriteTextStyleAttributes(text, style.windowsFont, style.styleName.View(), style.faceName.View(), style.logFont);
  if (style.journal) JournalEntityCreated(text);
  EditDisplayPort().DrawEntity(text, kDrawDraw);
  return true;
}

int AddDimensionValueTexts(std::string_view string, const TVec3& point, const TDimensionTextStyle& style,
                           std::string_view prefix, float value, bool isAngle, float blankWidth,
                           const TEntityRecord& dimension, float angle) {
  const TDrawingSettings& s = DrawingSettings();
  const float tolPlus = s.Real(isAngle ? settings_at::kDimAngleTolPlus : settings_at::kDimTolPlus);
  const float tolMinus = s.Real(isAngle ? settings_at::kDimAngleTolMinus : settings_at::kDimTolMinus);
  const float size = s.Real(settings_at::kDimTextSize);
  int stored = 0;
  TEntityRecord text;
  // All pieces go through the same record, so text holds the latest one; only those really stored
  // are counted.
  const auto add = [&](std::string_view what, const TVec3& at) {
    if (AddDimensionText(text, dimension, what, style, at, angle)) ++stored;
  };
  TShortString upper, lower;
  if (FormatDimensionLimits(upper, lower, string, isAngle, tolMinus, tolPlus, prefix, value)) {
    TVec3 at = point;
    if (!prefix.empty()) {
      add(prefix, at);
      const TShortString font = s.String(settings_at::kDimFont, kSettingsFontNameMax);
      const float width = dimension_texts::MeasuredWidth(TShortString(prefix), font, style.windowsFont ? &style.logFont : nullptr,
                                        s.Real(settings_at::kDimTextAspect), size);
      // The limits start where the prefix ends, measured along the text direction.
      at = OffsetPointAtBaseZ(at, angle, width);
    }
    // The lower limit goes half a text size below the line, and the upper is placed from there. At
    // angle 0 with y 200, size 100 and offset 96 they stand at 150 and 346.
    at = OffsetPointAtBaseZ(at, angle - HalfPi, size / 2);
    add(lower.View(), at);
    at = OffsetPointAtBaseZ(at, angle + HalfPi, s.Real(settings_at::kDimTextOffset) + size);
    add(upper.View(), at);
    return stored;
  }
  add(string, point);
  // With limits switched on but the text edited, the edited text stands alone, without tolerances.
  const bool tolerances = !s.Flag(settings_at::kDimLimits) && s.Flag(settings_at::kDimTolerance) && (tolPlus > 1e-6f || tolMinus > 1e-6f);
  // The tolerances are placed by the frame of the stored value, so nothing follows a refused one.
  if (stored == 0 || !tolerances) return stored;
  TVec3 c1, c2, c3, c4;
  // The corners are taken now, while text still holds the value; the next add overwrites it.
  TEntityRecord frame = text;
  TextFrame(frame, c1, c2, c3, c4);
  const TVec3 corner = OffsetPointAtBaseZ(c2, angle, blankWidth / 2);
  // Tolerances less than 0.001 apart count as equal and become one text with the plus-minus mark.
  // Otherwise minus and plus are stacked half a text size below and above the corner.
  if (std::fabs(double{tolPlus} - tolMinus) >= 0.001) {
    TShortString minus, plus;
    FormatToleranceValue(minus, isAngle, tolMinus);
    FormatToleranceValue(plus, isAngle, tolPlus);
    add(dimension_texts::Joined("-", minus.View()).View(), OffsetPointAtBaseZ(corner, angle - HalfPi, size / 2));
    add(dimension_texts::Joined("+", plus.View()).View(), OffsetPointAtBaseZ(corner, angle + HalfPi, size / 2));
  } else {
    TShortString plus;
    FormatToleranceValue(plus, isAngle, tolPlus);
    // A single character has no terminating zero, so its length is given.
    add(dimension_texts::Joined(std::string_view(&dimension_texts::kSymmetricMark, 1), plus.View()).View(), corner);
  }
  return stored;
}

}  // namespace kv
