// Modes 1066 and 1067: the surface and slab sub-menus of the shapes page. Each sets the kind of
// what the plane commands build (faces or slabs) on entry and keeps it after it is left.
#include <iterator>

#include "database/drawing/drawing_state.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "model3d/menus/command_numbers.h"
#include "model3d/menus/menu_modes.h"

namespace kv {
namespace {
namespace plane_menus {

// The step: the menu shown, left, or kFirstCommand plus the row of the command chosen.
constexpr std::int32_t kMenu = 1;
constexpr std::int32_t kLeave = 0;
// Row 0 is step 3 and the last of the eight rows is step 10, so a chosen command never collides
// with kLeave or kMenu.
constexpr std::int32_t kFirstCommand = 3;
constexpr int kBackKeyIndex = 20;

// One row serves both menus; they share the command and differ only in the label.
struct TPlaneMenuKey {
  int key;
  std::int16_t surfaceLabel, slabLabel;  // 0: not in that menu
  void (*set)(std::int16_t& result);
};
constexpr TPlaneMenuKey kKeys[] = {
    {1, Msg(4747), Msg(4848), SetNextMode1012}, {2, Msg(4597), Msg(4849), SetNextMode1011},
    {3, Msg(4748), Msg(4850), SetNextMode1010}, {4, Msg(4398), Msg(4851), SetNextMode1015},
    {5, Msg(4385), Msg(4852), SetNextMode1023}, {6, Msg(4749), Msg(4853), SetNextMode1052},
    {8, Msg(6678), 0, SetNextMode3014},         {19, Msg(4377), Msg(4377), SetNextMode1001},
};
constexpr std::int32_t kRows = static_cast<std::int32_t>(std::size(kKeys));

// What sets the two menus apart. The member pointer picks the label column, so the same code reads
// either menu through k.*menu.label.
struct TPlaneMenu {
  std::int16_t mode;
  std::int16_t planeKind;
  int menuNumber;
  std::int16_t prompt;
  std::int16_t TPlaneMenuKey::*label;
};
constexpr TPlaneMenu kSurfaceMenu{kSurfaceMenuMode, 1, -40, Msg(5586), &TPlaneMenuKey::surfaceLabel};
constexpr TPlaneMenu kSlabMenu{kSlabMenuMode, 2, -99, Msg(5593), &TPlaneMenuKey::slabLabel};

// Any number other than 1066 gives the slab menu, so call it only with the two modes registered
// here.
const TPlaneMenu& MenuOf(std::int16_t mode) { return mode == kSurfaceMenuMode ? kSurfaceMenu : kSlabMenu; }

struct TPlaneMenuState {
  std::int32_t step;
  TPointRequest input;
};

// The row of the menu's key, or -1.
std::int32_t RowOf(const TPlaneMenu& menu, int key) {
  // A key with label 0 in this menu counts as absent: key 8 is row 6 for the surface menu and -1
  // for the slab menu.
  for (std::int32_t row = 0; row < kRows; ++row)
    if (kKeys[row].key == key && kKeys[row].*menu.label != 0) return row;
  return -1;
}

// Turns the step into the mode's answer: leave, start the chosen command, or draw the menu and ask
// for input.
std::int16_t Show(const TPlaneMenu& menu, TPlaneMenuState& s) {
  std::int16_t result = 0;
  if (s.step == kLeave) return kModeLeave;
  if (s.step != kMenu) {
    kKeys[s.step - kFirstCommand].set(result);
    return result;
  }
  ClearKeyMenu();
  SetMenuNumber(menu.menuNumber);
  for (const TPlaneMenuKey& k : kKeys) {
    if (k.*menu.label == 0) continue;
    // The setter's number goes into a local and not into result, so labelling the keys starts no
    // command.
    std::int16_t mode = 0;
    k.set(mode);
    SetKeyLabel(k.key, k.*menu.label, true);
    SetKeyMode(k.key, mode);
  }
  ShowExitKey();
  ShowPromptMessage(menu.prompt);
  RequestGetPoint(kKeepDisplayMode, s.input, result);
  return result;
}

// Runs when whatever Show asked for has ended. After a command it goes back to the menu; after
// input it acts on the key, and an unknown key leaves the step at kMenu, so the menu is drawn
// again.
std::int16_t Step(const TPlaneMenu& menu, TPlaneMenuState& s) {
  if (s.step != kMenu) {
    s.step = kMenu;
  } else if (s.input.kind == kPointKeyEnded) {
    // A point picked in the drawing chooses nothing.
    const int key = s.input.functionKey;
    const std::int32_t row = RowOf(menu, key);
    if (key == kBackKeyIndex) {
      s.step = kLeave;
    } else if (row >= 0) {
      s.step = kFirstCommand + row;
    }
  }
  return Show(menu, s);
}

// Follows one key without running anything: key 4 in mode 1067 gives 1015, a key without a row
// gives the menu itself. It reads keys[0], so the span must not be empty.
TMenuKeyStep Walk(std::int16_t self, std::span<const int> keys) {
  std::int16_t mode = self;
  if (const std::int32_t row = RowOf(MenuOf(self), keys[0]); row >= 0) kKeys[row].set(mode);
  return {mode, 1};
}

void Register(const TPlaneMenu& menu) {
  // The handlers hold the menu by reference, so it must outlive the registration, as the two
  // namespace constants do.
  TModeEntry entry = DefineMode<TPlaneMenuState, void>(
      [&menu](TPlaneMenuState& s) {
        // Set on entry only; coming back from a command goes through Step, which leaves the kind
        // alone.
        ViewState().SetPlaneKind(menu.planeKind);
        s.step = kMenu;
        return Show(menu, s);
      },
      [&menu](TPlaneMenuState& s) { return Step(menu, s); }, [](TPlaneMenuState& s) { s.step = kLeave; });
  entry.keyWalk = Walk;
  RegisterMode(menu.mode, std::move(entry));
}

}  // namespace plane_menus
}  // namespace

void RegisterPlaneMenuModes() {
  plane_menus::Register(plane_menus::kSurfaceMenu);
  plane_menus::Register(plane_menus::kSlabMenu);
}

}  // namespace kv
