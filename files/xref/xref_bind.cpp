/*
 * Turns a reference drawing into ordinary layers and entities of the open drawing. BindXref opens
 * the undo step and hands the reference to BindNested, which combines its matrix with the parent's
 * and lets BindStore walk the loaded store. Each layer walked gets a target layer in the drawing,
 * and its entities are copied there, while a reference found among them goes back through
 * BindNested one level deeper. One TBindRun passes through the whole recursion, so a stop raised
 * at any depth ends every walk above it.
 */
#include "files/xref/xref_bind.h"

#include <cstring>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/ports/display.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/symbols/symbol_defs.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "files/ports/symbols.h"
#include "files/xref/xref_attributes.h"
#include "foundation/ports/shell.h"
#include "platform/dialogs/message_box.h"
#include "geometry/matrices.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace xref_bind {

// Shared by reference across all nesting levels; once stopped is set, nothing here clears it.
struct TBindRun {
  bool listedOnly = false;
  bool stopped = false;
};

bool DrawingFull() {
  TRecordStore& store = DrawingStore();
  // The fill level is recomputed first, because FillPercent is a stored figure that the copying
  // changes.
  UpdateStoreFillLevel(store);
  return store.FillPercent > 99;
}

// Sets the stop flag when the drawing is full, telling the user once.
bool StopWhenFull(TBindRun& run) {
  if (run.stopped) return true;
  if (!DrawingFull()) return false;
  run.stopped = true;
  MessageBoxPort().ShowMessageBox(
      platform::Utf8ToAnsi("Rozpad referenčního výkresu bude přerušen:\r\nDOSAŽEN LIMIT VÝKRESU."), "",
      kMbOk | platform::kMbIconInformation);
  return true;
}

// The drawing's layer of the name, made (and journalled) when there is none; false when none can
// be had (the layer limit: the bind stops).
bool TargetLayer(const TLayerRecord& source, TRecordStore& sourceStore, bool visible, TBindRun& run,
                 TLayerRecord& target) {
  // An existing layer is returned as it is, so the visible argument and the source's attributes
  // matter for a new layer alone.
  const std::string key = XrefLayerKey(std::string_view(source.name, kLayerNameSize));
  TEntityAddress found;
  if (!key.empty() && FindLayerByNameCaseless(key, found) && ReadLayer(found, target)) return true;
  TLayerRecord current;
  const bool haveCurrent = ReadCurrentLayer(current);
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) {
    run.stopped = true;
    MessageBoxPort().ShowMessageBox(
        platform::Utf8ToAnsi("Rozpad referenčního výkresu bude přerušen:\r\nDOSAŽEN LIMIT VÝKRESU."), "",
        kMbOk | platform::kMbIconInformation);
    return false;
  }
  std::memcpy(layer.name, source.name, kLayerNameSize);
  if (haveCurrent) {
    // Grid, snap and colour settings come from the drawing's current layer, not from the
    // reference's layer; the name and attributes come from the source.
    layer.gridorg = current.gridorg;
    layer.showdivs = current.showdivs;
    layer.shw1divs = current.shw1divs;
    layer.showdivsOn = current.showdivsOn;
    layer.shw1divsOn = current.shw1divsOn;
    layer.snapdivs = current.snapdivs;
    layer.snapgrid = current.snapgrid;
    layer.color = current.color;
  }
  layer.onoff = 0;
  layer.Visible = visible;
  WriteLayer(layer);
  CopyAttributeChainIn(source.attrHead, sourceStore, DrawingStore(), layer.attrHead, layer.attrTail);
  // The second write stores attrHead and attrTail, which the attribute copy has just filled in.
  WriteLayer(layer);
  ReadLayer(layer.addr, layer);
  JournalLayerCreated(layer);
  target = layer;
  return true;
}

