/*
 * Deletes, moves and copies drawing entities so that each change can be undone: the old state is
 * journalled before a record is written, and the new one once it is stored. Walls are the hard
 * case, being tied to neighbours through junction items and to dimensions through links keyed by
 * layer name and number. Deleting a wall therefore first unlinks the neighbours' junctions, and
 * moving one to another layer or zone collects its dimension links beforehand and re-keys them
 * afterwards. Filters drive the work, through WalkFilter or a TSelectionRun, and selection sets
 * serve both as input and as scratch space.
 */
#include "database/undo/journalled_edits.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/automation.h"
#include "database/ports/display.h"
#include "database/ports/seams.h"
#include "database/ports/walls.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_transform.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_run.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/bit_sets.h"
#include "foundation/core/trace.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

constexpr std::int16_t kEntitiesWord = Msg(133);
constexpr std::int16_t kDeletedWord = Msg(302);
constexpr std::int16_t kOpeningsCopied = Msg(2754);
constexpr std::int16_t kOpeningsMoved = Msg(2755);
constexpr std::int16_t kBaseAttributeName = Msg(4681);
constexpr std::int16_t kOthersMany = Msg(4971);
constexpr std::int16_t kOthersOne = Msg(4972);
constexpr std::int16_t kWallsMany = Msg(4973);
constexpr std::int16_t kWallsOne = Msg(4974);
constexpr std::int16_t kWallsOneAnd = Msg(4975);
constexpr std::int16_t kWallsManyAnd = Msg(4976);

constexpr std::uint16_t kAutoSelectionOn = 0x8000;

void Draw(const TEntityRecord& record, int mode) { EditDisplayPort().DrawEntity(record, mode); }

// The callers that change an entity's layer fire this while the record still names the old layer,
// so it must come before the new layer is assigned.
void FireDeleted(const TEntityRecord& record) {
  if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(record, kEntityEventDeleted);
}

// An entity stored with its number in its zone's layer: a client hears of it as of a new one, after
// the deleted event its old layer sent.
void FireCreatedInZone(const TEntityRecord& record) {
  if (AutomationPort().HasAutomationClients()) AutomationPort().FireEntityEvent(record, kEntityEventCreated);
}

// Calls visit(entity) with a copy of every entity of the filter; the walk goes on from the
// record as it was read, so visit may change or delete the entity. Stops when visit answers false.
template <class Visit>
void WalkFilter(const TEntityFilter& filter, Visit visit) {
  // The walk runs on its own copy, so a caller can pass the same filter again, as MoveCopyOpenings
  // does for its two passes.
  TEntityFilter walk = filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    TEntityRecord entity = r;
    if (!visit(entity)) return;
  }
}


// The back search runs only when the direct partner lookup fails. On success partner is the
// neighbouring wall and back is the junction item on its side, which callers hand to
// UnlinkWallItem.
bool FindPartner(const TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner,
                 TEntityRecord& back) {
  TWallServicesPort& walls = WallServicesPort();
  return walls.FindJunctionPartner(junction, partner, back) || walls.FindJunctionBack(wall, junction, partner, back);
}

// The selection set that copies join: the auto-selection word naming one set 0..7; -1 for none.
int CopySetNumber() {
  const std::uint16_t word = DrawingSettings().AutoSelection();
  if ((word & kAutoSelectionOn) == 0 || (word & 0xFFu) == 0) return -1;
  // The low byte is a mask of sets: 0x8004 leaves 4, whose single bit is number 2, so copies join
  // set 2. Set 0 is a valid answer, which is why "none" has to be -1.
  const int n = SingleBitIndex16(static_cast<TBitSet16>(word & 0xFFu));
  return n >= 0 && n <= 7 ? n : -1;
}

// A copy with its children and attributes at the tail of the layer.
bool AddCopyToLayer(const TEntityRecord& record, TEntityRecord& copy, TEntityAddress target) {
  TLayerRecord layer;
  // The target is checked before anything is written, so a refusal here leaves the store as it
  // was.
  if (!ReadLayer(target, layer) || !IsLayerEditable(layer)) return false;
  TRecordStore& store = DrawingStore();
  TLayerAppend append = LayerAppendOf(layer);
  if (!AddEntityWithChildrenIn(store, record, copy, append)) return false;
  // The layer is read again after the add, and just the count, bounds and chain ends are put over
  // it from the append. Writing back the first copy would lose whatever else changed in the layer
  // record meanwhile.
  TLayerRecord fresh;
  if (!ReadLayer(target, fresh)) return false;
  fresh.cnt = append.count;
  fresh.min = append.min;
  fresh.max = append.max;
  fresh.first = append.head;
  fresh.last = append.tail;
  WriteLayer(fresh);
  return true;
}

