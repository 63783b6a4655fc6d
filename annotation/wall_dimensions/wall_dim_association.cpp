/*
 * Creates dimensions that follow a stretch of a wall and rebuilds them when the wall changes. Both
 * paths narrow the wall's axis to the stretch, turn the items on it into sorted points, junctions
 * in the inner chain and openings in the parts chain, and close each chain with an end record. The
 * inner end record keeps the numbers of the items bounding the stretch, from which an update finds
 * it again. An update carries old points over to keep their settings, and frees the old chains
 * only once the entity is stored with the new ones.
 */
#include "annotation/wall_dimensions/wall_dim_association.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/context.h"
#include "geometry/constants.h"
#include "geometry/single.h"
#include "geometry/wall_axis.h"

namespace kv {

namespace {

constexpr std::int16_t kCornerJunction = 1;
constexpr std::int16_t kEndingJunction = 4;  // another wall ends at this one
constexpr double kOneDegree = double{Pi} / 180;

// Bits of WallAlign; the suffix 12 covers openings of kinds 1 and 2, the suffix 3 those of kind 3.
constexpr std::int16_t kAlignSillAtBottom12 = 4, kAlignSillAtBottom3 = 8;
constexpr std::int16_t kAlignDimension12 = 16, kAlignDimension3 = 32, kAlignDimensionRecesses = 64;
constexpr std::int16_t kExtSillTexts = 4, kExtRecessTexts = 8;
// Recess flags: AddOpeningPoint picks exactly one of 2, 4, 8 and 16 and adds at most one of 32, 64
// and 128.
constexpr std::int16_t kRecessDepthWidth = 2, kRecessDepthHeight = 4, kRecessVoid = 8, kRecessWidthHeight = 16;
constexpr std::int16_t kRecessCeiling = 32, kRecessLow = 64, kRecessHigh = 128;
constexpr std::int16_t kNoSlotText = 2;

// The sign is dropped first, so a turn to either side counts: 89.5 and -90.5 degrees pass, 88 does
// not.
bool IsRightAngle(double angle) {
  const double off = std::fabs(angle) - double{HalfPi};
  return off >= -kOneDegree && off <= kOneDegree;
}

// The direction of an axis at a point of the plan.
double TangentAngle(const TWallAxis& axis, const TVec3& p) {
  const TVec3 t = GetAxisTangent(axis, p);
  return std::atan2(double{t.y}, double{t.x});
}

// The plan point at a length along the axis, taken at the axis's own offset across the wall and at
// its base height.
TVec3 AxisPoint(const TWallAxis& axis, float along) {
  return AxisLocalToWorld(axis, TVec3{axis.dis, along, axis.base});
}

// The first item of the wall with the number (junctions, openings and the rest).
bool FindWallItem(const TEntityRecord& wall, std::int32_t number, TEntityRecord& found) {
  bool hit = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.index != number) return true;
    found = item;
    hit = true;
    return false;
  });
  return hit;
}

// The point of the old chain standing for the item, taken to be stored anew; its end record (the
// tail) stands for no item.
bool TakeOldPoint(TRecordStore& store, TEntityAddress head, std::int32_t number, TWallDimSub& point) {
  // The limit ends the walk even if damaged links make the chain run in a circle.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TWallDimSub old;
    InitWallDimSub(old);
    // The tail is recognised by having no successor and must be left out before the numbers are
    // compared: in the inner chain its item number names the start of the stretch and would pass
    // for a point.
    if (!ReadWallDimSubIn(old, at, store) || IsNilAddress(old.Next())) return false;
    if (old.ItemNumber() == number) {
      point = old;
      // The old links and address belong to the chain that is about to be freed; the copy gets new
      // ones on insertion.
      point.SetOwn(NoRecord());
      point.SetNext(NoRecord());
      point.SetPrev(NoRecord());
      return true;
    }
    at = old.Next();
  }
  return false;
}

