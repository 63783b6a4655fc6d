#include "database/regions/room_volumes.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/message_attributes.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/regions/plane_sections.h"
#include "database/regions/region_entities.h"
#include "database/regions/segment_chains.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/seams.h"
#include "foundation/text/message_numbers.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

// A roof surface larger than this share of the element's own area cannot come from one overlap:
// the outlines were read wrongly, and the piece is refused.
constexpr float kRoomAreaLimitFactor = 1.1f;
// The point marker style of the check's marks.
constexpr std::int16_t kRoomMarkerStyle = 3;

float RoomTolerance() { return std::sqrt(PointToleranceSq()); }

// The layer name without its blank padding.
std::string RoomLayerName(TEntityAddress layer) {
  TLayerRecord record;
  if (!ReadLayer(layer, record)) return std::string();
  std::string name(record.name, kLayerNameSize);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

// "drawing:layer:number", the form in which a piece names the room or roof element it came from.
TShortString RoomReferenceText(const TEntityRecord& record) {
  std::string text = Sys().drawingName.Str() + ":" + RoomLayerName(record.layer) + ":" +
                     std::to_string(GetEntityNumber(record));
  if (text.size() > static_cast<std::size_t>(kAttributeStringMax)) text.resize(kAttributeStringMax);
  return TShortString(text);
}

// Pieces are fresh records: their attributes are appended, never looked up (names made from
// message texts may coincide while the message file is missing).
bool RoomAddAttribute(TEntityRecord& piece, TAttributeRecord& attribute, std::int16_t message) {
  attribute.name = MessageAttributeName(message);
  return AddAttributeIn(attribute, DrawingStore(), piece.attrHead, piece.attrTail);
}

void RoomAddString(TEntityRecord& piece, std::int16_t message, const TShortString& text) {
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrString);
  attribute.str = text;
  if (RoomAddAttribute(piece, attribute, message)) UpdateEntityInPlace(piece);
}

void RoomAddReal(TEntityRecord& piece, std::int16_t message, float value) {
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrReal);
  attribute.rl = value;
  RoomAddAttribute(piece, attribute, message);
}

// A closed polyline on the current layer with the outline's path (a polyline's or a
// sub-contour's), base and top, and no sub-contours: the working copy that the chain intersection
// may split. False, nothing left behind, when it cannot be stored.
bool RoomOutlineCopy(const TEntityRecord& source, TEntityRecord& copy) {
  InitEntityRecord(copy, TEntityType::polyline);
  copy.pclos = true;
  copy.base = source.base;
  copy.hite = source.hite;
  TRecordStore& store = DrawingStore();
  TRecordStore& sourceStore = source.store ? *source.store : store;
  if (!CopyPathChain(source.firstVertex, source.lastVertex, copy.firstVertex, copy.lastVertex, sourceStore, store) ||
      !AddEntity(copy, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    FreePathChain(store, copy.firstVertex, copy.lastVertex);
    copy.addr = NilAddress();
    return false;
  }
  return true;
}

void RoomMarkPoint(const TVec3& point) {
  TEntityRecord marker;
  InitEntityRecord(marker, TEntityType::pt);
  marker.mrkpnt = point;
  marker.mrktyp = kRoomMarkerStyle;
  EditDisplayPort().DrawEntity(marker, kDrawDraw);
}

// Every polygon and slab of the layer that is not marked, in chain order, until visit answers
// false. The caller's copy of each record carries the walk on, so visit may add and delete
// entities behind it.
template <class Visit>
int RoomForEachRoofElement(TEntityAddress layer, Visit&& visit) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  SetFilterSkipMarked(filter);
  int count = 0;
  TEntityRecord element;
  for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(element, at);
       at = NextFilteredEntity(element, filter)) {
    ++count;
    if (!visit(static_cast<const TEntityRecord&>(element))) break;
  }
  return count;
}

bool RoomRoofLayer(TLayerRecord& layer) {
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  return FindZoneLayer(layer, zone.View(), LayerKindROF(), true);
}