void GiveNewNumber(TEntityRecord& record) {
  // The number taken over from the source is cleared first, so that EnsureEntityNumber does not
  // find the copy already numbered.
  record.index = 0;
  EnsureEntityNumber(record);
}

// A copied wall's items: new numbers in its layer; junctions lose their partner keys.
void RenumberCopiedWallItems(TEntityRecord& wall) {
  // The items are gathered before the loop rewrites them, so the walk along the wall's chain does
  // not run over records that are changing.
  std::vector<TEntityRecord> items;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    items.push_back(item);
    return true;
  });
  for (TEntityRecord& item : items) {
    if (item.type == TEntityType::walljunc) {
      item.index = NextEntityNumber(wall.layer);
      // A name of blanks with index 0 stands for no partner. Left as copied, the key would still
      // point at the neighbour of the source wall.
      std::memset(item.LyrNm, ' ', kLayerNameLength);
      item.Index = 0;
      WriteEntityPieces(item);
    } else if (item.type == TEntityType::wallOpen) {
      item.index = NextEntityNumber(wall.layer);
      WriteEntityPieces(item);
    }
  }
}

// Brings a wall's dimensions after it, once the wall is stored under its new layer and number. The
// list must have been collected while the wall still had its old ones. In zoned mode the layer
// comes from the zone and target is not used; otherwise the dimension goes to target.
void ApplyPrivateDimList(TEntityRecord& wall, TPendingDimList& list, std::int16_t mode, TEntityAddress target,
                         std::string_view zone) {
  TWallServicesPort& walls = WallServicesPort();
  for (const TPendingDimUpdate& node : list.nodes) {
    TEntityRecord dim;
    if (!walls.FindWallDimension(dim, node.layerName, node.number)) continue;
    TLayerRecord wallLayer;
    if (!ReadLayer(wall.layer, wallLayer)) continue;
    JournalEntityDeleted(dim);
    // The new wall key is stored before UpdateWallDimension is called, because that call gets just
    // the dimension's own layer name and number and can see the key only through the store.
    std::memcpy(dim.WallLyr, wallLayer.name, kLayerNameLength);
    dim.WallLyrIndex = wall.index;
    UpdateEntity(dim);
    if (mode == kDimUpdateWallZoned) Draw(dim, kDrawErase);
    if (!walls.UpdateWallDimension(node.layerName, node.number, mode)) continue;
    // The port worked on the stored record, so the local copy is stale and has to be read again
    // before more is written.
    if (!ReadEntity(dim, dim.addr)) continue;
    // The link is dropped while the dimension still has its old layer and number, and added again
    // below when both are final.
    walls.RemoveWallDimLink(wall, dim);
    if (mode == kDimUpdateWallZoned) {
      // AdjustEntityToZone fires the deleted event and sets the layer itself; the other branch has
      // to do both here.
      AdjustEntityToZone(dim, zone);
    } else {
      FireDeleted(dim);
      dim.layer = target;
      UpdateEntity(dim);
    }
    // Numbers are given per layer, so this must follow the change of layer.
    dim.index = NextEntityNumber(dim.layer);
    UpdateEntity(dim);
    DrawEntityIfLayerVisible(dim, kDrawDraw);
    walls.AddWallDimLink(wall, dim);
    JournalEntityCreated(dim);
  }
  list.nodes.clear();
}

// A wallSet of 0 or less means no set, so set 0 cannot be used here, unlike the set for copies.
void JoinWallSet(TEntityRecord& record, std::int16_t wallSet) {
  if (record.type == TEntityType::wall && wallSet > 0) AddToSelectionSet(wallSet, record);
}

// A height pair moved with the zone: the base shifted, the height kept unless it was the source
// zone's storey height, which becomes the target's.
void ShiftStorey(float& base, float& top, float shift, float sourceStorey, float targetStorey) {
  // With shift 10, source storey 3 and target storey 2.5, a pair 0 to 3 becomes 10 to 12.5, while
  // a pair 0 to 2 becomes 10 to 12. The height must equal the source storey exactly to be
  // replaced.
  float height = top - base;
  if (height == sourceStorey) height = targetStorey;
  base += shift;
  top = base + height;
}

// Looks for three attributes named by the message text followed by 1, 2 or 3 and writes the base
// into each one found. Missing ones, and those of a type other than distance or real, are left
// alone.
void SetBaseAttributes(TEntityRecord& record, float base) {
  TShortString stem;
  AssignMessageText(stem, kShortStringMax, kBaseAttributeName);
  for (char digit : {'1', '2', '3'}) {
    const std::string name = stem.Str() + digit;
    TAttributeRecord attribute;
    if (!FindAttributeIn(RecordStoreOf(record), record.attrHead, name, attribute)) continue;
    if (attribute.typ == kAttrDistance) {
      attribute.Dis = base;
    } else if (attribute.typ == kAttrReal) {
      attribute.rl = base;
    } else {
      continue;
    }
    WriteAttribute(attribute);
  }
}

