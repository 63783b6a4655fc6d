/*
 * Lists the references that have no loaded store, both in the drawing and inside references that
 * did load, and relinks or deletes chosen rows. Fill walks the drawing's layers and hands each
 * loaded reference to SearchNested, which descends store by store and adds rows through AddRow.
 * Repath and Delete take indices into the last list and end with Fill, so a caller's indices are
 * stale afterwards.
 */
#include "files/xref/xref_orphans.h"

#include <algorithm>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_loading.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {
namespace xref_orphans {

struct TOrphanWalk {
  std::vector<TXrefOrphanRow>& rows;
  TXrefChainList chain;
};

// The text is kept unique within the list: a second "a.dwg" becomes "a.dwg(1)" and a third
// "a.dwg(2)". An entity that carries no store is filed under the drawing's.
void AddRow(TOrphanWalk& walk, const TEntityRecord& e, const std::string& file, bool nested) {
  std::string text = file;
  const auto taken = [&](const std::string& t) {
    return std::any_of(walk.rows.begin(), walk.rows.end(), [&](const TXrefOrphanRow& r) { return r.text == t; });
  };
  for (int n = 1; taken(text); ++n) text = file + "(" + std::to_string(n) + ")";
  walk.rows.push_back({text, e.store ? e.store : &DrawingStore(), e.addr, nested});
}

// The depth is raised on entry and lowered on the way out, so references side by side see the same
// value. Both early exits come before it is raised, which keeps the two in balance.
void SearchNested(TOrphanWalk& walk, const TEntityRecord& xref) {
  TRecordStore* store = LoadedReferenceStore(xref);
  if (!store || walk.chain.depth >= kMaxReferenceDepth) return;
  ++walk.chain.depth;
  std::string own;
  XrefFileName(xref, own);
  WalkStoreLayers(*store, [&](TLayerRecord& layer) {
    WalkLayerEntities(*store, layer, [&](TEntityRecord& nested) {
      std::string name;
      if (nested.type != TEntityType::xref || !XrefFileName(nested, name) || IsRefusedReference(nested)) return true;
      if (!walk.chain.Holds(name) || walk.chain.depth == 1) {
        if (walk.chain.depth > 1) walk.chain.Add(own);
        if (LoadedReferenceStore(nested)) {
          SearchNested(walk, nested);
        } else {
          AddRow(walk, nested, name, true);
        }
      } else {
        // The name is already in the chain, so following it would loop. The mark is written back
        // to the record, and later walks skip the reference at the IsRefusedReference test.
        SetRefusedReference(nested);
        WriteEntityRecord(nested);
        ReportXrefCycle(own);
      }
      return true;
    });
    return true;
  });
  --walk.chain.depth;
}

}  // namespace xref_orphans
}  // namespace

using namespace xref_orphans;

void TXrefOrphans::Fill() {
  rows_.clear();
  TRecordStore& drawing = DrawingStore();
  WalkStoreLayers(drawing, [&](TLayerRecord& layer) {
    WalkLayerEntities(drawing, layer, [&](TEntityRecord& e) {
      std::string file;
      if (e.type != TEntityType::xref || IsRefusedReference(e) || !XrefFileName(e, file)) return true;
      TOrphanWalk walk{rows_, {}};
      if (LoadedReferenceStore(e)) {
        walk.chain.names = {DrawingChainName()};
        SearchNested(walk, e);
      } else {
        AddRow(walk, e, file, false);
      }
      return true;
    });
    return true;
  });
}

void TXrefOrphans::Repath(const std::vector<int>& rows, const std::string& folder) {
  EditDisplayPort().BeginDeviceDraw();
  for (int r : rows) {
    if (r < 0 || r >= static_cast<int>(rows_.size())) continue;
    const TXrefOrphanRow& row = rows_[r];
    TEntityRecord e;
    // The list may be out of date: an entity that cannot be read, or whose reference has been
    // loaded since, is left alone.
    if (!ReadEntityFrom(e, row.entity, *row.store) || LoadedReferenceStore(e)) continue;
    RelinkXref(e, folder, false);
    if (!row.nested) DrawEntityIfLayerVisible(e, kDrawDraw);
  }
  EditDisplayPort().EndDeviceDraw();
  // A nested reference shows through the drawing that holds it: the window is drawn anew.
  if (std::any_of(rows.begin(), rows.end(),
                  [&](int r) { return r >= 0 && r < static_cast<int>(rows_.size()) && rows_[r].nested; })) {
    LayerDisplayPort().RepaintDrawing(1);
  }
  // The rows read above, in the loop and in the nested test, lie in rows_, so the list may be
  // rebuilt only now.
  Fill();
}

void TXrefOrphans::Delete(const std::vector<int>& rows) {
  bool nestedAsked = false;
  BeginUndoStep();
  for (int r : rows) {
    if (r < 0 || r >= static_cast<int>(rows_.size())) continue;
    const TXrefOrphanRow& row = rows_[r];
    if (row.nested) {
      nestedAsked = true;
      continue;
    }
    TEntityRecord e;
    if (!ReadEntity(e, row.entity) || e.type != TEntityType::xref || LoadedReferenceStore(e)) continue;
    // The journal and the erasing both work from the entity before DeleteEntity removes it.
    JournalEntityDeletion(e);
    DrawEntityIfLayerVisible(e, kDrawErase);
    DeleteEntity(e);
  }
  EndUndoStep(0);
  if (nestedAsked) ShowInfoMessage(kNestedXrefNotDeletable);
  Fill();
}

std::string OrphanRepathFolder() {
  std::string folder = GetPath(0);
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace kv
