/*
 * Moves zone heights between the drawing and the zone editor. OpenZoneTableEditor walks the
 * layers, adds a row for each construction layer whose workspace can be read and notes the zone
 * names; once it has returned true, ApplyZoneTable reads the rows back, carries changed heights
 * into the zone's layers and entities, and removes deleted zones. TZoneTablePath is the shared
 * state: the name lists decide what may be removed, and the old base of the row in hand is needed
 * to place some openings. The entity functions work on the current layer, so the layer is made
 * current before they are called.
 */
#include "commands2d/change/zone_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "commands2d/ports/building.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace zone_table {

constexpr int kZoneReadMax = 8;
constexpr std::int16_t kCeilingSlab = 2;

TShortString Upper(std::string_view name) {
  TShortString s(name);
  UpperCaseOem(s);
  return s;
}

// Both sides are put in capitals, so "a1" and "A1" are the same zone.
bool SameZone(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// The suffix is read but dropped, so layers that differ only in it belong to the same zone and
// kind.
bool LayerZone(const TLayerRecord& layer, TShortString& zone, TShortString& kind) {
  TShortString suffix;
  return GetLayerZone(layer, zone, kZoneReadMax, kind, kZoneReadMax, suffix, kZoneReadMax);
}

// Each layer of the list in turn, its successor read before the visit (which may remove it).
template <class Visit>
void ForEachLayer(Visit&& visit) {
  TEntityAddress at = DrawingState().firstLayer;
  // The number of slots bounds the walk, so a list that ran in a circle would still come to an
  // end.
  const std::int32_t limit = TotalSlotCount();
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at); ++n) {
    TLayerRecord layer;
    // Without the record there is no successor to go on to, so the walk ends here.
    if (!ReadLayer(at, layer)) return;
    at = layer.next;
    visit(layer);
  }
}

bool ListHolds(const TZoneList& list, std::string_view name) {
  for (int i = 0; i < list.count; ++i)
    if (SameZone(list.Name(i), name)) return true;
  return false;
}

// The frame of one layer's walk: the hourglass and the display's batch, closed on every way out.
class TLayerWalkFrame {
 public:
  TLayerWalkFrame() {
    StatusPort().ShowHourglass();
    EditDisplayPort().BeginDeviceDraw();
  }
  // Undoes the constructor's two calls in reverse order, also when a break ends the walk early.
  ~TLayerWalkFrame() {
    EditDisplayPort().EndDeviceDraw();
    StatusPort().RestoreCursor();
  }
  TLayerWalkFrame(const TLayerWalkFrame&) = delete;
  TLayerWalkFrame& operator=(const TLayerWalkFrame&) = delete;
};

class TZoneStep {
 public:
  TZoneStep() { BeginUndoStep(); }
  ~TZoneStep() { EndUndoStep(kZoneTableUndoLabel); }
  TZoneStep(const TZoneStep&) = delete;
  TZoneStep& operator=(const TZoneStep&) = delete;
};

// One layer of a changed zone: its workspace written (unless it is the dimension layer), the
// drawing's working heights set, the layer made current and its entities lifted.
void ApplyToZoneLayer(std::string_view zone, std::string_view kind, bool workspace, float top, float base,
                      TZoneTablePath& zones) {
  TLayerRecord layer;
  // A zone need not have a layer of each kind; a missing one is passed over and the caller goes on
  // with the next kind.
  if (!FindZoneLayer(layer, zone, kind, true)) return;
  if (workspace) {
    // Journalled while the layer still has its old workspace, since that is what undo has to bring
    // back.
    JournalLayerAttributes(layer);
    // Mind the order: base comes before top here, but after it in this function's own parameters.
    SetLayerWorkspace(layer, base, top);
    WriteLayer(layer);
    DrawingSettings().SetDefaultBase(base);
    DrawingSettings().SetDefaultHeight(top);
  }
  // The heights are set on whatever layer is current, so going on after a failure would change the
  // entities of another layer.
  if (!MakeLayerCurrent(layer.addr, true)) return;
  SetZoneHeightsOnCurrentLayer(top, base, zones);
}

}  // namespace zone_table
}  // namespace

// Does nothing when the editor is closed, so the apply and cancel paths can both call it.
void CloseZoneTableEditor(TZoneTablePath& zones) {
  if (!zones.editorOpen) return;
  ZoneTableEditorPort().CloseZoneEditor();
  zones.editorOpen = 0;
}

