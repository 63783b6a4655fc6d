#include "commands2d/change/erase.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_copy.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/lines.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace erase {

constexpr std::int16_t kEraseMenuNumber = 32;
constexpr std::int16_t kPartialMenuNumber = 156;
constexpr std::int16_t kSelectPrompt = Msg(323);
constexpr std::int16_t kPickPrompt = Msg(318);
constexpr std::int16_t kFirstCutPrompt = Msg(320);
constexpr std::int16_t kSecondCutPrompt = Msg(321);
constexpr std::int16_t kSidePrompt = Msg(674);
constexpr std::int16_t kEllipseSidePrompt = Msg(1494);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOnMessage = Msg(542);
constexpr std::int16_t kAllLayersOffMessage = Msg(543);
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kWrongTypeMessage = Msg(319);
constexpr std::int16_t kPickLostMessage = Msg(1602);
constexpr std::int16_t kEraseScratchSet = 12;
constexpr std::int16_t kProtectedUser0 = 100;

constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr int kAllLayersKey = 6;

constexpr double kEraseTwoPi = 6.283185307179586;
// Angles closer than this count as equal: a cut point on an arc's end cuts nothing.
constexpr double kEraseAngleTol = 1e-6;
constexpr double kEraseTinyRadius = 1e-6;

// ---- Geometry -----------------------------------------------------------------------------------

double EraseNormalised(double a) {
  double r = std::fmod(a, kEraseTwoPi);
  if (r < 0) r += kEraseTwoPi;
  if (r >= kEraseTwoPi) r = 0;
  return r;
}

// The counter-clockwise sweep from a to x, in 0 to 2pi.
double EraseSweep(double a, double x) { return EraseNormalised(x - a); }

bool EraseSameAngle(double a, double b) {
  const double d = EraseSweep(a, b);
  return d < kEraseAngleTol || kEraseTwoPi - d < kEraseAngleTol;
}

// A start in 0 to 2pi and an end raised above it.
void EraseArcAngles(double start, double end, float& outStart, float& outEnd) {
  NormaliseArcAnglesD(start, end);
  outStart = static_cast<float>(start);
  outEnd = static_cast<float>(end);
}

// The cut angles of a round figure: a and b in 0 to 2pi, ordered so that the counter-clockwise
// sweep from a to b holds the side angle c.
void EraseOrderCuts(double& a, double& b, double c) {
  a = EraseNormalised(a);
  b = EraseNormalised(b);
  if (EraseSweep(a, c) > EraseSweep(a, b)) std::swap(a, b);
}

// The z of a cut point on a line: a 2D line keeps its base and hite on its ends, a 3D line keeps
// its slope.
TVec3 EraseCutOnLine(const TEntityRecord& line, TVec3 p, bool asStart) {
  if (line.type != TEntityType::line3) {
    p.z = asStart ? line.pt1.z : line.pt2.z;
    return p;
  }
  const double dx = double{line.pt2.x} - line.pt1.x, dy = double{line.pt2.y} - line.pt1.y;
  double t = 0;
  if (std::fabs(dx) >= 1e-12)
    t = (double{p.x} - line.pt1.x) / dx;
  else if (std::fabs(dy) >= 1e-12)
    t = (double{p.y} - line.pt1.y) / dy;
  p.z = static_cast<float>(line.pt1.z + t * (double{line.pt2.z} - line.pt1.z));
  return p;
}

double ErasePlanDistanceSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

// ---- Storing ------------------------------------------------------------------------------------

