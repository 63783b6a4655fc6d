#include <cmath>
#include <optional>
#include <vector>

#include "database/access/double_line_crossing.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_copy.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "engine/commands/line_drawing.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace line_join {

constexpr std::int16_t kGroupWord = 100;

// The two lines of a chain end: A the left, B the right; `end` is their end at this chain end
// (1 pt1 at the chain's start, 2 pt2 at its end).
struct TJoinEnds {
  TEntityRecord a, b;
  int end = 2;
  TVec3 EndOfA() const { return end == 1 ? a.pt1 : a.pt2; }
  TVec3 OtherOfA() const { return end == 1 ? a.pt2 : a.pt1; }
  TVec3 EndOfB() const { return end == 1 ? b.pt1 : b.pt2; }
  TVec3 OtherOfB() const { return end == 1 ? b.pt2 : b.pt1; }
};

// Marks entities for the time of a search, so that a skip-marked filter passes them by.
class TSearchMarks {
 public:
  explicit TSearchMarks(std::initializer_list<const TEntityRecord*> records) {
    for (const TEntityRecord* r : records) {
      if (IsNilAddress(r->addr) || IsEntityMarked(*r)) continue;
      SetEntityMark(*r, true);
      marked_.push_back(*r);
    }
  }
  ~TSearchMarks() {
    for (const TEntityRecord& r : marked_) SetEntityMark(r, false);
  }
  TSearchMarks(const TSearchMarks&) = delete;
  TSearchMarks& operator=(const TSearchMarks&) = delete;

 private:
  std::vector<TEntityRecord> marked_;
};

// Lines on the current layer, or on every editable layer while commands reach all layers.
TEntityFilter JoinSearchFilter() {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  SetFilterSkipMarked(filter);
  return filter;
}

// Lines on every editable layer.
TEntityFilter EditableLinesFilter() {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeVisibleLayers);
  SetFilterEditableOnly(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  SetFilterSkipMarked(filter);
  return filter;
}

double PlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

bool OnSegment(const TEntityRecord& line, const TVec3& p) { return LocateOnSegment(line.pt1, line.pt2, p) >= 0; }

bool Crossing(const TEntityRecord& x, const TEntityRecord& line, TVec3& at) {
  return CarrierCrossing(x.pt1, x.pt2, line.pt1, line.pt2, at);
}

// Two records of one double-line group's line: the same entity number and sub-index.
bool SameGroupLine(const TEntityRecord& x, const TEntityRecord& y) {
  return x.index == y.index && x.WallIndex == y.WallIndex;
}

// Cuts the line between the two crossings: it ends at the one nearer its start (the second on a
// tie) and a copy, placed behind it, runs from the other one to its old end. The copy of a group's
// line takes the group's next sub-index.
void CutLineBetween(const TEntityRecord& original, const TVec3& xa, const TVec3& xb, bool grouped) {
  TEntityRecord line = original;
  EnsureEntityNumber(line);
  const bool aNearer = PlanDistanceSq(line.pt1, xa) < PlanDistanceSq(line.pt1, xb);
  const TVec3 nearPoint = aNearer ? xa : xb;
  const TVec3 farPoint = aNearer ? xb : xa;
  std::int16_t subIndex = 0;
  if (grouped) {
    TEntityRecord start = line;
    ReadGroupStart(start);
    EnsureEntityNumber(start);
    TEntityRecord journalled = start;
    journalled.attr = UnmarkedAttribute(start.attr);
    JournalEntityChanged(journalled);
    subIndex = NextGroupSubIndex(line);
  }
  const bool lineKept = MoveLineEnd(line.addr, 2, nearPoint);

  // The copy is a line of its own for the journal: it draws a number of its own.
  TEntityRecord copy;
  if (!AddEntityCopy(line, copy, false, true)) return;
  copy.attr = UnmarkedAttribute(line.attr);
  if (grouped) {
    copy.WallIndex = static_cast<std::int16_t>(line.WallIndex <= 0 ? -subIndex : subIndex);
    copy.lastWallIndex = subIndex;
  }
  copy.pt1.x = farPoint.x;
  copy.pt1.y = farPoint.y;
  UpdateEntity(copy);
  if (std::fabs(double(copy.pt1.x) - copy.pt2.x) < 1e-6 && std::fabs(double(copy.pt1.y) - copy.pt2.y) < 1e-6) {
    DeleteEntity(copy);
    return;
  }
  TEntityRecord anchor;
  if (lineKept && ReadEntity(anchor, line.addr)) ReorderEntity(anchor, copy);
  JournalEntityCreated(copy);
  EditDisplayPort().DrawEntity(copy, kDrawDraw);
}

