/*
 * Runs the interactive command that makes rooms from traced or typed outlines, labels and changes
 * them, edits their holes, and computes room volumes and roof slab sections. It is a state
 * machine: Enter saves the surroundings and Step handles the input that has just ended, and both
 * finish in Ask, which shows the menu of the state reached and starts the next input. What must
 * last between inputs lives in TRoomsState, apart from the one static cursor echo. Leave has to
 * run at the end, because it restores the component linking and kind, stores the settings and
 * frees a leftover typed outline.
 */
#include "building/rooms/rooms_mode.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "annotation/fields/computed_fields.h"
#include "annotation/fields/text_slots.h"
#include "annotation/styles/text_style_openers.h"
#include "building/rooms/room_label_settings.h"
#include "building/rooms/room_labels.h"
#include "building/rooms/roof_slab_sections.h"
#include "commands2d/holes/polyline_holes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/calculator.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/records/path_chains.h"
#include "database/regions/room_volumes.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/highlight.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"
#include "walls/outline/outline_trace.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace rooms_mode {

constexpr std::int16_t kTitle = Msg(2907);
constexpr std::int16_t kRelabelTitle = Msg(3128);
constexpr std::int16_t kChangeLabel = Msg(3137);
constexpr std::int16_t kAddHolesLabel = Msg(5891);
constexpr std::int16_t kRemoveHoleLabel = Msg(5892);
constexpr std::int16_t kVolumeTitle = Msg(5983);
constexpr std::int16_t kSectionsTitle = Msg(6069);
constexpr std::int16_t kInfoOnMessage = Msg(2215);
constexpr std::int16_t kInfoOffMessage = Msg(2216);
constexpr std::int16_t kRoomKindMessage = Msg(2796);
constexpr std::int16_t kElementKindMessage = Msg(6065);
constexpr std::int16_t kBadTemplateMessage = Msg(2166);
constexpr std::int16_t kComponentMode = 592;
constexpr std::int16_t kPointSequenceMode = 18;
// The selection set with the room whose holes are being edited. Adding holes requires that it
// holds that room alone, so it is cleared before a room goes in and again on the way out.
constexpr int kRoomSet = 9;
constexpr std::uint8_t kOn = kLabelFlagOn;
// 1000 / 0.79375, about 1259.84 drawing units; Enter uses it for the default cut heights.
constexpr float kMetre = static_cast<float>(1000.0 / 0.79375);

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

// The order carries meaning: Step tells the offset inputs (21, 22) from the cut height inputs (31,
// 32) by comparing with kSections (30). A value without a case of its own in Ask, kLeave among
// them, ends the command.
enum TState : std::int16_t {
  kLeave = 0,
  kMain = 1,
  kLabel = 2,
  kTyped = 3,
  kRelabel = 4,
  kSpacing = 7,
  kChange = 8,
  kSecondPoint = 9,
  kAreaTemplate = 11,
  kPerimeterTemplate = 12,
  kPickHoleRoom = 13,
  kAddHoles = 14,
  kRemoveHole = 15,
  kUpdate = 16,
  kVolume = 20,
  kTopOffset = 21,
  kBaseOffset = 22,
  kSections = 30,
  kCutLowHeight = 31,
  kCutHighHeight = 32,
  kComponent = 33,
  kZone = 50,
  kDirection = 76,
};

struct TRoomsState {
  std::int16_t state;
  // Where to go once the label is placed or the zone is chosen. LabelBack also reads it to find
  // out whether the room was made by this placement (kMain, kTyped) or existed before (kRelabel,
  // kChange).
  std::int16_t returnState;
  std::uint8_t savedComponentInfo;
  TVec3 point;
  TEntityAddress outline;
  TEntityFilter filter;
  TShortString lines[kLabelLines];
  std::uint8_t closedFlag;
  std::uint8_t restart;
  TShortString editBuffer;
  TShortString savedComponentKind;
  RoomLabelSettings settings;
  // Vertices of a typed outline, owned by the state until AddEntity hands them to a room. A
  // non-nil head means that they still have to be freed.
  TEntityAddress pathHead, pathTail;
  TEntityRecord picked;
  std::int16_t holeCount;
  // 0 adds holes, 1 removes one. It survives the return to the main menu, so the next room picked
  // opens with the same choice.
  std::int16_t holeMethod;
  float perimeter, area;
  float labelAngle;
  // The field format switch on entry or just before its latest flip; UpdateSelected repaints the
  // drawing when the switch differs from it.
  std::uint8_t savedFormatFlag;
  // The volume and section menus.
  std::uint8_t withRoof, topOffsetOn, baseOffsetOn, clearTarget, noRoofSlabs;
  float topOffset, baseOffset;
  float volumeArea, volume;
  std::uint8_t cutLowOn, cutHighOn;
  float cutLow, cutHigh;
  std::int16_t cutMask, cutCount;
  // The requests of the inputs the command starts.
  TPointRequest pointRequest;
  // The requests belong to the state and not to a function's locals because an input fills them
  // after Ask has returned, and Step reads the result from here.
  TLengthRequest lengthRequest;
  TStringRequest stringRequest;
  TSelectionMessageRequest selection;
  TSelectionPolygon polygon;
  TEntityFilter selectFilter;
  TZoneLayerRequest zone;
  TPointSequenceRequest sequence;
  std::int16_t componentBlock;
};
// Rejects a member with a destructor to run, such as std::string or std::vector. What the state
// owns is therefore released by hand, as Leave does with the typed vertices.
static_assert(std::is_trivially_destructible_v<TRoomsState>);

// ---- The echo of the label box and of the moved room ------------------------------------------

class TRoomEcho final : public TEchoObject {
 public:
  TVec3 box[4]{};     // relative to the cursor
  // False draws the box at the cursor; true draws the outline of `room`, shifted by the cursor's
  // distance from `from`. Whoever installs the echo sets it, since the object is shared by both
  // uses.
  bool moving = false;
  TEntityAddress room;
  TVec3 from{};

  void DrawEcho(const TVec3& point, bool) override {
    if (!moving) {
      TVec3 at[4];
      for (int i = 0; i < 4; ++i) at[i] = TVec3{point.x + box[i].x, point.y + box[i].y, point.z};
      DrawEchoPolygon(CurrentStyleColour(), at, 4, true);
      return;
    }
    TEntityRecord r;
    // The room is read at each draw, so the echo holds no copy that could grow stale; if the
    // record can't be read, nothing is drawn.
    if (!ReadEntity(r, room)) return;
    std::vector<TVec3> at;
    // The walk ends when the callback returns false, which happens once 4096 vertices are
    // collected; a longer outline is echoed with those vertices alone.
    WalkPath(RecordStoreOf(r), r.firstVertex, [&](const TPathCursor& c) {
      at.push_back(TVec3{c.pnt.x + point.x - from.x, c.pnt.y + point.y - from.y, c.pnt.z});
      return at.size() < 4096;
    });
    if (!at.empty()) DrawEchoPolygon(CurrentStyleColour(), at.data(), static_cast<int>(at.size()), r.pclos);
  }
};