// The piece (stored on the volume layer) gets its references and its measures; a refused one is
// deleted, an accepted one that is still its own entity drawn.
void RoomFinishPiece(TEntityRecord& piece, const TPlane& plane, TRoofVolumeState& state) {
  ClearChainTags(piece.firstVertex);
  if (!state.noReference) RoomAddString(piece, kRoofReferenceMessage, state.roofReference);
  RoomAddString(piece, kRoomReferenceMessage, state.roomReference);
  if (!AddPieceVolume(piece, plane, state)) {
    EraseAndDeleteEntity(piece, false);
    return;
  }
  if (!IsNilAddress(piece.addr)) DrawWhenLayerOn(piece);
}

// A working polyline that becomes a piece: it moves to the volume layer in the current style.
void RoomTakeAsPiece(TEntityRecord& polyline, const TPlane& plane, TRoofVolumeState& state) {
  ApplyEntityStyle(CurrentEntityStyle(), polyline);
  polyline.layer = state.volumeLayer;
  if (!UpdateEntityInPlace(polyline)) {
    EraseAndDeleteEntity(polyline, false);
    return;
  }
  RoomFinishPiece(polyline, plane, state);
  polyline.addr = NilAddress();  // no longer a working entity of the caller
}

// The outline and extrusion of the clipped part replace the copy's.
void RoomTakeClippedOutline(TEntityRecord& copy, const TEntityRecord& clipped) {
  copy.npnts = clipped.npnts;
  for (int i = 0; i < kMaxPolygonVertices; ++i) {
    copy.poly[i] = clipped.poly[i];
    copy.isln[i] = clipped.isln[i];
  }
  copy.thick = clipped.thick;
  UpdateEntityInPlace(copy);
}

// The surface over the room, then the room's sub-contours taken off it.
void RoomProcessSurface(TRoofVolumeState& state, const TEntityRecord& room, const TEntityRecord& surface) {
  state.subtract = false;
  IntersectRoomWithRoof(surface, room, state);
  state.subtract = true;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = room.firstVoid;
  TEntityRecord sub;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at) && ReadSubContour(sub, at, DrawingStore()); ++i) {
    TEntityRecord outline;
    if (RoomOutlineCopy(sub, outline)) {
      IntersectRoomWithRoof(surface, outline, state);
      EraseAndDeleteEntity(outline, false);
    }
    at = sub.next;
  }
  state.subtract = false;
}

}  // namespace

bool CheckRoomAgainstRoofs(const TEntityRecord& room, bool underRoof, int mode, float b, float c) {
  const float base = room.base - c;
  const float top = room.hite - b;
  if (!underRoof) return base <= top;
  TLayerRecord roofs;
  if (!RoomRoofLayer(roofs)) return true;
  const float h = base + b;
  const float t = RoomTolerance();
  int marked = 0;
  RoomForEachRoofElement(roofs.addr, [&](const TEntityRecord& roof) {
    if (mode == 0) {
      const int n = std::min<int>(std::max<int>(roof.npnts, 0), kMaxPolygonVertices);
      for (int i = 0; i < n; ++i) {
        const TVec3& v = roof.poly[i];
        if (ClassifyPointInPolyline(room, v, false) >= 0 && v.z < h - t) {
          RoomMarkPoint(v);
          ++marked;
        }
      }
    } else {
      WalkPath(DrawingStore(), room.firstVertex, [&](const TPathCursor& vertex) {
        TVec3 lifted{};
        if (ClassifyPointInPolygonPlane(roof, vertex.pnt, lifted) >= 0 && lifted.z > h + t) {
          RoomMarkPoint(lifted);
          ++marked;
        }
        return true;
      });
    }
    return true;
  });
  return marked == 0;
}

