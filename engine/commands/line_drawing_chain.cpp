/*
 * Builds double-line chains one segment at a time and supplies the single-line edits they rest on.
 * A new segment is laid out as two parallel lines, both are created, the previous pair is mitred
 * with them, and the chain closes once the new ends return to its start. Between calls the chain
 * holds addresses, not records, so each step reads the lines afresh and sees the ends that earlier
 * moves left. Markers in the attribute word and membership of set 9 go on as a pair becomes first
 * or last and must come off through EndLineChain. Edits of stored lines journal the unmarked old
 * state first, then erase, then write or delete.
 */
#include <cmath>
#include <vector>

#include "database/access/double_line_crossing.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "engine/commands/line_drawing.h"
#include "foundation/core/context.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace line_chain {

// View-state bytes without an accessor of the view state's own.
constexpr int kBuildingModeAt = 572;
constexpr int kLinkNewEntitiesAt = 585;

// Applied to x and y separately and strictly, so it bounds a small square, not a circle.
constexpr double kPlanTolerance = 1e-6;
// Squared distance within which a first line's ends lie on a last line's carrier at closing.
constexpr double kCollinearDistanceSq = 0.001;

// Kept in the context's state rather than in file-level variables, so the accessors below hand out
// references into it.
struct TLineDrawingGlobals {
  std::uint8_t chainIdle = 1;
  std::uint8_t buildingModeSwitchable = 1;
  bool pickKeysEnabled = true;
  TLinePromptWords prompts;
};
TLineDrawingGlobals& LineDrawingGlobals() { return Ctx().State<TLineDrawingGlobals>(); }

// Gives a reference so that a caller can write the coordinates; any value of end other than 1
// means pt2.
TVec3& EndPoint(TEntityRecord& r, int end) { return end == 1 ? r.pt1 : r.pt2; }

bool SamePlanPoint(const TVec3& a, const TVec3& b) {
  return std::fabs(double(a.x) - b.x) < kPlanTolerance && std::fabs(double(a.y) - b.y) < kPlanTolerance;
}

// A 2D line's z values hold its base and its height, not a place: its length is its plan length.
bool NoPlanLength(const TEntityRecord& r) { return SamePlanPoint(r.pt1, r.pt2); }

// The journal keeps lines without their chain markers: the markers live only with the running
// chain, and an undo must not bring one back after the chain has ended.
TEntityRecord UnmarkedCopy(const TEntityRecord& r) {
  TEntityRecord copy = r;
  // Just the copy loses its marker. The caller's record keeps it, because that record still has to
  // match what is drawn and stored.
  copy.attr = UnmarkedAttribute(r.attr);
  return copy;
}

// Changes no address held elsewhere: a caller that keeps this line in a pair has to forget it
// there itself.
void DeleteChainLine(TEntityRecord& r) {
  TEntityRecord journalled = UnmarkedCopy(r);
  JournalEntityDeleted(journalled);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  DeleteEntity(r);
}

void SetChainMarker(TEntityAddress address, std::int16_t marker) {
  TEntityRecord r;
  if (IsNilAddress(address) || !ReadEntity(r, address)) return;
  // The old marker is stripped before the new one is added, so markers replace each other: a plain
  // right line at 6 given marker 3 becomes 5 + 3 = 8, not 9.
  r.attr = static_cast<std::int16_t>(UnmarkedAttribute(r.attr) + marker);
  if (!IsInSelectionSet(kChainMarkerSet, r)) AddToSelectionSet(kChainMarkerSet, r);
  StoreEntity(r, false, false, false);
}

void ClearChainMarker(TEntityAddress address) {
  TEntityRecord r;
  if (IsNilAddress(address) || !ReadEntity(r, address)) return;
  const std::int16_t attr = UnmarkedAttribute(r.attr);
  const bool member = IsInSelectionSet(kChainMarkerSet, r);
  // Both signs are needed. A left line with marker +0 still reads 5 and is known by its membership
  // alone, while a line whose set was emptied is known by its attribute, say 7. With neither there
  // is nothing to write, so a second call for the same address does no harm.
  if (attr == r.attr && !member) return;
  if (member) RemoveFromSelectionSet(kChainMarkerSet, r);
  r.attr = attr;
  StoreEntity(r, false, false, false);
}

void MarkPair(const TLinePair& pair, std::int16_t first) {
  SetChainMarker(pair.left, first);
  SetChainMarker(pair.right, static_cast<std::int16_t>(first + 1));
}

// Moves one end; the address becomes nil when the line went.
void MoveHeldEnd(TEntityAddress& line, int end, const TVec3& to) {
  if (!MoveLineEnd(line, end, to)) line = NilAddress();
}

