/*
 * Runs two key-menu modes that orient photographs, each as a state machine spread over many short
 * calls. A function that asks something stores the next state, hands out a request held in the
 * mode's state struct and returns the mode to run; the step function later finds the answer in
 * that struct and switches on the stored state. The first mode pairs a listed world point with a
 * pick on a photograph and writes the pair into the shared slot table. The second gathers world
 * points, or takes them from a polygon, and solves a plane for one slot. The first also updates
 * the caller's slot mask, which the second only reads.
 */
#include "render/photo/orientation_modes.h"

#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/ports/display.h"
#include "database/records/entity_record.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "render/images/image_settings.h"
#include "render/photo/construction_entities.h"
#include "render/photo/photo_menu.h"
#include "render/photo/pick_modes.h"
#include "render/photo/point_list_modes.h"
#include "render/photo/rectification.h"
#include "render/photo/slot_markers.h"

namespace kv {
namespace {
namespace orientation_modes_unit {

constexpr int kMenuPrompt = 2006;
constexpr int kBesidePhotos = 2008;
constexpr int kNotSelected = 2411;
// Capacity of TImagePlaneState::points. Listed points beyond it are not stored, and a longer
// polygon is cut to its first 36 vertices.
constexpr int kPlaneMax = 36;

int FunctionKeyOf(std::int16_t key) { return FunctionKeyIndex(key); }
std::int16_t AskPointInput(TPointRequest& point) { return AskPhotoPoint(point); }

std::int16_t AskListPick(TPointListRequest& list, std::int16_t mode) {
  // The request is emptied first, so that a result left from the previous list cannot be taken for
  // the new answer. The returned value starts as kModeLeave and stays so if AimModeRequest does
  // not set it.
  list = TPointListRequest{};
  list.pick = 1;
  std::int16_t result = kModeLeave;
  AimModeRequest(list, mode, result);
  return result;
}

TVec3 ListPoint(const TPointListRequest& list) { return MakeVec(list.point[0], list.point[1], list.point[2]); }
// Only x and y of the pick are used; z is set to 0.
TVec3 GivenPoint(const TPointRequest& point) { return MakeVec(point.point[0], point.point[1], 0); }

void ClearBit(std::uint16_t* mask, int n) {
  // Slot n owns bit n, counted from 1: slot 1 is the value 2 and slot 3 the value 8. A null mask
  // is accepted and nothing happens.
  if (mask) *mask = static_cast<std::uint16_t>(*mask & ~(1u << n));
}

// The picture's pixel under a point of the slot's rectangle (columns and rows from the lower left).
void PixelOf(const TImageSlot& slot, const TVec3& p, std::int32_t& x, std::int32_t& y) {
  // The result is pixel 0, 0 when the slot has no picture or its rectangle has no extent, which
  // also keeps the divisions below from dividing by zero. Otherwise the position is scaled
  // linearly: in a rectangle from x = 10 to 30 with a picture 4000 pixels wide, x = 15 gives 5 /
  // 20 * 4000 = 1000.
  x = y = 0;
  if (!slot.picture) return;
  const double w = slot.upperRight.x - slot.lowerLeft.x, h = slot.upperRight.y - slot.lowerLeft.y;
  if (w == 0 || h == 0) return;
  x = static_cast<std::int32_t>(std::lround((p.x - slot.lowerLeft.x) / w * slot.picture->image.width));
  y = static_cast<std::int32_t>(std::lround((p.y - slot.lowerLeft.y) / h * slot.picture->image.height));
}

// ---- Mode 1087 ---------------------------------------------------------------------------------

enum : std::int16_t {
  // Each value names the question whose answer OrientationStep gets next. A state without a case
  // of its own there, such as kPlane, leads back to the menu.
  kMenu = 1,
  kStationList = 2,
  kStationPick = 3,
  kReferenceList = 4,
  kReferencePick = 5,
  kClear = 7,
  kRemove = 8,
  kPlane = 9,
};

// Everything that must outlive a single call. The requests are members because their answers
// arrive after the asking function has returned, and listPoint carries the listed world point over
// to the pick on the photograph.
struct TOrientationState {
  std::int16_t state;
  TVec3 listPoint;
  std::int16_t slot;
  TPointListRequest list;
  TPointRequest point;
  TPickPrompts prompts;
};

std::int16_t ShowMenu(TOrientationState& s) {
  s.state = kMenu;
  SetMenuNumber(856);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4094), true);
  SetKeyLabel(2, Msg(4095), true);
  SetKeyLabel(5, Msg(4096), true);
  SetKeyLabel(6, Msg(4097), true);
  ShowExitKey();
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskPointInput(s.point);
}

// Shared by the picks that need only a photograph; the state passed in decides which handler
// receives the answer.
std::int16_t AskOnPhoto(TOrientationState& s, std::int16_t state, int prompt) {
  s.state = state;
  ShowPromptMessage(Msg(prompt));
  return AskPointInput(s.point);
}

// Asks for a position of the current listPoint on a photograph. Key 1 is offered here as the way
// into removing points.
std::int16_t AskReferencePick(TOrientationState& s) {
  BuildPickPrompts(ImageSlots(), kPickKindMeasure, 1, false, s.prompts);
  s.state = kReferencePick;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4173), true);
  ShowExitKey();
  ShowPromptMessage(Msg(2010));
  return AskPointInput(s.point);
}

