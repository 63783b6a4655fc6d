/*
 * Maintains the paired junction items that two meeting walls carry: makes them, looks up the other
 * half, removes both halves together and repairs pairs after walls have changed. A pair is held
 * together by two independent links, the layer name and number each half stores and the matching
 * faces, so when one link fails the other can still lead to the partner. Walls are passed around
 * as record copies, so removal goes through one helper that stores the partner first and then the
 * wall, and callers read a wall again after steps that may have stored it through another copy.
 * UpdateWallJunctions drives the rest, choosing between dropping, re-linking and rebuilding by its
 * level.
 */
#include "walls/core/junctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"
#include "walls/core/wall_references.h"

namespace kv {

namespace {

constexpr std::int16_t kJunctionColour = 9;
constexpr std::int16_t kJunctionLineType = 1;
constexpr float kRegionSlack = 1;  // overlaps of a unit or less do not count
constexpr float kThicknessTolerance = 1e-6f;

// Read only when a junction is built, so switching it leaves the colour of existing junctions as
// it is.
bool colourFollowsWall = false;

std::vector<TEntityRecord> JunctionsOf(const TEntityRecord& wall) { return WallItemsOf(wall, TEntityType::walljunc); }

// Along values grow from back to front. With a slack of 1, an item over 0..10 overlaps a range
// 8..20 (0 <= 19 and 10 >= 9) but not 9.5..20, since 10 < 10.5, so items that merely touch are not
// obstacles.
bool Overlaps(const TWallAxis& item, const TWallAxis& range) {
  return item.back <= range.front - kRegionSlack && item.front >= range.back + kRegionSlack;
}

// The XOR leaves a set bit where the two hinges differ, so hinges 1 and 3 share a side (bit 0) but
// not an end (bit 1).
bool SameSide(const TWallAxis& a, const TWallAxis& b) { return ((a.hinge ^ b.hinge) & 1) == 0; }
bool SameEnd(const TWallAxis& a, const TWallAxis& b) { return ((a.hinge ^ b.hinge) & 2) == 0; }

// The end named by x as a hinge bit 1 test; x = 0 names no end.
bool AtNamedEnd(const TEntityRecord& junction, float x) {
  return JunctionAtEnd(junction) ? x > 0 : x < 0;
}

bool Skipped(const TEntityRecord& item, std::span<const TEntityAddress> skip) {
  return std::any_of(skip.begin(), skip.end(), [&](TEntityAddress a) { return SameAddress(a, item.addr); });
}

// The wall's layer name and number without numbering it: a wall without a number is named by no
// junction.
bool ReferenceOf(const TEntityRecord& wall, char (&name)[kLayerNameLength], std::int32_t& number) {
  // An index of 0 means the wall has not been numbered. On false, name and number are left as the
  // caller set them.
  TLayerRecord layer;
  if (wall.index == 0 || !ReadLayer(wall.layer, layer)) return false;
  std::copy(layer.name, layer.name + kLayerNameLength, name);
  number = wall.index;
  return true;
}

// Unlinks the partner's half K from S (storing S) and then J from the wall (storing it). A wall that
// is its own partner (a closed curved wall) is read again between the two.
void RemovePairHalves(TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord* partner,
                      const TEntityRecord* back, bool redrawPartner) {
  if (partner != nullptr && back != nullptr) {
    const bool self = SameRecord(*partner, wall);
    if (redrawPartner && !self) EraseWall(*partner);
    // Worked on as a copy because the caller's back record is const. The partner is stored before
    // the wall is touched, so in the self case the re-read below picks up a chain that already
    // lacks K; unlinking J from the old copy would bring K's links back.
    TEntityRecord k = *back;
    UnlinkWallItem(k, *partner);
    StoreWall(*partner);
    if (redrawPartner && !self) DrawWall(*partner);
    if (self) RereadWall(wall);
  }
  // J is read afresh because unlinking K may have changed it when both sit on one wall. If the
  // slot no longer holds a junction of this wall, the wall is left unstored.
  TEntityRecord j;
  if (!ReadJunction(junction.addr, j) || !SameAddress(j.ownerWall, wall.addr)) return;
  UnlinkWallItem(j, wall);
  StoreWall(wall);
}

// Shared loop behind the two end removals; kindWanted and atEnd select the junctions. It walks a
// list taken at the start, since the chain changes with each removal.
void RemoveEndJunctionsOfKinds(TEntityRecord& wall, bool redraw, bool journal, bool (*kindWanted)(std::int16_t),
                               bool (*atEnd)(const TEntityRecord&, float), float x) {
  for (const TEntityRecord& j : JunctionsOf(wall)) {
    if (!kindWanted(j.Kind) || !atEnd(j, x)) continue;
    // An earlier pass may already have removed this junction as the other half of a pair on the
    // same wall, so it must be read again before use.
    TEntityRecord current;
    if (!ReadJunction(j.addr, current)) continue;
    TEntityRecord partner, back;
    const bool found = FindJunctionPartner(current, partner, back);
    // Both walls are journalled before the removal stores them; afterwards the journal would
    // record the changed state.
    if (found) JournalWallIf(partner, journal);
    JournalWallIf(wall, journal);
    RemovePairHalves(wall, current, found ? &partner : nullptr, found ? &back : nullptr, redraw);
  }
}

// Tests a numeric range, so it depends on the order in which the kinds are numbered.
bool IsCornerOrTeeEnd(std::int16_t kind) { return kind >= kMitreCorner && kind <= kTeeEnd; }

bool AtCornerEnd(const TEntityRecord& junction, float x) { return JunctionAtEnd(junction) == (x > 0); }

// A junction's own axis keeps the wall thickness it was cut for, so comparing it with the wall's
// present width shows a later change: 240 in the junction against 300 in the wall differs by 60
// and counts. Both halves are checked, because a change to either wall spoils the cut of both.
bool ThicknessChanged(const TEntityRecord& wall, const TEntityRecord& junction, const TEntityRecord& partner,
                      const TEntityRecord& back) {
  return std::fabs(junction.Bound.width - wall.Bound.width) > kThicknessTolerance ||
         std::fabs(back.Bound.width - partner.Bound.width) > kThicknessTolerance;
}

// K may take J as its partner: K names no pair of its own, or its pair is J.
bool FreeFor(const TEntityRecord& back, const TEntityRecord& junction) {
  TEntityRecord otherWall, otherBack;
  if (!FindJunctionPartner(back, otherWall, otherBack)) return true;
  return SameRecord(otherBack, junction);
}

// Turns the end flag into the x that the removal and join functions take: 1 for the wall's end, -1
// for its start.
float EndOf(const TEntityRecord& junction) { return JunctionAtEnd(junction) ? 1.0f : -1.0f; }

// The pair rebuilt by a join of the kind J had; the join's new junctions get the old numbers back.
void Rejoin(TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner, const TEntityRecord& back,
            bool journal, bool report) {
  // Taken from the old junction record, which still holds its axis although the item has been
  // unlinked from the wall.
  const TVec3 q = JunctionJoinPoint(junction);
  RereadWall(partner);
  RereadWall(wall);
  bool joined = false;
  // A tee side sits on the wall that is run into, so here the partner is the wall whose end is
  // joined and the arguments swap places. Other kinds are rebuilt as a corner.
  if (junction.Kind == kTeeSide) {
    joined = JoinWallToWallSide(partner, wall, q, report, journal);
  } else {
    joined = JoinWallsAtCorner(wall, partner, q, report, journal);
  }
  // When the join fails, the pair stays removed and no old number is restored.
  if (!joined) return;
  StoreWall(wall);
  StoreWall(partner);
  RestoreJunctionNumber(wall, junction);
  RestoreJunctionNumber(partner, back);
}

// Joins whatever is found at the junction's end instead of naming a partner. The old number
// therefore returns only if the new junction has the same kind and names the same wall.
void RejoinEnd(TEntityRecord& wall, const TEntityRecord& junction, bool journal, bool report) {
  RereadWall(wall);
  JoinWallsAtPoint(wall, journal, report, EndOf(junction));
  RereadWall(wall);
  RestoreJunctionNumber(wall, junction);
}

}  // namespace

bool ReadJunction(TEntityAddress address, TEntityRecord& junction) {
  // The order matters: the slot is checked for being in use before it is read, and the type last,
  // because a freed slot may since have been given to another kind of item.
  return !IsNilAddress(address) && IsSlotUsed(DrawingStore(), address) && ReadEntity(junction, address) &&
         junction.type == TEntityType::walljunc;
}

bool JunctionColourFollowsWall() { return colourFollowsWall; }
void SetJunctionColourFollowsWall(bool on) { colourFollowsWall = on; }

// A range test on the numeric kinds: a new kind numbered between the limits would count as an end
// kind and move the wall's range in AddWallJunction.
bool IsEndJunctionKind(std::int16_t kind) { return kind >= kMitreCorner && kind <= kThreeWallSecond && kind != kTeeSide; }

bool AddWallJunction(TEntityRecord& wall, std::int16_t kind, const TWallAxis& own, const TWallAxis& face,
                     TEntityRecord& partner, TEntityRecord* added) {
  TEntityRecord j;
  j.type = TEntityType::walljunc;
  j.Kind = kind;
  j.Bound = own;
  j.Surf = face;
  j.Surf.width = 0;
  RepairAxisSingles(j.Bound);
  RepairAxisSingles(j.Surf);
  j.linetype = kJunctionLineType;
  // Kinds numbered below kTeeEnd keep the fixed colour whatever the switch says.
  j.color = colourFollowsWall && kind >= kTeeEnd ? wall.color : kJunctionColour;
  // A wall joined to itself is numbered through the caller's record, which is then stored.
  TEntityRecord& named = SameRecord(partner, wall) ? wall : partner;
  GetEntityReference(named, j.LyrNm, j.Index);
  // Keeps the caller's second copy of the same wall in step, as the number may just have been
  // given to the first.
  if (&named == &wall) partner.index = wall.index;
  // Must come before the range is moved, so that a refused item leaves the wall's extent as it
  // was.
  if (!AddWallItem(j, wall)) return false;
  if (IsEndJunctionKind(kind)) {
    if (JunctionAtEnd(j)) {
      wall.Bound.front = j.Bound.front;
    } else {
      wall.Bound.back = j.Bound.back;
    }
  }
  if (added != nullptr) *added = j;
  return true;
}

void SetJunctionPartner(TEntityRecord& junction, TEntityRecord& wall) {
  char name[kLayerNameLength];
  std::int32_t number = 0;
  GetEntityReference(wall, name, number);
  // Without a number there is nothing to refer to, so the junction keeps the reference it had.
  if (number == 0) return;
  std::copy(name, name + kLayerNameLength, junction.LyrNm);
  junction.Index = number;
}

bool FindJunctionPartnerWall(const TEntityRecord& junction, TEntityRecord& wall) {
  return FindEntityByReference(wall, junction.LyrNm, junction.Index) && wall.type == TEntityType::wall;
}

bool FindBackJunction(const TEntityRecord& junction, const TEntityRecord& wall, TEntityRecord& back) {
  bool found = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // The junction itself is skipped because a wall closed on itself holds both halves, and a
    // junction's face matches its own. Returning true goes on to the next item, false stops the
    // walk.
    if (item.type != TEntityType::walljunc || SameRecord(item, junction) || !SameAxis(item.Surf, junction.Surf)) {
      return true;
    }
    back = item;
    found = true;
    return false;
  });
  return found;
}

