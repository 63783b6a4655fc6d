/*
 * Asks for points, lengths and an outline, switches to a chosen zone's layers, and turns a typed
 * path into a stored polyline part. The typed path travels as a head and tail address: the outline
 * input fills the pair, and StoreTypedPart either hands it to the new part or frees it.
 * FinishNewPart expects an entity that is already in the store, because it updates the record and
 * reads it back by its address.
 */
#include "building/parts/part_steps.h"

#include "building/parts/component_data.h"
#include "building/rooms/room_labels.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/zone_layers.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {

// The result starts as kModeLeave and the request is cleared, so nothing from an earlier question
// survives into this one.
std::int16_t AskPartPoint(TPointRequest& request, std::int16_t prompt) {
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, request, result);
  return result;
}

std::int16_t AskPartLength(TLengthRequest& request, float* target, std::int16_t prompt, std::uint8_t option) {
  std::int16_t result = kModeLeave;
  request = TLengthRequest{};
  RequestGetLength(target, prompt, option, request, result);
  return result;
}

bool AskTypedOutline(std::uint8_t& restart, std::uint8_t& closed, TEntityAddress& head, TEntityAddress& tail,
                     TPointSequenceRequest& request, std::int16_t& result) {
  constexpr std::int16_t kOutlineMode = 18;
  // Checked before anything is written, so on false the flags, the request and the result keep the
  // caller's values.
  if (!IsModeAvailable(kOutlineMode)) {
    ReportUnknownMode(kOutlineMode);
    return false;
  }
  closed = 1;
  restart = 1;
  result = kModeLeave;
  request = TPointSequenceRequest{};
  RequestPointSequenceEx(Msg(1577), 1, 1, &restart, &closed, &head, &tail, kKeepDisplayMode, request, result);
  return true;
}

// Both addresses end up nil, so calling it again with the same pair frees nothing.
void FreeTypedPath(TEntityAddress& head, TEntityAddress& tail) {
  if (!IsNilAddress(head)) FreePathChain(DrawingStore(), head, tail);
  SetNilAddress(head);
  SetNilAddress(tail);
}

bool TakeChosenZone(const TZoneLayerRequest& zone, std::string_view kind, bool& chosen) {
  chosen = false;
  if (zone.resultKind != kZoneChosen) return false;
  if (!ActivateZoneConstructionLayer(zone.zone.View())) return true;
  SwitchZoneLayers(false);
  ActivateCurrentZoneLayer(kind);
  chosen = true;
  return true;
}

std::int16_t PointRequestKey(const TPointRequest& request) {
  return request.kind == kPointKeyEnded ? request.key : std::int16_t{0};
}

void FinishNewPart(TEntityRecord& part, std::int16_t kindMessage, TShortString& componentText) {
  // The number has to be there before the update so that the stored record carries it; reading the
  // record back lets the steps after it work on the part as stored.
  EnsureEntityNumber(part);
  UpdateEntity(part);
  ReadEntity(part, part.addr);
  CloseLayerGroup(part.layer);
  AttachComponentData(part, kindMessage, componentText);
  DrawRoom(part);
  JournalEntityCreated(part);
}

bool StoreTypedPart(TEntityAddress& head, TEntityAddress& tail, bool closed, float bottom, float top, std::int16_t typ,
                    std::int16_t kindMessage, TShortString& componentText, std::int16_t undoLabel) {
  BeginUndoStep();
  TEntityRecord part;
  InitEntityRecord(part, TEntityType::polyline);
  part.firstVertex = head;
  part.lastVertex = tail;
  part.pclos = closed;
  part.base = bottom;
  part.hite = top;
  part.Typ = typ;
  part.Cover = true;
  const bool added = AddEntity(part, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  if (added) {
    // The chain is the part's now.
    SetNilAddress(head);
    SetNilAddress(tail);
    FinishNewPart(part, kindMessage, componentText);
  }
  // After a successful add both addresses are nil and this frees nothing; after a failed one the
  // chain belongs to no part and is released here. The undo step is closed in both cases.
  FreeTypedPath(head, tail);
  EndUndoStep(undoLabel);
  return added;
}

}  // namespace kv
