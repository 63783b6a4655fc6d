#include "walls/menus/architecture_menu.h"

#include <cstring>
#include <type_traits>

#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "walls/menus/building_requests.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace architecture_menu {

constexpr std::int16_t kTitle = Msg(6275);
constexpr std::int16_t kMenuPrompt = Msg(579);
constexpr std::int16_t kZonePrompt = Msg(3105);

enum TArchitectureStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepElementData = 2,
  kStepWallWorkMode = 3,
  kStepWalls = 4,
  kStepOpenings = 5,
  kStepCeilings = 6,
  kStepRooms = 7,
  kStepDimensioning = 8,
  kStepGenerate2D = 9,
  kStepGenerate3D = 10,
  kStepColumns = 12,
  kStepZone = 13,
  kStepParameters = 14,
};

// One key of the menu: its label, the step it leads to and the mode that step calls.
struct TArchitectureKey {
  int key;  // 1..20
  std::int16_t label;
  TArchitectureStep step;
  std::int16_t mode;
};

constexpr TArchitectureKey kKeys[] = {
    {1, Msg(2902), kStepElementData, 1119},   {2, Msg(2903), kStepWallWorkMode, kWallWorkMode},
    {3, Msg(3104), kStepZone, kZoneLayerMode}, {5, Msg(2904), kStepWalls, 1105},
    {6, Msg(2905), kStepOpenings, 1106},      {7, Msg(5920), kStepColumns, 1139},
    {8, Msg(2906), kStepCeilings, 1138},      {9, Msg(2907), kStepRooms, 1109},
    {10, Msg(2908), kStepDimensioning, 1123}, {12, Msg(2909), kStepGenerate2D, kGenerate2DMode},
    {13, Msg(2910), kStepGenerate3D, kGenerate3DMode}, {19, Msg(6447), kStepParameters, 1142},
};
constexpr int kBackMenuKey = 20;

const TArchitectureKey* KeyOfStep(std::int32_t step) {
  for (const TArchitectureKey& k : kKeys)
    if (k.step == step) return &k;
  return nullptr;
}

// The frame of mode 1110: plain data, dropped without a destructor. The key-or-point block is also
// the parameter block of the generations; the zone block's create flag and kind ask 1134 for the
// zone's construction layer.
struct TArchitectureMenuState {
  std::int32_t step;
  TKeyOrPointRequest request;
  TZoneLayerRequest zoneBlock;
  TIdentifyRequest identify;
  TMode1105Request walls;
};
static_assert(std::is_trivially_destructible_v<TArchitectureMenuState>);

std::int16_t ShowMenu(TArchitectureMenuState& s) {
  ClearKeyMenu();
  for (const TArchitectureKey& k : kKeys) {
    SetKeyLabel(k.key, k.label, true);
    SetKeyMode(k.key, k.mode);
  }
  ShowExitKey();
  ShowPromptMessage(kMenuPrompt);
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.request, result);
  return result;
}

std::int16_t AskZone(TArchitectureMenuState& s) {
  ShowPromptMessage(kZonePrompt);
  std::int16_t result = 0;
  RequestZoneLayerMode(s.zoneBlock, result);
  s.zoneBlock.create = 1;
  std::memcpy(s.zoneBlock.kind, LayerKindCON().data(), sizeof s.zoneBlock.kind);
  return result;
}

// The request of a command step.
std::int16_t CallCommand(TArchitectureMenuState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kStepElementData: RequestIdentify(0, Sys().cursorPoint, s.identify, result); break;
    case kStepWallWorkMode: SetNextMode1140(result); break;
    case kStepWalls: RequestMode1105(Sys().cursorPoint, 0, s.walls, result); break;
    case kStepOpenings: SetNextMode1106(result); break;
    case kStepCeilings: SetNextMode1138(result); break;
    case kStepRooms: SetNextMode1109(result); break;
    case kStepDimensioning: SetNextMode1123(result); break;
    case kStepGenerate2D: RequestMode1135(s.request, result); break;
    case kStepGenerate3D: RequestMode1141(s.request, result); break;
    case kStepColumns: SetNextMode1139(result); break;
    case kStepParameters: SetNextMode1142(result); break;
    default: break;
  }
  return result;
}

std::int16_t Show(TArchitectureMenuState& s) {
  ShowMenuTitle(kTitle);
  if (s.step == kStepLeave) return kModeLeave;
  if (s.step == kStepMenu) return ShowMenu(s);
  // A command that is not there yet is reported and the menu stays: it must not be lost for it.
  const TArchitectureKey* key = KeyOfStep(s.step);
  if (key == nullptr || !IsModeAvailable(key->mode)) {
    if (key != nullptr) ReportUnknownMode(key->mode);
    s.step = kStepMenu;
    return ShowMenu(s);
  }
  return s.step == kStepZone ? AskZone(s) : CallCommand(s);
}

void KeyRead(TArchitectureMenuState& s) {
  const int n = FunctionKeyIndex(s.request.key);
  if (n == kBackMenuKey) {
    s.step = kStepLeave;
    return;
  }
  for (const TArchitectureKey& k : kKeys)
    if (k.key == n) s.step = k.step;
}

// The zone's construction layer becomes the one to work on, alone with its zone on the screen; a
// zone that cannot be activated is asked for again.
void ZoneAnswered(TArchitectureMenuState& s) {
  if (s.zoneBlock.resultKind != kZoneChosen) {
    s.step = kStepLeave;
    return;
  }
  if (!ActivateZoneConstructionLayer(s.zoneBlock.zone.View())) return;
  SwitchZoneLayers(false);
  ActivateCurrentZoneLayer(LayerKindCON());
  s.step = kStepMenu;
}

std::int16_t Step(TArchitectureMenuState& s) {
  switch (s.step) {
    case kStepMenu: KeyRead(s); break;
    case kStepZone: ZoneAnswered(s); break;
    default: s.step = kStepMenu; break;
  }
  return Show(s);
}

std::int16_t Enter(TArchitectureMenuState& s) {
  s.step = kStepMenu;
  return Show(s);
}

void Cancel(TArchitectureMenuState& s) { s.step = kStepLeave; }

}  // namespace architecture_menu
}  // namespace

void RegisterArchitectureMenuMode() {
  using namespace architecture_menu;
  RegisterMode(kArchitectureMenuMode, DefineMode<TArchitectureMenuState, void>(Enter, Step, Cancel));
}

}  // namespace kv
