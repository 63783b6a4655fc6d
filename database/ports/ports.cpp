// The defaults of the ports through which the entity records reach fonts, symbol definitions and
// extents: silent, and harmless to stored data, until their owners install theirs; the extents
// are the entities' own (extents.h). The symbol
// definitions' defaults are the definitions themselves (symbol_defs.h); the ports stay as the seam
// through which the tests of the writer and the filter put in definitions of their own.
#include <string>

#include "database/access/basic_vectoriser.h"
#include "database/access/entity_access.h"
#include "database/access/entity_window.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/ports/annotation.h"
#include "database/ports/automation.h"
#include "database/ports/building.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/engine.h"
#include "database/ports/files.h"
#include "database/ports/model3d.h"
#include "database/ports/output.h"
#include "database/ports/port_list.h"
#include "database/ports/render.h"
#include "database/ports/seams.h"
#include "database/ports/shell.h"
#include "database/ports/symbols.h"
#include "database/ports/walls.h"
#include "database/records/child_records.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/store/record_store.h"
#include "database/symbols/symbol_defs.h"
#include "foundation/core/context.h"
#include "foundation/text/number_text.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {

class TNoVectorFonts final : public TVectorFontPort {
 public:
  std::int16_t FindVectorFont(TShortString&) override { return 0; }
  void GetVectorFontWidths(std::int16_t, std::int16_t (&widths)[256]) override {
    for (std::int16_t& w : widths) w = 0;
  }
  void GetVectorFontMetrics(std::int16_t, std::int16_t& cellHeight, std::int16_t& blankWidth) override {
    cellHeight = 0;
    blankWidth = 0;
  }
};

class TStoredSymbolDefs final : public TSymbolDefPort {
 public:
  TEntityAddress FindSymbolDefByLongName(TRecordStore& store, TEntityAddress start,
                                         const TShortString& name) override {
    TSymbolDefRecord found;
    return kv::FindSymbolDefByLongName(store, start, name, found) ? found.addr : TEntityAddress{};
  }
  TEntityAddress FirstSymbolDef(TRecordStore& store) override { return FirstSymbolDefIn(store); }
};

class TOwnExtents final : public TExtentsPort {
 public:
  void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) override {
    TVec3 min, max;
    EntityExtents(record, min, max);
    if (start) {
      box.min = min;
      box.max = max;
      return;
    }
    MinVec(min, box.min);
    MaxVec(max, box.max);
  }
};

TNoVectorFonts noVectorFonts;
TStoredSymbolDefs storedSymbolDefs;
TOwnExtents ownExtents;

}  // namespace

template <>
TVectorFontPort& DefaultPort<TVectorFontPort>() {
  return noVectorFonts;
}
template <>
TSymbolDefPort& DefaultPort<TSymbolDefPort>() {
  return storedSymbolDefs;
}
template <>
TExtentsPort& DefaultPort<TExtentsPort>() {
  return ownExtents;
}

// The attributes' value texts, the filter's window tests and symbol members: the defaults until the
// engine installs its own (lengths in the drawing's unit system, angles as plain numbers until the
// angle units exist); the window tests are judged by the vectoriser (entity_window.h), the symbol
// members are read from the stored definitions.
namespace {

class TPlainValueText final : public TValueTextPort {
 public:
  void FormatCurrentLength(TShortString& text, float length) override { kv::FormatCurrentLength(text, length); }
  void FormatAngle(float angle, bool isAngle, bool withUnit, TShortString& text) override {
    kv::FormatAngle(text, isAngle, withUnit, angle);
  }
};

class TProbedEntityWindows final : public TEntityWindowPort {
 public:
  bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing,
                         bool ordered) override {
    return EntityInsideBox(record, a, b, crossing, ordered);
  }
  bool IsEntityInWindow(const TEntityRecord& record, const TVec3* points, std::int16_t count, bool crossing,
                        const TVec3& reference, const TVec3& bound) override {
    return EntityInPolygon(record, points, count, crossing, reference, bound);
  }
};

class TStoredSymbolMembers final : public TSymbolMembersPort {
 public:
  bool ReadSymbolDefFirstMember(TRecordStore& store, TEntityAddress definition, TEntityAddress& first) override {
    TSymbolDefRecord record;
    if (!ReadSymbolDefIn(store, record, definition)) return false;
    first = record.first;
    return true;
  }
};

TPlainValueText plainValueText;
TProbedEntityWindows probedEntityWindows;
TStoredSymbolMembers storedSymbolMembers;

}  // namespace