void EraseRedrawn(TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

// Writes the changed record and draws it; the caller erased it from the screen before.
void EraseStore(TEntityRecord& r) {
  if (!UpdateEntity(r)) ReportEntityNotStored();
  EraseRedrawn(r, kDrawDraw);
}

// The second piece of a split: a copy of the entity, shaped by the caller's change, right behind
// the entity in its layer. False, nothing added, when the layer refuses the copy.
template <class Shape>
bool EraseAddSecondPiece(TEntityRecord& entity, Shape shape) {
  TEntityRecord copy;
  if (!AddEntityWithChildren(entity, copy, false, true)) {
    ReportEntityNotStored();
    return false;
  }
  shape(copy);
  UpdateEntity(copy);
  std::int32_t lastNumber = 0;
  RenumberCopiedEntity(entity, copy, lastNumber);
  ReorderEntity(entity, copy);
  JournalEntityCreated(copy);
  EraseRedrawn(copy, kDrawDraw);
  return true;
}

void ErasePartOfLine(TEntityRecord& line, const TVec3& second, const TVec3& first) {
  const TVec3 start = line.pt1, end = line.pt2;
  const TVec3 a = ProjectPointOnSegmentCopy(start, end, first);
  const TVec3 b = ProjectPointOnSegmentCopy(start, end, second);
  const int la = LocateOnSegment(start, end, a);
  const int lb = LocateOnSegment(start, end, b);
  if (la != 0 && lb != 0) return;
  // Two equal cuts inside would only break the line in two where it lies whole.
  if (la == 0 && lb == 0 && ErasePlanDistanceSq(a, b) < 1e-12) return;
  JournalEntityBeforeChange(line);
  if (la == 0 && lb == 0) {
    const bool aNearer = ErasePlanDistanceSq(start, a) <= ErasePlanDistanceSq(start, b);
    const TVec3 nearCut = aNearer ? a : b, farCut = aNearer ? b : a;
    const TEntityRecord old = line;
    // Off the screen before the far piece is drawn: erasing the whole line after it would wipe the
    // piece where the two lie on each other. The far piece first: a refused copy leaves the line
    // whole, and drawn again.
    EraseRedrawn(line, kDrawErase);
    if (!EraseAddSecondPiece(line, [&](TEntityRecord& c) { c.pt1 = EraseCutOnLine(old, farCut, true); })) {
      EraseRedrawn(line, kDrawDraw);
      return;
    }
    ReadEntity(line, line.addr);
    line.pt2 = EraseCutOnLine(old, nearCut, false);
    EraseStore(line);
    return;
  }
  const TEntityRecord old = line;
  EraseRedrawn(line, kDrawErase);
  const bool aAtEnd = la == 2 || la == -2, aAtStart = la == 1 || la == -1;
  const bool bAtEnd = lb == 2 || lb == -2;
  if (aAtEnd)
    line.pt2 = EraseCutOnLine(old, b, false);
  else if (aAtStart)
    line.pt1 = EraseCutOnLine(old, b, true);
  else if (bAtEnd)
    line.pt2 = EraseCutOnLine(old, a, false);
  else
    line.pt1 = EraseCutOnLine(old, a, true);
  EraseStore(line);
}

// What stays of an arc from s to e (e above s) when the counter-clockwise sweep from a to b is
// taken out. Both pieces given as start and end; count 0 when nothing changes.
struct TEraseArcResult {
  int count = 0;
  double start1 = 0, end1 = 0;
  double start2 = 0, end2 = 0;
};

TEraseArcResult EraseArcPieces(double s, double e, double a, double b) {
  TEraseArcResult r;
  const double span = e - s;
  auto inside = [&](double x) {
    return EraseSweep(s, x) <= span && !EraseSameAngle(x, s) && !EraseSameAngle(x, e);
  };
  const bool aIn = inside(a), bIn = inside(b);
  if (!aIn && !bIn) return r;
  if (aIn && bIn) {
    if (EraseSweep(a, e) <= EraseSweep(a, b)) {
      r.count = 1;
      r.start1 = b;
      r.end1 = a;
      return r;
    }
    r.count = 2;
    r.start1 = s;
    r.end1 = a;
    r.start2 = b;
    r.end2 = e;
    return r;
  }
  r.count = 1;
  r.start1 = aIn ? s : b;
  r.end1 = aIn ? a : e;
  return r;
}

double EraseAngleAbout(const TVec3& centre, const TVec3& p) {
  return std::atan2(double{p.y} - centre.y, double{p.x} - centre.x);
}

void ErasePartOfCircle(TEntityRecord& circle, double a, double b, double c) {
  EraseOrderCuts(a, b, c);
  if (EraseSameAngle(a, b)) return;
  JournalEntityDeleted(circle);
  EraseRedrawn(circle, kDrawErase);
  circle.type = TEntityType::arc;
  EraseArcAngles(b, a, circle.Startang, circle.Endang);
  EraseStore(circle);
  JournalEntityCreated(circle);
}

// Shortens or splits an arc given by its angles; set writes a piece's angles into a record.
template <class SetAngles>
void ErasePartOfSweep(TEntityRecord& entity, double s, double e, double a, double b, double c, SetAngles set) {
  EraseOrderCuts(a, b, c);
  if (EraseSameAngle(a, b)) return;
  s = EraseNormalised(s);
  while (e <= s) e += kEraseTwoPi;
  while (e - s > kEraseTwoPi) e -= kEraseTwoPi;
  while (a < s) a += kEraseTwoPi;
  while (b < a) b += kEraseTwoPi;
  const TEraseArcResult pieces = EraseArcPieces(s, e, a, b);
  if (pieces.count == 0) return;
  JournalEntityBeforeChange(entity);
  // Off the screen before a second piece is drawn over part of it, as a split line.
  EraseRedrawn(entity, kDrawErase);
  if (pieces.count == 2) {
    if (!EraseAddSecondPiece(entity, [&](TEntityRecord& copy) { set(copy, pieces.start2, pieces.end2); })) {
      EraseRedrawn(entity, kDrawDraw);
      return;
    }
    ReadEntity(entity, entity.addr);
  }
  set(entity, pieces.start1, pieces.end1);
  EraseStore(entity);
}

void ErasePartOfArc(TEntityRecord& arc, double a, double b, double c) {
  ErasePartOfSweep(arc, arc.Startang, arc.Endang, a, b, c, [](TEntityRecord& r, double from, double to) {
    EraseArcAngles(from, to, r.Startang, r.Endang);
  });
}

// The parameter angle of a point in the ellipse's own circle.
double EraseEllipseAngle(const TEntityRecord& e, const TVec3& p) {
  const double dx = double{p.x} - e.cent.x, dy = double{p.y} - e.cent.y;
  const double cs = std::cos(-double{e.ang3}), sn = std::sin(-double{e.ang3});
  const double x = dx * cs - dy * sn;
  const double y = (dx * sn + dy * cs) * (double{e.rads.x} / e.rads.y);
  return std::atan2(y, x);
}

void ErasePartOfEllipse(TEntityRecord& ellipse, const TVec3& second, const TVec3& first, const TVec3& side) {
  if (std::fabs(ellipse.rads.y) < kEraseTinyRadius) return;
  double a = EraseEllipseAngle(ellipse, first), b = EraseEllipseAngle(ellipse, second);
  const double c = EraseEllipseAngle(ellipse, side);
  const bool full =
      std::fabs(ellipse.ang1) <= kEraseAngleTol && std::fabs(ellipse.ang2 - kEraseTwoPi) <= kEraseAngleTol;
  auto set = [](TEntityRecord& r, double from, double to) { EraseArcAngles(from, to, r.ang1, r.ang2); };
  if (!full) {
    ErasePartOfSweep(ellipse, ellipse.ang1, ellipse.ang2, a, b, c, set);
    return;
  }
  EraseOrderCuts(a, b, c);
  if (EraseSameAngle(a, b)) return;
  JournalEntityBeforeChange(ellipse);
  EraseRedrawn(ellipse, kDrawErase);
  set(ellipse, b, a);
  EraseStore(ellipse);
}

// ---- Mode 566 -----------------------------------------------------------------------------------

enum TEraseStep : std::int32_t {
  kEraseLeave = 0,
  kEraseSelect = 1,
  kEraseCallPartial = 3,
};

struct TEraseState {
  std::int32_t step;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
};
static_assert(std::is_trivially_destructible_v<TEraseState>);

std::int16_t EraseLeave() {
  ClearSelectionSet(kEraseScratchSet);
  return kModeLeave;
}

std::int16_t EraseAsk(TEraseState& s) {
  if (s.step == kEraseCallPartial) {
    ModeParameterPointer() = nullptr;
    return kPartialEraseMode;
  }
  if (s.step != kEraseSelect) return EraseLeave();
  ClearKeyMenu();
  SetKeyLabel(9, kPartialEraseLabel, true);
  ShowExitKey();
  SetMenuNumber(kEraseMenuNumber);
  std::int16_t result = kModeLeave;
  RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selectionBlock, result);
  s.selectionBlock.openings = 1;
  s.selectionBlock.junctions = 1;
  return result;
}