// Needs both links to hold: the name must resolve to a wall, and that wall must carry the matching
// face. On false, wall may already have been filled in.
bool FindJunctionPartner(const TEntityRecord& junction, TEntityRecord& wall, TEntityRecord& back) {
  return FindJunctionPartnerWall(junction, wall) && FindBackJunction(junction, wall, back);
}

bool FindStaleBackJunction(const TEntityRecord& wall, const TEntityRecord& junction, TEntityRecord& partner,
                           TEntityRecord& back) {
  char name[kLayerNameLength];
  std::int32_t number = 0;
  if (!ReferenceOf(wall, name, number) || !FindJunctionPartnerWall(junction, partner)) return false;
  bool found = false;
  ForEachWallItem(partner, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc || SameRecord(item, junction) || item.Index != number ||
        std::memcmp(item.LyrNm, name, kLayerNameLength) != 0) {
      return true;
    }
    TEntityRecord unused;
    // An item whose face still matches a junction on this wall belongs to an intact pair, for
    // instance at the wall's other end, and must not be taken for the stale half.
    if (FindBackJunction(item, wall, unused)) return true;
    back = item;
    found = true;
    return false;
  });
  return found;
}

// Ignores the stored name and searches all layers by face alone. The height range only narrows the
// search; the matching face decides. The result may already be paired elsewhere, which is why
// UpdateWallJunctions also asks FreeFor.
bool FindLostJunctionPartner(const TEntityRecord& junction, TEntityRecord& wall, TEntityRecord& back) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  SetFilterZRange(filter, junction.Bound.base, junction.Bound.hite);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.type == TEntityType::wall && FindBackJunction(junction, r, back)) {
      wall = r;
      return true;
    }
  }
  return false;
}