// The old pair's ends and the new pair's starts meet where their carriers cross, left with left
// and right with right; when either side does not meet, neither moves.
void MitrePairs(TLinePair& old, TLinePair& next) {
  TEntityRecord oldLeft, nextLeft, oldRight, nextRight;
  if (!ReadEntity(oldLeft, old.left) || !ReadEntity(nextLeft, next.left) || !ReadEntity(oldRight, old.right) ||
      !ReadEntity(nextRight, next.right)) {
    return;
  }
  TVec3 left, right;
  // Both crossings are found before the first move. With spacing 2 and a symmetric axis
  // (0,0)-(10,0)-(10,10), the left lines y = 1 and x = 9 meet at (9,1), the right ones y = -1 and
  // x = 11 at (11,-1).
  if (!CarrierCrossing(oldLeft.pt1, oldLeft.pt2, nextLeft.pt1, nextLeft.pt2, left)) return;
  if (!CarrierCrossing(oldRight.pt1, oldRight.pt2, nextRight.pt1, nextRight.pt2, right)) return;
  // End 2 of the old pair meets end 1 of the next, which relies on both lines of a pair running in
  // the segment's direction. The references reach into the caller's pairs, so a line that
  // collapses is forgotten there too.
  MoveHeldEnd(old.left, 2, left);
  MoveHeldEnd(next.left, 1, left);
  MoveHeldEnd(old.right, 2, right);
  MoveHeldEnd(next.right, 1, right);
}

double DistanceSqToCarrier(const TVec3& p, const TEntityRecord& line) {
  const double ux = double(line.pt2.x) - line.pt1.x, uy = double(line.pt2.y) - line.pt1.y;
  // This is the squared length, so the result below is a squared distance without a root: for the
  // line (0,0)-(10,0) and p (3,0.02), cross is 0.2 and 0.04 / 100 gives 0.0004, within the closing
  // limit of 0.001.
  const double length = ux * ux + uy * uy;
  // Infinity fails the comparison with the limit, so a line without plan length counts as
  // collinear with nothing.
  if (length <= 0) return INFINITY;
  const double cross = ux * (double(p.y) - line.pt1.y) - uy * (double(p.x) - line.pt1.x);
  return cross * cross / length;
}

bool OnCarrierOf(const TEntityRecord& first, const TEntityRecord& last) {
  return DistanceSqToCarrier(first.pt1, last) < kCollinearDistanceSq &&
         DistanceSqToCarrier(first.pt2, last) < kCollinearDistanceSq;
}

// The last segment runs on in the first one's direction: each last line takes the matching first
// line's end and the first line goes. False when either side is not collinear.
bool MergeCollinearClose(TLineChain& chain) {
  TEntityRecord firstLeft, firstRight, lastLeft, lastRight;
  if (!ReadEntity(firstLeft, chain.first.left) || !ReadEntity(firstRight, chain.first.right) ||
      !ReadEntity(lastLeft, chain.last.left) || !ReadEntity(lastRight, chain.last.right)) {
    return false;
  }
  if (!OnCarrierOf(firstLeft, lastLeft) || !OnCarrierOf(firstRight, lastRight)) return false;
  // The first line's pt2 already carries its mitre with the second segment, so taking it over
  // keeps that corner intact.
  MoveHeldEnd(chain.last.left, 2, firstLeft.pt2);
  MoveHeldEnd(chain.last.right, 2, firstRight.pt2);
  DeleteChainLine(firstLeft);
  DeleteChainLine(firstRight);
  // Forgotten here so that the EndLineChain that follows does not look up the two deleted lines.
  chain.first = TLinePair{};
  return true;
}

// The midpoint of the last pair's ends lies within the pick aperture of the chain's start.
bool EndsNearStart(const TLineChain& chain) {
  TEntityRecord left, right;
  if (!ReadEntity(left, chain.last.left) || !ReadEntity(right, chain.last.right)) return false;
  const double mx = (double(left.pt2.x) + right.pt2.x) / 2, my = (double(left.pt2.y) + right.pt2.y) / 2;
  // The aperture is scaled by the world size of a pixel, so the closing distance follows the zoom:
  // an aperture of 8 at 0.5 per pixel reaches 4 units.
  const double reach = double(PickAperture()) * GeometryState().WorldPixelSize;
  return std::hypot(mx - chain.start.x, my - chain.start.y) < reach;
}

struct TPairLayout {
  TVec3 leftStart, leftEnd, rightStart, rightEnd;
  bool emphasisLeft = false;
};

