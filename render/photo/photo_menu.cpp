/*
 * Drives the photograph menu with its frame and settings modes, and supplies the marker, prompt,
 * layer and formatting helpers that the other photograph modes call. Each mode stores a state,
 * starts a request or another mode, and continues in its step function when the answer is there.
 * The menu works on its own copy of the selected-slot mask, which is copied back to the shared
 * slot table when a mode that may change it returns. Markers, the frame and measured texts go to
 * one photo layer, found by name at each use; most menu keys need that layer, and the frame mode
 * creates it.
 */
#include "render/photo/photo_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/views/zoom_pan.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "render/images/image_menu.h"
#include "render/images/image_settings.h"
#include "render/photo/construction_entities.h"
#include "render/photo/element_mode.h"
#include "render/photo/orientation_modes.h"
#include "render/photo/photo_settings.h"
#include "render/photo/point_list_modes.h"
#include "render/photo/rectification.h"
#include "render/photo/slot_markers.h"
#include "shell/tool_windows/status_window_state.h"

namespace kv {
namespace {
namespace photo_menu_unit {

constexpr std::int16_t kTextPositionModeNumber = 253;
constexpr std::int16_t kPhotoPathSlot = 20;
constexpr int kNoSlotUsed = 2422;
constexpr int kNoSlotSelected = 2360;
constexpr int kReportStart = 2014;
constexpr int kReportNoStation = 2015;
constexpr int kReportFewPoints = 2016;
constexpr int kSetupFilter = 2142;
constexpr int kSetupReadTitle = 2076;
constexpr int kSetupWriteTitle = 2077;
constexpr int kSetupUnreadable = 2078;
constexpr int kSetupUnwritable = 2079;
// The image menu's labels of the same two files.
constexpr int kSetupReadLabel = 3993;
constexpr int kSetupWriteLabel = 3994;
constexpr int kMenuPrompt = 2006;
constexpr int kPlaceTextPrompt = 2427;
constexpr int kNoPointText = 2426;
constexpr int kSingleOn = 2581, kSingleOff = 2582, kSingleRefused = 2583;

// ---- Shared ------------------------------------------------------------------------------------

std::string Trimmed(std::string text) {
  // Only blanks are removed, at both ends: "  ab " becomes "ab". For a text of blanks alone the
  // first search finds nothing, the text is erased from position 0, and an empty string is
  // returned.
  const auto end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  const auto begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? std::string() : text.substr(begin);
}

int FunctionKey(std::int16_t key) { return FunctionKeyIndex(key); }
std::int16_t AskKey(TPointRequest& point) { return AskPhotoPoint(point); }

// ---- Mode 1084 ---------------------------------------------------------------------------------

enum : std::int16_t {
  // Each value names what was started last, so MenuStep knows whose answer it is reading. States
  // without a case there simply show the menu again.
  kMenu = 1,
  kFrame = 2,
  kList = 3,
  kOrientation = 4,
  kFile = 5,
  kElements = 6,
  kSettings = 7,
  kMeasure = 8,
  kMeasurePlane = 9,
  kPlaceText = 80,
};

// mask is the menu's working copy of the slot table's selectedMask. pointText holds the last
// measured point and stays empty until one has been measured. The requests are members because
// they are filled in after the function that started them has returned.
struct TPhotoMenuState {
  std::int16_t state;
  bool layerExists;
  std::uint16_t mask;
  std::uint8_t single;
  bool reading;
  TShortString pointText;
  TShortString name, fullName;
  TPointRequest point;
  TOpenFileRequest file;
  TPointListRequest list;
  TPhotoElementRequest element;
  TPickResult pick;
  TPointRequest position;
};

bool AnySlotUsed() {
  for (int n = 1; n <= kImageSlots; ++n)
    if (ImageSlots().Slot(n)->used) return true;
  return false;
}

std::int16_t ShowMenu(TPhotoMenuState& s) {
  s.state = kMenu;
  SetMenuNumber(752);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4081), true);
  SetKeyLabel(2, Msg(4000), true);
  SetKeyLabel(3, Msg(4001), true);
  // Without the photo layer these keys stay unlabelled, and MenuKey ignores them by the same test.
  if (s.layerExists) {
    SetKeyLabel(5, Msg(4002), true);
    SetKeyLabel(6, Msg(4077), true);
    SetKeyLabel(7, Msg(4078), true);
    SetKeyLabel(9, Msg(kSetupReadLabel), true);
    SetKeyLabel(10, Msg(kSetupWriteLabel), true);
  }
  SetKeyLabel(12, Msg(4164), true);
  ShowExitKey();
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskKey(s.point);
}

std::int16_t AskSetupFile(TPhotoMenuState& s, bool reading) {
  s.state = kFile;
  s.reading = reading;
  // Both names are emptied so that a path from an earlier dialog cannot be read as the new answer.
  // The request keeps pointers to them, so they have to be members of the state.
  s.name = TShortString();
  s.fullName = TShortString();
  s.file = TOpenFileRequest{};
  FileDialogKind() = reading ? kFileDialogKindOpen : kFileDialogKindSave;
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.name, kPhotoPathSlot, Msg(kSetupFilter), Msg(reading ? kSetupReadTitle : kSetupWriteTitle), 0, 0,
                  &s.fullName, 1, s.file, result);
  return result;
}