bool PrepareVolumeLayer(TRoofVolumeState& state, bool replace) {
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone.View(), LayerKindVOL(), true)) return false;
  if (replace) {
    if (layer.Visible) RedrawLayer(layer, kDrawErase);
    DeleteLayerEntities(layer);
  }
  SwitchLayer(layer, true, true, false);
  WriteLayer(layer);
  state.volumeLayer = layer.addr;
  return true;
}

bool FlatRoomVolume(bool replace, const TEntityRecord& room, float& volume, float b, float c, float& area) {
  volume = area = 0;
  TRoofVolumeState state;
  if (!PrepareVolumeLayer(state, replace)) return false;
  float net = 0;
  PolylineArea(room, net, true);
  area = std::fabs(net);
  volume = area * (room.hite - (room.base - c + b));
  TEntityRecord copy;
  if (!AddEntityWithChildren(room, copy, true, true)) return false;
  copy.color = CurrentEntityStyle().color;
  copy.hite -= b;
  copy.base -= c;
  copy.layer = state.volumeLayer;
  if (!UpdateEntityInPlace(copy)) {
    EraseAndDeleteEntity(copy, false);
    return false;
  }
  DrawWhenLayerOn(copy);
  return true;
}

bool RoomVolumeUnderRoofs(bool replace, const TEntityRecord& room, float& volume, float b, float c, float& area) {
  volume = area = 0;
  EnginePort().ShowInfoMessage(kRoomVolumeStartMessage);
  TRoofVolumeState state;
  state.replace = replace;
  if (room.type != TEntityType::polyline) return false;
  state.base = room.base - c;
  state.cutHeight = room.hite - b;
  TLayerRecord roofs;
  const bool haveRoofs = RoomRoofLayer(roofs);
  if (!PrepareVolumeLayer(state, replace)) return false;
  CloseLayerGroup(state.volumeLayer);

  bool broken = false;
  int processed = 0;
  if (haveRoofs) {
    processed = RoomForEachRoofElement(roofs.addr, [&](const TEntityRecord& roof) {
      const bool stop = BreakPort().CheckBreak() != kBreakNone;
      TEntityRecord current = room;
      if (!IsNilAddress(room.addr) && !ReadEntity(current, room.addr)) current = room;
      state.subtract = false;
      AddRoofElementPieces(state, current, roof);
      InitEntityRecord(state.outerPiece, TEntityType::polyline);
      state.outerPiece.addr = NilAddress();
      broken = stop;
      return !stop;
    });
  }
  if (processed == 0) EnginePort().ShowInfoMessage(kNoRoofElementMessage);
  CloseLayerGroup(state.volumeLayer);
  volume = state.volume;
  area = state.area;
  DrawWhenLayerOn(room);
  if (broken) {
    EnginePort().ShowInfoMessage(kRoomVolumeBrokenMessage);
    return false;
  }
  return processed > 0;
}

