/*
 * Lets the user edit the current entity style through a menu of pages, and loads line-type files
 * in a second mode. Each page is one round trip: Ask issues the request for the state's page, and
 * when the answer is in, StepLineTypes has Answered store it and choose the next page, then calls
 * Ask again. The requests get addresses inside the mode's state, so the answers outlive the call
 * that asked for them. Nothing reaches the style before Answered or MenuKey runs. The loading mode
 * either finishes on entry or asks for a file and loads it in its step.
 */
#include "symbols/line_types/line_type_modes.h"

#include <string>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/line_types.h"
#include "database/layers/layers.h"
#include "database/symbols/style_info.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "shell/tool_windows/status_window_state.h"
#include "symbols/line_types/line_type_file.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace line_type_modes {

// The page decides both what Ask requests and how Answered reads the reply, so a new page needs a
// case in both. kPageLeave has no case in Ask and falls to its default, which ends the mode.
enum TLineTypePage : std::int16_t {
  kPageLeave = 0,
  kPageMenu = 1,
  kPageWidth = 2,
  kPageColour = 3,
  kPageFactor = 4,
  kPageOvershoot = 5,
  kPageLoadFile = 6,
};

constexpr std::int16_t kLineTypesMode = 510;
constexpr std::int16_t kLoadFileMode = 586;
constexpr std::int16_t kMenuNumber = 31;
constexpr std::int16_t kWidthMenuNumber = 96;
constexpr std::int16_t kFactorMenuNumber = 98;
constexpr std::int16_t kOvershootMenuNumber = 410;
constexpr std::int16_t kListPrompt = Msg(224);
constexpr std::int16_t kListFirstPageKeys = 10;

// Function keys of the menu's own commands. They start above the list's keys, and MenuKey receives
// these same numbers back through the list request.
constexpr int kLoadKey = 14;
constexpr int kFollowKey = 15;
constexpr int kWidthKey = 16;
constexpr int kColourKey = 17;
constexpr int kFactorKey = 18;
constexpr int kOvershootKey = 19;
constexpr int kBackKey = 20;

constexpr std::int16_t kLoadLabel = Msg(3946);
constexpr std::int16_t kFollowLabel = Msg(3823);
constexpr std::int16_t kWidthLabel = Msg(3343);
constexpr std::int16_t kColourLabel = Msg(3344);
constexpr std::int16_t kFactorLabel = Msg(3345);
constexpr std::int16_t kOvershootLabel = Msg(3657);
constexpr std::int16_t kFollowOn = Msg(1205);
constexpr std::int16_t kFollowOff = Msg(1206);
constexpr std::int16_t kLaterPageOnly = Msg(3263);
constexpr std::int16_t kWidthPrompt = Msg(225);
constexpr std::int16_t kWidthTooSmall = Msg(1850);
constexpr std::int16_t kLayerColourPrompt = Msg(617);
constexpr std::int16_t kFactorPrompt = Msg(227);
constexpr std::int16_t kOvershootPrompt = Msg(962);
constexpr std::int16_t kFilePrompt = Msg(1848);
constexpr std::int16_t kSaveBackKey = 349;  // Shift+F10

// Holds the working copies and request blocks of all pages. The value fields are filled from the
// style before a request and copied back only in Answered, so a refused answer never touches the
// style.
struct TLineTypesState {
  std::int16_t page;
  std::int16_t pageOffset;
  std::int16_t picked;
  std::int16_t widthPrompt;
  std::int16_t width;
  std::int16_t colour;
  float length;
  TSavedKeyMenu labels;
  TListPickRequest list;
  TIntegerRequest widthBlock;
  TColourRequest colourBlock;
  TLengthRequest lengthBlock;
  TMode586Request loadBlock;
};
// Keeps members that need a destructor, such as std::string, out of the state; texts in mode
// states use TShortString instead.
static_assert(std::is_trivially_destructible_v<TLineTypesState>);

struct TLoadFileState {
  bool asked;
  TShortString name;
  TShortString folder;
  TShortString fullName;
  TSaveFileRequest file;
};
static_assert(std::is_trivially_destructible_v<TLoadFileState>);

std::string MessageString(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}

// The style's factor follows a loaded line type when the setting asks for it.
void FollowType() {
  TEntityStyle& style = CurrentEntityStyle();
  // Line types below kFirstLoadedLineType do not come from a file and leave the factor alone. For
  // a loaded type with factor 1.75 and a unit of 384 the style gets 672.
  if (style.linetype >= kFirstLoadedLineType && FactorFollowsType()) {
    style.factor = GetLineTypeFactor(style.linetype) * kLineTypeFactorUnit;
  }
}

