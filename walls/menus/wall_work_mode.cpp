#include "walls/menus/wall_work_mode.h"

#include <type_traits>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/view_state.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "walls/outline/wall_outline.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace wall_work_mode {

constexpr std::int16_t kWorkModeTitle = Msg(2903);
constexpr std::int16_t kBackKeyNumber = 20;

enum TWorkModeStep : std::int32_t { kWorkModeLeave = 0, kWorkModeMenu = 1 };

// The frame of mode 1140: plain data, dropped without a destructor.
struct TWallWorkModeState {
  std::int32_t step;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TWallWorkModeState>);

// One function key that flips one bit: its label, and the info messages for the bit now set and
// now clear. Keys 2 to 4 are labelled only while the work mode (bit 0) is on, but act always.
struct TFlagKey {
  std::int16_t key;
  std::uint16_t bit;
  std::int16_t label;
  std::int16_t nowOn;
  std::int16_t nowOff;
};
constexpr TFlagKey kFlagKeys[] = {
    {1, kWallFlagOutlineMode, Msg(6005), Msg(6009), Msg(6010)},
    {2, kWallFlagSymbols, Msg(6006), Msg(6011), Msg(6012)},
    {3, kWallFlagMarkedProfile, Msg(6007), Msg(6013), Msg(6014)},
    {4, kWallFlagLayers, Msg(6008), Msg(6015), Msg(6016)},
};

// Key 6 alternates the plan symbols of the openings (bit 4) with their 3D symbols left out of the
// faces (bit 5).
constexpr std::int16_t kSymbolsKey = 6;
constexpr std::int16_t kSymbolsLabel = Msg(6360);
constexpr std::int16_t kPlanSymbolsMessage = Msg(6361);
constexpr std::int16_t kFaceSymbolsOffMessage = Msg(6362);

std::uint16_t Flags() { return ViewState().WallDisplayFlags(); }

std::int16_t ShowMenu(TWallWorkModeState& s) {
  const std::uint16_t flags = Flags();
  ShowMenuTitle(kWorkModeTitle);
  ClearKeyMenu();
  const bool workMode = (flags & kWallFlagOutlineMode) != 0;
  for (const TFlagKey& k : kFlagKeys) {
    if (k.key == 1 || workMode) SetToggleKeyLabel(k.key, k.label, (flags & k.bit) != 0, true);
  }
  SetToggleKeyLabel(kSymbolsKey, kSymbolsLabel, (flags & kWallFlagOpeningSymbols) != 0, true);
  ShowExitKey();
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

void FlipFlag(const TFlagKey& k) {
  const std::uint16_t flags = Flags();
  const std::uint16_t changed = flags ^ k.bit;
  RedrawWallsWithFlags(flags, changed);
  ShowInfoMessage((changed & k.bit) != 0 ? k.nowOn : k.nowOff);
}

void AlternateOpeningSymbols() {
  const std::uint16_t flags = Flags();
  std::uint16_t changed = 0;
  std::int16_t message = 0;
  if ((flags & kWallFlagOpeningSymbols) != 0) {
    changed = (flags & ~kWallFlagOpeningSymbols) | kWallFlagNoOpeningFaceSymbols;
    message = kFaceSymbolsOffMessage;
  } else {
    changed = (flags & ~kWallFlagNoOpeningFaceSymbols) | kWallFlagOpeningSymbols;
    message = kPlanSymbolsMessage;
  }
  ShowInfoMessage(message);
  RedrawWallsWithFlags(flags, changed);
}

// Any other key, and a point, leave the flags and the screen as they are.
void Key(TWallWorkModeState& s, std::int16_t key) {
  if (key == kBackKeyNumber) {
    s.step = kWorkModeLeave;
    return;
  }
  if (key == kSymbolsKey) {
    AlternateOpeningSymbols();
    return;
  }
  for (const TFlagKey& k : kFlagKeys) {
    if (k.key == key) FlipFlag(k);
  }
}

std::int16_t Step(TWallWorkModeState& s) {
  if (s.step != kWorkModeMenu) return kModeLeave;
  if (s.pointBlock.kind == kPointKeyEnded) Key(s, s.pointBlock.functionKey);
  if (s.step == kWorkModeLeave) return kModeLeave;
  return ShowMenu(s);
}

std::int16_t Enter(TWallWorkModeState& s) {
  s.step = kWorkModeMenu;
  return ShowMenu(s);
}

}  // namespace wall_work_mode
}  // namespace

void RedrawWallsWithFlags(std::uint16_t oldFlags, std::uint16_t newFlags) {
  TDisplayContext screen;
  InitScreenDisplayContext(screen);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeVisibleLayers);
  FilterAllowType(filter, static_cast<int>(TEntityType::wall));
  bool broken = BreakPort().CheckBreak() != kBreakNone;
  // One device drawing round the whole walk, as a repaint has it.
  EditDisplayPort().BeginDeviceDraw();
  TEntityRecord wall;
  for (TEntityAddress at = FirstFilteredEntity(filter); !broken && ReadEntity(wall, at);
       at = NextFilteredEntity(wall, filter)) {
    // Each drawing gets the screen's context as set up, not what the wall before left in it
    // (its highlight, its depths): the erase must retrace the look a repaint gave, the draw give
    // the look the next repaint will.
    TDisplayContext erase = screen;
    erase.wallFlags = oldFlags;
    DrawEntityInContext(erase, wall, kDrawErase, true);
    TDisplayContext draw = screen;
    draw.wallFlags = newFlags;
    DrawEntityInContext(draw, wall, kDrawDraw, true);
    broken = BreakPort().CheckBreak() != kBreakNone;
  }
  EditDisplayPort().EndDeviceDraw();
  ViewState().SetWallDisplayFlags(newFlags);
}

void RegisterWallWorkMode() {
  using namespace wall_work_mode;
  RegisterMode(kWallWorkMode, DefineMode<TWallWorkModeState, void>(Enter, Step));
}

}  // namespace kv
