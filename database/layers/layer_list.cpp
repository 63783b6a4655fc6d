/*
 * Keeps the drawing's doubly linked list of layers and what refers to it: the head, tail and count
 * in the drawing state, the current and output layers, the numbered layer slots and the layer sets
 * of named views. Records are handled as copies that are read by address, changed and written
 * back, so a copy goes stale once another function writes the same layer. Slots hold 1-based list
 * positions rather than addresses, so removing or moving a layer shifts their meaning; RemoveLayer
 * and MoveLayerBefore relink first, then renumber, then mend the slots.
 */
#include "database/layers/layer_list.h"

#include <vector>

#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_names.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// The layer's 8-character name without trailing blanks, then the message, on the info line.
void ShowLayerSwitched(const TLayerRecord& layer, std::int16_t message) {
  TShortString text;
  AppendFixedText(text, kShortStringMax, layer.name, kLayerNameSize);
  AppendMessageText(text, kShortStringMax, message);
  ShowInfoText(text.View());
}

// Index i of the result holds the layer at list position i + 1.
std::vector<TEntityAddress> ListOrder() {
  std::vector<TEntityAddress> order;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    order.push_back(at);
    return true;
  });
  return order;
}

// The layer after the one that goes (the one before it at the end of the list) becomes current.
// An editable one is made current as usual; a locked one is named current all the same, since
// nothing else may keep naming a layer that is freed.
void MoveCurrentLayerOff(const TLayerRecord& leaving) {
  // One of the two neighbours exists, since RemoveLayer refuses the only layer of the list.
  const TEntityAddress target = IsNilAddress(leaving.next) ? leaving.prev : leaving.next;
  TLayerRecord layer;
  if (!ReadLayer(target, layer)) return;
  // The settings are checked again even after a reported success; if they still name the leaving
  // layer, the direct assignment below takes over.
  if (IsLayerEditable(layer) && MakeLayerCurrent(target, true) &&
      !SameAddress(DrawingSettings().CurrentLayer(), leaving.addr)) {
    return;
  }
  DrawingSettings().SetCurrentLayer(target);
  LayerStatusPort().ShowLayerStatus(layer);
  LayerStatusPort().UpdateSwitchesBar();
}

}  // namespace

// Counts from 1; 0 means that the address is not in the list, which callers use as a membership
// test. Returning false from the callback ends the walk.
int LayerListPosition(TEntityAddress address) {
  int position = 0;
  int found = 0;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    ++position;
    if (!SameAddress(at, address)) return true;
    found = position;
    return false;
  });
  return found;
}

// The inverse of LayerListPosition; a position below 1 or past the end matches no layer and gives
// the nil address.
TEntityAddress LayerAtListPosition(int position) {
  TEntityAddress found = NilAddress();
  int n = 0;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    if (++n != position) return true;
    found = at;
    return false;
  });
  return found;
}

void SwitchLayer(TLayerRecord& layer, bool on, bool showMessage, bool redraw) {
  // A layer already in the wanted state costs no write, message or redraw.
  if (on == layer.Visible) return;
  layer.Visible = on;
  // The caller's record is written as it stands, so it should be freshly read, or newer stored
  // values are lost.
  WriteLayer(layer);
  if (showMessage) ShowLayerSwitched(layer, on ? kLayerOnMessage : kLayerOffMessage);
  if (redraw) RedrawLayer(layer, on ? 1 : 0);
}

int RedrawLayer(const TLayerRecord& layer, int mode) { return LayerDisplayPort().DrawLayerEntities(layer.addr, mode); }

void DeleteLayerEntities(TLayerRecord& layer) {
  if (!IsLayerEditable(layer)) return;
  DeleteAllLayerEntities(layer.addr);
  // The deletion works on the stored record through its address. Without this read the caller's
  // copy would keep the old entity chain, and a later write would bring it back.
  ReadLayer(layer.addr, layer);
}

// Changes only the caller's record and stores nothing. Name, links, entities, lock and visibility
// stay those of the destination.
void CopyLayerProperties(TLayerRecord& destination, TEntityAddress source) {
  TLayerRecord from;
  if (!ReadLayer(source, from)) return;
  destination.gridorg = from.gridorg;
  destination.showdivs = from.showdivs;
  destination.shw1divs = from.shw1divs;
  destination.snapdivs = from.snapdivs;
  destination.snapgrid = from.snapgrid;
  destination.showdivsOn = from.showdivsOn;
  destination.shw1divsOn = from.shw1divsOn;
  destination.angleSteps = from.angleSteps;
  destination.gridRotation = from.gridRotation;
  destination.color = from.color;
}