void MoveEndOfA(const TJoinEnds& ends, const TVec3& to) { MoveLineEnd(ends.a.addr, ends.end, to); }
void MoveEndOfB(const TJoinEnds& ends, const TVec3& to) { MoveLineEnd(ends.b.addr, ends.end, to); }

// ---- Cap ---------------------------------------------------------------------------------------

void JoinByCap(const TJoinEnds& ends) {
  const bool grouped = GroupedDoubleLines();
  const TEntityAddress cap = CreateLine(ends.EndOfA(), ends.EndOfB(), CurrentEntityStyle(), grouped, 0, 0);
  if (!grouped || IsNilAddress(cap)) return;
  TEntityRecord b, capRecord;
  if (ReadEntity(b, ends.b.addr) && ReadEntity(capRecord, cap)) ReorderEntity(b, capRecord);
}

// ---- Join to a single line ---------------------------------------------------------------------

void JoinToNearestLine(const TJoinEnds& ends) {
  const TVec3 ea = ends.EndOfA(), eb = ends.EndOfB();
  const TVec3 middle = MakeVec((ea.x + eb.x) / 2, (ea.y + eb.y) / 2, 0);
  TEntityRecord line;
  {
    TSearchMarks marks{&ends.a, &ends.b};
    if (!PickNearestEntity(line, middle, JoinSearchFilter(), false)) return;
  }
  TVec3 xa, xb;
  if (!Crossing(line, ends.a, xa) || !Crossing(line, ends.b, xb)) return;
  if (!OnSegment(line, xa) && !OnSegment(line, xb)) return;
  CutLineBetween(line, xa, xb, false);
  MoveEndOfA(ends, xa);
  MoveEndOfB(ends, xb);
}

// ---- Join to double-line groups ----------------------------------------------------------------

// The lines of double-line groups that the join may meet, A and B left out.
std::vector<TEntityRecord> GroupLineCandidates(const TJoinEnds& ends) {
  std::vector<TEntityRecord> lines;
  TSearchMarks marks{&ends.a, &ends.b};
  TEntityFilter filter = JoinSearchFilter();
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.user0 == kGroupWord) lines.push_back(r);
  }
  return lines;
}

void CutTee(const TJoinEnds& ends, const TEntityRecord& x) {
  TVec3 xa, xb;
  if (!Crossing(x, ends.a, xa) || !Crossing(x, ends.b, xb)) return;
  if (!OnSegment(x, xa) || !OnSegment(x, xb)) return;
  CutLineBetween(x, xa, xb, true);
  MoveEndOfA(ends, xa);
  MoveEndOfB(ends, xb);
}

// The end of X (1 or 2) that lies between its crossings with A and B, ends included; 0 when both
// or neither do, or a crossing is missing.
int InnerEnd(const TJoinEnds& ends, const TEntityRecord& x) {
  TVec3 xa, xb;
  if (!Crossing(x, ends.a, xa) || !Crossing(x, ends.b, xb)) return 0;
  const bool first = LocateOnSegment(xa, xb, x.pt1) >= 0;
  const bool second = LocateOnSegment(xa, xb, x.pt2) >= 0;
  if (first == second) return 0;
  return first ? 1 : 2;
}

TVec3 EndPointOf(const TEntityRecord& r, int end) { return end == 1 ? r.pt1 : r.pt2; }

void CornerByInnerEnds(const TJoinEnds& ends, const TEntityRecord& x, const TEntityRecord& y) {
  const int xEnd = InnerEnd(ends, x), yEnd = InnerEnd(ends, y);
  TVec3 xa, yb;
  if (xEnd == 0 || yEnd == 0 || !Crossing(x, ends.a, xa) || !Crossing(y, ends.b, yb)) return;
  MoveLineEnd(x.addr, xEnd, xa);
  MoveEndOfA(ends, xa);
  MoveLineEnd(y.addr, yEnd, yb);
  MoveEndOfB(ends, yb);
}

// Which end of the line moves to its own crossing k, judged with the other crossing m.
int EndTowards(const TEntityRecord& x, const TVec3& k, const TVec3& m) {
  const bool kOn = OnSegment(x, k), mOn = OnSegment(x, m);
  if (kOn && mOn) {
    const bool endSide = LocateOnSegment(x.pt1, k, m) >= 0;
    const bool startSide = LocateOnSegment(x.pt2, k, m) >= 0;
    if (endSide == startSide) return 0;
    return endSide ? 2 : 1;
  }
  const TVec3& towards = kOn ? m : k;
  return PlanDistanceSq(x.pt1, towards) < PlanDistanceSq(x.pt2, towards) ? 1 : 2;
}

