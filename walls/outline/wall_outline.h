#pragma once
// A wall's full plan outline: its two sides broken and capped at openings and junctions, each
// opening's plan symbol or generic lines, the inner layer lines and the number label, given one
// record at a time (a line, an arc, a circle, a text, a symbol insert or a polygon) with its segment
// class in user0. The consumer draws, snaps to, measures or stores each one; the drawing is never
// changed. Start with BeginWallOutline (box_outline.h), change the switches, then call Next until it
// answers false.
//
// The walk reads the wall's item chain one item at a time and relies on it being ordered along the
// wall; a chain that is damaged (unreadable, or running round a cycle) ends the walk as its end does.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "display/generators/wall_generators.h"
#include "walls/outline/box_outline.h"
#include "walls/outline/outline_state.h"

namespace kv {

// Starts the full outline on the one opening alone: its symbol or generic lines and its reveals,
// no wall sides.
void BeginOpeningOutline(const TEntityRecord& wall, TWallOutlineState& state, TEntityAddress opening);
// The next record of the walk, flat at the wall's base; false at the end. mergeTJoins 1 keeps a
// through wall's side open where a wall of its colour meets it (snapping wants the corners), 0 lets
// the line run on (display, 2D generation).
bool NextWallOutlineSegment(const TEntityRecord& wall, TWallOutlineState& state, TEntityRecord& record,
                            std::uint8_t mergeTJoins);
// Whether the plan cut passes through the opening (always, when the state does not test it).
bool IsCutByPlanSection(const TEntityRecord& wall, const TWallAxis& opening, const TWallOutlineState& state);
// Lays the record on the plane z = base: a symbol insert is lifted so that its lowest point sits on
// it, anything else is pressed flat.
void FlattenToWallBase(TEntityRecord& record, float base);

// The display's wall switches (view state word): bit 1 alone the library symbols and full profiles,
// bit 2 alone the marked profile lines, bit 3 the wall layers (run EnableWallLayers after).
inline constexpr std::uint16_t kWallFlagSymbols = 2;
inline constexpr std::uint16_t kWallFlagMarkedProfile = 4;
inline constexpr std::uint16_t kWallFlagLayers = kWallFlagWallLayers;
void SetOutlineSwitchesFromWallFlags(TWallOutlineState& state, std::uint16_t wallFlags);

}  // namespace kv
