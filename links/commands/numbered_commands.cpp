#include "links/commands/numbered_commands.h"

#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/commands/toggle_commands.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/ports/global_commands.h"
#include "engine/ports/root_menu.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "links/objects/o2c_import.h"
#include "links/recognition/recognizer_link.h"
#include "links/vis_program/vis_program_link.h"
#include "walls/menus/building_requests.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace numbered_commands {

constexpr std::int16_t kArchitectureMenuMode = 1110;
constexpr std::int16_t k2DWallsMode = 390;
constexpr std::int16_t kPlottingMode = 330;
constexpr std::int16_t kPaneLayoutCommand = 6000;  // the four-pane view layout on or off
constexpr std::int16_t kOutlineInputMode = 18;

constexpr std::int16_t kPolylineMenu = 628;
constexpr std::int16_t kPolylinePrompt = Msg(1577);
constexpr std::int16_t kPolylineUndoLabel = Msg(3875);
constexpr std::int16_t kShiftF10Code = 349;
constexpr std::int16_t kLineTypeListPrompt = Msg(672);
constexpr std::int16_t kLineTypesPerPage = 16;
constexpr int kBackKeyIndex = 20;
constexpr std::int16_t kBackLabel = Msg(3480);
constexpr std::int16_t kColourPrompt = Msg(226);

// What the frame waits for when a called mode returns. Everything else leaves then.
enum TNumberedWait : std::int16_t {
  kWaitNothing = 0,
  kWaitArchitecture = 1,  // command 11: the switch of the architecture setting is given back
  kWaitPolyline = 2,      // command 118
  kWaitLineType = 3,      // command 126
  kWaitColour = 4,        // command 127
  kWaitObject = 5,        // command 134: its command object ran
};

// The frame of mode 3003: plain data, dropped without a destructor. The requested modes write
// through their blocks into the fields below, so they all stay in the frame.
struct TNumberedCommandState {
  std::int16_t command;
  std::int16_t waiting;
  TEntityAddress firstVertex, lastVertex;
  std::int32_t vertexCount;
  std::uint8_t restart;
  std::uint8_t closed;
  std::int16_t savedMenu;
  std::int16_t lineType;
  std::int16_t colour;
  std::int16_t linePick;
  std::int16_t linePage;
  std::int16_t parameterWord;
  TPointSequenceRequest sequence;
  TIdentifyRequest identify;
  TKeyOrPointRequest result;  // the architecture commands' result block
  TMode1105Request walls;
  TMode1007Request viewToLayer;
  TMode104Request mode104;
  TListPickRequest list;
  TColourRequest colourBlock;
  TO2cImportAndInsertMenu* objectMenu;  // command 134's, freed when the command ends
};
static_assert(std::is_trivially_destructible_v<TNumberedCommandState>);

bool ArchitectureOn() { return ViewState().BuildingMode(); }

std::int32_t LayerWord(TEntityAddress a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.offset)) << 16);
}

// Commands whose partner (a later link or form) is not in the program: told as a mode that cannot
// be called, and the command ends without harm.
std::int16_t NotThere(TNumberedCommandState& s) {
  ReportUnknownMode(s.command);
  return kModeStay;
}

// ---- The polyline loop (118) -------------------------------------------------------------------

void DropChain(TNumberedCommandState& s) {
  if (IsNilAddress(s.firstVertex) && IsNilAddress(s.lastVertex)) return;
  FreePathChain(DrawingStore(), s.firstVertex, s.lastVertex);
  s.restart = 1;
}

std::int16_t AskPolyline(TNumberedCommandState& s) {
  s.waiting = kWaitPolyline;
  SetMenuNumber(kPolylineMenu);
  ClearKeyMenu();
  s.vertexCount = 1;
  std::int16_t result = 0;
  RequestPointSequenceEx(kPolylinePrompt, 1, 1, &s.restart, &s.closed, &s.firstVertex, &s.lastVertex,
                         kKeepDisplayMode, s.sequence, result);
  return result;
}

