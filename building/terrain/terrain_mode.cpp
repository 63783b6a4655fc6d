/*
 * Runs the terrain command as a small step machine. Enter sets up the state and asks for the menu.
 * After each answer Step lets Answered store the value and choose the next step, builds if a build
 * was requested, and calls Ask to start the next request. The grid settings live in the view
 * state, while TTerrainState carries the build parameters and the buffers the requests write their
 * answers into. Set 10 decides whether two of the menu keys work on a selection or on a points
 * file.
 */
#include "building/terrain/terrain_mode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "building/terrain/terrain_builder.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/view_state.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/highlight.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace terrain_mode {

constexpr std::int16_t kMenuTitle = Msg(6678);
constexpr std::int16_t kKeyDivisionsX = Msg(6679);
constexpr std::int16_t kKeyDivisionsY = Msg(6680);
constexpr std::int16_t kKeySmoothing = Msg(6681);
constexpr std::int16_t kKeySections = Msg(6682);
constexpr std::int16_t kKeyDiagonalSections = Msg(6683);
constexpr std::int16_t kKeyDiagonalEdges = Msg(6684);
constexpr std::int16_t kKeyBase = Msg(6685);
constexpr std::int16_t kKeyBaseDepth = Msg(6686);
constexpr std::int16_t kKeyBuild = Msg(6687);
constexpr std::int16_t kKeyDeselect = Msg(6688);
constexpr std::int16_t kKeyFile = Msg(6689);
constexpr std::int16_t kKeyFactor = Msg(6690);
constexpr std::int16_t kSelectPrompt = Msg(6691);
constexpr std::int16_t kDivisionsXPrompt = Msg(6692);
constexpr std::int16_t kDivisionsYPrompt = Msg(6693);
constexpr std::int16_t kBaseDepthPrompt = Msg(6694);
constexpr std::int16_t kSmoothingPrompt = Msg(6695);
constexpr std::int16_t kFilePrompt = Msg(6698);
constexpr std::int16_t kFactorPrompt = Msg(6699);
constexpr std::int16_t kBuildStopped = Msg(6701);
constexpr std::int16_t kFileMissingBefore = Msg(6702);
constexpr std::int16_t kFileMissingAfter = Msg(6703);
constexpr std::int16_t kBaseOn = Msg(6704);
constexpr std::int16_t kBaseOff = Msg(6705);
constexpr std::int16_t kEdgesOn = Msg(6706);
constexpr std::int16_t kEdgesOff = Msg(6707);
constexpr std::int16_t kSectionsOn = Msg(6708);
constexpr std::int16_t kSectionsOff = Msg(6709);
constexpr std::int16_t kFactorText = Msg(6710);
constexpr std::int16_t kDivisionsXText = Msg(6711);
constexpr std::int16_t kDivisionsYText = Msg(6712);
constexpr std::int16_t kSmoothingText = Msg(6713);
constexpr std::int16_t kDiagonalSectionsText = Msg(6714);
constexpr std::int16_t kBaseDepthText = Msg(6715);
constexpr std::int16_t kFileFilterFirst = Msg(6741);
constexpr std::int16_t kFileFilterSecond = Msg(6833);
// The message the diagonal sections' prompt was first given is the nested reference drawings'.
constexpr std::int16_t kDiagonalSectionsPrompt = Msg(6724);

// Codes above 10 are the shifted keys: Shift+Fn is FunctionKeyCode(10 + n), so Shift+F8 is 18.
// ShowMenu uses the same numbers for its labels.
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kKeyShiftF1 = FunctionKeyCode(11);
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kKeyShiftF4 = FunctionKeyCode(14);
constexpr std::int16_t kKeyShiftF5 = FunctionKeyCode(15);
constexpr std::int16_t kKeyShiftF6 = FunctionKeyCode(16);
constexpr std::int16_t kKeyShiftF8 = FunctionKeyCode(18);
constexpr std::int16_t kKeyShiftF9 = FunctionKeyCode(19);

constexpr std::int16_t kDigits = 4;
// One metre and one foot in drawing lengths; 1259.84 / 384 = 3.2808, the feet in a metre.
constexpr float kMetreFactor = 1259.84f;
constexpr float kFootFactor = 384.0f;
// Indexed by the file dialog's filter index less one, so the order must follow the entries of the
// dialog's filter text.
constexpr std::int16_t kColumnCodes[4] = {kColumnsXYZ, kColumnsYXZ, kColumnsAngleRadiusZ, kColumnsRadiusAngleZ};

