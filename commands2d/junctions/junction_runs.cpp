#include "commands2d/junctions/junction_runs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/clipping.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace junction_runs {

constexpr std::int16_t kProtectedUser0 = 100;
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kBothEndsMessage = Msg(988);
constexpr std::int16_t kTooFewTeeEnds = Msg(989);
constexpr std::int16_t kTooManyTeeEnds = Msg(990);
constexpr std::int16_t kTooFewCornerEnds = Msg(986);
constexpr std::int16_t kTooManyCornerEnds = Msg(987);
constexpr std::int16_t kNoMeetingMessage = Msg(992);
constexpr std::int16_t kNoCornerMessage = Msg(993);
constexpr std::int16_t kNothingPickedMessage = Msg(1242);
constexpr std::int16_t kTooFewLines = Msg(1642);
constexpr std::int16_t kTooManyLines = Msg(1643);
constexpr std::int16_t kTooFewCrossings = Msg(1644);
constexpr std::int16_t kTooManyCrossings = Msg(1645);
constexpr std::int16_t kNoPairsMessage = Msg(173);
constexpr double kPi = 3.14159265358979323846;

void Draw(TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// The filter of the editable layers the commands work on: all of them with the all-layers switch.
TEntityFilter EditableLayers() {
  TEntityFilter f;
  InitEntityFilterAllLayers(f);
  SetFilterEditableOnly(f);
  return f;
}

// The crossing of the two lines, which must meet and not be parallel within the squared world size
// of one screen pixel.
bool Meet(const TEntityRecord& a, const TEntityRecord& b, TVec3& point) {
  const double pixel = GeometryState().WorldPixelSize;
  if (LinesParallel(a.pt1, a.pt2, b.pt1, b.pt2, static_cast<float>(pixel * pixel))) return false;
  return IntersectLineLine(a.pt1, a.pt2, b.pt1, b.pt2, point);
}

void MoveEnd(TEntityRecord& line, bool atStart, const TVec3& to) {
  TVec3& end = atStart ? line.pt1 : line.pt2;
  end.x = to.x;
  end.y = to.y;
}

double PlanDistSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

// Copies of the lines added behind them, all or none: a copy the drawing refuses takes back those
// made, and the refusal is reported once.
bool AddCopies(TEntityRecord* lines, TEntityRecord* copies, int count) {
  for (int i = 0; i < count; ++i) {
    if (AddEntityWithChildren(lines[i], copies[i], false, true)) continue;
    for (int j = i - 1; j >= 0; --j) DeleteEntity(copies[j]);
    ReportEntityNotStored();
    return false;
  }
  return true;
}

// The copy placed right behind its line, numbered as a copy of it and journalled as created. Both
// are read again: the reordering changes their stored links.
void PlaceCopy(TEntityRecord& line, TEntityRecord& copy) {
  std::int32_t lastNumber = 0;
  RenumberCopiedEntity(line, copy, lastNumber);
  if (ReadEntity(line, line.addr) && ReadEntity(copy, copy.addr)) ReorderEntity(line, copy);
  ReadEntity(copy, copy.addr);
  JournalEntityCreated(copy);
}

// The lines on the editable layers whose segment meets the window, protected ones reported and
// left out; counting stops at the fifth. `skipMarked` leaves out what the gap command erased.
int CollectCrossingLines(const TJunctionWindow& w, bool skipMarked, TEntityRecord (&lines)[4]) {
  TEntityFilter f = EditableLayers();
  FilterAllowType(f, static_cast<int>(TEntityType::line));
  if (skipMarked) SetFilterSkipMarked(f);
  int count = 0;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    TVec3 p = r.pt1, q = r.pt2;
    if (!ClipSegmentToBox(p, q, w.lower, false, w.upper)) continue;
    if (r.user0 == kProtectedUser0) {
      ShowInfoMessage(kProtectedMessage);
      continue;
    }
    if (count < 4) lines[count] = r;
    if (++count > 4) break;
  }
  return count;
}

bool Collinear(const TEntityRecord& line, const TVec3& p, float tol) {
  return std::fabs(Orientation2D(line.pt1, line.pt2, p)) < tol;
}

}  // namespace junction_runs
}  // namespace

using namespace junction_runs;

TJunctionWindow MakeJunctionWindow(const TVec3& a, const TVec3& b) {
  TJunctionWindow w;
  OrderPair(a.x, b.x, w.upper.x, w.lower.x);
  OrderPair(a.y, b.y, w.upper.y, w.lower.y);
  OrderPair(a.z, b.z, w.upper.z, w.lower.z);
  return w;
}