bool OpenZoneTableEditor(TZoneTablePath& zones) {
  using namespace zone_table;
  if (zones.editorOpen) return false;
  TZoneTableEditorPort& editor = ZoneTableEditorPort();
  if (!editor.OpenZoneEditor()) return false;
  zones.editorOpen = 1;
  // Emptied on each opening, so zones found in an earlier table cannot be taken for deleted ones.
  zones.names = TZoneList{};
  zones.shown = TZoneList{};
  ForEachLayer([&](const TLayerRecord& layer) {
    TShortString zone, kind;
    if (!LayerZone(layer, zone, kind) || !IsZoneMenuName(zone.View())) return;
    AddZoneName(zones.names, Upper(zone.View()).View());
    float base = 0, top = 0;
    // The kind is tested first, so layers of other kinds are not activated; they still put their
    // zone into names above.
    if (Upper(kind.View()).View() != LayerKindCON() || !ActivateZoneConstructionLayer(zone.View()) ||
        !GetLayerWorkspace(layer, base, top))
      return;
    // Stays 0 unless a slab is found, because ZoneCeilingThickness leaves its output alone
    // otherwise.
    float ceiling = 0;
    TLayerRecord floor;
    float floorBase = 0, floorTop = 0;
    // 0 when the floor layer holds no ceiling slab.
    if (FindZoneLayer(floor, zone.View(), LayerKindFLO(), true) && GetLayerWorkspace(floor, floorBase, floorTop))
      ZoneCeilingThickness(floor, ceiling);
    editor.AddZoneRow(zone.View(), ceiling, top, base);
    // Reached only once the row exists; ApplyZoneTable uses this list to spare zones the user was
    // not shown.
    AddZoneName(zones.shown, Upper(zone.View()).View());
  });
  // Dropped before the sort, while it is still the last row.
  editor.DropLastZoneRow();
  editor.SortZoneRows();
  std::int32_t deleted = 0, added = 0;
  if (!editor.ShowZoneEditor(deleted, added)) {
    CloseZoneTableEditor(zones);
    return false;
  }
  zones.deleted = deleted;
  zones.added = added;
  return true;
}

void ApplyZoneTable(TZoneTablePath& zones) {
  using namespace zone_table;
  TZoneTableEditorPort& editor = ZoneTableEditorPort();
  // The rows end in the total row.
  const int rows = std::max(0, editor.ZoneRowCount() - 1);
  // The zone names still in the table, gathered in the row loop and compared with the names from
  // the opening afterwards.
  std::vector<TShortString> kept;
  {
    // The block ends the undo step before any layers are removed below.
    TZoneStep step;
    // Rows count from 1 and the total row is left out: a table of four rows is read from 1 to 3.
    for (int row = 1; row <= rows; ++row) {
      TShortString name;
      float top = 0, base = 0;
      const bool parsed = editor.GetZoneRow(row, name, top, base);
      // A row whose numbers do not parse still keeps its zone.
      if (name.len > 0) kept.push_back(name);
      if (!parsed) continue;
      TLayerRecord construction;
      // A row whose zone has no construction layer in the drawing changes nothing.
      if (!FindZoneLayer(construction, name.View(), LayerKindCON(), true)) continue;
      TShortString zone;
      float oldBase = 0, oldTop = 0;
      // The old heights come from the drawing and not from the editor, so the comparison shows
      // what really has to change.
      if (!ReadZoneWorkspaceOfLayer(construction, zone, oldBase, oldTop)) continue;
      zones.baseChanged = oldBase != base ? 1 : 0;
      zones.topChanged = oldTop != top ? 1 : 0;
      if (!zones.baseChanged && !zones.topChanged) continue;
      // Must be set before the layers are handled: SetZoneHeightsOfEntity measures the offset of
      // kind 3 openings from oldBase.
      zones.oldBase = oldBase;
      zones.oldTop = oldTop;
      for (std::string_view kind : {LayerKindCON(), LayerKindFLO(), LayerKindROM()})
        ApplyToZoneLayer(name.View(), kind, true, top, base, zones);
      // The dimension layer keeps its own workspace; only its entities follow.
      ApplyToZoneLayer(name.View(), LayerKindDIM(), false, top, base, zones);
    }
  }
  // Exactly the zones that had a row and are missing from the confirmed table lose their layers;
  // names are compared without case, as the table keeps the case they were written in.
  if (zones.deleted > 0) {
    for (int i = 0; i < zones.names.count; ++i) {
      const std::string_view name = zones.names.Name(i);
      // With A1, A2 and A3 in names, A1 and A2 in shown and only "a1" kept, A2 loses its layers.
      // A3 had no row, so its absence from the table means nothing.
      if (!ListHolds(zones.shown, name)) continue;
      const bool inTable =
          std::any_of(kept.begin(), kept.end(), [&](const TShortString& k) { return SameZone(k.View(), name); });
      if (!inTable) RemoveZoneLayers(name);
    }
  }
  CloseZoneTableEditor(zones);
}

