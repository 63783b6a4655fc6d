#include "commands2d/polylines/curves_menu.h"

#include <cstring>
#include <type_traits>

#include "commands2d/constructions/circle_modes.h"
#include "commands2d/constructions/polygon_mode.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace curves_menu {

constexpr std::int16_t kPolylineKey = 16;  // Shift+F6
constexpr std::int16_t kBackMenuKey = 20;  // Shift+F10
constexpr std::int16_t kZonePrompt = Msg(3105);
constexpr std::int16_t kOutlineInputMode = 18;
// The sequence input draws the chain as it grows and lets F5 switch the closed flag.
constexpr std::uint8_t kDrawChain = 1;
constexpr std::uint8_t kClosedToggle = 1;

enum TCurvesStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepCalled = 2,  // a construction of the key table runs
  kStepPolyline = 20,
  kStepZone = 30,
};

struct TCurveKey {
  std::int16_t key;  // 1..19
  std::int16_t label;
  void (*start)(std::int16_t& result);  // none for the polyline
};
constexpr TCurveKey kCurveKeys[] = {
    {1, Msg(3288), SetNextMode361},  {2, Msg(3289), SetNextMode364},  {3, Msg(3560), SetNextMode365},
    {4, Msg(3566), SetNextMode366},  {5, Msg(3561), SetNextMode367},  {6, Msg(3562), SetNextMode375},
    {7, Msg(3563), SetNextMode376},  {8, Msg(3564), SetNextMode377},  {9, Msg(3565), SetNextMode363},
    {10, Msg(4087), SetNextMode384}, {11, Msg(3293), SetNextMode369}, {12, Msg(3294), SetNextMode370},
    {13, Msg(3295), SetNextMode371}, {14, Msg(4055), SetNextMode383}, {15, Msg(3291), SetNextMode368},
    {kPolylineKey, kPolylineLabel, nullptr},
    {17, Msg(3520), SetNextMode372}, {18, Msg(3522), SetNextMode373}, {19, Msg(3724), SetNextMode379},
};

// The frame of mode 360: plain data, dropped without a destructor. The sequence input writes
// through its block into closed, restart and the two vertex addresses, so they stay here.
struct TCurvesMenuState {
  std::int16_t step;
  std::uint8_t closed;
  std::uint8_t restart;  // the next sequence starts a new chain
  TEntityAddress firstVertex, lastVertex;
  std::int16_t inputOption;  // handed back to the sequence input while the menu stays open
  TShortString zone;
  std::int16_t returnStep;  // where the zone question goes on
  std::int16_t calledMode;
  TKeyOrPointRequest menuBlock;
  TPointSequenceRequest sequenceBlock;
  TZoneLayerRequest zoneBlock;
};
static_assert(std::is_trivially_destructible_v<TCurvesMenuState>);

// The chain the sequence input built and no polyline took over goes back to the store; the next
// sequence starts afresh.
void DropChain(TCurvesMenuState& s) {
  if (IsNilAddress(s.firstVertex) && IsNilAddress(s.lastVertex)) return;
  FreePathChain(DrawingStore(), s.firstVertex, s.lastVertex);
  s.restart = 1;
}

