/*
 * Runs a menu as a mode that alternates between two waits: for a key on its page, and for the end
 * of the mode that key started. The item kept in the mode's state tells the step which of the two
 * has just ended. A key becomes an index, is looked up in a table and answered with the mode to
 * run next. The menu flag lives in the context, apart from the mode's state, so other code can
 * read it; starting sets it, and both leaving and the mode's last handler clear it.
 */
#include "engine/commands/menu_3d.h"

#include "database/drawing/drawing_state.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
namespace menu_3d {

struct TMenu3DFlag {
  bool on = false;
};

// The menu item: the page, leaving, or the item of the key chosen (whose mode then runs).
constexpr std::int16_t kItemShowPage = 42;
constexpr std::int16_t kItemLeave = 0;

constexpr int kMenuNumber = -163;
constexpr std::int16_t kPlanView = 0;
constexpr std::int16_t kPlanPrompt = Msg(5413);
constexpr std::int16_t kViewPrompt = Msg(5754);
// The view-state switches that the 3D commands start from cleared.
constexpr int kClearedViewSwitches[] = {8, 15, 16, 258, 259};

struct TMenuKey {
  int key;  // 1..20
  std::int16_t label;
};
// Each index here also needs a row in kMenuChoices, or its labelled key would only show the page
// again. Key 20 is missing because ShowExitKey deals with leaving.
constexpr TMenuKey kMenuKeys[] = {
    {1, Msg(3269)}, {2, Msg(3271)},  {3, Msg(3273)},  {4, Msg(3275)},  {5, Msg(3276)},
    {6, Msg(3257)}, {7, Msg(3279)},  {8, Msg(4815)},  {9, Msg(3818)},  {11, Msg(3268)},
    {12, Msg(3487)}, {13, Msg(3249)}, {15, Msg(4329)}, {19, Msg(4377)},
};

struct TMenuChoice {
  int key;  // 1..20
  std::int16_t item;
  std::int16_t mode;
};
constexpr std::int16_t kIdentifyMode = 1119;
constexpr TMenuChoice kMenuChoices[] = {
    {1, 5, 1027},   {2, 6, 1028},   {3, 7, 1029},   {4, 10, 1044},  {5, 11, 1045},
    {6, 8, 1030},   {7, 4, 1026},   {8, 12, 1031},  {9, 9, 1032},   {11, 15, 519},
    {12, 13, kIdentifyMode},        {13, 14, 1024}, {15, 3, 1033},  {19, 1, 1001},
    {20, kItemLeave, 0},
};

struct TMenu3DState {
  std::int16_t item;
  TKeyOrPointRequest input;
  TIdentifyRequest identify;
};

std::int16_t ShowMenu3DPage(TMenu3DState& s) {
  // Marks the wait for a key: only with this item does the next step read s.input.
  s.item = kItemShowPage;
  ClearKeyMenu();
  for (const TMenuKey& k : kMenuKeys) SetKeyLabel(k.key, k.label, true);
  ShowExitKey();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(ViewState().ViewKind() != kPlanView ? kViewPrompt : kPlanPrompt);
  std::int16_t result = 0;
  RequestKeyOrPoint(0, s.input, result);
  return result;
}

std::int16_t LeaveMenu3D() {
  SetMenu3DActive(false);
  return kModeLeave;
}

// The key of the page, or the end of a mode it started.
std::int16_t Menu3DStep(TMenu3DState& s) {
  // Any other item means that a started mode has just ended, so s.input still holds the old key
  // and must not be looked up again.
  if (s.item != kItemShowPage) return ShowMenu3DPage(s);
  const std::int16_t key = FunctionKeyIndex(s.input.key);
  for (const TMenuChoice& c : kMenuChoices) {
    if (c.key != key) continue;
    s.item = c.item;
    if (c.item == kItemLeave) return LeaveMenu3D();
    if (c.mode == kIdentifyMode) {
      std::int16_t result = 0;
      const float noPoint[3] = {};
      RequestIdentify(0, noPoint, s.identify, result);
      return result;
    }
    // With key 15, for example, the item is now 3 and mode 1033 runs; when it ends, the next step
    // finds 3 instead of 42 and shows the page.
    return c.mode;
  }
  return ShowMenu3DPage(s);
}

}  // namespace menu_3d
}  // namespace

bool Menu3DActive() { return Ctx().State<menu_3d::TMenu3DFlag>().on; }
void SetMenu3DActive(bool on) { Ctx().State<menu_3d::TMenu3DFlag>().on = on; }

void Register3DMenuMode() {
  using namespace menu_3d;
  RegisterMode(k3DMenuMode, DefineMode<TMenu3DState, void>(
                                [](TMenu3DState& s) {
                                  SetMenu3DActive(true);
                                  TViewState& view = ViewState();
                                  for (int at : kClearedViewSwitches) view.SetByte(at, 0);
                                  return ShowMenu3DPage(s);
                                },
                                Menu3DStep, [](TMenu3DState&) { SetMenu3DActive(false); }));
}

}  // namespace kv
