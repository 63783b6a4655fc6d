#pragma once
// Placing symbols and maintaining the inserts and definitions of a drawing: the insertion
// parameters kept with the drawing, one symbol placed (as an insert or exploded into its members),
// inserts renamed to another definition, and definitions no insert uses purged.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The insertion parameters, the last symbol name and the switches of the symbols menu: settings
// blob 50, version 1, kept with the drawing.
inline constexpr int kSymbolInsertSettingsBlob = 50;
inline constexpr std::uint8_t kSymbolInsertSettingsVersion = 1;
inline constexpr float kSymbolScaleMin = 0.01f;
inline constexpr float kSymbolScaleMax = 9999.0f;

struct TSymbolInsertSettings {
  float xScale = 1, yScale = 1, zScale = 1;
  float lineTypeScale = 1;
  float angle = 0;   // radians
  float height = 0;  // z of the insertion point
  bool angleByPointing = false;
  bool explode = false;
  bool translateColours = false;
  bool collectSelections = false;
  bool saveIntoListFolder = false;
  TShortString lastName;  // at most 8 characters
};
TSymbolInsertSettings SymbolInsertSettings();
bool SetSymbolInsertSettings(const TSymbolInsertSettings& settings);

// A scale kept within 0.01 .. 9999 (a value that is no number becomes 1).
float ClampSymbolScale(float v);

// The placement matrix: minus the base point, the three scales, the turn about z, then the point
// with the insertion height as its z.
TMat4 SymbolPlacementMatrix(const TVec3& base, float angle, const TVec3& point, const TSymbolInsertSettings& s);

inline constexpr std::int16_t kInsertDone = 0;
inline constexpr std::int16_t kInsertNotInPlan = Msg(1621);
// Places one symbol on the current layer, as one insert or, exploded, as a copy of each member,
// transformed, the last closing one group. All or nothing: when a member does not copy (a full
// store) the copies made so far are deleted again and the store's error answers. 0 or the number
// of the message shown.
std::int16_t InsertSymbol(const TSymbolDefRecord& def, bool explode, const TVec3& base, float angle,
                          const TVec3& point);

// The insert journalled, erased, renamed (63 characters), written back so that it refers to the
// definition of that name, and drawn.
bool RenameInsert(TEntityRecord& insert, std::string_view name);
// Every insert of the filter named `old` (with all: every insert not already named `name`) gets
// the new name. The number renamed.
std::int32_t ReplaceInserts(TEntityFilter& filter, std::string_view old, std::string_view name, bool all);

}  // namespace kv
