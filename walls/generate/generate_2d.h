#pragma once
// The 2D generation (mode 1135): the building model of a zone's construction layer turned into a
// plain plan on four targets: plan lines ("PL2"), opening symbols ("PLA"), hatch and fill areas
// ("PLH") and wall layer lines ("PLS"). The targets are the zone's layers of those kinds, or four
// layers or layer files named by the user (the name and the digit of each target).
//
// A run works on four layer records outside the layer list and hands their entities over at its
// end, so that a run is one undo step (label 2909) that journals only the targets' old entities
// going and the new ones arriving; the construction layer is left as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "walls/generate/generation_settings.h"

namespace kv {

inline constexpr std::int16_t kGenerate2DLabel = Msg(2909);
inline constexpr std::int16_t kTargetDigits = Msg(6237);
inline constexpr std::int16_t kGenerationTable = Msg(6248);
inline constexpr int kDatabasePathSlot = 18;
inline constexpr int kGenerationTargets = 4;
// A named target's stem: one character less than a layer name, so that every target keeps its digit.
inline constexpr int kTargetStemMax = 7;

// The name of target 1..4: the stem (cut to 7 characters) and character n of message 6237.
std::string TargetName2D(std::string_view name, int n);
// One generation from the zone of the source layer (see above). Nothing when the layer has no zone
// or the zone no "CON" layer; the drawing is repainted either way.
void Generate2DLayers(TEntityAddress source, std::string_view name, const TGenerate2DSettings& settings);

// Gives the entity the integer attribute "FILLCOLR" (a colour outside 1..240 becomes 1); true when
// the attribute was added, false when it was there already (its value set) or cannot be added.
bool SetFillColour(TEntityRecord& entity, std::int16_t colour);
// Attaches every family of the named pattern of the hatch pattern file to the entity (stored on it,
// no lines made); false when the pattern is not found.
bool HatchWithPattern(TEntityRecord& entity, std::string_view pattern, float angle, float spacing);
// The value of a column of the record with the key in the table (a text-link query), at most 80
// characters; empty when it has none.
std::string ReadTableValue(std::string_view table, std::string_view key, std::int16_t columnMessage);
// Lets the user pick a record of the generation table (path slot 18 and message 6248) and loads
// the settings and the target name from its columns. False, nothing changed, when none is picked.
// A target name that is not a plain file name is refused with message 6260 and left as it was.
bool ReadGenerationSettingsFromTable(TGenerate2DSettings& settings, std::string& targetName);

// Called by RegisterWallModes.
void RegisterGenerate2DMode();

}  // namespace kv