template <>
TValueTextPort& DefaultPort<TValueTextPort>() {
  return plainValueText;
}
template <>
TEntityWindowPort& DefaultPort<TEntityWindowPort>() {
  return probedEntityWindows;
}
template <>
TSymbolMembersPort& DefaultPort<TSymbolMembersPort>() {
  return storedSymbolMembers;
}

// Entity and layer access: the automation server, the shell's status bar, the child chains of
// some entity types, layer long names and the current view, until their owners install theirs.
namespace {

class TNoAutomation final : public TAutomationPort {
 public:
  bool HasAutomationClients() override { return false; }
  void FireEntityEvent(const TEntityRecord&, std::int16_t, bool) override {}
  void FireDrawingClosed(bool, std::string_view) override {}
  void FireQuit() override {}
  void FireLayerStateChanged(std::string_view, std::int16_t) override {}
};

class TNoLayerStatus final : public TLayerStatusPort {
 public:
  void ShowLayerStatus(const TLayerRecord&) override {}
  void UpdateSwitchesBar() override {}
};

// Every child chain is freed from the store here.
class TStoredChildChains final : public TChildChainPort {
 public:
  void FreeHoleChain(TEntityRecord& record) override { DeleteHoleChain(record); }
  void FreeVertexChain(TEntityRecord& record) override {
    FreePathChain(RecordStoreOf(record), record.firstVertex, record.lastVertex);
  }
  void FreeVoidContours(TEntityRecord& record) override { FreeSubContours(record); }
  void FreeWallItems(TEntityRecord& record) override { kv::FreeWallItems(record); }
  void FreeWallDimensionChains(TEntityRecord& record) override {
    FreeWallDimSubChain(RecordStoreOf(record), record.firstSub1, record.lastSub1);
    FreeWallDimSubChain(RecordStoreOf(record), record.firstSub2, record.lastSub2);
  }
};

class TStoredLayerNames final : public TLayerNamePort {
 public:
  bool GetLayerLongName(TEntityAddress layer, TShortString& text) override {
    return kv::GetLayerLongName(layer, text);
  }
};

class TPlanView final : public TViewPort {
 public:
  float GridOriginZ() override { return 0.0f; }
};

TNoAutomation noAutomation;
TNoLayerStatus noLayerStatus;
TStoredChildChains storedChildChains;
TStoredLayerNames storedLayerNames;
TPlanView planView;

}  // namespace

template <>
TAutomationPort& DefaultPort<TAutomationPort>() {
  return noAutomation;
}
template <>
TLayerStatusPort& DefaultPort<TLayerStatusPort>() {
  return noLayerStatus;
}
template <>
TChildChainPort& DefaultPort<TChildChainPort>() {
  return storedChildChains;
}
template <>
TLayerNamePort& DefaultPort<TLayerNamePort>() {
  return storedLayerNames;
}
template <>
TViewPort& DefaultPort<TViewPort>() {
  return planView;
}

// The building-component catalogue and the display's view: the defaults until the catalogue and
// the display install theirs. Without a display the view matrices and the camera are kept as they
// are set, per context, so that views captured and shown again round-trip.
namespace {

class TNoCatalogue final : public TCataloguePort {
 public:
  std::uint8_t QuantityMode() override { return 0; }
  void ClearCurrentQuantityKey() override {}
  void ShowCurrentComponentInfo() override {}
  bool SelectComponentKind(std::string_view code) override {
    SetKind(code);
    return true;
  }
  void RestoreComponentKind(std::string_view code) override { SetKind(code); }
  std::int32_t GetNamedAttributeInt(TEntityAddress, TRecordStore&, std::string_view) override { return 0; }
  bool GetDrawingAttributeText(std::string_view, std::string& text) override {
    text.clear();
    return false;
  }
  bool GetCatalogueSymbolNames(std::int32_t, TRecordStore&, TCatalogueSymbolNames& names) override {
    names = {};
    return false;
  }
  bool GetLinkedLength(std::string_view, std::string_view, float&) override { return false; }
  bool GetDefaultJambKey(std::int16_t, std::string& key) override {
    key.clear();
    return false;
  }
  void SetDefaultJambKey(std::int16_t, std::string_view) override {}
  bool GetCurrentWallLinkKey(std::string& key) override {
    key.clear();
    return false;
  }
  void SetCurrentWallLinkKey(std::string_view) override {}
  bool JambFitsWall(std::int16_t, std::string_view, std::string_view) override { return false; }
  bool FirstJambForWall(std::int16_t, std::string_view, std::string& jambKey) override {
    jambKey.clear();
    return false;
  }
  bool ElementKindText(const TEntityRecord&, std::string& name) override {
    name.clear();
    return false;
  }
  std::int16_t CatalogueKindFromName(std::string_view) override { return 0; }
  bool CatalogueFieldByKey(std::int16_t, std::string_view, std::string& value) override {
    value.clear();
    return false;
  }
  bool ComponentKindShortName(std::string_view, std::string& name) override {
    name.clear();
    return false;
  }