TPairLayout LayOutPair(const TDoubleLineSegment& segment) {
  const TDrawingSettings& settings = DrawingSettings();
  const double w = settings.DoubleLineSpacing();
  // For coincident points atan2(0, 0) is 0, so the normal becomes (0,1) and no division by a zero
  // length arises.
  const double a = std::atan2(double(segment.end.y) - segment.start.y, double(segment.end.x) - segment.start.x);
  // The unit normal to the left of start-end.
  const double nx = -std::sin(a), ny = std::cos(a);
  const auto shifted = [&](const TVec3& p, double by) {
    return MakeVec(static_cast<float>(p.x + nx * by), static_cast<float>(p.y + ny * by), p.z);
  };
  TPairLayout layout;
  if (!segment.byThirdPoint) {
    // Each line lies half the spacing from the axis: with w = 4, 2 to the left and 2 to the right.
    // Any side other than 1 emphasises the right line.
    layout = {shifted(segment.start, w / 2), shifted(segment.end, w / 2), shifted(segment.start, -w / 2),
              shifted(segment.end, -w / 2), segment.side == 1};
    return layout;
  }
  // Positive when the third point lies left of start-end: for (0,0)-(10,0) and (3,2) it is 10 * 2
  // - 0 * 3 = 20. A point exactly on the axis gives 0 and counts as right.
  const double cross = (double(segment.end.x) - segment.start.x) * (double(segment.third.y) - segment.start.y) -
                       (double(segment.end.y) - segment.start.y) * (double(segment.third.x) - segment.start.x);
  const bool offsetLeft = cross > 0;
  const bool emphasisOnAxis = settings.EmphasisOnConstructed();
  // One line stays on the axis and the other is a full spacing away. Offset to the left, the axis
  // line is the right one, so emphasis on the axis means emphasisLeft is false; offset to the
  // right it is the reverse.
  if (offsetLeft) {
    layout = {shifted(segment.start, w), shifted(segment.end, w), segment.start, segment.end, !emphasisOnAxis};
  } else {
    layout = {segment.start, segment.end, shifted(segment.start, -w), shifted(segment.end, -w), emphasisOnAxis};
  }
  return layout;
}

}  // namespace line_chain
}  // namespace

using namespace line_chain;

std::uint8_t& LineChainIdle() { return LineDrawingGlobals().chainIdle; }
TLinePromptWords& LinePromptWords() { return LineDrawingGlobals().prompts; }
bool& PickKeysEnabled() { return LineDrawingGlobals().pickKeysEnabled; }

bool GroupedDoubleLines() { return ViewState().Flag(kBuildingModeAt); }
void SetGroupedDoubleLines(bool on) { ViewState().SetFlag(kBuildingModeAt, on); }
bool LinkNewEntities() { return ViewState().Flag(kLinkNewEntitiesAt); }

// The answer should go back through SetBuildingModeSwitchable instead of a fixed 1: a nested taker
// receives 0, and returning that leaves the outer hold in place.
std::uint8_t TakeBuildingModeSwitchable() {
  const std::uint8_t value = LineDrawingGlobals().buildingModeSwitchable;
  LineDrawingGlobals().buildingModeSwitchable = 0;
  return value;
}
void SetBuildingModeSwitchable(std::uint8_t value) { LineDrawingGlobals().buildingModeSwitchable = value; }
std::uint8_t BuildingModeSwitchable() { return LineDrawingGlobals().buildingModeSwitchable; }
// The idle value must be exactly 1, whereas any nonzero lock value counts as free.
bool TrvSwitchable() { return LineChainIdle() == 1 && BuildingModeSwitchable() != 0; }

std::int16_t UnmarkedAttribute(std::int16_t attr) {
  // The range ends at +3 because the pair markers run from 0 to 3: 103 gives 100 and 7 gives 5.
  // Values outside both ranges, such as 9 or 104, pass unchanged.
  if (attr >= kEmphasisAttribute && attr <= kEmphasisAttribute + 3) return kEmphasisAttribute;
  if (attr > kDoubleLineAttribute && attr <= kDoubleLineAttribute + 3) return kDoubleLineAttribute;
  return attr;
}