int CheckJunctionSlot(const TEntityRecord& wall, const TWallAxis& own) {
  int result = kSlotFree;
  bool taken = false;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type != TEntityType::walljunc) return true;
    // An end junction at the same end is not tested for overlap, since the new one takes its
    // place. The walk goes on, because a later item may still block the slot, and taken outranks
    // this result.
    if (IsEndJunctionKind(item.Kind) && SameEnd(item.Bound, own)) {
      result = kSlotReplacesEnd;
      return true;
    }
    if (Overlaps(item.Bound, own) && SameSide(item.Bound, own)) {
      taken = true;
      return false;
    }
    return true;
  });
  return taken ? kSlotTaken : result;
}

// The item is filled as candidates are met, so it may hold a rejected one when the result is
// false; use it only on true.
bool FindWallItemAtRegion(const TEntityRecord& wall, const TWallAxis& range, TEntityRecord& item,
                          std::span<const TEntityAddress> skip) {
  bool found = false;
  const auto keep = [&](const TEntityRecord& candidate) {
    if (!found || candidate.Bound.front > item.Bound.front) item = candidate;
    found = true;
  };
  ForEachWallItem(wall, [&](const TEntityRecord& candidate) {
    if (Skipped(candidate, skip)) return true;
    const TWallAxis& a = candidate.Bound;
    if (candidate.type == TEntityType::walljunc) {
      if (!Overlaps(a, range)) return true;
      if (SameSide(a, range) || candidate.Kind == kButtCorner) {
        keep(candidate);
      } else if (candidate.Kind == kMitreCorner) {
        // The other side's mitre of a corner right there: what lay before it is no obstacle.
        if (std::fabs(range.back) - std::fabs(range.front) - std::fabs(a.width) < kRegionSlack) {
          // Forgets only what was met so far. Items later in the chain can still be kept, so the
          // result depends on chain order.
          found = false;
        } else {
          keep(candidate);
        }
      }
    } else if (candidate.type == TEntityType::wallOpen) {
      // Unlike junctions, openings block whichever side they are on, but only if they also share
      // at least a unit of height: an opening from 0 to 200 does not block a range from 250 to
      // 300.
      if (Overlaps(a, range) && a.base <= range.hite - kRegionSlack && a.hite >= range.base + kRegionSlack) {
        keep(candidate);
      }
    }
    return true;
  });
  return found;
}