 private:
  static void SetKind(std::string_view code) {
    ViewState().SetComponentKind(code.substr(0, kLinkNameMax));
  }
};

struct THeadlessView {
  bool initialised = false;
  TViewMatrices matrices;
  TViewCamera camera;
};

class THeadlessViewDisplay final : public TViewDisplayPort {
 public:
  void GetViewMatrices(TViewMatrices& matrices) override { matrices = State().matrices; }
  void SetViewMatrices(const TViewMatrices& matrices) override { State().matrices = matrices; }
  void GetViewCamera(TViewCamera& camera) override { camera = State().camera; }
  void SetViewCamera(const TViewCamera& camera) override { State().camera = camera; }
  void UpdateScaleStatus() override {}
  void RefreshDisplay() override {}

 private:
  static THeadlessView& State() {
    THeadlessView& view = Ctx().State<THeadlessView>();
    if (!view.initialised) {
      for (TMat4* m : {&view.matrices.parallel, &view.matrices.perspective, &view.matrices.effective,
                       &view.matrices.inverse}) {
        SetIdentity(*m);
      }
      view.initialised = true;
    }
    return view;
  }
};

TNoCatalogue noCatalogue;
THeadlessViewDisplay headlessViewDisplay;

}  // namespace

template <>
TCataloguePort& DefaultPort<TCataloguePort>() {
  return noCatalogue;
}
template <>
TViewDisplayPort& DefaultPort<TViewDisplayPort>() {
  return headlessViewDisplay;
}

// The display's vectorisers and display list, the raster images and the text widths: the defaults
// until the display, the images and the fonts install theirs. The vectoriser draws the basic types
// in the plan (basic_vectoriser.h); there is no display list and no image; texts are measured by
// the vector fonts.
namespace {

class TBasicVectoriser final : public TVectoriserPort {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord& record, const TProbePointSink& point) override {
    BasicProbeEntity(record, point);
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    BasicVectoriseEntity(record, segment);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}
};

class TNoDisplayList final : public TDisplayListPort {
 public:
  std::int16_t DisplayListState() override { return 0; }
  bool WorldToDevice(float, float, float& x, float& y) override {
    x = y = 0;
    return false;
  }
  void DisplayListStop() override {}
  void DisplayListSelectWindow(std::int16_t, std::int16_t, std::int16_t, std::int16_t) override {}
  void DisplayListPick(TEntityAddress& address) override { SetNilAddress(address); }
};

class TNoRasterImages final : public TRasterImagePort {
 public:
  void ExtendExtentsByImages(bool&, TVec3&, TVec3&) override {}
  bool PixelImagePickSwitch() override { return false; }
};

class TVectorFontTextMeasure final : public TTextMeasurePort {
 public:
  float MeasureTextWidth(const TShortString& text, std::int16_t font, const TLogFont*, float aspect,
                         float height) override {
    return TextWidthOf(text, font, height, aspect);
  }
  bool ReadLogFontAttribute(const TEntityRecord&, TLogFont&) override { return false; }
};

TBasicVectoriser basicVectoriser;
TNoDisplayList noDisplayList;
TNoRasterImages noRasterImages;
TVectorFontTextMeasure vectorFontTextMeasure;

}  // namespace

template <>
TVectoriserPort& DefaultPort<TVectoriserPort>() {
  return basicVectoriser;
}
template <>
TDisplayListPort& DefaultPort<TDisplayListPort>() {
  return noDisplayList;
}
template <>
TRasterImagePort& DefaultPort<TRasterImagePort>() {
  return noRasterImages;
}
template <>
TTextMeasurePort& DefaultPort<TTextMeasurePort>() {
  return vectorFontTextMeasure;
}

