// The input modes a macro yields to. Each pops its arguments when it is entered (the last pushed
// first), asks through one of the program's own input modes, and when that mode has left writes
// the answer into the macro's variables and pushes its results; then it leaves and the driving mode
// lets the machine go on. An input cancelled by an abort writes nothing back.
//
// Arguments that cannot be popped, and variables that lie outside the macro's memory, stop the
// machine with its error (77, 81); the mode then leaves without asking, and the driving mode
// leaves after it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/access/entity_requests.h"
#include "database/store/record_store.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/message_numbers.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace {

constexpr std::int16_t kTextEditorMax = 132;
constexpr std::int16_t kIntegerDigits = 6;
constexpr std::int16_t kRealLength = 10;

// ---- The machine's side ----------------------------------------------------------------------------

// A string argument: the address on top, below it the lower and the upper bound.
struct TVmStringArg {
  std::int32_t address = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
  int Capacity() const { return std::clamp(upper - lower, 0, 255); }
};

bool PopStringArg(TVmStringArg& s) { return VmPopAddress(s.address) && VmPopInteger(s.lower) && VmPopInteger(s.upper); }


// Reads and writes of the macro's variables; one outside its memory stops the machine with 81.
bool ReadVar(std::int32_t address, void* value, std::int32_t n) {
  if (VmReadMemory(value, address, n)) return true;
  VmError(kVmAddressMessage);
  return false;
}
bool WriteVar(std::int32_t address, const void* value, std::int32_t n) {
  if (VmWriteMemory(value, address, n)) return true;
  VmError(kVmAddressMessage);
  return false;
}
bool ReadVarText(const TVmStringArg& s, TShortString& text) {
  if (VmReadString(s.address, 255, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}
// Never more than the variable holds: a longer answer would run over the macro's next variable.
bool WriteVarText(const TVmStringArg& s, const TShortString& text, int most = 255) {
  const std::string_view v = text.View();
  const TShortString cut(v.substr(0, static_cast<std::size_t>(std::min({static_cast<int>(v.size()), s.Capacity(), most}))));
  if (VmWriteString(s.address, cut)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// The common frame of every input mode: 1 while it has to ask, 0 done.
struct TInputAsk {
  std::int16_t state = 0;
};

// ---- Point, key and values with a status ----------------------------------------------------------

// 2001, 2039, 2044: a point, or the key that ended the input.
struct TPointState : TInputAsk {
  std::int32_t pointAt = 0;
  std::int32_t keyAt = 0;
  std::int16_t prompt = 0;
  std::uint8_t option = 0;
  TPointRequest request;
};

std::int16_t AskPoint(std::int16_t mode, TPointState& s) {
  std::int16_t result = kModeLeave;
  if (mode == 2044) {
    RequestCoordinateSystemModeEx(s.option, s.request, result);
  } else if (mode == 2039) {
    if (s.prompt != 0) ShowPromptMessage(s.prompt);
    RequestGetPointEx(kKeepDisplayMode, s.option, s.request, result);
  } else {
    RequestGetPoint(kKeepDisplayMode, s.request, result);
  }
  return result;
}

TModeEntry PointMode(std::int16_t mode) {
  return DefineMode<TPointState, void>(
      [mode](TPointState& s) -> std::int16_t {
        bool ok = true;
        if (mode == 2039 || mode == 2044) ok = VmPopByte(s.option);
        if (ok && mode == 2039) ok = VmPopInteger(s.prompt);
        if (!ok || !VmPopAddress(s.keyAt) || !VmPopAddress(s.pointAt)) return kModeLeave;
        s.state = 1;
        return AskPoint(mode, s);
      },
      [](TPointState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        if (VmPushInputStatus(s.request.kind) && WriteVar(s.keyAt, &s.request.key, 2)) WriteVar(s.pointAt, s.request.point, 12);
        return kModeLeave;
      },
      [](TPointState& s) { s.state = 0; });
}

// A value variable edited in a field of the input line, with the status and the key it ended with
// (2016 to 2020).
template <class T, class Request>
struct TFieldState : TInputAsk {
  std::int32_t valueAt = 0;
  std::int32_t keyAt = 0;
  T value{};
  Request request;
};

template <class T, class Request, class Ask>
TModeEntry FieldMode(Ask ask) {
  using S = TFieldState<T, Request>;
  return DefineMode<S, void>(
      [ask](S& s) -> std::int16_t {
        if (!VmPopAddress(s.keyAt) || !VmPopAddress(s.valueAt) || !ReadVar(s.valueAt, &s.value, sizeof(T))) {
          return kModeLeave;
        }
        s.state = 1;
        std::int16_t result = kModeLeave;
        ask(s, result);
        return result;
      },
      [](S& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        if (VmPushInputStatus(s.request.resultKind) && WriteVar(s.keyAt, &s.request.endKey, 2)) {
          WriteVar(s.valueAt, &s.value, sizeof(T));
        }
        return kModeLeave;
      },
      [](S& s) { s.state = 0; });
}

// ---- Values with a prompt, the function-key menu kept -------------------------------------------

// 2002 to 2005 and 2010: the value is the default and the answer; the function-key menu the input
// shows is put back as it was.
template <class T, class Request>
struct TValueState : TInputAsk {
  std::int32_t valueAt = 0;
  T value{};
  Request request;
  TSavedKeyMenu menu;
};

template <class T, class Request, class Ask>
TModeEntry ValueMode(Ask ask) {
  using S = TValueState<T, Request>;
  return DefineMode<S, void>(
      [ask](S& s) -> std::int16_t {
        if (!VmPopAddress(s.valueAt) || !ReadVar(s.valueAt, &s.value, sizeof(T))) return kModeLeave;
        SaveKeyMenu(s.menu);
        s.state = 1;
        std::int16_t result = kModeLeave;
        ask(s, result);
        return result;
      },
      [](S& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.valueAt, &s.value, sizeof(T));
        RestoreKeyMenu(s.menu, true);
        return kModeLeave;
      },
      [](S& s) {
        if (s.state == 1) RestoreKeyMenu(s.menu, true);
        s.state = 0;
      });
}

// ---- Keys ----------------------------------------------------------------------------------------

struct TKeyState : TInputAsk {
  std::int32_t keyAt = 0;
  std::int16_t key = 0;
  TKeyOrPointRequest request;
};

// 2008: a key or a point, as a menu waits.
TModeEntry KeyOrPointMode() {
  return DefineMode<TKeyState, void>(
      [](TKeyState& s) -> std::int16_t {
        if (!VmPopAddress(s.keyAt)) return kModeLeave;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestKeyOrPoint(0, s.request, result);
        return result;
      },
      [](TKeyState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.keyAt, &s.request.key, 2);
        return kModeLeave;
      },
      [](TKeyState& s) { s.state = 0; });
}

// 2009: one key from the open graphics device; without one the break poll answers at once, so a
// macro that polls never waits for a window that is not there.
TModeEntry KeyMode() {
  return DefineMode<TKeyState, void>(
      [](TKeyState& s) -> std::int16_t {
        if (!VmPopAddress(s.keyAt)) return kModeLeave;
        if (!Sys().graphicsOpen) {
          const std::int16_t poll = static_cast<std::int16_t>(BreakPort().CheckBreak());
          WriteVar(s.keyAt, &poll, 2);
          return kModeLeave;
        }
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestGetKey(s.key, result);
        return result;
      },
      [](TKeyState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.keyAt, &s.key, 2);
        return kModeLeave;
      },
      [](TKeyState& s) { s.state = 0; });
}

// ---- Layers ----------------------------------------------------------------------------------------

struct TLayerState : TInputAsk {
  std::int32_t layerAt = 0;
  std::int32_t keyAt = 0;
  std::int32_t valueAt = 0;
  std::int16_t prompt = 0;
  TLayerRequest request;
};

std::int16_t AskLayer(TLayerState& s) {
  std::int16_t result = kModeLeave;
  RequestMode521(s.prompt, nullptr, s.request, result);
  return result;
}

// 2011: asked again until a layer is chosen.
TModeEntry LayerMode() {
  return DefineMode<TLayerState, void>(
      [](TLayerState& s) -> std::int16_t {
        if (!VmPopAddress(s.layerAt)) return kModeLeave;
        s.state = 1;
        return AskLayer(s);
      },
      [](TLayerState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        if (s.request.resultKind != kLayerChosen || IsNilAddress(s.request.layer)) return AskLayer(s);
        s.state = 0;
        const std::int32_t value = VmAddressValue(s.request.layer);
        WriteVar(s.layerAt, &value, 4);
        return kModeLeave;
      },
      [](TLayerState& s) { s.state = 0; });
}

// 2045: the layer, or the key that ended the choice; the value variable holds the prompt.
TModeEntry LayerOrKeyMode() {
  return DefineMode<TLayerState, void>(
      [](TLayerState& s) -> std::int16_t {
        if (!VmPopAddress(s.layerAt) || !VmPopAddress(s.keyAt) || !VmPopAddress(s.valueAt) ||
            !ReadVar(s.valueAt, &s.prompt, 2)) {
          return kModeLeave;
        }
        s.state = 1;
        return AskLayer(s);
      },
      [](TLayerState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        if (!VmPushInputStatus(s.request.resultKind)) return kModeLeave;
        if (s.request.resultKind == kLayerChosen) {
          const std::int32_t value = VmAddressValue(s.request.layer);
          if (!WriteVar(s.layerAt, &value, 4)) return kModeLeave;
        }
        WriteVar(s.keyAt, &s.request.key, 2);
        return kModeLeave;
      },
      [](TLayerState& s) { s.state = 0; });
}

// ---- Texts -----------------------------------------------------------------------------------------

struct TTextState : TInputAsk {
  TVmStringArg text;
  std::int16_t prompt = 0;
  std::int32_t keyAt = 0;
  TShortString value;
  TStringRequest request;
};

std::int16_t AskText(TTextState& s) {
  if (s.prompt != 0) ShowPromptMessage(s.prompt);
  std::int16_t result = kModeLeave;
  RequestEditString(&s.value, kTextEditorMax, s.request, result);
  return result;
}

// 2012 (asked again until a text is given) and 2017 (the status and the key).
TModeEntry TextMode(bool withKey) {
  return DefineMode<TTextState, void>(
      [withKey](TTextState& s) -> std::int16_t {
        if (withKey && !VmPopAddress(s.keyAt)) return kModeLeave;
        if (!VmPopInteger(s.prompt) || !PopStringArg(s.text) || !ReadVarText(s.text, s.value)) return kModeLeave;
        s.state = 1;
        return AskText(s);
      },
      [withKey](TTextState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        if (!withKey) {
          if (s.request.resultKind != kInputDone) return AskText(s);
          s.state = 0;
          WriteVarText(s.text, s.value, kTextEditorMax);
          return kModeLeave;
        }
        s.state = 0;
        if (VmPushInputStatus(s.request.resultKind) && WriteVar(s.keyAt, &s.request.endKey, 2)) {
          WriteVarText(s.text, s.value, kTextEditorMax);
        }
        return kModeLeave;
      },
      [](TTextState& s) { s.state = 0; });
}

// ---- File names ------------------------------------------------------------------------------------

struct TFileState : TInputAsk {
  TVmStringArg first;   // 2015 the folder, 2025 the proposed name
  TVmStringArg second;  // 2015 the proposed name, 2025 the filter
  TVmStringArg third;   // 2015 the filter
  TVmStringArg result;
  std::int16_t pathSlot = 0;
  std::uint8_t flag = 0;
  TShortString name;
  TShortString folder;
  TShortString filter;
  TShortString fullName;
  TSaveFileRequest request;
};

std::int16_t AskFile(TFileState& s) {
  std::int16_t result = kModeLeave;
  RequestSaveFile(&s.name, &s.folder, s.filter.View(), 0, s.flag, 0, &s.fullName, 0, s.request, result);
  return result;
}

// The answer of 2015 and 2025: a name given is written and true pushed, Shift+F10 pushes false,
// any other key asks again.
std::int16_t FileAnswer(std::int16_t mode, TFileState& s) {
  if (s.state != 1) return kModeLeave;
  if (s.request.status != 0 && s.request.key != kKeyShiftF10) return AskFile(s);
  s.state = 0;
  if (s.request.status != 0) {
    VmPushBoolean(false);
    return kModeLeave;
  }
  bool ok = true;
  if (mode == 2015) {
    ok = WriteVarText(s.first, s.folder) && WriteVarText(s.second, s.name);
  } else {
    SetPath(s.pathSlot, s.folder.View());
    ok = WriteVarText(s.first, s.name);
  }
  if (ok && WriteVarText(s.result, s.fullName)) VmPushBoolean(true);
  return kModeLeave;
}

TModeEntry FileMode(std::int16_t mode) {
  return DefineMode<TFileState, void>(
      [mode](TFileState& s) -> std::int16_t {
        if (!VmPopByte(s.flag) || !PopStringArg(s.result)) return kModeLeave;
        if (mode == 2015) {
          if (!PopStringArg(s.third) || !PopStringArg(s.second) || !PopStringArg(s.first)) return kModeLeave;
          if (!ReadVarText(s.first, s.folder) || !ReadVarText(s.second, s.name) || !ReadVarText(s.third, s.filter)) {
            return kModeLeave;
          }
        } else {
          if (!PopStringArg(s.second) || !VmPopInteger(s.pathSlot) || !PopStringArg(s.first)) return kModeLeave;
          if (!ReadVarText(s.first, s.name) || !ReadVarText(s.second, s.filter)) return kModeLeave;
          s.folder = TShortString(GetPath(s.pathSlot));
        }
        s.state = 1;
        return AskFile(s);
      },
      [mode](TFileState& s) { return FileAnswer(mode, s); }, [](TFileState& s) { s.state = 0; });
}

// ---- Commands --------------------------------------------------------------------------------------

struct TCommandState : TInputAsk {
  std::int16_t word = 0;
  TYesNoRequest yesNo;
  TMode537Request view;
  TMode1007Request layer;
};

// 2013: one of the global commands.
TModeEntry GlobalCommandMode() {
  return DefineMode<TCommandState, void>(
      [](TCommandState& s) -> std::int16_t {
        std::int16_t command = 0;
        if (!VmPopInteger(command)) return kModeLeave;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestGlobalCommand(command, s.word, result);
        return result;
      },
      [](TCommandState& s) -> std::int16_t {
        s.state = 0;
        return kModeLeave;
      },
      [](TCommandState& s) { s.state = 0; });
}

// 2022: yes or no to the prompt.
TModeEntry YesNoMode() {
  return DefineMode<TCommandState, void>(
      [](TCommandState& s) -> std::int16_t {
        std::int16_t prompt = 0;
        if (!VmPopInteger(prompt)) return kModeLeave;
        if (prompt != 0) ShowPromptMessage(prompt);
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestYesNo(0, s.yesNo, result);
        return result;
      },
      [](TCommandState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        VmPushBoolean(s.yesNo.answer != 0);
        return kModeLeave;
      },
      [](TCommandState& s) { s.state = 0; });
}

// 2029: one of the ten view slots; any other number goes back to the macro at once.
TModeEntry ViewSlotMode() {
  return DefineMode<TCommandState, void>(
      [](TCommandState& s) -> std::int16_t {
        std::int16_t n = 0;
        if (!VmPopInteger(n) || n < 1 || n > 10) return kModeLeave;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode537(n, s.view, result);
        return result;
      },
      [](TCommandState& s) -> std::int16_t {
        s.state = 0;
        return kModeLeave;
      },
      [](TCommandState& s) { s.state = 0; });
}

// 2043: mode 1007 on the current layer.
TModeEntry CurrentLayerMode() {
  return DefineMode<TCommandState, void>(
      [](TCommandState& s) -> std::int16_t {
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode1007(0, VmAddressValue(DrawingSettings().CurrentLayer()), s.layer, result);
        return result;
      },
      [](TCommandState& s) -> std::int16_t {
        s.state = 0;
        return kModeLeave;
      },
      [](TCommandState& s) { s.state = 0; });
}

// ---- Point sequences --------------------------------------------------------------------------------

// 2041 and 2050: a path built point by point into the macro's vertex chain; the prompt text, given
// by its address, is shown in the input line first.
struct TSequenceState : TInputAsk {
  std::int32_t keyAt = 0;
  std::int32_t lastAt = 0;
  std::int32_t firstAt = 0;
  std::int32_t closedAt = 0;
  std::int32_t restartAt = 0;
  std::uint8_t restart = 0;
  std::uint8_t closed = 0;
  TEntityAddress first;
  TEntityAddress last;
  TPointSequenceRequest request;
};

constexpr std::int16_t kSequenceOptionArcs = 0x10;
constexpr std::int16_t kSequenceOptionContour = 0x20;

TModeEntry SequenceMode(std::int16_t mode) {
  return DefineMode<TSequenceState, void>(
      [mode](TSequenceState& s) -> std::int16_t {
        std::uint8_t closedToggle = 0, echo = 0;
        std::int16_t options = 0;
        std::int32_t promptAt = 0;
        if (!VmPopAddress(s.keyAt) || !VmPopAddress(s.lastAt) || !VmPopAddress(s.firstAt) ||
            !VmPopAddress(s.closedAt) || !VmPopAddress(s.restartAt) || !VmPopByte(closedToggle) || !VmPopByte(echo) ||
            !VmPopInteger(options) || !VmPopAddress(promptAt)) {
          return kModeLeave;
        }
        std::int32_t first = 0, last = 0;
        TShortString prompt;
        if (!ReadVar(s.restartAt, &s.restart, 1) || !ReadVar(s.closedAt, &s.closed, 1) || !ReadVar(s.firstAt, &first, 4) ||
            !ReadVar(s.lastAt, &last, 4) || !ReadVarText(TVmStringArg{promptAt, 0, 255}, prompt)) {
          return kModeLeave;
        }
        s.first = VmAddressOf(first);
        s.last = VmAddressOf(last);
        SetInputLineText(prompt.View());
        s.state = 1;
        std::int16_t result = kModeLeave;
        const bool extended = mode == 2041 && (options & (kSequenceOptionArcs | kSequenceOptionContour)) != 0;
        if (extended) {
          RequestPointSequenceEx(0, echo, closedToggle, &s.restart, &s.closed, &s.first, &s.last, kKeepDisplayMode,
                                 s.request, result);
          s.request.arcs = (options & kSequenceOptionArcs) != 0;
          s.request.contour = (options & kSequenceOptionContour) != 0;
        } else if (mode == 2041) {
          RequestPointSequence(0, echo, closedToggle, &s.restart, &s.closed, &s.first, &s.last, kKeepDisplayMode,
                               s.request, result);
        } else {
          RequestPointSequenceAlt(0, echo, closedToggle, &s.restart, &s.closed, &s.first, &s.last, kKeepDisplayMode,
                                  s.request, result);
        }
        s.request.restartKind = static_cast<std::int16_t>(options & 7);
        return result;
      },
      [](TSequenceState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        const std::int32_t first = VmAddressValue(s.first), last = VmAddressValue(s.last);
        if (WriteVar(s.restartAt, &s.restart, 1) && WriteVar(s.closedAt, &s.closed, 1) && WriteVar(s.firstAt, &first, 4) &&
            WriteVar(s.lastAt, &last, 4) && WriteVar(s.keyAt, &s.request.key, 2)) {
          VmPushInputStatus(s.request.resultKind);
        }
        return kModeLeave;
      },
      [](TSequenceState& s) { s.state = 0; });
}

// 2034: mode 558 with the value, the drawing store and the layer list's two ends, which it may move.
struct TLayerListState : TInputAsk {
  TMode558Request request;
};

TModeEntry LayerListMode() {
  return DefineMode<TLayerListState, void>(
      [](TLayerListState& s) -> std::int16_t {
        std::int32_t value = 0;
        if (!VmPopAddress(value)) return kModeLeave;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode558(value, &DrawingStore(), &DrawingState().firstLayer, &DrawingState().lastLayer, s.request,
                       result);
        return result;
      },
      [](TLayerListState& s) -> std::int16_t {
        s.state = 0;
        return kModeLeave;
      },
      [](TLayerListState& s) { s.state = 0; });
}

// 2052: a text line of the directory tree's input (prompt 115) on a cleared key menu. A function
// key asks again; Shift+F10 keeps the text as the editor left it; any other key writes nothing.
struct TTextLineState : TInputAsk {
  TVmStringArg text;
  TShortString value;
  TDirectoryRequest request;
};

constexpr std::int16_t kTextLinePrompt = Msg(115);

std::int16_t AskTextLine(TTextLineState& s) {
  std::int16_t result = kModeLeave;
  RequestDirectoryBrowser(&s.value, kTextLinePrompt, s.request, result);
  return result;
}

TModeEntry TextLineMode() {
  return DefineMode<TTextLineState, void>(
      [](TTextLineState& s) -> std::int16_t {
        if (!PopStringArg(s.text) || !ReadVarText(s.text, s.value)) return kModeLeave;
        ClearKeyMenu();
        RefreshKeyMenu();
        s.state = 1;
        return AskTextLine(s);
      },
      [](TTextLineState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        const std::int16_t key = s.request.endKey;
        if (s.request.resultKind != kInputDone && key >= 315 && key <= 348) return AskTextLine(s);
        s.state = 0;
        if (s.request.resultKind == kInputDone || key == kKeyShiftF10) WriteVarText(s.text, s.value);
        return kModeLeave;
      },
      [](TTextLineState& s) { s.state = 0; });
}

}  // namespace