std::int16_t EraseStep(TEraseState& s) {
  if (s.step == kEraseCallPartial) {
    s.step = kEraseSelect;
  } else if (s.step == kEraseSelect) {
    const TSelectionMessageRequest& b = s.selectionBlock;
    if (b.resultKind == kSelectionMade)
      DeleteSelectedWalls(kSelectionResultSet, kEraseScratchSet);
    else if (b.resultKey == kKeyF9)
      s.step = kEraseCallPartial;
    else if (b.resultKey == kBackKey)
      s.step = kEraseLeave;
  }
  return EraseAsk(s);
}

std::int16_t EraseEnter(TEraseState& s) {
  ClearSelectionSet(kEraseScratchSet);
  s.step = kEraseSelect;
  return EraseAsk(s);
}

void EraseCancel(TEraseState& s) {
  EraseLeave();
  s.step = kEraseLeave;
}

// ---- Mode 581 -----------------------------------------------------------------------------------

enum TPartialStep : std::int32_t {
  kPartialLeave = 0,
  kPartialPick = 1,
  kPartialFirst = 2,
  kPartialSecond = 3,
  kPartialSide = 4,
};

bool ErasePickable(TEntityType t) {
  return t == TEntityType::line || t == TEntityType::circle || t == TEntityType::arc || t == TEntityType::ellipse ||
         t == TEntityType::line3;
}

