// Mode 1135: the 2D generation's menu, its target choice, the cut height and style, and the
// summary of the settings on the text console.
#include <cstdint>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/drawing/line_types.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "walls/generate/generate_2d.h"
#include "walls/generate/generation_targets.h"
#include "walls/menus/building_requests.h"

namespace kv {

namespace {
namespace generate_2d_mode {

using generation_at::kContourSymbols;
using generation_at::kCutTest;
using generation_at::kFillWalls;
using generation_at::kHatchAlongWall;
using generation_at::kHatchAreas;
using generation_at::kIntoDrawing;
using generation_at::kTableProfile;
using generation_at::kWallLayers;

// Runs the 2D generation menu as a state machine in which step names the request that is open.
// Enter loads the stored settings and opens the menu; after that, Step takes in the answer to the
// request that has just ended, picks the next step and calls Ask, which issues the matching
// request. Everything that must outlive a request, including its answer block, sits in
// TGenerate2DState. Each way out passes through the end of Ask, which gives the console back and
// stores the settings.
enum TStep : std::int16_t {
  kLeave = 0,
  kMenu = 1,
  kCutHeightInput = 2,
  kTypeName = 3,
  kChooseFile = 4,
  kCutMenu = 5,
  kStyle = 6,
};

constexpr int kConsoleWidth = 80;

// Ask hands out the addresses of these members and Step reads them in a later call, so they cannot
// be locals of Ask.
struct TGenerate2DState {
  std::int16_t step = kLeave;
  // The drawing's current entity style, kept here while the kStyle step borrows that global for
  // the cut's style.
  TEntityStyle savedStyle{};
  TShortString fileName, fullName;
  TShortString targetName;
  TGenerate2DSettings settings{};
  // Typed text stays apart from targetName, so input ended by Shift+F10 leaves the old target in
  // force.
  TShortString edit;
  TPointRequest point{};
  TStringRequest stringBlock{};
  TOpenFileRequest fileBlock{};
  TLengthRequest lengthBlock{};
  float cutHeight = 0;
};
// A std::string member would stop the build here, which is why the texts are TShortString.
static_assert(std::is_trivially_destructible_v<TGenerate2DState>);

// The zone layer's name of the kind in the current zone, else the kind; nothing without a zone.
void AppendZoneLayerName(std::string& text, std::string_view kind) {
  TShortString zone, currentKind;
  if (!GetCurrentZone(zone, currentKind)) return;
  TLayerRecord layer;
  text += FindZoneLayer(layer, zone.View(), kind, false) ? LayerNameText(layer) : std::string(kind);
}

// The order is the target number less one: target 1 is PL2, 2 is PLA, 3 is PLH and 4 is PLS.
constexpr std::string_view kKinds[kGenerationTargets] = {"PL2", "PLA", "PLH", "PLS"};

// Only an empty stem with output into the drawing means the zone layers. Otherwise the number goes
// into the stem: "AB" with n = 1 gives "AB1". n counts from 1.
std::string TargetText(const TGenerate2DState& s, int n) {
  if (!s.targetName.View().empty() || !s.settings.Flag(kIntoDrawing)) return TargetName2D(s.targetName.View(), n);
  std::string t;
  AppendZoneLayerName(t, kKinds[n - 1]);
  return t;
}

void ShowGenerationTargets(const TGenerate2DState& s) {
  std::string text;
  if (s.targetName.View().empty() && s.settings.Flag(kIntoDrawing)) {
    text = GenerationText(Msg(6232));
  } else {
    text = GenerationText(s.settings.Flag(kIntoDrawing) ? Msg(6233) : Msg(6234));
  }
  for (int n = 1; n <= kGenerationTargets; ++n) {
    // The separator goes before each target but the first, so none trails before the closing text.
    if (n > 1) text += GenerationText(Msg(6235));
    text += TargetText(s, n);
  }
  text += GenerationText(Msg(6236));
  ShowInfoText(text);
}

void ShowCutHeight(const TGenerate2DState& s) {
  if (!s.settings.Flag(kCutTest)) {
    ShowInfoMessage(Msg(6228));
    return;
  }
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(6230));
  AppendLength(text, kShortStringMax, s.settings.CutHeight());
  AppendMessageText(text, kShortStringMax, Msg(924));
  ShowInfoText(text.View());
}

void ShowGenerationStyle(const TGenerate2DSettings& settings) {
  TShortString text, name;
  AppendMessageText(text, kShortStringMax, Msg(6265));
  StyleInfoPort().GetColourNameText(settings.Colour(), true, name);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, Msg(6266));
  GetLineTypeName(name, settings.LineType());
  // Trailing blanks of the line type name would otherwise leave a gap before the next part.
  AppendText(text, kShortStringMax, TrimRightSpaces(name.View()));
  AppendMessageText(text, kShortStringMax, Msg(6267));
  AppendLength(text, kShortStringMax, settings.LineTypeFactor());
  AppendMessageText(text, kShortStringMax, Msg(6268));
  AppendSmallInt(text, kShortStringMax, settings.Width());
  ShowInfoText(text.View());
}

// The resize pads and cuts alike: 30 characters gain 50 blanks, which wipe a longer text written
// there before, and 95 characters lose the last 15.
void Row(int row, std::string text) {
  text.resize(kConsoleWidth, ' ');
  TextConsolePort().WriteCrtText(1, row, text);
}

// Each entry has a fixed row, so a redraw overwrites the former values without clearing the
// screen.
void ShowGenerationSummary(const TGenerate2DState& s) {
  const TGenerate2DSettings& g = s.settings;
  const bool into = g.Flag(kIntoDrawing);
  const std::string none = GenerationText(Msg(6310));
  Row(2, GenerationText(Msg(6301)));
  Row(4, GenerationText(into ? Msg(6302) : Msg(6306)) + TargetText(s, 1));
  Row(5, GenerationText(into ? Msg(6303) : Msg(6307)) + TargetText(s, 2));
  // Target 4 comes before target 3 here, and the message numbers are crossed to match. Both show
  // "none" text while their switch is off.
  Row(6, GenerationText(into ? Msg(6305) : Msg(6309)) + (g.Flag(kWallLayers) ? TargetText(s, 4) : none));
  Row(7, GenerationText(into ? Msg(6304) : Msg(6308)) + (g.Flag(kHatchAreas) ? TargetText(s, 3) : none));
  Row(9, GenerationText(Msg(6311)) + GenerationText(g.Flag(kHatchAlongWall) ? Msg(6312) : Msg(6313)));
  TShortString scale;
  AppendReal(scale, kShortStringMax, g.HatchScale());
  Row(10, GenerationText(Msg(6314)) + std::string(scale.View()));
  Row(12, GenerationText(Msg(6315)) + g.Text(generation_at::kDoorFolder));
  Row(13, GenerationText(Msg(6316)) + g.Text(generation_at::kWindowFolder));
  Row(14, GenerationText(Msg(6429)) + g.Folder(1));
  Row(15, GenerationText(Msg(6430)) + g.Folder(2));
  Row(16, GenerationText(Msg(6431)) + g.Folder(3));
  if (g.Flag(kCutTest)) {
    TShortString height;
    AppendLength(height, kShortStringMax, g.CutHeight());
    Row(18, GenerationText(Msg(6317)) + std::string(height.View()));
  } else {
    Row(18, GenerationText(Msg(6318)));
  }
}

// Issues the request for the present step and returns result as that request left it. A step
// without a case falls through to the leaving code.
std::int16_t Ask(TGenerate2DState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu: {
      ShowMenuTitle(Msg(2909));
      ClearKeyMenu();
      const TGenerate2DSettings& g = s.settings;
      // F4 and F5 show one flag from both sides, so exactly one of them appears switched on.
      SetToggleKeyLabel(4, Msg(3129), g.Flag(kIntoDrawing), true);
      SetToggleKeyLabel(5, Msg(3130), !g.Flag(kIntoDrawing), true);
      SetToggleKeyLabel(7, Msg(3131), g.Flag(kContourSymbols), true);
      SetToggleKeyLabel(8, Msg(3132), g.Flag(kWallLayers), true);
      SetToggleKeyLabel(9, Msg(3133), g.Flag(kHatchAreas), true);
      if (g.Flag(kContourSymbols)) SetToggleKeyLabel(10, Msg(6247), g.Flag(kTableProfile), true);
      SetToggleKeyLabel(11, Msg(4917), g.Flag(kFillWalls), true);
      SetKeyLabel(16, Msg(3134), true);
      SetKeyLabel(19, Msg(3135), true);
      ShowExitKey();
      ShowGenerationSummary(s);
      ShowPromptMessage(Msg(6246));
      // A fresh block keeps the key of the previous answer from being taken for a new one.
      s.point = TPointRequest{};
      s.point.globalCommands = 1;
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    }
    case kTypeName:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(6238), true);
      ShowExitKey();
      s.edit = TShortString();
      ShowPromptMessage(Msg(6231));
      RequestEditString(&s.edit, kTargetStemMax, s.stringBlock, result);
      return result;
    case kChooseFile:
      ClearKeyMenu();
      s.fileName = s.targetName;
      RequestOpenFile(&s.fileName, kLayerFilePathSlot, Msg(308), Msg(6245), 1, 1, &s.fullName, 0, s.fileBlock,
                      result);
      return result;
    case kCutMenu:
      ClearKeyMenu();
      SetToggleKeyLabel(1, Msg(6262), s.settings.Flag(kCutTest), true);
      // The style key is offered only while the cut test is on.
      if (s.settings.Flag(kCutTest)) SetKeyLabel(3, Msg(6263), true);
      ShowExitKey();
      ShowPromptMessage(Msg(6264));
      s.point = TPointRequest{};
      s.point.globalCommands = 1;
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kCutHeightInput:
      // The request edits this copy; the settings change only when Step passes it to SetCutHeight.
      s.cutHeight = s.settings.CutHeight();
      RequestGetLength(&s.cutHeight, Msg(6229), 1, s.lengthBlock, result);
      return result;
    case kStyle: {
      // The style must be saved before the lines below write through the reference into the
      // global. Step later reads back what mode 510 left there and restores the saved style.
      s.savedStyle = CurrentEntityStyle();
      TEntityStyle& style = CurrentEntityStyle();
      style.color = s.settings.Colour();
      style.linetype = s.settings.LineType();
      style.width = s.settings.Width();
      style.factor = s.settings.LineTypeFactor();
      style.ovrshut = s.settings.Overshoot();
      SetNextMode510(result);
      return result;
    }
    default: break;
  }
  // Leaving, also after a cancel: the console back, the construction layer current, the settings kept.
  ShellPort().PopCrtScreen();
  ActivateCurrentZoneLayer("CON");
  // Changes made in the menu reach the drawing's stored settings only here; until then they live
  // in the state.
  StoreGenerate2DSettings(s.settings);
  s.step = kLeave;
  return kModeLeave;
}