void RemoveEndJunctions(TEntityRecord& wall, bool redraw, bool journal, float x) {
  if (x == 0) return;
  RemoveEndJunctionsOfKinds(wall, redraw, journal, IsEndJunctionKind, AtNamedEnd, x);
}

void RemoveEndCornerJunctions(TEntityRecord& wall, bool journal, float x) {
  RemoveEndJunctionsOfKinds(wall, true, journal, IsCornerOrTeeEnd, AtCornerEnd, x);
}

void RemoveJunctionsAtPoint(TEntityRecord& a, TEntityRecord& b, const TVec3& point, bool journal) {
  RemoveEndJunctions(a, false, journal, AxisAlongToNormalised(a.Bound, AxisWorldToLocal(a.Bound, point)));
  // If the two walls are partners, the removal on a has stored b through another copy, so b must
  // be read again before its own removal; a is read again below for the same reason. The sign of
  // the normalised position picks the end to clear.
  RereadWall(b);
  RemoveEndJunctions(b, false, journal, AxisAlongToNormalised(b.Bound, AxisWorldToLocal(b.Bound, point)));
  RereadWall(a);
}

// Takes junctions of all kinds, tee sides included, and journals nothing, so a caller that needs
// undo has to journal the walls beforehand.
void DetachWallJunctions(TEntityRecord& wall) {
  for (const TEntityRecord& j : JunctionsOf(wall)) {
    TEntityRecord current;
    if (!ReadJunction(j.addr, current)) continue;
    TEntityRecord partner, back;
    const bool found = FindJunctionPartner(current, partner, back);
    RemovePairHalves(wall, current, found ? &partner : nullptr, found ? &back : nullptr, true);
  }
}

