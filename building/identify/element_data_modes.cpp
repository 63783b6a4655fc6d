#include "building/identify/element_data_modes.h"

#include <string>
#include <type_traits>

#include "building/identify/identify_modes.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/global_commands.h"
#include "engine/selection/element_search.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

// ---- Mode 1126: one of the element's named sets becomes the current set ------------------------

constexpr std::int16_t kChooseSetPrompt = Msg(2969);
constexpr std::uint8_t kChooseSetPointOptions = 5;
constexpr std::uint16_t kNewEntitiesJoinSet = 0x8000;

struct TChooseSetState {
  std::int32_t step;  // 1 choose, 0 leave
  std::int16_t count;
  int sets[8];
  TPointRequest request;
};
static_assert(std::is_trivially_destructible_v<TChooseSetState>);

std::int16_t ShowChooseSet(TChooseSetState& s) {
  if (s.step != 1) return kModeLeave;
  SetMenuNumber(kChooseSetMenuNumber);
  ClearKeyMenu();
  for (int k = 0; k < s.count; ++k) {
    char name[kSelectionSetNameLength];
    DrawingSettings().SelectionSetName(s.sets[k], name);
    SetKeyLabelText(k + 1, std::string_view(name, kSelectionSetNameLength));
  }
  ShowExitKey();
  ShowPromptMessage(kChooseSetPrompt);
  s.request = TPointRequest{};
  std::int16_t result = 0;
  RequestGetPointEx(kKeepDisplayMode, kChooseSetPointOptions, s.request, result);
  return result;
}

std::int16_t EnterChooseSet(TChooseSetState& s, TEntityRecord* element) {
  s.step = 1;
  s.count = element != nullptr ? static_cast<std::int16_t>(ElementNamedSets(*element, s.sets)) : 0;
  return ShowChooseSet(s);
}

// A key carrying a set makes it current (the join bit kept); a point does nothing.
std::int16_t StepChooseSet(TChooseSetState& s, TEntityRecord*) {
  if (s.request.kind == kPointKeyEnded) {
    const std::int16_t key = s.request.key;
    const int n = FunctionKeyIndex(key);
    if (key == kBackKey) {
      s.step = 0;
    } else if (n >= 1 && n <= 8 && n <= s.count) {
      const std::uint16_t word = DrawingSettings().AutoSelection();
      DrawingSettings().SetAutoSelection(
          static_cast<std::uint16_t>((word & kNewEntitiesJoinSet) | (1u << s.sets[n - 1])));
      GlobalShellPort().ShowSelectionSetStatus();
    }
  }
  return ShowChooseSet(s);
}

// ---- Mode 1133: select by the sheet's criteria ---------------------------------------------------

// One shot: the given element heads the set, the sheet's operators narrow it to the matches.
std::int16_t SelectByData(char&, TMode1133Request* io) {
  if (io == nullptr) return kModeLeave;
  const int set = io->word;
  TCompareOperators operators{};
  ParseCompareOperators(operators);
  RedrawSelectionHighlight(true, true);
  if (auto* element = static_cast<TEntityRecord*>(io->pointer); element != nullptr) {
    TEntityRecord stored;
    if (ReadEntity(stored, element->addr)) AddToSelectionSet(set, stored);
  }
  SelectByElementData(operators, set);
  return kModeLeave;
}

}  // namespace

int ElementNamedSets(const TEntityRecord& element, int (&sets)[8]) {
  int count = 0;
  for (int n = 0; n < 8; ++n) {
    if ((element.ss >> n) & 1u) sets[count++] = n;
  }
  return count;
}

void RegisterElementDataModes() {
  RegisterMode(kChooseSelectionSetMode, DefineMode<TChooseSetState, TEntityRecord*>(
                                            EnterChooseSet, StepChooseSet,
                                            [](TChooseSetState&, TEntityRecord*) {}));
  RegisterMode(kSelectByDataMode, DefineMode<char, TMode1133Request*>(
                                      SelectByData, [](char&, TMode1133Request*) { return kModeLeave; }));
}

}  // namespace kv
