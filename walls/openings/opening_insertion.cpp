/*
 * Turns world points into openings stored on a wall, working in the wall's axis coordinates, where
 * y runs along it and x across. InsertOpenings journals the wall, settles width and centring, then
 * calls InsertWallOpening for the first opening and again for the copies. That call checks the
 * points, stores and chains the item, stores the wall, links the item and redraws. They share one
 * wall record, so a copy builds on the chain the opening before it left, and a refused opening
 * leaves the record as it was.
 */
#include "walls/openings/opening_insertion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/catalogue.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/undo/entity_journal.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_edits.h"

namespace kv {
namespace {

constexpr std::int16_t kCoincidentPoints = Msg(6529);
constexpr std::int16_t kBeyondWall = Msg(6423);
constexpr std::int16_t kBuiltSill = Msg(5878);
constexpr std::int16_t kBuiltHead = Msg(5879);
constexpr std::int16_t kBuiltFloorOffset = Msg(5880);
constexpr std::int16_t kBuiltDepth = Msg(5881);
constexpr std::int16_t kBuiltEnd = Msg(5882);
constexpr std::int16_t kBuiltOutsideWall = Msg(6528);

constexpr int kInsertTextMax = 255;

enum class TPointCheck { coincident, beyond, warn, ok };

// The word of a kind in what an insertion tells: doors, the window, kind 4, kinds 5 and 6. Kind 7,
// which no key selects, speaks as a plain hole.
std::int16_t KindWord(std::int16_t kind, std::int16_t doors, std::int16_t window, std::int16_t hole,
                      std::int16_t recess) {
  switch (kind) {
    case kOpeningDoor:
    case kOpeningDoubleDoor: return doors;
    case kOpeningWindow: return window;
    case kOpeningRecessA:
    case kOpeningRecessB: return recess;
    default: return hole;
  }
}

std::int16_t BuiltWord(std::int16_t kind) { return KindWord(kind, Msg(5874), Msg(5875), Msg(5876), Msg(5877)); }
std::int16_t CountWord(std::int16_t kind) { return KindWord(kind, Msg(6419), Msg(6420), Msg(6421), Msg(6422)); }

TPointCheck CheckPoints(const TWallAxis& wall, const TVec3& first, const TVec3& second, float sill, float head) {
  if (std::hypot(double(second.x) - first.x, double(second.y) - first.y) < 1e-6) return TPointCheck::coincident;
  // The tolerance follows the size of the along values: a wall from 0 to 4000 gets 0.004, so
  // rounding at the very end does not refuse a point.
  const double t = std::fabs(double(wall.back) + wall.front) / 1e6;
  const auto outside = [&](float along) { return along < wall.back - t || along > wall.front + t; };
  if (outside(first.y) || outside(second.y)) return TPointCheck::beyond;
  if (sill < 0 || double(wall.hite) - wall.base < head) return TPointCheck::warn;
  return TPointCheck::ok;
}

// Bit 0 names the side the side point is on. A first point on the other side of the axis (or on
// it) cannot say so itself: it is taken a wall width over towards the side point.
void SetSideFlags(TWallAxis& axis, const TVec3& first, const TVec3& side) {
  const float offset = axis.dis;
  const bool sameSide = (first.x < offset && side.x < offset) || (first.x > offset && side.x > offset);
  TVec3 from = first;
  // With the axis at 0, width 200, first at -100 and side at 300, from becomes 100, on the side
  // point's side.
  if (!sameSide) from.x += side.x < offset ? -axis.width : axis.width;
  SetAxisFlagsFromPoint(axis, from);
}

void ShowBuiltText(std::int16_t kind, bool warn, float sill, float head, float floorOffset, float depth) {
  TShortString text;
  AssignMessageText(text, kInsertTextMax, BuiltWord(kind));
  if (warn) {
    AppendMessageText(text, kInsertTextMax, kBuiltOutsideWall);
  } else {
    AppendMessageText(text, kInsertTextMax, kBuiltSill);
    AppendSignedLength(text, kInsertTextMax, true, sill);
    AppendMessageText(text, kInsertTextMax, kBuiltHead);
    AppendSignedLength(text, kInsertTextMax, true, head);
    // A sill of zero is still written, but a floor offset that is not positive is left out
    // together with its label.
    if (floorOffset > 0) {
      AppendMessageText(text, kInsertTextMax, kBuiltFloorOffset);
      AppendLength(text, kInsertTextMax, floorOffset);
    }
    AppendMessageText(text, kInsertTextMax, kBuiltDepth);
    AppendSignedLength(text, kInsertTextMax, true, depth);
    AppendMessageText(text, kInsertTextMax, kBuiltEnd);
  }
  ShowInfoText(text.View());
}

// A door's or window's jamb must suit the wall it stands in: a default jamb the jamb table does not
// pair with the wall gives way to the first jamb listed for the wall before it is copied.
void LinkJamb(TEntityRecord& item, std::int16_t kind) {
  const std::int16_t jambKind = JambKindMessage(kind);
  if (jambKind == 0) return;
  TCataloguePort& catalogue = CataloguePort();
  std::string jamb, wall, first;
  // Each lookup fills a key the next one needs, so a failed one ends the chain and the default
  // stays. The replacement becomes the default itself, so later openings of this kind start from
  // it too.
  if (catalogue.GetDefaultJambKey(kind, jamb) && catalogue.GetCurrentWallLinkKey(wall) &&
      !catalogue.JambFitsWall(kind, jamb, wall) && catalogue.FirstJambForWall(kind, wall, first)) {
    catalogue.SetDefaultJambKey(kind, first);
  }
  CopyNamedDbLinkToEntity(item, MessageText(jambKind));
}

void LinkOpening(TEntityRecord& item, std::int16_t kind) {
  if (!ViewState().LinkNewEntities()) return;
  CopyDefaultDbLinkToEntity(item);
  CopyDbLinkByMessageToEntity(item);
  CopyQuantityDbLinkToEntity(item);
  LinkJamb(item, kind);
}

void ShowCountText(std::int16_t kind, int made) {
  std::string text = MessageText(CountWord(kind));
  const std::string count = std::to_string(made);
  for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + count.size()))
    text.replace(at, 1, count);
  ShowInfoText(text);
}

}  // namespace

