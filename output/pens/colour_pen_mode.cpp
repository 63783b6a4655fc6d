/*
 * Lets the user assign plotter pens to drawing colours through a key menu, a typed colour number
 * and the pen table navigator. The mode works in rounds: an Ask function records the step in the
 * state, issues one request and returns its result, and ColourPenStep reads the answer from the
 * state when the mode is called again. A colour, keyed or typed, goes through PickPen, which reads
 * and writes the pen assignment, and the menu is then shown afresh. The two text functions at the
 * end are shared with the pen menu mode.
 */
#include "output/pens/colour_pen_mode.h"

#include <cstdlib>
#include <string>
#include <type_traits>

#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "output/pens/pen_table_conversions.h"
#include "output/ports/catalogue.h"
#include "output/print/print_settings.h"
#include "platform/files/files.h"
#include "symbols/pens/pen_files.h"

namespace kv {
namespace {
namespace colour_pen_mode {

constexpr std::int16_t kMenuNumber = 249;
constexpr std::int16_t kMenuPrompt = Msg(670);
constexpr std::int16_t kColourByNumberKey = Msg(4267);
constexpr std::int16_t kPenMenuKey = Msg(4907);
constexpr std::int16_t kPenFileInfoText = Msg(4908);
constexpr std::int16_t kNoPenFileText = Msg(4909);
constexpr std::int16_t kDefaultPenTableText = Msg(4911);
constexpr std::int16_t kPickPenPrompt = Msg(1932);
constexpr std::int16_t kColourNumberPrompt = Msg(2218);
constexpr std::int16_t kColourRangeText = Msg(1834);
constexpr std::int16_t kMissingTableText = Msg(6380);
constexpr std::int16_t kMissingTableTailText = Msg(6381);
constexpr std::size_t kInfoLineLength = 79;
constexpr int kTableCapacity = 255;
constexpr int kKeyCapacity = 255;
constexpr int kColourByNumberMenuKey = 18;
constexpr int kPenMenuMenuKey = 19;
constexpr int kBackMenuKey = 20;

// Names the answer being waited for, not the work in progress; ColourPenStep ends the mode on a
// value it has no case for.
enum TColourPenStep : std::int16_t { kStepLeave = 0, kStepMenu = 1, kStepNumber = 3, kStepPenMenu = 10 };

// Kept between calls of the mode, since the requests deliver into its fields: key, number, integer
// and penMenu must stay in place until the answer is read. It has to remain trivially
// destructible, so texts are held as TShortString, not std::string.
struct TColourPenState {
  std::int16_t step;
  std::int16_t colour;
  std::int16_t pen;
  std::int16_t form;
  TShortString tablePath;
  TShortString chosenKey;
  std::int16_t key;
  std::int16_t number;
  TIntegerRequest integer;
  TMode3009Request penMenu;
};
static_assert(std::is_trivially_destructible_v<TColourPenState>);

std::int16_t AskColourMenu(TColourPenState& s) {
  s.step = kStepMenu;
  SetMenuNumber(kMenuNumber);
  ClearKeyMenu();
  for (int c = 1; c <= 15; ++c) {
    TShortString name;
    GetColourNameText(c, false, name);
    SetKeyLabelText(c, name.View());
  }
  SetKeyLabel(kColourByNumberMenuKey, kColourByNumberKey, true);
  SetKeyLabel(kPenMenuMenuKey, kPenMenuKey, true);
  ShowExitKey();
  ShowPromptMessage(kMenuPrompt);
  // Preset to leave, so the mode ends if the request does not set a result.
  std::int16_t result = kModeLeave;
  RequestGetKey(s.key, result);
  return result;
}

std::int16_t AskColourNumber(TColourPenState& s) {
  s.step = kStepNumber;
  // Cleared so that the number of an earlier round cannot pass for a new answer; 0 itself fails
  // the range check in ColourPenStep.
  s.number = 0;
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.number, 3, kColourNumberPrompt, 0, s.integer, result);
  return result;
}

// The pen of the colour from the pen table, as the navigator lets the user pick it.
void PickPen(TColourPenState& s) {
  // The present pen is both the key the navigator starts from and the value written back when
  // nothing valid is chosen.
  s.pen = PenOfColour(s.colour);
  std::string name;
  // An empty name counts as none, so both cases fall back to the default table.
  if (!ReadStringAttribute("PENFILE", name) || name.empty()) name = MessageText(kDefaultPenTableText);
  std::int32_t form = 1;
  if (!ReadIntegerAttribute("PENFORM", form)) form = 1;
  s.form = static_cast<std::int16_t>(form);
  // Kept without an extension: the navigator and the missing-table text get the bare path, and
  // only the existence check adds ".DBF".
  std::string path = GetPath(kPenFilesPathSlot) + name;
  s.tablePath = TShortString(path);
  std::string system;
  const bool exists = platform::ResolvePath(path + ".DBF", system) == 0 && platform::FileExists(system);
  if (exists) {
    ClearKeyMenu();
    ShowPromptMessage(kPickPenPrompt);
    std::uint16_t recNo = 0;
    std::string key = std::to_string(s.pen);
    // Preset to Esc, so a navigator that sets no key code chooses nothing; only Enter (13) below
    // accepts a key.
    std::int16_t cancel = 1, keyCode = 27;
    TableNavigatorPort().NavigatePenTable(path, kTableCapacity, recNo, key, kKeyCapacity, cancel, keyCode, s.form,
                                          s.colour);
    if (keyCode == 13) {
      // The key may come padded with leading blanks: " 7" is cut to "7" and gives pen 7, while a
      // key of blanks alone is ignored.
      const std::size_t first = key.find_first_not_of(' ');
      std::int16_t chosen = 0;
      // Only a pen the plotter has: another key leaves the colour's pen as it was.
      if (first != std::string::npos && ParseSmallInt(key.substr(first), chosen) == 0 && chosen != 0 &&
          std::abs(chosen) <= kPenCount) {
        s.pen = chosen;
        s.chosenKey = TShortString(key.substr(first));
      }
    }
  } else {
    ShowInfoText(MissingPenTableText(path));
  }
  // Reached on every path, so an unchosen or missing table just stores the old pen again. The sign
  // is dropped here: a key of -7 passes the check above and is stored as pen 7.
  SetPenOfColour(s.colour, static_cast<std::int16_t>(std::abs(s.pen)));
}

std::int16_t ColourPenEnter(TColourPenState& s) {
  s = TColourPenState{};
  s.colour = 16;
  s.form = 1;
  ShowPenFileInfo();
  return AskColourMenu(s);
}

std::int16_t ColourPenStep(TColourPenState& s) {
  switch (s.step) {
    case kStepMenu: {
      // Shift+F8 arrives as index 18 and Shift+F9 as 19. An index without a use falls through to
      // the menu again.
      const int n = FunctionKeyIndex(s.key);
      if (n >= 1 && n <= 15) {
        s.colour = static_cast<std::int16_t>(n);
        PickPen(s);
      } else if (n == kColourByNumberMenuKey) {
        return AskColourNumber(s);
      } else if (n == kPenMenuMenuKey) {
        // Set before the request, so that the return from the pen menu finds its own case, which
        // rebuilds this mode's key labels.
        s.step = kStepPenMenu;
        std::int16_t result = kModeLeave;
        RequestMode3009(0, s.penMenu, result);
        return result;
      } else if (n == kBackMenuKey) {
        return kModeLeave;
      }
      return AskColourMenu(s);
    }
    case kStepNumber:
      // Checked before the number becomes the colour, so PickPen gets only 1 to kPenCount; 0 or
      // 300 brings the message and the same question again.
      if (s.number < 1 || s.number > kPenCount) {
        ShowInfoMessage(kColourRangeText);
        return AskColourNumber(s);
      }
      s.colour = s.number;
      PickPen(s);
      return AskColourMenu(s);
    case kStepPenMenu: return AskColourMenu(s);
    default: return kModeLeave;
  }
}

}  // namespace colour_pen_mode
}  // namespace