// The building parts' heights, the hatching and the reference drawings as the transforms and the
// copies ask for them: the heights from the records' own fields, no hatch headers and no
// reloading until their owners install theirs.
namespace {

class TFieldHeights final : public TEntityHeightsPort {
 public:
  float GetEntityBaseZ(const TEntityRecord& record) override { return Get(record, false); }
  void SetEntityBaseZ(TEntityRecord& record, float z) override { Set(record, z, false); }
  float GetEntityTopZ(const TEntityRecord& record) override { return Get(record, true); }
  void SetEntityTopZ(TEntityRecord& record, float z) override { Set(record, z, true); }

 private:
  // The field that holds the bottom (or top) height of the type; nullptr when none does.
  static float* Field(TEntityRecord& r, bool top) {
    switch (r.type) {
      case TEntityType::wall:
      case TEntityType::wallOpen:
      case TEntityType::walljunc:
      case TEntityType::wallDim:
      case TEntityType::wallRoof: return top ? &r.Bound.hite : &r.Bound.base;
      case TEntityType::circle:
      case TEntityType::bezier:
      case TEntityType::arc:
      case TEntityType::ellipse:
      case TEntityType::chars:
      case TEntityType::bSpline:
      case TEntityType::disTxt:
      case TEntityType::polyline:
      case TEntityType::rohbau: return top ? &r.hite : &r.base;
      // A line's ends carry its heights, the first the bottom and the second the top.
      case TEntityType::line:
      case TEntityType::line3:
      case TEntityType::auxline: return top ? &r.pt2.z : &r.pt1.z;
      default: return nullptr;
    }
  }
  static float Get(const TEntityRecord& record, bool top) {
    // Only read through the field.
    if (const float* field = Field(const_cast<TEntityRecord&>(record), top)) return *field;
    TVec3 min, max;
    EntityExtents(record, min, max);
    return top ? max.z : min.z;
  }
  static void Set(TEntityRecord& record, float z, bool top) {
    if (float* field = Field(record, top)) *field = z;
  }
};

class TNoHatchHeaders final : public THatchHeaderPort {
 public:
  void TransformHatchHeader(const TEntityRecord&, const TMat4&) override {}
};

class TNoReferenceReload final : public TReferenceReloadPort {
 public:
  void ReloadReferenceDrawing(TEntityRecord&) override {}
};

TFieldHeights fieldHeights;
TNoHatchHeaders noHatchHeaders;
TNoReferenceReload noReferenceReload;

}  // namespace

template <>
TEntityHeightsPort& DefaultPort<TEntityHeightsPort>() {
  return fieldHeights;
}
template <>
THatchHeaderPort& DefaultPort<THatchHeaderPort>() {
  return noHatchHeaders;
}
template <>
TReferenceReloadPort& DefaultPort<TReferenceReloadPort>() {
  return noReferenceReload;
}

// The layer list's display and frame: nothing is drawn, the redraw switch is on, and the hint pause
// is kept as it is set, per context, until the display and the shell install theirs.
namespace {

class TNoLayerDisplay final : public TLayerDisplayPort {
 public:
  int DrawLayerEntities(TEntityAddress, int) override { return 0; }
  void RepaintDrawing(int) override {}
  void DrawEntityHighlight(const TEntityRecord&, bool) override {}
  bool RedrawSwitch() override { return true; }
};

struct THeadlessHintPause {
  int milliseconds = 500;
};

class THeadlessLayerShell final : public TLayerShellPort {
 public:
  void ShowCoordinateStatus() override {}
  int HintPause() override { return Ctx().State<THeadlessHintPause>().milliseconds; }
  void SetHintPause(int milliseconds) override { Ctx().State<THeadlessHintPause>().milliseconds = milliseconds; }
};

TNoLayerDisplay noLayerDisplay;
THeadlessLayerShell headlessLayerShell;

}  // namespace

template <>
TLayerDisplayPort& DefaultPort<TLayerDisplayPort>() {
  return noLayerDisplay;
}
template <>
TLayerShellPort& DefaultPort<TLayerShellPort>() {
  return headlessLayerShell;
}

