/*
 * Runs two interactive commands as state machines over a plain state struct. An ask function shows
 * the prompt and key labels for the current State and issues one request into the struct; the step
 * function reads the answer from there, moves State on and asks again. An answer that fits no
 * branch leaves State alone, so the same question comes back. The geometry is in DrawLeaderEnd and
 * AlignText, which open no undo step themselves: the steps are opened around them by FinishLeader
 * and AlignSelection.
 */
#include "annotation/text/leader_lines.h"

#include <cmath>
#include <numbers>
#include <type_traits>

#include "annotation/text/leader_settings.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor_snap.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/construction.h"

namespace kv {
namespace {
namespace leader_lines {

constexpr std::int16_t kLeaderLabel = Msg(3338);  // each segment and each end mark
constexpr std::int16_t kAlignLabel = Msg(3572);   // each aligned selection
// Indexed by the alignment value 0, 1 or 2 that SelectionDone stores, so the order must follow the
// keys 10 to 12.
constexpr std::int16_t kAlignInfos[] = {Msg(780), Msg(781), Msg(782)};
constexpr int kLeaderMenu = 91;
constexpr int kAlignMenu = 325;
// The attribute flags of a leader's circle.
constexpr std::int16_t kCircleMarkAttribute = 6;

TDrawingSettings& Settings() { return DrawingSettings(); }
TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// The angle in radians from atan2, between -pi and pi. The subtraction is done in double. From
// (100, 0) to (0, 0) it gives pi.
float Direction(const TVec3& from, const TVec3& to) {
  return static_cast<float>(std::atan2(double{to.y} - from.y, double{to.x} - from.x));
}

// fmod keeps the sign of its first argument, so a negative remainder is lifted by a full turn:
// -pi/2 becomes 3*pi/2.
float NormalisedAngle(double a) {
  const double full = 2 * std::numbers::pi;
  a = std::fmod(a, full);
  if (a < 0) a += full;
  return static_cast<float>(a);
}

// One mark or leader entity in the current layer, drawn and journalled; false when refused.
bool StoreMarkEntity(TEntityRecord& r, const TEntityStyle& style) {
  // A refused entity is neither drawn nor journalled; the callers use the false to stop building
  // the rest of the mark.
  if (!AddEntity(r, style, Settings().CurrentLayer())) {
    ReportEntityNotStored();
    return false;
  }
  EditDisplayPort().DrawEntity(r, kDrawDraw);
  JournalEntityCreated(r);
  return true;
}

// The z of both points is dropped for the drawing's default base. The stored record goes back
// through `line`, because its address is needed later to shorten the leader.
bool StoreLine(const TVec3& a, const TVec3& b, TEntityRecord& line) {
  const float z = Settings().DefaultBase();
  InitEntityRecord(line, TEntityType::line);
  line.pt1 = MakeVec(a.x, a.y, z);
  line.pt2 = MakeVec(b.x, b.y, z);
  return StoreMarkEntity(line, CurrentEntityStyle());
}

// The last leader line stops at `end`.
void EndLeaderAt(TEntityAddress address, const TVec3& end) {
  TEntityRecord line;
  // The line is read afresh by its address; if it can't be read or is no longer a line, nothing is
  // changed.
  if (!ReadEntity(line, address) || line.type != TEntityType::line) return;
  // The journal entry and the erasing both need the line as it was, so they come before pt2 is
  // moved.
  JournalEntityChanged(line);
  EditDisplayPort().DrawEntity(line, kDrawErase);
  line.pt2 = MakeVec(end.x, end.y, line.pt2.z);
  UpdateEntity(line);
  EditDisplayPort().DrawEntity(line, kDrawDraw);
}

// ---- Mode 254 -----------------------------------------------------------------------------------

enum TLeaderStep : std::int32_t {
  kLeaderLeave = 0,
  kLeaderFirst = 1,
  kLeaderNext = 2,
  kLeaderMarkSize = 3,
  kLeaderEndKind = 4,
  kLeaderLength = 5,
};

// What one run of mode 254 remembers between steps. The request blocks and `value` live here and
// not in locals, since an answer is read only in a later call of LeaderStep.
struct TLeaderState {
  std::int32_t State;
  TEntityRecord Line;
  // True once the last segment was stored; without it FinishLeader draws no mark, as Line would
  // not name a line to end.
  bool SegmentMade;
  TVec3 LastPoint;
  TVec3 PreviousPoint;
  // Points from the newest point back to the one before it, the way DrawLeaderEnd expects it.
  float EndDirection;
  bool SavedSnap;
  float value;
  TPointRequest Input;
  TRealRequest realBlock;
};
static_assert(std::is_trivially_destructible_v<TLeaderState>);

// Called on both ways out of the mode, by LeaderAsk when it leaves and by LeaderCancel.
void RestoreSnap(TLeaderState& s) { CursorPreferences().snapSwitch = s.SavedSnap; }

void ShowMarkSize() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(213));
  AppendReal(text, kShortStringMax, LeaderSettings().LeaderMarkSize);
  ShowInfoText(text.View());
}

std::int16_t LeaderAsk(TLeaderState& s) {
  // The result if no request is made; otherwise the request sets it.
  std::int16_t result = kModeLeave;
  const TLeaderSettings settings = LeaderSettings();
  switch (s.State) {
    case kLeaderFirst:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3334), true);
      SetKeyLabel(2, Msg(3518), true);
      // The length factor shapes arrows only, so a circle gets no key for it; LeaderStep makes the
      // same test before it accepts key 3.
      if (settings.LeaderEndKind != kLeaderCircle) SetKeyLabel(3, Msg(3519), true);
      ShowExitKey();
      SetMenuNumber(kLeaderMenu);
      ShowMarkSize();
      ShowPromptMessage(Msg(214));
      // Starts from an empty answer, so that nothing of the previous point or key is left in the
      // block.
      s.Input = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.Input, result);
      return result;
    case kLeaderNext:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(kLeaderMenu);
      ShowPromptMessage(Msg(214));
      SetRubberLineFrom(s.PreviousPoint);
      s.Input = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.Input, result);
      return result;
    case kLeaderEndKind:
      ClearKeyMenu();
      // Key n stands for end kind n - 1, and the label of the current kind is shown as switched
      // on. LeaderStep relies on the same order.
      SetToggleKeyLabel(1, Msg(3515), settings.LeaderEndKind == kLeaderOpenArrow, true);
      SetToggleKeyLabel(2, Msg(3516), settings.LeaderEndKind == kLeaderClosedArrow, true);
      SetToggleKeyLabel(3, Msg(3517), settings.LeaderEndKind == kLeaderCircle, true);
      ShowExitKey();
      SetMenuNumber(kLeaderMenu);
      ShowPromptMessage(Msg(659));
      s.Input = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.Input, result);
      return result;
    case kLeaderMarkSize:
      // The current setting is the starting value, and LeaderStep stores whatever `value` holds
      // afterwards.
      s.value = settings.LeaderMarkSize;
      RequestGetReal(&s.value, 10, Msg(215), 0, s.realBlock, result);
      return result;
    case kLeaderLength:
      s.value = settings.LeaderLengthFactor;
      RequestGetReal(&s.value, 10, Msg(656), 0, s.realBlock, result);
      return result;
    default:
      // kLeaderLeave ends up here, so the grid snap is put back before the mode goes.
      RestoreSnap(s);
      return kModeLeave;
  }
}