// The copy or move of one entity into the same kind of layer of the zone (TransferEntitiesToZone).
void TransferOne(TEntityRecord& e, const TVec3& vector, std::string_view zone, std::int16_t wallSet, bool copy,
                 int copySet, std::unordered_set<std::uint32_t>& done) {
  const bool wall = e.type == TEntityType::wall;
  if (!copy) {
    TPendingDimList links;
    // The links are collected before the wall changes layer and number, then worked off by
    // ApplyPrivateDimList once both are settled.
    if (wall) CollectWallDimLinks(e, kDimUpdateWallZoned, &links);
    JournalEntityDeleted(e);
    Draw(e, kDrawErase);
    MoveEntity(e, vector);
    UpdateEntity(e);
    // This sets the new layer and fires the deleted event. Hence the order that follows: a number
    // from the new layer, a store, then the created event with the final key.
    AdjustEntityToZone(e, zone);
    e.index = NextEntityNumber(e.layer);
    UpdateEntity(e);
    FireCreatedInZone(e);
    DrawEntityIfLayerVisible(e, kDrawDraw);
    if (wall) ApplyPrivateDimList(e, links, kDimUpdateWallZoned, TEntityAddress{}, zone);
    // Journalled last, so that the created state holds the new layer, number and dimension links.
    JournalEntityCreated(e);
    JoinWallSet(e, wallSet);
    // The entity now sits in another layer, where the same walk may meet it again; without this
    // entry it would be shifted twice.
    done.insert(AddressKey(e.addr));
    return;
  }
  TEntityRecord c;
  if (!AddEntityWithChildren(e, c, false, true)) return;
  // The dimensions stay with the source wall, so the copy gives up any links it came with.
  FreeWallDimLinks(c);
  done.insert(AddressKey(c.addr));
  AdjustEntityToZone(c, zone);
  c.index = NextEntityNumber(c.layer);
  UpdateEntity(c);
  FireCreatedInZone(c);
  if (copySet >= 0) AddToSelectionSet(copySet, c);
  MoveEntity(c, vector);
  UpdateEntity(c);
  DrawEntityIfLayerVisible(c, kDrawDraw);
  JournalEntityCreated(c);
  JoinWallSet(c, wallSet);
  // When the source was the last of its group, its copy ends the copied group too.
  if (e.last) CloseEntityGroup(c);
}

}  // namespace

// ---- Deleting ----------------------------------------------------------------------------------

void DeleteEntityUndoable(TEntityRecord& e, bool redraw) {
  // An entity with a nil layer lives inside a wall. Openings and junctions are unlinked from their
  // owner, and it is the wall's change that is journalled; other types are ignored.
  if (IsNilAddress(e.layer)) {
    if (e.type != TEntityType::wallOpen && e.type != TEntityType::walljunc) return;
    TEntityRecord wall;
    if (!ReadEntity(wall, e.ownerWall)) return;
    CollectWallDimLinks(wall, kDimUpdateWallChanged);
    JournalEntityChanged(wall);
    Draw(wall, kDrawErase);
    RemoveFromAllSelectionSets(e);
    UnlinkWallItem(e, wall);
    UpdateEntity(wall);
    Draw(wall, kDrawDraw);
    return;
  }
  if (e.type == TEntityType::wall) CollectWallDimLinks(e, kDimUpdateWallDeleted);
  // The wall must not keep a link to a dimension that is gone. It is journalled before the link is
  // removed; if the key finds no wall, the dimension is deleted all the same.
  if (e.type == TEntityType::wallDim) {
    TEntityRecord wall;
    if (WallServicesPort().FindEntityByLayerAndIndex(wall, e.WallLyr, e.WallLyrIndex)) {
      JournalEntityChanged(wall);
      WallServicesPort().RemoveWallDimLink(wall, e);
    }
  }
  JournalEntityDeleted(e);
  if (redraw) Draw(e, kDrawErase);
  DeleteEntity(e);
}