void RenumberLayers() {
  std::int16_t num = 0;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    // The walk hands out a const record, so the number goes into a copy; its links are unchanged,
    // and the walk is not disturbed.
    TLayerRecord renumbered = layer;
    renumbered.num = ++num;
    WriteLayer(renumbered);
    return true;
  });
}

// Trusts the links in the record passed in, so that must be current. The layer's own links and its
// storage are left alone: MoveLayerBefore links the record in again, while RemoveLayer clears and
// frees it.
void UnlinkLayer(const TLayerRecord& layer) {
  TDrawingState& state = DrawingState();
  TLayerRecord neighbour;
  // A nil link means that the layer is an end of the list, and the drawing state takes the place
  // of the neighbour.
  if (IsNilAddress(layer.prev)) {
    state.firstLayer = layer.next;
  } else if (ReadLayer(layer.prev, neighbour)) {
    neighbour.next = layer.next;
    WriteLayer(neighbour);
  }
  if (IsNilAddress(layer.next)) {
    state.lastLayer = layer.prev;
  } else if (ReadLayer(layer.next, neighbour)) {
    neighbour.prev = layer.prev;
    WriteLayer(neighbour);
  }
  --state.layerCount;
}

// Without a readable anchor, "after" puts the layer at the front of the list and "before" at its
// end.
void LinkLayer(TLayerRecord& layer, TEntityAddress anchor, bool after) {
  TDrawingState& state = DrawingState();
  TLayerRecord a, neighbour;
  if (!IsNilAddress(anchor) && ReadLayer(anchor, a)) {
    if (after) {
      layer.prev = a.addr;
      layer.next = a.next;
      a.next = layer.addr;
    } else {
      layer.next = a.addr;
      layer.prev = a.prev;
      a.prev = layer.addr;
    }
    WriteLayer(a);
  } else if (after) {
    layer.prev = NilAddress();
    layer.next = state.firstLayer;
  } else {
    layer.next = NilAddress();
    layer.prev = state.lastLayer;
  }
  if (IsNilAddress(layer.prev)) {
    // The anchor already got its new link above, so only the neighbour on the other side is
    // written here. Putting X after A in A, B sets A.next with the anchor and B.prev in the second
    // half.
    state.firstLayer = layer.addr;
  } else if (!SameAddress(layer.prev, anchor) && ReadLayer(layer.prev, neighbour)) {
    neighbour.next = layer.addr;
    WriteLayer(neighbour);
  }
  if (IsNilAddress(layer.next)) {
    state.lastLayer = layer.addr;
  } else if (!SameAddress(layer.next, anchor) && ReadLayer(layer.next, neighbour)) {
    neighbour.prev = layer.addr;
    WriteLayer(neighbour);
  }
  WriteLayer(layer);
  ++state.layerCount;
}

bool RemoveLayer(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return false;
  // Taken while the layer is still linked; the slots are mended from this old position at the end.
  const int position = LayerListPosition(address);
  // Refuses a layer that is not in the list, and the last one left, so a drawing is never without
  // a layer.
  if (position == 0 || (IsNilAddress(layer.next) && IsNilAddress(layer.prev))) return false;

  TDrawingSettings& settings = DrawingSettings();
  if (SameAddress(settings.CurrentLayer(), address)) MoveCurrentLayerOff(layer);
  // Comes after the current layer has moved off, or the output layer would be handed the very
  // address that is going.
  if (SameAddress(settings.OutputLayer(), address)) settings.SetOutputLayer(settings.CurrentLayer());

  // A locked layer's lock would keep its entities: they would stay linked to a freed record.
  const bool locked = layer.owneratr;
  if (locked) {
    layer.owneratr = false;
    // The deletion gets only the address and goes by the stored record, so the lifted lock has to
    // be written first.
    WriteLayer(layer);
  }
  DeleteAllLayerEntities(address);
  ReadLayer(address, layer);
  // Entities that survived the deletion still belong to this layer, so it stays in the list and
  // gets its lock back.
  if (!IsNilAddress(layer.first)) {
    layer.owneratr = locked;
    WriteLayer(layer);
    return false;
  }

  UnlinkLayer(layer);
  layer.next = NilAddress();
  layer.prev = NilAddress();
  WriteLayer(layer);
  FreeLayerRecord(layer);
  RenumberLayers();
  FixLayerReferencesAfterRemove(position, address);
  return true;
}