// The undo journal's and the journalled edits' neighbours: the walls and the wall dimensioning
// find and change nothing, the frame has no undo buttons and takes its instance number from the
// swap store's file name, and the display draws and shows nothing, until their owners install
// theirs.
namespace {

class TNoWallServices final : public TWallServicesPort {
 public:
  bool FindWallDimension(TEntityRecord&, const char (&)[kLayerNameLength], std::int32_t) override { return false; }
  bool UpdateWallDimension(const char (&)[kLayerNameLength], std::int32_t, std::int16_t) override { return false; }
  bool FindEntityByLayerAndIndex(TEntityRecord&, const char (&)[kLayerNameLength], std::int32_t) override {
    return false;
  }
  void RemoveWallDimLink(TEntityRecord&, const TEntityRecord&) override {}
  void AddWallDimLink(TEntityRecord&, const TEntityRecord&) override {}
  bool FindJunctionPartner(const TEntityRecord&, TEntityRecord&, TEntityRecord&) override { return false; }
  bool FindJunctionBack(const TEntityRecord&, const TEntityRecord&, TEntityRecord&, TEntityRecord&) override {
    return false;
  }
  void SetJunctionPartnerKey(TEntityRecord&, TEntityRecord&) override {}
  void UpdateWallJunctions(TEntityRecord&, std::int16_t, std::int16_t, std::int16_t) override {}
  // Without the walls a mirrored wall keeps its chain as the transform left it.
  bool RelinkMirroredWall(TEntityRecord&) override { return false; }
  void UpdateAllWallJunctions(std::int16_t) override {}
  bool JoinWallsAtCorner(TEntityRecord&, TEntityRecord&, const TVec3&, std::int16_t, std::int16_t) override {
    return false;
  }
  void BeginWallOutline(const TEntityRecord&, TWallOutlineIterator& iterator) override { iterator = {}; }
  bool NextWallBoxSegment(const TEntityRecord&, TWallOutlineIterator&, TEntityRecord&) override { return false; }
  void ForEachWallOutlineSegment(const TEntityRecord&, std::uint8_t,
                                 const std::function<bool(const TEntityRecord&)>&) override {}
  // Without the walls a new wall still gets its number on its layer.
  void NumberNewWall(TEntityRecord& wall) override { EnsureEntityNumber(wall); }
  bool StretchWall(TEntityRecord&, const TStretchArea&, const TVec3&, bool) override { return false; }
  bool WallMeanLength(const TEntityRecord&, float& length) override { return Nothing(length); }
  bool WallVolume(const TEntityRecord&, float& volume) override { return Nothing(volume); }
  bool OpeningArea(const TEntityRecord&, float& area) override { return Nothing(area); }

 private:
  static bool Nothing(float& value) {
    value = 0;
    return false;
  }
};

// The swap store's file is named with the first free number before ".swp"; that number keeps the
// spill files of two programs apart as well.
class TSwapNumberedShell final : public TUndoShellPort {
 public:
  bool HasUndoState() override { return false; }
  void SetUndoAvailable(bool) override {}
  void SetRedoAvailable(bool) override {}
  void SetUndoHint(std::string_view) override {}
  void SetRedoHint(std::string_view) override {}
  std::int16_t GetSwapInstanceNumber() override {
    if (!HasRecordStores()) return 0;
    const std::string name = GetStoreFileNameText(SwapStore());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return 0;
    int number = 0;
    int digits = 0;
    for (std::size_t at = dot; at > 0 && digits < 4 && name[at - 1] >= '0' && name[at - 1] <= '9'; --at, ++digits) {
      number += (name[at - 1] - '0') * (digits == 0 ? 1 : digits == 1 ? 10 : digits == 2 ? 100 : 1000);
    }
    return static_cast<std::int16_t>(number);
  }
};

class TNoEditDisplay final : public TEditDisplayPort {
 public:
  void BeginDeviceDraw() override {}
  void EndDeviceDraw() override {}
  void DrawEntity(const TEntityRecord&, int) override {}
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
};

// Without the kernel no polygon is split or combined: the geometry takes a refusal as the
// operation's failure.
class TNoSolidKernel final : public TSolidKernelPort {
 public:
  bool KernInitPolygon(std::int32_t& handle, const TVec3*, const std::uint8_t*, std::uint16_t, std::uint16_t,
                       std::uint16_t) override {
    handle = 0;
    return false;
  }
  bool KernAddHoleToPolygon(std::int32_t, const TVec3*, const std::uint8_t*, std::uint16_t) override { return false; }
  bool KernRemoveHoles(std::int32_t) override { return false; }
  void KernFreePolygon(std::int32_t) override {}
  bool EnumerateSolidFaces(const TSolidFaceVisitor&, std::int32_t, std::uint16_t) override { return false; }
  bool KernPolyOp(const TVec3*, std::uint16_t, const TVec3*, std::uint16_t, std::uint16_t&, float) override {
    return false;
  }
  bool KernPolyGetLoop(const TVec3*& points, std::uint16_t& count) override {
    points = nullptr;
    count = 0;
    return false;
  }
  bool KernPolyGetHole(const TVec3*& points, std::uint16_t& count) override {
    points = nullptr;
    count = 0;
    return false;
  }
  bool KernExplodeExit() override { return false; }
  bool KernExplodeInit(const TSolidFaceVisitor&, float, std::uint16_t) override { return false; }
  bool KernAddSolidBlock(const TVec3*, const std::uint8_t*, std::uint16_t, float, float) override { return false; }
  bool KernAddHoleBlock(const TVec3*, const std::uint8_t*, std::uint16_t, float, float) override { return false; }
  void KernSetExtraDepth(float) override {}
  bool KernCalcPartial(float, bool, std::uint16_t, float, bool, std::uint16_t) override { return false; }
};

class TNoFaceSink final : public TFaceSinkPort {
 public:
  void BeginFaceEntity(const TEntityRecord&, bool) override {}
  void FinishFaceEntity() override {}
  void ClearHoleList() override {}
  void BeginEdgeEntity(const TEntityRecord&) override {}
  void EndEdgeEntity() override {}
};

TNoWallServices noWallServices;
TNoFaceSink noFaceSink;
TNoSolidKernel noSolidKernel;
TSwapNumberedShell swapNumberedShell;
TNoEditDisplay noEditDisplay;

}  // namespace