// One static object, because the echo is registered by its address and has to stay valid between
// inputs.
TRoomEcho& Echo() {
  static TRoomEcho echo;
  return echo;
}

// Turns the corners about the label point by the label's angle, so that the echo only has to add
// the cursor position. At 90 degrees the corner (100, 0) becomes (0, 100).
void StartBoxEcho(const TVec3 (&box)[4], float angle) {
  TRoomEcho& e = Echo();
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 4; ++i) e.box[i] = TVec3{box[i].x * c - box[i].y * s, box[i].x * s + box[i].y * c, 0};
  e.moving = false;
  SetEchoObject(&e);
}

void StopEcho() { ReleaseEchoObject(&Echo()); }

// ---- Small helpers ----------------------------------------------------------------------------

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

bool Flag(std::uint8_t f) { return f != 0; }

// In these unit systems Enter switches the field format off, and the relabel menu neither shows
// nor accepts F4.
bool FeetAndInches() {
  const std::int16_t system = DrawingSettings().LengthUnitSystem();
  return system == 0 || system == 1 || system == 4;
}

// "<what>[<2800>]<2801>" on the info line.
void ShowToggle(std::int16_t what, bool on) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, what);
  if (!on) AppendMessageText(text, kShortStringMax, Msg(2800));
  AppendMessageText(text, kShortStringMax, Msg(2801));
  ShowInfoText(text.View());
}

// Any non-zero value counts as on and becomes 0; from 0 the flag becomes kOn and not 1, which is
// the form the settings store.
void FlipLabelFlag(std::uint8_t& flag, std::int16_t what) {
  flag = flag ? 0 : kOn;
  ShowToggle(what, flag != 0);
}

// The nearest polyline of the current layer.
bool PickPolyline(const TVec3& p, TEntityRecord& found) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, DrawingSettings().CurrentLayer());
  FilterAllowType(filter, static_cast<int>(TEntityType::polyline));
  // `found` is written on success alone, so a miss leaves the caller's record as it was.
  TEntityRecord r;
  if (!PickNearestEntity(r, p, filter, false) || r.type != TEntityType::polyline) return false;
  found = r;
  return true;
}

// Both results start at zero because the outcome of the two measurements is not checked.
void MeasureRoom(const TEntityRecord& room, float& area, float& perimeter) {
  area = 0;
  perimeter = 0;
  PolylineArea(room, area, true);
  PolylineLength(room, perimeter, true);
}

// The filter over the zone's construction layer, the zone's room layer made current after. False
// when either cannot be activated.
bool PrepareZoneLayers(TEntityFilter& filter) {
  if (!ActivateCurrentZoneLayer(LayerKindCON())) return false;
  InitEntityFilter(filter);
  // The filter takes its layer from the current one, so it must be set up while the construction
  // layer is current. Activating the room layer first would make the trace look for walls among
  // the rooms.
  SetFilterLayer(filter, DrawingSettings().CurrentLayer());
  return ActivateCurrentZoneLayer(LayerKindROM());
}

// The component link texts of a new room: its name line and component line.
void LinkTexts(TRoomsState& s, TEntityRecord& room) {
  TShortString name, component;
  AttachDefaultComponentLinks(room, name, component);
  // An empty link text leaves the line alone, so the name or component text of the room before it
  // stays in use.
  if (!name.Empty()) s.lines[0] = name;
  if (!component.Empty()) s.lines[3] = component;
}

// A traced outline becomes a room: numbered, stored, linked, drawn and journalled as created.
void TakeTracedRoom(TRoomsState& s, TEntityRecord& room, float length, float area) {
  CloseLayerGroup(room.layer);
  EnsureEntityNumber(room);
  room.Typ = 1;
  UpdateEntity(room);
  LinkTexts(s, room);
  // The links were attached after the record was stored, so it is read again before it is drawn
  // and journalled.
  ReadEntity(room, room.addr);
  DrawRoom(room);
  JournalEntityCreated(room);
  // The label steps work from these three values: PreviewLines and PlaceLabel take the
  // measurements, PlaceLabel and LabelBack find the room by its address.
  s.outline = room.addr;
  s.perimeter = length;
  s.area = area;
  ShowLengthAndArea(length, area);
}

bool TraceRoom(TRoomsState& s, const TVec3& point, TEntityRecord& room) {
  // When this or the trace fails, the outline address and the measurements in the state keep their
  // former values; s.filter may have changed.
  if (!PrepareZoneLayers(s.filter)) return false;
  float length = 0, area = 0;
  const TDrawingSettings& d = DrawingSettings();
  if (!CreateOutline(s.settings.method, point, s.filter, length, area, d.CurrentLayer(), room, d.DefaultBase(),
                     d.DefaultHeight())) {
    return false;
  }
  TakeTracedRoom(s, room, length, area);
  return true;
}

// ---- Entering and leaving ---------------------------------------------------------------------

void Leave(TRoomsState& s) {
  StopEcho();
  // Two truth values that differ are each other's opposite, so flipping the current one restores
  // the saved one. If the user's setting already holds, neither message nor catalogue display is
  // touched.
  if (ViewState().LinkNewEntities() != Flag(s.savedComponentInfo)) {
    const bool on = !ViewState().LinkNewEntities();
    ViewState().SetLinkNewEntities(on);
    ShowInfoMessage(on ? kInfoOnMessage : kInfoOffMessage);
    CataloguePort().ShowCurrentComponentInfo();
  }
  WriteRoomLabelSettings(s.settings);
  CataloguePort().RestoreComponentKind(s.savedComponentKind.View());
  // The highlight is redrawn while the set still holds its room; after the next line the set no
  // longer tells which one was marked.
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kRoomSet);
  // Frees a typed outline that never became a room, for instance when the command is cancelled
  // during the input.
  if (!IsNilAddress(s.pathHead)) FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
  s.state = kLeave;
}

void SelectRoomKind() { CataloguePort().SelectComponentKind(MessageText(kRoomKindMessage)); }

// ---- The menus ----------------------------------------------------------------------------------

std::int16_t AskPoint(TRoomsState& s, std::int16_t prompt, std::int16_t displayMode = kKeepDisplayMode) {
  ShowPromptMessage(prompt);
  // Stays kModeLeave unless the request sets a mode to run, so an input that sets none ends the
  // command.
  std::int16_t result = kModeLeave;
  // Resetting the request keeps PointKey from seeing the key that ended an earlier point input.
  s.pointRequest = TPointRequest{};
  RequestGetPoint(displayMode, s.pointRequest, result);
  return result;
}

// `target` has to point into the state: the input writes the length there later, which is why Step
// only returns to the menu after a length.
std::int16_t AskLength(TRoomsState& s, float* target, std::int16_t prompt) {
  std::int16_t result = kModeLeave;
  s.lengthRequest = TLengthRequest{};
  RequestGetLength(target, prompt, 1, s.lengthRequest, result);
  return result;
}