void StorePolyline(TCurvesMenuState& s) {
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
    JournalEntityCreatedNote(r);
    s.firstVertex = NilAddress();
    s.lastVertex = NilAddress();
  } else {
    // A locked layer or a full drawing: the vertices would stay behind with no owner.
    DropChain(s);
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  EndUndoStep(kPolylineLabel);
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t Ask(TCurvesMenuState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu:
      SetMenuNumber(kCurvesMenuNumber);
      ClearKeyMenu();
      for (const TCurveKey& k : kCurveKeys) {
        SetKeyLabel(k.key, k.label, true);
        // The window dims a key whose construction is not there yet.
        std::int16_t mode = kOutlineInputMode;
        if (k.start != nullptr) k.start(mode);
        SetKeyMode(k.key, mode);
      }
      ShowExitKey();
      ShowPromptMessage(kCurvesMenuPrompt);
      RequestKeyOrPoint(0, s.menuBlock, result);
      return result;
    case kStepCalled: return s.calledMode;
    case kStepPolyline:
      SetMenuNumber(kPolylineMenuNumber);
      ClearKeyMenu();
      s.closed = 1;
      RequestPointSequenceEx(kPolylinePrompt, kDrawChain, kClosedToggle, &s.restart, &s.closed, &s.firstVertex,
                             &s.lastVertex, kKeepDisplayMode, s.sequenceBlock, result);
      s.sequenceBlock.restartKind = s.inputOption;
      return result;
    case kStepZone:
      ShowPromptMessage(kZonePrompt);
      RequestZoneLayerMode(s.zoneBlock, result);
      s.zoneBlock.create = 1;
      std::memcpy(s.zoneBlock.kind, LayerKindCON().data(), kLayerKindLength);
      return result;
    default: return kModeLeave;
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void MenuAnswered(TCurvesMenuState& s) {
  const std::int16_t key = FunctionKeyIndex(s.menuBlock.key);
  if (key == kBackMenuKey) {
    s.step = kStepLeave;
    return;
  }
  for (const TCurveKey& k : kCurveKeys) {
    if (k.key != key) continue;
    if (k.start == nullptr) {
      s.inputOption = 0;
      s.step = kStepPolyline;
    } else {
      k.start(s.calledMode);
      s.step = kStepCalled;
    }
    return;
  }
}

void SequenceAnswered(TCurvesMenuState& s) {
  const TPointSequenceRequest& b = s.sequenceBlock;
  if (b.resultKind == kOutlineFinished && !IsNilAddress(s.firstVertex) && !IsNilAddress(s.lastVertex)) {
    StorePolyline(s);
    s.restart = 1;
    s.inputOption = b.restartKind;
    return;
  }
  if (b.resultKind == kOutlineKeyEnded && b.functionKey == kBackMenuKey) {
    DropChain(s);
    s.inputOption = 0;
    s.step = kStepMenu;
  } else if (b.resultKind != kOutlineKeyEnded) {
    // A chain that can no longer be read would end every new request at once.
    DropChain(s);
  }
  // Any other key: asked again, the points given so far go on into the same chain.
}

void ZoneAnswered(TCurvesMenuState& s) {
  if (s.zoneBlock.resultKind != kZoneChosen) {
    s.step = kStepLeave;
    return;
  }
  if (!ActivateZoneConstructionLayer(s.zoneBlock.zone.View())) return;
  SwitchZoneLayers(true);
  s.step = s.returnStep;
}

std::int16_t Step(TCurvesMenuState& s) {
  switch (s.step) {
    case kStepMenu: MenuAnswered(s); break;
    case kStepCalled: s.step = kStepMenu; break;
    case kStepPolyline: SequenceAnswered(s); break;
    case kStepZone: ZoneAnswered(s); break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

std::int16_t Enter(TCurvesMenuState& s) {
  s.restart = 1;
  s.inputOption = 0;
  s.zone = TShortString();
  s.step = kStepMenu;
  const bool zones = ViewState().BuildingMode() && DrawingSettings().DoubleLineMode() == 1;
  if (zones && !SyncZoneConstruction(s.zone, true)) {
    s.returnStep = kStepMenu;
    s.step = kStepZone;
  }
  return Ask(s);
}

void Cancel(TCurvesMenuState& s) {
  DropChain(s);
  s.step = kStepLeave;
}

}  // namespace curves_menu
}  // namespace

void RegisterCurvesMenuModes() {
  using namespace curves_menu;
  RegisterMode(kCurvesMenuMode, DefineMode<TCurvesMenuState, void>(Enter, Step, Cancel));
}

}  // namespace kv