std::string SlotReport(int message, int n) {
  std::string text = MessageText(message);
  // Puts the slot number in place of the first '#'; a text without one is returned unchanged.
  const auto at = text.find('#');
  if (at != std::string::npos) text.replace(at, 1, std::to_string(n));
  return text;
}

// The set-up file read: markers for every used slot, a rectification for each, and the report of
// the slots that are ready; the selected slots become those.
void ReadSetup(TPhotoMenuState& s, const std::string& file) {
  TImageSlotTable& slots = ImageSlots();
  s.mask = 0;
  if (!ReadPhotoSetupFile(slots, file)) {
    ShowInfoMessage(Msg(kSetupUnreadable));
    return;
  }
  // From here the mask starts at zero and gains a bit for each solved slot: with slots 1 and 3
  // solved it is 2 + 8 = 10.
  ComputeRectificationScale(slots);
  std::string report = MessageText(Msg(kReportStart));
  bool first = true;
  for (int n = 1; n <= kImageSlots; ++n) {
    if (!slots.Slot(n)->used) continue;
    // Markers are drawn before the rectification is tried, so a slot that cannot be solved still
    // shows its points in the building.
    DrawSlotStationMarker(slots, n);
    DrawSlotReferenceMarkers(slots, n);
    const std::int16_t result = ComputeSlotRectification(slots, n);
    if (result == kRectificationDone) {
      report += (first ? "" : ", ") + std::to_string(n);
      first = false;
      s.mask = static_cast<std::uint16_t>(s.mask | (1u << n));
      continue;
    }
    s.mask = static_cast<std::uint16_t>(s.mask & ~(1u << n));
    if (result == kRectificationNoStation) {
      report = SlotReport(Msg(kReportNoStation), n);
      // A missing station ends the loop, so later slots get neither markers nor a bit. After the
      // other failures the loop goes on.
      break;
    }
    report = SlotReport(result == kRectificationFewPoints ? Msg(kReportFewPoints) : Msg(kRectificationDegenerateMessage), n);
  }
  ShowInfoText(report);
  // BuildPickPrompts and the measuring read the selection from the slot table, not from the menu's
  // copy, so it is stored there as well.
  slots.selectedMask = s.mask;
}

// Starts one measurement and is called again after each answer, so measuring goes on until a key
// or an invalid result ends it. With no slot selected it reports that and shows the menu.
std::int16_t AskMeasure(TPhotoMenuState& s) {
  TImageSlotTable& slots = ImageSlots();
  const int selected = CountSelectedImageSlots(slots);
  if (selected == 0) {
    ShowInfoMessage(Msg(kNoSlotSelected));
    return ShowMenu(s);
  }
  s.state = kMeasure;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4174), true);
  // One selected slot leaves no second photograph to pick on, so the single-photograph way is
  // forced. The flag stays set when more slots are selected later, until key 15 switches it.
  if (selected == 1) s.single = 1;
  SetToggleKeyLabel(15, Msg(4240), s.single != 0, true);
  if (s.single) SetKeyLabel(16, Msg(4235), true);
  ShowExitKey();
  SetMenuNumber(830);
  // The old result is discarded before the mask and prompts are filled in, since MeasureAnswer
  // decides by the kind found in it.
  s.pick = TPickResult{};
  s.pick.mask = slots.selectedMask;
  BuildPickPrompts(slots, kPickKindMeasure, 1, s.single != 0, s.pick.prompts);
  return RequestPhotoPick(s.pick, s.single != 0);
}