// The end record of an old chain, or a blank one whose last segment text is shown.
TWallDimSub OldEndRecord(TRecordStore& store, TEntityAddress tail) {
  TWallDimSub end;
  InitWallDimSub(end);
  if (!ReadWallDimSubIn(end, tail, store)) {
    // Blanked again so that nothing from the failed read stays in the record.
    InitWallDimSub(end);
    end.SetSlotFlags(5, 1);
  }
  end.store = &store;
  end.SetOwn(NoRecord());
  end.SetNext(NoRecord());
  end.SetPrev(NoRecord());
  return end;
}

void Draw(const TEntityRecord& dimension, int mode) {
  if (IsLayerVisible(dimension.layer)) EditDisplayPort().DrawEntity(dimension, mode);
}

// The stretch of the wall the end record names: its bounds and the items bounding it.
struct TStretch {
  // The two flags tell whether first and last hold an item; where one does not, the stretch runs
  // to the wall's own end.
  float start = 0, end = 0;
  bool startItem = false, endItem = false;
  TEntityRecord first, last;
};

// False when a named bounding item has gone.
bool FindStretch(const TEntityRecord& wall, std::int32_t startNumber, std::int32_t endNumber, TStretch& stretch) {
  // Number 0 names no item and keeps the wall's bound. Otherwise the stretch lies between the
  // items: on a wall from 0 to 10, a start item from 2 to 3 and an end item from 7 to 8 leave 3 to
  // 7.
  stretch.start = wall.Bound.back;
  stretch.end = wall.Bound.front;
  if (startNumber != 0) {
    if (!FindWallItem(wall, startNumber, stretch.first)) return false;
    stretch.startItem = true;
    stretch.start = stretch.first.Bound.front;
  }
  if (endNumber != 0) {
    if (!FindWallItem(wall, endNumber, stretch.last)) return false;
    stretch.endItem = true;
    stretch.end = stretch.last.Bound.back;
  }
  return true;
}

// The items between the bounding ones, in chain order.
std::vector<TEntityRecord> StretchItems(const TEntityRecord& wall, const TStretch& stretch) {
  std::vector<TEntityRecord> items;
  // Without a start item the stretch begins with the wall's first item. The start item itself is
  // passed over, as it only switches inside on for the items after it.
  bool inside = !stretch.startItem;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (!inside) {
      inside = SameAddress(item.addr, stretch.first.addr);
      return true;
    }
    if (stretch.endItem && SameAddress(item.addr, stretch.last.addr)) return false;
    items.push_back(item);
    return true;
  });
  return items;
}

// The wall's axis narrowed to the stretch, its side bit the dimensioned side's.
void TakeAxis(TEntityRecord& dimension, const TEntityRecord& wall, const TStretch& stretch) {
  dimension.Bound = wall.Bound;
  dimension.Bound.back = stretch.start;
  dimension.Bound.front = stretch.end;
  // The wall's own side bit gives way to the lowest bit of Orientation, which must therefore be
  // set before this call.
  dimension.Bound.hinge = static_cast<std::uint16_t>((dimension.Bound.hinge & ~kHingeAcross) |
                                                     ((dimension.Orientation & 1) ? kHingeAcross : 0));
}

// Points for the items of the stretch, each taken from the old chains when one stood for it.
void BuildPoints(TEntityRecord& dimension, const std::vector<TEntityRecord>& items, TRecordStore& store,
                 TEntityAddress oldParts, TEntityAddress oldInner, std::int16_t freshSillFlags) {
  for (const TEntityRecord& item : items) {
    const bool junction = item.type == TEntityType::walljunc;
    if (!junction && item.type != TEntityType::wallOpen) continue;
    TWallDimSub point;
    InitWallDimSub(point);
    point.store = &store;
    // Each kind of item is looked for only in its own old chain. An item that has come to the wall
    // since then has no old point and starts from the defaults, as every item does on creation,
    // where the old heads are nil.
    if (!TakeOldPoint(store, junction ? oldInner : oldParts, item.index, point)) {
      InitWallDimPoint(point, item.index);
      point.store = &store;
      // A negative value keeps the shown flag that InitWallDimPoint gives slot 4; updates pass -1,
      // creation passes shown or 0.
      if (freshSillFlags >= 0) point.SetSlotFlags(4, freshSillFlags);
    }
    if (junction) {
      // The result is not needed: an item that does not count or lies outside the stretch simply
      // gets no point.
      AddJunctionPoint(dimension, item, point);
    } else {
      AddOpeningPoint(dimension, item, point);
    }
  }
}