std::int16_t AskSelection(TRoomsState& s, std::int16_t prompt) {
  // Each selection starts from a fresh filter. The same filter then carries the result to
  // AddRoomHoles or UpdateRooms.
  InitEntityFilter(s.selectFilter);
  s.selection = TSelectionMessageRequest{};
  std::int16_t result = kModeLeave;
  RequestSelection(prompt, &s.selectFilter, &s.polygon, s.selection, result);
  return result;
}

void LabelToggles(const RoomLabelSettings& l) {
  SetToggleKeyLabel(2, Msg(6551), Flag(l.line4), true);
  SetToggleKeyLabel(3, Msg(3155), Flag(l.line1), true);
  SetToggleKeyLabel(4, Msg(3156), Flag(l.line2), true);
  SetToggleKeyLabel(5, Msg(3157), Flag(l.line3), true);
}

void MainMenu(TRoomsState& s) {
  const RoomLabelSettings& l = s.settings;
  ClearKeyMenu();
  ShowMenuTitle(kTitle);
  SetToggleKeyLabel(1, Msg(3154), Flag(l.outlineDisplay), true);
  LabelToggles(l);
  SetToggleKeyLabel(6, Msg(5945), l.method == kRoomOutlineByWalls, true);
  SetToggleKeyLabel(7, Msg(5946), l.method == kRoomOutlineByContour, true);
  SetKeyLabel(8, Msg(3136), true);
  SetKeyLabel(9, Msg(3137), true);
  SetKeyLabel(10, Msg(5888), true);
  SetKeyLabel(11, Msg(3128), true);
  SetKeyLabel(12, Msg(5917), true);
  SetKeyLabel(14, Msg(6034), true);
  SetKeyLabel(15, Msg(5983), true);
  // Offered while linking is on; MainKey repeats the test, so the key does nothing when it is not
  // shown.
  if (ViewState().LinkNewEntities()) SetKeyLabel(17, Msg(6064), true);
  ShowExitKey();
  // Showing this menu also has an effect on the drawing: with the contour method, commands are set
  // to work on all layers.
  if (l.method == kRoomOutlineByContour) DrawingSettings().SetCommandsOnAllLayers(true);
}

// The label texts as the preview shows them.
void PreviewLines(const TRoomsState& s, TLabelTexts& lines) {
  for (int i = 0; i < kLabelLines; ++i) lines[i] = s.lines[i];
  lines[1] = FillLabelTemplate(s.settings.areaTemplate, true, std::fabs(s.area));
  lines[2] = FillLabelTemplate(s.settings.perimeterTemplate, false, s.perimeter);
}

// Whether the roof slabs that the volume needs are missing.
bool RoofSlabsMissing(const TRoomsState& s) {
  // A volume without roofs needs no slabs, so nothing is missing. Otherwise a zone without a roof
  // layer counts as missing slabs, just like an empty layer.
  if (!s.withRoof) return false;
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  TLayerRecord roof;
  if (!FindZoneLayer(roof, zone.View(), LayerKindROF(), false)) return true;
  // The question has a side effect: a hidden roof layer is switched on and stays on, so that its
  // slabs can be found.
  if (!IsLayerVisible(roof.addr)) SwitchLayer(roof, true, false, false);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, roof.addr);
  // The two allowed types add up: one polygon or one slab3d on the layer is enough.
  FilterAllowType(filter, static_cast<int>(TEntityType::polygon));
  FilterAllowType(filter, static_cast<int>(TEntityType::slab3d));
  return IsNilAddress(FirstFilteredEntity(filter));
}