// The rectification of every used slot in turn, until one fails; the report on the info line.
void Rectify(std::uint16_t* mask) {
  TImageSlotTable& slots = ImageSlots();
  ComputeRectificationScale(slots);
  std::string report = MessageText(Msg(2014));
  bool first = true;
  // The mask is rebuilt from nothing: with slots 1, 2 and 4 used and all solved it becomes 2 + 4 +
  // 16 = 22 and the report ends in "1, 2, 4". If slot 2 fails, only the value 2 remains, because
  // the slots after it are no longer tried.
  if (mask) *mask = 0;
  for (int n = 1; n <= kImageSlots; ++n) {
    if (!slots.Slot(n)->used) continue;
    const std::int16_t result = ComputeSlotRectification(slots, n);
    if (result == kRectificationDone) {
      report += (first ? "" : ", ") + std::to_string(n);
      first = false;
      if (mask) *mask = static_cast<std::uint16_t>(*mask | (1u << n));
      continue;
    }
    ClearBit(mask, n);
    const int message = result == kRectificationNoStation ? 2015
                        : result == kRectificationFewPoints ? 2016
                                                            : kRectificationDegenerateMessage;
    // The failure text replaces the list collected so far, and its first '#' becomes the slot
    // number. A text without '#' is shown unchanged.
    report = MessageText(Msg(message));
    const auto at = report.find('#');
    if (at != std::string::npos) report.replace(at, 1, std::to_string(n));
    break;
  }
  ShowInfoText(report);
}

std::int16_t StationPicked(TOrientationState& s, std::uint16_t* mask) {
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) return AskListPick(s.list, kStationListMode);
  int n = 0;
  // A pick beside the photographs keeps listPoint, so the user can try again without going back to
  // the list.
  if (!ImageSlotAt(slots, GivenPoint(s.point), n)) {
    ShowInfoMessage(Msg(kBesidePhotos));
    return AskOnPhoto(s, kStationPick, 2007);
  }
  // The old marker has to go before SetSlotStation, because the erasing function finds it through
  // the station still stored in the slot. The new marker is drawn after it for the same reason.
  EraseSlotStationMarker(slots, n);
  SetSlotStation(slots, n, s.listPoint);
  // A new station makes the earlier rectification out of date, so the slot loses its bit until
  // Rectify succeeds for it again.
  ClearBit(mask, n);
  ShowInfoMessage(Msg(2009));
  DrawSlotStationMarker(slots, n);
  s.state = kStationList;
  return AskListPick(s.list, kStationListMode);
}