// Applies one menu key. Where step is left alone it stays kMenu, and the following Ask redraws
// labels and summary with the new settings.
void MenuKey(TGenerate2DState& s, std::int16_t key) {
  TGenerate2DSettings& g = s.settings;
  // Toggle returns the new value, so the message tells the state after the key press.
  const auto toggle = [&](int at, std::int16_t on, std::int16_t off) {
    ShowInfoMessage(g.Toggle(at) ? on : off);
  };
  switch (FunctionKeyIndex(key)) {
    case 4:
      // The flag changes before the name is asked, so it holds even when the input is then
      // abandoned.
      g.SetFlag(kIntoDrawing, true);
      s.step = kTypeName;
      break;
    case 5:
      g.SetFlag(kIntoDrawing, false);
      s.step = kChooseFile;
      break;
    case 7: toggle(kContourSymbols, Msg(6222), Msg(6223)); break;
    case 8: toggle(kWallLayers, Msg(6224), Msg(6225)); break;
    case 9: toggle(kHatchAreas, Msg(6226), Msg(6227)); break;
    case 10:
      // Switching off clears only the flag; the values read from the record stay in the settings.
      if (g.Flag(kTableProfile)) {
        g.SetFlag(kTableProfile, false);
      } else {
        std::string name(s.targetName.View());
        const bool read = ReadGenerationSettingsFromTable(g, name);
        // The flag turns on, and the target name is taken over, only when a record was really
        // read.
        g.SetFlag(kTableProfile, read);
        if (read) s.targetName = TShortString(name);
        ShowGenerationTargets(s);
      }
      break;
    case 11: toggle(kFillWalls, Msg(4918), Msg(4919)); break;
    case 16:
      ShowCutHeight(s);
      s.step = kCutMenu;
      break;
    case 19:
      // The step remains kMenu, so further runs with other settings can follow without leaving the
      // mode.
      Generate2DLayers(DrawingSettings().CurrentLayer(), s.targetName.View(), g);
      ShowGenerationTargets(s);
      break;
    case 20: s.step = kLeave; break;
    default: break;
  }
}