bool InJunctionWindow(const TJunctionWindow& w, const TVec3& p) {
  return w.lower.x < p.x && p.x < w.upper.x && w.lower.y < p.y && p.y < w.upper.y;
}

bool ScanLineEnds(const TJunctionWindow& w, int capacity, TJunctionTable& table) {
  table.count = 0;
  TEntityFilter f = EditableLayers();
  FilterAllowType(f, static_cast<int>(TEntityType::line));
  FilterAllowType(f, static_cast<int>(TEntityType::line3));
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    const bool start = InJunctionWindow(w, r.pt1), end = InJunctionWindow(w, r.pt2);
    if (!start && !end) continue;
    if (r.user0 == kProtectedUser0) {
      ShowInfoMessage(kProtectedMessage);
      continue;
    }
    if (start && end) {
      ShowInfoMessage(kBothEndsMessage);
      return false;
    }
    if (table.count < capacity && table.count < kMaxJunctionEnds) {
      TJunctionEnd& e = table.ends[table.count];
      e.line = r;
      e.atStart = start ? 1 : 0;
      e.angle = AngleOfVector(r.pt1.x - r.pt2.x, r.pt1.y - r.pt2.y);
    }
    ++table.count;
  }
  return true;
}

void RunTeeJunction(const TJunctionWindow& w, const TVec3& third) {
  TJunctionTable table;
  if (!ScanLineEnds(w, 2, table)) return;
  if (table.count != 2) {
    ShowInfoMessage(table.count < 2 ? kTooFewTeeEnds : kTooManyTeeEnds);
    return;
  }
  TEntityRecord picked;
  if (!PickNearestEntity(picked, third, EditableLayers(), false)) {
    ShowInfoMessage(kNothingPickedMessage);
    return;
  }
  if (picked.type != TEntityType::line && picked.type != TEntityType::line3) return;
  if (picked.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return;
  }
  TVec3 x1, x2;
  if (!Meet(picked, table.ends[0].line, x1) || !Meet(picked, table.ends[1].line, x2)) {
    ShowInfoMessage(kNoMeetingMessage);
    return;
  }
  BeginUndoStep();
  // The far piece goes in first: a copy the drawing refuses leaves everything as it was.
  TEntityRecord copy;
  if (!AddCopies(&picked, &copy, 1)) {
    EndUndoStep(kTeeJunctionLabel);
    return;
  }
  // Read again: adding the copy changed the stored links of the layer's last entity.
  ReadEntity(picked, picked.addr);
  for (TJunctionEnd& e : table.ends) ReadEntity(e.line, e.line.addr);
  JournalEntityBeforeChange(picked);
  Draw(picked, kDrawErase);
  for (TJunctionEnd& e : table.ends) Draw(e.line, kDrawErase);
  const TVec3 meets[2] = {x1, x2};
  for (int i = 0; i < 2; ++i) {
    TJunctionEnd& e = table.ends[i];
    JournalEntityBeforeChange(e.line);
    MoveEnd(e.line, e.atStart != 0, meets[i]);
    UpdateEntity(e.line);
  }
  const TVec3 start = picked.pt1;
  if (PlanDistSq(start, x1) > PlanDistSq(start, x2)) std::swap(x1, x2);
  MoveEnd(picked, false, x1);
  MoveEnd(copy, true, x2);
  UpdateEntity(picked);
  UpdateEntity(copy);
  PlaceCopy(picked, copy);
  Draw(picked, kDrawDraw);
  Draw(copy, kDrawDraw);
  for (TJunctionEnd& e : table.ends) Draw(e.line, kDrawDraw);
  EndUndoStep(kTeeJunctionLabel);
}