std::int32_t DeleteFilteredEntities(const TEntityFilter& filter, bool redraw, bool report) {
  SetGaugeHighlight(true);
  std::int32_t count = 0;
  TEntityType lastType = TEntityType::none;
  WalkFilter(filter, [&](TEntityRecord& e) {
    // The type is noted before the deletion, for the report that names a single entity by its
    // type. For any other count, zero included, the text gives the number instead.
    lastType = e.type;
    DeleteEntityUndoable(e, redraw);
    ++count;
    return true;
  });
  SetGaugeHighlight(false);
  if (report) {
    if (count == 1) {
      EditDisplayPort().ReportEntityError(kDeletedEntityReport, lastType);
    } else {
      TShortString text;
      AppendInteger(text, kShortStringMax, count);
      AppendMessageText(text, kShortStringMax, kEntitiesWord);
      AppendMessageText(text, kShortStringMax, kDeletedWord);
      ShowInfoText(text.View());
    }
  }
  return count;
}

// Deletes one wall as an undo step of its own. Each neighbour is journalled, loses its junction to
// this wall and is redrawn before the wall itself goes.
void DeleteWallUndoable(TEntityRecord& wall) {
  BeginUndoStep();
  Draw(wall, kDrawErase);
  for (const TEntityRecord& junction : WallItemsOf(wall, TEntityType::walljunc)) {
    TEntityRecord partner, back;
    if (!FindPartner(wall, junction, partner, back) || SameAddress(partner.addr, wall.addr)) continue;
    Draw(partner, kDrawErase);
    CollectWallDimLinks(partner, kDimUpdateWallChanged);
    JournalEntityChanged(partner);
    UnlinkWallItem(back, partner);
    UpdateEntity(partner);
    Draw(partner, kDrawDraw);
  }
  // The wall is read again, as unlinking the neighbours may have touched its stored record. Redraw
  // is off in the deletion below because the wall was erased at the start.
  TEntityRecord fresh;
  if (ReadEntity(fresh, wall.addr)) {
    TEntityFilter single;
    InitEntityFilter(single);
    SetFilterSingle(single, fresh);
    DeleteFilteredEntities(single, false, true);
  }
  EndUndoStep(kDeleteWallsLabel);
}

namespace {

TEntityFilter SetFilter(std::int16_t set) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  return filter;
}

// Does the work in separate passes: collect into setB the neighbours outside setA, journal them
// all, unlink their junctions to setA, delete setA, then draw the neighbours. The content of setB
// is lost, as it is cleared at both ends.
void DeleteSelectedWallsTraced(std::int16_t setA, std::int16_t setB) {
  EditDisplayPort().BeginDeviceDraw();
  BeginUndoStep();
  SetGaugeHighlight(true);
  ClearSelectionSet(setB);
  WalkFilter(SetFilter(setA), [&](TEntityRecord& wall) {
    if (wall.type != TEntityType::wall) return true;
    for (const TEntityRecord& junction : WallItemsOf(wall, TEntityType::walljunc)) {
      TEntityRecord partner, back;
      if (!FindPartner(wall, junction, partner, back)) continue;
      // A neighbour that is itself selected goes too, so its junctions need no unlinking.
      if (IsInSelectionSet(setA, partner) || IsInSelectionSet(setA, back)) continue;
      AddToSelectionSet(setB, partner);
    }
    return true;
  });
  JournalFilteredEntities(SetFilter(setB));
  WalkFilter(SetFilter(setB), [&](TEntityRecord& partner) {
    Draw(partner, kDrawErase);
    for (TEntityRecord& junction : WallItemsOf(partner, TEntityType::walljunc)) {
      TEntityRecord other, back;
      // Junctions whose partner is not being deleted are kept.
      if (!WallServicesPort().FindJunctionPartner(junction, other, back) || !IsInSelectionSet(setA, other)) continue;
      UnlinkWallItem(junction, partner);
    }
    UpdateEntity(partner);
    return true;
  });
  SetGaugeHighlight(false);
  DeleteFilteredEntities(SetFilter(setA), true, true);
  WalkFilter(SetFilter(setB), [](TEntityRecord& partner) {
    Draw(partner, kDrawDraw);
    return true;
  });
  ClearSelectionSet(setB);
  SetGaugeHighlight(false);
  EndUndoStep(kDeleteWallsLabel);
  EditDisplayPort().EndDeviceDraw();
}

}  // namespace