std::int16_t ReferencePicked(TOrientationState& s, std::uint16_t* mask) {
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) {
    // Key 1 switches to removing points; every other answer that is not a point returns to the
    // list for another world point.
    if (FunctionKeyOf(s.point.key) == 1) {
      ClearKeyMenu();
      ShowExitKey();
      return AskOnPhoto(s, kRemove, 2425);
    }
    s.state = kReferenceList;
    return AskListPick(s.list, kWorldPointListMode);
  }
  const TVec3 p = GivenPoint(s.point);
  int n = 0;
  if (!ImageSlotAt(slots, p, n)) {
    ShowInfoMessage(Msg(kBesidePhotos));
    return AskReferencePick(s);
  }
  // Looked up before the point is added, since afterwards the slot itself would contain it. Slot
  // numbers start at 1, so passing 0 leaves no slot out of the search.
  const bool seen = WorldPointInOtherSlots(slots, s.listPoint, 0);
  std::int32_t x = 0, y = 0;
  PixelOf(*slots.Slot(n), p, x, y);
  // The reference is stored with its pixel, its position in the drawing and its world point. If it
  // is not accepted, the mask and the markers stay as they are and the same world point is asked
  // for again.
  if (!AddSlotReferencePoint(slots, n, x, y, p, s.listPoint)) {
    ShowInfoMessage(Msg(2012));
    return AskReferencePick(s);
  }
  DrawSlotPointMarkers(slots, n);
  ClearBit(mask, n);
  ShowInfoMessage(Msg(2011));
  TEntityAddress layer;
  // One marker in the building serves all photographs that share the world point, so it is added
  // only when no slot had the point before.
  if (!seen && FindPhotoLayer(layer))
    AddConstructionPoint(s.listPoint, layer, ImageTables().settings.colours[kReferenceColour], kPhotoMarkerSet);
  // listPoint is kept, so the same world point can be picked on the next photograph straight away.
  return AskReferencePick(s);
}

// Clearing (state 7) and removing points (state 8): a point on a photograph acts on it.
std::int16_t SlotAction(TOrientationState& s, std::uint16_t* mask, bool clear) {
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) {
    // Without a point, clearing ends in the menu, while removing goes back to the list it was
    // entered from.
    if (clear) return ShowMenu(s);
    s.state = kReferenceList;
    return AskListPick(s.list, kWorldPointListMode);
  }
  int n = 0;
  if (!ImageSlotAt(slots, GivenPoint(s.point), n)) {
    ShowInfoMessage(Msg(kBesidePhotos));
  } else if (clear) {
    ClearBit(mask, n);
    // Both erasing functions read the world points still stored in the slot, so they must run
    // before ClearSlotReferencePoints empties it.
    EraseSlotReferenceMarkers(slots, n);
    EraseSlotStationMarker(slots, n);
    ClearSlotReferencePoints(slots, n);
    slots.Slot(n)->imagePlaneSet = false;
    ShowInfoMessage(Msg(2018));
  } else {
    ClearBit(mask, n);
    EraseSlotReferenceMarkers(slots, n);
    EraseLastSlotPointMarker(slots, n);
  }
  // The state is kept, so one photograph after another can be treated until the user answers with
  // something other than a point.
  return AskOnPhoto(s, clear ? kClear : kRemove, clear ? 2017 : 2425);
}

std::int16_t OrientationEnter(TOrientationState& s, std::uint16_t*) { return ShowMenu(s); }