void RemoveJunctionPair(TEntityRecord& wall, const TEntityRecord& junction, bool journal) {
  TEntityRecord partner, back;
  const bool found = FindJunctionPartner(junction, partner, back);
  // Both walls are journalled while still unchanged, partner first. Nothing is redrawn here.
  if (found) JournalWallIf(partner, journal);
  JournalWallIf(wall, journal);
  RemovePairHalves(wall, junction, found ? &partner : nullptr, found ? &back : nullptr, false);
}

void ExtendWallRangeTo(TEntityRecord& wall, bool redraw, bool journal, float t) {
  // Changes of up to a unit are ignored: for a wall from 0 to 300, t = 300.5 does nothing, while t
  // = 320 clears the end junctions and sets front to 320. A t inside the range never shortens the
  // wall.
  if (t - 1 > wall.Bound.front) {
    RemoveEndJunctions(wall, redraw, journal, 1);
    // Set after the removal, which stores the wall and may read it again; a value set earlier
    // could be lost.
    wall.Bound.front = t;
  } else if (t + 1 < wall.Bound.back) {
    RemoveEndJunctions(wall, false, journal, -1);
    wall.Bound.back = t;
  }
}

TVec3 JunctionJoinPoint(const TEntityRecord& junction) {
  const TWallAxis& own = junction.Bound;
  return AxisLocalToWorld(own, {own.dis, JunctionAtEnd(junction) ? own.front : own.back, own.base});
}

void RestoreJunctionNumber(TEntityRecord& wall, const TEntityRecord& old) {
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    // Kind and partner reference identify the rebuilt junction, as its address is new. Only the
    // first match is renumbered, so the old number is given out once.
    if (item.type != TEntityType::walljunc || item.Kind != old.Kind || item.Index != old.Index ||
        std::memcmp(item.LyrNm, old.LyrNm, kLayerNameLength) != 0) {
      return true;
    }
    TEntityRecord renumbered = item;
    renumbered.index = old.index;
    WriteEntityPieces(renumbered);
    return false;
  });
}