std::int16_t Ask(TRoomsState& s) {
  // The loop serves states that can't start their input: they fall back to kMain and go round
  // again, so the main menu appears in the same call.
  for (;;) {
    switch (s.state) {
      case kMain:
        MainMenu(s);
        return AskPoint(s, Msg(2781));
      case kLabel: {
        ClearKeyMenu();
        LabelToggles(s.settings);
        SetKeyLabel(7, Msg(3160), true);
        SetKeyLabel(8, Msg(3161), true);
        SetKeyLabel(10, Msg(6574), true);
        ShowExitKey();
        // Texts and box are worked out on each pass through this state, so a line switched on or
        // off or a changed spacing shows at the cursor at once.
        TLabelTexts lines;
        PreviewLines(s, lines);
        TVec3 box[4];
        RoomLabelBox(s.settings, lines, box);
        StartBoxEcho(box, s.labelAngle);
        return AskPoint(s, Msg(368));
      }
      case kTyped: {
        if (!IsModeAvailable(kPointSequenceMode)) {
          ReportUnknownMode(kPointSequenceMode);
          s.state = kMain;
          continue;
        }
        // Both flags are set anew each time, because the input receives their addresses and
        // PlaceLabel comes back to this state after each typed room.
        s.closedFlag = 1;
        s.restart = 1;
        std::int16_t result = kModeLeave;
        s.sequence = TPointSequenceRequest{};
        RequestPointSequenceEx(Msg(1577), 1, 1, &s.restart, &s.closedFlag, &s.pathHead, &s.pathTail, kKeepDisplayMode,
                               s.sequence, result);
        return result;
      }
      case kRelabel:
        ClearKeyMenu();
        ShowMenuTitle(kRelabelTitle);
        SetKeyLabel(1, Msg(6550), true);
        SetKeyLabel(2, Msg(3087), true);
        SetKeyLabel(3, Msg(3088), true);
        if (!FeetAndInches()) SetToggleKeyLabel(4, Msg(4979), ViewState().FieldFormatSwitch(), true);
        SetKeyLabel(6, Msg(3153), true);
        SetKeyLabel(9, Msg(5872), true);
        SetKeyLabel(10, Msg(5873), true);
        ShowExitKey();
        return AskPoint(s, Msg(2814));
      case kSpacing: return AskLength(s, &s.settings.spacingStep, Msg(2812));
      case kChange:
        ClearKeyMenu();
        SetToggleKeyLabel(1, Msg(3162), Flag(s.settings.rebuild), true);
        SetToggleKeyLabel(2, Msg(3163), Flag(s.settings.move), true);
        SetToggleKeyLabel(3, Msg(3164), Flag(s.settings.frame), true);
        ShowExitKey();
        StopEcho();
        return AskPoint(s, Msg(3138));
      case kSecondPoint: {
        ClearKeyMenu();
        ShowExitKey();
        // When moving, the room's own outline follows the cursor, measured from the first point.
        // Rebuilding and framing both show the name box.
        if (Flag(s.settings.move)) {
          TRoomEcho& e = Echo();
          e.moving = true;
          e.room = s.outline;
          e.from = s.point;
          SetEchoObject(&e);
        } else {
          TVec3 box[4];
          NameLineBox(s.settings, s.lines[0], box);
          StartBoxEcho(box, 0);
        }
        return AskPoint(s, Msg(3142));
      }
      case kAreaTemplate:
      case kPerimeterTemplate: {
        ShowPromptMessage(Msg(5883));
        std::int16_t result = kModeLeave;
        s.stringRequest = TStringRequest{};
        // The edit works on a copy, so a cancelled or rejected text leaves the template in the
        // settings as it was.
        RequestEditString(&s.editBuffer, kLabelTemplateMax, s.stringRequest, result);
        return result;
      }
      case kPickHoleRoom:
        ClearKeyMenu();
        ShowExitKey();
        return AskPoint(s, Msg(5889));
      case kAddHoles:
      case kRemoveHole:
        ClearKeyMenu();
        SetToggleKeyLabel(7, Msg(5891), s.holeMethod == 0, true);
        SetToggleKeyLabel(8, Msg(5892), s.holeMethod == 1, true);
        ShowExitKey();
        if (s.state == kAddHoles) return AskSelection(s, Msg(5890));
        return AskPoint(s, Msg(5893));
      case kUpdate:
        ClearKeyMenu();
        ShowExitKey();
        return AskSelection(s, Msg(5918));
      case kVolume:
        // Checked each time the menu is shown, so VolumeAt decides by the roof switch as it stands
        // after the last key.
        s.noRoofSlabs = RoofSlabsMissing(s) ? 1 : 0;
        ClearKeyMenu();
        ShowMenuTitle(kVolumeTitle);
        SetToggleKeyLabel(1, Msg(5984), Flag(s.withRoof), true);
        SetToggleKeyLabel(2, Msg(5987), Flag(s.topOffsetOn), true);
        SetToggleKeyLabel(3, Msg(5988), Flag(s.baseOffsetOn), true);
        SetToggleKeyLabel(5, Msg(6032), Flag(s.clearTarget), true);
        ShowExitKey();
        ShowPromptMessage(Msg(5992));
        return AskPoint(s, Msg(5992), 5);
      case kTopOffset: return AskLength(s, &s.topOffset, Msg(5990));
      case kBaseOffset: return AskLength(s, &s.baseOffset, Msg(5991));
      case kSections:
        s.noRoofSlabs = RoofSlabsMissing(s) ? 1 : 0;
        ClearKeyMenu();
        ShowMenuTitle(kSectionsTitle);
        SetToggleKeyLabel(1, Msg(6035), Flag(s.cutLowOn), true);
        SetToggleKeyLabel(2, Msg(6036), Flag(s.cutHighOn), true);
        if (s.cutLowOn || s.cutHighOn) SetKeyLabel(3, Msg(6037), true);
        SetToggleKeyLabel(5, Msg(6068), Flag(s.clearTarget), true);
        ShowExitKey();
        return AskPoint(s, Msg(6037), 5);
      case kCutLowHeight: return AskLength(s, &s.cutLow, Msg(6038));
      case kCutHighHeight: return AskLength(s, &s.cutHigh, Msg(6039));
      case kComponent: {
        if (!IsModeAvailable(kComponentMode)) {
          ReportUnknownMode(kComponentMode);
          // MainKey has already changed the component kind for the nested mode. As that mode can't
          // run, the room kind must be put back here instead of in Step.
          SelectRoomKind();
          s.state = kMain;
          continue;
        }
        return kComponentMode;
      }
      case kZone: {
        ShowPromptMessage(Msg(3105));
        std::int16_t result = kModeLeave;
        RequestZoneLayerMode(s.zone, result);
        return result;
      }
      case kDirection:
        StopEcho();
        ClearKeyMenu();
        ShowExitKey();
        return AskPoint(s, Msg(6575));
      default:
        // Clean-up happens in the same call that tells the dispatcher to leave, and sets the state
        // to kLeave, so that a later Cancel does not repeat it.
        Leave(s);
        return kModeLeave;
    }
  }
}

// ---- Main menu ----------------------------------------------------------------------------------

void NewRoomAt(TRoomsState& s, const TVec3& p) {
  // Tries both layers before the undo step is opened, so a zone that lacks one leaves no step
  // behind. TraceRoom then prepares them again with the filter kept in the state.
  TEntityFilter probe;
  if (!PrepareZoneLayers(probe)) return;
  BeginUndoStep();
  TEntityRecord room;
  const bool made = TraceRoom(s, p, room);
  EndUndoStep(kTitle);
  if (!made) return;
  // After the label the user is back at the main menu, ready for the next room; the value also
  // marks the room as one that LabelBack may delete.
  s.returnState = kMain;
  s.labelAngle = 0;
  s.state = kLabel;
}

void MainKey(TRoomsState& s, std::int16_t key) {
  RoomLabelSettings& l = s.settings;
  if (key == F(1)) {
    FlipLabelFlag(l.outlineDisplay, Msg(2813));
    // The line type follows the flag at once instead of waiting for the next outline.
    SetOutlineLineType(l.outlineDisplay != 0);
  } else if (key == F(2)) {
    FlipLabelFlag(l.line4, Msg(6552));
  } else if (key == F(3)) {
    FlipLabelFlag(l.line1, Msg(2797));
  } else if (key == F(4)) {
    FlipLabelFlag(l.line2, Msg(2798));
  } else if (key == F(5)) {
    FlipLabelFlag(l.line3, Msg(2799));
  } else if (key == F(6)) {
    // F6 and F7 choose between two methods, so pressing the one in use keeps it and just repeats
    // the message.
    l.method = kRoomOutlineByWalls;
    ShowInfoMessage(Msg(5947));
  } else if (key == F(7)) {
    l.method = kRoomOutlineByContour;
    ShowInfoMessage(Msg(5948));
  } else if (key == F(8)) {
    s.state = kTyped;
  } else if (key == F(9)) {
    s.state = kChange;
  } else if (key == F(10)) {
    s.state = kPickHoleRoom;
  } else if (key == F(11)) {
    s.state = kRelabel;
  } else if (key == F(12)) {
    s.state = kUpdate;
  } else if (key == F(14)) {
    s.state = kSections;
  } else if (key == F(15)) {
    s.state = kVolume;
  } else if (key == F(17) && ViewState().LinkNewEntities()) {
    // The state changes if the catalogue accepts the element kind; otherwise the user stays in the
    // main menu. Step selects the room kind again when the nested mode returns.
    if (CataloguePort().SelectComponentKind(MessageText(kElementKindMessage))) s.state = kComponent;
  } else if (key == kBackKey) {
    s.state = kLeave;
  }
}

// ---- Placing the label --------------------------------------------------------------------------

void PlaceLabel(TRoomsState& s, const TVec3& p) {
  StopEcho();
  // The calculator values must be set before the templates are expanded, since the fields take
  // area and perimeter from values 6 and 7. In the other order the label would show the numbers of
  // an earlier room.
  SetCalcConstant(6, std::fabs(s.area));
  SetCalcConstant(7, s.perimeter);
  ExpandComputedTextField(s.settings.areaTemplate, s.lines[1]);
  ExpandComputedTextField(s.settings.perimeterTemplate, s.lines[2]);
  TEntityRecord room;
  // If the room is gone or its layer hidden, no label is written and no undo step opened, yet the
  // command moves on to the return state.
  if (RoomOnVisibleLayer(room, s.outline)) {
    BeginUndoStep();
    // The journal needs the room as it was before WriteRoomLabel changes its slots, so this call
    // must come first.
    JournalEntityBeforeChange(room);
    WriteRoomLabel(s.outline, s.settings, s.lines, s.labelAngle, p);
    EndUndoStep(kTitle);
  }
  s.state = s.returnState;
}

