// The macro modes of the interactive built-ins: a built-in that needs the user or a command that
// asks for input yields one of these. Each follows one frame: entered, it pops the built-in's
// arguments (the last pushed first), sets itself active and requests the program's mode; when that
// mode has left, it pushes the built-in's results, writes its out variables and leaves, so that the
// machine goes on. Cancelled, it only stops being active: nothing is pushed or written, and the
// abort unwinds the machine with the mode stack.
//
// What the macro hands over is checked before anything is requested: a view image or filter that
// does not read back sane, a layer that is neither the drawing's nor one the macro made, or points
// the drawing may not store make the mode ask nothing and answer false or a failure status where
// it has a result. A forged view never becomes the current one.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/named_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/polygon_fence_request.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/rounding.h"
#include "macro/builtins/entity_rows.h"
#include "macro/builtins/view_rows.h"
#include "macro/records/vector_images.h"
#include "macro/run_modes/macro_filter.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "symbols/library/layer_files.h"

namespace kv {
namespace {
namespace interactive_modes {

constexpr std::uint8_t kSymbolOperationIdle = 2;

// ---- The macro's variables -------------------------------------------------------------------------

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

// A string variable: the address on top, below it the two bounds, which a text only read needs not.
bool PopText(TShortString& text) {
  std::int32_t address = 0;
  std::int16_t lower = 0, upper = 0;
  if (!VmPopAddress(address) || !VmPopInteger(lower) || !VmPopInteger(upper)) return false;
  if (VmReadString(address, 255, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}
// A read-only string: its address alone.
bool PopStringValue(TShortString& text) {
  std::int32_t address = 0;
  if (!VmPopAddress(address)) return false;
  if (VmReadString(address, 255, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// The active word every handler's state starts with: 1 while the requested mode runs.
struct TActive {
  std::int16_t active = 0;
};

// The request's result while active, else leave.
std::int16_t Requested(const TActive& s, std::int16_t result) { return s.active == 1 ? result : kModeLeave; }

// ---- 2027: zoom window by two corners -------------------------------------------------------------

struct TZoomState : TActive {
  TMode511Request zoom;
};

TModeEntry ZoomWindowMode() {
  return DefineMode<TZoomState, void>(
      [](TZoomState& s) -> std::int16_t {
        std::int32_t secondAt = 0, firstAt = 0;
        if (!VmPopAddress(secondAt) || !VmPopAddress(firstAt)) return kModeLeave;
        TVec3 first{}, second{};
        if (!ReadVar(firstAt, &first, 12) || !ReadVar(secondAt, &second, 12)) return kModeLeave;
        // Corners the drawing may not store would make a view of nothing.
        if (!IsSaneVec(first) || !IsSaneVec(second)) return kModeLeave;
        const float a[3] = {first.x, first.y, first.z}, b[3] = {second.x, second.y, second.z};
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode511(a, b, s.zoom, result);
        return Requested(s, result);
      },
      [](TZoomState& s) -> std::int16_t {
        s.active = 0;
        return kModeLeave;
      },
      [](TZoomState& s) { s.active = 0; });
}

// ---- 2028: leaves at once ---------------------------------------------------------------------------

TModeEntry EmptyMode() {
  return DefineMode<TActive, void>([](TActive&) -> std::int16_t { return kModeLeave; },
                                   [](TActive&) -> std::int16_t { return kModeLeave; },
                                   [](TActive& s) { s.active = 0; });
}

// ---- 2030 and 2048: hidden lines and shading of a view ---------------------------------------------

// The filter and view a run is made of, taken in and the view made current. 1 taken, 0 refused
// (false to be pushed, nothing changed), -1 an address failed (the machine stopped).
int TakeRunInputs(std::int32_t filterAt, std::int32_t viewAt, std::uint8_t (&record)[kMode1034RecordSize],
                  std::int16_t& word) {
  TMacroFilter filter;
  const int taken = TakeMacroFilter(filterAt, filter);
  if (taken <= 0) return taken;
  TViewRecord view;
  InitViewRecord(view);
  const int shown = VmTakeViewToShow(viewAt, view);
  if (shown <= 0) return shown;
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(filter.filter, image, points);
  std::copy(image, image + kMode1034RecordSize, record);
  word = static_cast<std::int16_t>(image[kMode1034RecordSize] | image[kMode1034RecordSize + 1] << 8);
  ActivateView(view, false);
  return 1;
}

struct THiddenState : TActive {
  TMode1034Request run;
};

// f, layer, v, intoLayer, hiddenToo; the run's flag (lines produced) is pushed.
TModeEntry HiddenLineMode() {
  return DefineMode<THiddenState, void>(
      [](THiddenState& s) -> std::int16_t {
        bool hiddenToo = false, intoLayer = false;
        std::int32_t viewAt = 0, layer = 0, filterAt = 0;
        if (!VmPopBoolean(hiddenToo) || !VmPopBoolean(intoLayer) || !VmPopAddress(viewAt) ||
            !VmPopAddress(layer) || !VmPopAddress(filterAt)) {
          return kModeLeave;
        }
        TEntityAddress target = NilAddress();
        if (intoLayer) {
          target = VmAddressOf(layer);
          if (!VmIsMacroLayer(target)) {
            VmPushBoolean(false);
            return kModeLeave;
          }
        }
        std::uint8_t record[kMode1034RecordSize];
        std::int16_t word = 0;
        const int taken = TakeRunInputs(filterAt, viewAt, record, word);
        if (taken < 0) return kModeLeave;
        if (taken == 0) {
          VmPushBoolean(false);
          return kModeLeave;
        }
        Sys().output3DFacesSwitch = 1;
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode1034(VmAddressValue(target), record, word, intoLayer ? 1 : 0, hiddenToo ? 1 : 0, s.run, result);
        return Requested(s, result);
      },
      [](THiddenState& s) -> std::int16_t {
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        VmPushBoolean(s.run.flag != 0);
        return kModeLeave;
      },
      [](THiddenState& s) { s.active = 0; });
}

struct TShadingState : TActive {
  TMode1074Request run;
};

// f, layer, v, light, edgeMode, secondTessellation, smooth, fit, file. The run takes no layer. The
// flag pushed is the block's, which the run clears as it starts to render; a run that leaves
// without rendering leaves it set by the request, and false is pushed then too.
TModeEntry ShadingMode() {
  return DefineMode<TShadingState, void>(
      [](TShadingState& s) -> std::int16_t {
        TShortString file;
        bool fit = false, smooth = false, second = false;
        std::int16_t edgeMode = 0, light = 0;
        std::int32_t viewAt = 0, layer = 0, filterAt = 0;
        if (!PopStringValue(file) || !VmPopBoolean(fit) || !VmPopBoolean(smooth) || !VmPopBoolean(second) ||
            !VmPopInteger(edgeMode) || !VmPopInteger(light) || !VmPopAddress(viewAt) || !VmPopAddress(layer) ||
            !VmPopAddress(filterAt)) {
          return kModeLeave;
        }
        std::uint8_t record[kMode1034RecordSize];
        std::int16_t word = 0;
        const int taken = TakeRunInputs(filterAt, viewAt, record, word);
        if (taken < 0) return kModeLeave;
        if (taken == 0) {
          VmPushBoolean(false);
          return kModeLeave;
        }
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode1074(VmAddressValue(NilAddress()), record, word, light, edgeMode, second ? 1 : 0, smooth ? 1 : 0,
                        fit ? 1 : 0, file.View().substr(0, 255), s.run, result);
        return Requested(s, result);
      },
      [](TShadingState& s) -> std::int16_t {
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        VmPushBoolean(false);
        return kModeLeave;
      },
      [](TShadingState& s) { s.active = 0; });
}

// ---- 2031 and 2042: an arc and a polygon with the key that ended them ------------------------------

// The prompt, the option byte's variable and the key's, which both inputs share.
struct TAskedInput {
  std::int32_t optionAt = 0;
  std::int32_t keyAt = 0;
  std::uint8_t option = 0;
  TShortString prompt;
};

// Pops the option's variable and the prompt (under the results already popped) and reads both.
bool TakePromptAndOption(TAskedInput& in) {
  if (!VmPopAddress(in.optionAt) || !PopText(in.prompt)) return false;
  return ReadVar(in.optionAt, &in.option, 1);
}

// The key (in any case), the status pushed (1 ended by a key) and the option byte back.
bool AnswerInput(const TAskedInput& in, std::int16_t key, std::uint8_t status) {
  return WriteVar(in.keyAt, &key, 2) && VmPushInputStatus(status) && WriteVar(in.optionAt, &in.option, 1);
}

struct TArcState : TActive {
  TAskedInput in;
  std::int32_t pointAt = 0;
  std::int32_t realAt[3] = {};
  TArcInput arc;
};

// prompt, option, p, a, b, c, key; the option byte is the arc input's restart byte.
TModeEntry ArcMode() {
  return DefineMode<TArcState, void>(
      [](TArcState& s) -> std::int16_t {
        if (!VmPopAddress(s.in.keyAt) || !VmPopAddress(s.realAt[2]) || !VmPopAddress(s.realAt[1]) ||
            !VmPopAddress(s.realAt[0]) || !VmPopAddress(s.pointAt) || !TakePromptAndOption(s.in)) {
          return kModeLeave;
        }
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode1037(&s.in.option, 0, s.in.prompt.View(), s.arc, result);
        return Requested(s, result);
      },
      [](TArcState& s) -> std::int16_t {
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        if (!AnswerInput(s.in, s.arc.ResultKey, s.arc.ResultKind)) return kModeLeave;
        if (s.arc.ResultKind != kArcInputCompleted) return kModeLeave;
        const float reals[3] = {s.arc.StartAngle, s.arc.EndAngle, s.arc.Radius};
        if (!WriteVar(s.pointAt, s.arc.Centre, 12)) return kModeLeave;
        for (int i = 0; i < 3; ++i) {
          if (!WriteVar(s.realAt[i], &reals[i], 4)) return kModeLeave;
        }
        return kModeLeave;
      },
      [](TArcState& s) { s.active = 0; });
}

struct TPolygonState : TActive {
  TAskedInput in;
  std::int32_t polygonAt = 0;
  std::int32_t countAt = 0;
  TPolygonFenceRequest fence;
};

// prompt, option, poly, count, key; the option byte is the fence's new-fence byte. The polygon and
// its count are written whatever ended the input.
TModeEntry PolygonMode() {
  return DefineMode<TPolygonState, void>(
      [](TPolygonState& s) -> std::int16_t {
        if (!VmPopAddress(s.in.keyAt) || !VmPopAddress(s.countAt) || !VmPopAddress(s.polygonAt) ||
            !TakePromptAndOption(s.in)) {
          return kModeLeave;
        }
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode1058(&s.in.option, 0, s.in.prompt.View(), s.fence, result);
        return Requested(s, result);
      },
      [](TPolygonState& s) -> std::int16_t {
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        if (!AnswerInput(s.in, s.fence.keyCode, s.fence.resultKind)) return kModeLeave;
        TPointPolygonImageBytes image;
        for (int i = 0; i < kPointPolygonCapacity; ++i) {
          const TVec3 p{s.fence.points[i][0], s.fence.points[i][1], s.fence.points[i][2]};
          EncodeVec3Image(p, image + i * kVec3ImageSize);
        }
        const std::int16_t count = static_cast<std::int16_t>(std::clamp<int>(s.fence.count, 0, kFenceMaxPoints));
        if (WriteVar(s.polygonAt, image, kPointPolygonImageSize)) WriteVar(s.countAt, &count, 2);
        return kModeLeave;
      },
      [](TPolygonState& s) { s.active = 0; });
}

// ---- 2032, 2033, 2047: layer files -----------------------------------------------------------------

struct TLayerFileState : TActive {
  bool switched = false;  // 2047: the symbol-operation switch is to be put back
  TMode578Request read;
  TMode579Request write;
};

void PutSymbolSwitchBack(TLayerFileState& s) {
  if (s.switched) Sys().symbolOperationSwitch = kSymbolOperationIdle;
  s.switched = false;
}

// layer, file, replace, erase; mode 578's status is pushed. A layer no command may be handed
// answers as a layer that may not take the file.
TModeEntry ReadLayerFileMode(bool symbolSwitch) {
  return DefineMode<TLayerFileState, void>(
      [symbolSwitch](TLayerFileState& s) -> std::int16_t {
        bool erase = false, replace = false;
        TShortString file;
        std::int32_t layer = 0;
        if (!VmPopBoolean(erase) || !VmPopBoolean(replace) || !PopText(file) || !VmPopAddress(layer)) {
          return kModeLeave;
        }
        const TEntityAddress target = VmAddressOf(layer);
        if (!VmIsMacroLayer(target)) {
          VmPushInteger(kLayerFileCopyFailed);
          return kModeLeave;
        }
        s.active = 1;
        if (symbolSwitch) {
          Sys().symbolOperationSwitch = 0;
          s.switched = true;
        }
        std::int16_t result = kModeLeave;
        RequestMode578(target, replace ? 1 : 0, erase ? 1 : 0, file.View(), s.read, result);
        s.read.result = kLayerFileUnreadable;
        return Requested(s, result);
      },
      [](TLayerFileState& s) -> std::int16_t {
        PutSymbolSwitchBack(s);
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        VmPushInteger(s.read.result);
        return kModeLeave;
      },
      [](TLayerFileState& s) {
        PutSymbolSwitchBack(s);
        s.active = 0;
      });
}

// layer, file; mode 579's status is pushed.
TModeEntry WriteLayerFileMode() {
  return DefineMode<TLayerFileState, void>(
      [](TLayerFileState& s) -> std::int16_t {
        TShortString file;
        std::int32_t layer = 0;
        if (!PopText(file) || !VmPopAddress(layer)) return kModeLeave;
        const TEntityAddress target = VmAddressOf(layer);
        if (!VmIsMacroLayer(target)) {
          VmPushInteger(kLayerFileCopyFailed);
          return kModeLeave;
        }
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode579(target, file.View(), s.write, result);
        s.write.result = kLayerFileNotCreated;
        return Requested(s, result);
      },
      [](TLayerFileState& s) -> std::int16_t {
        if (s.active != 1) return kModeLeave;
        s.active = 0;
        VmPushInteger(s.write.result);
        return kModeLeave;
      },
      [](TLayerFileState& s) { s.active = 0; });
}

// ---- 2051: the database link of the element banks ---------------------------------------------------

struct TBankLinkState : TActive {
  TMode594Request link;
};

TModeEntry BankLinkMode() {
  return DefineMode<TBankLinkState, void>(
      [](TBankLinkState& s) -> std::int16_t {
        std::uint8_t flag = 0;
        if (!VmPopByte(flag)) return kModeLeave;
        s.active = 1;
        std::int16_t result = kModeLeave;
        RequestMode594(flag, s.link, result);
        return Requested(s, result);
      },
      [](TBankLinkState& s) -> std::int16_t {
        s.active = 0;
        return kModeLeave;
      },
      [](TBankLinkState& s) { s.active = 0; });
}

}  // namespace interactive_modes
}  // namespace

void DefineMacroInteractiveModes(TMacroModeDispatcher& table) {
  using namespace interactive_modes;
  table.Define(2027, ZoomWindowMode());
  table.Define(2028, EmptyMode());
  table.Define(2030, HiddenLineMode());
  table.Define(2031, ArcMode());
  table.Define(2032, ReadLayerFileMode(false));
  table.Define(2033, WriteLayerFileMode());
  table.Define(2042, PolygonMode());
  table.Define(2047, ReadLayerFileMode(true));
  table.Define(2048, ShadingMode());
  table.Define(2051, BankLinkMode());
}

}  // namespace kv