void AddSegment(TLeaderState& s, const TVec3& p) {
  // Must be taken before PreviousPoint is overwritten below, or both points would be the same.
  s.EndDirection = Direction(p, s.PreviousPoint);
  BeginUndoStep();
  // The mark changes the last line: a refused one leaves no line that the mark could belong to.
  s.SegmentMade = StoreLine(s.PreviousPoint, p, s.Line);
  EndUndoStep(kLeaderLabel);
  // The chain moves on even when the line was refused: the next segment starts at p, and
  // SegmentMade then tells whether that one was stored.
  s.PreviousPoint = p;
  s.LastPoint = p;
}

// The mark gets an undo step apart from the segments, so one undo removes it and gives the last
// line its full length back.
void FinishLeader(TLeaderState& s) {
  if (s.SegmentMade) {
    BeginUndoStep();
    DrawLeaderEnd(s.LastPoint, s.Line.addr, s.EndDirection);
    EndUndoStep(kLeaderLabel);
  }
  s.SegmentMade = false;
  CloseLayerGroup(Settings().CurrentLayer());
  // Only the chain is over: the mode waits for the first point of another leader, and a further
  // exit key there leaves it.
  s.State = kLeaderFirst;
}

// Acts on the answer to the last LeaderAsk. Function key 20 is the exit key: it ends a chain or
// the choice of end kind, and leaves the mode only from the first-point prompt.
std::int16_t LeaderStep(TLeaderState& s) {
  TLeaderSettings settings = LeaderSettings();
  const TPointRequest& b = s.Input;
  switch (s.State) {
    case kLeaderFirst:
      if (b.kind == kPointGiven) {
        CloseLayerGroup(Settings().CurrentLayer());
        s.PreviousPoint = PointOf(b);
        s.State = kLeaderNext;
      } else if (b.functionKey == 1) {
        s.State = kLeaderMarkSize;
      } else if (b.functionKey == 2) {
        s.State = kLeaderEndKind;
      } else if (b.functionKey == 3 && settings.LeaderEndKind != kLeaderCircle) {
        s.State = kLeaderLength;
      } else if (b.functionKey == 20) {
        s.State = kLeaderLeave;
      }
      break;
    case kLeaderNext:
      if (b.kind == kPointGiven)
        AddSegment(s, PointOf(b));
      else if (b.functionKey == 20)
        FinishLeader(s);
      break;
    case kLeaderEndKind:
      if (b.kind == kPointKeyEnded && b.functionKey >= 1 && b.functionKey <= 3) {
        // Keys 1 to 3 store kinds 0 to 2. State stays, so the labels are shown again with the new
        // choice until the exit key is pressed.
        settings.LeaderEndKind = static_cast<std::int16_t>(b.functionKey - 1);
        SetLeaderSettings(settings);
      } else if (b.functionKey == 20) {
        s.State = kLeaderFirst;
      }
      break;
    case kLeaderMarkSize:
      settings.LeaderMarkSize = s.value;
      SetLeaderSettings(settings);
      s.State = kLeaderFirst;
      break;
    case kLeaderLength:
      settings.LeaderLengthFactor = s.value;
      SetLeaderSettings(settings);
      s.State = kLeaderFirst;
      break;
    default: s.State = kLeaderLeave; break;
  }
  return LeaderAsk(s);
}