void SetZoneHeightsOnCurrentLayer(float top, float base, TZoneTablePath& zones) {
  using namespace zone_table;
  TEntityFilter filter;
  InitEntityFilter(filter);
  std::int32_t changed = 0;
  {
    TLayerWalkFrame frame;
    TBreakPort& breaks = BreakPort();
    TEntityRecord e;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(e, a);) {
      // The successor is found from the record as it was read, before the entity is changed and
      // stored; the work is done on a copy.
      const TEntityAddress next = NextFilteredEntity(e, filter);
      TEntityRecord entity = e;
      SetZoneHeightsOfEntity(entity, changed, top, base, zones);
      if (entity.type == TEntityType::wall) {
        // The addresses are collected first, so the wall's items are not rewritten while they are
        // being walked.
        std::vector<TEntityAddress> items;
        ForEachWallItem(entity, [&](const TEntityRecord& item) {
          items.push_back(item.addr);
          return true;
        });
        for (TEntityAddress at : items) {
          TEntityRecord item;
          if (FetchEntity(item, at)) SetZoneHeightsOfEntity(item, changed, top, base, zones);
        }
      }
      // Asked after a wall and its items are both done, so a break does not part them. What was
      // changed before it stays changed.
      if (breaks.CheckBreak() != kBreakNone) break;
      a = next;
    }
  }
  // Holds the count of this layer alone; the next layer overwrites it.
  zones.changedCount = changed;
  ShowSelectedCountMessage(changed);
}

void SetZoneHeightsOfEntity(TEntityRecord& entity, std::int32_t& changed, float top, float base,
                            const TZoneTablePath& zones) {
  using namespace zone_table;
  // The order matters: the journal needs the old record, and erasing needs the old heights to hit
  // what is on the screen. Only then may the fields change.
  JournalEntityBeforeChange(entity);
  EditDisplayPort().DrawEntity(entity, kDrawErase);
  // Counts each entity handed in, including types whose heights are left as they are.
  ++changed;
  switch (entity.type) {
    case TEntityType::polyline:
      if (entity.Typ == 1 || entity.Typ == 3) {
        entity.base = base;
        entity.hite = top;
      } else if (entity.Typ == kCeilingSlab) {
        // Taken before base is overwritten: a slab from 2.5 to 2.7 under a new top of 3.0 ends up
        // from 3.0 to 3.2.
        const float thickness = entity.hite - entity.base;
        entity.base = top;
        entity.hite = top + thickness;
      }
      break;
    case TEntityType::wall:
      entity.Bound.base = base;
      entity.Bound.hite = top;
      break;
    case TEntityType::wallOpen: {
      const float height = entity.Bound.hite - entity.Bound.base;
      // Tested before the range below, which also contains 3. With the base going from 0 to 3, an
      // opening from 0.9 to 2.1 moves to 3.9 to 5.1.
      if (entity.Kind == 3) {
        entity.Bound.base = base + (entity.Bound.base - zones.oldBase);
        entity.Bound.hite = entity.Bound.base + height;
      } else if (entity.Kind >= 1 && entity.Kind <= 6) {
        // These kinds stand on the zone's base: the same opening, 1.2 high, would go to 3.0 to
        // 4.2. Kinds outside 1 to 6 keep their heights.
        entity.Bound.base = base;
        entity.Bound.hite = base + height;
      }
      break;
    }
    case TEntityType::walljunc:
      entity.Bound.base = base;
      entity.Bound.hite = top;
      entity.Surf.base = base;
      entity.Surf.hite = top;
      break;
    default: break;
  }
  // A refused write is reported and the walk continues with the next entity.
  if (!UpdateEntity(entity)) ReportEntityNotStored();
  EditDisplayPort().DrawEntity(entity, kDrawDraw);
}

bool ZoneCeilingThickness(const TLayerRecord& layer, float& thickness) {
  using namespace zone_table;
  TEntityFilter filter;
  InitEntityFilter(filter);
  // Bound to the given layer, so the layer need not be current.
  SetFilterLayer(filter, layer.addr);
  bool found = false;
  TEntityRecord e;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(e, a); a = NextFilteredEntity(e, filter)) {
    if (e.type != TEntityType::polyline || e.Typ != kCeilingSlab) continue;
    // No early exit, so with several slabs the last one decides.
    thickness = e.hite - e.base;
    found = true;
  }
  return found;
}

bool ReadZoneWorkspaceOfLayer(const TLayerRecord& layer, TShortString& zone, float& base, float& top) {
  using namespace zone_table;
  TShortString kind;
  if (!LayerZone(layer, zone, kind) || !IsZoneMenuName(zone.View())) return false;
  // This changes the current layer as a side effect, while the workspace below is read from the
  // layer passed in.
  if (!ActivateZoneConstructionLayer(zone.View())) return false;
  return GetLayerWorkspace(layer, base, top);
}

void RemoveZoneLayers(std::string_view zone) {
  using namespace zone_table;
  ForEachLayer([&](const TLayerRecord& layer) {
    TShortString name, kind;
    if (!LayerZone(layer, name, kind) || !SameZone(name.View(), zone)) return;
    // Erased first, because the redraw needs the layer and its entities still in place.
    if (layer.Visible) RedrawLayer(layer, kDrawErase);
    RemoveLayer(layer.addr);
  });
}

}  // namespace kv