std::int16_t AskMenu(TLineTypesState& s) {
  ClearKeyMenu();
  SetKeyLabel(kLoadKey, kLoadLabel, true);
  SetToggleKeyLabel(kFollowKey, kFollowLabel, FactorFollowsType(), true);
  SetKeyLabel(kWidthKey, kWidthLabel, true);
  SetKeyLabel(kColourKey, kColourLabel, true);
  SetKeyLabel(kFactorKey, kFactorLabel, true);
  SetKeyLabel(kOvershootKey, kOvershootLabel, true);
  ShowExitKey();
  // The labels are saved once they are all set, because the list request gets them through
  // laterKeys below. They lie in the same state as the request block, so the pointer holds as long
  // as the block does.
  SaveKeyMenu(s.labels);
  std::int16_t result = kModeLeave;
  RequestListPick(&s.picked, &s.pageOffset, kListPrompt, kListFirstPageKeys, s.list, result);
  s.list.laterKeys = &s.labels;
  return result;
}

std::int16_t Ask(TLineTypesState& s) {
  std::int16_t result = kModeLeave;
  TEntityStyle& style = CurrentEntityStyle();
  switch (s.page) {
    case kPageMenu: return AskMenu(s);
    case kPageWidth:
      SetMenuNumber(kWidthMenuNumber);
      ClearMenuShowExitKey();
      // Editing starts from a copy. A width that Answered refuses stays in s.width, and the style
      // keeps its old one.
      s.width = style.width;
      RequestGetInteger(&s.width, 5, s.widthPrompt, 0, s.widthBlock, result);
      return result;
    case kPageColour: {
      TLayerRecord layer;
      TShortString text;
      AssignMessageText(text, kShortStringMax, kLayerColourPrompt);
      if (ReadLayer(DrawingSettings().CurrentLayer(), layer)) {
        // The layer name is a field of fixed size padded with blanks, so its view takes the full
        // size and the padding is trimmed before the full stop is added. If the layer cannot be
        // read, the prompt goes without a name.
        AppendText(text, kShortStringMax, TrimRightSpaces(std::string_view(layer.name, kLayerNameSize)));
      }
      AppendText(text, kShortStringMax, ".");
      SetInputLineText(text.View());
      s.colour = style.color;
      RequestGetColour(&s.colour, 0, s.colourBlock, result);
      return result;
    }
    case kPageFactor:
      SetMenuNumber(kFactorMenuNumber);
      ClearMenuShowExitKey();
      // Factor and overshoot share s.length and lengthBlock. That works because only one page is
      // open at a time and each fills s.length before asking.
      s.length = style.factor;
      RequestGetLength(&s.length, kFactorPrompt, 1, s.lengthBlock, result);
      return result;
    case kPageOvershoot:
      SetMenuNumber(kOvershootMenuNumber);
      ClearMenuShowExitKey();
      s.length = style.ovrshut;
      RequestGetLength(&s.length, kOvershootPrompt, 1, s.lengthBlock, result);
      return result;
    case kPageLoadFile:
      RequestMode586("", s.loadBlock, result);
      return result;
    default: return kModeLeave;
  }
}

// A key of the menu beyond the list's own.
void MenuKey(TLineTypesState& s, int key) {
  // Leaving is tested before the page offset, so the back key works on every page of the list,
  // while the other commands need the first one.
  if (key == kBackKey) {
    s.page = kPageLeave;
    return;
  }
  if (s.pageOffset != 0) {
    ShowInfoMessage(kLaterPageOnly);
    return;
  }
  switch (key) {
    case kLoadKey: s.page = kPageLoadFile; return;
    case kFollowKey: {
      bool on = FactorFollowsType();
      ToggleWithMessage(on, kFollowOn, kFollowOff);
      // The switch must be stored before FollowType runs, since that reads it back. Switching on
      // applies the type's factor at once; switching off leaves the factor as it stands.
      SetFactorFollowsType(on);
      FollowType();
      return;
    }
    case kWidthKey:
      // Restores the positive prompt number, which an earlier refused width may have left negated
      // in the state.
      s.widthPrompt = kWidthPrompt;
      s.page = kPageWidth;
      return;
    case kColourKey: s.page = kPageColour; return;
    case kFactorKey: s.page = kPageFactor; return;
    case kOvershootKey: s.page = kPageOvershoot; return;
    default: return;
  }
}