std::int16_t LeaderEnter(TLeaderState& s) {
  s.SegmentMade = false;
  s.EndDirection = 0;
  // The switch has to be saved before it is turned off, since RestoreSnap writes this value back.
  s.SavedSnap = CursorPreferences().snapSwitch;
  CursorPreferences().snapSwitch = false;
  s.State = kLeaderFirst;
  return LeaderAsk(s);
}

void LeaderCancel(TLeaderState& s) { RestoreSnap(s); }

// ---- Mode 255 -----------------------------------------------------------------------------------

enum TAlignStep : std::int32_t {
  kAlignLeave = 0,
  kAlignFirst = 1,
  kAlignSecond = 2,
  kAlignSelect = 3,
};

// What one run of mode 255 remembers: the line the texts are moved to, and the blocks its requests
// work on. Filter and Polygon are handed over by address, so they must outlast AlignAsk.
struct TAlignTextsState {
  std::int32_t State;
  // Decides what the exit key does at the first-point prompt: leave when no line was ever given,
  // otherwise go back to selecting with the old line.
  bool NoLineYet;
  TVec3 LineP1;
  TVec3 LineP2;
  float LineAngle;
  TEntityFilter Filter;
  TSelectionPolygon Polygon;
  TPointRequest Input;
  TSelectionMessageRequest selectionBlock;
};
static_assert(std::is_trivially_destructible_v<TAlignTextsState>);

