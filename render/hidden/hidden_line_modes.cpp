/*
 * Drives the hidden-line command as three modes that never wait for input: a handler stores what
 * it asked for in its state, returns the request's result, and the next step call reads that state
 * to interpret the answer. The menu packs the scope filter and, if wanted, a new layer into a
 * request for the run mode, which unpacks it, runs and writes back whether lines were produced.
 * The menu's next step then shows the time and hands the layer on or frees it. Settings live in
 * the shared view state, while results of the last run pass through one global, gSeams.
 */
#include "render/hidden/hidden_line_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "display/pipeline/vectorise.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "database/store/record_store.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/database.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "geometry/facing.h"
#include "model3d/views/view_to_layer_mode.h"
#include "render/hidden/hidden_line_run.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/views/view_modes.h"

namespace kv {

namespace {
namespace hidden_modes {

// Consecutive values matter: the scope keys are turned into a scope by subtraction. Key labels
// count the same way, 1 to 10 for the plain keys and 11 to 20 for the shifted ones, so label 18
// belongs to kShiftF8 (347).
enum : std::int16_t {
  kF1 = 315, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10,
  kShiftF1 = 340, kShiftF2, kShiftF3, kShiftF4, kShiftF5, kShiftF6, kShiftF7, kShiftF8, kShiftF9, kShiftF10,
};

// Values of TMenuState::state, naming what the menu is waiting for. kMenu is shared with the
// options, whose other states reuse the same numbers in their own state block.
constexpr std::int16_t kMenu = 1;
constexpr std::int16_t kCalled = 2;
constexpr std::int16_t kColumnsInput = 5;
constexpr std::int16_t kRowsInput = 6;
constexpr std::int16_t kGlobal = 10;
constexpr std::int32_t kDay = 86400;

// RunEnter writes the outcome of a run here and AfterRun reads it, so it describes the latest run,
// whoever requested it.
THiddenLineSeams gSeams;

// Local seconds since midnight, so 23:59:50 gives 86390 and the count starts again at 0 a few
// seconds later. ElapsedSeconds allows for that wrap.
std::int32_t Now() {
  if (gSeams.clock) return gSeams.clock();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Flips the flag first and picks the message from the new value, so on and off are the message
// numbers for the state just reached.
void Toggle(int at, std::int16_t on, std::int16_t off) {
  TViewState& v = ViewState();
  v.SetFlag(at, !v.Flag(at));
  ShowInfoMessage(v.Flag(at) ? on : off);
}

// "(columns x rows)" after the tiling text.
void ShowTileCounts() {
  THiddenLineSettingsView view(ViewState());
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(5791));
  // Only the closing parenthesis is added here; the opening one has to come from the message text.
  ShowInfoText(std::string(text.Str()) + std::to_string(view.Columns()) + "x" + std::to_string(view.Rows()) + ")");
}

constexpr std::int16_t kRunRequested = 3;
constexpr std::int16_t kImageDecided = 4;

// Lives from one step to the next. The request blocks and the number are members because they are
// filled in after the requesting function has returned; locals would be gone by then.
struct TMenuState {
  std::int16_t state;
  std::uint8_t sectionBox;  // as the menu found or last set it
  std::int32_t start;
  TEntityAddress layer;     // the run's layer until the user has decided what becomes of it
  TMode1034Request run;
  TMode1007Request image;
  std::int16_t key;
  std::int16_t number;
  TPointRequest point;
  TIntegerRequest integer;
};

// Rebuilds every label from the view state, so a key handler only has to change a setting and come
// back here. Setting the state to kMenu makes the next step read the point request as a menu
// answer.
std::int16_t ShowMenu(TMenuState& s) {
  THiddenLineSettingsView view(ViewState());
  s.state = kMenu;
  ClearKeyMenu();
  SetKeyLabel(1, Msg(3372), true);
  SetToggleKeyLabel(3, Msg(4334), view.IntoLayer(), true);
  SetToggleKeyLabel(4, Msg(4612), view.Clip(), true);
  SetToggleKeyLabel(5, Msg(4629), view.Tiling(), true);
  // The tile counts can be chosen only while tiling is on; Key makes the same check before asking
  // for a number.
  SetKeyLabel(6, Msg(4630), view.Tiling());
  SetKeyLabel(7, Msg(4631), view.Tiling());
  SetToggleKeyLabel(9, Msg(4407), view.PlaneTest(), true);
  // A section box has no meaning in a perspective.
  SetToggleKeyLabel(10, Msg(4615), view.SectionBox(), ViewState().ViewKind() != kPerspectiveViewKind);
  SetToggleKeyLabel(14, Msg(4701), view.Scope() == 0, true);
  SetToggleKeyLabel(15, Msg(4394), view.Scope() == 1, true);
  SetToggleKeyLabel(16, Msg(4702), view.Scope() == 2, true);
  SetKeyLabel(18, Msg(4632), true);
  SetKeyLabel(19, Msg(4377), true);
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5007));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Scope 1 is the layer filter and scope 2 selection set 0; any other stored value, including one
// out of range, falls back to the visible layers.
bool SetScopeFilter(TEntityFilter& filter) {
  InitEntityFilter(filter);
  switch (ViewState().Short(hidden_at::kScope)) {
    case 1: SetFilterScope(filter, kFilterScopeLayer); break;
    case 2: SetFilterScope(filter, kFilterScopeSelectionSet); SetFilterSelectionSet(filter, 0); break;
    default: SetFilterScope(filter, kFilterScopeVisibleLayers); break;
  }
  return true;
}

// Packs the block into the low and the offset into the high 16 bits: block 3, offset 2 gives
// 0x00020003. The casts through uint16 stop a negative block from spreading its sign over the
// offset. HlWordAddress is the inverse and must change with it.
std::int32_t HlAddressWord(TEntityAddress a) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.offset)) << 16);
}