std::int16_t MeasureAnswer(TPhotoMenuState& s) {
  TImageSlotTable& slots = ImageSlots();
  // A computed but invalid point ends the measuring. A valid one is kept as text for key 1, shown
  // on the info line, and followed by the next measurement.
  if (s.pick.kind == kPickComputed) {
    if (!s.pick.valid) {
      HideSlotMarkerBoxes(slots);
      return ShowMenu(s);
    }
    s.pointText = TShortString(FormatWorldPoint(s.pick.world));
    ShowWorldPoint(s.pick.world);
    return AskMeasure(s);
  }
  if (s.pick.kind != kPickKey) return AskMeasure(s);
  switch (FunctionKey(s.pick.key)) {
    case 1:
      if (s.pointText.Empty()) {
        ShowInfoMessage(Msg(kNoPointText));
        return AskMeasure(s);
      }
      s.state = kPlaceText;
      ShowPromptMessage(Msg(kPlaceTextPrompt));
      s.position = TPointRequest{};
      // The text position mode gets its parameter through this shared pointer and not through
      // AimModeRequest. It points into the state, which still exists when the answer is written.
      ModeParameterPointer() = &s.position;
      return kTextPositionModeNumber;
    case 15:
      // Switching is refused with one slot selected, because AskMeasure would set the flag again
      // at once.
      if (CountSelectedImageSlots(slots) > 1) {
        s.single = s.single ? 0 : 1;
        ShowInfoMessage(Msg(s.single ? kSingleOn : kSingleOff));
      } else {
        ShowInfoMessage(Msg(kSingleRefused));
      }
      return AskMeasure(s);
    case 16: {
      // The mode may change s.mask; MenuStep copies it to the slot table before measuring goes on.
      s.state = kMeasurePlane;
      std::int16_t result = kModeLeave;
      RequestReferencePointMode(s.mask, result);
      return result;
    }
    default: HideSlotMarkerBoxes(slots); return ShowMenu(s);
  }
}

std::int16_t MenuKey(TPhotoMenuState& s) {
  TImageSlotTable& slots = ImageSlots();
  // Boxes left over from measuring are hidden before any key is handled, so no other action starts
  // with them on the screen.
  HideSlotMarkerBoxes(slots);
  if (s.point.kind != kPointKeyEnded) return ShowMenu(s);
  const int key = FunctionKey(s.point.key);
  std::int16_t result = kModeLeave;
  switch (key) {
    case 1: s.state = kFrame; return kPhotoFrameMode;
    case 2:
    case 3:
      s.state = kList;
      // The list is opened for viewing or editing, without the pick flag that the orientation mode
      // sets, so no result is read when it returns.
      s.list = TPointListRequest{};
      AimModeRequest(s.list, key == 2 ? kStationListMode : kWorldPointListMode, result);
      return result;
    case 5:
      if (!s.layerExists) break;
      // Orientation needs at least one slot in use; otherwise the reason is shown and the menu
      // stays.
      if (!AnySlotUsed()) {
        ShowInfoMessage(Msg(kNoSlotUsed));
        break;
      }
      s.state = kOrientation;
      AimModeRequest(s.mask, kOrientationMode, result);
      return result;
    case 6:
      if (!s.layerExists) break;
      return AskMeasure(s);
    case 7:
      if (!s.layerExists) break;
      if (CountSelectedImageSlots(slots) == 0) {
        ShowInfoMessage(Msg(kNoSlotSelected));
        break;
      }
      s.state = kElements;
      // The element mode works on copies of the flag and the mask. Only the flag is taken back
      // when it ends.
      s.element.single = s.single;
      s.element.mask = s.mask;
      AimModeRequest(s.element, kPhotoElementMode, result);
      return result;
    case 9:
    case 10:
      if (!s.layerExists) break;
      return AskSetupFile(s, key == 9);
    case 12: s.state = kSettings; return kPhotoSettingsMode;
    case 20: return kModeLeave;
    default: break;
  }
  return ShowMenu(s);
}

// The layer, the mask and the flag are taken afresh at each start; single-photograph measuring is
// off at first.
std::int16_t MenuEnter(TPhotoMenuState& s) {
  TEntityAddress layer;
  s.layerExists = FindPhotoLayer(layer);
  s.mask = ImageSlots().selectedMask;
  s.single = 0;
  return ShowMenu(s);
}

std::int16_t MenuStep(TPhotoMenuState& s) {
  TImageSlotTable& slots = ImageSlots();
  switch (s.state) {
    case kMenu: return MenuKey(s);
    case kFrame: {
      TEntityAddress layer;
      // The frame mode may just have created the photo layer, so it is looked up again; otherwise
      // the keys that depend on it would stay locked.
      s.layerExists = FindPhotoLayer(layer);
      return ShowMenu(s);
    }
    // Orientation changes the bits in s.mask through a pointer, and this copy makes the new
    // selection valid for all other users of the slot table.
    case kOrientation: slots.selectedMask = s.mask; return ShowMenu(s);
    case kElements:
      s.single = s.element.single;
      return ShowMenu(s);
    case kFile:
      // A cancelled dialog or an empty path does nothing, and the menu returns.
      if (s.file.status == 0 && !s.fullName.Empty()) {
        const std::string file(s.fullName.View());
        if (s.reading) {
          ReadSetup(s, file);
        } else if (!WritePhotoSetupFile(slots, file)) {
          ShowInfoMessage(Msg(kSetupUnwritable));
        }
      }
      return ShowMenu(s);
    case kMeasure: return MeasureAnswer(s);
    case kMeasurePlane: slots.selectedMask = s.mask; return AskMeasure(s);
    case kPlaceText:
      if (s.position.kind == kPointGiven) {
        const TVec3 at = MakeVec(s.position.point[0], s.position.point[1], s.position.point[2]);
        // AddConstructionText is given no layer, so OnPhotoLayer makes the photo layer current
        // around the call.
        OnPhotoLayer([&] { AddConstructionText(s.pointText.View(), at); });
      }
      return AskMeasure(s);
    default: return ShowMenu(s);
  }
}