// Back from the label: a room that this placement made goes again; an existing one (re-labelled or
// rebuilt from the user's room) stays, as the key means back.
void LabelBack(TRoomsState& s) {
  StopEcho();
  const bool madeHere = s.returnState == kMain || s.returnState == kTyped;
  TEntityRecord room;
  if (madeHere && RoomOnVisibleLayer(room, s.outline)) {
    BeginUndoStep();
    // Journalled while the record still exists; after DeleteEntity there would be nothing left to
    // restore on undo.
    JournalEntityDeletion(room);
    EraseRoom(room);
    DeleteEntity(room);
    EndUndoStep(kTitle);
    SetNilAddress(s.outline);
  }
  s.state = s.returnState;
}

void LabelKey(TRoomsState& s, std::int16_t key) {
  RoomLabelSettings& l = s.settings;
  if (key == F(2)) {
    FlipLabelFlag(l.line4, Msg(6552));
  } else if (key == F(3)) {
    FlipLabelFlag(l.line1, Msg(2797));
  } else if (key == F(4)) {
    FlipLabelFlag(l.line2, Msg(2798));
  } else if (key == F(5)) {
    FlipLabelFlag(l.line3, Msg(2799));
  } else if (key == F(7)) {
    // Spacing never falls below zero: with 5 left and a step of 8 it becomes 0, not -3. The state
    // stays kLabel, so the box at the cursor is redrawn with the new height.
    l.extraSpacing = std::max(0.0f, l.extraSpacing - l.spacingStep);
  } else if (key == F(8)) {
    l.extraSpacing += l.spacingStep;
  } else if (key == F(10)) {
    s.state = kDirection;
  } else if (key == kBackKey) {
    LabelBack(s);
  }
}

void Direction(TRoomsState& s, const TVec3& p) {
  TEntityRecord room;
  // The angle is taken from the room edge nearest to the point. A point that finds no room keeps
  // the angle used so far, and both ways lead back to placing the label.
  if (PickRoomAt(p, room)) {
    TPathCursor cursor;
    TVec3 box[4]{};
    s.labelAngle = AlignLabelToNearestEdge(room, p, cursor, box, 0);
  }
  s.state = kLabel;
}

// ---- Typed rooms --------------------------------------------------------------------------------