TEntityAddress HlWordAddress(std::int32_t word) {
  const auto u = static_cast<std::uint32_t>(word);
  TEntityAddress a;
  a.block = static_cast<std::int16_t>(u & 0xFFFF);
  a.offset = static_cast<std::int16_t>(u >> 16);
  return a;
}

// F1: the filter by the scope and, for a result into a layer, the new layer; then the run.
std::int16_t Start(TMenuState& s) {
  THiddenLineSettingsView view(ViewState());
  TEntityFilter filter;
  SetScopeFilter(filter);
  TEntityAddress layerAddress = NilAddress();
  if (view.IntoLayer()) {
    // A layer record outside the drawing's list: it joins the drawing only when the user keeps
    // the result, under a name of its own.
    TLayerRecord layer;
    // Without a layer the run is not started; the message shows and the menu stays open.
    if (!CreateImageLayer(layer)) {
      ShowInfoMessage(Msg(5041));
      return ShowMenu(s);
    }
    layerAddress = layer.addr;
  }
  // Remembered before the request so that MenuCancel can free the layer if the menu is cancelled
  // during the run.
  s.layer = layerAddress;
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(filter, image, points);
  std::uint8_t record[kMode1034RecordSize];
  std::copy(image, image + kMode1034RecordSize, record);
  // The request carries the filter image in two parts: the record, then the two bytes after it as
  // one word, low byte first. Bytes 0x34, 0x12 become 0x1234, and RunEnter splits them again in
  // the same order.
  const auto word = static_cast<std::int16_t>(image[kMode1034RecordSize] | image[kMode1034RecordSize + 1] << 8);
  // Taken after the preparation, so the time shown covers the run and not the building of the
  // layer and filter.
  s.start = Now();
  Sys().renderFlag = 1;
  s.state = kRunRequested;
  std::int16_t result = 0;
  // On the way in, the flag says that lines go into the layer; on the way back the same flag says
  // whether any were produced, which AfterRunLayer tests.
  RequestMode1034(HlAddressWord(layerAddress), record, word, view.IntoLayer() ? 1 : 0, view.HiddenToo() ? 1 : 0,
                  s.run, result);
  return result;
}

