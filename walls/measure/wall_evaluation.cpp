#include "walls/measure/wall_evaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/layers/zone_layers.h"
#include "database/records/child_records.h"
#include "database/records/path_segments.h"
#include "database/records/wall_items.h"
#include "foundation/core/context.h"
#include "geometry/junction_box.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_queries.h"

namespace kv {

namespace {

constexpr std::uint16_t kItemOnSideB = 1;  // the item lies on side B
constexpr std::uint16_t kItemAtEnd = 2;   // the junction lies at the wall's end
// A cursor left running by a macro that loops costs little, but a table without bound would let a
// runaway macro take the memory.
constexpr std::size_t kMaxCursors = 4096;
constexpr std::int32_t kHandleGenerations = 0x7FFF;  // keeps every handle positive
constexpr float kJointTolerance = 1;
constexpr float kNoRoofCut = 1e12f;

struct TCursorSlot {
  bool live = false;
  std::int32_t generation = 1;
  TWallEvaluation state;
  bool begun = false, sideChosen = false, sideDone = false;
  // The sides' starts as begun: a junction piece moves the side's start on, and a side chosen
  // again is walked afresh.
  float startA = 0, startB = 0;
  std::int32_t steps = 0;  // items met on the side, bounded by the chain's walk limit
};

struct TCursorTable {
  std::vector<TCursorSlot> slots;
};

TCursorTable& Table() { return Ctx().State<TCursorTable>(); }

std::int32_t HandleOf(std::size_t index, std::int32_t generation) {
  return (generation << 16) | static_cast<std::int32_t>(index + 1);
}

// The handle's cursor; none for 0, a handle never given, or one whose cursor was freed since.
TCursorSlot* FindCursor(std::int32_t handle) {
  if (handle <= 0) return nullptr;
  const std::int32_t index = (handle & 0xFFFF) - 1;
  std::vector<TCursorSlot>& slots = Table().slots;
  if (index < 0 || static_cast<std::size_t>(index) >= slots.size()) return nullptr;
  TCursorSlot& slot = slots[static_cast<std::size_t>(index)];
  return slot.live && slot.generation == (handle >> 16) ? &slot : nullptr;
}

bool CreateCursor(std::int32_t& handle) {
  std::vector<TCursorSlot>& slots = Table().slots;
  auto it = std::find_if(slots.begin(), slots.end(), [](const TCursorSlot& s) { return !s.live; });
  if (it == slots.end()) {
    if (slots.size() >= kMaxCursors) return false;
    slots.emplace_back();
    it = slots.end() - 1;
  }
  const std::int32_t generation = it->generation;
  *it = TCursorSlot();
  it->generation = generation;
  it->live = true;
  handle = HandleOf(static_cast<std::size_t>(it - slots.begin()), generation);
  return true;
}

void FreeCursor(TCursorSlot& slot) {
  slot.live = false;
  slot.generation = slot.generation % kHandleGenerations + 1;
}

bool ReadWall(TEntityAddress address, TEntityRecord& wall) {
  return ReadEntity(wall, address) && wall.type == TEntityType::wall;
}

float OutlineDistanceSq(const TEntityRecord& room, const TVec3& point) {
  // A room is an area: its outline closes whether or not the polyline is drawn closed.
  return PathChainDistance(RecordStoreOf(room), room.firstVertex, point, true);
}

// The room polyline that the piece at the point faces; remembered, so that the next pieces of the
// wall, which mostly face the same room, find it at once.
bool FindRoom(TWallEvaluation& s, const TVec3& point, TEntityRecord& room) {
  if (!s.RoomLayerValid) return false;
  if (s.LastRoomValid && ReadEntity(room, s.LastRoom) && room.type == TEntityType::polyline &&
      OutlineDistanceSq(room, point) <= kJointTolerance * kJointTolerance) {
    return true;
  }
  TLayerRecord layer;
  if (!ReadLayer(s.RoomLayer, layer)) return false;
  const float reach = std::fabs(s.AcrossB - s.AcrossA) / 2;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, s.RoomLayer);
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  TEntityAddress first, previous;
  SetNilAddress(first);
  SetNilAddress(previous);
  // The pick steps through the polylines equally near the point and comes back to the first; the
  // layer's count bounds a walk on a damaged layer.
  const std::int32_t limit = std::max<std::int32_t>(layer.cnt, 1);
  TEntityRecord candidate;
  for (std::int32_t i = 0; i < limit; ++i) {
    if (!PickNearestEntityIn(candidate, point, filter, s.RoomPickFlag != 0, previous)) return false;
    if (i == 0) {
      first = candidate.addr;
    } else if (SameAddress(candidate.addr, first)) {
      return false;
    }
    if (candidate.Typ == 1 && OutlineDistanceSq(candidate, point) <= reach * reach) {
      room = candidate;
      s.LastRoom = candidate.addr;
      s.LastRoomValid = 1;
      return true;
    }
    previous = candidate.addr;
  }
  return false;
}

void NamePiece(TWallEvaluation& s, const TEntityRecord& wall, const TEntityRecord& element, const TVec3& point,
               TWallEvaluationResult& result) {
  result.point = point;
  result.wallText = ElementRefText(wall);
  result.pieceText = ElementRefText(element);
  TEntityRecord room;
  if (FindRoom(s, point, room)) result.roomText = ElementRefText(room);
}

// A kind-2 junction whose cut leaves part of the wall's end face standing free.
bool LeavesEndFree(const TEntityRecord& wall, const TEntityRecord& junction) {
  return junction.Kind == kButtCorner &&
         std::fabs(std::fabs(wall.Bound.width) - std::fabs(junction.Surf.front - junction.Surf.back)) >
             kJointTolerance;
}

void Begin(TCursorSlot& slot, const TEntityRecord& wall) {
  TWallEvaluation& s = slot.state;
  s.Wall = wall.addr;
  // A room layer of the previous wall's zone is not this wall's.
  s.RoomLayerValid = 0;
  SetNilAddress(s.RoomLayer);
  TLayerRecord wallLayer, roomLayer;
  TShortString zone, kind, suffix;
  if (ReadLayer(wall.layer, wallLayer) &&
      GetLayerZone(wallLayer, zone, kZoneDescriptionMax, kind, kZoneDescriptionMax, suffix, kZoneDescriptionMax) &&
      !zone.View().empty() && FindZoneLayer(roomLayer, zone.View(), LayerKindROM(), false)) {
    s.RoomLayer = roomLayer.addr;
    s.RoomLayerValid = 1;
    // The take-off asks for many pieces at once: a piece without a room stays silent.
    s.RoomPickFlag = 0;
  }
  TAxisBox box = GetMitredAxisBox(wall.Bound, 0, 0);
  s.EndOpenA = s.EndOpenB = 1;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc || item.Kind == kTeeSide) return true;
    TrimBoxByJunction(box, item.Kind, item.Bound);
    ((item.Bound.hinge & kItemAtEnd) != 0 ? s.EndOpenB : s.EndOpenA) = LeavesEndFree(wall, item) ? 1 : 0;
    return true;
  });
  s.AcrossA = box.acrossMin;
  s.AcrossB = box.acrossMax;
  s.BottomZ = box.bottom;
  s.TopZ = box.top;
  s.StartA = box.startMin;
  s.EndA = box.endMin;
  s.StartB = box.startMax;
  s.EndB = box.endMax;
  std::copy(std::begin(box.faces), std::end(box.faces), std::begin(s.EdgeFlags));
  slot.startA = s.StartA;
  slot.startB = s.StartB;
  slot.begun = true;
  slot.sideChosen = false;
}