// The head and tail are the dimension's own fields, changed in place, so the entity must be stored
// after the call. A failure is reported and the caller goes on.
void AppendEndRecord(TWallDimSub& end, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store,
                     std::int16_t error) {
  if (!AddWallDimSubIn(end, head, tail, store)) ReportStoreError(error);
}

}  // namespace

// The value comes first and the bounds after it, in either order and both included: Between(3, 5,
// 1) and Between(5, 5, 1) hold.
bool Between(float b, float a, float c) { return (a <= b && b <= c) || (c <= b && b <= a); }

namespace {

// Where the numbered entities of the layers were met, so that the rebuild of many wall dimensions
// after one step does not walk a long layer for each of them and for each of their walls. An
// answer is taken only when the entity read there still is the one asked for (its layer, number
// and type); otherwise the layer is walked again from its first entity, as the lookup is defined,
// and what the walk meets is remembered.
struct TNumberedEntities {
  // The addresses in the map have a meaning only in this store.
  const TRecordStore* store = nullptr;
  std::unordered_map<std::uint64_t, TEntityAddress> at;  // by layer, number and type
};

TNumberedEntities& NumberedEntities() { return Ctx().State<TNumberedEntities>(); }

// The number sits above the low 8 bits, so number 3 adds 768 to the key, and the layer fills the
// upper half. The parts are joined by exclusive or, so keys may coincide, and a hit must be
// checked with IsTheEntity.
std::uint64_t NumberKey(TEntityAddress layer, std::int32_t number, TEntityType type) {
  // Layer keys are a block and an offset of at most 12 bits each; numbers stay below 2^24 in
  // practice, and a key that two entities share only costs a walk.
  return (std::uint64_t{AddressKey(layer)} << 32) ^ (std::uint64_t{static_cast<std::uint32_t>(number)} << 8) ^
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(type));
}

// The type is compared too, so that a wall and a dimension with the same number on one layer do
// not answer for each other.
bool IsTheEntity(const TEntityRecord& r, TEntityAddress layer, std::int32_t number, TEntityType type) {
  return r.index == number && SameAddress(r.layer, layer) && r.type == type;
}

// The entity of the type with the number on the named layer.
bool FindNumberedEntity(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number,
                        TEntityType type) {
  // Zero stands for an entity without a number, so a link holding it leads nowhere.
  if (number == 0) return false;
  // The name fills a fixed array that need not end in a zero, so the length is given and the
  // padding of blanks and zeros is cut off.
  std::string_view name(layerName, kLayerNameLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  TEntityAddress layerAddress;
  if (name.empty() || !FindLayerByName(name, layerAddress)) return false;
  TNumberedEntities& known = NumberedEntities();
  // Must come before the map is used: after a change of store, the remembered addresses would
  // point at unrelated records.
  if (known.store != &DrawingStore()) {
    known.at.clear();
    known.store = &DrawingStore();
  }
  const std::uint64_t key = NumberKey(layerAddress, number, type);
  if (const auto found = known.at.find(key); found != known.at.end()) {
    TEntityRecord r;
    // An address that no longer fits is no failure; the walk below looks for the entity afresh.
    if (ReadEntity(r, found->second) && IsTheEntity(r, layerAddress, number, type)) {
      record = r;
      return true;
    }
  }
  TLayerRecord layer;
  if (!ReadLayer(layerAddress, layer)) return false;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    // Without this record the link to the next one is unknown, so the search ends here as not
    // found.
    if (!ReadEntity(r, at)) return false;
    // emplace keeps an entry that is already there, so the first entity met under a key stays the
    // answer, as in a plain walk.
    if (r.index != 0) known.at.emplace(NumberKey(layerAddress, r.index, r.type), r.addr);
    if (IsTheEntity(r, layerAddress, number, type)) {
      // Assigned rather than emplaced, because a stale address may still stand under this key and
      // has to be replaced.
      known.at[key] = r.addr;
      record = r;
      return true;
    }
    at = r.next;
  }
  return false;
}

}  // namespace

