#pragma once
// Auxiliary lines (mode 598, F5 of the geometry menu): construction lines (type 31) parallel to a
// picked line at a distance or through given points (turned by 90 degrees in the view on F2),
// through two points, or along a picked line. They go onto the auxiliary-line layer the user chose
// (F10), or onto the current layer while none is chosen; Shift+F8 deletes them again.
//
// The auxiliary-line layer is kept for the program's run and checked against the layer list
// before every use: a layer deleted meanwhile is forgotten, and the lines go to the current layer.
// The layer chooser is called with a name proposal of its own; the proposal and flag it found in
// the settings are put back when the command ends. Every line made and every deletion is one undo
// step.
#include <cstdint>
#include <type_traits>

#include "database/layers/layer_select_modes.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kAuxiliaryLineMode = 598;
// The command's key label in the geometry menu and the label of its undo steps.
inline constexpr std::int16_t kAuxiliaryLineLabel = Msg(4251);
inline constexpr std::int16_t kDeleteAuxLinesLabel = Msg(6079);

// The auxiliary-line layer of the run; nil when none is chosen.
TEntityAddress& AuxiliaryLineLayer();
// Forgets the layer when it is no longer in the layer list; otherwise makes it visible.
void CheckAuxLayer();
// A line of type 31 from a to b on the auxiliary-line layer (the current one when none is
// chosen), drawn and journalled; false, told, when the layer refuses it.
bool AddAuxLine(const TVec3& a, const TVec3& b);
// Every auxiliary line of the editable layers (the all-layers switch on), else of the
// auxiliary-line layer or the current one, journalled, erased and deleted.
void DeleteAuxLines();
// The line under the point: a line (only in the plan view) or an auxiliary line of the commands'
// layers, else the nearest straight segment drawn there by any other entity. False when none.
bool PickLineForAux(const TVec3& point, TVec3& a, TVec3& b);

struct TAuxiliaryLineState {
  std::int16_t step;  // 0 leave, 1 menu, 2 through points, 3 second point, 4 and 7 global, 5 layer, 6 distance
  TVec3 a;
  TVec3 b;
  TVec3 offset;
  std::uint8_t coordinates;  // points through the coordinate-system input, used as they are
  std::int16_t way;          // 1 parallel, 2 through two points, 3 along a picked line
  float distance;            // 0: through points
  std::uint8_t chooserSaved;
  std::uint8_t savedChooserFlag;
  char savedChooserName[8];
  std::int16_t key;
  TPointRequest request;
  TLayerRequest layerBlock;
  TLengthRequest lengthBlock;
};
static_assert(std::is_trivially_destructible_v<TAuxiliaryLineState>);

void RegisterAuxiliaryLineMode();

}  // namespace kv