// Called with the answer to the last question already in s.list or s.point. Each case either asks
// the next question or falls back to the menu.
std::int16_t OrientationStep(TOrientationState& s, std::uint16_t* mask) {
  switch (s.state) {
    case kMenu: {
      if (s.point.kind != kPointKeyEnded) return ShowMenu(s);
      switch (FunctionKeyOf(s.point.key)) {
        case 1: s.state = kStationList; return AskListPick(s.list, kStationListMode);
        case 2: s.state = kReferenceList; return AskListPick(s.list, kWorldPointListMode);
        case 5:
          ClearKeyMenu();
          ShowExitKey();
          Rectify(mask);
          return ShowMenu(s);
        case 6: ClearKeyMenu(); ShowExitKey(); return AskOnPhoto(s, kClear, 2017);
        case 10: {
          // The called mode gets the caller's mask by reference and may change it directly. Its
          // return needs no handling here, so the default case below shows the menu.
          s.state = kPlane;
          if (!mask) return ShowMenu(s);
          std::int16_t result = kModeLeave;
          RequestReferencePointMode(*mask, result);
          return result;
        }
        case 20: return kModeLeave;
        default: return ShowMenu(s);
      }
    }
    case kStationList:
      // Leaving the list without picking a point ends the station or reference input and shows the
      // menu.
      if (s.list.resultKind != kPointListPicked) return ShowMenu(s);
      s.listPoint = ListPoint(s.list);
      ClearKeyMenu();
      ShowExitKey();
      return AskOnPhoto(s, kStationPick, 2007);
    case kStationPick: return StationPicked(s, mask);
    case kReferenceList:
      if (s.list.resultKind != kPointListPicked) return ShowMenu(s);
      s.listPoint = ListPoint(s.list);
      return AskReferencePick(s);
    case kReferencePick: return ReferencePicked(s, mask);
    case kClear: return SlotAction(s, mask, true);
    case kRemove: return SlotAction(s, mask, false);
    default: return ShowMenu(s);
  }
}

// ---- Mode 3007 ---------------------------------------------------------------------------------

enum : std::int16_t {
  kPlaneMenu = 1,
  kPlaneList = 2,
  kPlanePick = 3,
  kPolygon = 20,
  kShift = 30,
};

// Info texts of the two options of the polygon step.
constexpr int kShiftAfterOn = 2618, kShiftAfterOff = 2615;
constexpr int kResolveOn = 2616, kResolveOff = 2617;

// State of the plane mode. A slot of 0 means that no photograph is fixed yet, count gives the
// valid entries of points, and shiftAfter and resolve are never both on.
struct TImagePlaneState {
  std::int16_t state;
  TVec3 listPoint;
  std::int16_t slot;
  std::int32_t count;
  TVec3 points[kPlaneMax];
  bool shiftAfter, resolve;
  float shift;
  bool pickedEntity;
  TEntityRecord entity;
  TPointListRequest list;
  TPointRequest point;
  TLengthRequest length;
  TPickPrompts prompts;
};

void DeletePlaneLines() {
  TEntityAddress layer;
  if (FindPhotoLayer(layer)) DeleteConstructionLines(layer, kPhotoMarkerSet);
}

std::int16_t ShowPlaneMenu(TImagePlaneState& s) {
  s.state = kPlaneMenu;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4237), true);
  SetKeyLabel(2, Msg(4236), true);
  ShowExitKey();
  SetMenuNumber(1058);
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskPointInput(s.point);
}

// Redraws both toggles from the state, so it has to be called after each change of them; the
// prompt also depends on resolve.
std::int16_t ShowPolygonStep(TImagePlaneState& s) {
  s.state = kPolygon;
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4238), s.shiftAfter, true);
  SetToggleKeyLabel(2, Msg(4239), s.resolve, true);
  ShowExitKey();
  ShowPromptMessage(Msg(s.resolve ? 2575 : 2569));
  return AskPointInput(s.point);
}

// The world point is already in listPoint; the pick only tells on which photograph it lies.
std::int16_t AskPlanePick(TImagePlaneState& s) {
  BuildPickPrompts(ImageSlots(), kPickKindMeasure, 1, true, s.prompts);
  s.state = kPlanePick;
  ClearKeyMenu();
  ShowExitKey();
  ShowPromptMessage(Msg(2570));
  return AskPointInput(s.point);
}

void ShowPlaneResult(std::int16_t result, int done) {
  ShowInfoMessage(Msg(result == kRectificationDone ? done : kRectificationDegenerateMessage));
}

