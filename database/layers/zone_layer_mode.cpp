/*
 * Runs the zone dialogue as a state machine whose frame, TZoneModeState, lives from one input to
 * the next. EnterZoneLayer starts at the menu; StepZoneLayer then passes each answer to the
 * handler of the current step, which reads it from the request blocks in the frame and either
 * calls Ask for the next input or ends the mode with kModeLeave. The outcome goes into the
 * caller's TZoneLayerRequest. The confirm and height steps are reached only when the caller wants
 * a zone created and it does not exist yet.
 */
#include "database/layers/zone_layer_mode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/zone_layers.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

// Wider than the kZoneNameMax characters a name may have, so that a name of five characters
// arrives whole and IsValidZoneName can refuse it.
constexpr std::int16_t kZoneNameInputMax = 132;
constexpr int kZoneMenuKeys = 15;

// Ask and StepZoneLayer handle kAskTop in their default branches, so a step added here needs a
// case of its own in both.
enum TZoneModeStep : std::int16_t { kChooseZone = 1, kConfirm = 2, kAskBase = 3, kAskTop = 4 };

// The frame of mode 1134: plain data, dropped without a destructor.
struct TZoneModeState {
  std::int16_t step;
  TZoneList zones;
  std::uint8_t rebuild;
  // Index in zones of the name on key 1. The page keys may push it out of range; ShowZoneMenu
  // brings it back before it is used.
  std::int16_t first;
  float base, top, height;
  std::uint8_t created;
  TShortString zone;
  TShortString input;
  // The blocks and the input text sit in the frame because the answer is read from them in a later
  // call, after Ask has returned.
  TStringRequest inputBlock;
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
};
// A member that owns memory, such as a std::string, would leak when the frame is dropped; this
// stops the build instead.
static_assert(std::is_trivially_destructible_v<TZoneModeState>);

void ShowZoneMenu(TZoneModeState& s) {
  if (s.rebuild) {
    CollectZoneNames(s.zones);
    s.rebuild = 0;
  }
  // With 20 zones, paging down from 15 gives 30, which becomes 19, the last name; paging up from 0
  // gives -15, which becomes 0. The inner max keeps the upper bound at 0 for an empty list, since
  // std::clamp needs bounds in order.
  s.first = static_cast<std::int16_t>(std::clamp<int>(s.first, 0, std::max(s.zones.count - 1, 0)));
  ClearKeyMenu();
  for (int i = 0; i < kZoneMenuKeys && s.first + i < s.zones.count; ++i) {
    std::string label(s.zones.Name(s.first + i));
    label.resize(kZoneListNameLength, ' ');
    SetKeyLabelText(i + 1, label);
  }
  if (s.first + kZoneMenuKeys < s.zones.count) SetKeyLabel(17, Msg(3299), true);
  if (s.first != 0) SetKeyLabel(16, Msg(3300), true);
  if (s.created) {
    SetKeyLabel(19, Msg(4982), true);
    ShowPromptMessage(Msg(4983));
  }
  ShowExitKey();
}

void ShowZoneHeights(const TZoneModeState& s) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(3122));
  AppendText(text, kShortStringMax, s.zone.View());
  AppendMessageText(text, kShortStringMax, Msg(3123));
  AppendSignedLength(text, kShortStringMax, true, s.base);
  AppendMessageText(text, kShortStringMax, Msg(3124));
  AppendSignedLength(text, kShortStringMax, true, s.top);
  AppendMessageText(text, kShortStringMax, Msg(3125));
  AppendSignedLength(text, kShortStringMax, true, s.top - s.base);
  ShowInfoText(text.View());
}

// Shows what the step asks and requests its input.
std::int16_t Ask(TZoneModeState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kChooseZone:
      ShowZoneMenu(s);
      s.input = TShortString();
      s.inputBlock = TStringRequest{};
      RequestEditString(&s.input, kZoneNameInputMax, s.inputBlock, result);
      break;
    case kConfirm:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(3118), true);
      SetKeyLabel(2, Msg(3119), true);
      SetKeyLabel(19, Msg(3121), true);
      ShowExitKey();
      ShowZoneHeights(s);
      ShowPromptMessage(Msg(3117));
      s.pointBlock = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
      break;
    case kAskBase:
      // The height is kept while the base is edited, so that StepZoneLayer can carry the top along
      // with the new base.
      s.height = s.top - s.base;
      RequestGetLength(&s.base, Msg(3126), 0, s.lengthBlock, result);
      break;
    default:
      RequestGetLength(&s.top, Msg(3127), 0, s.lengthBlock, result);
      break;
  }
  return result;
}

std::int16_t HandKeyBack(TZoneLayerRequest& request, std::int16_t key) {
  request.resultKind = kZoneKeyEnded;
  request.key = key;
  return kModeLeave;
}