// Deletes the other entities of setA at once and its walls in a second walk. setB is scratch space
// and holds two kinds of wall: unmarked ones to delete and marked neighbours that stay. If A is
// selected and its neighbour B is not, setB ends as A unmarked and B marked, and the walk takes A
// alone.
void DeleteSelectedWalls(std::int16_t setA, std::int16_t setB) {
  if (IsTraceChannelOn(kTraceUndo)) {
    DeleteSelectedWallsTraced(setA, setB);
    return;
  }
  EditDisplayPort().BeginDeviceDraw();
  BeginUndoStep();
  ClearSelectionSet(setB);
  std::int32_t walls = 0;
  // The walls wait for the second walk, where their neighbours let go of them first.
  TSelectionRun run({});
  const std::int32_t others = run.Run(SetFilter(setA), [&](TEntityRecord& e) {
    if (!IsLayerEditableFor(e.layer)) return TRunStep::kPassed;
    if (e.type == TEntityType::wall) {
      // A mark left over from elsewhere would make the second walk skip this wall, so it is
      // cleared on entry.
      SetEntityMark(e, false);
      AddToSelectionSet(setB, e);
      // Walls are passed here and counted in the second walk, which keeps the two numbers of the
      // report apart.
      return TRunStep::kPassed;
    }
    DeleteEntityUndoable(e, true);
    return TRunStep::kDone;
  });
  SetGaugeHighlight(true);
  TEntityFilter unmarked = SetFilter(setB);
  SetFilterSkipMarked(unmarked);
  // After a break the walls met so far stay, with what was deleted before it.
  if (!run.Broken()) WalkFilter(unmarked, [&](TEntityRecord& wall) {
    if (wall.type != TEntityType::wall || !IsLayerEditableFor(wall.layer)) return true;
    for (const TEntityRecord& junction : WallItemsOf(wall, TEntityType::walljunc)) {
      TEntityRecord partner, back;
      if (!FindPartner(wall, junction, partner, back)) continue;
      if (!IsInSelectionSet(setB, partner)) {
        // A neighbour that stays: journalled once, then marked so that the walk passes it.
        JournalEntityBeforeChange(partner);
        Draw(partner, kDrawErase);
        SetEntityMark(partner, true);
        AddToSelectionSet(setB, partner);
      }
      // An unmarked partner is due for deletion itself, so just the walls that stay are unlinked.
      // The record is read again so that the update does not write back an older copy when several
      // junctions lead to the same neighbour.
      if (IsEntityMarked(partner)) {
        TEntityRecord fresh;
        if (!ReadEntity(fresh, partner.addr)) continue;
        UnlinkWallItem(back, fresh);
        UpdateEntity(fresh);
      }
    }
    TEntityRecord fresh;
    if (ReadEntity(fresh, wall.addr)) {
      ++walls;
      DeleteEntityUndoable(fresh, true);
    }
    return true;
  });
  // Neighbours are redrawn and lose their marks. After a break the set also holds the collected
  // walls that were not deleted, and they are drawn again too.
  WalkFilter(SetFilter(setB), [](TEntityRecord& partner) {
    Draw(partner, kDrawDraw);
    SetEntityMark(partner, false);
    return true;
  });
  ClearSelectionSet(setB);
  SetGaugeHighlight(false);
  EndUndoStep(kDeleteWallsLabel);
  ReportDeletedCounts(walls, others);
  EditDisplayPort().EndDeviceDraw();
}

// Picks singular or plural by each count. One wall and three others use kWallsOneAnd and
// kOthersMany; two zeros also reach the last branch and are shown as plurals.
void ReportDeletedCounts(std::int32_t walls, std::int32_t others) {
  TShortString text;
  if (others > 0 && walls == 0) {
    AppendInteger(text, kShortStringMax, others);
    AppendMessageText(text, kShortStringMax, others == 1 ? kOthersOne : kOthersMany);
  } else if (walls > 0 && others == 0) {
    AppendInteger(text, kShortStringMax, walls);
    AppendMessageText(text, kShortStringMax, walls == 1 ? kWallsOne : kWallsMany);
  } else {
    AppendInteger(text, kShortStringMax, walls);
    AppendMessageText(text, kShortStringMax, walls == 1 ? kWallsOneAnd : kWallsManyAnd);
    AppendInteger(text, kShortStringMax, others);
    AppendMessageText(text, kShortStringMax, others == 1 ? kOthersOne : kOthersMany);
  }
  ShowInfoText(text.View());
}

// ---- Moving and copying ------------------------------------------------------------------------

