/*
 * Lists the loaded reference drawings as rows a user can edit, then writes the outcome back to the
 * drawing. Fill builds the rows from the drawing store; selecting, editing and queueing after that
 * change memory only. Moving a row takes it out of one list and into another, so Apply either
 * writes its edits or runs its queued action. Rows hold an entity's address and not its record, so
 * Apply reads each entity again before touching it, and ends with Fill because the old rows no
 * longer match the store.
 */
#include "files/xref/xref_manager.h"

#include <algorithm>
#include <cctype>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "files/drawing_caption.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_bind.h"
#include "files/xref/xref_loading.h"
#include "foundation/core/context.h"

namespace kv {
namespace {
namespace xref_manager {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The text itself when no row has it, else with the first free "(n)".
template <class Taken>
std::string FreeRowText(const std::string& text, Taken taken) {
  if (!taken(text)) return text;
  for (int n = 1;; ++n) {
    const std::string candidate = text + "(" + std::to_string(n) + ")";
    if (!taken(candidate)) return candidate;
  }
}

// The 16 values lie flat, so a step of 5 hits the diagonal: 0, 5, 10 and 15.
TMat4 Identity() {
  TMat4 m{};
  for (int i = 0; i < 4; ++i) m.m[i * 5] = 1;
  return m;
}

// Without an installed hook this does nothing.
void Notice(const std::string& text, std::int16_t value) {
  if (const auto& notice = OfficeFileHooks().noticeXref) notice(text, value);
}

// Writes the edited layers and display of a row that stays in the list.
void WriteRow(const TXrefItem& item) {
  TEntityRecord e;
  if (!ReadEntity(e, item.entity)) return;
  // Journalled before the first attribute is touched, so the undo step holds the old layers and
  // display.
  JournalEntityBeforeChange(e);
  DrawEntityIfLayerVisible(e, kDrawErase);
  // The layer list is replaced whole: the old entries go, then one is added per shown layer. With
  // none shown the entity ends up listing no layer.
  DeleteXrefAttributes(e, kXrefLayerAttribute);
  for (const TXrefLayerRow& layer : item.layers)
    if (layer.shown) AddXrefString(e, kXrefLayerAttribute, XrefLayerKey(layer.name));
  const TXrefDisplayAttributes& a = item.edited;
  TAttributeRecord found;
  // An absent attribute is added even when the user changed nothing; a present one is rewritten
  // only on a change. Each call overwrites the shared found, which is why the spacing below is
  // looked up afresh.
  const auto setInt = [&](std::string_view name, std::int16_t value, bool changed) {
    if (!FindXrefAttribute(e, name, found)) return AddXrefInteger(e, name, value);
    if (changed) {
      found.Int = value;
      WriteAttribute(found);
    }
    return true;
  };
  // The highlight attribute stands for the whole display set: without it all four are added, even
  // for a row nobody edited.
  if (FindXrefAttribute(e, kXrefHiliteAttribute, found)) {
    setInt(kXrefHiliteAttribute, a.hilite ? 1 : 0, a.hilite != item.initial.hilite);
    setInt(kXrefColourAttribute, a.colour, a.colour != item.initial.colour);
    setInt(kXrefLineTypeAttribute, a.lineType, a.lineType != item.initial.lineType);
    if (!FindXrefAttribute(e, kXrefSpacingAttribute, found)) {
      AddXrefReal(e, kXrefSpacingAttribute, a.spacing);
    } else if (a.spacing != item.initial.spacing) {
      found.rl = a.spacing;
      WriteAttribute(found);
    }
  } else {
    // The chain stops at the first attribute that cannot be added.
    AddXrefInteger(e, kXrefHiliteAttribute, a.hilite ? 1 : 0) && AddXrefInteger(e, kXrefColourAttribute, a.colour) &&
        AddXrefInteger(e, kXrefLineTypeAttribute, a.lineType) && AddXrefReal(e, kXrefSpacingAttribute, a.spacing);
  }
  // Read again so that the redraw starts from the stored record after the attribute changes.
  ReadEntity(e, e.addr);
  DrawEntityIfLayerVisible(e, kDrawDraw);
}

}  // namespace xref_manager
}  // namespace

using namespace xref_manager;

TXrefManagerMemory& XrefManagerMemory() { return Ctx().State<TXrefManagerMemory>(); }

void TXrefManager::Fill() {
  rows_.clear();
  for (auto& list : queued_) list.clear();
  current_ = -1;
  bool missing = false;
  TRecordStore& drawing = DrawingStore();
  WalkStoreLayers(drawing, [&](TLayerRecord& layer) {
    WalkLayerEntities(drawing, layer, [&](TEntityRecord& e) {
      std::string file;
      // Returning true carries the walk on, so other entities and references not loaded are just
      // passed over.
      if (e.type != TEntityType::xref || !LoadedReferenceStore(e) || !XrefFileName(e, file)) return true;
      // A file open elsewhere still counts as present through its ".vx$" twin.
      if (!XrefFileExists(file)) {
        CloseReferenceStore(e);
        missing = true;
        return true;
      }
      TXrefItem item;
      item.entity = e.addr;
      // Compared with the rows gathered so far: three references to A.VX6 become A.VX6, A.VX6(1)
      // and A.VX6(2).
      item.text = FreeRowText(Upper(file), [&](const std::string& t) {
        return std::any_of(rows_.begin(), rows_.end(), [&](const TXrefItem& r) { return r.text == t; });
      });
      // Both start equal, so a later difference between them means an edit by the user.
      item.initial = item.edited = GetXrefDisplayAttrs(e);
      TRecordStore& store = *LoadedReferenceStore(e);
      WalkStoreLayers(store, [&](TLayerRecord& l) {
        // The stored name has a fixed width padded with blanks. The lookup gets it at full width,
        // the row a trimmed copy, which WriteRow turns back into a key.
        const std::string_view name(l.name, kLayerNameSize);
        TXrefLayerRow row;
        row.name = std::string(name);
        while (!row.name.empty() && row.name.back() == ' ') row.name.pop_back();
        row.initialShown = row.shown = XrefListsLayer(e, name);
        item.layers.push_back(row);
        return true;
      });
      rows_.push_back(std::move(item));
      return true;
    });
    return true;
  });
  if (missing) WarnMissingXrefs();
}

void TXrefManager::Select(const std::vector<int>& rows) {
  current_ = rows.size() == 1 && rows[0] >= 0 && rows[0] < static_cast<int>(rows_.size()) ? rows[0] : -1;
}

// Points into rows_, so it must not be kept across Fill, Queue or Unqueue.
const TXrefItem* TXrefManager::CurrentItem() const { return current_ >= 0 ? &rows_[current_] : nullptr; }

void TXrefManager::SetLayerShown(int layer, bool shown) {
  if (current_ < 0) return;
  auto& layers = rows_[current_].layers;
  if (layer >= 0 && layer < static_cast<int>(layers.size())) layers[layer].shown = shown;
}

void TXrefManager::SetHighlight(bool on, std::int16_t colour, std::int16_t lineType, std::optional<float> spacing) {
  TXrefManagerMemory& memory = XrefManagerMemory();
  // The spacing is remembered even with no current row; the other values need one.
  if (spacing) memory.spacing = *spacing;
  if (current_ < 0) return;
  TXrefDisplayAttributes& a = rows_[current_].edited;
  a.hilite = on ? 1 : 0;
  a.colour = colour;
  a.lineType = lineType;
  if (spacing) a.spacing = *spacing;
}

namespace {
// Rows are copied in ascending order, then erased from the highest index down so that the lower
// indices stay valid. With A, B, C and rows 2, 0, 2, the target gains A and C and B remains.
void MoveRows(std::vector<TXrefItem>& from, std::vector<TXrefItem>& to, std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int r : rows)
    if (r >= 0 && r < static_cast<int>(from.size())) to.push_back(from[r]);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it >= 0 && *it < static_cast<int>(from.size())) from.erase(from.begin() + *it);
}
}  // namespace