void TypedRoom(TRoomsState& s) {
  // A cancelled input can still have left vertices behind, so the chain is freed whenever the
  // outline was not finished.
  if (s.sequence.resultKind != kOutlineFinished || IsNilAddress(s.pathHead)) {
    if (!IsNilAddress(s.pathHead)) FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
    s.state = kMain;
    return;
  }
  if (!ActivateCurrentZoneLayer(LayerKindROM())) {
    FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
    s.state = kMain;
    return;
  }
  BeginUndoStep();
  TEntityRecord room;
  InitEntityRecord(room, TEntityType::polyline);
  room.firstVertex = s.pathHead;
  room.lastVertex = s.pathTail;
  room.pclos = s.closedFlag != 0;
  room.base = DrawingSettings().DefaultBase();
  room.hite = DrawingSettings().DefaultHeight();
  room.Typ = 1;
  const bool added = AddEntity(room, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  if (added) {
    // The chain belongs to the room now.
    SetNilAddress(s.pathHead);
    SetNilAddress(s.pathTail);
    float area = 0, perimeter = 0;
    MeasureRoom(room, area, perimeter);
    // A typed outline arrives without measurements, unlike a traced one. Mind the order:
    // MeasureRoom gives the area first, TakeTracedRoom takes the perimeter first.
    TakeTracedRoom(s, room, perimeter, area);
    // Leads back to typing the next outline after the label, and lets LabelBack recognise the room
    // as one made here.
    s.returnState = kTyped;
    s.labelAngle = 0;
    s.state = kLabel;
  } else {
    // The room did not take the chain over, so it still belongs to the state and is freed here.
    FreePathChain(DrawingStore(), s.pathHead, s.pathTail);
    s.state = kMain;
  }
  EndUndoStep(kTitle);
}

// ---- Re-labelling -------------------------------------------------------------------------------

void Relabel(TRoomsState& s, const TVec3& p) {
  TEntityRecord room;
  if (!PickPolyline(p, room)) return;
  BeginUndoStep();
  JournalEntityBeforeChange(room);
  EraseRoom(room);
  // Angle, name and component text must be read before the loop below deletes the slots that hold
  // them.
  s.labelAngle = GetComputedTextAngle(room, 1);
  // The name and the component text stay what they were.
  GetComputedTextText(room, 1, s.lines[0]);
  GetComputedTextText(room, 4, s.lines[3]);
  for (int n = 1; n <= kLabelLines; ++n) DeleteComputedTextAttribute(room.addr, n);
  // The slots were deleted through the address, which leaves this record out of date; it is read
  // again before it is drawn and measured.
  ReadEntity(room, room.addr);
  DrawRoom(room);
  MeasureRoom(room, s.area, s.perimeter);
  ShowLengthAndArea(s.perimeter, s.area);
  // Removing the old label is an undo step of its own, because PlaceLabel opens another for the
  // new one.
  EndUndoStep(kRelabelTitle);
  s.outline = room.addr;
  s.returnState = kRelabel;
  s.state = kLabel;
}

void EditStyle(TRoomsState& s, int selector) {
  RoomLabelSettings& l = s.settings;
  // Selector 1 is the component line, 2 the name, 3 the two value lines; the array index is the
  // selector minus one. RelabelKey passes the number of the function key.
  TLabelLineStyle* styles[3] = {&l.component, &l.name, &l.values};
  TRoomParameters room;
  room.LabelSelector = selector;
  for (int i = 0; i < 3; ++i) {
    room.Labels[i].FontName = std::string(styles[i]->font.View());
    room.Labels[i].Height = styles[i]->height;
    room.Labels[i].Slant = styles[i]->slant;
    room.Labels[i].Aspect = styles[i]->aspect;
    room.Labels[i].LineFactor = styles[i]->factor;
  }
  // A cancelled dialog changes nothing, since the settings were copied into `room` and are not
  // written before this point.
  if (!EditRoomLabelDialog(room)) return;
  TLabelLineStyle& target = *styles[selector - 1];
  const TRoomLabel& edited = room.Labels[selector - 1];
  // Of the three styles just the selected one is copied back. A font name longer than
  // kLabelFontMax is cut to it; a shorter one stays whole.
  target.font = TShortString(std::string_view(edited.FontName).substr(0, kLabelFontMax));
  target.height = edited.Height;
  target.slant = edited.Slant;
  target.aspect = edited.Aspect;
  target.factor = edited.LineFactor;
}

void RelabelKey(TRoomsState& s, std::int16_t key) {
  if (key == F(1) || key == F(2) || key == F(3)) {
    EditStyle(s, key == F(1) ? 1 : key == F(2) ? 2 : 3);
  } else if (key == F(4) && !FeetAndInches()) {
    // The value before the flip is kept, so that UpdateSelected can tell that the format has
    // changed and the drawing needs repainting.
    s.savedFormatFlag = ViewState().FieldFormatSwitch() ? 1 : 0;
    ViewState().SetFieldFormatSwitch(!ViewState().FieldFormatSwitch());
  } else if (key == F(6)) {
    s.state = kSpacing;
  } else if (key == F(9)) {
    s.editBuffer = s.settings.areaTemplate;
    s.state = kAreaTemplate;
  } else if (key == F(10)) {
    s.editBuffer = s.settings.perimeterTemplate;
    s.state = kPerimeterTemplate;
  } else if (key == kBackKey) {
    s.state = kMain;
  }
}

void TemplateEdited(TRoomsState& s) {
  if (s.stringRequest.resultKind != kInputDone) {
    s.state = kRelabel;
    return;
  }
  TShortString expanded;
  // The expansion serves as a syntax check and its text is thrown away. On failure the state stays
  // as it is, so Ask opens the editor again with the user's text still in the buffer.
  if (ExpandComputedTextField(s.editBuffer, expanded) != kFieldExpanded) {
    ShowInfoMessage(kBadTemplateMessage);
    return;
  }
  (s.state == kAreaTemplate ? s.settings.areaTemplate : s.settings.perimeterTemplate) = s.editBuffer;
  s.state = kRelabel;
}

// ---- Changing rooms -----------------------------------------------------------------------------

void ChangeKey(TRoomsState& s, std::int16_t key) {
  RoomLabelSettings& l = s.settings;
  std::uint8_t* modes[3] = {&l.rebuild, &l.move, &l.frame};
  for (int i = 0; i < 3; ++i) {
    if (key != F(i + 1)) continue;
    // Exactly one mode stays on after a change: the active key does nothing, another one clears
    // its two neighbours. The messages are numbered in key order, so F2 (i = 1) shows 3140.
    if (*modes[i]) return;
    for (int j = 0; j < 3; ++j) *modes[j] = i == j ? kOn : 0;
    ShowInfoMessage(static_cast<std::int16_t>(Msg(3139) + i));
    return;
  }
  if (key == kBackKey) s.state = kMain;
}

void ChangePicked(TRoomsState& s, const TVec3& p) {
  TEntityRecord room;
  if (!PickPolyline(p, room)) return;
  // The name is read now because both the name box at the cursor and FrameRoomAroundName use it.
  // The picked point becomes the origin that a move is measured from.
  GetComputedTextText(room, 1, s.lines[0]);
  s.outline = room.addr;
  s.point = p;
  s.state = kSecondPoint;
}

void Rebuild(TRoomsState& s, TEntityRecord& old, const TVec3& p) {
  TEntityRecord room;
  // The new outline is traced before the old room is touched, so a failed trace leaves the old
  // room in place.
  if (!TraceRoom(s, p, room)) return;
  if (!IsNilAddress(old.attrHead)) {
    TRecordStore& store = RecordStoreOf(room);
    // The new room's own attributes are freed before the copy replaces head and tail; otherwise
    // their chain would be lost. The copy must also precede the deletion of the old room, which
    // owns the source chain.
    FreeAttributeChain(store, room.attrHead, room.attrTail);
    CopyAttributeChain(old.attrHead, room.attrHead, room.attrTail);
    room.Typ = 1;
    UpdateEntity(room);
  }
  ReadEntity(room, room.addr);
  JournalEntityDeletion(old);
  EraseRoom(old);
  DeleteEntity(old);
  s.outline = room.addr;
  // Marks the room as one that existed before, so the back key in the label step does not delete
  // the rebuilt room.
  s.returnState = kChange;
  s.state = kLabel;
}

void SecondPoint(TRoomsState& s, const TVec3& p) {
  StopEcho();
  TEntityRecord room;
  // Set before anything can fail, so each early end returns to the change menu; a successful
  // Rebuild then overrides it with kLabel.
  s.state = kChange;
  if (!RoomOnVisibleLayer(room, s.outline)) return;
  BeginUndoStep();
  if (Flag(s.settings.rebuild)) {
    Rebuild(s, room, p);
  } else if (Flag(s.settings.move)) {
    JournalEntityBeforeChange(room);
    EraseRoom(room);
    // The shift is the second point minus the first, with heights unchanged: from (100, 100) to
    // (300, 150) the room moves by (200, 50).
    TransformEntity(room, MakeTranslation(p.x - s.point.x, p.y - s.point.y, 0), true, true);
    ReadEntity(room, room.addr);
    DrawRoom(room);
  } else {
    FrameRoomAroundName(room, s.settings, p, s.lines[0]);
  }
  EndUndoStep(kChangeLabel);
}

// ---- Holes --------------------------------------------------------------------------------------

void ReleaseRoomSet() {
  TEntityRecord only;
  if (SingleMember(kRoomSet, only)) RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kRoomSet);
}

void HoleRoomPicked(TRoomsState& s, const TVec3& p) {
  TEntityRecord room;
  if (!PickPolyline(p, room)) return;
  DrawEntityHighlight(true, room, true, false);
  // Adding holes requires a set with this room alone, so a room left over from before has to go
  // first.
  ClearSelectionSet(kRoomSet);
  if (!AddToSelectionSet(kRoomSet, room)) return;
  s.picked = room;
  s.state = s.holeMethod == 0 ? kAddHoles : kRemoveHole;
}

bool HoleKey(TRoomsState& s, std::int16_t key) {
  // Switching between adding and removing keeps the picked room and its set; the back key releases
  // them.
  if (key == F(7)) {
    s.holeMethod = 0;
    s.state = kAddHoles;
  } else if (key == F(8)) {
    s.holeMethod = 1;
    s.state = kRemoveHole;
  } else if (key == kBackKey) {
    ReleaseRoomSet();
    s.state = kMain;
  } else {
    return false;
  }
  return true;
}

void RewriteValues(TRoomsState& s, TEntityRecord& room) {
  const RoomLabelSettings& l = s.settings;
  TAttributeRecord slots[kLabelLines];
  bool present[kLabelLines];
  DefaultLabelSlots(room, l.extraSpacing, l.component.height, l.values.height, l.name.height, slots, present);
  RewriteLabelValues(room, slots, l.areaTemplate, l.perimeterTemplate);
}

