// Mode 1141: the 3D generation's menu, its target choice and the run.
#include <cstdint>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/ports/shell.h"
#include "database/access/entity_filter.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "walls/generate/generate_3d.h"
#include "walls/generate/generation_targets.h"
#include "walls/menus/building_requests.h"

namespace kv {

namespace {
namespace generate_3d_mode {

// Names the request that is out. Ask issues the request for the current step, and Step later
// evaluates its answer, sets the next step and calls Ask again.
enum TStep : std::int16_t { kLeave = 0, kMenu = 1, kGlobal = 2, kTypeName = 3, kChooseFile = 4 };

// Carries the mode's choices and its request blocks from one call to the next. Requests are given
// the addresses of members here, such as edit and fileName, and the answers are read back from the
// same members.
struct TGenerate3DState {
  std::int16_t step = kLeave;
  std::int16_t returnStep = kMenu;
  TShortString fileName, fullName;
  TShortString targetName;
  std::uint8_t intoDrawing = 1;
  std::uint8_t facade = 0;
  std::uint8_t axisPolygons = 0;
  TShortString edit;
  TPointRequest point{};
  TStringRequest stringBlock{};
  TOpenFileRequest fileBlock{};
  std::int16_t pendingKey = 0;
  std::int16_t globalWord = 0;
};
// Texts are held as TShortString because a std::string member would break this condition.
static_assert(std::is_trivially_destructible_v<TGenerate3DState>);

void ShowTargets3D(const TGenerate3DState& s) {
  TLayerRecord current;
  if (!ReadLayer(DrawingSettings().CurrentLayer(), current) || !IsConstructionLayer(current)) {
    ShowInfoMessage(kNotConstructionLayer);
    return;
  }
  const std::string zone = GetLayerZoneName(current.addr);
  const std::string name(s.targetName.View());
  const bool into = s.intoDrawing != 0;
  // Picks one of three consecutive messages: 0 for the zone layers of the drawing, 1 for a named
  // target in the drawing, 2 for a file with or without a name. A facade run with a name in the
  // drawing thus shows message 6468.
  const int variant = name.empty() && into ? 0 : into ? 1 : 2;
  std::string text;
  if (s.facade != 0) {
    text = GenerationText(static_cast<std::int16_t>(Msg(6467) + variant));
    text += TargetName3D(name, into, "FAC", zone) + GenerationText(Msg(6470));
  } else {
    text = GenerationText(static_cast<std::int16_t>(Msg(6232) + variant));
    text += TargetName3D(name, into, "PL3", zone) + GenerationText(Msg(6235));
    text += TargetName3D(name, into, "SM3", zone) + GenerationText(Msg(6236));
  }
  ShowInfoText(text);
}

// Sets up the keys and prompt for the current step and starts its request, which fills in the
// result returned to the mode system. An unknown step leaves the mode.
std::int16_t Ask(TGenerate3DState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu:
      ShowMenuTitle(Msg(2910));
      ClearKeyMenu();
      SetToggleKeyLabel(4, Msg(6387), s.intoDrawing != 0, true);
      SetToggleKeyLabel(5, Msg(6388), s.intoDrawing == 0, true);
      SetToggleKeyLabel(6, Msg(3262), CommandsOnAllLayers(), true);
      SetToggleKeyLabel(8, Msg(6464), s.facade != 0, true);
      // The facade run makes no axis polygons, so their key is labelled only without it.
      if (s.facade == 0) SetToggleKeyLabel(9, Msg(6585), s.axisPolygons != 0, true);
      SetKeyLabel(19, Msg(6243), true);
      ShowExitKey();
      ShowPromptMessage(Msg(6390));
      // Cleared so that a key from the previous round cannot be taken for a new answer.
      s.point = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kTypeName:
      ClearKeyMenu();
      SetKeyLabel(1, Msg(6392), true);
      ShowExitKey();
      s.edit = TShortString();
      ShowPromptMessage(Msg(6391));
      RequestEditString(&s.edit, kTarget3DNameMax, s.stringBlock, result);
      return result;
    case kChooseFile:
      ClearKeyMenu();
      s.fileName = s.targetName;
      RequestOpenFile(&s.fileName, kLayerFilePathSlot, Msg(308), Msg(6393), 1, 1, &s.fullName, 0, s.fileBlock,
                      result);
      return result;
    case kGlobal: RequestGlobalCommand(s.pendingKey, s.globalWord, result); return result;
    default: s.step = kLeave; return kModeLeave;
  }
}

// Changes only the state; the request that fits the new step is issued by the Ask at the end of
// Step. Keys that leave the step alone bring the menu up again with fresh labels.
void MenuKey(TGenerate3DState& s, std::int16_t key) {
  switch (FunctionKeyIndex(key)) {
    case 4:
      s.intoDrawing = 1;
      s.step = kTypeName;
      break;
    case 5:
      s.intoDrawing = 0;
      // The switch to a file takes effect at once and stays even if no file is chosen afterwards.
      s.step = kChooseFile;
      break;
    case 6: {
      bool on = CommandsOnAllLayers();
      ToggleWithMessage(on, Msg(542), Msg(543));
      SetCommandsOnAllLayers(on);
      LayerStatusPort().UpdateSwitchesBar();
      break;
    }
    case 8: {
      bool on = s.facade != 0;
      ToggleWithMessage(on, Msg(6465), Msg(6466));
      s.facade = on ? 1 : 0;
      break;
    }
    case 9: {
      bool on = s.axisPolygons != 0;
      ToggleWithMessage(on, Msg(6586), Msg(6587));
      s.axisPolygons = on ? 1 : 0;
      break;
    }
    case 19: {
      TGenerate3DChoice choice;
      choice.targetName = std::string(s.targetName.View());
      choice.intoDrawing = s.intoDrawing != 0;
      choice.facade = s.facade != 0;
      choice.axisPolygons = s.axisPolygons != 0;
      // The run reads a copy of the choices and the menu stays open, so the same settings can be
      // run again.
      RunGenerate3D(choice);
      ShowTargets3D(s);
      break;
    }
    case 20: s.step = kLeave; break;
    default:
      // Keys the menu does not know go to the global commands, and the mode comes back to the menu
      // afterwards.
      s.returnStep = kMenu;
      s.pendingKey = key;
      s.step = kGlobal;
      break;
  }
}

std::int16_t Step(TGenerate3DState& s) {
  switch (s.step) {
    case kMenu:
      // Answers other than a key are ignored, and the menu is simply asked again.
      if (s.point.kind == kPointKeyEnded) MenuKey(s, s.point.key);
      break;
    case kGlobal: s.step = s.returnStep; break;
    case kTypeName:
      // Text ended without a function key becomes the name, cut to five characters. Key 1 clears
      // the name, key 20 goes back with the old one, and any other key asks again with an empty
      // field.
      if (s.stringBlock.resultKind != kInputKeyEnded) {
        s.targetName = TShortString(s.edit.View().substr(0, kTarget3DNameMax));
      } else if (FunctionKeyIndex(s.stringBlock.endKey) == 1) {
        s.targetName = TShortString();
      } else if (FunctionKeyIndex(s.stringBlock.endKey) != 20) {
        return Ask(s);
      }
      ShowTargets3D(s);
      s.step = kMenu;
      break;
    case kChooseFile:
      // Only status 0 takes over the chosen name; otherwise the former name stays and the menu
      // returns.
      if (s.fileBlock.status == 0) {
        s.targetName = TShortString(s.fileName.View().substr(0, kTarget3DNameMax));
        ShowTargets3D(s);
      }
      s.step = kMenu;
      break;
    default: break;
  }
  return Ask(s);
}

// Resets the choices on each entry, so none carries over from an earlier use. On a layer that is
// no construction layer the message appears, but the menu still opens.
std::int16_t Enter(TGenerate3DState& s) {
  s.facade = 0;
  s.axisPolygons = 0;
  s.intoDrawing = 1;
  s.targetName = TShortString();
  ShowTargets3D(s);
  s.step = kMenu;
  return Ask(s);
}

void Cancel(TGenerate3DState& s) { s.step = kLeave; }

}  // namespace generate_3d_mode
}  // namespace

void RegisterGenerate3DMode() {
  using namespace generate_3d_mode;
  RegisterMode(kGenerate3DMode, DefineMode<TGenerate3DState, void>(Enter, Step, Cancel));
}

}  // namespace kv