void MoveCopyEntities(const TEntityFilter& filter, const TVec3& vector, TEntityAddress target, std::int32_t& count,
                      std::int16_t& breakCode, std::uint8_t& openingMet, std::int16_t wallSet, bool copy) {
  openingMet = 0;
  EditDisplayPort().BeginDeviceDraw();
  // A nil target keeps entities in their own layers. This gives three cases below: a copy to
  // either place, a move in place, and a move into the target layer.
  const bool toLayer = !IsNilAddress(target);
  TSelectionRunOptions options;
  options.copy = copy;
  TSelectionRun run(options);
  // Copies, and entities moved into another layer, may come up again later in the walk (at the
  // target layer's tail): the run passes them.
  count = run.Run(filter, [&](TEntityRecord& e) {
    if (e.type == TEntityType::wallOpen) {
      // Openings are passed over and merely reported to the caller; MoveCopyOpenings is the
      // routine that handles them.
      openingMet = 1;
      return TRunStep::kPassed;
    }
    // Dimensions are not moved on their own, since they follow their wall through its links.
    if (e.type == TEntityType::wallDim || IsNilAddress(e.layer)) return TRunStep::kPassed;
    const bool wall = e.type == TEntityType::wall;
    if (copy) {
      TEntityRecord c;
      const bool added = toLayer ? AddCopyToLayer(e, c, target) : AddEntityWithChildren(e, c, false, true);
      if (!added) return TRunStep::kRefused;
      FreeWallDimLinks(c);
      GiveNewNumber(c);
      MoveEntity(c, vector);
      UpdateEntity(c);
      if (toLayer) {
        DrawEntityIfLayerVisible(c, kDrawDraw);
      } else {
        Draw(c, kDrawDraw);
      }
      if (wall && toLayer) RenumberCopiedWallItems(c);
      run.Copied(c);
      JoinWallSet(c, wallSet);
      if (e.last) CloseEntityGroup(c);
    } else if (!toLayer) {
      if (wall) CollectWallDimLinks(e, kDimUpdateWallChanged);
      // Layer and number stay the same here, so the vector is enough for the journal. A move to
      // another layer needs the deleted and created pair instead.
      JournalEntityMoved(e, vector);
      Draw(e, kDrawErase);
      MoveEntity(e, vector);
      UpdateEntity(e);
      Draw(e, kDrawDraw);
      JoinWallSet(e, wallSet);
    } else {
      TPendingDimList links;
      if (wall) CollectWallDimLinks(e, kDimUpdateWallMoved, &links);
      JournalEntityDeleted(e);
      Draw(e, kDrawErase);
      MoveEntity(e, vector);
      UpdateEntity(e);
      FireDeleted(e);
      e.layer = target;
      UpdateEntity(e);
      // The number is drawn from the target layer, as the old one may already be in use there.
      e.index = NextEntityNumber(target);
      UpdateEntity(e);
      DrawEntityIfLayerVisible(e, kDrawDraw);
      if (wall) ApplyPrivateDimList(e, links, kDimUpdateWallMoved, target, {});
      JournalEntityCreated(e);
      JoinWallSet(e, wallSet);
      run.Moved(e);
    }
    return TRunStep::kDone;
  });
  breakCode = run.BreakCode();
  EditDisplayPort().EndDeviceDraw();
  CloseAllLayerGroups();
}

// Moves or copies the openings of the filter and passes over other types. breakCode is written
// only after an opening has been tried, so the caller must set it beforehand.
void MoveCopyOpenings(const TEntityFilter& filter, const TVec3& vector, bool copy, std::int32_t& count,
                      std::int16_t& breakCode) {
  SetGaugeHighlight(true);
  count = 0;
  // A separate first pass journals the openings before the first one moves, so that no entry
  // records a state already changed by an earlier move.
  WalkFilter(filter, [](TEntityRecord& e) {
    if (e.type == TEntityType::wallOpen) JournalEntityBeforeChange(e);
    return true;
  });
  WalkFilter(filter, [&](TEntityRecord& e) {
    if (e.type != TEntityType::wallOpen) return true;
    TEntityRecord placed;
    if (MoveOpeningToWall(e, vector, copy, placed)) ++count;
    // The break is checked between openings, so the current one is finished and counted before the
    // walk stops.
    breakCode = static_cast<std::int16_t>(BreakPort().CheckBreak());
    return breakCode == kBreakNone;
  });
  if (count > 0) {
    TShortString text;
    AppendInteger(text, kShortStringMax, count);
    AppendMessageText(text, kShortStringMax, copy ? kOpeningsCopied : kOpeningsMoved);
    ShowInfoText(text.View());
  }
  SetGaugeHighlight(false);
}

bool MoveCopyOneOpening(TEntityRecord& opening, const TVec3& vector, bool copy, TEntityRecord& newItem) {
  // MoveOpeningToWall journals the target wall but not the opening, so its callers must do this
  // first.
  JournalEntityBeforeChange(opening);
  return MoveOpeningToWall(opening, vector, copy, newItem);
}