// ---- Mode 3000 ---------------------------------------------------------------------------------

enum : std::int16_t { kFrameMenu = 1, kFrameLength = 2 };

// kind is the key chosen: 1 for a frame given by width and height, 2 for one given by two corners.
// typed holds x and y of the first corner, then x and y of the opposite one.
struct TPhotoFrameState {
  std::int16_t state;
  std::int16_t kind;
  std::int16_t input;  // the length asked: 0 width, 1 height; 0..3 the typed coordinates
  float width, height;
  float typed[4];
  float value;
  TPointRequest point;
  TLengthRequest length;
};

std::int16_t ShowFrameMenu(TPhotoFrameState& s) {
  s.state = kFrameMenu;
  SetMenuNumber(1078);
  ClearKeyMenu();
  SetKeyLabel(1, Msg(4110), true);
  SetKeyLabel(2, Msg(4111), true);
  ShowExitKey();
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskKey(s.point);
}

// Asks for the value numbered by s.input. The caller keeps it below 2 for kind 1 and below 4 for
// kind 2, the lengths of the two prompt tables.
std::int16_t AskFrameLength(TPhotoFrameState& s) {
  static constexpr int kSizePrompts[2] = {2182, 2183};
  static constexpr int kCornerPrompts[4] = {2185, 2186, 2187, 2188};
  s.state = kFrameLength;
  s.value = 0;
  s.length = TLengthRequest{};
  const int prompt = s.kind == 1 ? kSizePrompts[s.input] : kCornerPrompts[s.input];
  std::int16_t result = kModeLeave;
  RequestGetLength(&s.value, Msg(prompt), 1, s.length, result);
  return result;
}

// The view fitted to a frame of the size: its longer side fills the drawing window to a tenth.
void FitViewToFrame(float width, float height) {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DeviceGetActiveRect(x1, y1, x2, y2);
  const double c = ZoomScaleCorrection() * 0.4725;
  const double w = std::abs(x2 - x1) * c, h = std::abs(y2 - y1) * c;
  // A window without area would give a zero scale and a division by it further down, so the view
  // is left alone. The frame's own sides must be above zero, which PlaceFrame checks.
  if (w <= 0 || h <= 0) return;
  // r is the largest scale at which the whole frame fits. For w = 200, h = 100 and a frame of 50
  // by 50 it is min(2, 4) = 2, l is max(50, 100) = 100, and zoom becomes 200 * 9.5 / 10 / 100 =
  // 1.9, a little below r to leave a margin.
  const double r = std::min(h / height, w / width);
  const double l = std::max(h / r, w / r);
  const double zoom = w * (10 - 0.5) / 10 / l;
  if (zoom > 0) SetScaleSetDivisor(static_cast<float>(c / zoom));
  UseScaleSet1();
  UpdateScaleStatus();
}

bool MakePhotoLayer(TEntityAddress& address) {
  TLayerRecord layer;
  const int made = CreateLayer(layer);
  if (made != kCreateLayerOk) {
    // Only the layer limit is explained to the user, with the number allowed; other failures just
    // return false.
    if (made == kCreateLayerLimit)
      ShowInfoText(MessageText(Msg(653)) + std::to_string(GetMaxLayerCount()) + MessageText(Msg(6276)));
    return false;
  }
  // The new layer takes over the properties of the current one. The name is entered after that,
  // padded with blanks and cut to the size of the field, and the record is written last.
  CopyLayerProperties(layer, DrawingSettings().CurrentLayer());
  const std::string name = PhotoLayerName();
  std::fill(std::begin(layer.name), std::end(layer.name), ' ');
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), sizeof(layer.name)), layer.name);
  WriteLayer(layer);
  address = layer.addr;
  return true;
}