TVec3 ErasePointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

void PartialDropPick() {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kPartialEraseSet);
}

void PartialPick(TPartialEraseState& s, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, true)) return;
  if (r.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return;
  }
  if (!ErasePickable(r.type)) {
    ShowInfoMessage(kWrongTypeMessage);
    return;
  }
  // The set is emptied before the record is read again: a record read while it was still a member
  // would count as one and never join.
  ClearSelectionSet(kPartialEraseSet);
  ReadEntity(r, r.addr);
  DrawEntityHighlight(true, r, true, false);
  if (AddToSelectionSet(kPartialEraseSet, r)) s.step = kPartialFirst;
}

// The one entity of set 15; otherwise the user is told and the pick starts over.
bool PartialPicked(TPartialEraseState& s, TEntityRecord& r) {
  if (SelectionSetCount(kPartialEraseSet) == 1) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kPartialEraseSet);
    if (ReadEntity(r, FirstFilteredEntity(filter))) return true;
  }
  ShowInfoMessage(kPickLostMessage);
  s.step = kPartialPick;
  return false;
}

void PartialRun(TPartialEraseState& s, TEntityRecord& r) {
  DrawEntityHighlight(false, r, true, true);
  BeginUndoStep();
  PartialErase(r, s.second, s.first, s.side);
  EndUndoStep(kPartialEraseLabel);
  ClearSelectionSet(kPartialEraseSet);
  s.step = kPartialPick;
}