bool ChooseSide(TCursorSlot& slot, const TEntityRecord& wall, std::int16_t side) {
  TWallEvaluation& s = slot.state;
  const bool usable = side == 0 || side == 1 || (side == 2 && s.EndOpenA) || (side == 3 && s.EndOpenB);
  if (!slot.begun || !usable) return false;
  s.Side = side;
  s.Cursor = wall.firstItem;
  s.EndRetry = 0;
  s.StartA = slot.startA;
  s.StartB = slot.startB;
  slot.sideChosen = true;
  slot.sideDone = false;
  slot.steps = 0;
  return true;
}

bool CutsSide(const TEntityRecord& wall, const TEntityRecord& opening, int side) {
  if (opening.Kind >= 1 && opening.Kind <= 3) return true;
  if (opening.Kind < 4 || opening.Kind > 6) return false;
  const bool through = std::fabs(opening.Depth - wall.Bound.width) <= kJointTolerance;
  return through || static_cast<int>(opening.Bound.hinge & kItemOnSideB) == side;
}

void FacePiece(TCursorSlot& slot, const TEntityRecord& wall, float start, float end, TWallEvaluationResult& result) {
  TWallEvaluation& s = slot.state;
  MeasureWallFaceBetween(wall, start, end, s.BottomZ, s.TopZ, result.measure);
  const float across = s.Side == 0 ? s.AcrossA : s.AcrossB;
  const TVec3 point = AxisLocalToWorld(wall.Bound, {across, (start + end) / 2, (s.BottomZ + s.TopZ) / 2});
  result.itemCode = kItemWallFace;
  NamePiece(s, wall, wall, point, result);
}