std::int16_t PlaneListed(TImagePlaneState& s) {
  if (s.list.resultKind != kPointListPicked) {
    // Leaving the list is the signal to solve. A plane needs three points: with two or fewer
    // nothing is computed, and the menu returns without a message.
    if (s.count > 2) {
      HideSlotMarkerBoxes(ImageSlots());
      ShowPlaneResult(SolveImagePlane(ImageSlots(), s.slot, s.count, s.points), 2572);
    }
    return ShowPlaneMenu(s);
  }
  s.listPoint = ListPoint(s.list);
  return AskPlanePick(s);
}

// Accepts the listed point only if the pick hits a photograph that is selected in the mask and is
// the one used so far. After a refusal the same listPoint is asked for again; an answer that is
// not a point drops it and returns to the list.
std::int16_t PlanePicked(TImagePlaneState& s, std::uint16_t* mask) {
  TImageSlotTable& slots = ImageSlots();
  if (s.point.kind != kPointGiven) {
    s.state = kPlaneList;
    return AskListPick(s.list, kWorldPointListMode);
  }
  const TVec3 p = GivenPoint(s.point);
  int n = 0;
  if (!ImageSlotAt(slots, p, n)) {
    ShowInfoMessage(Msg(kBesidePhotos));
    return AskPlanePick(s);
  }
  if (!mask || (*mask & (1u << n)) == 0) {
    ShowInfoMessage(Msg(kNotSelected));
    return AskPlanePick(s);
  }
  // All points of one plane must come from one photograph. The first accepted pick fixes the slot;
  // key 1 of the plane menu sets it back to 0.
  if (s.slot != 0 && s.slot != n) {
    ShowInfoMessage(Msg(2568));
    return AskPlanePick(s);
  }
  s.slot = static_cast<std::int16_t>(n);
  // The plane is solved from the world points alone; the picked position p serves to find the slot
  // and to place the marker box.
  if (s.count < kPlaneMax) s.points[s.count++] = s.listPoint;
  MoveSlotMarkerBox(p, slots, n);
  s.state = kPlaneList;
  return AskListPick(s.list, kWorldPointListMode);
}

// The picked entity's group (a figure measured on the photographs is one group: the polygon in
// the building and its outlines on the pictures): its first polygon with a vertex off the ground
// gives the vertices.
bool PolygonPoints(const TEntityRecord& picked, TImagePlaneState& s) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterGroup(filter, picked);
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.type != TEntityType::polygon) continue;
    bool lifted = false;
    const int n = std::min<int>(r.npnts, kPlaneMax);
    // One vertex with z other than exactly 0 is enough. Polygons lying wholly at z = 0 are passed
    // over, and s stays untouched if no polygon qualifies.
    for (int k = 0; k < n; ++k) lifted = lifted || r.poly[k].z != 0;
    if (!lifted) continue;
    s.count = n;
    for (int k = 0; k < n; ++k) s.points[k] = r.poly[k];
    return true;
  }
  return false;
}

std::int16_t PolygonPoint(TImagePlaneState& s) {
  TImageSlotTable& slots = ImageSlots();
  const TVec3 p = GivenPoint(s.point);
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, false)) return ShowPolygonStep(s);
  int n = 0;
  if (!ImageSlotAt(slots, p, n)) {
    ShowInfoMessage(Msg(2522));
    return ShowPolygonStep(s);
  }
  DeletePlaneLines();
  // Remembered before the vertices are looked for, so that key 20 can take the highlight off even
  // when the group yields no polygon.
  s.entity = r;
  s.pickedEntity = true;
  // With resolve on, the highlight waits until the plane has been solved.
  if (!s.resolve) DrawEntityHighlight(true, r, false, false);
  if (!PolygonPoints(r, s)) {
    ShowInfoMessage(Msg(2567));
    return ShowPolygonStep(s);
  }
  const std::int16_t result = SolveImagePlane(slots, n, s.count, s.points);
  // The shift is typed in a later step, which finds the photograph to change through s.slot.
  s.slot = static_cast<std::int16_t>(n);
  if (result == kRectificationDone && s.shiftAfter) {
    s.state = kShift;
    s.shift = 0;
    s.length = TLengthRequest{};
    std::int16_t next = kModeLeave;
    RequestGetLength(&s.shift, Msg(2574), 0, s.length, next);
    return next;
  }
  if (result == kRectificationDone && s.resolve) {
    DrawEntityHighlight(true, r, false, false);
    ShowInfoMessage(Msg(SolveImagePlane(slots, n, s.count, s.points) == kRectificationDone ? 2572 : 2571));
    return ShowPolygonStep(s);
  }
  ShowPlaneResult(result, 2572);
  return ShowPolygonStep(s);
}