// Expects the layer to be unlinked already. With position 3 removed, slots 2, 3 and 5 become 2,
// the current layer's position and 4.
void FixLayerReferencesAfterRemove(int removedPosition, TEntityAddress removed) {
  TDrawingSettings& settings = DrawingSettings();
  const TEntityAddress current = settings.CurrentLayer();
  // Found in the shortened list, so it is already in the new numbering and must not be shifted
  // again.
  const auto currentPosition = static_cast<std::int16_t>(LayerListPosition(current));
  for (int n = 1; n <= kLayerSlotCount; ++n) {
    const std::int16_t p = settings.LayerSlot(n);
    if (p == removedPosition) {
      settings.SetLayerSlot(n, currentPosition);
    } else if (p > removedPosition) {
      settings.SetLayerSlot(n, static_cast<std::int16_t>(p - 1));
    }
  }
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = ViewState().NamedViewFirst();
  // The limit ends the walk even if the chain of views loops back on itself.
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TViewRecord view;
    InitViewRecord(view);
    if (!ReadView(view, at)) return;
    RemoveLayerFromSet(view.layerHead, view.layerTail, removed);
    if (SameAddress(view.currentLayer, removed)) view.currentLayer = current;
    WriteView(view);
    at = view.next;
  }
}

bool MoveLayerBefore(TEntityAddress a, TEntityAddress b) {
  if (SameAddress(a, b)) return false;
  // The slots still speak of this order, so it has to be captured before the list is relinked.
  const std::vector<TEntityAddress> before = ListOrder();
  TLayerRecord layer;
  if (LayerListPosition(a) == 0 || LayerListPosition(b) == 0 || !ReadLayer(a, layer)) return false;
  UnlinkLayer(layer);
  // LinkLayer reads b afresh, so it sees the link that unlinking a may just have changed in it.
  LinkLayer(layer, b, false);
  RenumberLayers();
  // Each slot follows the layer it named. (Shifting the numbers by the two positions alone would
  // hand b's slot to a when a moves down, and give a one place too few when it moves up.)
  const std::vector<TEntityAddress> after = ListOrder();
  TDrawingSettings& settings = DrawingSettings();
  for (int n = 1; n <= kLayerSlotCount; ++n) {
    const std::int16_t p = settings.LayerSlot(n);
    // A slot that names no position in the old list keeps its value.
    if (p < 1 || p > static_cast<int>(before.size())) continue;
    for (std::size_t i = 0; i < after.size(); ++i) {
      // Moving A before D in A, B, C, D gives B, C, A, D: a slot of 1 becomes 3, 2 becomes 1, and
      // 4 stays 4.
      if (SameAddress(after[i], before[static_cast<std::size_t>(p - 1)])) {
        settings.SetLayerSlot(n, static_cast<std::int16_t>(i + 1));
        break;
      }
    }
  }
  return true;
}

// True with the name untouched while no output layer is in use. A hidden output layer still fills
// in the name but gives false; an unreadable one gives false and no name.
bool GetOutputLayerSetting(TShortString& name) {
  const TDrawingSettings& settings = DrawingSettings();
  if (!settings.OutputLayerOn()) return true;
  TLayerRecord layer;
  if (!ReadLayer(settings.OutputLayer(), layer)) return false;
  GetLayerDisplayName(layer, name);
  return layer.Visible;
}

void SwitchOnOutputLayer(bool on) {
  if (!on) {
    DrawingSettings().SetOutputLayerOn(false);
    ShowInfoMessage(kOutputLayerOffMessage);
    return;
  }
  TLayerRecord layer;
  // A layer that cannot be read or already shows needs no write, message or redraw.
  if (!ReadLayer(DrawingSettings().OutputLayer(), layer) || layer.Visible) return;
  layer.Visible = true;
  WriteLayer(layer);
  TShortString text;
  GetLayerDisplayName(layer, text);
  AppendMessageText(text, kShortStringMax, kLayerOnMessage);
  ShowInfoText(text.View());
  // The new visibility is stored either way; only the drawing depends on the display's redraw
  // switch.
  if (LayerDisplayPort().RedrawSwitch()) RedrawLayer(layer, 1);
}

}  // namespace kv