void OpeningPiece(TWallEvaluation& s, const TEntityRecord& wall, const TEntityRecord& opening,
                  TWallEvaluationResult& result) {
  const TAxisBox box = GetMitredAxisBox(opening.Bound, 0, 0);
  const float along = s.Side == 0 ? (box.startMin + box.endMin) / 2 : (box.startMax + box.endMax) / 2;
  // Taken on the wall's face, where the room's outline runs, not on a recess's back.
  const float across = s.Side == 0 ? s.AcrossA : s.AcrossB;
  const TVec3 point = AxisLocalToWorld(opening.Bound, {across, along, (box.bottom + box.top) / 2});
  MeasureOpening(opening, false, result.measure);
  result.measure.Area = -result.measure.Area;
  result.itemCode = opening.Kind;
  NamePiece(s, wall, opening, point, result);
}

std::int16_t NextSidePiece(TCursorSlot& slot, const TEntityRecord& wall, TWallEvaluationResult& result) {
  TWallEvaluation& s = slot.state;
  float& start = s.Side == 0 ? s.StartA : s.StartB;
  const float end = s.Side == 0 ? s.EndA : s.EndB;
  TRecordStore& store = WallItemStore(wall);
  const std::int32_t limit = WallItemWalkLimit(wall);
  while (!IsNilAddress(s.Cursor) && slot.steps < limit) {
    ++slot.steps;
    TEntityRecord item;
    if (!ReadEntityIn(item, s.Cursor, store)) break;
    s.Cursor = item.next;
    if (item.type == TEntityType::wallOpen && CutsSide(wall, item, s.Side)) {
      OpeningPiece(s, wall, item, result);
      return 0;
    }
    if (item.type != TEntityType::walljunc || item.Kind != kTeeSide ||
        static_cast<int>(item.Bound.hinge & kItemOnSideB) != s.Side) {
      continue;
    }
    // The tee's stretch of the face is covered by the other wall; one that begins at (or
    // before) the side's start only moves the start on.
    const bool pieceBefore = item.Bound.back - start > kJointTolerance;
    const float before = start;
    start = std::max(start, item.Bound.front);
    if (pieceBefore) {
      FacePiece(slot, wall, before, item.Bound.back, result);
      return 0;
    }
  }
  SetNilAddress(s.Cursor);
  FacePiece(slot, wall, start, end, result);
  return 1;
}

// One of the two pieces of an end face: its across range at that end.
bool EndVariant(const TWallEvaluation& s, const TEntityRecord& wall, bool atEnd, int variant, float& from,
                float& to) {
  const TEntityRecord* cut = nullptr;
  TEntityRecord last;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::walljunc && item.Kind == kButtCorner &&
        ((item.Bound.hinge & kItemAtEnd) != 0) == atEnd) {
      last = item;
      cut = &last;
    }
    return true;
  });
  if (cut == nullptr) {
    if (variant != 1) return false;
    from = s.AcrossA;
    to = s.AcrossB;
  } else {
    if (!LeavesEndFree(wall, *cut)) return false;
    TVec3 p, q;
    GetAxisEndPoints(cut->Surf, p, q);
    const float a = AxisWorldToLocal(wall.Bound, p).x, b = AxisWorldToLocal(wall.Bound, q).x;
    from = variant == 1 ? s.AcrossA : std::max(a, b);
    to = variant == 1 ? std::min(a, b) : s.AcrossB;
  }
  return to - from > kJointTolerance;
}

