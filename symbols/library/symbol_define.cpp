/*
 * Turns the entities a filter selects into the members of a symbol definition. Copies are first
 * gathered in a loose chain on no layer, with reference drawings expanded into their visible
 * entities, while the source addresses are listed for later. Once every copy and, for a new name,
 * the definition record exist, the old members are freed, the sources deleted if asked, and the
 * chain handed to the definition. A failure before that point frees the loose chain instead.
 */
#include "symbols/library/symbol_define.h"

#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_header.h"
#include "database/layers/layers.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/symbols/symbol_walks.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/ports/files.h"
#include "engine/feedback/highlight.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "symbols/library/symbol_store_copy.h"

namespace kv {

namespace {

constexpr std::int16_t kDefineStepLabel = Msg(3445);

// The copies made so far, on the temporary layer, and what they span.
struct TDefineCopies {
  TLayerAppend append;
  TVec3 min{}, max{};
  bool any = false;
  std::int32_t count = 0;

  void Took(const TEntityRecord& copy) {
    // The first copy must start the extents: min and max begin at the origin, which would
    // otherwise count as a point of the symbol.
    ExtendExtents(copy, min, max, !any);
    any = true;
    ++count;
  }
};

// A matrix, when given, takes the place of the shift. The copy is counted and measured once it has
// been placed and stored, so the extents are those of the moved entity.
bool CopyPlaced(const TEntityRecord& source, TDefineCopies& copies, const TMat4* matrix, const TVec3& shift) {
  TEntityRecord copy;
  if (!AddEntityWithChildrenIn(DrawingStore(), source, copy, copies.append)) return false;
  const bool placed = matrix != nullptr ? TransformEntity(copy, *matrix, false, true) : MoveEntity(copy, shift);
  // Members belong to no layer, so the copy is stored as it stands.
  if (!placed || !StoreEntity(copy, true, false, true)) return false;
  copies.Took(copy);
  return true;
}

// The entities of the layers the reference drawing shows, nested reference drawings opened in
// turn; the placement is the reference drawing's matrix followed by the enclosing ones.
bool ExpandReference(const TEntityRecord& xref, const TMat4& enclosing, TDefineCopies& copies, int depth) {
  TRecordStore* store = LoadedReferenceStore(xref);
  // A reference that is not loaded, or is nested too deep, gives no members but does not fail the
  // definition.
  if (store == nullptr || depth >= kMaxReferenceDepth) return true;
  TMat4 placement;
  MulMatrix(xref.modmat, enclosing, placement);
  bool ok = true;
  // The definitions are brought in before the entities, so that inserts among the copies have
  // something to refer to in the drawing.
  ImportSymbolDefsToDrawing(FirstSymbolDefIn(*store), *store, ok);
  if (!ok) return false;
  const std::int32_t limit = StoreWalkLimit(*store);
  // One step count covers the layers and their entities together, so a damaged chain that loops
  // back on itself still ends the walk.
  std::int32_t steps = 0;
  for (TEntityAddress layerAt = FirstLayerOfStore(*store); steps < limit && !IsNilAddress(layerAt); ++steps) {
    TLayerRecord layer;
    if (!ReadLayerIn(*store, layerAt, layer)) break;
    if (XrefDisplayPort().XrefListsLayer(xref, layer.name)) {
      for (TEntityAddress at = layer.first; steps < limit && !IsNilAddress(at); ++steps) {
        TEntityRecord entity;
        if (!ReadEntityIn(entity, at, *store)) break;
        if (entity.type == TEntityType::xref) {
          if (!ExpandReference(entity, placement, copies, depth + 1)) return false;
        } else if (entity.type != TEntityType::wallDim) {
          if (!CopyPlaced(entity, copies, &placement, {})) return false;
        }
        at = entity.next;
      }
    }
    layerAt = layer.next;
  }
  return true;
}

// Every source is copied before anything is deleted; the sources met are kept for the deletion.
bool CopySources(TEntityFilter& filter, const TVec3& base, TDefineCopies& copies,
                 std::vector<TEntityAddress>& sources) {
  const TVec3 shift{-base.x, -base.y, -base.z};
  const TMat4 topLevel = MakeTranslation(shift.x, shift.y, shift.z);
  TEntityRecord source;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(source, at); at = NextFilteredEntity(source, filter)) {
    // Listed before the type is looked at: a wall dimension gives no copy, yet it must still go
    // when the sources are deleted.
    sources.push_back(source.addr);
    if (source.type == TEntityType::wallDim) continue;
    if (source.type == TEntityType::xref) {
      // A reference that gives 5 members adds 5 to the count, and one that gives none adds 1.
      const std::int32_t before = copies.count;
      if (!ExpandReference(source, topLevel, copies, 0)) return false;
      // The reference drawing counts once among the sources, whatever it gave.
      if (copies.count == before) ++copies.count;
      continue;
    }
    if (!CopyPlaced(source, copies, nullptr, shift)) return false;
  }
  return true;
}

void DeleteSource(TEntityAddress at, const TDefineSymbolOptions& options) {
  TEntityRecord source;
  if (!ReadEntity(source, at)) return;
  if (options.updateDisplay) DrawEntityHighlight(false, source, true, !options.eraseSources);
  if (options.journal) JournalEntityDeletion(source);
  // Read again because the steps above work on the entity too; the deletion then starts from the
  // record as it is stored now.
  if (ReadEntity(source, at)) DeleteEntity(source);
}

void FreeMembers(TSymbolDefRecord& def) {
  FreeLayerChain(def.first, def.last);
  SetNilAddress(def.first);
  SetNilAddress(def.last);
}

}  // namespace