void CornerByNearestEnds(const TJoinEnds& ends, const TEntityRecord& x, const TEntityRecord& y) {
  TVec3 xa, xb, yb, ya;
  if (!Crossing(x, ends.a, xa) || !Crossing(x, ends.b, xb) || !Crossing(y, ends.b, yb) || !Crossing(y, ends.a, ya)) {
    return;
  }
  const int xEnd = EndTowards(x, xa, xb), yEnd = EndTowards(y, yb, ya);
  if (xEnd == 0 || yEnd == 0) return;
  MoveLineEnd(x.addr, xEnd, xa);
  MoveEndOfA(ends, xa);
  MoveLineEnd(y.addr, yEnd, yb);
  MoveEndOfB(ends, yb);
}

// The nearest line of a double-line group at X's inner end, on the editable layers.
std::optional<TEntityRecord> AdjacentAtInnerEnd(const TJoinEnds& ends, const TEntityRecord& x) {
  const int end = InnerEnd(ends, x);
  if (end == 0) return std::nullopt;
  TEntityRecord found;
  TSearchMarks marks{&ends.a, &ends.b, &x};
  if (!PickNearestEntity(found, EndPointOf(x, end), EditableLinesFilter(), false)) return std::nullopt;
  if (found.user0 != kGroupWord) return std::nullopt;
  return found;
}

// P on A's side, Q on B's side.
void CornerOf(const TJoinEnds& ends, const TEntityRecord& p, const TEntityRecord& q) {
  if (p.index == q.index) {
    CornerByNearestEnds(ends, p, q);
  } else {
    CornerByInnerEnds(ends, p, q);
  }
}

void JoinToGroups(const TJoinEnds& ends) {
  const std::vector<TEntityRecord> lines = GroupLineCandidates(ends);
  const float halfSide = static_cast<float>(double(PickAperture()) * GeometryState().WorldPixelSize);
  const TDoubleLineCrossing forA = FindDoubleLineCrossing(lines, ends.EndOfA(), ends.OtherOfA(), halfSide);
  const TDoubleLineCrossing forB = FindDoubleLineCrossing(lines, ends.EndOfB(), ends.OtherOfB(), halfSide);
  const auto at = [&](int i) -> const TEntityRecord& { return lines[static_cast<std::size_t>(i)]; };
  if (forA.InSquare() && forB.InSquare()) {
    const TEntityRecord& c = at(forA.nearest);
    const TEntityRecord& f = at(forB.nearest);
    if (SameGroupLine(c, f)) {
      CutTee(ends, c);
    } else {
      CornerByInnerEnds(ends, c, f);
    }
    return;
  }
  if (forA.InSquare()) {
    const TEntityRecord& p = at(forA.inside);
    if (forB.Found() && SameGroupLine(p, at(forB.nearest))) {
      CutTee(ends, p);
      return;
    }
    if (const std::optional<TEntityRecord> q = AdjacentAtInnerEnd(ends, p)) CornerOf(ends, p, *q);
    return;
  }
  if (forB.InSquare()) {
    const TEntityRecord& q = at(forB.inside);
    if (forA.Found() && SameGroupLine(q, at(forA.nearest))) {
      CutTee(ends, q);
      return;
    }
    if (const std::optional<TEntityRecord> p = AdjacentAtInnerEnd(ends, q)) CornerOf(ends, *p, q);
  }
}

}  // namespace line_join
}  // namespace

void JoinChainEnd(const TLinePair& pair, bool atStart, std::int16_t joinKind) {
  using namespace line_join;
  if (joinKind != kJoinToLines && joinKind != kJoinCap) return;
  TJoinEnds ends;
  ends.end = atStart ? 1 : 2;
  if (IsNilAddress(pair.left) || IsNilAddress(pair.right) || !ReadEntity(ends.a, pair.left) ||
      !ReadEntity(ends.b, pair.right)) {
    return;
  }
  if (joinKind == kJoinCap) {
    JoinByCap(ends);
  } else if (GroupedDoubleLines()) {
    JoinToGroups(ends);
  } else {
    JoinToNearestLine(ends);
  }
}

}  // namespace kv
