#pragma once
// The wall edit menu (mode 1111) and the modes it starts: corner join (1112), tee join (1113),
// crossing two walls (1114), cutting a piece out of a wall (1115), merging two walls (1116) and
// three walls at one corner (1143); beside them it sets a wall's reference side and its
// eccentricity, switches the junction colour and calls the junction repair (1117), the roof cuts
// (1118) and the trim at a line (1145). While the menu is up the building-mode switch stays put.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kWallEditMenuMode = 1111;
inline constexpr std::int16_t kWallCornerJoinMode = 1112;
inline constexpr std::int16_t kWallTeeJoinMode = 1113;
inline constexpr std::int16_t kWallCrossMode = 1114;
inline constexpr std::int16_t kWallCutPieceMode = 1115;
inline constexpr std::int16_t kWallMergeMode = 1116;
inline constexpr std::int16_t kWallDoubleJoinMode = 1143;

inline constexpr std::int16_t kNoWallThere = Msg(2310);
inline constexpr std::int16_t kWallsParallel = Msg(6583);
inline constexpr std::int16_t kReferenceSideLabel = Msg(3082);
inline constexpr std::int16_t kEccentricityLabel = Msg(4875);
inline constexpr std::int16_t kCutPieceLabel = Msg(3080);
inline constexpr std::int16_t kMergeLabel = Msg(3571);
inline constexpr std::int16_t kCrossLabel = Msg(3911);
inline constexpr std::int16_t kCornerJoinLabel = Msg(3667);
inline constexpr std::int16_t kTeeJoinLabel = Msg(3666);

// Called by RegisterWallModes.
void RegisterWallEditModes();

}  // namespace kv