// The request that is open, or about to be opened. kLeave has no case in Ask and so falls to its
// default, which ends the mode.
enum TTerrainStep : std::int16_t {
  kLeave = 0,
  kMenu = 1,
  kDivisionsX = 2,
  kDivisionsY = 3,
  kBaseDepth = 4,
  kSmoothing = 5,
  kPointsFile = 7,
  kFactor = 8,
  kDiagonalSections = 9,
};

// The requests get pointers into this struct and their answers are read in the next Step, so the
// buffers have to live here and not on Ask's stack.
struct TTerrainState {
  std::int16_t step;
  bool showSettings;
  // Set by MenuKey or FileChosen when a build is due; RunBuild clears it, so one key press gives
  // one build.
  bool run;
  bool hasSelection;
  std::int16_t rememberedNx, rememberedNy, rememberedSmoothing;
  // The factor to fall back on: its request writes straight into params.factor, so the old value
  // has to be kept before asking.
  float rememberedFactor;
  // The upper limit of both divisions, read from the INI once at entry; a later change of the file
  // counts from the next entry.
  std::int16_t maxDivisions;
  TTerrainParams params;
  // Shared by the four integer steps. Only one request is open at a time, and each step loads it
  // afresh before asking.
  std::int16_t value;
  float length;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selection;
  TIntegerRequest integer;
  TLengthRequest lengthBlock;
  TSaveFileRequest file;
  TShortString fileName, folder, fullName;
};
// A member with a destructor, such as std::string, stops the build here; texts are therefore kept
// as TShortString.
static_assert(std::is_trivially_destructible_v<TTerrainState>);

bool Metric(TLengthUnitSystem system) { return system == 3 || (system >= 6 && system <= 10); }

// Changes ASCII letters only, whatever the locale; other bytes, such as those of a UTF-8 umlaut,
// pass through as they are.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// With a maximum of 10, an input of 2 gives 4 and 50 gives 10.
std::int16_t ClampDivisions(int n, std::int16_t most) {
  return static_cast<std::int16_t>(std::clamp<int>(n, kTerrainLeastDivisions, std::max(most, kTerrainLeastDivisions)));
}

// Labels only the keys that do something now: the diagonal sections need sections on, the base
// depth needs the base on. MenuKey repeats these tests, because a key can be pressed without
// having a label.
void ShowMenu(TTerrainState& s) {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  ShowMenuTitle(kMenuTitle);
  s.hasSelection = SelectionSetCount(kTerrainSelectionSet) > 0;
  SetKeyLabel(8, kKeyDivisionsX, true);
  SetKeyLabel(9, kKeyDivisionsY, true);
  SetKeyLabel(10, kKeySmoothing, true);
  SetToggleKeyLabel(11, kKeySections, v.TerrainSections(), true);
  if (v.TerrainSections()) SetKeyLabel(12, kKeyDiagonalSections, true);
  SetToggleKeyLabel(14, kKeyDiagonalEdges, v.TerrainDiagonalEdges(), true);
  SetToggleKeyLabel(15, kKeyBase, v.TerrainBase(), true);
  if (v.TerrainBase()) SetKeyLabel(16, kKeyBaseDepth, true);
  SetKeyLabel(18, s.hasSelection ? kKeyBuild : kKeyFile, true);
  SetKeyLabel(19, s.hasSelection ? kKeyDeselect : kKeyFactor, true);
  ShowExitKey();
  // Shown once and then switched off, so that a toggle's own message stays the last one when the
  // menu comes back.
  if (s.showSettings) {
    ShowTerrainSettings();
    s.showSettings = false;
  }
}