bool FindWallDimByLink(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number) {
  return FindNumberedEntity(record, layerName, number, TEntityType::wallDim);
}

// Follows the link that CreateWallDimension stored in the dimension: the wall's layer name and its
// number on that layer.
bool FindWallDimWall(const TEntityRecord& dimension, TEntityRecord& wall) {
  return FindNumberedEntity(wall, dimension.WallLyr, dimension.WallLyrIndex, TEntityType::wall);
}

// True only when the dimension was rebuilt and still exists. False covers one not found, one on a
// layer that may not be edited, a failed rebuild, and deletion, whether asked for or caused by a
// lost bounding item.
bool UpdateLinkedWallDimension(const char (&layerName)[kLayerNameLength], std::int32_t number,
                               std::int16_t operation) {
  TEntityRecord dimension;
  if (!FindWallDimByLink(dimension, layerName, number)) return false;
  if (!IsLayerEditableFor(dimension.layer)) return false;
  const bool screen = operation == kDimUpdateWallDeleted || operation == kDimUpdateWallChanged ||
                      operation == kDimUpdateWallMoved;
  // Erased before anything changes, while the record still describes what is on the screen.
  if (screen) Draw(dimension, kDrawErase);
  if (operation == kDimUpdateWallDeleted) {
    JournalEntityDeletion(dimension);
    DeleteEntity(dimension);
    return false;
  }
  // Journalled before the rebuild, while the entity and its old chains are still stored unchanged.
  if (operation == kDimUpdateWallChanged) JournalEntityChanged(dimension);
  bool deleted = false;
  const bool rebuilt = UpdateWallDimension(dimension, deleted);
  // Not rebuilt, it still stands as it was: it is drawn again rather than left erased.
  if (screen && !deleted) Draw(dimension, kDrawDraw);
  return rebuilt && !deleted;
}

// False means that the dimension was left as it was, since both checks that fail this way come
// before the first change. True with deleted set means that a bounding item has gone and the
// dimension went with it, already journalled.
bool UpdateWallDimension(TEntityRecord& dimension, bool& deleted) {
  deleted = false;
  TRecordStore& store = RecordStoreOf(dimension);
  TEntityRecord wall;
  if (!FindNumberedEntity(wall, dimension.WallLyr, dimension.WallLyrIndex, TEntityType::wall)) return false;
  TWallDimSub innerEnd;
  InitWallDimSub(innerEnd);
  // The tail of the inner chain holds the only record of which items bound the stretch, so without
  // it there is nothing to rebuild from.
  if (!ReadWallDimSubIn(innerEnd, InnerChainTail(dimension), store)) return false;
  TStretch stretch;
  if (!FindStretch(wall, innerEnd.ItemNumber(), innerEnd.EndItemNumber(), stretch)) {
    JournalEntityDeletion(dimension);
    DeleteEntity(dimension);
    deleted = true;
    return true;
  }
  TakeAxis(dimension, wall, stretch);
  // The old ends are copied out before the fields are emptied; the new chains grow in those same
  // fields while the old ones are still read for points and end records.
  TEntityAddress oldPartsHead = PartsChainHead(dimension), oldPartsTail = PartsChainTail(dimension);
  TEntityAddress oldInnerHead = InnerChainHead(dimension), oldInnerTail = InnerChainTail(dimension);
  for (TEntityAddress* a : {&dimension.firstSub1, &dimension.lastSub1, &dimension.firstSub2, &dimension.lastSub2}) {
    SetNilAddress(*a);
  }
  BuildPoints(dimension, StretchItems(wall, stretch), store, oldPartsHead, oldInnerHead, -1);

  TWallDimSub end = OldEndRecord(store, oldInnerTail);
  // Set again because OldEndRecord may have answered with a blank record, and the next update
  // depends on these numbers.
  end.SetItemNumber(innerEnd.ItemNumber());
  end.SetEndItemNumber(innerEnd.EndItemNumber());
  AppendEndRecord(end, InnerChainHead(dimension), InnerChainTail(dimension), store, kWallDimInnerAppendError);
  TWallDimSub partsEnd = OldEndRecord(store, oldPartsTail);
  AppendEndRecord(partsEnd, PartsChainHead(dimension), PartsChainTail(dimension), store, kWallDimPartsAppendError);

  // The entity is stored with its new chains before the old ones are freed; the other way round,
  // the stored entity would for a while point at freed records.
  UpdateEntity(dimension);
  FreeWallDimSubChain(store, oldPartsHead, oldPartsTail);
  FreeWallDimSubChain(store, oldInnerHead, oldInnerTail);
  return true;
}