void DrawFrame(const TPhotoFrameState& s, TEntityAddress layer) {
  TVec3 corners[4];
  PhotoFrameCorners(s.kind, s.width, s.height, s.typed, corners);
  TEntityStyle style = CurrentEntityStyle();
  style.color = ImageTables().settings.colours[kOutlineColour];
  for (int k = 0; k < 4; ++k) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = corners[k];
    r.pt2 = corners[(k + 1) % 4];
    // The first line that cannot be stored stops the drawing. Lines stored before it remain, and
    // the layer group is closed in either case.
    if (!AddEntity(r, style, layer)) {
      ReportEntityNotStored();
      break;
    }
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    AddToSelectionSet(kPhotoMarkerSet, r);
  }
  CloseLayerGroup(layer);
}

void PlaceFrame(const TPhotoFrameState& s) {
  TEntityAddress layer;
  if (FindPhotoLayer(layer)) {
    // On an existing layer the old construction lines are deleted, whatever selection set they
    // belong to, before the new frame is drawn. If there is no layer and none can be made, neither
    // the view nor the drawing changes.
    DeleteConstructionLines(layer, kAnySelectionSet);
  } else if (!MakePhotoLayer(layer)) {
    return;
  }
  ZoomToScaleIndex(9);
  // Two typed corners with the same x or y give a side of zero. Fitting would divide by it and is
  // skipped, but the lines are still drawn.
  if (s.width > 0 && s.height > 0) {
    FitViewToFrame(s.width, s.height);
    // The picture scale set keeps the window's old centre and size, where the frame need not lie:
    // the window is then fitted to the frame, which fills it to a twentieth on each side.
    TVec3 corners[4];
    PhotoFrameCorners(s.kind, s.width, s.height, s.typed, corners);
    // Corners 0 and 2 are opposite for both kinds of frame, so their mean is the centre.
    const float cx = (corners[0].x + corners[2].x) / 2, cy = (corners[0].y + corners[2].y) / 2;
    // Half the side is enlarged by 10 / 9.5: a frame 190 wide gives 95 * 10 / 9.5 = 100, a box 200
    // wide. The absolute value is needed because the corners may be typed in any order.
    const float hx = std::abs(corners[2].x - corners[0].x) / 2 * 10 / 9.5f;
    const float hy = std::abs(corners[2].y - corners[0].y) / 2 * 10 / 9.5f;
    ZoomToBox(MakeVec(cx - hx, cy - hy, 0), MakeVec(cx + hx, cy + hy, 0), false);
  }
  DrawFrame(s, layer);
}

std::int16_t FrameEnter(TPhotoFrameState& s) { return ShowFrameMenu(s); }

std::int16_t FrameStep(TPhotoFrameState& s) {
  if (s.state == kFrameMenu) {
    if (s.point.kind != kPointKeyEnded) return ShowFrameMenu(s);
    const int key = FunctionKey(s.point.key);
    if (key == 20) return kModeLeave;
    if (key != 1 && key != 2) return ShowFrameMenu(s);
    // The key doubles as the kind of frame. The index and the size start at zero, so values from
    // an earlier frame are not reused.
    s.kind = static_cast<std::int16_t>(key);
    s.input = 0;
    s.width = s.height = 0;
    return AskFrameLength(s);
  }
  // Any ending other than key 13 leaves the whole mode, and the values typed so far are dropped
  // without drawing.
  if (s.length.endKey != 13) return kModeLeave;
  if (s.kind == 1) {
    // A width or height must be above zero. s.input is not advanced, so the same value is asked
    // for again.
    if (s.value <= 0) {
      ShowInfoMessage(Msg(121));
      return AskFrameLength(s);
    }
    (s.input == 0 ? s.width : s.height) = s.value;
    if (++s.input < 2) return AskFrameLength(s);
  } else {
    // Coordinates may be negative or zero. Typed as 10, 20, -30, 50 they give a width of |-30 -
    // 10| = 40 and a height of |50 - 20| = 30.
    s.typed[s.input] = s.value;
    if (++s.input < 4) return AskFrameLength(s);
    s.width = std::abs(s.typed[2] - s.typed[0]);
    s.height = std::abs(s.typed[3] - s.typed[1]);
  }
  PlaceFrame(s);
  return ShowFrameMenu(s);
}

// ---- Mode 3001 ---------------------------------------------------------------------------------

enum : std::int16_t { kSettingsMenu = 1, kSettingsColour = 2, kSettingsFile = 3 };

// colour is a working copy for the colour input and colourIndex tells which setting it belongs to.
// dialogName is the name proposed in the file dialog, and name and fullName receive the answer.
struct TPhotoSettingsState {
  std::int16_t state;
  std::int16_t colour;
  std::int16_t colourIndex;
  bool reading;
  TShortString dialogName, name, fullName;
  TPointRequest point;
  TColourRequest colourRequest;
  TOpenFileRequest file;
};