void TXrefManager::Queue(TXrefAction action, const std::vector<int>& rows) {
  MoveRows(rows_, queued_[static_cast<int>(action)], rows);
  // Indices have shifted, so the old selection could name another row.
  current_ = -1;
}

// Rows come back at the end of the list, not at their former place, with their edits intact.
void TXrefManager::Unqueue(TXrefAction action, const std::vector<int>& rows) {
  MoveRows(queued_[static_cast<int>(action)], rows_, rows);
  current_ = -1;
}

void TXrefManager::Apply() {
  // One undo step spans the written rows, the deletions and the reloads, so a single undo takes
  // them all back.
  BeginUndoStep();
  for (const TXrefItem& item : rows_) WriteRow(item);
  for (const TXrefItem& item : Queued(TXrefAction::remove)) {
    TEntityRecord e;
    if (!ReadEntity(e, item.entity) || !LoadedReferenceStore(e)) continue;
    JournalEntityDeletion(e);
    DrawEntityIfLayerVisible(e, kDrawErase);
    DeleteEntity(e);
    Notice(item.text, 2);
  }
  for (const TXrefAction action : {TXrefAction::refresh, TXrefAction::reload}) {
    for (const TXrefItem& item : Queued(action)) {
      TEntityRecord e;
      if (!ReadEntity(e, item.entity) || !LoadedReferenceStore(e)) continue;
      DrawEntityIfLayerVisible(e, kDrawErase);
      JournalEntityBeforeChange(e);
      // Refresh keeps the shown layers; reload takes the visible ones of the file.
      ReloadXref(e, action == TXrefAction::refresh);
      ReadEntity(e, e.addr);
      DrawEntityIfLayerVisible(e, kDrawDraw);
    }
  }
  // Closed before binding, which therefore runs outside this step.
  EndUndoStep(0);
  for (const TXrefItem& item : Queued(TXrefAction::bind)) {
    TEntityRecord e;
    if (!ReadEntity(e, item.entity)) continue;
    BindXref(e, true, Identity(), false);
    Notice(item.text, 3);
  }
  Fill();
}

}  // namespace kv