void Answered(TLineTypesState& s) {
  TEntityStyle& style = CurrentEntityStyle();
  switch (s.page) {
    case kPageMenu:
      // Kind 0 is a line type taken from the list, with its number in picked. Kind 2 is a key
      // outside the list, and picked then holds the key number. After any other kind the page is
      // still the menu, which is asked again.
      if (s.list.resultKind == 0) {
        style.linetype = s.picked;
        FollowType();
        ShowLineTypeStatus();
        ShowStyleInfo();
      } else if (s.list.resultKind == 2) {
        MenuKey(s, s.picked);
      }
      return;
    case kPageWidth:
      if (s.width <= 0) {
        ShowInfoMessage(kWidthTooSmall);
        // The page is left unchanged, so the following Ask repeats the width question. The negated
        // number asks for the same message in its other form, without the hint line.
        s.widthPrompt = static_cast<std::int16_t>(-kWidthPrompt);
        return;
      }
      style.width = s.width;
      s.page = kPageMenu;
      return;
    case kPageColour: {
      style.color = s.colour;
      TLayerRecord layer;
      // The record is read, changed in its colour only and written back, so the layer's other
      // fields survive. The status updates come after the write. If the read fails, only the style
      // takes the colour.
      if (ReadLayer(DrawingSettings().CurrentLayer(), layer)) {
        layer.color = s.colour;
        WriteLayer(layer);
      }
      UpdateLayerStatus();
      ShowStyleInfo();
      s.page = kPageMenu;
      return;
    }
    case kPageFactor:
      style.factor = s.length;
      // A factor entered by hand would be overwritten by the next pick of a loaded type, so
      // following is switched off.
      SetFactorFollowsType(false);
      s.page = kPageMenu;
      return;
    case kPageOvershoot:
      style.ovrshut = s.length;
      s.page = kPageMenu;
      return;
    // Reached after the file page: whether a file was loaded or not, the menu comes back.
    default: s.page = kPageMenu; return;
  }
}

std::int16_t EnterLineTypes(TLineTypesState& s) {
  s.page = kPageMenu;
  s.pageOffset = 0;
  ShowStyleInfo();
  return Ask(s);
}

std::int16_t StepLineTypes(TLineTypesState& s) {
  Answered(s);
  return Ask(s);
}

// ---- Mode 586 ------------------------------------------------------------------------------------

std::string LineTypeFolder() { return GetPath(kLineTypePathSlot); }

std::int16_t EnterLoadFile(TLoadFileState& s, TMode586Request* block) {
  // A block with a name needs no dialogue, and the mode ends on entry without setting the style's
  // line type. The folder and name are joined without a separator, so the configured folder has to
  // end in one.
  if (block != nullptr && !block->name.Empty()) {
    LoadLineTypeFile(LineTypeFolder() + std::string(block->name.View()) + MessageString(kLineTypeExtension));
    return kModeLeave;
  }
  ClearKeyMenu();
  s.asked = true;
  s.name = LineTypeFileName();
  s.folder = TShortString(LineTypeFolder());
  // The request is the one for saving files; the dialogue kind turns it into an opening dialogue
  // and therefore has to be set before the call.
  FileDialogKind() = kFileDialogKindOpen;
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, "*" + MessageString(kLineTypeExtension), kFilePrompt, 0, 0, &s.fullName, 0,
                  s.file, result);
  return result;
}

std::int16_t StepLoadFile(TLoadFileState& s, TMode586Request*) {
  // A request that did not end with kInputDone leaves the loaded types, the file name and the
  // style untouched.
  if (!s.asked || s.file.status != kInputDone) return kModeLeave;
  SetLineTypeFileName(s.name.View());
  // The chosen path comes without its extension, so it is added here.
  LoadLineTypeFile(std::string(s.fullName.View()) + MessageString(kLineTypeExtension));
  // The old number may mean another type in the new file, or none: type 8 has no match when the
  // file brings only types 5 and 6. The style therefore goes back to type 1.
  CurrentEntityStyle().linetype = 1;
  ShowLineTypeStatus();
  return kModeLeave;
}

}  // namespace line_type_modes
}  // namespace

void RegisterLineTypeModes() {
  using namespace line_type_modes;
  RegisterMode(kLineTypesMode, DefineMode<TLineTypesState, void>(EnterLineTypes, StepLineTypes));
  RegisterMode(kLoadFileMode, DefineMode<TLoadFileState, TMode586Request*>(EnterLoadFile, StepLoadFile));
}

}  // namespace kv