void PartialPointAnswered(TPartialEraseState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.key == kBackKey) {
      if (s.step == kPartialPick) {
        s.step = kPartialLeave;
      } else {
        if (s.step != kPartialFirst) ClearSelectionSet(kPartialEraseSet);
        RedrawSelectionHighlight(true, true);
        s.step = kPartialPick;
      }
    } else if (s.step == kPartialPick && b.functionKey == kAllLayersKey) {
      bool on = CommandsOnAllLayers();
      ToggleWithMessage(on, kAllLayersOnMessage, kAllLayersOffMessage);
      SetCommandsOnAllLayers(on);
    }
    return;
  }
  const TVec3 p = ErasePointOf(b);
  TEntityRecord r;
  switch (s.step) {
    case kPartialPick: PartialPick(s, p); return;
    case kPartialFirst:
      s.first = p;
      s.step = kPartialSecond;
      return;
    case kPartialSecond:
      s.second = p;
      if (!PartialPicked(s, r)) return;
      if (r.type == TEntityType::line || r.type == TEntityType::line3) {
        PartialRun(s, r);
        return;
      }
      s.pickedType = static_cast<std::int16_t>(r.type);
      s.step = kPartialSide;
      return;
    case kPartialSide:
      s.side = p;
      if (PartialPicked(s, r)) PartialRun(s, r);
      return;
    default: return;
  }
}

std::int16_t PartialLeave() {
  PartialDropPick();
  return kModeLeave;
}

std::int16_t PartialAsk(TPartialEraseState& s) {
  static constexpr std::int16_t kPrompts[] = {0, kPickPrompt, kFirstCutPrompt, kSecondCutPrompt, kSidePrompt};
  if (s.step < kPartialPick || s.step > kPartialSide) return PartialLeave();
  ClearKeyMenu();
  if (s.step == kPartialPick) SetToggleKeyLabel(kAllLayersKey, kAllLayersLabel, CommandsOnAllLayers(), true);
  ShowExitKey();
  SetMenuNumber(kPartialMenuNumber);
  const bool ellipse = s.step == kPartialSide && s.pickedType == static_cast<std::int16_t>(TEntityType::ellipse);
  ShowPromptMessage(ellipse ? kEllipseSidePrompt : kPrompts[s.step]);
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t PartialStep(TPartialEraseState& s) {
  PartialPointAnswered(s);
  return PartialAsk(s);
}

std::int16_t PartialEnter(TPartialEraseState& s) {
  ClearSelectionSet(kPartialEraseSet);
  s.step = kPartialPick;
  s.pickedType = 0;
  return PartialAsk(s);
}

void PartialCancel(TPartialEraseState& s) {
  PartialLeave();
  s.step = kPartialLeave;
}

}  // namespace erase
}  // namespace

void PartialErase(TEntityRecord& entity, const TVec3& second, const TVec3& first, const TVec3& side) {
  using namespace erase;
  // Written back whole, so its links must be the stored ones: a record read before its neighbours
  // changed would cut the layer's chain.
  if (!ReadEntity(entity, entity.addr)) return;
  switch (entity.type) {
    case TEntityType::line:
    case TEntityType::line3: ErasePartOfLine(entity, second, first); return;
    case TEntityType::circle:
    case TEntityType::arc: {
      const double a = EraseAngleAbout(entity.Center, first), b = EraseAngleAbout(entity.Center, second);
      const double c = EraseAngleAbout(entity.Center, side);
      if (entity.type == TEntityType::circle)
        ErasePartOfCircle(entity, a, b, c);
      else
        ErasePartOfArc(entity, a, b, c);
      return;
    }
    case TEntityType::ellipse: ErasePartOfEllipse(entity, second, first, side); return;
    default: return;
  }
}

void RegisterEraseModes() {
  using namespace erase;
  RegisterMode(kEraseMode, DefineMode<TEraseState, void>(EraseEnter, EraseStep, EraseCancel));
  RegisterMode(kPartialEraseMode, DefineMode<TPartialEraseState, void>(PartialEnter, PartialStep, PartialCancel));
}

}  // namespace kv