// One undo step per polyline, as the curves menu stores its own.
void StorePolyline(TNumberedCommandState& s) {
  const TDrawingSettings& d = DrawingSettings();
  BeginUndoStep();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.firstVertex = s.firstVertex;
  r.lastVertex = s.lastVertex;
  r.pclos = s.closed != 0;
  r.base = d.DefaultBase();
  r.hite = d.DefaultHeight();
  const TEntityAddress layer = d.CurrentLayer();
  CloseLayerGroup(layer);
  if (AddEntity(r, CurrentEntityStyle(), layer)) {
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(r)) ReadEntity(r, r.addr);
    CloseLayerGroup(layer);
    JournalEntityCreatedNote(r);
    SetNilAddress(s.firstVertex);
    SetNilAddress(s.lastVertex);
  } else {
    // A locked layer or a full drawing: the vertices would stay behind with no owner.
    DropChain(s);
    ReportEntityNotStored();
  }
  EndUndoStep(kPolylineUndoLabel);
}

std::int16_t PolylineAnswered(TNumberedCommandState& s) {
  const TPointSequenceRequest& b = s.sequence;
  if (b.resultKind == kOutlineFinished && !IsNilAddress(s.firstVertex) && !IsNilAddress(s.lastVertex)) {
    StorePolyline(s);
    s.restart = 1;
    SetMenuNumber(s.savedMenu);
    return AskPolyline(s);
  }
  if (b.resultKind == kOutlineKeyEnded && b.key == kShiftF10Code) {
    DropChain(s);
    SetMenuNumber(s.savedMenu);
    return kModeLeave;
  }
  // Another key: asked again, the points given so far go on into the same chain. A chain that can
  // no longer be read would end every new request at once.
  if (b.resultKind != kOutlineKeyEnded) DropChain(s);
  return AskPolyline(s);
}

// ---- The line type (126) and the colour (127) ---------------------------------------------------

std::int16_t AskLineType(TNumberedCommandState& s) {
  s.waiting = kWaitLineType;
  ClearKeyMenu();
  SetKeyLabel(kBackKeyIndex, kBackLabel, true);
  s.linePick = 0;
  std::int16_t result = 0;
  RequestListPick(&s.linePick, &s.linePage, kLineTypeListPrompt, kLineTypesPerPage, s.list, result);
  return result;
}

std::int16_t LineTypeAnswered(TNumberedCommandState& s) {
  if (s.list.resultKind == 0 && s.linePick > 0) {
    s.lineType = s.linePick;
    CurrentEntityStyle().linetype = s.lineType;
    return kModeLeave;
  }
  if (s.list.resultKind == 2 && s.linePick == kBackKeyIndex) return kModeLeave;
  return AskLineType(s);
}

// ---- The commands -------------------------------------------------------------------------------

std::int16_t Architecture(TNumberedCommandState& s) {
  if (!ArchitectureOn()) {
    ShowInfoMessage(kArchitectureOffMessage);
    return kModeStay;
  }
  std::int16_t result = 0;
  switch (s.command) {
    case 108: RequestIdentify(0, Sys().cursorPoint, s.identify, result); break;
    case 109: SetNextMode1140(result); break;
    case 110: RequestMode1105(Sys().cursorPoint, 0, s.walls, result); break;
    case 111: SetNextMode1106(result); break;
    case 112: SetNextMode1139(result); break;
    case 113: SetNextMode1138(result); break;
    case 114: SetNextMode1109(result); break;
    case 115: SetNextMode1123(result); break;
    case 116: RequestMode1135(s.result, result); break;
    case 117: RequestMode1141(s.result, result); break;
    default: break;
  }
  return result;
}

std::int16_t ThreeDVariant(TNumberedCommandState& s) {
  static constexpr std::int16_t kModes[] = {1012, 1010, 1011, 1015};
  ViewState().SetPlaneKind(s.command % 2 == 0 ? 1 : 2);
  return kModes[(s.command - 88) / 2];
}