// Back from the run: its time is shown and counted.
void AfterRun(TMenuState& s) {
  // Lowered before the early return, so a run that found nothing to work on also clears what Start
  // raised.
  Sys().renderFlag = 0;
  if (!gSeams.lastRan) return;
  const std::int32_t elapsed = ElapsedSeconds(s.start, Now());
  JournalDrawingPort().AddToTimeCounter(TDrawingTimeCounter::HT, elapsed);
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(5761));
  gSeams.lastDuration = FormatDuration(elapsed);
  ShowInfoText(std::string(text.Str()) + gSeams.lastDuration);
  // The found lines stay on the screen as the run drew them. They are stored flat, in the
  // coordinates of the view that saw them: a redraw would carry them through that view once more
  // and show them beside the model instead of on it.
}

// The run's layer record, not kept, freed with whatever it holds.
void FreeRunLayer(TMenuState& s) {
  // Entities go before the record that leads to them. Clearing the address at the end, even when
  // the layer could not be read, makes a second call do nothing.
  TLayerRecord layer;
  if (!IsNilAddress(s.layer) && ReadLayer(s.layer, layer)) {
    DeleteAllLayerEntities(layer.addr);
    FreeLayerRecord(layer);
  }
  s.layer = NilAddress();
}

// Lines found into a new layer go to the projected view's choices (merge, keep as a layer, write
// as a layer file, or throw away); otherwise the layer record goes.
std::int16_t AfterRunLayer(TMenuState& s) {
  if (IsNilAddress(s.layer)) return ShowMenu(s);
  // A run without lines leaves an empty layer that nobody has to decide about, so it is freed
  // without asking.
  if (s.run.flag == 0 || !THiddenLineSettingsView(ViewState()).IntoLayer()) {
    FreeRunLayer(s);
    return ShowMenu(s);
  }
  s.state = kImageDecided;
  const TEntityAddress layer = s.layer;
  // From here the image belongs to the projected view's choices, which free or keep it.
  s.layer = NilAddress();
  std::int16_t result = 0;
  RequestMode1007(0, HlAddressWord(layer), s.image, result);
  return result;
}

// Settings keys break out of the switch and redraw the menu; keys that need an input or another
// mode set the state and return the request's result directly.
std::int16_t Key(TMenuState& s) {
  THiddenLineSettingsView view(ViewState());
  switch (s.point.key) {
    case kF1: return Start(s);
    case kF3: Toggle(hidden_at::kIntoLayer, Msg(5048), Msg(5049)); break;
    case kF4:
      // Tiling depends on clipping, so it is switched off before the clip flag is flipped;
      // otherwise tiling could stay on without clipping.
      if (view.Tiling()) {
        view.SetTiling(false);
        ShowInfoMessage(Msg(5792));
      }
      Toggle(hidden_at::kClip, Msg(5437), Msg(5461));
      break;
    case kF5:
      if (!view.Tiling()) {
        // Switching tiling on brings clipping with it and repairs the counts before they are
        // shown. Switching it off leaves clipping as it is.
        view.SetClip(true);
        view.SetTiling(true);
        view.RepairTileCounts();
        ShowTileCounts();
      } else {
        view.SetTiling(false);
        ShowInfoMessage(Msg(5792));
      }
      break;
    case kF6:
    case kF7: {
      if (!view.Tiling()) break;
      const bool columns = s.point.key == kF6;
      s.state = columns ? kColumnsInput : kRowsInput;
      // The input starts from the current count and writes into s.number; MenuStep clamps and
      // stores it once the input ends.
      s.number = columns ? view.Columns() : view.Rows();
      std::int16_t result = 0;
      RequestGetInteger(&s.number, 3, columns ? Msg(5793) : Msg(5794), 1, s.integer, result);
      return result;
    }
    case kF9: Toggle(hidden_at::kPlaneTest, Msg(5074), Msg(5075)); break;
    case kF10: {
      if (ViewState().ViewKind() == kPerspectiveViewKind) break;
      // Flips only the section box bit; the other bits of the flag word keep their values.
      const std::int16_t flags = static_cast<std::int16_t>(ViewState().Short(hidden_at::kFlagWord) ^ 4);
      ViewState().SetShort(hidden_at::kFlagWord, flags);
      s.sectionBox = (flags & 4) != 0 ? 1 : 0;
      ShowInfoMessage(s.sectionBox ? Msg(5769) : Msg(5770));
      break;
    }
    case kShiftF4:
    case kShiftF5:
    case kShiftF6: {
      // kShiftF4, kShiftF5 and kShiftF6 give scopes 0, 1 and 2: 345 - 343 = 2. The three scope
      // messages must likewise be numbered consecutively, since the scope is added to the first.
      const std::int16_t scope = static_cast<std::int16_t>(s.point.key - kShiftF4);
      view.SetScope(scope);
      ShowInfoMessage(static_cast<std::int16_t>(Msg(5713) + scope));
      break;
    }
    case kShiftF8: {
      // With kCalled the next step simply shows the menu again, which picks up anything the called
      // mode changed in the view state.
      s.state = kCalled;
      std::int16_t result = 0;
      SetNextMode1092(result);
      return result;
    }
    case kShiftF9: {
      s.state = kCalled;
      std::int16_t result = 0;
      SetNextMode1001(result);
      return result;
    }
    case kShiftF10: return kModeLeave;
    default:
      // Keys that are not function keys go to the global commands; an unassigned function key only
      // redraws the menu.
      if (s.point.functionKey < 1) {
        s.key = s.point.key;
        s.state = kGlobal;
        std::int16_t result = 0;
        RequestGlobalCommand(s.point.key, s.key, result);
        return result;
      }
      break;
  }
  return ShowMenu(s);
}