void ShowPenFileInfo() {
  std::string name;
  if (ReadStringAttribute("PENFILE", name)) {
    ShowInfoText(MessageText(colour_pen_mode::kPenFileInfoText) + name + ".dbf");
  } else {
    ShowInfoMessage(colour_pen_mode::kNoPenFileText);
  }
}

std::string MissingPenTableText(std::string_view path) {
  const std::string head = MessageText(colour_pen_mode::kMissingTableText);
  const std::string tail = MessageText(colour_pen_mode::kMissingTableTailText);
  std::string shown(path);
  // Compared before subtracting because the sizes are unsigned and would wrap. With two messages
  // of 6 characters the room is 79 - 12 = 67, so a path of 100 loses its first 33 and keeps the
  // end, where the table's name stands.
  const std::size_t room = colour_pen_mode::kInfoLineLength > head.size() + tail.size()
                               ? colour_pen_mode::kInfoLineLength - head.size() - tail.size()
                               : 0;
  if (shown.size() > room) shown.erase(0, shown.size() - room);
  return head + shown + tail;
}

void RegisterColourPenMode() {
  using namespace colour_pen_mode;
  RegisterMode(kColourPenMode, DefineMode<TColourPenState, void>(ColourPenEnter, ColourPenStep));
}

}  // namespace kv