bool InsertWallOpening(TEntityRecord& wall, const TVec3& first, const TVec3& second, const TVec3& side,
                       const TOpeningParameters& p) {
  const float sill = KindSill(p, p.kind);
  const float head = KindHead(p, p.kind);
  const float depth = ComputedDepth(p, wall.Bound.width);
  const float floorOffset = FloorOffsetInUse(p);

  const TPointCheck check = CheckPoints(wall.Bound, first, second, sill, head);
  if (check == TPointCheck::coincident || check == TPointCheck::beyond) {
    ShowInfoMessage(check == TPointCheck::coincident ? kCoincidentPoints : kBeyondWall);
    return false;
  }

  TWallAxis axis = wall.Bound;
  // The points may come in either order, but back must be the lower along value. The range is set
  // before the flags because SetAxisFlagsFromPoint sees just the axis and the point.
  axis.back = std::min(first.y, second.y);
  axis.front = std::max(first.y, second.y);
  SetSideFlags(axis, first, side);
  const float wallBase = wall.Bound.base;
  // Without a sill the opening reaches down to the wall's base, while the head still rises by the
  // floor offset: offset 100 and head 2000 on base 0 give 0 to 2100.
  axis.base = std::fabs(sill) > 1e-6f ? wallBase + floorOffset + sill : wallBase;
  axis.hite = wallBase + floorOffset + head;

  // Copied before the side bit changes, so that a refused item can restore that bit as well as the
  // chain, and the wall is erased as it was drawn.
  const TEntityRecord before = wall;
  // The wall's side bit stays the inverse of its latest window's; the wall is stored with the item.
  if (p.kind == kOpeningWindow) {
    wall.Bound.hinge = static_cast<std::uint16_t>((wall.Bound.hinge & ~kHingeAcross) |
                                                  ((axis.hinge & kHingeAcross) ^ kHingeAcross));
  }

  EraseWall(before);
  TEntityRecord item;
  InitEntityRecordIn(RecordStoreOf(wall), item, TEntityType::wallOpen);
  item.Bound = axis;
  item.Kind = p.kind;
  item.Depth = depth;
  item.FloorOffset = floorOffset;
  bool stored = AddWallItem(item, wall);
  if (stored && !UpdateEntity(wall)) {
    // The chain's ends must not name an item the stored wall does not know.
    UnlinkWallItem(item, wall);
    stored = false;
  }
  // The wall is already erased from the screen here, so failure has to redraw it just as success
  // does.
  if (!stored) {
    wall = before;
    DrawWall(wall);
    ReportEntityNotStored();
    return false;
  }
  JournalEntityCreated(item);
  LinkOpening(item, p.kind);
  ShowBuiltText(p.kind, check == TPointCheck::warn, sill, head, floorOffset, depth);
  DrawWall(wall);
  return true;
}