// Starts the request of the current step and returns what the request put into result. Settings
// are copied into s.value or s.length first, so the view state changes only when Answered stores
// the answer, clamped where the setting has a range.
std::int16_t Ask(TTerrainState& s) {
  std::int16_t result = kModeLeave;
  TViewState& v = ViewState();
  switch (s.step) {
    case kMenu:
      // A build from a file leaves the source at kTerrainFromFile; the menu goes back to the
      // selection.
      s.params.source = kTerrainFromSelection;
      ShowMenu(s);
      InitEntityFilter(s.filter);
      RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selection, result);
      return result;
    case kDivisionsX:
      s.rememberedNx = v.TerrainDivisionsX();
      s.value = s.rememberedNx;
      RequestGetInteger(&s.value, kDigits, kDivisionsXPrompt, 0, s.integer, result);
      return result;
    case kDivisionsY:
      s.rememberedNy = v.TerrainDivisionsY();
      s.value = s.rememberedNy;
      RequestGetInteger(&s.value, kDigits, kDivisionsYPrompt, 0, s.integer, result);
      return result;
    case kBaseDepth:
      ShowMenuTitle(kKeyBaseDepth);
      s.length = v.TerrainBaseDepth();
      RequestGetLength(&s.length, kBaseDepthPrompt, 0, s.lengthBlock, result);
      return result;
    case kSmoothing:
      s.rememberedSmoothing = v.TerrainSmoothing();
      s.value = s.rememberedSmoothing;
      ShowPromptMessage(kSmoothingPrompt);
      ClearMenuShowExitKey();
      RequestGetInteger(&s.value, kDigits, 0, 0, s.integer, result);
      return result;
    case kPointsFile: {
      TShortString filter;
      AppendMessageText(filter, kShortStringMax, kFileFilterFirst);
      AppendMessageText(filter, kShortStringMax, kFileFilterSecond);
      ShowPromptMessage(kFilePrompt);
      // A fresh block, so that the status and key of an earlier dialog cannot be taken for this
      // one's answer.
      s.file = TSaveFileRequest{};
      s.file.filterIndex = 1;
      // The points file is asked for through the save-file request, so the dialog kind has to be
      // set to open before the call.
      FileDialogKind() = kFileDialogKindOpen;
      RequestSaveFile(&s.fileName, &s.folder, filter.View(), 0, 0, 0, &s.fullName, 1, s.file, result);
      return result;
    }
    case kFactor:
      RequestGetLength(&s.params.factor, kFactorPrompt, 0, s.lengthBlock, result);
      return result;
    case kDiagonalSections:
      s.value = v.TerrainDiagonalSections();
      ShowPromptMessage(kDiagonalSectionsPrompt);
      ClearMenuShowExitKey();
      RequestGetInteger(&s.value, kDigits, 0, 0, s.integer, result);
      return result;
    default: return kModeLeave;
  }
}

// Walks the entities of the filter that was handed to the selection request until ReadEntity
// fails. Types the terrain build does not use are passed over; the highlighted ones are the
// members of set 10 that the next ShowMenu counts.
void HighlightSelection(TTerrainState& s) {
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(s.filter); ReadEntity(r, a); a = NextFilteredEntity(r, s.filter))
    if (TerrainUsesType(r.type)) DrawEntityHighlight(true, r, true, false);
}

// A key that leaves s.step alone brings the menu up again, since the step is still kMenu. Unknown
// keys and the plain toggles rely on this.
void MenuKey(TTerrainState& s, std::int16_t key) {
  TViewState& v = ViewState();
  bool flag = false;
  switch (key) {
    // showSettings is consumed by ShowMenu alone, so the settings line appears after the new value
    // has been stored, not before the question.
    case kKeyF8: s.step = kDivisionsX; s.showSettings = true; break;
    case kKeyF9: s.step = kDivisionsY; s.showSettings = true; break;
    case kKeyF10: s.step = kSmoothing; s.showSettings = true; break;
    case kKeyShiftF1:
      // The toggle works on a copy, as the view state is changed through its setters.
      flag = v.TerrainSections();
      ToggleWithMessage(flag, kSectionsOn, kSectionsOff);
      v.SetTerrainSections(flag);
      break;
    case kKeyShiftF2:
      if (v.TerrainSections()) {
        s.step = kDiagonalSections;
        s.showSettings = true;
      }
      break;
    case kKeyShiftF4:
      flag = v.TerrainDiagonalEdges();
      ToggleWithMessage(flag, kEdgesOn, kEdgesOff);
      v.SetTerrainDiagonalEdges(flag);
      break;
    case kKeyShiftF5:
      flag = v.TerrainBase();
      ToggleWithMessage(flag, kBaseOn, kBaseOff);
      v.SetTerrainBase(flag);
      break;
    case kKeyShiftF6:
      if (v.TerrainBase()) {
        s.step = kBaseDepth;
        s.showSettings = true;
      }
      break;
    case kKeyShiftF8:
      // The set is counted afresh here rather than taken from hasSelection. With members the build
      // is due at once; without them it waits until FileChosen has accepted a file.
      if (SelectionSetCount(kTerrainSelectionSet) > 0) {
        s.params.source = kTerrainFromSelection;
        s.params.selectionSet = kTerrainSelectionSet;
        s.run = true;
      } else {
        s.step = kPointsFile;
      }
      break;
    case kKeyShiftF9:
      if (SelectionSetCount(kTerrainSelectionSet) > 0) {
        // Releases the members of set 10, after which the menu offers the file and the factor
        // again.
        RedrawSelectionHighlight(true, true);
      } else {
        // Must happen before the step changes, because the factor request overwrites
        // params.factor.
        s.rememberedFactor = s.params.factor;
        ShowTerrainFactor(s.params.factor);
        s.step = kFactor;
      }
      break;
    case kBackKey:
      RedrawSelectionHighlight(true, true);
      s.step = kLeave;
      break;
    default: break;
  }
}

