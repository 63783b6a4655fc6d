#pragma once
// The element search: a selection set of walls, openings, junctions or polylines narrowed to the
// elements whose data match the element data sheet (TElementSheetPort). The set's first member is
// the reference; every row of the sheet with a compare operator adds the matching elements of the
// reference's kind (the first step) or takes out those that fail (the later ones). What is left is
// highlighted (highlight.h).
#include <array>
#include <cstdint>
#include <string_view>

namespace kv {

// Compare operators of the sheet's rows.
inline constexpr std::uint8_t kCompareNone = 0;
inline constexpr std::uint8_t kCompareLess = 1;
inline constexpr std::uint8_t kCompareEqual = 2;
inline constexpr std::uint8_t kCompareGreater = 3;
inline constexpr std::uint8_t kCompareLessEqual = 4;
inline constexpr std::uint8_t kCompareGreaterEqual = 5;
inline constexpr std::uint8_t kCompareNotEqual = 6;

inline constexpr int kElementSheetRows = 13;
// Indexed by row, 1 to 13 (0 unused).
using TCompareOperators = std::array<std::uint8_t, kElementSheetRows + 1>;

// From the operator text's first characters: "<" "<=" "<>" "=" ">" ">="; anything else none.
std::uint8_t ParseCompareOperator(std::string_view text);
// The operators of the sheet's thirteen rows.
void ParseCompareOperators(TCompareOperators& operators);
// value against the reference with the tolerance (|reference| + |value|) / 10000.
bool CompareElementValue(std::uint8_t op, double reference, double value);
// The search on selection set `set` (its first member the reference); nothing when it is empty. A
// break key while members are taken out empties the set, so no unchecked element stays as if it
// matched.
void SelectByElementData(const TCompareOperators& operators, int set);
std::int32_t CountSelection(int set);

}  // namespace kv
