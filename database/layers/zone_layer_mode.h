#pragma once
// The zone command (mode 1134): a zone chosen from the menu of the drawing's zones or typed, and,
// when the caller asks for it, the zone's layer of a kind created with a working base and top the
// user confirms or changes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/constants.h"

namespace kv {

inline constexpr std::int16_t kZoneLayerMode = 1134;
inline constexpr std::int16_t kBadZoneNameMessage = Msg(4965);
// The storey a new zone is offered when the working heights enclose none (a drawing kept flat for
// 2D work): a zone without height would give walls without height.
inline constexpr float kDefaultStoreyHeight = 2.80f * UnitsPerMetre;

// How the zone command ended, in resultKind.
inline constexpr std::uint8_t kZoneChosen = 0;  // a zone was chosen or created
inline constexpr std::uint8_t kZoneKeyEnded = 2;

// Mode 1134's block, owned by the caller.
struct TZoneLayerRequest {
  std::uint8_t resultKind = 0;  // out
  std::int16_t key = 0;         // out: the key handed back
  TShortString zone;            // out: the zone as typed or listed
  std::uint8_t create = 0;      // in: a zone that does not exist is created
  char kind[3] = {};            // in: the layer kind a created zone gets
};

// Mode 1134 with the block; its zone name, create flag and kind cleared (the caller sets the last
// two afterwards).
void RequestZoneLayerMode(TZoneLayerRequest& block, std::int16_t& result);

// A typed zone name: 1 to 4 characters, none of them (in the ANSI code page) a control character,
// a blank, one of " + , . / : ; < = > [ \ ] | or a German umlaut.
bool IsValidZoneName(std::string_view text);

// Mode 1134 as the engine calls it.
TModeEntry ZoneLayerModeEntry();

}  // namespace kv