std::int16_t MenuEnter(TMenuState& s) {
  THiddenLineSettingsView(ViewState()).RepairTileCounts();
  // The menu disables the section box key in a perspective, so a bit left on from another view
  // could not be switched off there; it is cleared on entry.
  if (ViewState().ViewKind() == kPerspectiveViewKind)
    ViewState().SetShort(hidden_at::kFlagWord, static_cast<std::int16_t>(ViewState().Short(hidden_at::kFlagWord) & ~4));
  s.sectionBox = THiddenLineSettingsView(ViewState()).SectionBox() ? 1 : 0;
  return ShowMenu(s);
}

// Called when whatever was last requested has ended; the state tells whose answer has arrived.
std::int16_t MenuStep(TMenuState& s) {
  THiddenLineSettingsView view(ViewState());
  if (s.state == kColumnsInput || s.state == kRowsInput) {
    // The typed number may be anything, so it is held to 1 to kMaxTiles: 0 is stored as 1.
    const std::int16_t n = static_cast<std::int16_t>(std::clamp<int>(s.number, 1, kMaxTiles));
    if (s.state == kColumnsInput) view.SetColumns(n);
    else view.SetRows(n);
    return ShowMenu(s);
  }
  if (s.state == kRunRequested) {
    // The time is taken before AfterRunLayer may open the image choices, so the user's time in
    // those is not counted.
    AfterRun(s);
    return AfterRunLayer(s);
  }
  // The remaining states, a called mode, a global command or the image choices, leave nothing to
  // collect here.
  if (s.state != kMenu) return ShowMenu(s);
  if (s.point.kind == kPointKeyEnded) return Key(s);
  return ShowMenu(s);
}

// Frees a layer only while the menu still owns it; after the handover to the image choices the
// address is nil and nothing is deleted.
void MenuCancel(TMenuState& s) {
  FreeRunLayer(s);
  s.state = 0;
}

constexpr std::int16_t kColourPick = 2;
constexpr std::int16_t kLineTypePick = 3;
constexpr std::int16_t kFactorInput = 4;
constexpr std::int16_t kSegmentsInput = 5;
constexpr std::int16_t kOptionLineTypesPerPage = 15;
// The prompt of the factor's input: the number the menu names for it is the warning of too many
// cuts, so the line-type factor's own prompt stands in.
constexpr std::int16_t kOptionFactorPrompt = 227;