std::int16_t ShowSettingsMenu(TPhotoSettingsState& s) {
  s.state = kSettingsMenu;
  SetMenuNumber(917);
  ClearKeyMenu();
  for (int k = 0; k < 4; ++k) SetKeyLabel(k + 1, Msg(4124 + k), true);
  SetKeyLabel(6, Msg(4128), true);
  SetKeyLabel(7, Msg(4129), true);
  // Pane k is bit k of the mask and key 11 + k. Keys 16 to 18 show one rounding value each, so at
  // most one of them appears switched on.
  const std::uint16_t panes = PhotoPaneMask();
  for (int k = 0; k < 4; ++k) SetToggleKeyLabel(11 + k, Msg(4145 + k), (panes & (1u << k)) != 0, true);
  SetToggleKeyLabel(16, Msg(4175), PhotoRounding() == 0, true);
  SetToggleKeyLabel(17, Msg(4176), PhotoRounding() == 1, true);
  SetToggleKeyLabel(18, Msg(4177), PhotoRounding() == 2, true);
  SetToggleKeyLabel(19, Msg(4278), PhotoUnitsInFiles(), true);
  ShowExitKey();
  ShowPromptMessage(Msg(kMenuPrompt));
  return AskKey(s.point);
}

std::int16_t AskSettingsFile(TPhotoSettingsState& s, bool reading) {
  s.state = kSettingsFile;
  s.reading = reading;
  // The dialog starts with the name of the settings in use, while the full path is emptied so that
  // only a new answer can fill it.
  s.name = s.dialogName;
  s.fullName = TShortString();
  s.file = TOpenFileRequest{};
  FileDialogKind() = reading ? kFileDialogKindOpen : kFileDialogKindSave;
  std::int16_t result = kModeLeave;
  RequestOpenFile(&s.name, kPhotoPathSlot, Msg(2340), Msg(reading ? 2342 : 2343), 0, 0, &s.fullName, 1, s.file,
                  result);
  return result;
}

void SettingsFileChosen(TPhotoSettingsState& s) {
  if (s.file.status != 0 || s.fullName.Empty()) return;
  TImageSettings& settings = ImageTables().settings;
  const std::string file(s.fullName.View());
  const std::string stem(s.name.View());
  if (s.reading) {
    // Reading goes into a copy, so a file that cannot be read leaves the settings in use as they
    // were.
    TImageSettings read = settings;
    if (!ReadWriteImageSettings(true, file, read)) {
      ShowInfoMessage(Msg(2344));
      return;
    }
    // The settings take the name chosen in the dialog, cut to kImageSettingsNameMax characters,
    // and not a name found in the file.
    read.name = stem.substr(0, kImageSettingsNameMax);
    settings = read;
    s.dialogName = TShortString(settings.name);
    return;
  }
  // The file is written from a copy carrying the new name. The settings in use take that name only
  // after writing has succeeded.
  TImageSettings written = settings;
  written.name = stem.substr(0, kImageSettingsNameMax);
  if (!ReadWriteImageSettings(false, file, written)) {
    ShowInfoMessage(Msg(2345));
    return;
  }
  settings.name = written.name;
  s.dialogName = TShortString(settings.name);
}

std::int16_t SettingsEnter(TPhotoSettingsState& s) {
  TImageSettings& settings = ImageTables().settings;
  // Settings that are already valid are kept. Otherwise they are read from the file belonging to
  // their name or, with no name, set to the defaults.
  if (!settings.valid) {
    if (!settings.name.empty()) {
      ReadWriteImageSettings(true, ImageSettingsFileName(settings.name), settings);
    } else {
      DefaultImageSettings();
    }
  }
  s.dialogName = TShortString(settings.name);
  return ShowSettingsMenu(s);
}

std::int16_t SettingsStep(TPhotoSettingsState& s) {
  TImageSettings& settings = ImageTables().settings;
  if (s.state == kSettingsColour) {
    // s.colour was filled with the current colour before the request, so an input that leaves it
    // alone writes the same value back.
    settings.colours[std::size_t(s.colourIndex)] = s.colour;
    return ShowSettingsMenu(s);
  }
  if (s.state == kSettingsFile) {
    SettingsFileChosen(s);
    return ShowSettingsMenu(s);
  }
  if (s.point.kind != kPointKeyEnded) return ShowSettingsMenu(s);
  const int key = FunctionKey(s.point.key);
  if (key >= 1 && key <= 4) {
    s.state = kSettingsColour;
    s.colourIndex = static_cast<std::int16_t>(key - 1);
    s.colour = settings.colours[std::size_t(key - 1)];
    s.colourRequest = TColourRequest{};
    std::int16_t result = kModeLeave;
    RequestGetColour(&s.colour, Msg(670), s.colourRequest, result);
    return result;
  }
  if (key == 6 || key == 7) return AskSettingsFile(s, key == 6);
  if (key >= 11 && key <= 14) {
    // The exclusive or flips one pane and leaves the others: key 13 gives bit 2, the value 4.
    SetPhotoPaneMask(static_cast<std::uint16_t>(PhotoPaneMask() ^ (1u << (key - 11))));
  } else if (key >= 16 && key <= 18) {
    // Keys 16, 17 and 18 set the rounding values 0, 1 and 2.
    SetPhotoRounding(static_cast<std::int16_t>(key - 16));
  } else if (key == 19) {
    SetPhotoUnitsInFiles(!PhotoUnitsInFiles());
    ShowInfoMessage(Msg(PhotoUnitsInFiles() ? 2793 : 2794));
  } else if (key == 20) {
    return kModeLeave;
  }
  return ShowSettingsMenu(s);
}