void InitWallDimPoint(TWallDimSub& point, std::int32_t itemNumber) {
  InitWallDimSub(point);
  point.SetDimensioned(1);
  for (int slot = 1; slot <= kWallDimSlots; ++slot) point.SetSlotFlags(slot, kSlotShown);
  point.SetRecess(0);
  point.SetItemNumber(itemNumber);
  // Twice the drawing's text size, not the dimension's: a setting of 2.5 gives gaps of 5.
  const float gap = Single(2.0 * DrawingSettings().Real(settings_at::kDimTextSize));
  point.SetLineInset(gap);
  point.SetSillTextGap(gap);
}

// The signed turn from this wall to its partner, measured at the middle of the junction's face
// since a curved axis changes direction along its length. Without a partner it answers false and
// leaves angle alone.
bool JunctionAngle(const TEntityRecord& junction, float& angle) {
  TEntityRecord partner, back;
  if (!WallServicesPort().FindJunctionPartner(junction, partner, back)) return false;
  const TWallAxis& face = junction.Surf;
  const TVec3 at = AxisPoint(face, Single((double{face.back} + face.front) / 2));
  double a = TangentAngle(partner.Bound, at) - TangentAngle(junction.Bound, at);
  // Brings the difference back to half a turn at most: 170 degrees minus -170 gives 340, which
  // becomes -20.
  if (a > double{Pi}) {
    a -= 2 * double{Pi};
  } else if (a < -double{Pi}) {
    a += 2 * double{Pi};
  }
  angle = Single(a);
  return true;
}

// Decides whether a junction gets a point and how far along the wall that point moves. The shift
// is other than 0 only for a straight ending junction on the dimensioned side; a straight junction
// on the other side counts without further tests.
bool JunctionCounts(const TEntityRecord& junction, const TEntityRecord& dimension, float& shift) {
  shift = 0;
  float angle = 0;
  if (junction.Bound.curved != 0) return JunctionAngle(junction, angle) && IsRightAngle(angle);
  if ((junction.Bound.hinge & 1) != (dimension.Orientation & 1)) return true;
  const TWallAxis& axis = dimension.Bound;
  const double along = std::atan2(double{AxisPoint(axis, axis.front).y} - AxisPoint(axis, axis.back).y,
                                  double{AxisPoint(axis, axis.front).x} - AxisPoint(axis, axis.back).x);
  // How far Normal is off the perpendicular to the axis. For a Normal pointing to the opposite
  // side this comes out half a turn away, which the tangent below does not notice.
  const double skew = std::atan2(double{dimension.Normal.y}, double{dimension.Normal.x}) - (along + double{HalfPi});
  // The distance along the wall gained while crossing its width in the direction of Normal: 45
  // degrees on a width of 300 gives 300.
  const double g = std::tan(skew) * axis.width;
  if (junction.Kind == kEndingJunction) {
    shift = std::isfinite(g) ? Single(g) : 0.0f;
    return true;
  }
  // A corner gets no shift, so it counts only when square and when the skew would move it by less
  // than one unit.
  return JunctionAngle(junction, angle) && IsRightAngle(angle) && std::fabs(g) < 1;
}

