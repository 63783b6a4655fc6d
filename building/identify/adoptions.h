#pragma once
// Adopting the properties of an identified element as the current drawing settings, so that the
// next elements are drawn like it. Each adoption takes one value of the element, puts it where new
// elements take it from and, unless silent, says so on the info line with the value. Adoptions
// change the settings at once; they are no undo steps.
#include <cstdint>

#include "building/info/entity_heights.h"
#include "database/records/entity_record.h"
#include "symbols/hatch/hatch_records.h"

namespace kv {

enum class TAdoption : std::uint8_t {
  layer,
  colour,
  lineType,
  font,
  factor,
  width,
  overshoot,
  baseHeight,
  topHeight,
  textSize,
  textWeight,
  textAspect,
  textSlant,
  textAngle,
  hatchKind,
  hatchName,
  hatchScale,
  hatchAngle,
  hatchOrigin,
  hatchFill,
  dimensionStyle,
  // A wall dimension's style into the wall dimensioning's settings (blobs 1 to 3 and 20).
  wallDimensionStyle,
  // The building elements' own: a wall's width as the default wall width; an opening's sill and
  // head above its wall's base (less its floor offset) and its floor offset as the defaults of its
  // kind's group in the openings command's settings.
  wallWidth,
  openingSill,
  openingHead,
  openingFloorOffset,
};

// How the value follows the message on the info line.
enum class TAdoptedValue : std::uint8_t { layerName, colourName, lineTypeName, fontName, length, signedLength,
                                          paperLength, number, real, angle, hatchName, none };

// One row of the table: the message and how the value is shown, and whether 924 closes it. The
// hatch's kind and fill flag choose their message by the value (kHatchKindMessages, 2105/2106).
struct TAdoptionRow {
  TAdoption adoption;
  std::int16_t message;
  TAdoptedValue value;
  bool closed = true;
};
inline constexpr std::int16_t kHatchKindMessages[] = {1085, 1086, 1087, 2083};
inline constexpr std::int16_t kHatchOutlineShownMessage = 2105;
inline constexpr std::int16_t kHatchOutlineHiddenMessage = 2106;
inline constexpr std::int16_t kAdoptedClosing = 924;
inline constexpr TAdoptionRow kAdoptionRows[] = {
    {TAdoption::layer, 906, TAdoptedValue::layerName},
    {TAdoption::colour, 907, TAdoptedValue::colourName},
    {TAdoption::lineType, 908, TAdoptedValue::lineTypeName},
    {TAdoption::font, 1509, TAdoptedValue::fontName},
    {TAdoption::factor, 909, TAdoptedValue::length},
    {TAdoption::width, 910, TAdoptedValue::number},
    {TAdoption::overshoot, 964, TAdoptedValue::length},
    {TAdoption::baseHeight, 911, TAdoptedValue::signedLength},
    {TAdoption::topHeight, 912, TAdoptedValue::signedLength},
    {TAdoption::textSize, 994, TAdoptedValue::paperLength},
    {TAdoption::textWeight, 996, TAdoptedValue::number},
    {TAdoption::textAspect, 998, TAdoptedValue::real},
    {TAdoption::textSlant, 997, TAdoptedValue::angle},
    {TAdoption::textAngle, 995, TAdoptedValue::angle},
    {TAdoption::hatchKind, 1085, TAdoptedValue::none, false},
    {TAdoption::hatchName, 2087, TAdoptedValue::hatchName, false},
    {TAdoption::hatchScale, 2088, TAdoptedValue::length, false},
    {TAdoption::hatchAngle, 2089, TAdoptedValue::angle, false},
    {TAdoption::hatchOrigin, 2090, TAdoptedValue::none, false},
    {TAdoption::hatchFill, 2105, TAdoptedValue::none, false},
    {TAdoption::dimensionStyle, 3047, TAdoptedValue::none, false},
    {TAdoption::wallDimensionStyle, 6272, TAdoptedValue::none, false},
    {TAdoption::wallWidth, 517, TAdoptedValue::signedLength, false},
    {TAdoption::openingSill, 2313, TAdoptedValue::signedLength, false},
    {TAdoption::openingHead, 5897, TAdoptedValue::signedLength, false},
    {TAdoption::openingFloorOffset, 5898, TAdoptedValue::signedLength, false},
};
const TAdoptionRow& AdoptionRow(TAdoption adoption);

// What an adoption reads: the element, the heights its type shows and its hatch header (none when
// it is not hatched).
struct TAdoptionSource {
  const TEntityRecord& entity;
  TEntityZValues values;
  const THatchHeader* hatch = nullptr;
};

// Takes the value over; false when the element has none to give (a height its type does not
// show, no hatch, a fill flag of a hatch kind other than 4, a dimension style of another type) or it could not be written (the layer
// cannot be made current), and nothing is shown.
bool Adopt(TAdoption adoption, const TAdoptionSource& source, bool silent);

// The record that the text style bar's adoptions fill and that is applied to the current text
// settings of kind 0: a font name ("-" keeps it), whether it is a Windows font, bold and italic
// states (-1 keep, 0 off, 1 on), the weight and the slant they came with.
struct TTextBarRecord {
  char fontName[32] = {'-'};
  std::uint8_t windowsFont = 0;
  std::int8_t bold = -1;
  std::int16_t weight = 1;
  std::int8_t italic = -1;
  float slant = 0;
};
TTextBarRecord& TextBarRecord();
void ResetTextBarRecord();
// The record applied to the text settings of kind 0, with sourceWindowsFont telling whether the
// text it came from used a Windows font; the text style bar shows the result when it is visible.
void ApplyTextBarRecord(bool sourceWindowsFont);

}  // namespace kv