// Copies one entity to the tail of the target layer, placed by m.
void CopyEntity(const TEntityRecord& entity, const TMat4& m, TLayerRecord& target, TBindRun& run) {
  TLayerAppend append = LayerAppendOf(target);
  TEntityRecord copy;
  if (!AddEntityWithChildrenIn(DrawingStore(), entity, copy, append)) return;
  // Reaching the limit here doesn't abandon this entity: it is still linked, placed and
  // journalled, and the flag ends the walk afterwards.
  StopWhenFull(run);
  TLayerRecord fresh;
  if (!ReadLayer(target.addr, fresh)) return;
  // The append changed the layer's count, extents and chain ends in memory; they are written into
  // a freshly read record so its other fields keep their stored values.
  fresh.cnt = append.count;
  fresh.min = append.min;
  fresh.max = append.max;
  fresh.first = append.head;
  fresh.last = append.tail;
  WriteLayer(fresh);
  ReadEntity(copy, copy.addr);
  EnsureEntityNumber(copy);
  // The caller reuses target for the next entity, so it must carry the new tail and count.
  ReadLayer(target.addr, target);
  TTransformDescriptor d;
  MakeTransformDescriptor(d, m, true, true);
  ApplyTransformDescriptor(copy, d);
  ReadEntity(copy, copy.addr);
  // Journalled after the transform and a reread, so the journal gets the entity as placed.
  JournalEntityCreated(copy);
  if (target.Visible) EditDisplayPort().DrawEntity(copy, kDrawDraw);
}

void BindStore(const TEntityRecord& xref, const TMat4& m, TBindRun& run, int depth);

void BindNested(const TEntityRecord& xref, const TMat4& parent, TBindRun& run, int depth) {
  if (depth >= kMaxReferenceDepth || !LoadedReferenceStore(xref)) return;
  TMat4 m;
  MulMatrix(xref.modmat, parent, m);
  BindStore(xref, m, run, depth + 1);
}

void BindStore(const TEntityRecord& xref, const TMat4& m, TBindRun& run, int depth) {
  TRecordStore* store = LoadedReferenceStore(xref);
  if (!store) return;
  // Symbol definitions are imported before any entity is copied, whatever listedOnly says.
  SymbolFilesPort().ImportSymbolDefs(FirstSymbolDefIn(*store), *store);
  WalkStoreLayers(*store, [&](TLayerRecord& layer) {
    if (run.stopped) return false;
    const std::string_view name(layer.name, kLayerNameSize);
    const bool listed = XrefListsLayer(xref, name);
    // Returning true skips this layer and goes on; returning false ends the walk.
    if (run.listedOnly && !listed) return true;
    TLayerRecord target;
    if (!TargetLayer(layer, *store, run.listedOnly || listed, run, target)) return false;
    if (StopWhenFull(run)) return false;
    WalkLayerEntities(*store, layer, [&](TEntityRecord& entity) {
      if (run.stopped) return false;
      if (entity.type == TEntityType::xref) {
        // The nested reference is judged by its own layer list, and m becomes its parent matrix.
        BindNested(entity, m, run, depth);
      } else {
        CopyEntity(entity, m, target, run);
      }
      return !run.stopped;
    });
    return !run.stopped;
  });
}

}  // namespace xref_bind
}  // namespace

bool BindXref(TEntityRecord& entity, bool listedOnly, const TMat4& parentMatrix, bool nested) {
  using namespace xref_bind;
  TBindRun run;
  run.listedOnly = listedOnly;
  if (nested) {
    // A nested call opens no undo step and leaves the entity in place; both are up to the caller.
    BindNested(entity, parentMatrix, run, 1);
    return !run.stopped;
  }
  DrawEntityIfLayerVisible(entity, kDrawErase);
  BeginUndoStep();
  BindNested(entity, parentMatrix, run, 0);
  if (!run.stopped) {
    TEntityRecord doomed;
    if (ReadEntity(doomed, entity.addr)) {
      // The deletion is journalled while the record still exists.
      JournalEntityDeletion(doomed);
      DeleteEntity(doomed);
    }
  } else {
    // What was copied stays; the reference stays beside it, so nothing of the drawing it shows
    // is lost.
    DrawEntityIfLayerVisible(entity, kDrawDraw);
  }
  EndUndoStep(kXrefBindUndoLabel);
  return !run.stopped;
}

}  // namespace kv
