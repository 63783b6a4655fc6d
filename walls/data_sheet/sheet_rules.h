#pragma once
// The element data sheet's field kinds (which characters an item takes, its hint) and the item
// rules that recompute dependent items while the user edits: the catalogue link, the computed
// texts of rooms, the sum of a slab's base and height and a wall's ExCenter following its
// thickness.
#include <cstdint>
#include <string>

#include "walls/data_sheet/data_sheet.h"

namespace kv {

// Rule numbers of TDataSheetItem::Rule.
inline constexpr std::int16_t kRuleLink = 1;
inline constexpr std::int16_t kRuleText2 = 2;
inline constexpr std::int16_t kRuleText3 = 3;
inline constexpr std::int16_t kRuleGroupText2 = 4;
inline constexpr std::int16_t kRuleGroupText3 = 5;
inline constexpr std::int16_t kRuleSum = 6;
inline constexpr std::int16_t kRuleThickness = 7;

// Field kinds of TFieldFormat::Kind.
inline constexpr std::int16_t kFieldText = 0;
inline constexpr std::int16_t kFieldNumber = 1;
inline constexpr std::int16_t kFieldLength = 2;
inline constexpr std::int16_t kFieldLink = 3;
inline constexpr std::int16_t kFieldCompare = 4;
inline constexpr std::int16_t kFieldEqual = 5;
inline constexpr std::int16_t kFieldComputedText = 6;

// Shown instead of a cleared link in the entity sheet.
inline constexpr std::int16_t kNoLinkMessage = 3110;
// A link's table named as anything but a plain file name.
inline constexpr std::int16_t kTableNameRefusedMessage = 6534;

// The characters a field of the kind takes (message texts joined) and its hint; empty for none.
std::string FieldAllowedChars(std::int16_t kind);
std::string FieldHintMessage(std::int16_t kind);

// Runs item n's rule for the key: 0 the item was left, 8 choose a catalogue record, 315 or 339 clear
// the link (315 also resets a computed text), 316 the default computed text.
void ApplyItemRule(TDataSheet& sheet, int n, std::int16_t key);

// A table name a drawing gives is taken only as a plain file name: no folder, no drive, no "..".
bool IsPlainTableName(const std::string& name);

}  // namespace kv