std::int16_t AlignAsk(TAlignTextsState& s) {
  std::int16_t result = kModeLeave;
  switch (s.State) {
    case kAlignFirst:
    case kAlignSecond:
      ClearKeyMenu();
      ShowExitKey();
      SetMenuNumber(kAlignMenu);
      ShowPromptMessage(s.State == kAlignFirst ? Msg(777) : Msg(778));
      if (s.State == kAlignSecond) SetRubberLineFrom(s.LineP1);
      s.Input = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.Input, result);
      return result;
    case kAlignSelect: {
      // Read from the drawing on each ask, so a change made by keys 10 to 12 shows in the labels
      // at once.
      const std::int16_t alignment = Settings().Short(settings_at::kTextAlignment);
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3404), true);
      SetToggleKeyLabel(10, Msg(3574), alignment == 0, true);
      SetToggleKeyLabel(11, Msg(3575), alignment == 1, true);
      SetToggleKeyLabel(12, Msg(3576), alignment == 2, true);
      ShowExitKey();
      SetMenuNumber(kAlignMenu);
      InitEntityFilterAllLayers(s.Filter);
      RequestSelection(Msg(779), &s.Filter, &s.Polygon, s.selectionBlock, result);
      return result;
    }
    default: return kModeLeave;
  }
}

// Moves the selected texts as one undo step. State is left alone, so the user can go on selecting
// texts for the same line.
void AlignSelection(TAlignTextsState& s) {
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kSelectionResultSet);
  bool lastFailed = false;
  BeginUndoStep();
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    // Entities other than texts are passed over and don't touch lastFailed.
    if (r.type != TEntityType::chars) continue;
    // Each text overwrites the flag, so the message below speaks for the last text visited, not
    // for earlier ones.
    lastFailed = !AlignText(r, s.LineP1, s.LineAngle);
  }
  EndUndoStep(kAlignLabel);
  if (lastFailed) ShowInfoMessage(Msg(1259));
}

void SelectionDone(TAlignTextsState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    AlignSelection(s);
    return;
  }
  // A selection reports key codes where a point request reports function key numbers, hence the
  // conversion with FunctionKeyCode.
  const std::int16_t key = b.resultKey;
  if (key == FunctionKeyCode(8)) {
    s.State = kAlignFirst;
  } else if (key == FunctionKeyCode(10) || key == FunctionKeyCode(11) || key == FunctionKeyCode(12)) {
    const int n = key == FunctionKeyCode(10) ? 0 : key == FunctionKeyCode(11) ? 1 : 2;
    Settings().SetShort(settings_at::kTextAlignment, static_cast<std::int16_t>(n));
    ShowInfoMessage(kAlignInfos[n]);
  } else if (key == kBackKey) {
    s.State = kAlignLeave;
  }
}

std::int16_t AlignStep(TAlignTextsState& s) {
  const TPointRequest& b = s.Input;
  switch (s.State) {
    case kAlignFirst:
      if (b.kind == kPointGiven) {
        s.LineP1 = PointOf(b);
        s.State = kAlignSecond;
      } else if (b.functionKey == 20) {
        s.State = s.NoLineYet ? kAlignLeave : kAlignSelect;
      }
      break;
    case kAlignSecond:
      if (b.kind == kPointGiven) {
        s.LineP2 = PointOf(b);
        // Runs from the second point back to the first: (100, 0) and (100, 10) give -pi/2. Texts
        // on either side of the first point still find their crossing.
        s.LineAngle = Direction(s.LineP2, s.LineP1);
        s.NoLineYet = false;
        s.State = kAlignSelect;
      } else if (b.functionKey == 20) {
        s.State = kAlignFirst;
      }
      break;
    case kAlignSelect: SelectionDone(s); break;
    default: s.State = kAlignLeave; break;
  }
  return AlignAsk(s);
}

std::int16_t AlignEnter(TAlignTextsState& s) {
  s.NoLineYet = true;
  s.State = kAlignFirst;
  return AlignAsk(s);
}

}  // namespace leader_lines
}  // namespace