// ---- Prompts -----------------------------------------------------------------------------------

int ElementMessage(int kind, int point) {
  // Kinds with one text for the first point and one for all later points use this flag; a point
  // number of 0 counts as the first.
  const bool first = point <= 1;
  switch (kind) {
    case kPickKindPoint: return 2189;
    case kPickKindPolyline: return first ? 2201 : 2202;
    case kPickKindLine: return first ? 2196 : 2197;
    // Three consecutive messages serve points 1 to 3, and the clamp keeps other numbers inside
    // them: point 2 gives 2199, point 7 gives 2200.
    case kPickKindArc: return 2198 + std::clamp(point, 1, 3) - 1;
    case kPickKindCircle: return 2203 + std::clamp(point, 1, 3) - 1;
    case kPickKindOutline: return first ? 2335 : 2336;
    case kPickKindText: return 2385 + std::clamp(point, 1, 3) - 1;
    case kPickKindSlabHeight: return 2333;
    default: return 2421;
  }
}

}  // namespace photo_menu_unit
}  // namespace

std::string PhotoLayerName() {
  using namespace photo_menu_unit;
  // The name comes from the message texts and is cut to eight characters, both when the layer is
  // created and when it is searched for, so the two agree.
  return Trimmed(MessageText(Msg(kPhotoLayerNameMessage))).substr(0, 8);
}

bool FindPhotoLayer(TEntityAddress& layer) {
  using namespace photo_menu_unit;
  const std::string name = PhotoLayerName();
  // An empty name counts as no layer and is not searched for.
  return !name.empty() && FindLayerByName(name, layer);
}

// Call it while the slot still holds the old station, since that position identifies the marker. A
// marker whose point another slot also uses is left in place, and an unknown slot, an unset
// station or a missing layer ends the call quietly.
void EraseSlotStationMarker(const TImageSlotTable& slots, int n) {
  using namespace photo_menu_unit;
  const TImageSlot* slot = slots.Slot(n);
  TEntityAddress layer;
  if (!slot || !slot->stationSet || !FindPhotoLayer(layer)) return;
  if (!WorldPointInOtherSlots(slots, slot->station, n))
    DeleteConstructionPointsAt(slot->station, layer, kPhotoMarkerSet);
}

// Deletes the building markers only; the references stay in the slot, so a caller that clears them
// must do so afterwards. Points shared with another slot keep their marker.
void EraseSlotReferenceMarkers(const TImageSlotTable& slots, int n) {
  using namespace photo_menu_unit;
  const TImageSlot* slot = slots.Slot(n);
  TEntityAddress layer;
  if (!slot || !FindPhotoLayer(layer)) return;
  for (int k = 0; k < slot->referenceCount; ++k) {
    const TVec3& world = slot->references[std::size_t(k)].world;
    if (!WorldPointInOtherSlots(slots, world, n)) DeleteConstructionPointsAt(world, layer, kPhotoMarkerSet);
  }
}

void DrawSlotStationMarker(const TImageSlotTable& slots, int n) {
  using namespace photo_menu_unit;
  const TImageSlot* slot = slots.Slot(n);
  TEntityAddress layer;
  if (!slot || !slot->stationSet || !FindPhotoLayer(layer)) return;
  // A position gets one marker. If any marker of the set already stands there, even one drawn for
  // a reference point, it is kept with its colour.
  if (!ConstructionPointExistsAt(slot->station, layer, kPhotoMarkerSet))
    AddConstructionPoint(slot->station, layer, ImageTables().settings.colours[kStationColour], kPhotoMarkerSet);
}

void DrawSlotReferenceMarkers(const TImageSlotTable& slots, int n) {
  using namespace photo_menu_unit;
  const TImageSlot* slot = slots.Slot(n);
  TEntityAddress layer;
  if (!slot || !FindPhotoLayer(layer)) return;
  for (int k = 0; k < slot->referenceCount; ++k) {
    const TVec3& world = slot->references[std::size_t(k)].world;
    // Testing each point lets the function run for one slot after another, as ReadSetup does,
    // without doubling the points the slots share.
    if (!ConstructionPointExistsAt(world, layer, kPhotoMarkerSet))
      AddConstructionPoint(world, layer, ImageTables().settings.colours[kReferenceColour], kPhotoMarkerSet);
  }
}