// Picks the wall nearest to the shifted opening, builds a new item on that wall's axis and, for a
// move, unlinks the old item afterwards. If the owner cannot be read or no wall is picked, it
// returns false before changing anything and newItem is left alone.
bool MoveOpeningToWall(TEntityRecord& opening, const TVec3& vector, bool copy, TEntityRecord& newItem) {
  TEntityFilter walls;
  InitEntityFilterAllLayers(walls);
  FilterAllowType(walls, static_cast<int>(TEntityType::wall));
  SetFilterZRange(walls, opening.Bound.base, opening.Bound.hite);
  const TWallAxis& axis = opening.Bound;
  const TVec3 reference = AddVec(AxisLocalToWorld(axis, AxisNormalisedToLocal(axis, 0, 0, 0)), vector);
  const TVec3 corner = AddVec(AxisLocalToWorld(axis, AxisFlaggedToLocal(axis, 0, 0, 0)), vector);
  TEntityRecord oldWall;
  if (!ReadEntity(oldWall, opening.ownerWall)) return false;
  TViewMatrices view;
  ViewDisplayPort().GetViewMatrices(view);
  TEntityRecord target;
  // The pick works in view coordinates, so the shifted point goes through the view matrix first.
  if (!PickNearestEntity(target, TransformPoint(reference, view.effective), walls, true)) return false;
  JournalEntityBeforeChange(target);
  const TVec3 local = AxisWorldToLocal(target.Bound, reference);
  const TVec3 localCorner = AxisWorldToLocal(target.Bound, corner);
  const bool sameWall = SameAddress(target.addr, oldWall.addr);
  Draw(oldWall, kDrawErase);
  if (!sameWall) Draw(target, kDrawErase);

  TEntityRecord item = opening;
  // The new item starts without attributes, so it never shares the opening's chain by accident; a
  // copy gets its own chain below and a move takes the chain over.
  SetNilAddress(item.attrHead);
  SetNilAddress(item.attrTail);
  item.Bound = target.Bound;
  const float length = GetAxisLength(opening.Bound);
  // The opening is centred on the reference point along the target axis and keeps its length:
  // local.y 4 and length 1 give 3.5 to 4.5. Its height is kept in the same way, measured up from
  // reference.z.
  SetAxisStart(item.Bound, local.y - length / 2);
  SetAxisEnd(item.Bound, local.y + length / 2);
  SetAxisBottom(item.Bound, reference.z);
  SetAxisTop(item.Bound, reference.z + (opening.Bound.hite - opening.Bound.base));
  SetAxisFlagsFromPoint(item.Bound, localCorner);
  bool placed = false;
  if (AddWallItem(item, target)) {
    UpdateEntity(target);
    TRecordStore& store = RecordStoreOf(target);
    if (copy) {
      if (!IsNilAddress(opening.attrHead)) {
        CopyAttributeChainIn(opening.attrHead, RecordStoreOf(opening), store, item.attrHead, item.attrTail);
      }
      WriteEntityPieces(item);
    } else {
      item.attrHead = opening.attrHead;
      item.attrTail = opening.attrTail;
      WriteEntityPieces(item);
      TEntityRecord old;
      if (ReadEntityIn(old, opening.addr, RecordStoreOf(opening))) {
        // The chain now belongs to the new item. The old record must be stored without it before
        // being unlinked, or two items would own the same attributes.
        SetNilAddress(old.attrHead);
        SetNilAddress(old.attrTail);
        WriteEntityPieces(old);
        // On a move within one wall, AddWallItem has just changed this record, so the copy read at
        // the start is out of date.
        TEntityRecord wall;
        if (ReadEntity(wall, oldWall.addr)) {
          UnlinkWallItem(old, wall);
          UpdateEntity(wall);
        }
      }
    }
    placed = true;
  }
  newItem = item;
  // Read again for the same reason: unlinking may have changed the target after it was last
  // stored.
  TEntityRecord stored;
  if (ReadEntity(stored, target.addr)) {
    UpdateEntity(stored);
    Draw(stored, kDrawDraw);
  }
  if (!sameWall && ReadEntity(stored, oldWall.addr)) Draw(stored, kDrawDraw);
  return placed;
}

// ---- Zones -------------------------------------------------------------------------------------

void TransferEntitiesToZone(const TEntityFilter& filter, const TVec3& vector, std::string_view zone,
                            std::int16_t wallSet, bool copy) {
  SetGaugeHighlight(true);
  const int copySet = copy ? CopySetNumber() : -1;
  std::unordered_set<std::uint32_t> done;
  WalkFilter(filter, [&](TEntityRecord& e) {
    // Openings and other wall items go along with their wall, and dimensions follow through its
    // links.
    if (e.type == TEntityType::wallOpen || e.type == TEntityType::wallDim || IsNilAddress(e.layer)) return true;
    if (done.count(AddressKey(e.addr)) != 0) return true;
    TransferOne(e, vector, zone, wallSet, copy, copySet, done);
    return true;
  });
  CloseAllLayerGroups();
  // Junctions are settled once, after the whole walk, when the walls of the set are all in their
  // new layers.
  if (wallSet > 0) WallServicesPort().UpdateAllWallJunctions(wallSet);
  SetGaugeHighlight(false);
}