void DrawLeaderEnd(const TVec3& endPoint, TEntityAddress lastLineAddress, float direction) {
  using namespace leader_lines;
  const TLeaderSettings settings = LeaderSettings();
  // The mark size is a multiple of the text height: 1.5 at height 10 makes 15 units, the circle's
  // radius or the arrow's width.
  const double size = double{settings.LeaderMarkSize} * Settings().Real(settings_at::kTextHeight);
  const double a = direction;
  if (settings.LeaderEndKind == kLeaderCircle) {
    TEntityRecord arc;
    InitEntityRecord(arc, TEntityType::arc);
    arc.Center = endPoint;
    arc.Center.z = Settings().DefaultBase();
    arc.Radius = static_cast<float>(size);
    arc.Startang = NormalisedAngle(a + std::numbers::pi);
    arc.Endang = NormalisedAngle(a);
    arc.base = Settings().DefaultBase();
    arc.hite = Settings().DefaultBase();
    TEntityStyle style = CurrentEntityStyle();
    style.attr = kCircleMarkAttribute;
    // Without the circle the leader keeps its full length up to the end point.
    if (!StoreMarkEntity(arc, style)) return;
    // Pulls the line back by one radius so that it meets the rim: an end at x = 100 with radius
    // 15, coming from the left, becomes 85.
    EndLeaderAt(lastLineAddress, MakeVec(static_cast<float>(endPoint.x + std::cos(a) * size),
                                         static_cast<float>(endPoint.y + std::sin(a) * size), endPoint.z));
    return;
  }
  float factor = settings.LeaderLengthFactor;
  if (factor == 0) factor = 1;
  // Half the mark size, split along x and y. With size 15, factor 3 and a leader from (0, 0) to
  // (100, 0), d is -7.5 and e about 0: the base lies at x = 77.5 and the sides end at y = -7.5 and
  // 7.5.
  const double d = std::cos(a) * size / 2, e = std::sin(a) * size / 2;
  const TVec3 base = MakeVec(static_cast<float>(endPoint.x + factor * d), static_cast<float>(endPoint.y + factor * e),
                             endPoint.z);
  // (-e, d) is the half size turned by a quarter turn, so left and right lie square to the leader
  // on either side of the base.
  const TVec3 left = MakeVec(static_cast<float>(base.x - e), static_cast<float>(base.y + d), endPoint.z);
  const TVec3 right = MakeVec(static_cast<float>(base.x + e), static_cast<float>(base.y - d), endPoint.z);
  TEntityRecord line;
  if (!StoreLine(endPoint, left, line) || !StoreLine(endPoint, right, line)) return;
  if (settings.LeaderEndKind != kLeaderClosedArrow) return;
  // The closing side has to be stored before the leader is shortened; if it is refused, the line
  // still reaches the tip.
  if (!StoreLine(left, right, line)) return;
  EndLeaderAt(lastLineAddress, base);
}

bool AlignText(TEntityRecord& text, const TVec3& lineP1, float lineAngle) {
  using namespace leader_lines;
  TVec3 at;
  // The crossing is looked for before anything is journalled or erased, which is what keeps the
  // text untouched on failure.
  if (!IntersectRays(text.start, text.ang, lineP1, lineAngle, at)) return false;
  JournalEntityChanged(text);
  EditDisplayPort().DrawEntity(text, kDrawErase);
  std::int16_t alignment = Settings().Short(settings_at::kTextAlignment);
  if (alignment < 0 || alignment > 2) {
    alignment = 0;
    Settings().SetShort(settings_at::kTextAlignment, 0);
  }
  const double w = TextWidthOf(text.txt, text.fontNum, text.txtsiz, text.aspect);
  // The part of the text's width that lies before the line: none for left, half for centred, all
  // for right.
  const double share = alignment == 0 ? 0 : alignment == 1 ? 0.5 : 1;
  const double t = text.ang;
  // Steps back from the crossing along the text's own angle. A level text 40 wide, centred on a
  // crossing at x = 100, starts at 80.
  text.start.x = static_cast<float>(at.x - w * std::cos(t) * share);
  text.start.y = static_cast<float>(at.y - w * std::sin(t) * share);
  UpdateEntity(text);
  EditDisplayPort().DrawEntity(text, kDrawDraw);
  return true;
}

void RegisterLeaderModes() {
  using namespace leader_lines;
  RegisterMode(kLeaderLineMode, DefineMode<TLeaderState, void>(LeaderEnter, LeaderStep, LeaderCancel));
  // Has no cancel function, as this mode switches nothing that would have to be put back.
  RegisterMode(kAlignTextsMode, DefineMode<TAlignTextsState, void>(AlignEnter, AlignStep));
}

}  // namespace kv