// Fills one prompt for each slot that is both used and selected, in rising slot order, and returns
// their number. Prompt k belongs to the k-th such slot and not to slot k; with none selected the
// prompts are empty and the result is 0.
int BuildPickPrompts(const TImageSlotTable& slots, int kind, int point, bool single, TPickPrompts& prompts) {
  using namespace photo_menu_unit;
  prompts = TPickPrompts{};
  int selected[kImageSlots] = {};
  int count = 0;
  for (int n = 1; n <= kImageSlots; ++n)
    if (slots.Slot(n)->used && (slots.selectedMask & (1u << n)) != 0) selected[count++] = n;
  for (int k = 0; k < count; ++k) {
    std::string text = MessageText(ElementMessage(kind, point));
    if (!single) {
      // With several photographs the text also depends on the place in the sequence. For three
      // slots the additions are 2190, then 2191 and 2332, then 2192 and 2332. A lone slot counts
      // as the first.
      text += MessageText(k == 0 ? 2190 : (k == count - 1 ? 2192 : 2191));
      if (k > 0) text += MessageText(2332);
    }
    // From the fourth point of a polyline or outline on, the first prompt gets one more text; the
    // prompts for the other photographs do not.
    if (k == 0 && point >= 4 && (kind == kPickKindPolyline || kind == kPickKindOutline)) text += MessageText(2331);
    SetPickPrompt(prompts, k, text);
  }
  return count;
}

std::string FormatWorldPoint(const TVec3& p) {
  using namespace photo_menu_unit;
  std::string out;
  const float values[3] = {p.x, p.y, p.z};
  for (int k = 0; k < 3; ++k) {
    out += MessageText(Msg(2207 + k));
    TShortString length;
    // The length is formatted without its sign and the minus is put in front afterwards, so it
    // stands directly before the digits once the padding is trimmed: -2.5 becomes the label, "-"
    // and the text for 2.5.
    FormatCurrentLength(length, std::abs(values[k]));
    if (values[k] < 0) out += "-";
    out += Trimmed(std::string(length.View()));
  }
  return out;
}

// Runs make exactly once, with the photo layer current if it exists and on the current layer
// otherwise. The earlier current layer is restored afterwards, so make should not rely on changing
// it.
void OnPhotoLayer(const std::function<void()>& make) {
  using namespace photo_menu_unit;
  TEntityAddress layer;
  if (!FindPhotoLayer(layer)) {
    make();
    return;
  }
  const TEntityAddress before = DrawingSettings().CurrentLayer();
  DrawingSettings().SetCurrentLayer(layer);
  make();
  DrawingSettings().SetCurrentLayer(before);
}

void ShowWorldPoint(const TVec3& p) { ShowInfoText(FormatWorldPoint(p)); }

// Gives the corners at z = 0, going round the frame, so neighbours in the array share a side and 0
// and 2 are opposite; DrawFrame and PlaceFrame rely on both. Kind 1 is centred on the origin: 40
// by 30 runs from -20, -15 to 20, 15. Any other kind uses the typed coordinates and ignores width
// and height.
void PhotoFrameCorners(int kind, float width, float height, const float (&typed)[4], TVec3 (&corners)[4]) {
  using namespace photo_menu_unit;
  if (kind == 1) {
    const float w = width / 2, h = height / 2;
    corners[0] = MakeVec(-w, -h, 0);
    corners[1] = MakeVec(w, -h, 0);
    corners[2] = MakeVec(w, h, 0);
    corners[3] = MakeVec(-w, h, 0);
    return;
  }
  corners[0] = MakeVec(typed[0], typed[1], 0);
  corners[1] = MakeVec(typed[2], typed[1], 0);
  corners[2] = MakeVec(typed[2], typed[3], 0);
  corners[3] = MakeVec(typed[0], typed[3], 0);
}

void RegisterPhotoMenuModes() {
  using namespace photo_menu_unit;
  // These three modes take no parameter. What they share passes through the slot table, the image
  // settings and the photo layer.
  RegisterMode(kPhotoMenuMode, DefineMode<TPhotoMenuState, void>(MenuEnter, MenuStep));
  RegisterMode(kPhotoFrameMode, DefineMode<TPhotoFrameState, void>(FrameEnter, FrameStep));
  RegisterMode(kPhotoSettingsMode, DefineMode<TPhotoSettingsState, void>(SettingsEnter, SettingsStep));
}

}  // namespace kv