// Inputs write into these copies; OptionAnswer carries them into the view state, after checking
// those that can be unusable.
struct TOptionsState {
  std::int16_t state;
  TPointRequest point;
  std::int16_t colour;
  TColourRequest colourBlock;
  std::int16_t linePick;
  std::int16_t linePage;
  TListPickRequest list;
  float factor;
  TLengthRequest length;
  std::int16_t segments;
  TIntegerRequest integer;
};

// Serves both as the mode's entry and as the return from every key and input, so it sets the state
// itself. Joining tiles is offered only with tiling, and merging across colours only with merging.
std::int16_t ShowOptions(TOptionsState& s) {
  THiddenLineSettingsView view(ViewState());
  const std::int16_t bits = view.LineOptions();
  s.state = kMenu;
  ClearKeyMenu();
  SetToggleKeyLabel(1, Msg(4633), (bits & kLineJoinTiles) != 0, view.Tiling());
  SetToggleKeyLabel(2, Msg(4634), (bits & kLineMerge) != 0, true);
  SetToggleKeyLabel(3, Msg(4646), (bits & kLineAnyColour) != 0, (bits & kLineMerge) != 0);
  SetToggleKeyLabel(4, Msg(4338), view.HiddenToo(), true);
  SetToggleKeyLabel(5, Msg(4613), view.SecondTessellation(), true);
  SetKeyLabel(6, Msg(4339), true);
  SetKeyLabel(7, Msg(4340), true);
  SetKeyLabel(8, Msg(4489), true);
  SetToggleKeyLabel(10, Msg(4345), ViewState().Flag(hidden_at::kSwitch245), true);
  SetToggleKeyLabel(11, Msg(4384), ViewState().Flag(hidden_at::kSwitch247), true);
  SetToggleKeyLabel(13, Msg(4614), Sys().outlineSwitch != 0, true);
  SetKeyLabel(18, Msg(4337), true);
  SetKeyLabel(20, Msg(3480), true);
  ShowPromptMessage(Msg(5007));
  std::int16_t result = 0;
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// The pick and page are kept in the state, so asking again continues where the list was left; only
// kF7 resets them.
std::int16_t AskLineType(TOptionsState& s) {
  s.state = kLineTypePick;
  std::int16_t result = 0;
  RequestListPick(&s.linePick, &s.linePage, 0, kOptionLineTypesPerPage, s.list, result);
  return result;
}

// What an input of the options gave back.
std::int16_t OptionAnswer(TOptionsState& s) {
  TViewState& v = ViewState();
  switch (s.state) {
    case kColourPick: v.SetShort(hidden_at::kHiddenColour, s.colour); break;
    case kLineTypePick:
      if (s.list.resultKind == 1) return AskLineType(s);
      // kF7 starts the pick at 0, so a list closed without a choice keeps the old line type.
      if (s.list.resultKind == 0 && s.linePick > 0) v.SetShort(hidden_at::kHiddenLinetype, s.linePick);
      break;
    case kFactorInput:
      // Only an input ended with Enter (13) counts. Zero, negative and NaN fail the comparison and
      // infinity fails isfinite; in those cases the old factor stays.
      if (s.length.endKey == 13 && s.factor > 0 && std::isfinite(s.factor)) v.SetReal(hidden_at::kHiddenFactor, s.factor);
      break;
    // Out-of-range counts are accepted and clamped: 99 is stored as 36.
    case kSegmentsInput: v.SetShort(hidden_at::kCircleResolution, ClampSegmentCount(s.segments)); break;
    default: break;
  }
  return ShowOptions(s);
}

// Stores the new bits at once, so callers that go on to adjust them must read LineOptions again,
// as the kF2 case does.
void ToggleBits(std::int16_t mask, std::int16_t on, std::int16_t off) {
  THiddenLineSettingsView view(ViewState());
  const std::int16_t bits = static_cast<std::int16_t>(view.LineOptions() ^ mask);
  view.SetLineOptions(bits);
  ShowInfoMessage((bits & mask) != 0 ? on : off);
}

std::int16_t OptionsStep(TOptionsState& s) {
  if (s.state != kMenu) return OptionAnswer(s);
  if (s.point.kind != kPointKeyEnded) return ShowOptions(s);
  THiddenLineSettingsView view(ViewState());
  std::int16_t result = 0;
  switch (s.point.key) {
    case kF6:
      s.state = kColourPick;
      s.colour = view.HiddenColour();
      RequestGetColour(&s.colour, Msg(5070), s.colourBlock, result);
      return result;
    case kF7:
      s.linePage = 0;
      s.linePick = 0;
      return AskLineType(s);
    case kF8:
      s.state = kFactorInput;
      s.factor = view.HiddenFactor();
      RequestGetLength(&s.factor, Msg(kOptionFactorPrompt), 1, s.length, result);
      return result;
    case kShiftF8:
      s.state = kSegmentsInput;
      s.segments = ViewState().Short(hidden_at::kCircleResolution);
      RequestGetInteger(&s.segments, 2, Msg(5011), 1, s.integer, result);
      return result;
    case kF1:
      if (view.Tiling()) ToggleBits(kLineJoinTiles, Msg(5795), Msg(5800));
      break;
    case kF2: {
      ToggleBits(kLineMerge, Msg(5796), Msg(5797));
      std::int16_t bits = view.LineOptions();
      // kLineAnyColourFollows remembers the kF3 choice while merging is off. With merging, any
      // colour and the follow bit set, kF2 leaves only the follow bit; a second kF2 brings all
      // three back.
      if (bits & kLineAnyColourFollows)
        bits = static_cast<std::int16_t>((bits & kLineMerge) ? (bits | kLineAnyColour) : (bits & ~kLineAnyColour));
      view.SetLineOptions(bits);
      break;
    }
    case kF3:
      // Any colour and its follow bit change together, and only while merging is on, matching the
      // disabled label.
      if (view.LineOptions() & kLineMerge) {
        const bool on = (view.LineOptions() & kLineAnyColour) == 0;
        const std::int16_t both = kLineAnyColour | kLineAnyColourFollows;
        view.SetLineOptions(static_cast<std::int16_t>(on ? (view.LineOptions() | both) : (view.LineOptions() & ~both)));
        ShowInfoMessage(on ? Msg(5826) : Msg(5825));
      }
      break;
    case kF4:
      Toggle(hidden_at::kHiddenToo, Msg(5034), Msg(5035));
      // Hidden lines and the second tessellation exclude each other: the one just switched on wins
      // and the other is cleared with a message. The kF5 case does the same in reverse.
      if (view.HiddenToo() && view.SecondTessellation()) {
        view.SetSecondTessellation(false);
        ShowInfoMessage(Msg(5765));
      }
      break;
    case kF5:
      // The switching-on text's number is taken by another command's prompt: only the off
      // text is shown; the key's label shows the state.
      view.SetSecondTessellation(!view.SecondTessellation());
      if (!view.SecondTessellation()) ShowInfoMessage(Msg(5763));
      if (view.SecondTessellation() && view.HiddenToo()) {
        view.SetHiddenToo(false);
        ShowInfoMessage(Msg(5764));
      }
      break;
    case kF10: Toggle(hidden_at::kSwitch245, Msg(5030), Msg(5031)); break;
    case kShiftF1: Toggle(hidden_at::kSwitch247, Msg(5044), Msg(5045)); break;
    case kShiftF3:
      // This switch is a system variable, not part of the view state like the other options.
      Sys().outlineSwitch = Sys().outlineSwitch ? 0 : 1;
      ShowInfoMessage(Sys().outlineSwitch ? Msg(5767) : Msg(5766));
      break;
    case kShiftF10: return kModeLeave;
    default: break;
  }
  return ShowOptions(s);
}

// The options own no layer or other record, so resetting the state is enough.
void OptionsCancel(TOptionsState& s) { s.state = 0; }

struct TRunState {
  std::int16_t state;
};

// The run with the layer, the filter and the switches of its block; without one, as the menu's
// settings stand. The block's first flag comes back as whether lines were produced.
std::int16_t RunEnter(TRunState&, TMode1034Request* io) {
  THiddenLineSettingsView view(ViewState());
  TEntityFilter filter;
  THiddenLineRunOptions options;
  // Declared beside the filter, outside the block that reads it, so the polygon storage lasts as
  // long as the filter that goes into the run.
  TVec3 polygon[kMaxFilterPolygonPoints];
  bool given = false;
  if (io != nullptr) {
    std::uint8_t image[kFilterImageSize];
    std::copy(io->record, io->record + kMode1034RecordSize, image);
    // Puts the word back behind the record, low byte first. The mask on the shifted value drops
    // the sign bits of a negative word.
    image[kMode1034RecordSize] = static_cast<std::uint8_t>(io->word & 0xFF);
    image[kMode1034RecordSize + 1] = static_cast<std::uint8_t>((io->word >> 8) & 0xFF);
    const std::uint8_t points[kFilterPointBufferSize] = {};
    InitEntityFilter(filter);
    given = ReadFilterImage(image, points, filter, polygon);
    options.layer = HlWordAddress(io->context);
    // The flag alone is not enough: with a nil layer address the run does not store into a layer.
    options.intoLayer = io->flag != 0 && !IsNilAddress(options.layer);
    options.hiddenToo = io->flag2 != 0;
  } else {
    options.hiddenToo = view.HiddenToo();
  }
  // Covers both a call without a block and a block whose filter image could not be read; the scope
  // setting then decides.
  if (!given) SetScopeFilter(filter);
  options.checkBreak = gSeams.checkBreak;
  options.pieceLimit = gSeams.pieceLimit;
  ClearKeyMenu();
  ShowPromptMessage(Msg(5022));
  ShowInfoMessage(Msg(5013));
  const THiddenLineRunResult result = RunHiddenLines(filter, options);
  gSeams.lastRan = result.ran;
  gSeams.lastLines = result.lines;
  gSeams.lastFound = result.found;
  gSeams.lastMessage = result.message;
  // Overwrites the request's input flag with the outcome, so a caller that reuses the block must
  // set the flag again.
  if (io != nullptr) io->flag = result.producedLines ? 1 : 0;
  return kModeLeave;
}
// RunEnter has already finished the work, and the layer belongs to the requester, so step and
// cancel have nothing to do or free.
std::int16_t RunStep(TRunState&, TMode1034Request*) { return kModeLeave; }
void RunCancel(TRunState&, TMode1034Request*) {}

}  // namespace hidden_modes
}  // namespace

THiddenLineSeams& HiddenLineSeams() { return hidden_modes::gSeams; }

// From 86390 to 10 gives 10 - (86390 - 86400) = 20. Clock times carry no date, so a run of a day
// or longer loses its whole days.
std::int32_t ElapsedSeconds(std::int32_t start, std::int32_t end) {
  return start > end ? end - (start - hidden_modes::kDay) : end - start;
}

// 10807 seconds give 03:00:07. Negative counts show as zero, and hours wrap at 100 to keep two
// digits, so 360000 seconds read 00:00:00.
std::string FormatDuration(std::int32_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 100),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

// Has to run before any of the three modes is requested. Only the run mode takes a request block,
// and it must accept a null one.
void RegisterHiddenLineModes() {
  using namespace hidden_modes;
  RegisterMode(kHiddenLineMenuMode, DefineMode<TMenuState, void>(MenuEnter, MenuStep, MenuCancel));
  RegisterMode(kHiddenLineOptionsMode, DefineMode<TOptionsState, void>(ShowOptions, OptionsStep, OptionsCancel));
  RegisterMode(kHiddenLineRunMode, DefineMode<TRunState, TMode1034Request*>(RunEnter, RunStep, RunCancel));
}

}  // namespace kv
