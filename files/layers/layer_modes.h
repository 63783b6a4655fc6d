#pragma once
// The everyday layer commands of the layer menu: switching layers on and off (mode 522), creating
// layers (523), the current layer's colour (524), renaming (525), choosing the current layer (526)
// and emptying a layer (527), with the steps they share.
//
// Every change of a layer's visible flag is told to the automation client (121 now on, 122 now
// off) while the automation server has objects. Whether the entities of a layer switched on or off
// are drawn or erased at once is the drawing's layer redraw switch (TViewState::LayerRedraw).
#include <cstdint>

#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kLayerOnOffMode = 522;
inline constexpr std::int16_t kCreateLayersMode = 523;
inline constexpr std::int16_t kLayerColourMode = 524;
inline constexpr std::int16_t kRenameLayerMode = 525;
inline constexpr std::int16_t kCurrentLayerMode = 526;
inline constexpr std::int16_t kEmptyLayerMode = 527;

// The automation events of a layer's visible flag.
inline constexpr std::int16_t kLayerOnEvent = 121;
inline constexpr std::int16_t kLayerOffEvent = 122;

inline constexpr std::int16_t kOnlyVisibleLayerMessage = Msg(297);
inline constexpr std::int16_t kLayerLimitMessage = Msg(653);
inline constexpr std::int16_t kLayerLimitEndMessage = Msg(6276);
inline constexpr std::int16_t kLayersMadeMessage = Msg(1294);
inline constexpr std::int16_t kBadLayerNameMessage = Msg(1179);
inline constexpr std::int16_t kLayerNameTakenMessage = Msg(1178);
inline constexpr std::int16_t kBlankLayerNameMessage = Msg(1180);
inline constexpr std::int16_t kLayerEmptiedMessage = Msg(302);
// After the name of a layer that emptying leaves as it is: it is locked or another user owns it.
inline constexpr std::int16_t kLayerNotEmptiedMessage = Msg(2462);
// The label of the step that empties a layer.
inline constexpr std::int16_t kEmptyLayerLabel = Msg(3384);

// The event of the layer's visible flag to the automation client, while it has objects.
void NotifyLayerVisibility(const TLayerRecord& layer, bool on);
// The drawing's layer redraw switch.
bool LayerRedrawOn();

// Visible cleared and written; the info line shows the display name and message 299 (then message
// 1479 with announceCurrent); with the redraw switch on the entities are erased.
void SwitchLayerOff(TLayerRecord& layer, bool announceCurrent);
// A hidden layer made visible and written; with showMessage its display name and message 298 on
// the info line; event 121, and with the redraw switch on its entities drawn.
void SwitchLayerOn(TLayerRecord& layer, bool showMessage);
// From the layer after the current one on, wrapping from the end of the list to its start: the
// first visible layer becomes current (the grid erased first) unless it is the current layer.
// True when the current layer changed.
bool MakeNextVisibleLayerCurrent();
// Each layer's owned flag from the presence of its owner attribute, written back: after a
// drawing is opened or created.
void RefreshLayerOwnerFlags();

TModeEntry LayerOnOffModeEntry();
TModeEntry CreateLayersModeEntry();
TModeEntry LayerColourModeEntry();
TModeEntry RenameLayerModeEntry();
TModeEntry CurrentLayerModeEntry();
TModeEntry EmptyLayerModeEntry();

}  // namespace kv