// Evaluates the answer to the request that Ask issued for this step, then asks for the next one.
std::int16_t Step(TGenerate2DState& s) {
  switch (s.step) {
    case kMenu:
      // A picked point changes nothing; the menu is simply asked again.
      if (s.point.kind == kPointKeyEnded) MenuKey(s, s.point.key);
      break;
    case kTypeName:
      // Plain input sets the stem, F1 empties it, which selects the zone layers when drawing is
      // the output, and Shift+F10 keeps the old one.
      if (s.stringBlock.resultKind != kInputKeyEnded) {
        s.targetName = TShortString(s.edit.View().substr(0, kTargetStemMax));
      } else if (FunctionKeyIndex(s.stringBlock.endKey) == 1) {
        s.targetName = TShortString();
      } else if (FunctionKeyIndex(s.stringBlock.endKey) != 20) {
        // Other keys reopen the input at once, with step still kTypeName and the text emptied.
        return Ask(s);
      }
      ShowGenerationTargets(s);
      s.step = kMenu;
      break;
    case kChooseFile:
      // A status other than 0 leaves the former target as it was.
      if (s.fileBlock.status == 0) {
        s.targetName = TShortString(s.fileName.View().substr(0, kTargetStemMax));
        ShowGenerationTargets(s);
      }
      s.step = kMenu;
      break;
    case kCutMenu:
      if (s.point.kind != kPointKeyEnded) break;
      switch (FunctionKeyIndex(s.point.key)) {
        case 1:
          // Switching the test on leads straight to the height input; switching it off only
          // reports.
          if (s.settings.Toggle(kCutTest)) {
            s.step = kCutHeightInput;
          } else {
            ShowCutHeight(s);
            // The cut menu's own Ask does not draw the summary, so it has to be refreshed here.
            ShowGenerationSummary(s);
          }
          break;
        case 3: s.step = kStyle; break;
        case 20: s.step = kMenu; break;
        default: break;
      }
      break;
    case kCutHeightInput:
      s.settings.SetCutHeight(s.cutHeight);
      ShowCutHeight(s);
      ShowGenerationSummary(s);
      s.step = kCutMenu;
      break;
    case kStyle: {
      const TEntityStyle& style = CurrentEntityStyle();
      s.settings.SetStyle(style.color, style.linetype, style.width, style.factor, style.ovrshut);
      ShowGenerationStyle(s.settings);
      // This must follow SetStyle, because style refers to the same global and would then show the
      // restored values.
      CurrentEntityStyle() = s.savedStyle;
      s.step = kCutMenu;
      break;
    }
    default: break;
  }
  return Ask(s);
}

std::int16_t Enter(TGenerate2DState& s) {
  ShellPort().PushCrtScreen();
  TextConsolePort().ResetCrtScreen(kCrtClearScreen);
  s.settings = LoadGenerate2DSettings();
  // The stored flag may still be on from an earlier session, but no table record has been read in
  // this one.
  s.settings.SetFlag(kTableProfile, false);
  s.targetName = TShortString();
  s.step = kMenu;
  return Ask(s);
}

// Reuses the leaving code of Ask; its return value is of no use here.
void Cancel(TGenerate2DState& s) {
  s.step = kLeave;
  Ask(s);
}

}  // namespace generate_2d_mode
}  // namespace

void RegisterGenerate2DMode() {
  using namespace generate_2d_mode;
  RegisterMode(kGenerate2DMode, DefineMode<TGenerate2DState, void>(Enter, Step, Cancel));
}

}  // namespace kv