// Returns to the menu on each path; run is set only when a file was chosen and exists.
void FileChosen(TTerrainState& s) {
  if (s.file.status != 0 || s.file.key == kBackKey) {
    s.step = kMenu;
    return;
  }
  s.step = kMenu;
  if (!FileExistsByName(s.fullName.View())) {
    TShortString text;
    AppendMessageText(text, kShortStringMax, kFileMissingBefore);
    AppendText(text, kShortStringMax, Upper(s.fullName.View()));
    AppendMessageText(text, kShortStringMax, kFileMissingAfter);
    ShowInfoText(text.View());
    return;
  }
  // Keeps the index inside kColumnCodes: a filter index of 0 reads as 1 (kColumnsXYZ), one of 9 as
  // 4.
  const int type = std::clamp<int>(s.file.filterIndex, 1, 4);
  s.params.columns = kColumnCodes[type - 1];
  s.params.source = kTerrainFromFile;
  s.params.fileName = s.fullName;
  s.run = true;
}

// Takes the answer of the request that Ask opened for s.step, so the step must not change between
// the two calls.
void Answered(TTerrainState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kMenu:
      // The selection request ends either with entities picked or with a key, and the key is then
      // the menu choice.
      if (s.selection.resultKind == kSelectionMade) {
        HighlightSelection(s);
      } else {
        MenuKey(s, s.selection.resultKey);
      }
      break;
    case kDivisionsX:
      v.SetTerrainDivisionsX(ClampDivisions(s.value, s.maxDivisions));
      s.step = kMenu;
      break;
    case kDivisionsY:
      v.SetTerrainDivisionsY(ClampDivisions(s.value, s.maxDivisions));
      s.step = kMenu;
      break;
    case kBaseDepth:
      v.SetTerrainBaseDepth(s.length);
      s.step = kMenu;
      break;
    case kSmoothing:
      // Clamped before the cast, because 300 cast to eight bits would become 44 instead of 10.
      v.SetTerrainSmoothing(static_cast<std::uint8_t>(std::clamp<int>(s.value, 1, 10)));
      s.step = kMenu;
      break;
    case kPointsFile: FileChosen(s); break;
    case kFactor:
      // Written as a negation so that NaN fails the test too. An input of 0 brings back the factor
      // MenuKey remembered.
      if (!(s.params.factor >= 1)) s.params.factor = s.rememberedFactor;
      s.step = kMenu;
      break;
    case kDiagonalSections:
      v.SetTerrainDiagonalSections(static_cast<std::uint8_t>(std::clamp<int>(s.value, 1, 2)));
      s.step = kMenu;
      break;
    default: s.step = kLeave; break;
  }
}

void RunBuild(TTerrainState& s) {
  bool cancelled = false;
  BuildTerrainModel(s.params, cancelled);
  // The error is itself a message number and takes precedence over the stop message.
  if (s.params.error != 0) {
    ShowInfoMessage(s.params.error);
  } else if (cancelled) {
    ShowInfoMessage(kBuildStopped);
  }
  s.run = false;
  s.showSettings = true;
}

// The order matters: Answered may set run, the build then uses the parameters just stored, and the
// menu that Ask shows prints the settings line after the build's message.
std::int16_t Step(TTerrainState& s) {
  Answered(s);
  if (s.run) RunBuild(s);
  return Ask(s);
}