TEntityAddress CreateLine(const TVec3& start, const TVec3& end, const TEntityStyle& style, bool group,
                          std::int16_t wallIndex, std::int16_t lastWallIndex) {
  const TDrawingSettings& settings = DrawingSettings();
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = MakeVec(start.x, start.y, settings.DefaultBase());
  r.pt2 = MakeVec(end.x, end.y, settings.DefaultHeight());
  if (group) {
    r.WallIndex = wallIndex;
    r.lastWallIndex = lastWallIndex;
  }
  if (!AddEntity(r, style, settings.CurrentLayer())) return NilAddress();
  if (group) {
    r.user0 = 100;
    EnsureEntityNumber(r);  // stores the group word with the number
  }
  // The link is put on the stored entity, so the record is read again before it is journalled and
  // drawn.
  if (LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
  JournalEntityCreated(r);
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  return r.addr;
}

void EndLineChain(TLineChain& chain) {
  std::vector<TEntityAddress> members;
  TSelectionCursor cursor;
  // The addresses are gathered first because ClearChainMarker removes members from the very set
  // this cursor walks.
  for (TEntityAddress a = FirstSelectionMember(kChainMarkerSet, cursor); !IsNilAddress(a);
       a = NextSelectionMember(cursor)) {
    members.push_back(a);
  }
  for (TEntityAddress a : {chain.first.left, chain.first.right, chain.last.left, chain.last.right}) members.push_back(a);
  for (TEntityAddress a : members) ClearChainMarker(a);
  ClearSelectionSet(kChainMarkerSet);
  // The segment count returns to 0, which makes the next AddDoubleLineSegment start a new chain.
  chain = TLineChain{};
}

bool MoveLineEnd(TEntityAddress line, int end, const TVec3& to) {
  TEntityRecord r;
  if (IsNilAddress(line) || !ReadEntity(r, line)) return false;
  EnsureEntityNumber(r);  // journalling numbers it otherwise, behind the record's back
  // The change goes into a second record, since the old one is still needed for the journal and
  // for erasing. Only x and y change, because z holds the base or the height.
  TEntityRecord moved = r;
  EndPoint(moved, end).x = to.x;
  EndPoint(moved, end).y = to.y;
  if (NoPlanLength(moved)) {
    DeleteChainLine(r);
    return false;
  }
  TEntityRecord journalled = UnmarkedCopy(r);
  JournalEntityChanged(journalled);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  if (UpdateEntity(moved)) EditDisplayPort().DrawEntity(moved, kDrawDraw);
  return true;
}

bool AddDoubleLineSegment(TLineChain& chain, const TDoubleLineSegment& segment, std::int16_t joinKind,
                          bool& closed) {
  closed = false;
  const TDrawingSettings& settings = DrawingSettings();
  const TPairLayout layout = LayOutPair(segment);
  TEntityStyle plain = CurrentEntityStyle();
  plain.attr = kDoubleLineAttribute;
  TEntityStyle emphasis = plain;
  if (settings.DoubleLineEmphasis()) {
    emphasis.attr = kEmphasisAttribute;
    emphasis.color = settings.EmphasisColour();
    emphasis.width = settings.EmphasisWidth();
  }
  const bool grouped = GroupedDoubleLines();
  TLinePair pair;
  pair.left = CreateLine(layout.leftStart, layout.leftEnd, layout.emphasisLeft ? emphasis : plain, grouped, -1, 2);
  if (IsNilAddress(pair.left)) return false;
  pair.right = CreateLine(layout.rightStart, layout.rightEnd, layout.emphasisLeft ? plain : emphasis, grouped, 2, 2);
  if (IsNilAddress(pair.right)) {
    TEntityRecord left;
    // The left line is already journalled as created, so it is taken back by a journalled
    // deletion, not dropped silently.
    if (ReadEntity(left, pair.left)) DeleteChainLine(left);
    return false;
  }
  if (grouped) CloseLayerGroup(settings.CurrentLayer());

  if (chain.segments == 0) {
    // Has to come before the marking: it empties set 9 and resets the chain, which would wipe what
    // is set next.
    EndLineChain(chain);
    MarkPair(pair, 0);
    chain.first = chain.last = pair;
    chain.segments = 1;
    TEntityRecord left, right;
    if (ReadEntity(left, pair.left) && ReadEntity(right, pair.right)) {
      // Taken before the join below may move these ends. By the third-point rule this midpoint
      // lies half a spacing off the pointed axis, which suits EndsNearStart, as it measures from
      // the midpoint of the last pair's ends.
      chain.start = MakeVec((left.pt1.x + right.pt1.x) / 2, (left.pt1.y + right.pt1.y) / 2,
                            (settings.DefaultBase() + settings.DefaultHeight()) / 2);
    }
    JoinChainEnd(pair, true, joinKind);
    return true;
  }
  if (chain.segments == 1) {
    // The first pair keeps its markers and is mitred through chain.first, so that a line lost here
    // is also missing when the chain closes. Later pairs lose their markers once they are no
    // longer the last.
    MitrePairs(chain.first, pair);
    chain.last = chain.first;
  } else {
    MitrePairs(chain.last, pair);
    ClearChainMarker(chain.last.left);
    ClearChainMarker(chain.last.right);
  }
  MarkPair(pair, 2);
  chain.last = pair;
  ++chain.segments;
  if (!EndsNearStart(chain)) return true;
  // Merging is tried first because collinear lines have no corner to mitre. Otherwise the last
  // pair plays the old one and the first pair the next, so the last ends meet the first starts.
  if (!MergeCollinearClose(chain)) MitrePairs(chain.last, chain.first);
  EndLineChain(chain);
  closed = true;
  return true;
}

}  // namespace kv
