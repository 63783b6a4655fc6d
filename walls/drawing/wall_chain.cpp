/*
 * Checks, stores and joins the walls of one drawing run, and takes them back newest first.
 * AddChainWall looks up the previous wall, refuses a bad axis or zone before storing anything,
 * then aligns, stores, links, journals and joins the wall and pushes its reference onto the ring.
 * UndoLastChainWall steps back through the same ring and shortens the wall that becomes newest.
 * CheckWallZone keeps the current layer and the default heights in step with the zone.
 */
#include "walls/drawing/wall_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_references.h"

namespace kv {
namespace {
namespace wall_chain {

constexpr std::int16_t kTurnsBackMessage = Msg(2724);
constexpr std::int16_t kCornerNotJoinedMessage = Msg(2725);
constexpr std::int16_t kNoZoneMessage = Msg(3106);
constexpr std::int16_t kNothingToTakeBackMessage = Msg(6);
constexpr std::int16_t kTakeBackLabel = Msg(3279);
constexpr std::int16_t kWallKindMessage = Msg(2396);
constexpr std::int16_t kWallWidthFieldMessage = Msg(2398);
constexpr std::int16_t kWidthRecordMarkMessage = Msg(5908);

// A wall must be longer than one unit along its axis to be stored.
constexpr float kShortestWall = 1.0f;
// The new wall runs back along the previous one when their tangents' dot product is this near -1.
constexpr double kTurnBackTolerance = 1e-4;

// Longer text is cut and no terminating zero is written, so the result must be compared over the
// full length with memcmp.
void BlankPadded(std::string_view text, char (&out)[kLayerNameLength]) {
  std::memset(out, ' ', kLayerNameLength);
  std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), kLayerNameLength));
}

const TWallChainEntry& Newest(const TWallChainHistory& chain) { return chain.entries[chain.index]; }

// The index moves before the write, so after a clear the first wall goes to slot 1. Slot 39 is
// followed by slot 0, and the 41st wall overwrites the oldest, which the chain can then no longer
// take back.
void PushChainWall(TWallChainHistory& chain, TEntityRecord& wall, const TVec3& chainStart) {
  chain.index = static_cast<std::int16_t>((chain.index + 1) % kWallChainLength);
  TWallChainEntry& e = chain.entries[chain.index];
  GetEntityReference(wall, e.layerName, e.number);
  e.start = chainStart;
}

// Zeroing the number marks the slot empty, so walking back round the whole ring stops there
// instead of finding an old wall again. Adding 39 keeps the index from going negative: slot 0
// steps back to (0 + 39) % 40 = 39.
void PopChainWall(TWallChainHistory& chain) {
  chain.entries[chain.index].number = 0;
  chain.index = static_cast<std::int16_t>((chain.index + kWallChainLength - 1) % kWallChainLength);
}

// Compares the directions at the corner in plan, with z left out. Tangents (1, 0) and (-1, 0) give
// -1 and count as turning back; a right angle gives 0 and passes.
bool TurnsBack(const TEntityRecord& previous, const TEntityRecord& wall, const TVec3& corner) {
  const TVec3 a = GetAxisTangent(previous.Bound, corner);
  const TVec3 b = GetAxisTangent(wall.Bound, corner);
  const double dot = double(a.x) * b.x + double(a.y) * b.y;
  return std::abs(dot + 1) <= kTurnBackTolerance;
}

void LinkNewWall(TEntityRecord& wall) {
  if (!ViewState().LinkNewEntities()) return;
  bool linked = CopyDbLinkByMessageToEntity(wall);
  // The call stands before `|| linked` so that it runs even when an earlier copy succeeded; the
  // other way round, short-circuiting would skip it.
  linked = CopyDefaultDbLinkToEntity(wall) || linked;
  linked = CopyQuantityDbLinkToEntity(wall) || linked;
  if (linked) ReadEntity(wall, wall.addr);
}

// Both records are journalled before the join alters them, and the previous wall is erased while
// its old shape is still at hand. A failed join is only reported; neither wall is removed.
// AddChainWall draws the new wall itself.
void JoinToPrevious(TEntityRecord& previous, TEntityRecord& wall, const TVec3& corner) {
  ReadEntity(previous, previous.addr);
  JournalEntityChanged(wall);
  JournalEntityChanged(previous);
  EditDisplayPort().DrawEntity(previous, kDrawErase);
  if (!JoinWallsAtCorner(previous, wall, corner, true, false)) ShowInfoMessage(kCornerNotJoinedMessage);
  ReadEntity(previous, previous.addr);
  ReadEntity(wall, wall.addr);
  EditDisplayPort().DrawEntity(previous, kDrawDraw);
}

// Deletes the entity as one undo step, the selection set 14 and the scratch layer emptied first.
void TakeBackUndoable(TEntityRecord& entity) {
  BeginUndoStepClearScratch();
  DeleteWallUndoable(entity);
  EndUndoStep(kTakeBackLabel);
}

// The wall before the one taken back ends at the restored start point again when its corner join
// had lengthened it past there.
void ShortenToStart(TEntityRecord& wall, const TVec3& start) {
  const float along = AxisWorldToLocal(wall.Bound, start).y;
  // With back 0, front 1150 and a start at 1000 the wall is cut to 1000. A front of exactly 1000,
  // or one that the join had shortened to 850, is left alone.
  if (!(along > wall.Bound.back && along < wall.Bound.front)) return;
  EditDisplayPort().DrawEntity(wall, kDrawErase);
  SetAxisEnd(wall.Bound, along);
  StoreEntity(wall, false, true, true);
  EditDisplayPort().DrawEntity(wall, kDrawDraw);
}

