// The macro modes that hand drawing records to the program's modes: selections into a filter,
// symbol definitions and their files, hatching, the cut into a 2D wall, the preview of a layer file
// and the plot job. Each takes the macro's records in through their images (macro/records/) and
// writes back what the called mode left in them, as the input modes do.
//
// Nothing the macro hands over is trusted: a filter, definition or pattern family image that does
// not read back sane, a layer that is none of the drawing's, or a real the drawing may not store
// makes the mode ask nothing and answer as the entity rows do for such records: nothing written,
// a failure result where the mode has one.
#include <cstdint>
#include <cstring>

#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/child_records.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/rounding.h"
#include "macro/records/symbol_def_image.h"
#include "macro/run_modes/macro_filter.h"
#include "macro/run_modes/macro_mode_dispatcher.h"
#include "macro/run_modes/plot_mode_requests.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_modes.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/library/symbol_files.h"

namespace kv {

void RequestPlotBeginFor(TMacroPlotBeginBlock& block, std::int16_t& result) {
  AimModeRequest(block, kPlotBeginMode, result);
}
void RequestPlotRunFor(TMacroPlotRunBlock& block, std::int16_t& result) { AimModeRequest(block, kPlotRunMode, result); }
void RequestPlotEndFor(TMacroPlotEndBlock& block, std::int16_t& result) { AimModeRequest(block, kPlotEndMode, result); }

namespace {
namespace record_modes {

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

// A string argument: three entries, the address on top; the bounds are not needed here.
bool PopText(TShortString& text) {
  std::int32_t address = 0;
  std::int16_t lower = 0, upper = 0;
  if (!VmPopAddress(address) || !VmPopInteger(lower) || !VmPopInteger(upper)) return false;
  if (VmReadString(address, 255, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// A point variable: false (with 81 for a bad address) unless it reads; sane tells whether the
// drawing may store it.
bool ReadPoint(std::int32_t address, TVec3& p, bool& sane) {
  if (!ReadVar(address, &p, 12)) return false;
  sane = IsSaneVec(p);
  return true;
}

// ---- Filters -----------------------------------------------------------------------------------------

bool FilterAddressesSound(const TEntityFilter& f) {
  TEntityRecord record;
  if (!IsNilAddress(f.chainStart) && !VmIsDrawingEntity(f.chainStart, record)) return false;
  if (!IsNilAddress(f.layerLastEntity) && !VmIsDrawingEntity(f.layerLastEntity, record)) return false;
  if (!IsNilAddress(f.layer) && !VmIsDrawingLayer(f.layer)) return false;
  return IsNilAddress(f.setCursor.bucket) || IsRecordPiece(DrawingStore(), f.setCursor.bucket);
}

// The polygon points follow the image only while its polygon flag is set.
int TakeFilter(std::int32_t at, TMacroFilter& f) {
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  if (!ReadVar(at, image, kFilterImageSize)) return -1;
  if (!ReadFilterImage(image, points, f.filter, f.polygon)) return 0;
  if (f.filter.polygonFlag) {
    if (!ReadVar(at + kFilterImageSize, points, kFilterPointBufferSize)) return -1;
    if (!ReadFilterImage(image, points, f.filter, f.polygon)) return 0;
  }
  return FilterAddressesSound(f.filter) ? 1 : 0;
}

bool PutFilter(std::int32_t at, const TEntityFilter& filter) {
  std::uint8_t image[kFilterImageSize];
  std::uint8_t points[kFilterPointBufferSize] = {};
  WriteFilterImage(filter, image, points);
  if (!WriteVar(at, image, kFilterImageSize)) return false;
  return !filter.polygonFlag || WriteVar(at + kFilterImageSize, points, kFilterPointBufferSize);
}

// ---- Selections (2006, 2007, 2049) -------------------------------------------------------------------

struct TSelectState {
  std::int16_t state = 0;
  std::int32_t keyAt = 0;
  std::int32_t filterAt = 0;
  TMacroFilter filter;
  bool byNumber = false;
  TSelectionRequest request;
  TSelectionMessageRequest numbered;
};

TModeEntry SelectionMode(std::int16_t mode) {
  return DefineMode<TSelectState, void>(
      [mode](TSelectState& s) -> std::int16_t {
        TShortString prompt;
        std::int16_t set = 0;
        if (!VmPopAddress(s.keyAt) || !VmPopAddress(s.filterAt)) return kModeLeave;
        if (mode == 2007 ? !VmPopInteger(set) : !PopText(prompt)) return kModeLeave;
        const int taken = TakeFilter(s.filterAt, s.filter);
        if (taken < 0) return kModeLeave;
        // The selection sets the filter up anew; one the macro never set up starts from the current layer.
        if (taken == 0) {
          InitEntityFilter(s.filter.filter);
          s.filter.filter.polygonPoints = s.filter.polygon;
        }
        s.state = 1;
        s.byNumber = mode == 2007;
        std::int16_t result = kModeLeave;
        if (mode == 2007) {
          RequestSelection(set, &s.filter.filter, &s.filter.polygon, s.numbered, result);
        } else if (mode == 2006) {
          RequestMode502(prompt.View(), &s.filter.filter, &s.filter.polygon, s.request, result);
        } else {
          RequestMode502Alt(prompt.View(), &s.filter.filter, &s.filter.polygon, s.request, result);
        }
        return result;
      },
      [](TSelectState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        const std::int16_t kind = s.byNumber ? s.numbered.resultKind : s.request.resultKind;
        const std::int16_t key = s.byNumber ? s.numbered.resultKey : s.request.resultKey;
        if (WriteVar(s.keyAt, &key, 2) && PutFilter(s.filterAt, s.filter.filter)) {
          VmPushInputStatus(static_cast<std::uint8_t>(kind));
        }
        return kModeLeave;
      },
      [](TSelectState& s) { s.state = 0; });
}

// ---- Symbol definitions (2021, 2023, 2024) ------------------------------------------------------------

bool TakeSymbolDef(std::int32_t at, TSymbolDefRecord& def, bool& sane) {
  TSymbolDefImageBytes image;
  if (!ReadVar(at, image, kSymbolDefImageSize)) return false;
  sane = DecodeSymbolDefImage(image, def);
  return true;
}
bool PutSymbolDef(std::int32_t at, const TSymbolDefRecord& def) {
  TSymbolDefImageBytes image;
  EncodeSymbolDefImage(def, image);
  return WriteVar(at, image, kSymbolDefImageSize);
}

// The drawing's own definition that the image names by its address and member chain; false for
// an image no definition of the drawing answers to.
bool FindDrawingSymbolDef(const TSymbolDefRecord& image, TSymbolDefRecord& def) {
  if (IsNilAddress(image.addr)) return false;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = FirstSymbolDef();
  for (std::int32_t i = 0; i < limit && IsRecordPiece(DrawingStore(), at) && ReadSymbolDefIn(DrawingStore(), def, at);
       ++i, at = NextSymbolDef(def)) {
    if (AddressKey(at) != AddressKey(image.addr)) continue;
    const bool sameChain = (IsNilAddress(def.first) && IsNilAddress(image.first)) ||
                           AddressKey(def.first) == AddressKey(image.first);
    return sameChain;
  }
  return false;
}

struct TSymbolState {
  std::int16_t state = 0;
  std::int32_t defAt = 0;
  TSymbolDefRecord def;
  TMacroFilter filter;
  TDefineSymbolRequest define;
  TWriteSymbolFileRequest write;
  TReadSymbolFileRequest read;
};

// 2021: a definition made from the filter's entities. The two flags are the first two options of
// the block, in its order: delete the sources, set the extents.
TModeEntry DefineSymbolMode() {
  return DefineMode<TSymbolState, void>(
      [](TSymbolState& s) -> std::int16_t {
        std::uint8_t setExtents = 0, deleteSources = 0;
        TShortString name;
        std::int32_t baseAt = 0, filterAt = 0;
        if (!VmPopByte(setExtents) || !VmPopByte(deleteSources) || !PopText(name) || !VmPopAddress(baseAt) ||
            !VmPopAddress(filterAt) || !VmPopAddress(s.defAt)) {
          return kModeLeave;
        }
        TVec3 base{};
        bool baseSane = false, defSane = false;
        if (!ReadPoint(baseAt, base, baseSane) || !TakeSymbolDef(s.defAt, s.def, defSane)) return kModeLeave;
        const int taken = TakeFilter(filterAt, s.filter);
        if (taken <= 0 || !baseSane) return kModeLeave;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode409(&s.filter.filter, &s.def, base, name.View(), deleteSources & 1, setExtents & 1, 0, 0, 0,
                       s.define, result);
        return result;
      },
      [](TSymbolState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        PutSymbolDef(s.defAt, s.def);
        return kModeLeave;
      },
      [](TSymbolState& s) { s.state = 0; });
}

// 2023: the definition written into a symbol file. Only a definition the drawing holds is written,
// as the drawing holds it: a forged chain would have the writer walk records that are no members.
TModeEntry WriteSymbolMode() {
  return DefineMode<TSymbolState, void>(
      [](TSymbolState& s) -> std::int16_t {
        TShortString name;
        if (!PopText(name) || !VmPopAddress(s.defAt)) return kModeLeave;
        TSymbolDefRecord image;
        bool sane = false;
        if (!TakeSymbolDef(s.defAt, image, sane)) return kModeLeave;
        if (!sane || !FindDrawingSymbolDef(image, s.def)) {
          VmPushInteger(kSymbolFileCopyFailed);
          return kModeLeave;
        }
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode410(&s.def, name.View(), s.write, result);
        s.write.result = kSymbolFileCopyFailed;
        return result;
      },
      [](TSymbolState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        VmPushInteger(s.write.result);
        return kModeLeave;
      },
      [](TSymbolState& s) { s.state = 0; });
}

// 2024: a definition of the drawing made from a symbol file: the first text names the file, the
// second the definition.
TModeEntry ReadSymbolMode() {
  return DefineMode<TSymbolState, void>(
      [](TSymbolState& s) -> std::int16_t {
        TShortString file, name;
        if (!VmPopAddress(s.defAt) || !PopText(name) || !PopText(file)) return kModeLeave;
        bool sane = false;
        if (!TakeSymbolDef(s.defAt, s.def, sane)) return kModeLeave;
        if (!sane) s.def = TSymbolDefRecord{};
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode411(&s.def, file.View(), name.View(), s.read, result);
        s.read.result = kSymbolFileNotDefined;
        return result;
      },
      [](TSymbolState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        if (VmPushInteger(s.read.result)) PutSymbolDef(s.defAt, s.def);
        return kModeLeave;
      },
      [](TSymbolState& s) { s.state = 0; });
}

// ---- Hatching (2040) -----------------------------------------------------------------------------------

// The pattern family as macros hold it, 138 bytes: 0 the family line as stored with a hatch (60
// bytes), 60 the header-pending flag, 61 reserved, 62 the six dash vectors (three f32 each),
// 134-137 reserved.
constexpr int kHatchFamilyImageSize = 138;
constexpr int kHatchFamilyPendingAt = 60;
constexpr int kHatchFamilyDashesAt = 62;

bool DecodeHatchFamilyImage(const std::uint8_t (&image)[kHatchFamilyImageSize], THatchFamily& family) {
  THatchFamily f;
  DecodeHatchLine(image, kHatchLineSize, f.line);
  if (f.line.dashCount < 0 || f.line.dashCount > kHatchDashMax) return false;
  bool sane = IsSaneSingle(f.line.angle) && IsSaneVec(f.line.origin) && IsSaneVec(f.line.offset);
  for (float d : f.line.dashes) sane = sane && IsSaneSingle(d);
  f.headerPending = (image[kHatchFamilyPendingAt] & 1) != 0;
  for (std::size_t i = 0; i < f.dashVectors.size(); ++i) {
    std::memcpy(&f.dashVectors[i], image + kHatchFamilyDashesAt + 12 * i, 12);
    sane = sane && IsSaneVec(f.dashVectors[i]);
  }
  if (!sane) return false;
  family = f;
  return true;
}

void EncodeHatchFamilyImage(const THatchFamily& family, std::uint8_t (&image)[kHatchFamilyImageSize]) {
  std::memset(image, 0, kHatchFamilyImageSize);
  const auto line = EncodeHatchLine(family.line);
  std::memcpy(image, line.data(), kHatchLineSize);
  image[kHatchFamilyPendingAt] = family.headerPending ? 1 : 0;
  for (std::size_t i = 0; i < family.dashVectors.size(); ++i) {
    std::memcpy(image + kHatchFamilyDashesAt + 12 * i, &family.dashVectors[i], 12);
  }
}

struct TMacroHatchState {
  std::int16_t state = 0;
  std::int32_t breakAt = 0;
  std::int32_t familyAt = 0;
  std::int16_t breakStatus = 0;
  TMacroFilter filter;
  THatchFamily family;
  TDrawAttributes attributes{};
  THatchRequest request;
};

constexpr std::int16_t kHatchStoredStyle = 4;

// The arguments, popped last first, in the order the worker's own call takes them the other way
// round: the filter, the family, z start and end, the origin, angle, scale, the style, the layer of
// the lines, the box, break checking, the break status and drawing.
TModeEntry HatchMode() {
  return DefineMode<TMacroHatchState, void>(
      [](TMacroHatchState& s) -> std::int16_t {
        std::uint8_t draw = 0, checkBreak = 0;
        std::int32_t boxMaxAt = 0, boxMinAt = 0, layer = 0, originAt = 0, filterAt = 0;
        std::int16_t style = 0;
        float scale = 0, angle = 0, zEnd = 0, zStart = 0;
        if (!VmPopByte(draw) || !VmPopAddress(s.breakAt) || !VmPopByte(checkBreak) || !VmPopAddress(boxMaxAt) ||
            !VmPopAddress(boxMinAt) || !VmPopAddress(layer) || !VmPopInteger(style) || !VmPopReal(scale) ||
            !VmPopReal(angle) || !VmPopAddress(originAt) || !VmPopReal(zEnd) || !VmPopReal(zStart) ||
            !VmPopAddress(s.familyAt) || !VmPopAddress(filterAt)) {
          return kModeLeave;
        }
        TVec3 boxMin{}, boxMax{}, origin{};
        bool minSane = false, maxSane = false, originSane = false;
        std::uint8_t familyImage[kHatchFamilyImageSize];
        if (!ReadPoint(boxMinAt, boxMin, minSane) || !ReadPoint(boxMaxAt, boxMax, maxSane) ||
            !ReadPoint(originAt, origin, originSane) || !ReadVar(s.breakAt, &s.breakStatus, 2) ||
            !ReadVar(s.familyAt, familyImage, kHatchFamilyImageSize)) {
          return kModeLeave;
        }
        const int taken = TakeFilter(filterAt, s.filter);
        if (taken < 0) return kModeLeave;
        const TEntityAddress lineLayer = VmAddressOf(layer);
        const bool reals = IsSaneSingle(scale) && IsSaneSingle(angle) && IsSaneSingle(zEnd) && IsSaneSingle(zStart);
        const bool styleSound = style >= 1 && style <= kHatchStoredStyle;
        // Lines go onto the layer the macro names: it must be one of the drawing's.
        const bool layerSound = style == kHatchStoredStyle || VmIsDrawingLayer(lineLayer);
        if (taken == 0 || !minSane || !maxSane || !originSane || !reals || !styleSound || !layerSound ||
            !DecodeHatchFamilyImage(familyImage, s.family)) {
          return kModeLeave;
        }
        // Lines of a hatch are never boundaries of a later one.
        s.attributes = CurrentEntityStyle();
        s.attributes.attr = kHatchLineAttribute;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode350(boxMin, boxMax, &s.attributes, &s.filter.filter, &s.family, style, zStart, zEnd, lineLayer,
                       origin, angle, scale, 1, checkBreak & 1, &s.breakStatus, draw & 1, s.request, result);
        return result;
      },
      [](TMacroHatchState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.breakAt, &s.breakStatus, 2);
        return kModeLeave;
      },
      [](TMacroHatchState& s) { s.state = 0; });
}

// ---- The cut into a 2D wall (2026) ----------------------------------------------------------------------

// p1 and p2 are the ends of the opening, p3 the side point; the cut leaves p1 and p2 on the near
// wall line and the points across from them on the far line in p3 and p4. The six long variables
// receive the lines the cut made or changed (as they were when the cut was not made), and the done
// flag is pushed. The flag is the break-wall-lines setting for the cut.
struct TWallCutState {
  std::int16_t state = 0;
  std::int32_t pointAt[4] = {};
  std::int32_t lineAt[6] = {};
  float first[3] = {}, second[3] = {}, side[3] = {}, farFirst[3] = {}, farSecond[3] = {};
  std::uint8_t pending = 0;
  std::uint8_t done = 0;
  bool savedBreak = false;
  TEntityAddress lines[6];
  TMode391Request request;
};

void RestoreBreakSetting(TWallCutState& s) {
  if (s.state == 1) DrawingSettings().SetBreakWallLines(s.savedBreak);
  s.state = 0;
}

TModeEntry WallCutMode() {
  return DefineMode<TWallCutState, void>(
      [](TWallCutState& s) -> std::int16_t {
        std::uint8_t flag = 0;
        if (!VmPopByte(flag)) return kModeLeave;
        for (int i = 5; i >= 0; --i) {
          if (!VmPopAddress(s.lineAt[i])) return kModeLeave;
        }
        for (int i = 3; i >= 0; --i) {
          if (!VmPopAddress(s.pointAt[i])) return kModeLeave;
        }
        TVec3 p[3];
        bool sane = true;
        for (int i = 0; i < 3; ++i) {
          bool one = false;
          if (!ReadPoint(s.pointAt[i], p[i], one)) return kModeLeave;
          sane = sane && one;
        }
        for (int i = 0; i < 6; ++i) {
          std::int32_t value = 0;
          if (!ReadVar(s.lineAt[i], &value, 4)) return kModeLeave;
          s.lines[i] = VmAddressOf(value);
        }
        if (!sane) {
          VmPushBoolean(false);
          return kModeLeave;
        }
        std::memcpy(s.first, &p[0], 12);
        std::memcpy(s.second, &p[1], 12);
        std::memcpy(s.side, &p[2], 12);
        std::memcpy(s.farFirst, &p[2], 12);
        std::memcpy(s.farSecond, &p[2], 12);
        s.savedBreak = DrawingSettings().BreakWallLines();
        DrawingSettings().SetBreakWallLines((flag & 1) != 0);
        s.state = 1;
        void* const outputs[6] = {&s.lines[0], &s.lines[1], &s.lines[2], &s.lines[3], &s.lines[4], &s.lines[5]};
        std::int16_t result = kModeLeave;
        RequestMode391(s.first, s.second, s.side, s.farFirst, s.farSecond, &s.pending, 1, &s.done, outputs,
                       s.request, result);
        return result;
      },
      [](TWallCutState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        RestoreBreakSetting(s);
        const float* back[4] = {s.first, s.second, s.farFirst, s.farSecond};
        for (int i = 0; i < 4; ++i) {
          if (!WriteVar(s.pointAt[i], back[i], 12)) return kModeLeave;
        }
        for (int i = 0; i < 6; ++i) {
          const std::int32_t value = VmAddressValue(s.lines[i]);
          if (!WriteVar(s.lineAt[i], &value, 4)) return kModeLeave;
        }
        VmPushBoolean(s.done != 0);
        return kModeLeave;
      },
      [](TWallCutState& s) { RestoreBreakSetting(s); });
}

// ---- The preview of a layer file (2038) -----------------------------------------------------------------

// The text's address, the zoom and clear flags and the fill percentage go into the name, the two
// flags and the last field of the preview's block in that order; the percentage keeps its four
// bytes of a single there.
struct TLayerPreviewState {
  std::int16_t state = 0;
  TMode559Request request;
};

TModeEntry LayerFilePreviewMode() {
  return DefineMode<TLayerPreviewState, void>(
      [](TLayerPreviewState& s) -> std::int16_t {
        float percentage = 0;
        std::uint8_t clear = 0, zoom = 0;
        std::int32_t textAt = 0;
        if (!VmPopReal(percentage) || !VmPopByte(clear) || !VmPopByte(zoom) || !VmPopAddress(textAt)) {
          return kModeLeave;
        }
        TShortString name;
        if (!VmReadString(textAt, 255, name)) {
          VmError(kVmAddressMessage);
          return kModeLeave;
        }
        std::int32_t bits = 0;
        std::memcpy(&bits, &percentage, 4);
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestMode559(name.View(), zoom & 1, clear & 1, bits, s.request, result);
        return result;
      },
      [](TLayerPreviewState& s) -> std::int16_t {
        s.state = 0;
        return kModeLeave;
      },
      [](TLayerPreviewState& s) { s.state = 0; });
}

// ---- The plot job (2035, 2036, 2037, 2046) ---------------------------------------------------------------

struct TPlotState {
  std::int16_t state = 0;
  std::int32_t contextAt = 0;
  TPlotContextImage context{};
  TMacroFilter filter;
  TMacroPlotBeginBlock begin;
  TMacroPlotRunBlock run;
  TMacroPlotEndBlock end;
};

bool TakeContext(TPlotState& s) { return VmPopAddress(s.contextAt) && ReadVar(s.contextAt, s.context, kPlotContextImageSize); }

TModeEntry PlotBeginMode() {
  return DefineMode<TPlotState, void>(
      [](TPlotState& s) -> std::int16_t {
        TMacroPlotBeginBlock& b = s.begin;
        b = TMacroPlotBeginBlock{};
        std::uint8_t toFile = 0;
        if (!TakeContext(s) || !VmPopInteger(b.copies) || !PopText(b.fileName) || !VmPopByte(toFile) ||
            !VmPopReal(b.pageLength) || !VmPopReal(b.pageWidth) || !VmPopInteger(b.driverOption) ||
            !VmPopInteger(b.pixelSize)) {
          return kModeLeave;
        }
        b.toFile = toFile & 1;
        b.context = &s.context;
        // A job no mode began is no job: the status stays a failure until the begin answers.
        b.jobStatus = kPlotJobNotBegun;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestPlotBeginFor(b, result);
        return result;
      },
      [](TPlotState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        if (WriteVar(s.contextAt, s.context, kPlotContextImageSize)) VmPushInteger(s.begin.jobStatus);
        return kModeLeave;
      },
      [](TPlotState& s) { s.state = 0; });
}

TModeEntry PlotRunMode(std::uint8_t variant) {
  return DefineMode<TPlotState, void>(
      [variant](TPlotState& s) -> std::int16_t {
        TMacroPlotRunBlock& r = s.run;
        r = TMacroPlotRunBlock{};
        std::int32_t pointAt[5] = {}, filterAt = 0;
        if (!VmPopReal(r.rotation)) return kModeLeave;
        for (int i = 4; i >= 0; --i) {
          if (!VmPopAddress(pointAt[i])) return kModeLeave;
        }
        if (!VmPopByte(r.orderFlag3) || !VmPopByte(r.orderFlag2) || !VmPopByte(r.orderFlag1) ||
            !VmPopAddress(filterAt) || !TakeContext(s)) {
          return kModeLeave;
        }
        TVec3* points[5] = {&r.paperMin, &r.paperMax, &r.worldMin, &r.worldMax, &r.plotOrigin};
        bool sane = IsSaneSingle(r.rotation);
        for (int i = 0; i < 5; ++i) {
          bool one = false;
          if (!ReadPoint(pointAt[i], *points[i], one)) return kModeLeave;
          sane = sane && one;
        }
        const int taken = TakeFilter(filterAt, s.filter);
        if (taken <= 0 || !sane) return kModeLeave;
        r.context = &s.context;
        r.selection = &s.filter.filter;
        r.variant = variant;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestPlotRunFor(r, result);
        return result;
      },
      [](TPlotState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.contextAt, s.context, kPlotContextImageSize);
        return kModeLeave;
      },
      [](TPlotState& s) { s.state = 0; });
}

TModeEntry PlotEndMode() {
  return DefineMode<TPlotState, void>(
      [](TPlotState& s) -> std::int16_t {
        if (!TakeContext(s)) return kModeLeave;
        s.end.context = &s.context;
        s.state = 1;
        std::int16_t result = kModeLeave;
        RequestPlotEndFor(s.end, result);
        return result;
      },
      [](TPlotState& s) -> std::int16_t {
        if (s.state != 1) return kModeLeave;
        s.state = 0;
        WriteVar(s.contextAt, s.context, kPlotContextImageSize);
        return kModeLeave;
      },
      [](TPlotState& s) { s.state = 0; });
}

}  // namespace record_modes
}  // namespace

int TakeMacroFilter(std::int32_t at, TMacroFilter& f) { return record_modes::TakeFilter(at, f); }

void DefineMacroRecordModes(TMacroModeDispatcher& table) {
  using namespace record_modes;
  for (std::int16_t mode : {2006, 2007, 2049}) table.Define(mode, SelectionMode(mode));
  table.Define(2021, DefineSymbolMode());
  table.Define(2023, WriteSymbolMode());
  table.Define(2024, ReadSymbolMode());
  table.Define(2026, WallCutMode());
  table.Define(2035, PlotBeginMode());
  table.Define(2036, PlotRunMode(1));
  table.Define(2037, PlotEndMode());
  table.Define(2038, LayerFilePreviewMode());
  table.Define(2040, HatchMode());
  table.Define(2046, PlotRunMode(2));
}

}  // namespace kv