bool AddJunctionPoint(TEntityRecord& dimension, const TEntityRecord& junction, TWallDimSub& point) {
  if (junction.Kind != kCornerJunction && junction.Kind != kEndingJunction) return false;
  float shift = 0;
  if (!JunctionCounts(junction, dimension, shift)) return false;
  const float start = Single(double{junction.Bound.back} + shift), end = Single(double{junction.Bound.front} + shift);
  const TWallAxis& axis = dimension.Bound;
  // Only an ending junction must lie wholly within the stretch, after the shift: on a stretch from
  // 0 to 500, one from 480 to 510 is left out. A corner is taken wherever its bounds lie.
  if (junction.Kind == kEndingJunction && !(Between(start, axis.front, axis.back) && Between(end, axis.front, axis.back))) {
    return false;
  }
  // Positions, heights and kind are written over a carried point as well, so it follows the wall;
  // they must be in place before the sorted insertion.
  point.SetEndPos(end);
  point.SetStartPos(start);
  point.SetBottom(junction.Bound.base);
  point.SetTop(junction.Bound.hite);
  point.SetKind(junction.Kind);
  point.SetItemNumber(junction.index);
  return InsertWallDimSubSorted(point, InnerChainHead(dimension), InnerChainTail(dimension));
}

bool AddOpeningPoint(TEntityRecord& dimension, const TEntityRecord& opening, TWallDimSub& point) {
  const TWallAxis& axis = dimension.Bound;
  const TWallAxis& own = opening.Bound;
  // An opening that reaches past either end of the stretch gets no point at all, not a shortened
  // one.
  if (!Between(own.back, axis.back, axis.front) || !Between(own.front, axis.back, axis.front)) return false;
  const std::int16_t kind = opening.Kind;
  point.SetEndPos(own.front);
  point.SetStartPos(own.back);
  point.SetBottom(own.base);
  point.SetTop(own.hite);
  point.SetKind(kind);
  point.SetItemNumber(opening.index);
  const bool dimensionedSide = (own.hinge & 1) == (dimension.Orientation & 1);
  // The sign tells the side: positive when the opening is on the dimensioned side, negative when
  // it is on the other.
  point.SetDepth(dimensionedSide ? opening.Depth : -opening.Depth);
  const TVec3 p = AxisPoint(axis, own.back), q = AxisPoint(axis, own.front);
  // Measured straight between the two plan points, so on a curved wall this is the chord and not
  // the length along the axis.
  const double w = std::hypot(double{q.x} - p.x, double{q.y} - p.y);
  const double h = double{point.Top()} - point.Bottom();
  if (kind >= 4 && kind <= 6) {
    std::int16_t recess = 0;
    if ((dimension.ExtType & kExtRecessTexts) == 0) point.SetSlotFlags(4, kNoSlotText);
    // Compared exactly: a recess reaches the wall's base or top only when the stored heights are
    // equal.
    const bool bottomDiffers = own.base != axis.base, topDiffers = own.hite != axis.hite;
    // A recess as deep as the wall is wide goes right through.
    if (opening.Depth >= axis.width) {
      recess = kRecessVoid;
    } else if (w * 4 >= h || (bottomDiffers && topDiffers)) {
      // With a height of 250, a width of 100 gives width and height, and one of 1200 gives depth
      // and height. A width of 50 goes to the branch below, provided the recess reaches the wall's
      // base or top.
      recess = w <= 4 * h ? kRecessWidthHeight : kRecessDepthHeight;
    } else {
      recess = kRecessDepthWidth;
      // At most one of the two can differ here, since a recess off both base and top was taken by
      // the branch before.
      if (bottomDiffers) {
        recess |= kRecessLow;
      } else if (topDiffers) {
        recess |= kRecessHigh;
      }
    }
    // The other recesses take their extra flag from ExtDIN, and the first bit that applies wins;
    // the ceiling flag also needs a top level with the wall's.
    if ((recess & kRecessDepthWidth) == 0) {
      if (!topDiffers && (dimension.ExtDIN & 0x20) != 0) {
        recess |= kRecessCeiling;
      } else if ((dimension.ExtDIN & 0x40) != 0) {
        recess |= kRecessLow;
      } else if ((dimension.ExtDIN & 0x80) != 0) {
        recess |= kRecessHigh;
      }
    }
    point.SetRecess(recess);
  } else if ((dimension.ExtType & kExtSillTexts) == 0) {
    point.SetSlotFlags(4, kNoSlotText);
  }
  if (kind >= 1 && kind <= 3) {
    // With the bit set the level is the wall's base, otherwise the opening's floor offset above
    // it: base 0 and offset 90 give 90.
    const auto sill = [&](std::int16_t bit) {
      return (dimension.WallAlign & bit) != 0 ? axis.base : Single(double{axis.base} + opening.FloorOffset);
    };
    point.SetSillLevel(sill(kAlignSillAtBottom3));
    if (kind == 1 || kind == 2) {
      // Kinds 1 and 2 replace the level just set, which follows the bit for kind 3.
      point.SetSillLevel(sill(kAlignSillAtBottom12));
      // A sill at or below its level has no height to show, so its text is switched off.
      if (!(point.Bottom() > point.SillLevel())) point.SetSlotFlags(4, kNoSlotText);
    }
  }
  // Decided anew from WallAlign on each rebuild, so a carried point does not keep its former
  // value.
  std::int16_t dimensioned = 0;
  if (((dimension.WallAlign & kAlignDimension12) != 0 && (kind == 1 || kind == 2)) ||
      ((dimension.WallAlign & kAlignDimension3) != 0 && kind == 3)) {
    dimensioned = 1;
  } else if ((dimension.WallAlign & kAlignDimensionRecesses) != 0) {
    dimensioned = kind >= 4 && kind <= 6 ? 1 : 0;
  }
  point.SetDimensioned(dimensioned);
  return InsertWallDimSubSorted(point, PartsChainHead(dimension), PartsChainTail(dimension));
}