void TakeBackLastOfLayer() {
  TLayerRecord layer;
  TEntityRecord last;
  // Only a wall: the key takes back walls, never a line or a text that happens to be last.
  if (!ReadCurrentLayer(layer) || IsNilAddress(layer.last) || !ReadEntity(last, layer.last) ||
      last.type != TEntityType::wall) {
    ShowInfoMessage(kNothingToTakeBackMessage);
    return;
  }
  TakeBackUndoable(last);
}

}  // namespace wall_chain
}  // namespace



// Value initialisation sets every number to 0, which is what WallChainEmpty and the lookup test
// for.
void ClearWallChain(TWallChainHistory& chain) { chain = TWallChainHistory{}; }

bool WallChainEmpty(const TWallChainHistory& chain) { return wall_chain::Newest(chain).number == 0; }

bool ReadNewestChainWall(const TWallChainHistory& chain, TEntityRecord& wall) {
  const TWallChainEntry& e = wall_chain::Newest(chain);
  return e.number != 0 && FindEntityByReference(wall, e.layerName, e.number) && wall.type == TEntityType::wall;
}

bool CheckWallZone(TWallZoneWatch& watch, bool force) {
  TShortString zone, kind;
  // `changed` starts true so that a failed zone lookup does not take the early return but goes on
  // to the activation.
  bool result = false, changed = true;
  if (GetCurrentZone(zone, kind)) {
    char name[kLayerNameLength];
    wall_chain::BlankPadded(zone.View(), name);
    result = !zone.Empty();
    changed = std::memcmp(name, watch.zone, kLayerNameLength) != 0;
    std::memcpy(watch.zone, name, kLayerNameLength);
  }
  if (!changed && !force) return result;
  result = ActivateZoneConstructionLayer(zone.View());
  TLayerRecord layer;
  float base = 0, top = 0;
  if (ReadCurrentLayer(layer) && GetLayerWorkspace(layer, base, top)) {
    DrawingSettings().SetDefaultBase(base);
    DrawingSettings().SetDefaultHeight(top);
    LayerShellPort().ShowCoordinateStatus();
  }
  return result;
}

bool AddChainWall(TWallChainHistory& chain, TWallZoneWatch& zone, TEntityRecord& wall, const TVec3& chainStart) {
  TEntityRecord previous;
  const bool hasPrevious = ReadNewestChainWall(chain, previous);
  // Written as a negated greater-than, so a NaN length is refused too. This refusal shows no
  // message.
  if (!(wall.Bound.front - wall.Bound.back > wall_chain::kShortestWall)) return false;
  TVec3 corner{};
  if (hasPrevious) {
    corner = WallJoinPoint(previous, 1);
    if (wall_chain::TurnsBack(previous, wall, corner)) {
      ShowInfoMessage(wall_chain::kTurnsBackMessage);
      return false;
    }
  }
  if (!CheckWallZone(zone, false)) {
    ShowInfoMessage(wall_chain::kNoZoneMessage);
    return false;
  }
  // The heights are taken after the check: a zone it has just found brings its own.
  SetAxisBottom(wall.Bound, DrawingSettings().DefaultBase());
  SetAxisTop(wall.Bound, DrawingSettings().DefaultHeight());
  // With a width of 300, factors 0, 0.5 and -0.5 give offsets of 0, 150 and -150. The length and
  // turn-back checks have already run on the axis as it was before this move.
  const float offset = DrawingSettings().DoubleLineSpacing() * ViewState().WallAxisFactor();
  wall.Bound = OffsetAxis(wall.Bound, offset);
  wall.ExCenter = offset;
  if (!AddEntity(wall, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    ClearWallChain(chain);
    return false;
  }
  wall_chain::LinkNewWall(wall);
  JournalEntityCreated(wall);
  if (hasPrevious) {
    wall_chain::JoinToPrevious(previous, wall, corner);
  } else if (DrawingSettings().AutoJoinWalls() == 1) {
    if (JoinWallEndUnchecked(wall, true, -1)) ReadEntity(wall, wall.addr);
  }
  wall_chain::PushChainWall(chain, wall, chainStart);
  UpdateEntity(wall);
  EditDisplayPort().DrawEntity(wall, kDrawDraw);
  return true;
}

void UndoLastChainWall(TWallChainHistory& chain, TVec3& startPoint) {
  TEntityRecord wall;
  // When the newest wall is gone, the older entries are dropped with it, even if their walls still
  // exist.
  if (!ReadNewestChainWall(chain, wall)) {
    ClearWallChain(chain);
    wall_chain::TakeBackLastOfLayer();
    return;
  }
  // The start is read before the pop, because the pop moves the index. The pop in turn comes
  // before the second lookup, which then finds the wall drawn before this one.
  startPoint = wall_chain::Newest(chain).start;
  TSystemVariables& sys = Sys();
  const float p[3] = {startPoint.x, startPoint.y, startPoint.z};
  std::copy(p, p + 3, sys.referencePoint);
  std::copy(p, p + 3, sys.basePoint);
  wall_chain::PopChainWall(chain);
  wall_chain::TakeBackUndoable(wall);
  TEntityRecord previous;
  if (ReadNewestChainWall(chain, previous)) wall_chain::ShortenToStart(previous, startPoint);
}

void TakeWallWidthFromCatalogue() {
  if (!ViewState().LinkNewEntities()) return;
  const std::string kindName = MessageText(wall_chain::kWallKindMessage);
  std::string text;
  if (!CataloguePort().GetDrawingAttributeText(kindName, text)) return;
  if (text.find(MessageText(wall_chain::kWidthRecordMarkMessage)) == std::string::npos) return;
  float width = 0;
  if (CataloguePort().GetLinkedLength(kindName, MessageText(wall_chain::kWallWidthFieldMessage), width)) {
    DrawingSettings().SetDoubleLineSpacing(width);
  }
}

}  // namespace kv
