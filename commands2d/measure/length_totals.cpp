/*
 * Adds up the lengths of lines, arcs, circles and polylines, and the surfaces they span with their
 * heights. SumLengthTotals walks the filtered entities, tests them with Matches and gets their
 * measures from EntityLengthAndHeight. A step machine around it lets the user set the criteria,
 * start the sum and place the results as texts: Ask puts the question for s.step, and Step passes
 * the answer on. Computing turns coordinate tracking off, so Enter saves its setting, and the next
 * menu answer, leaving or Cancel restores it.
 */
#include "commands2d/measure/length_totals.h"

#include <cmath>
#include <numbers>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/measure.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/ports/display.h"
#include "database/records/path_chains.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace length_totals {

constexpr std::int16_t kMenuNumber = 558;
constexpr std::int16_t kMenuPrompt = Msg(32);
constexpr std::int16_t kWalkPrompt = Msg(33);
constexpr std::int16_t kNothingCounted = Msg(31);
constexpr std::int16_t kTextChoicePrompt = Msg(794);
constexpr std::int16_t kLengthPlacePrompt = Msg(1216);
constexpr std::int16_t kSurfacePlacePrompt = Msg(1217);
constexpr std::int16_t kOffWord = Msg(22);
constexpr int kBackMenuKey = 20;
constexpr int kLineTypesPerPage = 16;
constexpr std::int16_t kResultPanel = kStatusInfo;

// The step whose question is open. Ask has no case for kStepLeave, so that step ends the mode with
// kModeLeave.
enum TStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepColour = 2,
  kStepLineType = 3,
  kStepWidth = 4,
  kStepPlace = 5,
  kStepParameter = 6,
  kStepTextChoice = 11,
};

// A criterion that is switched off lets everything pass, and those switched on must all hold. With
// colour and width on, an entity of the right colour but another width is left out.
bool Matches(const TTotalsCriteria& c, const TEntityRecord& e) {
  return (!c.byColour || e.color == c.colour) && (!c.byLineType || e.linetype == c.lineType) &&
         (!c.byWidth || e.width == c.width);
}

// From the start counter-clockwise to the end: an arc stored across the zero direction (its end
// angle below its start) has the sweep to its end, not the difference of the two.
double ArcSweep(const TEntityRecord& e) {
  // A start of 5.5 and an end of 0.5 give -5, and one full turn added makes about 1.28 radians.
  // Equal angles stay at 0.
  double sweep = double{e.Endang} - e.Startang;
  while (sweep < 0) sweep += 2 * std::numbers::pi;
  return sweep;
}

// Walks the vertices from the first one and adds the segment that belongs to each. The slot count
// bounds the walk, so a chain with circular links still ends.
double PolylineLengthOf(const TEntityRecord& e) {
  double length = 0;
  TPathCursor cursor;
  InitPathCursor(cursor);
  const std::int32_t bound = TotalSlotCount();
  TEntityAddress at = e.firstVertex;
  for (std::int32_t n = 0; n < bound && ReadPathVertex(cursor, at, e.firstVertex); ++n) {
    // The last vertex carries the segment back to the start, which counts in a closed polyline
    // alone: four vertices give three segments when open and four when closed.
    if (cursor.last && !e.pclos) break;
    float segment = 0;
    PathSegmentLength(cursor, segment);
    length += segment;
    if (cursor.last) break;
    at = cursor.next;
  }
  return length;
}