void HolesSelected(TRoomsState& s) {
  if (s.selection.resultKind == kSelectionKeyEnded) {
    HoleKey(s, s.selection.resultKey);
    return;
  }
  BeginUndoStep();
  // s.picked goes in by reference and is used again for the values. The state does not change, so
  // further selections add holes to the same room.
  const int count = AddRoomHoles(s.picked, s.selectFilter);
  s.holeCount = static_cast<std::int16_t>(count);
  // Without a new hole area and perimeter are unchanged, so the label is not rewritten.
  if (count > 0) {
    RewriteValues(s, s.picked);
    ShowRoomHoleCount(count);
  }
  EndUndoStep(kAddHolesLabel);
}

void HolePoint(TRoomsState& s, const TVec3& p) {
  TEntityRecord room;
  // Takes the room from the set and not from s.picked, so a set that does not hold exactly one
  // entity is refused.
  if (!SingleMember(kRoomSet, room)) {
    ShowInfoMessage(Msg(1602));
    return;
  }
  BeginUndoStep();
  RemoveRoomHole(room, p, s.settings);
  EndUndoStep(kRemoveHoleLabel);
  // Copied back so that a later switch to adding holes starts from the room without the removed
  // hole.
  s.picked = room;
}

// ---- Update -------------------------------------------------------------------------------------

void UpdateSelected(TRoomsState& s) {
  if (s.selection.resultKind == kSelectionKeyEnded) {
    if (s.selection.resultKey == kBackKey) s.state = kMain;
    return;
  }
  // Opens no undo step here, because UpdateRooms makes its own for the whole selection.
  UpdateRooms(s.settings, s.selectFilter);
  if (ViewState().FieldFormatSwitch() != Flag(s.savedFormatFlag)) LayerDisplayPort().RepaintDrawing(1);
}

// ---- Volumes ------------------------------------------------------------------------------------

// The entities of the zone's volume layer erased and deleted, each journalled.
void ClearVolumeLayer() {
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone.View(), LayerKindVOL(), true)) return;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  // The addresses are collected first because the walk continues from the record just read;
  // deleting during the walk would take away its footing.
  std::vector<TEntityAddress> members;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    members.push_back(at);
  }
  for (const TEntityAddress at : members) {
    if (!ReadEntity(r, at)) continue;
    JournalEntityDeletion(r);
    EraseRoom(r);
    DeleteEntity(r);
  }
}

// The entities the run added to the volume layer journalled as created.
void JournalNewVolumes(const std::vector<TEntityAddress>& before) {
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  TLayerRecord layer;
  if (!FindZoneLayer(layer, zone.View(), LayerKindVOL(), false)) return;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  std::vector<TEntityAddress> added;
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    bool old = false;
    // What was on the layer before the run is left out: with A and B before and A, B and C after,
    // just C is journalled.
    for (const TEntityAddress& b : before) old = old || SameAddress(b, at);
    if (!old) added.push_back(at);
  }
  for (const TEntityAddress at : added) {
    if (ReadEntity(r, at)) JournalEntityCreated(r);
  }
}

std::vector<TEntityAddress> VolumeLayerEntities() {
  std::vector<TEntityAddress> out;
  TShortString zone, kind;
  GetCurrentZone(zone, kind);
  TLayerRecord layer;
  // Without a volume layer the list is empty, so whatever the run then puts on a new layer counts
  // as added.
  if (!FindZoneLayer(layer, zone.View(), LayerKindVOL(), false)) return out;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer.addr);
  TEntityRecord r;
  for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
       at = NextFilteredEntity(r, filter)) {
    out.push_back(at);
  }
  return out;
}

void VolumeAt(TRoomsState& s, const TVec3& p) {
  if (s.noRoofSlabs) {
    ShowInfoMessage(kNoRoofSlabsMessage);
    return;
  }
  TEntityRecord room;
  if (!PickRoomAt(p, room)) {
    ShowInfoMessage(Msg(6406));
    return;
  }
  s.picked = room;
  // An offset that is switched off counts as zero, though its number stays in the state.
  const float top = s.topOffsetOn ? s.topOffset : 0;
  const float below = s.baseOffsetOn ? s.baseOffset : 0;
  // Without roofs the space left between the offsets must not be negative: base 0, top 300 and a
  // top offset of 400 give 0 <= -100, which is refused before anything is changed.
  const bool fits = s.withRoof ? CheckRoomAgainstRoofs(room, true, 0, top, below)
                               : room.base - below <= room.hite - top;
  if (!fits) {
    ShowInfoMessage(Msg(6026));
    return;
  }
  BeginUndoStep();
  if (s.clearTarget) ClearVolumeLayer();
  // Listed after the clearing and before the run. If the deleted volumes were still in the list, a
  // new one stored at the same address would pass for an old one and miss the journal.
  const std::vector<TEntityAddress> before = VolumeLayerEntities();
  float volume = 0, area = 0;
  bool ok = false;
  if (s.withRoof) {
    ok = RoomVolumeUnderRoofs(false, room, volume, top, below, area);
  } else {
    ok = FlatRoomVolume(false, room, volume, top, below, area);
  }
  if (!ok && !s.withRoof) volume = 0;
  JournalNewVolumes(before);
  EndUndoStep(kVolumeTitle);
  s.volume = volume;
  s.volumeArea = area;
  ShowVolumeAndArea(area, volume);
}

void VolumeKey(TRoomsState& s, std::int16_t key) {
  if (key == F(1)) {
    s.withRoof = s.withRoof ? 0 : 1;
    ShowInfoMessage(s.withRoof ? Msg(5986) : Msg(5985));
  } else if (key == F(2)) {
    // Switching an offset on asks for its length at once; switching it off needs no input.
    s.topOffsetOn = s.topOffsetOn ? 0 : 1;
    if (s.topOffsetOn) s.state = kTopOffset;
  } else if (key == F(3)) {
    s.baseOffsetOn = s.baseOffsetOn ? 0 : 1;
    if (s.baseOffsetOn) s.state = kBaseOffset;
  } else if (key == F(5)) {
    s.clearTarget = s.clearTarget ? 0 : 1;
  } else if (key == kBackKey) {
    s.state = kMain;
  }
}

// ---- Sections -----------------------------------------------------------------------------------

void RunSections(TRoomsState& s) {
  if (s.noRoofSlabs) {
    ShowInfoMessage(kNoRoofSlabsMessage);
    return;
  }
  // The chosen cuts are added into one mask, so both can be made in one run and one undo step.
  s.cutMask = static_cast<std::int16_t>((s.cutLowOn ? kCutLow : 0) + (s.cutHighOn ? kCutHigh : 0));
  if (s.cutMask == 0) {
    ShowInfoMessage(Msg(6067));
    return;
  }
  TEntityFilter low, high;
  BeginUndoStep();
  // The high cut's height comes before the low one's in this call; both are plain floats, so
  // swapping them would go unnoticed by the compiler.
  const bool cut = SectionRoofSlabs(s.clearTarget != 0, low, high, s.cutMask, s.cutHigh, s.cutLow);
  EndUndoStep(kSectionsTitle);
  const std::int32_t sum = SelectionSetCount(kLowCutSet) + SelectionSetCount(kHighCutSet);
  s.cutCount = sum > 63999 ? std::int16_t{-1} : static_cast<std::int16_t>(sum);
  if (!cut) {
    ShowInfoMessage(Msg(6067));
    return;
  }
  TShortString text;
  if (s.cutCount >= 0) text = IntToText(s.cutCount);
  AppendMessageText(text, kShortStringMax, Msg(6066));
  ShowInfoText(text.View());
}

