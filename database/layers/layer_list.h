#pragma once
// The layer list as a whole: switching layers on and off, removing and reordering layers with
// the references the drawing keeps to them, copying a layer's settings, and the output layer.
//
// The settings name layers in three ways that follow every change of the list: the current layer
// and the output layer by address, and the ten layer slots by their 1-based list position (0 an
// empty slot). The named views keep layer sets and a current layer by address.
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The info-line texts after a layer's name when it is switched on or off, and when the output
// layer is given up.
inline constexpr std::int16_t kLayerOnMessage = Msg(298);
inline constexpr std::int16_t kLayerOffMessage = Msg(299);
inline constexpr std::int16_t kOutputLayerOffMessage = Msg(1234);

// The layer's 1-based position in the list; 0 when it is not in the list.
int LayerListPosition(TEntityAddress layer);
// The address of the layer at a 1-based position; nil when there is none.
TEntityAddress LayerAtListPosition(int position);

// On: a hidden layer becomes visible and is written; with the message its name and message 298
// go to the info line, with redraw its entities are drawn. Off: the same with message 299, the
// entities erased. Nothing when the layer is already so.
void SwitchLayer(TLayerRecord& layer, bool on, bool showMessage, bool redraw);
// Mode 0 erases, 1 draws every entity of the layer; the break code of the walk.
int RedrawLayer(const TLayerRecord& layer, int mode);
// Every entity of an editable layer deleted, and the layer read again.
void DeleteLayerEntities(TLayerRecord& layer);
// Grid origin, spacings, snap, the reserved fields and the colour of the source layer; nothing
// when the source cannot be read. The destination is not written.
void CopyLayerProperties(TLayerRecord& destination, TEntityAddress source);

// num := 1, 2, 3, ... along the list, each layer written.
void RenumberLayers();
// Takes the layer out of the list: its neighbours (or the list's ends) are joined and written,
// the count decremented. The layer's own links stay as they were.
void UnlinkLayer(const TLayerRecord& layer);
// Puts the layer into the list directly after (or before) the anchor; with no readable anchor at
// the head (after) or the tail (before). The layer, its neighbours (or the list's ends) are
// written and the count incremented.
void LinkLayer(TLayerRecord& layer, TEntityAddress anchor, bool after);

// Removes a layer of the list with every entity on it, a locked layer's too. The current layer
// moves first to the next layer (the previous at the end), an output layer that is removed
// becomes the current layer, the layer slots and the named views follow (FixLayerReferences-
// AfterRemove). False, nothing changed, for the only layer, a layer that is not in the list, or
// one whose entities cannot all be deleted.
bool RemoveLayer(TEntityAddress layer);
// The slots that named the removed position name the current layer's, those above it one less;
// every named view loses the layer from its layer set and, when it was its current layer, takes
// the current layer instead.
void FixLayerReferencesAfterRemove(int removedPosition, TEntityAddress removed);
// Moves layer a directly before layer b; every layer slot goes on naming the layer it named. False
// when either is not in the list or they are the same.
bool MoveLayerBefore(TEntityAddress a, TEntityAddress b);

// With the output layer in use: its display name, and whether it is visible (false when it cannot
// be read). Not in use: true.
bool GetOutputLayerSetting(TShortString& name);
// On: a hidden output layer is switched on and written, its display name and message 298 shown
// and, with the redraw switch on, its entities drawn. Off: the output layer is no longer used
// (message 1234).
void SwitchOnOutputLayer(bool on);

}  // namespace kv
