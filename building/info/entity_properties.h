#pragma once
// The property text of an identified element: its header values and heights, and by type its
// length and direction, radius, symbol name or holes.
#include <string>

#include "building/info/entity_heights.h"
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

// At most 255 characters; with a length or radius phrase at its end, 80.
inline constexpr int kInfoPropertyTextMax = 255;
inline constexpr int kInfoPropertyPhraseMax = 80;

// The text, and whether the element's identify info kind stays the given one (false: 0).
struct TPropertyText {
  TShortString text;
  bool keepsInfoKind = true;
};
TPropertyText EntityPropertiesText(const TEntityRecord& entity, const TEntityZValues& values, bool withHoles);

// The text on the property line of the info panel (the status bar's line field).
void ShowEntityProperties(const TEntityRecord& entity, const TEntityZValues& values, bool withHoles);
// The measures (AppendElementMeasures and the phrases of the types without a formula) on the
// info line.
void ShowEntityMeasures(const TEntityRecord& entity);
// The heights as the property text shows them, then message 517 and the wall's thickness.
TShortString HeightsAndLengthText(const TEntityRecord& wall, const TEntityZValues& values);
void ShowHeightsAndLength(const TEntityRecord& wall, const TEntityZValues& values);
// An opening's heights over the floor of the element it is linked to: message 2313 and its base
// above the wall's base less its floor offset, 5897 and its top likewise, 5898 and the offset.
// False, nothing shown, when the link is not set or cannot be read.
bool JunctionHeightsText(const TEntityRecord& entity, TShortString& text);
void ShowJunctionHeights(const TEntityRecord& entity);
// The symbol name of an insert as shown: upper case, without its folders.
std::string SymbolDisplayName(std::string_view name);

}  // namespace kv