// Builds one line of four entries, each ended by a semicolon: layer, colour, line type and width.
// A criterion not in use shows the word for off.
void ShowCriteria(const TTotalsCriteria& c) {
  TShortString line, name;
  AssignMessageText(line, kShortStringMax, Msg(23));
  // The layer entry runs the other way round from the rest: counting all layers means that the
  // restriction to a layer is off.
  AppendMessageText(line, kShortStringMax, c.allLayers ? kOffWord : Msg(27));
  AppendText(line, kShortStringMax, ";");
  AppendMessageText(line, kShortStringMax, Msg(24));
  if (c.byColour) {
    StyleInfoPort().GetColourNameText(c.colour, true, name);
    AppendText(line, kShortStringMax, name.View());
  } else {
    AppendMessageText(line, kShortStringMax, kOffWord);
  }
  AppendText(line, kShortStringMax, ";");
  AppendMessageText(line, kShortStringMax, Msg(25));
  if (c.byLineType) {
    GetLineTypeName(name, c.lineType);
    AppendText(line, kShortStringMax, name.View());
  } else {
    AppendMessageText(line, kShortStringMax, kOffWord);
  }
  AppendText(line, kShortStringMax, ";");
  AppendMessageText(line, kShortStringMax, Msg(26));
  if (c.byWidth)
    AppendSmallInt(line, kShortStringMax, c.width);
  else
    AppendMessageText(line, kShortStringMax, kOffWord);
  AppendText(line, kShortStringMax, ";");
  SetInputLineText(line.View());
}

void ShowTotals(const TLengthTotals& t) {
  TShortString line, value;
  AssignMessageText(line, kShortStringMax, Msg(1214));
  FormatCurrentLength(value, static_cast<float>(t.length));
  AppendText(line, kShortStringMax, value.View());
  AppendText(line, kShortStringMax, "   ");
  AppendMessageText(line, kShortStringMax, Msg(1215));
  FormatCurrentArea(value, static_cast<float>(t.surface));
  AppendText(line, kShortStringMax, value.View());
  ShowStatusText(kResultPanel, line.View());
}

void Compute(TLengthTotalsState& s) {
  // Withdrawn first, so that a sum which finds nothing also takes the text key off the menu.
  s.hasResult = 0;
  ShowPromptMessage(kWalkPrompt);
  SetGaugeHighlight(true);
  s.totals = SumLengthTotals(s.criteria);
  // Tests counted and not the length, because a sum of 0 from counted entities is still a result.
  // A walk that was broken off shows what it had added up by then.
  if (s.totals.counted) {
    s.valid = 1;
    s.hasResult = 1;
    ShowTotals(s.totals);
  } else {
    ShowInfoMessage(kNothingCounted);
  }
  // Tracking stays off while the totals are on display. MenuAnswered restores the saved setting at
  // the next answer.
  DrawingSettings().SetCoordinateTracking(0);
  SetGaugeHighlight(false);
}

// The prompt in placePrompt also tells which value is due, so TextChoiceAnswered must have set it.
// The value is formatted at this moment, in the units then in force.
void PlaceText(TLengthTotalsState& s, const TVec3& at) {
  TShortString text;
  const bool surface = s.placePrompt == kSurfacePlacePrompt;
  if (surface)
    FormatCurrentArea(text, static_cast<float>(s.totals.surface));
  else
    FormatCurrentLength(text, static_cast<float>(s.totals.length));
  PlaceResultText(text, at);
  // Kind 3 places two texts. After the length the step stays at kStepPlace with the surface
  // prompt, so Ask requests a second point; after the surface the choice of text comes back.
  if (s.textKind == 3 && !surface) {
    s.placePrompt = kSurfacePlacePrompt;
    return;
  }
  s.step = kStepTextChoice;
}

// ---- Asking -------------------------------------------------------------------------------------