std::int16_t RunCommand(TNumberedCommandState& s) {
  const int n = s.command;
  const std::int16_t mode = NumberedCommandMode(n);
  if (mode == 0) return kModeLeave;
  if (mode != kCommandActs) return mode;
  if (n >= 88 && n <= 95) return ThreeDVariant(s);
  if (n >= 108 && n <= 117) return Architecture(s);
  std::int16_t result = 0;
  switch (n) {
    case 7: RequestIdentify(0, Sys().cursorPoint, s.identify, result); return result;
    case 11:
      // The walls' own switch of the architecture setting is held while the command runs.
      SetBuildingModeSwitchable(0);
      s.waiting = kWaitArchitecture;
      return ArchitectureOn() ? kArchitectureMenuMode : k2DWallsMode;
    case 27:
      if (PlotterSetupPort().PlotterConfigured()) return kPlottingMode;
      ShowInfoMessage(Msg(2060));
      return kModeStay;
    case 71:
      RequestMode1007(0, LayerWord(DrawingSettings().CurrentLayer()), s.viewToLayer, result);
      return result;
    case 118:
      s.restart = 1;
      return AskPolyline(s);
    case 121: ToggleHatching(); return kModeStay;
    case 122: ToggleFillDisplay(); return kModeStay;
    case 125:
      s.parameterWord = 0;
      RequestMode104(s.parameterWord, s.mode104, result);
      return result;
    case 126: return AskLineType(s);
    case 127:
      s.waiting = kWaitColour;
      RequestGetColour(&s.colour, kColourPrompt, s.colourBlock, result);
      return result;
    case 131: GlobalViewPort().PaneCommand(kPaneLayoutCommand); return kModeStay;
    case 134:
      s.waiting = kWaitObject;
      s.objectMenu = new TO2cImportAndInsertMenu();
      s.objectMenu->RequestRun(result);
      return result;
    case 124: TViewOvrinOEM(); return kModeStay;
    case 128: PostRecognizerHide(0); return kModeStay;
    // The drawing properties form comes with its own part of the program.
    case 34: return NotThere(s);
    default: return kModeLeave;
  }
}

void FreeObjectMenu(TNumberedCommandState& s) {
  delete s.objectMenu;
  s.objectMenu = nullptr;
}

std::int16_t Enter(TNumberedCommandState& s, TMode3003Request* io) {
  s.command = io != nullptr ? io->word : 0;
  s.objectMenu = nullptr;
  SetNilAddress(s.firstVertex);
  SetNilAddress(s.lastVertex);
  s.savedMenu = GetMenuNumber();
  const TEntityStyle& style = CurrentEntityStyle();
  s.lineType = style.linetype;
  s.colour = style.color;
  return RunCommand(s);
}

std::int16_t Step(TNumberedCommandState& s, TMode3003Request*) {
  const std::int16_t waiting = s.waiting;
  s.waiting = kWaitNothing;
  switch (waiting) {
    case kWaitArchitecture: SetBuildingModeSwitchable(1); break;
    case kWaitPolyline: return PolylineAnswered(s);
    case kWaitLineType: return LineTypeAnswered(s);
    case kWaitColour: CurrentEntityStyle().color = s.colour; break;
    case kWaitObject: FreeObjectMenu(s); break;
    default: break;
  }
  s.command = 0;
  return kModeLeave;
}

void Cancel(TNumberedCommandState& s, TMode3003Request*) {
  // An abort must not leave the walls' switch held for the rest of the run.
  if (s.waiting == kWaitArchitecture) SetBuildingModeSwitchable(1);
  if (s.waiting == kWaitPolyline) DropChain(s);
  FreeObjectMenu(s);
  s.command = 0;
}

}  // namespace numbered_commands
}  // namespace

void RegisterNumberedCommandMode() {
  using namespace numbered_commands;
  RegisterMode(kNumberedCommandMode,
               DefineMode<TNumberedCommandState, TMode3003Request*>(Enter, Step, Cancel));
}

}  // namespace kv