bool AddRoofElementPieces(TRoofVolumeState& state, const TEntityRecord& room, const TEntityRecord& roof) {
  state.roofElementNumber = GetEntityNumber(roof);
  state.roofReference = RoomReferenceText(roof);
  state.roomReference = RoomReferenceText(room);
  TEntityRecord lower, upper;
  const bool haveLower = AddEntityWithChildren(roof, lower, false, false);
  const bool haveUpper = haveLower && AddEntityWithChildren(roof, upper, false, false);
  if (!haveUpper) {
    if (haveLower) EraseAndDeleteEntity(lower, false);
    return false;
  }

  // A slab extruded downwards encloses the room with its lower face.
  const int n = std::min<int>(std::max<int>(roof.npnts, 0), kMaxPolygonVertices);
  if (roof.type == TEntityType::slab3d && n > 0 && roof.thick.z < roof.poly[0].z) {
    const float drop = roof.poly[0].z - roof.thick.z;
    for (TEntityRecord* copy : {&lower, &upper}) {
      for (int i = 0; i < n; ++i) copy->poly[i].z -= drop;
      UpdateEntityInPlace(*copy);
    }
  }

  const TPlane keepBelow{0, 0, -1, state.cutHeight};
  const TPlane keepAbove{0, 0, 1, -state.cutHeight};
  // A part that needs more points than an outline holds comes as the kernel's pieces, each taken
  // in turn into the stored copy and measured.
  std::vector<TEntityRecord> lowerParts, upperParts;
  const int lowerCut = ClipPolygonToPlane(keepBelow, lower, lowerParts);
  const int upperCut = ClipPolygonToPlane(keepAbove, upper, upperParts);
  if (lowerCut != 0) lowerParts.clear();
  if (upperCut != 0) upperParts.clear();

  const bool useLower = upperCut == 0 || upperCut == -1;
  const bool useUpper = upperCut == 0 || upperCut == 1;
  TEntityRecord surface;
  if (useLower) {
    const std::size_t rounds = std::max<std::size_t>(lowerParts.size(), 1);
    for (std::size_t k = 0; k < rounds; ++k) {
      if (!lowerParts.empty()) RoomTakeClippedOutline(lower, lowerParts[k]);
      if (!ReadEntity(surface, lower.addr)) break;
      state.noReference = false;
      RoomProcessSurface(state, room, surface);
    }
  }
  if (useUpper) {
    const std::size_t rounds = std::max<std::size_t>(upperParts.size(), 1);
    for (std::size_t k = 0; k < rounds; ++k) {
      if (!upperParts.empty()) RoomTakeClippedOutline(upper, upperParts[k]);
      if (!ReadEntity(surface, upper.addr)) break;
      // The roof above the cut height caps the room at the cut height.
      const int m = std::min<int>(std::max<int>(surface.npnts, 0), kMaxPolygonVertices);
      for (int i = 0; i < m; ++i) surface.poly[i].z = state.cutHeight;
      UpdateEntityInPlace(surface);
      state.noReference = true;
      RoomProcessSurface(state, room, surface);
      state.noReference = false;
    }
  }
  EraseAndDeleteEntity(lower, false);
  EraseAndDeleteEntity(upper, false);
  return true;
}

bool IntersectRoomWithRoof(const TEntityRecord& surface, const TEntityRecord& outline, TRoofVolumeState& state) {
  state.areaLimit = 0;
  TPlane plane{};
  if (!PolygonHeightPlane(surface, plane)) return false;
  plane.c -= state.base;
  TEntityRecord roofLine;
  if (!PolylineFromPolygon(surface, roofLine)) return false;
  float surfaceArea = 0;
  PolygonArea(surface, surfaceArea, false);
  state.areaLimit = kRoomAreaLimitFactor * std::fabs(surfaceArea);
  TEntityRecord roomLine;
  if (!RoomOutlineCopy(outline, roomLine)) {
    EraseAndDeleteEntity(roofLine, false);
    return false;
  }

  const bool crossed = MakePolylineCounterClockwise(roofLine) && MakePolylineCounterClockwise(roomLine) &&
                       IntersectChains(roofLine, roomLine) && SignChainTags(roofLine, roomLine);
  if (crossed) {
    int loops = 0;
    const std::int32_t limit = PathWalkLimit(DrawingStore());
    TEntityAddress at = roofLine.firstVertex;
    for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
      TPathCursor vertex;
      if (!ReadPathVertex(vertex, at, roofLine.firstVertex)) break;
      if (vertex.tag > 0) {
        TEntityRecord loop;
        if (WalkIntersectionLoop(roofLine, roomLine, vertex, loop)) {
          ++loops;
          if (AddEntity(loop, CurrentEntityStyle(), state.volumeLayer)) {
            RoomFinishPiece(loop, plane, state);
          } else {
            FreePathChain(DrawingStore(), loop.firstVertex, loop.lastVertex);
          }
        }
      }
      at = vertex.next;
    }
    int relation = 0;
    if (loops == 0 && ClosedPolylineRelation(roofLine, roomLine, relation)) {
      if (relation == 1) {
        RoomTakeAsPiece(roofLine, plane, state);
      } else if (relation == 2) {
        RoomTakeAsPiece(roomLine, plane, state);
      }
    }
  }
  EraseAndDeleteEntity(roofLine, false);
  EraseAndDeleteEntity(roomLine, false);
  return crossed;
}