std::int16_t Enter(TTerrainState& s) {
  TViewState& v = ViewState();
  // The view state may hold a value outside the command's range; a stored smoothing of 50 becomes
  // 10 at entry.
  v.SetTerrainSmoothing(static_cast<std::uint8_t>(std::clamp<int>(v.TerrainSmoothing(), 1, 10)));
  v.SetTerrainDiagonalSections(static_cast<std::uint8_t>(std::clamp<int>(v.TerrainDiagonalSections(), 1, 2)));
  s.showSettings = true;
  s.step = kMenu;
  s.run = false;
  // The parameters start afresh at each entry, so a factor typed in an earlier run does not carry
  // over.
  s.params = TTerrainParams{};
  s.params.source = kTerrainFromSelection;
  s.params.selectionSet = kTerrainSelectionSet;
  s.params.columns = kColumnsXYZ;
  s.params.factor = Metric(CurrentLengthUnitSystem()) ? kMetreFactor : kFootFactor;
  RedrawSelectionHighlight(true, true);  // set 10 starts empty
  s.maxDivisions = ReadTerrainMaxDivisions();
  v.SetTerrainDivisionsX(std::min(v.TerrainDivisionsX(), s.maxDivisions));
  v.SetTerrainDivisionsY(std::min(v.TerrainDivisionsY(), s.maxDivisions));
  return Ask(s);
}

// Releases set 10 just as the back key does, so the highlight does not outlast the command.
void Cancel(TTerrainState& s) {
  RedrawSelectionHighlight(true, true);
  s.step = kLeave;
}

}  // namespace terrain_mode
}  // namespace

// Text without a leading number gives 0 from strtol and so takes the default, as a missing key
// does. The range is applied to the long before it is narrowed: 5000 gives 200, and the file keeps
// its 5000.
std::int16_t ReadTerrainMaxDivisions() {
  const std::string text = ReadOptionString(kTerrainIniSection, kTerrainMaxDivisionsKey);
  long value = std::strtol(text.c_str(), nullptr, 10);
  value = std::labs(value);
  if (value == 0) {
    WriteOptionString(kTerrainIniSection, kTerrainMaxDivisionsKey, std::to_string(kTerrainDefaultMaxDivisions));
    value = kTerrainDefaultMaxDivisions;
  }
  return static_cast<std::int16_t>(std::clamp<long>(value, kTerrainLeastDivisions, kTerrainMostDivisions));
}

// The sections and base parts appear only while they are switched on. With sections off and the
// base on, the line holds both divisions, the smoothing and the depth.
void ShowTerrainSettings() {
  const TViewState& v = ViewState();
  TShortString text;
  AppendMessageText(text, kShortStringMax, terrain_mode::kDivisionsXText);
  AppendInteger(text, kShortStringMax, v.TerrainDivisionsX());
  AppendText(text, kShortStringMax, ", ");
  AppendMessageText(text, kShortStringMax, terrain_mode::kDivisionsYText);
  AppendInteger(text, kShortStringMax, v.TerrainDivisionsY());
  AppendText(text, kShortStringMax, ", ");
  AppendMessageText(text, kShortStringMax, terrain_mode::kSmoothingText);
  AppendInteger(text, kShortStringMax, v.TerrainSmoothing());
  if (v.TerrainSections()) {
    AppendText(text, kShortStringMax, ", ");
    AppendMessageText(text, kShortStringMax, terrain_mode::kDiagonalSectionsText);
    AppendInteger(text, kShortStringMax, v.TerrainDiagonalSections());
  }
  if (v.TerrainBase()) {
    AppendText(text, kShortStringMax, ", ");
    AppendMessageText(text, kShortStringMax, terrain_mode::kBaseDepthText);
    TShortString length;
    FormatCurrentLength(length, v.TerrainBaseDepth());
    AppendText(text, kShortStringMax, length.View());
  }
  ShowInfoText(text.View());
}

void ShowTerrainFactor(float factor) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, terrain_mode::kFactorText);
  TShortString length;
  FormatCurrentLength(length, factor);
  AppendText(text, kShortStringMax, length.View());
  ShowInfoText(text.View());
}

// The void stands for the request block: this mode takes none, so its handlers receive the state
// alone.
TModeEntry TerrainModelModeEntry() {
  using namespace terrain_mode;
  return DefineMode<TTerrainState, void>(Enter, Step, Cancel);
}

}  // namespace kv