bool CreateWallDimension(TEntityRecord& wall, const TWallDimRequest& request, TEntityRecord& dimension) {
  TLayerRecord wallLayer;
  if (!ReadLayer(wall.layer, wallLayer)) {
    ReportStoreError(kWallDimWallUnreadable);
    return false;
  }
  // The dimension refers to its wall by number, so the wall must have one before wall.index is
  // copied below.
  EnsureEntityNumber(wall);
  TStretch stretch;
  // An empty or reversed stretch is refused before an entity is added.
  if (!FindStretch(wall, request.startItem, request.endItem, stretch) || !(stretch.start < stretch.end)) return false;

  TEntityRecord dim;
  InitEntityRecord(dim, TEntityType::wallDim);
  // The style is copied field by field because it is a whole entity record: assigning it would
  // bring its address, number and chains along.
  const TEntityRecord& s = request.style;
  dim.Typ = s.Typ;
  dim.MidType = s.MidType;
  dim.ExtDIN = s.ExtDIN;
  dim.InnerType = s.InnerType;
  dim.PartsType = s.PartsType;
  dim.OuterType = s.OuterType;
  dim.ExtType = s.ExtType;
  dim.DelimType = s.DelimType;
  dim.TextType = s.TextType;
  dim.WallAlign = s.WallAlign;
  dim.ManText = s.ManText;
  dim.WidthColor = s.WidthColor;
  dim.HeightColor = s.HeightColor;
  dim.DelimColor = s.DelimColor;
  dim.BRHColor = s.BRHColor;
  dim.RecessColor = s.RecessColor;
  dim.InnerDist = s.InnerDist;
  dim.PartsDist = s.PartsDist;
  dim.OuterDist = s.OuterDist;
  dim.ExtDist = s.ExtDist;
  dim.ExtExtend = s.ExtExtend;
  dim.TextSize = s.TextSize;
  dim.TextRatio = s.TextRatio;
  dim.TextSlant = s.TextSlant;
  dim.TextWeight = s.TextWeight;
  dim.TextOffset = s.TextOffset;
  dim.Overshut = s.Overshut;
  dim.DelimSize = s.DelimSize;
  dim.ArrowFactor = s.ArrowFactor;
  dim.ManAngle = s.ManAngle;
  dim.ExtensionGap = s.ExtensionGap;
  dim.WinFont = s.WinFont;
  dim.Font = s.Font;
  dim.BRHString = s.BRHString;
  dim.VertRecStr = s.VertRecStr;
  dim.HorzRecStr = s.HorzRecStr;
  dim.NormRecStr = s.NormRecStr;
  dim.VoidRecStr = s.VoidRecStr;
  dim.LowRecStr = s.LowRecStr;
  dim.HighRecStr = s.HighRecStr;
  dim.CeilRecStr = s.CeilRecStr;
  dim.FlorRecStr = s.FlorRecStr;
  dim.Size = DrawingSettings().Real(settings_at::kDimTextSize);
  std::memcpy(dim.WallLyr, wallLayer.name, kLayerNameLength);
  dim.WallLyrIndex = wall.index;

  // The side and the direction from it towards the rows.
  const TWallAxis& axis = wall.Bound;
  dim.Orientation = request.plusSide ? 0 : 1;
  if (axis.curved != 0) {
    // On a curved wall, Normal holds only a sign in x, 1 for the far side and -1 otherwise, and
    // bit 2 of Orientation records the same choice.
    const bool far = (dim.Orientation & 1) == 0 ? axis.dis > 0 : axis.dis < 0;
    if (far) dim.Orientation |= 2;
    dim.Normal = TVec3{far ? 1.0f : -1.0f, 0, 0};
  } else {
    const TVec3 p = AxisPoint(axis, stretch.start), q = AxisPoint(axis, stretch.end);
    const double l = std::hypot(double{q.x} - p.x, double{q.y} - p.y);
    const double dx = l > 0 ? (double{q.x} - p.x) / l : 1, dy = l > 0 ? (double{q.y} - p.y) / l : 0;
    const double k = (dim.Orientation & 1) ? -1 : 1;
    // For a wall running along x, the plus side gets (0, -1) and the other side (0, 1); z carries
    // the base height.
    dim.Normal = TVec3{Single(k * dy), Single(-k * dx), axis.base};
  }
  TakeAxis(dim, wall, stretch);

  // The entity is added before its points, which go into the store where it was placed.
  if (!AddEntity(dim, CurrentEntityStyle(), DrawingSettings().CurrentLayer())) {
    ReportStoreError(kWallDimNotAdded);
    return false;
  }
  EnsureEntityNumber(dim);
  TRecordStore& store = RecordStoreOf(dim);
  TEntityAddress none;
  SetNilAddress(none);
  BuildPoints(dim, StretchItems(wall, stretch), store, none, none, request.sillTexts ? kSlotShown : 0);
  TWallDimSub innerEnd;
  InitWallDimSub(innerEnd);
  innerEnd.store = &store;
  innerEnd.SetSlotFlags(5, kSlotShown);
  // These numbers let UpdateWallDimension find the same stretch again; the parts end record below
  // carries none.
  innerEnd.SetItemNumber(request.startItem);
  innerEnd.SetEndItemNumber(request.endItem);
  AppendEndRecord(innerEnd, InnerChainHead(dim), InnerChainTail(dim), store, kWallDimNewChainError);
  TWallDimSub partsEnd;
  InitWallDimSub(partsEnd);
  partsEnd.store = &store;
  partsEnd.SetSlotFlags(5, kSlotShown);
  AppendEndRecord(partsEnd, PartsChainHead(dim), PartsChainTail(dim), store, kWallDimNewChainError + 1);
  // Stored a second time because the chain ends entered the record only after AddEntity.
  UpdateEntity(dim);
  JournalEntityCreated(dim);
  JournalEntityChanged(wall);
  WallServicesPort().AddWallDimLink(wall, dim);
  Draw(dim, kDrawDraw);
  dimension = dim;
  return true;
}

}  // namespace kv