int InsertOpenings(TOpeningInsertion& run) {
  TOpeningParameters& p = *run.params;
  TEntityRecord& wall = run.wall;
  const TWallAxis& axis = wall.Bound;
  TVec3 first = AxisWorldToLocal(axis, run.first);
  TVec3 second = AxisWorldToLocal(axis, run.second);
  const TVec3 side = AxisWorldToLocal(axis, run.side);
  // Journalled once, ahead of the first change, so that undo brings back the wall as it was before
  // the whole repeat.
  JournalEntityBeforeChange(wall);

  run.catalogueWidth = ApplyCatalogueValues(p, CatalogueKeepsSill(p));
  float length = second.y - first.y;
  if (run.catalogueWidth > 0) {
    // Only the sign of the distance counts: first at 2000, second at 1000 and a width of 900 give
    // 1100 to 2000. Along values no more than 1 apart show no direction, and the length becomes 0.
    const float sense = length > 1 ? 1.0f : length < -1 ? -1.0f : 0.0f;
    length = sense * ChordToArcLength(axis, run.catalogueWidth);
    second.y = first.y + length;
  }
  // The length keeps its sign, so this works both ways: first at 2000 with length -900 gives 2450
  // and 1550.
  if (p.centred != 0) {
    first.y -= length / 2;
    second.y -= length / 2;
  }

  const bool repeat = run.repeatPending;
  run.repeatPending = false;
  if (!InsertWallOpening(wall, first, second, side, p)) return 0;
  int made = 1;
  if (!repeat) return made;

  const float direction = first.y > second.y ? -1.0f : 1.0f;
  const bool byPitch = p.pitchSpacing != 0;
  // A pitch runs from first point to first point, a gap from the last opening's second point to
  // the next one's first. After 200 to 800, a gap of 1000 starts the next at 1800.
  const float step = direction * (byPitch ? p.repeatPitch : p.repeatGap);
  // The count includes the opening already made, so 3 adds two copies and 1 adds none.
  while (made < p.repeatCount) {
    TVec3 nextFirst = byPitch ? first : second;
    nextFirst.y += step;
    TVec3 nextSecond = nextFirst;
    nextSecond.y += second.y - first.y;
    if (!InsertWallOpening(wall, nextFirst, nextSecond, side, p)) break;
    first = nextFirst;
    second = nextSecond;
    ++made;
  }
  ShowCountText(p.kind, made);
  return made;
}

TVec3 ProjectToNearFace(const TEntityRecord& wall, const TVec3& point) {
  const TWallAxis& axis = wall.Bound;
  TVec3 local = AxisWorldToLocal(axis, point);
  // The faces lie half a width either side of the axis offset. On a 200 wide wall along x, a point
  // at world y 30 moves to y 100.
  local.x = AxisOffsetExceeds(axis, local, 0) ? axis.dis - axis.width / 2 : axis.dis + axis.width / 2;
  return AxisLocalToWorld(axis, local);
}

}  // namespace kv