std::int16_t PolygonStep(TImagePlaneState& s) {
  if (s.point.kind == kPointGiven) return PolygonPoint(s);
  switch (FunctionKeyOf(s.point.key)) {
    case 1:
      // Switching one option on switches the other off: with shiftAfter on, key 2 sets resolve and
      // clears shiftAfter. Both may be off.
      s.shiftAfter = !s.shiftAfter;
      if (s.shiftAfter) s.resolve = false;
      ShowInfoMessage(Msg(s.shiftAfter ? kShiftAfterOn : kShiftAfterOff));
      return ShowPolygonStep(s);
    case 2:
      s.resolve = !s.resolve;
      if (s.resolve) s.shiftAfter = false;
      ShowInfoMessage(Msg(s.resolve ? kResolveOn : kResolveOff));
      return ShowPolygonStep(s);
    case 20:
      RedrawSelectionHighlight(false, true);
      DeletePlaneLines();
      if (s.pickedEntity) DrawEntityHighlight(false, s.entity, false, true);
      return ShowPlaneMenu(s);
    default: return ShowPolygonStep(s);
  }
}

std::int16_t PlaneEnter(TImagePlaneState& s, std::uint16_t*) {
  s.shiftAfter = s.resolve = false;
  s.shift = 0;
  return ShowPlaneMenu(s);
}

std::int16_t PlaneStep(TImagePlaneState& s, std::uint16_t* mask) {
  switch (s.state) {
    case kPlaneMenu:
      if (s.point.kind != kPointKeyEnded) return ShowPlaneMenu(s);
      switch (FunctionKeyOf(s.point.key)) {
        case 1:
          // A new list starts with no photograph fixed and no points, so nothing from an earlier
          // plane is mixed in.
          s.slot = 0;
          s.count = 0;
          s.state = kPlaneList;
          return AskListPick(s.list, kWorldPointListMode);
        case 2: s.pickedEntity = false; return ShowPolygonStep(s);
        case 20:
          HideSlotMarkerBoxes(ImageSlots());
          RedrawSelectionHighlight(false, true);
          DeletePlaneLines();
          return kModeLeave;
        default: return ShowPlaneMenu(s);
      }
    case kPlaneList: return PlaneListed(s);
    case kPlanePick: return PlanePicked(s, mask);
    case kPolygon: return PolygonStep(s);
    case kShift:
      // The typed distance is added to the plane's d only if the input ended with key 13 and is
      // not practically zero. Otherwise the plane solved in PolygonPoint stays as it is, and in
      // both cases the polygon step follows.
      if (s.length.endKey == 13 && std::abs(s.shift) > 1e-6f) {
        if (TImageSlot* slot = ImageSlots().Slot(s.slot)) slot->imagePlane.d += s.shift;
        ShowInfoMessage(Msg(2572));
      }
      return ShowPolygonStep(s);
    default: return ShowPlaneMenu(s);
  }
}

}  // namespace orientation_modes_unit
}  // namespace

void RegisterOrientationModes() {
  using namespace orientation_modes_unit;
  // Both modes take a pointer to the caller's mask as their parameter, so the mask must live as
  // long as the mode runs.
  RegisterMode(kOrientationMode, DefineMode<TOrientationState, std::uint16_t*>(OrientationEnter, OrientationStep));
  RegisterMode(kImagePlaneMode, DefineMode<TImagePlaneState, std::uint16_t*>(PlaneEnter, PlaneStep));
}

}  // namespace kv