std::int16_t Ask(TLengthTotalsState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu: {
      ClearKeyMenu();
      if (s.hasResult) SetKeyLabel(1, kPlaceTextLabel, true);
      const TTotalsCriteria& c = s.criteria;
      SetToggleKeyLabel(2, Msg(3344), c.byColour, true);
      SetToggleKeyLabel(3, Msg(3278), c.byLineType, true);
      SetToggleKeyLabel(4, Msg(3337), c.byWidth, true);
      SetToggleKeyLabel(6, Msg(3720), c.allLayers, true);
      SetKeyLabel(10, Msg(3372), true);
      ShowExitKey();
      SetMenuNumber(kMenuNumber);
      ShowPromptMessage(kMenuPrompt);
      ShowCriteria(c);
      // Cleared before each request, so that the handler can't take an earlier key for the new
      // answer.
      s.menu = TKeyOrPointRequest{};
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    }
    case kStepColour:
      // The colour goes straight into the criteria, as the width does below, so Step has nothing
      // to copy and just returns to the menu.
      RequestGetColour(&s.criteria.colour, Msg(670), s.colourBlock, result);
      return result;
    case kStepLineType:
      // Stays at -1 when nothing is picked; Step accepts only values above 0.
      s.pickedType = -1;
      RequestListPick(&s.pickedType, &s.pageOffset, Msg(224), kLineTypesPerPage, s.listBlock, result);
      return result;
    case kStepWidth:
      RequestGetInteger(&s.criteria.width, 2, Msg(1058), 1, s.widthBlock, result);
      return result;
    case kStepTextChoice:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3586), true);
      SetKeyLabel(2, Msg(3831), true);
      SetKeyLabel(3, Msg(3408), true);
      ShowExitKey();
      ShowPromptMessage(kTextChoicePrompt);
      s.menu = TKeyOrPointRequest{};
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    case kStepPlace:
      ClearKeyMenu();
      ShowTextParameterKeys();
      ShowExitKey();
      SetMenuNumber(kPlacementMenuNumber);
      ShowPromptMessage(s.placePrompt);
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kStepParameter: return AskTextParameter(s.parameter.key, s.parameter);
    default: return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void MenuAnswered(TLengthTotalsState& s) {
  // Has to come before the switch, since key 10 runs Compute, which turns tracking off again for
  // the new result.
  DrawingSettings().SetCoordinateTracking(s.savedTracking);
  TTotalsCriteria& c = s.criteria;
  switch (FunctionKeyIndex(s.menu.key)) {
    case 1:
      if (!s.hasResult) return;
      // The offer of a text lasts for one visit to the text choice, and the menu shows the key
      // again after the next computation. The totals themselves stay, as PlaceText still needs
      // them.
      s.hasResult = 0;
      s.step = kStepTextChoice;
      return;
    case 2:
      c.byColour = !c.byColour;
      // The value is asked for when the criterion is switched on; switching it off needs no
      // further step.
      if (c.byColour) s.step = kStepColour;
      return;
    case 3:
      c.byLineType = !c.byLineType;
      if (c.byLineType) {
        s.pageOffset = 0;
        s.step = kStepLineType;
      }
      return;
    case 4:
      c.byWidth = !c.byWidth;
      if (c.byWidth) s.step = kStepWidth;
      return;
    case 6: c.allLayers = !c.allLayers; return;
    case 10: Compute(s); return;
    case kBackMenuKey: s.step = kStepLeave; return;
    default: return;
  }
}

void TextChoiceAnswered(TLengthTotalsState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == kBackMenuKey) {
    s.step = kStepMenu;
  } else if (key >= 1 && key <= 3) {
    s.textKind = static_cast<std::int16_t>(key);
    // Key 2 asks for the surface. Keys 1 and 3 begin with the length, and for 3 PlaceText moves on
    // to the surface.
    s.placePrompt = key == 2 ? kSurfacePlacePrompt : kLengthPlacePrompt;
    s.step = kStepPlace;
  }
}

void PlaceAnswered(TLengthTotalsState& s) {
  const TPointRequest& b = s.request;
  if (b.kind == kPointGiven) return PlaceText(s, MakeVec(b.point[0], b.point[1], b.point[2]));
  if (b.kind != kPointKeyEnded) return;
  if (b.functionKey == kBackMenuKey) {
    s.step = kStepTextChoice;
  } else if (b.functionKey >= 1 && b.functionKey <= 5) {
    s.parameter.key = b.functionKey;
    s.step = kStepParameter;
  }
}

