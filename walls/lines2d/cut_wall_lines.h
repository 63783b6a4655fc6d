#pragma once
// Openings in 2D walls: a 2D wall is a pair of parallel lines (type 1), drawn by the line drawing
// in its double-line mode. Mode 391 finds the two lines between which two picked points lie, breaks
// them at the opening and closes the wall ends with two cross lines; the cut command (392) and the
// 2D windows and doors call it with their points.
//
// The lines are looked for on the wall layer while the drawing uses one (the output layer of the
// drawing settings), else on the current layer.
#include <cstdint>
#include <string_view>

#include "database/layers/layer_select_modes.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kCutWallLinesMode = 391;

// A line whose attribute word is this (the emphasised line of a double line) lends its style to the
// cross lines of a cut.
inline constexpr std::int16_t kWallStyleAttribute = 100;
// Lines picked within this angle of the picked segment's direction, either way, count as parallel.
inline constexpr double kWallLineAngle = 60.0;
// Farther than this many wall widths from the first point, the lines are taken only when the user
// confirms (callers that ask for it).
inline constexpr double kFarApartWidths = 1.5;

// The outputs of a cut, in the order the callers read them: the wall lines near and far of the
// side point (shortened, or whole when the cut keeps them), their far pieces, and the cross lines
// at the first and at the second point.
enum TWallCutOutput : int {
  kCutNearLine = 0,
  kCutFarLine = 1,
  kCutNearPiece = 2,
  kCutFarPiece = 3,
  kCutFirstCross = 4,
  kCutSecondCross = 5,
};

// Not in use: true. In use: the wall layer's display name, and whether it is switched on (false
// also when it cannot be read).
bool WallLayerUsable(TShortString& name);
// Yes: a wall layer that is off is switched on, written and drawn (message 298). No: the wall
// layer is no longer used (message 1234).
void SwitchOnWallLayer(bool yes);

// The wall layer's key (F6) of the cut and of the 2D windows and doors: flips the use of the wall
// layer. Turned off: message 1234. Turned on: its name is shown (message 1349; the current
// layer's when the wall layer is switched off), an unreadable one becomes the current layer; true,
// the layer is to be chosen now (mode 521 with message 1233).
bool FlipWallLayer();
// The answer of that choice taken: true when it is to be asked again (the chosen layer is switched
// off; the current layer stands meanwhile, message 1252).
bool TakeChosenWallLayer(const TLayerRequest& block);
// A wall layer that is switched off: messages 1647, its name and 1648, prompt 1649 and the yes/no
// input whose answer goes to SwitchOnWallLayer.
void AskSwitchOnWallLayer(std::string_view name, TYesNoRequest& block, std::int16_t& result);

// The building mode (the TRV button) and the switches bar's lock, held off while a command closes a
// gap in a double line (mode 584) and given back however that ends.
struct TBuildingModeHold {
  std::uint8_t held;
  std::uint8_t trv;
  std::uint8_t lock;
};
void HoldBuildingMode(TBuildingModeHold& hold);
void GiveBackBuildingMode(TBuildingModeHold& hold);

// The line of the searched layer nearest the first point that a cut between the two points may
// take: within kWallLineAngle of their direction (either way) and with both points' projections
// inside it. The excluded line is skipped. Nil when there is none.
TEntityAddress FindParallelWallLine(const TVec3& first, const TVec3& second, TEntityAddress excluded);

// Requests mode 391 with the caller's buffers, which must outlive it (the caller's frame).
void RequestCutWallLines(float (&first)[3], float (&second)[3], float (&side)[3], float (&farFirst)[3],
                         float (&farSecond)[3], std::uint8_t& pending, std::uint8_t confirm, std::uint8_t& done,
                         TEntityAddress (&outputs)[6], TMode391Request& block, std::int16_t& result);

void RegisterCutWallLinesMode();

}  // namespace kv