void FreeLayerChain(TEntityAddress first, TEntityAddress last) {
  // The addresses are collected before anything is freed, since the way to the next member lies in
  // the record being freed. The walk ends at last, at a nil address, at an unreadable record or at
  // the store's limit; a nil first frees nothing.
  std::vector<TEntityAddress> chain;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord member;
    if (!ReadEntity(member, at)) break;
    chain.push_back(at);
    if (SameAddress(at, last)) break;
    at = member.next;
  }
  for (TEntityAddress a : chain) {
    TEntityRecord member;
    if (ReadEntity(member, a)) FreeEntity(member);
  }
}

bool DefineSymbolFromEntities(TSymbolDefRecord& def, TEntityFilter& filter, const TVec3& base,
                              std::string_view name, const TDefineSymbolOptions& options) {
  TShortString shortName;
  ShortenSymbolName(name, shortName);
  const bool exists = FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), name, def);
  if (exists) {
    // The marks show which definitions the sources use, directly or nested. If the one to be
    // replaced is among them, it would become a member of itself, so the call is refused before
    // anything is copied.
    ClearSymbolDefMarks();
    MarkUsedSymbolDefs(filter);
    TSymbolDefRecord marked;
    if (!ReadSymbolDef(marked, def.addr) || marked.refFlag) return false;
  }
  // The copies gather in a chain of their own, on no layer, until they become the members.
  TDefineCopies copies;
  SetNilAddress(copies.append.layer);
  copies.append.symbolSearchStart = FirstSymbolDef();
  SetNilAddress(copies.append.head);
  SetNilAddress(copies.append.tail);
  std::vector<TEntityAddress> sources;
  bool copied = CopySources(filter, base, copies, sources);
  TEntityAddress added;
  // A new definition is added only after all copies have succeeded, so a failed copy leaves no
  // empty symbol behind.
  if (copied && !exists) copied = AddSymbolDef(added) && ReadSymbolDef(def, added);
  if (!copied) {
    // A symbol made in part would pass for the whole one: the copies go, the drawing stays as it was.
    FreeLayerChain(copies.append.head, copies.append.tail);
    return false;
  }

  // No return lies between here and EndUndoStep, so the undo step cannot be left open; all
  // refusals come earlier.
  if (options.journal) BeginUndoStep();
  if (exists) {
    // Copying may have imported definitions and so changed the chain this record is linked in. It
    // is read anew before its member chain is freed and the record written back.
    ReadSymbolDef(def, def.addr);
    FreeMembers(def);
    if (options.replaceAttributes) FreeAttributeChain(DrawingStore(), def.attrHead, def.attrTail);
  }
  def.name = shortName;
  WriteSymbolDef(def);
  TShortString stored;
  MakeSymbolShortName(def, name, stored);
  ReadSymbolDef(def, def.addr);
  if (options.deleteSources) {
    for (TEntityAddress at : sources) DeleteSource(at, options);
  }
  def.first = copies.append.head;
  def.last = copies.append.tail;
  // Without setExtents the record keeps the extents it had; DefineFromFile relies on this and
  // writes those of the file afterwards.
  if (options.setExtents) {
    def.min = copies.min;
    def.max = copies.max;
  }
  def.cnt = copies.count;
  WriteSymbolDef(def);
  if (options.journal) EndUndoStep(kDefineStepLabel);
  return true;
}

}  // namespace kv