void EndPiece(TWallEvaluation& s, const TEntityRecord& wall, bool atEnd, float from, float to,
              TWallEvaluationResult& result) {
  const float along = atEnd ? (s.EndA + s.EndB) / 2 : (s.StartA + s.StartB) / 2;
  TVec3 point = AxisLocalToWorld(wall.Bound, {(from + to) / 2, along, s.BottomZ});
  float height = kNoRoofCut;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    float h = 0;
    if (item.type == TEntityType::wallRoof && item.Bound.back <= along && along <= item.Bound.front &&
        RoofCutHeightAt(item, point, s.BottomZ, h)) {
      height = std::min(height, h);
    }
    return true;
  });
  TOpeningMeasure& m = result.measure;
  m.Kind = height < kNoRoofCut ? kMeasureSloped : kMeasureRectangle;
  m.Height = height < kNoRoofCut ? height : std::fabs(s.TopZ - s.BottomZ);
  m.Width = to - from;
  m.Area = m.Width * m.Height;
  point.z += m.Height / 2;
  result.itemCode = kItemWallFace;
  NamePiece(s, wall, wall, point, result);
}

std::int16_t NextEndPiece(TCursorSlot& slot, const TEntityRecord& wall, TWallEvaluationResult& result) {
  TWallEvaluation& s = slot.state;
  const bool atEnd = s.Side == 3;
  float from = 0, to = 0;
  const bool second = s.EndRetry != 0;
  bool found = !second && EndVariant(s, wall, atEnd, 1, from, to);
  if (!found) {
    s.EndRetry = 1;
    found = EndVariant(s, wall, atEnd, 2, from, to);
    if (!found) return -1;
    EndPiece(s, wall, atEnd, from, to, result);
    return 1;
  }
  EndPiece(s, wall, atEnd, from, to, result);
  s.EndRetry = 1;
  float f2 = 0, t2 = 0;
  return EndVariant(s, wall, atEnd, 2, f2, t2) ? 0 : 1;
}

std::int16_t NextPiece(TCursorSlot& slot, TWallEvaluationResult& result) {
  TEntityRecord wall;
  // A side walked to its end gives nothing more: a macro looping on past it would count the last
  // piece twice.
  if (!slot.sideChosen || slot.sideDone || !ReadWall(slot.state.Wall, wall)) return -1;
  const std::int16_t status =
      slot.state.Side <= 1 ? NextSidePiece(slot, wall, result) : NextEndPiece(slot, wall, result);
  if (status != 0) slot.sideDone = true;
  return status;
}

}  // namespace

void WallEvaluation(std::int16_t op, std::int32_t& handle, const TEntityRecord& wall, std::int16_t side,
                    TWallEvaluationResult& result) {
  result = TWallEvaluationResult();
  ResetOpeningMeasure(result.measure);
  if (op == kEvaluationCreate) {
    if (CreateCursor(handle)) result.status = 0;
    return;
  }
  TCursorSlot* slot = FindCursor(handle);
  if (slot == nullptr) return;
  TEntityRecord stored;
  switch (op) {
    case kEvaluationBegin:
      if (!ReadWall(wall.addr, stored)) return;
      Begin(*slot, stored);
      result.status = 0;
      return;
    case kEvaluationSide:
      if (!slot->begun || !ReadWall(slot->state.Wall, stored) || !ChooseSide(*slot, stored, side)) return;
      result.status = 0;
      return;
    case kEvaluationNext: {
      const std::int16_t status = NextPiece(*slot, result);
      if (status < 0) {
        result = TWallEvaluationResult();
        ResetOpeningMeasure(result.measure);
      }
      result.status = status;
      return;
    }
    case kEvaluationFree:
      FreeCursor(*slot);
      handle = 0;
      result.status = 0;
      return;
    default: return;
  }
}

int WallEvaluationCursorCount() {
  const std::vector<TCursorSlot>& slots = Table().slots;
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const TCursorSlot& s) { return s.live; }));
}

void FreeAllWallEvaluations() {
  for (TCursorSlot& slot : Table().slots) {
    if (slot.live) FreeCursor(slot);
  }
}

}  // namespace kv
