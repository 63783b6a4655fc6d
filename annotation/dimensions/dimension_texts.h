#pragma once
// The value texts of a dimension stored as ordinary texts (type 7): when a dimension is stored
// part by part (DimAsEntity off) or a dimension command writes its text itself. The value (a
// length or an angle), its tolerances beside it or its two limits in its place, each in the
// dimension text style of the drawing; and the width of such a group, so the commands can place it.
#include <cstdint>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/ports/annotation.h"
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// The look of the texts of one group: the entity style, the Windows font (flag, face and LOGFONT,
// written as style attributes) and the style name; journal: each text is journalled as created.
struct TDimensionTextStyle {
  TEntityStyle entity;
  bool windowsFont = false;
  TShortString styleName;
  TShortString faceName;
  TLogFont logFont{};
  bool journal = true;
};

// An angle as an angle with its unit, a length in the drawing's units as texts write it.
void FormatDimensionValue(TShortString& out, bool isAngle, float value);
// As FormatDimensionValue above 1e-6; else the vanishing value as the unit settings ask for it.
void FormatToleranceValue(TShortString& out, bool isAngle, float value);
// False without DimLimits or when the text was edited (prefix + the value differs from it);
// else the upper and lower limits, value + tolPlus and value - tolMinus.
bool FormatDimensionLimits(TShortString& upper, TShortString& lower, std::string_view currentText, bool isAngle,
                           float tolMinus, float tolPlus, std::string_view prefix, float value);
// Adds the wider of "+" tolPlus and "-" tolMinus and half the gap.
void WidenForToleranceText(float& width, const TShortString& fontName, bool isAngle, const TLogFont* windowsFont,
                           float gap, float tolMinus, float tolPlus, float aspect, float height);
void WidenForLengthToleranceText(float& width, const TShortString& fontName, const TLogFont* windowsFont, float gap,
                                 float tolMinus, float tolPlus, float aspect, float height);

// Size, weight, slant and width factor from the dimension; the angle the drawing's text angle;
// the dimension font with its number and glyph widths.
void SetDimensionTextGeometry(TEntityRecord& text, const TEntityRecord& dimension);
// One text stored on the current layer with its style attributes; false (nothing written) when the
// layer refuses it. The drawing's text angle keeps the angle afterwards.
bool AddDimensionText(TEntityRecord& text, const TEntityRecord& dimension, std::string_view string,
                      const TDimensionTextStyle& style, const TVec3& point, float angle);
// The whole group at the point: prefix and limits, or the value with its tolerances. Answers the
// number of texts stored.
int AddDimensionValueTexts(std::string_view string, const TVec3& point, const TDimensionTextStyle& style,
                           std::string_view prefix, float value, bool isAngle, float blankWidth,
                           const TEntityRecord& dimension, float angle);

}  // namespace kv