void RunCornerJunction(const TJunctionWindow& w) {
  TJunctionTable table;
  if (!ScanLineEnds(w, 4, table)) return;
  if (table.count != 4) {
    ShowInfoMessage(table.count < 4 ? kTooFewCornerEnds : kTooManyCornerEnds);
    return;
  }
  TJunctionEnd* e = table.ends;
  // Each side of a wall points along the wall away from the corner, whichever way it was drawn: sorting
  // by the drawing direction alone paired a side with the other wall's whenever one side was drawn
  // towards the corner and its partner away from it.
  for (int i = 0; i < 4; ++i)
    if (e[i].atStart) e[i].angle = static_cast<float>(std::remainder(double{e[i].angle} + kPi, 2 * kPi));
  // The two walls are the split of the four sides into the two most nearly parallel pairs.
  const auto apart = [](float a, float b) { return std::fabs(std::remainder(double{a} - b, 2 * kPi)); };
  const int partner[3] = {1, 2, 3};
  int best = 0;
  double bestSpread = 0;
  for (int k = 0; k < 3; ++k) {
    const int p = partner[k];
    int q[2], n = 0;
    for (int j = 1; j < 4; ++j)
      if (j != p) q[n++] = j;
    const double spread = apart(e[0].angle, e[p].angle) + apart(e[q[0]].angle, e[q[1]].angle);
    if (k == 0 || spread < bestSpread) best = k, bestSpread = spread;
  }
  if (partner[best] != 1) std::swap(e[1], e[partner[best]]);
  TVec3 x02, x13, x03, x12;
  if (!Meet(e[0].line, e[2].line, x02) || !Meet(e[1].line, e[3].line, x13) || !Meet(e[0].line, e[3].line, x03) ||
      !Meet(e[1].line, e[2].line, x12)) {
    ShowInfoMessage(kNoCornerMessage);
    return;
  }
  // The diagonal between the outer and the inner corner point runs between the two walls: inside the
  // smaller sweep from one wall's direction to the other's (a line's direction taken either way).
  float d = e[0].angle, f = e[2].angle;
  if (std::remainder(double{f} - d, 2 * kPi) < 0) std::swap(d, f);
  const auto settle = [d](float angle) {
    double a = angle;
    while (a >= d + kPi) a -= kPi;
    while (a < d) a += kPi;
    return static_cast<float>(a);
  };
  const float thetaA = settle(AngleOfVector(x02.x - x13.x, x02.y - x13.y));
  const float thetaB = settle(AngleOfVector(x03.x - x12.x, x03.y - x12.y));
  TVec3 corner[4];
  if (AngleInSweep(thetaA, d, f)) {
    corner[0] = x02, corner[2] = x02, corner[1] = x13, corner[3] = x13;
  } else if (AngleInSweep(thetaB, d, f)) {
    corner[0] = x03, corner[3] = x03, corner[1] = x12, corner[2] = x12;
  } else {
    ShowInfoMessage(kNoCornerMessage);
    return;
  }
  BeginUndoStep();
  for (int i = 0; i < 4; ++i) {
    JournalEntityBeforeChange(e[i].line);
    Draw(e[i].line, kDrawErase);
  }
  for (int i = 0; i < 4; ++i) {
    MoveEnd(e[i].line, e[i].atStart != 0, corner[i]);
    UpdateEntity(e[i].line);
    Draw(e[i].line, kDrawDraw);
  }
  EndUndoStep(kCornerJunctionLabel);
}

void CutOutBetweenCrossings(TEntityRecord& line, TEntityRecord& copy, const TVec3 (&crossings)[4]) {
  // Read again: every copy added since changed the stored links of its layer's last entity.
  if (!ReadEntity(line, line.addr) || !ReadEntity(copy, copy.addr)) return;
  const TVec3 s = line.pt1, e = line.pt2;
  int a = 0;
  float best = DistSqPointLine(s, e, crossings[0]);
  for (int i = 1; i < 4; ++i) {
    const float d = DistSqPointLine(s, e, crossings[i]);
    if (d < best) best = d, a = i;
  }
  int c = -1;
  for (int k = 1; k < 4; ++k) {
    const int i = (a + k) % 4;
    const float d = DistSqPointLine(s, e, crossings[i]);
    if (c < 0 || d < best) best = d, c = i;
  }
  JournalEntityBeforeChange(line);
  Draw(line, kDrawErase);
  const TVec3 pa = crossings[a], pc = crossings[c];
  if (PlanDistSq(s, pc) > PlanDistSq(s, pa)) {
    MoveEnd(line, false, pa);
    MoveEnd(copy, true, pc);
  } else {
    MoveEnd(line, true, pa);
    MoveEnd(copy, false, pc);
  }
  UpdateEntity(line);
  UpdateEntity(copy);
  PlaceCopy(line, copy);
  Draw(line, kDrawDraw);
  Draw(copy, kDrawDraw);
}

