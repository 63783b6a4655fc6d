/*
 * Stores, moves, draws and deletes single entities for the region code, working on caller-held
 * records that may be older than the store. Deleting and updating therefore go back to the store
 * by the record's address first, and drawing goes through one check of the layer's visibility.
 */
#include "database/regions/region_entities.h"

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"

namespace kv {

bool IsLayerOn(TEntityAddress layer) { return IsLayerVisible(layer); }

TEntityAddress ValidLayerOrCurrent(TEntityAddress layer) {
  return IsValidAddress(layer) ? layer : DrawingSettings().CurrentLayer();
}

void EraseAndDeleteEntity(TEntityRecord& record, bool erase) {
  if (IsNilAddress(record.addr)) return;
  // The deletion works on a fresh copy, since the caller's record may hold outdated chain links.
  // If it cannot be read, the caller's address stays as it is.
  TEntityRecord stored;
  if (!ReadEntity(stored, record.addr)) return;
  if (erase) EditDisplayPort().DrawEntity(stored, kDrawErase);
  DeleteEntity(stored);
  record.addr = TEntityAddress{};
}

bool PlaceOnLayer(TEntityRecord& record, TEntityAddress layer) {
  // Only a nil address falls back to the current layer; one that may be unreadable has to go
  // through ValidLayerOrCurrent first.
  record.layer = IsNilAddress(layer) ? DrawingSettings().CurrentLayer() : layer;
  if (!UpdateEntity(record)) return false;
  DrawWhenLayerOn(record);
  return true;
}

bool UpdateEntityInPlace(TEntityRecord& record) {
  if (!IsNilAddress(record.addr)) {
    TRecordStore& store = record.store ? *record.store : DrawingStore();
    record.next = GetStoredNext(store, record.addr);
    record.prev = GetStoredPrev(store, record.addr);
  }
  return UpdateEntity(record);
}

bool AddClosedPolyline(TEntityRecord& polyline) {
  InitEntityRecord(polyline, TEntityType::polyline);
  polyline.pclos = true;
  SetNilAddress(polyline.firstVertex);
  SetNilAddress(polyline.lastVertex);
  SetNilAddress(polyline.firstVoid);
  SetNilAddress(polyline.lastVoid);
  return AddEntity(polyline, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
}

void DrawWhenLayerOn(const TEntityRecord& record) {
  if (IsLayerOn(record.layer)) EditDisplayPort().DrawEntity(record, kDrawDraw);
}

}  // namespace kv