bool AddPieceVolume(TEntityRecord& piece, const TPlane& plane, TRoofVolumeState& state) {
  const float tolerance = PointToleranceSq();
  float signedArea = 0, volume = 0;
  PathArea(piece.firstVertex, signedArea);
  PlaneVolumeOverPath(piece.firstVertex, plane.a, plane.b, plane.c, volume);
  const float planArea = std::fabs(signedArea);
  float roofArea =
      planArea * static_cast<float>(std::sqrt(double{plane.a} * plane.a + double{plane.b} * plane.b + 1.0));
  piece.base = state.base;
  if (planArea > tolerance) {
    piece.hite = volume / planArea + state.base;
  } else {
    volume = roofArea = 0;
    piece.hite = state.base;
  }
  UpdateEntityInPlace(piece);
  if (roofArea >= state.areaLimit) return false;

  if (state.subtract) {
    state.volume -= volume;
    state.area -= roofArea;
  } else {
    state.volume += volume;
    state.area += roofArea;
  }

  if (!state.noReference) RoomAddReal(piece, kPieceRoofAreaMessage, roofArea);
  float lowest = 0, highest = 0;
  PlaneRangeOverPath(piece.firstVertex, plane.a, plane.b, plane.c, lowest, highest);
  RoomAddReal(piece, kPieceHighestMessage, highest);
  RoomAddReal(piece, kPieceLowestMessage, lowest);
  if (signedArea > 0) RoomAddReal(piece, kPieceMeanMessage, volume / signedArea);
  UpdateEntityInPlace(piece);

  if (!state.subtract) {
    state.outerPiece = piece;
    return true;
  }
  TEntityRecord outer;
  if (IsNilAddress(state.outerPiece.addr) || !ReadEntity(outer, state.outerPiece.addr)) {
    EraseAndDeleteEntity(piece, false);
    return true;
  }
  // The outer piece keeps its volume less this one's over its area less this one's: its top is the
  // mean height of what remains. The outer area counts the openings merged before, so that each
  // further opening is taken from what is left. An opening covering the whole piece leaves nothing
  // to average over: the top comes down to the base.
  float outerArea = 0;
  PolylineArea(outer, outerArea, true);
  const double outerAbs = std::fabs(outerArea);
  if (outerAbs > tolerance) {
    const double outerPrism = std::fabs(double{outer.hite} - outer.base) * outerAbs;
    const double piecePrism = std::fabs(double{piece.hite} - piece.base) * planArea;
    const double rest = std::fabs(outerAbs - planArea);
    outer.hite = rest > tolerance ? static_cast<float>(std::fabs(outerPrism - piecePrism) / rest + outer.base)
                                  : outer.base;
  }
  const bool outerShown = IsLayerOn(outer.layer);
  if (outerShown) EditDisplayPort().DrawEntity(outer, kDrawErase);
  if (IsNilAddress(piece.firstVoid)) {
    outer.Voids = true;
    TEntityRecord sub;
    if (AddSubContour(outer, sub)) {
      sub.firstVertex = piece.firstVertex;
      sub.lastVertex = piece.lastVertex;
      sub.attrHead = piece.attrHead;
      sub.attrTail = piece.attrTail;
      if (WriteSubContour(sub)) {
        piece.firstVertex = piece.lastVertex = NilAddress();
        piece.attrHead = piece.attrTail = NilAddress();
        UpdateEntityInPlace(piece);
      }
    }
    EraseAndDeleteEntity(piece, false);
  } else {
    UpdateEntityInPlace(outer);
  }
  ReadEntity(outer, outer.addr);
  state.outerPiece = outer;
  if (outerShown) EditDisplayPort().DrawEntity(outer, kDrawDraw);
  return true;
}

}  // namespace kv