void RunCrossJunction(const TJunctionWindow& w) {
  TEntityRecord lines[4];
  const int count = CollectCrossingLines(w, false, lines);
  if (count != 4) {
    ShowInfoMessage(count < 4 ? kTooFewLines : kTooManyLines);
    return;
  }
  TVec3 crossings[4];
  int found = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      TVec3 x;
      if (!IntersectSegments(lines[i].pt1, lines[i].pt2, lines[j].pt1, lines[j].pt2, x) || !InJunctionWindow(w, x))
        continue;
      if (found < 4) crossings[found] = x;
      ++found;
    }
  if (found != 4) {
    ShowInfoMessage(found < 4 ? kTooFewCrossings : kTooManyCrossings);
    return;
  }
  BeginUndoStep();
  TEntityRecord copies[4];
  if (AddCopies(lines, copies, 4)) {
    for (int i = 0; i < 4; ++i) CutOutBetweenCrossings(lines[i], copies[i], crossings);
  }
  EndUndoStep(kCrossJunctionLabel);
}

void JoinCollinearLines(TEntityRecord& l, const TEntityRecord& m) {
  const double a = PlanDistSq(l.pt1, m.pt1), b = PlanDistSq(l.pt1, m.pt2), c = PlanDistSq(l.pt2, m.pt1),
               d = PlanDistSq(l.pt2, m.pt2);
  if (a <= b && a <= c && a <= d) MoveEnd(l, true, m.pt2);
  else if (b <= c && b <= d) MoveEnd(l, true, m.pt1);
  else if (c <= d) MoveEnd(l, false, m.pt2);
  else MoveEnd(l, false, m.pt1);
}

bool RunCloseGap(const TJunctionWindow& w, bool deleteContent) {
  BeginUndoStep();
  ClearSelectionSet(kGapContentSet);
  TEntityFilter content = EditableLayers();
  SetFilterWindow(content, w.lower, w.upper);
  if (deleteContent) {
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(content); ReadEntity(r, a); a = NextFilteredEntity(r, content)) {
      Draw(r, kDrawErase);
      AddToSelectionSet(kGapContentSet, r);
      SetEntityMark(r, true);
    }
  }
  TEntityRecord lines[4];
  const int count = CollectCrossingLines(w, deleteContent, lines);
  bool joined = false;
  if (count != 4) {
    ShowInfoMessage(count < 4 ? kTooFewLines : kTooManyLines);
  } else {
    TVec3 lo = lines[0].pt1, hi = lines[0].pt1;
    for (const TEntityRecord& l : lines) ExtendExtents(l, lo, hi, false);
    const float tol = static_cast<float>(1e-5 * PlanDistSq(lo, hi));
    for (int j = 1; j <= 3 && !joined; ++j) {
      if (!Collinear(lines[0], lines[j].pt1, tol) || !Collinear(lines[0], lines[j].pt2, tol)) continue;
      int rest[2], n = 0;
      for (int i = 1; i <= 3; ++i)
        if (i != j) rest[n++] = i;
      TEntityRecord &l0 = lines[0], &lj = lines[j], &lk = lines[rest[0]], &ll = lines[rest[1]];
      if (!Collinear(lk, ll.pt1, tol) || !Collinear(lk, ll.pt2, tol)) continue;
      joined = true;
      // Both survivors are journalled too: an undo must give them their old ends back.
      JournalEntityBeforeChange(l0);
      JournalEntityBeforeChange(lk);
      JournalEntityDeleted(lj);
      JournalEntityDeleted(ll);
      for (TEntityRecord* l : {&l0, &lj, &lk, &ll}) Draw(*l, kDrawErase);
      JoinCollinearLines(l0, lj);
      UpdateEntity(l0);
      Draw(l0, kDrawDraw);
      DeleteEntity(lj);
      ReadEntity(lk, lk.addr);
      JoinCollinearLines(lk, ll);
      UpdateEntity(lk);
      Draw(lk, kDrawDraw);
      if (ReadEntity(ll, ll.addr)) DeleteEntity(ll);
    }
    if (!joined) ShowInfoMessage(kNoPairsMessage);
  }
  if (deleteContent) {
    TEntityFilter set;
    InitEntityFilter(set);
    SetFilterSelectionSet(set, kGapContentSet);
    // Unmarked first: what an undo brings back must not stay hidden from the next walk.
    TEntityRecord r;
    for (TEntityAddress a = FirstFilteredEntity(set); ReadEntity(r, a); a = NextFilteredEntity(r, set)) {
      SetEntityMark(r, false);
      if (!joined) Draw(r, kDrawDraw);
    }
    if (joined) DeleteFilteredEntities(set, false, false);
    ClearSelectionSet(kGapContentSet);
  }
  EndUndoStep(deleteContent ? kCloseGapDeletingLabel : kCloseGapLabel);
  return joined;
}

}  // namespace kv