std::int16_t ZoneGiven(TZoneModeState& s, TZoneLayerRequest& request) {
  // Stored before any decision, so the block holds a zone even when the mode later ends by a key;
  // the caller has to go by resultKind.
  request.zone = s.zone;
  if (!request.create) {
    request.resultKind = kZoneChosen;
    return kModeLeave;
  }
  if (ZoneExists(s.zone.View())) {
    s.created = 1;
    request.resultKind = kZoneChosen;
    return kModeLeave;
  }
  const TDrawingSettings& settings = DrawingSettings();
  s.base = settings.DefaultBase();
  s.top = settings.DefaultHeight();
  if (!(s.top > s.base)) s.top = s.base + kDefaultStoreyHeight;
  s.step = kConfirm;
  return Ask(s);
}

std::int16_t ChooseZone(TZoneModeState& s, TZoneLayerRequest& request) {
  if (s.inputBlock.resultKind == kInputDone) {
    // Only typed names are checked here; names picked from the menu come from existing layers and
    // go straight to ZoneGiven.
    if (!IsValidZoneName(s.input.View())) {
      ShowInfoMessage(kBadZoneNameMessage);
      return Ask(s);
    }
    s.zone = s.input;
    return ZoneGiven(s, request);
  }
  const std::int16_t key = s.inputBlock.endKey;
  const std::int16_t n = FunctionKeyIndex(key);
  if (n >= 1 && n <= kZoneMenuKeys) {
    // Key n stands for index first + n - 1: with first at 15, key 3 picks index 17. A key beyond
    // the last name just asks again.
    if (s.first + n - 1 >= s.zones.count) return Ask(s);
    s.zone = TShortString(s.zones.Name(s.first + n - 1));
    return ZoneGiven(s, request);
  }
  if (n == 16 || key == kPageUpKey) {
    // No range check is needed here, as Ask goes through ShowZoneMenu, which clamps first.
    s.first = static_cast<std::int16_t>(s.first - kZoneMenuKeys);
    return Ask(s);
  }
  if (n == 17 || key == kPageDownKey) {
    s.first = static_cast<std::int16_t>(s.first + kZoneMenuKeys);
    return Ask(s);
  }
  return HandKeyBack(request, n == 19 ? kBackKey : key);
}

std::int16_t Confirm(TZoneModeState& s, TZoneLayerRequest& request) {
  // A picked point means nothing in this step, only function keys do, so the question is put
  // again.
  if (s.pointBlock.kind != kPointKeyEnded) return Ask(s);
  const std::int16_t n = FunctionKeyIndex(s.pointBlock.key);
  if (n == 1) {
    s.step = kAskBase;
  } else if (n == 2) {
    s.step = kAskTop;
  } else if (n == 19 || n == 20) {
    // The kind may fill all three characters and leave no terminator, as "CON" does; strnlen keeps
    // the read inside the array.
    const std::string kind(request.kind, strnlen(request.kind, sizeof request.kind));
    // A refused creation ends the mode as if the user had gone back, and does not return to the
    // heights.
    if (!CreateZoneLayer(s.zone.View(), kind, s.base, s.top)) return HandKeyBack(request, kBackKey);
    s.created = 1;
    request.resultKind = kZoneChosen;
    return kModeLeave;
  }
  return Ask(s);
}

}  // namespace

void RequestZoneLayerMode(TZoneLayerRequest& block, std::int16_t& result) {
  block.zone = TShortString();
  block.create = 0;
  std::memset(block.kind, 0, sizeof block.kind);
  // The mode gets the block by address, so the block must stay alive until the mode has ended.
  ModeParameterPointer() = &block;
  result = kZoneLayerMode;
}

bool IsValidZoneName(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kZoneNameMax)) return false;
  // The character codes tested below are ANSI codes, so the OEM text has to be converted first.
  // The lambda answers true for a forbidden character.
  const std::string ansi = platform::OemToAnsi(text);
  return std::none_of(ansi.begin(), ansi.end(), [](char c) {
    // Where char is signed, code 196 would be negative and be caught by the test for 32 and below;
    // the cast gives the real code.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32) return true;
    if (std::string_view("\"+,./:;<=>[\\]|").find(c) != std::string_view::npos) return true;
    return u == 196 || u == 214 || u == 220 || u == 228 || u == 246 || u == 252;
  });
}

namespace {

std::int16_t EnterZoneLayer(TZoneModeState& s, TZoneLayerRequest&) {
  s.step = kChooseZone;
  s.rebuild = 1;
  return Ask(s);
}

std::int16_t StepZoneLayer(TZoneModeState& s, TZoneLayerRequest& request) {
  switch (s.step) {
    case kChooseZone: return ChooseZone(s, request);
    case kConfirm: return Confirm(s, request);
    case kAskBase:
      // The zone moves as a whole: base 0 and top 280 with a new base of 300 give a top of 580.
      s.top = s.base + s.height;
      s.step = kConfirm;
      return Ask(s);
    default:
      // A top entered below the base trades places with it: base 300 and top 100 become base 100
      // and top 300.
      if (s.top < s.base) std::swap(s.top, s.base);
      s.step = kConfirm;
      return Ask(s);
  }
}

}  // namespace

TModeEntry ZoneLayerModeEntry() { return DefineMode<TZoneModeState, TZoneLayerRequest>(EnterZoneLayer, StepZoneLayer); }

}  // namespace kv