void SectionsKey(TRoomsState& s, std::int16_t key) {
  if (key == F(1)) {
    s.cutLowOn = s.cutLowOn ? 0 : 1;
    if (s.cutLowOn) s.state = kCutLowHeight;
  } else if (key == F(2)) {
    s.cutHighOn = s.cutHighOn ? 0 : 1;
    if (s.cutHighOn) s.state = kCutHighHeight;
  } else if (key == F(3) && (s.cutLowOn || s.cutHighOn)) {
    RunSections(s);
  } else if (key == F(5)) {
    s.clearTarget = s.clearTarget ? 0 : 1;
  } else if (key == kBackKey) {
    s.state = kMain;
  }
}

// ---- The zone -----------------------------------------------------------------------------------

void ZoneChosen(TRoomsState& s) {
  // Without a zone there is no layer to put rooms on, so giving up the choice ends the command.
  if (s.zone.resultKind != kZoneChosen) {
    s.state = kLeave;
    return;
  }
  // If the chosen zone's layer can't be activated, the state stays kZone and the user is asked
  // again.
  if (!ActivateZoneConstructionLayer(s.zone.zone.View())) return;
  SwitchZoneLayers(false);
  ActivateCurrentZoneLayer(LayerKindROM());
  s.state = s.returnState;
}

// ---- The step -----------------------------------------------------------------------------------

// The key that ended a point input, or 0 for a point.
std::int16_t PointKey(const TRoomsState& s) {
  // 0 serves as "a point was given", which Step relies on to choose between the key and the point
  // handler.
  return s.pointRequest.kind == kPointKeyEnded ? s.pointRequest.key : std::int16_t{0};
}

std::int16_t Step(TRoomsState& s) {
  // Both are read in each state, but after a length, text or selection input they still come from
  // the last point input, so the handlers of those states must not use them.
  const std::int16_t key = PointKey(s);
  const TVec3 p = PointOf(s.pointRequest);
  switch (s.state) {
    case kMain:
      if (key != 0) {
        MainKey(s, key);
      } else {
        NewRoomAt(s, p);
      }
      break;
    case kLabel:
      if (key != 0) {
        LabelKey(s, key);
      } else {
        PlaceLabel(s, p);
      }
      break;
    case kTyped: TypedRoom(s); break;
    case kRelabel:
      if (key != 0) {
        RelabelKey(s, key);
      } else {
        Relabel(s, p);
      }
      break;
    case kSpacing: s.state = kRelabel; break;
    case kChange:
      if (key != 0) {
        ChangeKey(s, key);
      } else {
        ChangePicked(s, p);
      }
      break;
    case kSecondPoint:
      // Keys other than back are ignored here: the state stays, and Ask starts the same input
      // again.
      if (key == kBackKey) {
        StopEcho();
        s.state = kChange;
      } else if (key == 0) {
        SecondPoint(s, p);
      }
      break;
    case kAreaTemplate:
    case kPerimeterTemplate: TemplateEdited(s); break;
    case kPickHoleRoom:
      if (key == kBackKey) {
        s.state = kMain;
      } else if (key == 0) {
        HoleRoomPicked(s, p);
      }
      break;
    case kAddHoles: HolesSelected(s); break;
    case kRemoveHole:
      if (key != 0) {
        HoleKey(s, key);
      } else {
        HolePoint(s, p);
      }
      break;
    case kUpdate: UpdateSelected(s); break;
    case kVolume:
      if (key != 0) {
        VolumeKey(s, key);
      } else {
        VolumeAt(s, p);
      }
      break;
    case kTopOffset:
    case kBaseOffset:
    case kCutLowHeight:
    // 21 and 22 lie below kSections (30) and return to the volume menu, 31 and 32 return to the
    // sections menu.
    case kCutHighHeight: s.state = s.state < kSections ? kVolume : kSections; break;
    case kSections:
      if (key != 0) SectionsKey(s, key);
      else s.point = p;
      break;
    case kComponent:
      // Undoes the switch to the element kind that MainKey made before the nested mode ran.
      SelectRoomKind();
      s.state = kMain;
      break;
    case kZone: ZoneChosen(s); break;
    case kDirection:
      if (key == kBackKey) {
        s.state = kLabel;
      } else if (key == 0) {
        Direction(s, p);
      }
      break;
    default: s.state = kLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TRoomsState& s) {
  // Linking must be saved before the next line turns it on, since Leave compares with this value
  // to restore the user's choice.
  s.savedComponentInfo = ViewState().LinkNewEntities() ? 1 : 0;
  ViewState().SetLinkNewEntities(true);
  ShowInfoMessage(kInfoOnMessage);
  CataloguePort().ShowCurrentComponentInfo();
  s.savedComponentKind = ViewState().ComponentKind();
  SelectRoomKind();

  ReadRoomLabelSettings(s.settings);
  // Any stored value other than the contour method becomes the wall method, so the rest of the
  // command meets two values only.
  s.settings.method = s.settings.method == kRoomOutlineByContour ? kRoomOutlineByContour : kRoomOutlineByWalls;
  s.savedFormatFlag = ViewState().FieldFormatSwitch() ? 1 : 0;
  s.closedFlag = 1;
  s.withRoof = 1;
  s.clearTarget = 1;
  // Starts as missing until Ask has looked at the roof layer, which it does before it shows a menu
  // that depends on it.
  s.noRoofSlabs = 1;
  s.cutLowOn = 1;
  s.cutHighOn = 1;
  s.cutLow = kMetre;
  s.cutHigh = 2 * kMetre;
  // Comes after savedFormatFlag is taken: if the switch was on, it now differs from the saved
  // value, and the next update repaints the drawing.
  if (FeetAndInches()) ViewState().SetFieldFormatSwitch(false);

  s.state = kMain;
  if (ActivateZoneConstructionLayer("")) {
    ActivateCurrentZoneLayer(LayerKindROM());
  } else {
    // The zone has to be chosen first; this tells ZoneChosen to go on to the main menu.
    s.returnState = kMain;
    s.state = kZone;
  }
  return Ask(s);
}

void Cancel(TRoomsState& s) {
  // After a normal end Leave has already run and set kLeave, so the saved values are not restored
  // a second time.
  if (s.state != kLeave) Leave(s);
}

}  // namespace rooms_mode
}  // namespace

TModeEntry RoomsModeEntry() {
  using namespace rooms_mode;
  return DefineMode<TRoomsState, void>(Enter, Step, Cancel);
}

}  // namespace kv