void UpdateWallJunctions(TEntityRecord& wall, std::int16_t level, bool journal, bool report) {
  // Held for the whole run, in which partner references are looked up again and again.
  TReferenceIndexScope index;
  // The wall stays erased during the loop and is drawn once at the end. Branches whose join may
  // have drawn it erase it again for that reason.
  EraseWall(wall);
  // The junctions the wall had at the start: re-joins add new ones, which are not looked at again.
  std::vector<TEntityAddress> addresses;
  for (const TEntityRecord& j : JunctionsOf(wall)) addresses.push_back(j.addr);
  for (TEntityAddress address : addresses) {
    RereadWall(wall);
    TEntityRecord j;
    // An earlier pass may have removed this junction, and its slot may have been reused, so the
    // owner is checked as well as the type.
    if (!ReadJunction(address, j) || !SameAddress(j.ownerWall, wall.addr)) continue;
    TEntityRecord partner, back;
    bool found = FindJunctionPartner(j, partner, back);
    if (found && ThicknessChanged(wall, j, partner, back)) {
      JournalWallIf(wall, journal);
      JournalWallIf(partner, journal);
      EraseWall(partner);
      const bool self = SameRecord(partner, wall);
      RemovePairHalves(wall, j, &partner, &back, false);
      // In the self case wall now lacks both halves while partner is still the copy from before;
      // storing or drawing that copy would use a stale chain.
      if (self) partner = wall;
      // These kinds are joined again by end from level 3. Corners and tee sides need level 4, so
      // at level 3 and below their pair is simply dropped.
      if (level >= 3 && (j.Kind == kTeeEnd || j.Kind == kThreeWallFirst || j.Kind == kThreeWallSecond)) {
        DrawWall(partner);
        RejoinEnd(wall, j, journal, report);
        EraseWall(wall);
      } else if (level >= 4 && self) {
        // A curved wall closed on itself is closed again.
        RereadWall(wall);
        if (CloseCurvedWall(wall, journal, report)) RestoreJunctionNumber(wall, j);
        EraseWall(wall);
      } else if (level >= 4) {
        Rejoin(wall, j, partner, back, journal, report);
        // The rejoin may have stored the partner, so it is read again before being drawn.
        RereadWall(partner);
        DrawWall(partner);
      } else {
        DrawWall(partner);
      }
      continue;
    }
    if (!found && level >= 1) {
      TEntityRecord lost, lostBack;
      // Without this check the wall could take over a junction that is already paired with a third
      // one.
      if (FindLostJunctionPartner(j, lost, lostBack) && FreeFor(lostBack, j)) {
        JournalWallIf(wall, journal);
        JournalWallIf(lost, journal);
        // Both halves are rewritten, since either may carry an outdated name: first j names the
        // found wall, then that wall's half names this one.
        SetJunctionPartner(j, lost);
        WriteEntityPieces(j);
        RereadWall(wall);
        if (!ReadEntity(lostBack, lostBack.addr)) continue;
        SetJunctionPartner(lostBack, wall);
        WriteEntityPieces(lostBack);
        found = true;
      }
    }
    // An intact or re-linked pair needs nothing more. From here on the partner is missing, and
    // below level 2 the junction is left in place.
    if (found) continue;
    if (level >= 2) {
      JournalWallIf(wall, journal);
      // Only the wall's half goes here; the record j is kept, because the rejoins below still need
      // its kind, axis and number.
      UnlinkWallItem(j, wall);
      StoreWall(wall);
    }
    if (level >= 3 && (j.Kind == kTeeEnd || j.Kind == kThreeWallFirst || j.Kind == kThreeWallSecond)) {
      TEntityRecord stale, staleBack;
      // The former partner may still carry its half. It is removed first, so that the new join
      // does not meet a leftover cut.
      if (FindStaleBackJunction(wall, j, stale, staleBack)) {
        JournalWallIf(stale, journal);
        EraseWall(stale);
        UnlinkWallItem(staleBack, stale);
        StoreWall(stale);
        DrawWall(stale);
      }
      RejoinEnd(wall, j, journal, report);
      continue;
    }
    if (level >= 4) {
      TEntityRecord stale, staleBack;
      // Corners and tee sides can be rebuilt only with a known partner, so without a stale half
      // the junction stays dropped.
      if (!FindStaleBackJunction(wall, j, stale, staleBack) || SameRecord(stale, wall)) continue;
      EraseWall(stale);
      JournalWallIf(stale, journal);
      UnlinkWallItem(staleBack, stale);
      StoreWall(stale);
      Rejoin(wall, j, stale, staleBack, journal, report);
      RereadWall(stale);
      DrawWall(stale);
    }
  }
  RereadWall(wall);
  DrawWall(wall);
}

void UpdateAllWallJunctions(std::int16_t set) {
  TReferenceIndexScope index;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  // Addresses are gathered before any update, so the stores made by the updates cannot disturb the
  // filtered walk.
  std::vector<TEntityAddress> walls;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.type == TEntityType::wall) walls.push_back(r.addr);
  }
  for (TEntityAddress a : walls) {
    TEntityRecord wall;
    // Read again because updating an earlier wall may have changed this one as its partner.
    // Nothing is journalled or reported.
    if (ReadEntity(wall, a) && wall.type == TEntityType::wall) UpdateWallJunctions(wall, 1, false, false);
  }
}

}  // namespace kv