void DefineMacroInputModes(TMacroModeDispatcher& table) {
  for (std::int16_t mode : {2001, 2039, 2044}) table.Define(mode, PointMode(mode));
  table.Define(2002, ValueMode<std::int16_t, TIntegerRequest>([](auto& s, std::int16_t& result) {
                 RequestGetInteger(&s.value, kIntegerDigits, 0, 0, s.request, result);
               }));
  table.Define(2003, ValueMode<float, TLengthRequest>([](auto& s, std::int16_t& result) {
                 RequestGetLength(&s.value, 0, 0, s.request, result);
               }));
  table.Define(2004, ValueMode<float, TAngleRequest>([](auto& s, std::int16_t& result) {
                 RequestGetAngle(&s.value, 0, 0, s.request, result);
               }));
  table.Define(2005, ValueMode<std::int16_t, TColourRequest>([](auto& s, std::int16_t& result) {
                 RequestGetColour(&s.value, 0, s.request, result);
               }));
  table.Define(2010, ValueMode<float, TRealRequest>([](auto& s, std::int16_t& result) {
                 RequestGetReal(&s.value, kRealLength, 0, 0, s.request, result);
               }));
  table.Define(2008, KeyOrPointMode());
  table.Define(2009, KeyMode());
  table.Define(2011, LayerMode());
  table.Define(2012, TextMode(false));
  table.Define(2013, GlobalCommandMode());
  table.Define(2015, FileMode(2015));
  table.Define(2016, FieldMode<std::int16_t, TIntegerFieldRequest>([](auto& s, std::int16_t& result) {
                 RequestGetIntegerAlt(&s.value, kIntegerDigits, s.request, result);
               }));
  table.Define(2017, TextMode(true));
  table.Define(2018, FieldMode<float, TAngleFieldRequest>([](auto& s, std::int16_t& result) {
                 RequestGetAngleAlt(&s.value, 0, s.request, result);
               }));
  table.Define(2019, FieldMode<float, TLengthFieldRequest>([](auto& s, std::int16_t& result) {
                 RequestNumberField(&s.value, s.request, result);
               }));
  table.Define(2020, FieldMode<float, TRealFieldRequest>([](auto& s, std::int16_t& result) {
                 RequestGetRealAlt(&s.value, kRealLength, s.request, result);
               }));
  table.Define(2022, YesNoMode());
  table.Define(2025, FileMode(2025));
  table.Define(2029, ViewSlotMode());
  table.Define(2043, CurrentLayerMode());
  table.Define(2045, LayerOrKeyMode());
  table.Define(2034, LayerListMode());
  table.Define(2041, SequenceMode(2041));
  table.Define(2050, SequenceMode(2050));
  table.Define(2052, TextLineMode());
}

}  // namespace kv
