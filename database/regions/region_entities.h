#pragma once
// The few entity chores shared by the cuts, sections, clipping and room volumes: whether a layer
// is shown, where results go, and taking a working or result entity out of the drawing again.
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

// The layer's on/off flag; false when the layer cannot be read.
bool IsLayerOn(TEntityAddress layer);
// The address when it names a readable slot, else the current layer.
TEntityAddress ValidLayerOrCurrent(TEntityAddress layer);
// When the record has an address that can still be read: erases it from the screen when asked,
// deletes it and sets the record's address to none. Every temporary entity of a failed run goes
// this way, so that none stays behind on the user's layers.
void EraseAndDeleteEntity(TEntityRecord& record, bool erase);
// The record moves to the layer (the current layer when none is given) and is stored; it is drawn
// when that layer is on. False when it cannot be stored.
bool PlaceOnLayer(TEntityRecord& record, TEntityAddress layer);
// UpdateEntity with the record's place in its layer's chain taken from the store first: a record
// read before entities were added or deleted beside it would otherwise write its old neighbours
// back and cut the layer's chain.
bool UpdateEntityInPlace(TEntityRecord& record);
// A new, empty closed polyline in the current layer with the current style; false when it cannot
// be added.
bool AddClosedPolyline(TEntityRecord& polyline);
// Draws the record when its layer is on.
void DrawWhenLayerOn(const TEntityRecord& record);

}  // namespace kv
