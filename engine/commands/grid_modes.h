#pragma once
// The grid command (mode 507) and the object-snap settings command (mode 515), with the texts they
// show. The grid command edits the current layer's grids on the function-key menu: the snap grid,
// the dots and the crosses (spacing, colour, on/off), the angle step count, the rotation and the
// origin; the snap command flips the snap kinds and switches of the drawing. Both write what they
// change at once and redraw what it affects. RegisterGridModes (engine/prompts/input_modes.h) registers
// them.
#include <cstdint>

namespace kv {

// Where the displayed grids' looks lie in the drawing settings (the repaint reads them there).
namespace grid_at {
inline constexpr int kDotColour = 60;      // i16, colour of grid 1
inline constexpr int kCrossColour = 62;    // i16, colour of grid 2
inline constexpr int kCrossHalfSize = 64;  // i16, the crosses' half arm in pixels
}  // namespace grid_at

// The snap command's switches that no stored record has a known place for: kept for the program's
// run. `attributeEntitiesDrawn` notes that the entities of attribute word 1 were drawn once.
struct TSnapSettingsValues {
  bool viewSwitch = false;      // Shift+F3
  bool settingsSwitch = false;  // Shift+F9
  bool attributeEntitiesDrawn = false;
};
TSnapSettingsValues& SnapSettingsValues();

// The command input line: message 1393, the snap grid's x " x " y, message 1394, grid 1's, message
// 1395, grid 2's, lengths in the drawing's units.
void ShowGridSpacings();
// The command input line: the snap kind's name (characters 7 to 14 of message `nameMessage`, without
// trailing blanks) in quotation marks, then message 1311 when bit `bit` of the kind set is on, 1312
// when it is off.
void ShowSnapKindState(int bit, std::int16_t nameMessage);

// The grid rotation offered for editing: a stored rotation (radians, read from the file unchecked)
// mirrored as 2 pi - a when `mirror`, then raised into [0, 2 pi) by quarter turns; one that is not
// finite reads as 0, and any size ends.
double GridRotationOffered(double stored, bool mirror);
// The rotation to store for an answer: mirrored back when `mirror`, brought into [0, 2 pi) and
// lowered by quarter turns while above a quarter turn, so it lies in [0, pi / 2].
double GridRotationStored(double answer, bool mirror);

}  // namespace kv