// Hands the answer to the handler of the step that was asked, then asks for the step it leaves
// behind.
std::int16_t Step(TLengthTotalsState& s) {
  switch (s.step) {
    case kStepMenu: MenuAnswered(s); break;
    case kStepColour: s.step = kStepMenu; break;
    case kStepLineType:
      // A cancelled choice keeps the switch on with the type chosen before.
      if (s.listBlock.resultKind == 0 && s.pickedType > 0) s.criteria.lineType = s.pickedType;
      s.step = kStepMenu;
      break;
    case kStepWidth: s.step = kStepMenu; break;
    case kStepTextChoice: TextChoiceAnswered(s); break;
    case kStepPlace: PlaceAnswered(s); break;
    case kStepParameter:
      TextParameterAnswered(s.parameter);
      s.step = kStepPlace;
      break;
    default: s.step = kStepLeave; break;
  }
  // Covers each way of leaving through Step, including a step number that has no case; Cancel does
  // the same for itself.
  if (s.step == kStepLeave) DrawingSettings().SetCoordinateTracking(s.savedTracking);
  return Ask(s);
}

std::int16_t Enter(TLengthTotalsState& s) {
  s.step = kStepMenu;
  s.criteria = TTotalsCriteria{};
  s.totals = TLengthTotals{};
  s.valid = 0;
  s.hasResult = 0;
  // Read on entry, before a computation can change the setting; every later restore relies on this
  // value.
  s.savedTracking = DrawingSettings().CoordinateTracking();
  return Ask(s);
}

void Cancel(TLengthTotalsState& s) {
  DrawingSettings().SetCoordinateTracking(s.savedTracking);
  s.step = kStepLeave;
}

}  // namespace length_totals
}  // namespace

// Returns false for other types and leaves length and height as they were, so callers must test
// the result first.
bool EntityLengthAndHeight(const TEntityRecord& e, double& length, double& height) {
  using namespace length_totals;
  switch (e.type) {
    case TEntityType::line:
    case TEntityType::line3:
      // The length of a line is measured in plan and its rise counts as the height. From (0, 0, 0)
      // to (3, 4, 2) the length is 5 and the height 2, which makes a surface of 10 in the sum.
      length = std::hypot(double{e.pt2.x} - e.pt1.x, double{e.pt2.y} - e.pt1.y);
      height = std::fabs(double{e.pt2.z} - e.pt1.z);
      return true;
    case TEntityType::circle:
      length = 2 * std::numbers::pi * e.Radius;
      height = std::fabs(double{e.hite} - e.base);
      return true;
    case TEntityType::arc:
      length = ArcSweep(e) * e.Radius;
      height = std::fabs(double{e.hite} - e.base);
      return true;
    case TEntityType::polyline:
      length = PolylineLengthOf(e);
      height = std::fabs(double{e.hite} - e.base);
      return true;
    default: return false;
  }
}

// The filter limits layers and types, while colour, line type and width are tested here. If
// nothing matches, the sums come back with counted unset.
TLengthTotals SumLengthTotals(const TTotalsCriteria& criteria) {
  using namespace length_totals;
  TLengthTotals totals;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, static_cast<std::int16_t>(criteria.allLayers ? kFilterScopeAllLayers : kFilterScopeLayer));
  for (const TEntityType type : {TEntityType::line, TEntityType::line3, TEntityType::arc, TEntityType::circle,
                                 TEntityType::polyline})
    FilterAllowType(filter, static_cast<int>(type));
  TEntityRecord e;
  TBreakPort& breaks = BreakPort();
  // The walk ends when an address can't be read. The step to the next entity starts from the
  // record in e, so e must stay unchanged inside the loop.
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(e, a); a = NextFilteredEntity(e, filter)) {
    double length = 0, height = 0;
    if (Matches(criteria, e) && EntityLengthAndHeight(e, length, height)) {
      totals.length += length;
      totals.surface += height * length;
      totals.counted = true;
    }
    // Checked after the entity has been added, matching or not, so a long walk without matches can
    // be stopped too. The partial sums are returned with broken set.
    if (breaks.CheckBreak() != kBreakNone) {
      totals.broken = true;
      break;
    }
  }
  return totals;
}

void RegisterLengthTotalsMode() {
  using namespace length_totals;
  RegisterMode(kLengthTotalsMode, DefineMode<TLengthTotalsState, void>(Enter, Step, Cancel));
}

}  // namespace kv