template <>
TWallServicesPort& DefaultPort<TWallServicesPort>() {
  return noWallServices;
}
template <>
TFaceSinkPort& DefaultPort<TFaceSinkPort>() {
  return noFaceSink;
}
template <>
TSolidKernelPort& DefaultPort<TSolidKernelPort>() {
  return noSolidKernel;
}
template <>
TUndoShellPort& DefaultPort<TUndoShellPort>() {
  return swapNumberedShell;
}
template <>
TEditDisplayPort& DefaultPort<TEditDisplayPort>() {
  return noEditDisplay;
}

void ListDatabasePorts(TPortList& list) {
  ListPort<TAutomationPort>(list, "TAutomationPort", "database");
  ListPort<TCataloguePort>(list, "TCataloguePort", "database");
  ListPort<TChildChainPort>(list, "TChildChainPort", "database");
  ListPort<TDisplayListPort>(list, "TDisplayListPort", "database");
  ListPort<TDrawingWindowPort>(list, "TDrawingWindowPort", "database");
  ListPort<TEditDisplayPort>(list, "TEditDisplayPort", "database");
  ListPort<TEntityHeightsPort>(list, "TEntityHeightsPort", "database");
  ListPort<TEntityWindowPort>(list, "TEntityWindowPort", "database");
  ListPort<TExtentsPort>(list, "TExtentsPort", "database");
  ListPort<TFaceSinkPort>(list, "TFaceSinkPort", "database");
  ListPort<THatchHeaderPort>(list, "THatchHeaderPort", "database");
  ListPort<TLayerDisplayPort>(list, "TLayerDisplayPort", "database");
  ListPort<TLayerNamePort>(list, "TLayerNamePort", "database");
  ListPort<TLayerShellPort>(list, "TLayerShellPort", "database");
  ListPort<TLayerStatusPort>(list, "TLayerStatusPort", "database");
  ListPort<TPlotterPensPort>(list, "TPlotterPensPort", "database");
  ListPort<TRasterImagePort>(list, "TRasterImagePort", "database");
  ListPort<TReferenceReloadPort>(list, "TReferenceReloadPort", "database");
  ListPort<TSolidKernelPort>(list, "TSolidKernelPort", "database");
  ListPort<TStyleInfoPort>(list, "TStyleInfoPort", "database");
  ListPort<TSymbolDefPort>(list, "TSymbolDefPort", "database");
  ListPort<TSymbolMembersPort>(list, "TSymbolMembersPort", "database");
  ListPort<TSymbolServicesPort>(list, "TSymbolServicesPort", "database");
  ListPort<TTextMeasurePort>(list, "TTextMeasurePort", "database");
  ListPort<TUndoShellPort>(list, "TUndoShellPort", "database");
  ListPort<TValueTextPort>(list, "TValueTextPort", "database");
  ListPort<TVectorFontPort>(list, "TVectorFontPort", "database");
  ListPort<TVectoriserPort>(list, "TVectoriserPort", "database");
  ListPort<TViewDisplayPort>(list, "TViewDisplayPort", "database");
  ListPort<TViewPort>(list, "TViewPort", "database");
  ListPort<TWallServicesPort>(list, "TWallServicesPort", "database");
}

}  // namespace kv