void AdjustEntityToZone(TEntityRecord& e, std::string_view zone) {
  // Moves the record to the layer of the same kind in the given zone and fits its heights. If the
  // source layer has no zone or workspace, or no target layer is found, the entity stays unchanged
  // and no event is sent.
  TLayerRecord source;
  if (!ReadLayer(e.layer, source)) return;
  TShortString sourceZone, kind, suffix;
  float sourceBase = 0, sourceTop = 0;
  if (!GetLayerZone(source, sourceZone, kZoneDescriptionMax, kind, kZoneDescriptionMax, suffix,
                    kZoneDescriptionMax) ||
      !GetLayerWorkspace(source, sourceBase, sourceTop)) {
    return;
  }
  TLayerRecord target;
  if (!FindZoneLayer(target, zone, kind.View(), true)) return;
  FireDeleted(e);
  e.layer = target.addr;
  UpdateEntity(e);
  float targetBase = 0, targetTop = 0;
  // The layer has already changed at this point; without a target workspace just the heights stay
  // as they were.
  if (!GetLayerWorkspace(target, targetBase, targetTop)) return;
  // Source 0 to 3 and target 10 to 12.5 give a shift of 10 and storeys of 3 and 2.5.
  const float shift = targetBase - sourceBase;
  const float sourceStorey = sourceTop - sourceBase;
  const float targetStorey = targetTop - targetBase;
  switch (e.type) {
    case TEntityType::circle:
    case TEntityType::arc:
    case TEntityType::bezier:
    case TEntityType::bSpline:
    case TEntityType::ellipse:
    case TEntityType::chars:
    case TEntityType::disTxt:
      e.base += shift;
      e.hite += shift;
      UpdateEntity(e);
      return;
    case TEntityType::polyline: {
      const float height = e.hite - e.base;
      if (e.Typ == 1 || e.Typ == 3) {
        ShiftStorey(e.base, e.hite, shift, sourceStorey, targetStorey);
      } else {
        // A Typ 2 polyline lying exactly at the source top goes to the target top: with those
        // numbers base 3 becomes 12.5, not 13. Its own height is kept.
        e.base = e.Typ == 2 && e.base == sourceTop ? targetTop : e.base + shift;
        e.hite = e.base + height;
      }
      UpdateEntity(e);
      if (e.Typ == 1) SetBaseAttributes(e, e.base);
      TRecordStore& store = RecordStoreOf(e);
      const std::int32_t limit = StoreWalkLimit(store);
      TEntityAddress at = e.firstVoid;
      // The limit ends the walk even if the chain of contours runs in a circle. Each contour takes
      // the heights of the outline.
      for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
        TEntityRecord contour;
        if (!ReadSubContour(contour, at, store)) break;
        contour.base = e.base;
        contour.hite = e.hite;
        WriteSubContour(contour);
        at = contour.next;
      }
      return;
    }
    case TEntityType::wall: {
      ShiftStorey(e.Bound.base, e.Bound.hite, shift, sourceStorey, targetStorey);
      UpdateEntity(e);
      std::vector<TEntityRecord> items;
      ForEachWallItem(e, [&](const TEntityRecord& item) {
        items.push_back(item);
        return true;
      });
      for (TEntityRecord& item : items) {
        if (item.type == TEntityType::walljunc) {
          ShiftStorey(item.Bound.base, item.Bound.hite, shift, sourceStorey, targetStorey);
          ShiftStorey(item.Surf.base, item.Surf.hite, shift, sourceStorey, targetStorey);
          // Set after the wall has its new layer, since the wall is passed along for the key.
          WallServicesPort().SetJunctionPartnerKey(item, e);
        } else if (item.type == TEntityType::wallOpen) {
          // Openings are just shifted, keeping their height above the wall's base even when the
          // wall takes a new storey height.
          item.Bound.base += shift;
          item.Bound.hite += shift;
        }
        item.index = NextEntityNumber(e.layer);
        WriteEntityPieces(item);
      }
      return;
    }
    case TEntityType::wallDim:
      // A wall dimension is flat, so both heights take the target base, whatever they were before.
      e.Bound.base = targetBase;
      e.Bound.hite = targetBase;
      UpdateEntity(e);
      return;
    // The other types are shifted in z and not stored here; callers must follow with UpdateEntity,
    // as TransferOne does after numbering.
    default: MoveEntity(e, TVec3{0, 0, shift}); return;
  }
}

}  // namespace kv
