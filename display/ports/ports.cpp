// The defaults of the display's ports, and their listing.
#include "display/ports/annotation.h"
#include "display/ports/automation.h"
#include "display/ports/exchange.h"
#include "display/ports/files.h"
#include "display/ports/output.h"
#include "display/ports/port_list.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/ports/solids.h"
#include "display/ports/symbols.h"
#include "display/ports/views.h"
#include "display/ports/wall_dimensions.h"
#include "display/ports/walls.h"

namespace kv {

namespace {

// The count of 0 and the failing lookup agree, so a caller may use either. The type passed in is
// left as it was.
class TNoLineTypes final : public TLineTypePort {
 public:
  std::int16_t LoadedLineTypeCount() override { return 0; }
  bool GetFileLineType(std::int16_t, TFileLineType&) override { return false; }
};

// On false the outline flag is not written, so a caller must test the result before it reads the
// flag.
class TNoHatches final : public THatchPort {
 public:
  bool ReadHatchHeader(const TEntityRecord&, bool&) override { return false; }
  void HatchEntity(TDisplayContext&, const TEntityRecord&, std::int16_t, TMarkerCallback, TSegmentCallback,
                   const TMat4&, bool) override {}
};

// Takes each segment and drops it, so callers need no check for a plotter.
class TNoPlotStream final : public TPlotStreamPort {
 public:
  void PlotSegment(void*, const TVec3&, const TVec3&, std::int16_t) override {}
};

class TNoXrefAttributes final : public TXrefDisplayPort {
 public:
  void GetXrefDisplayAttrs(const TEntityRecord&, TXrefDisplayAttributes& attributes) override {
    // Written even though there is nothing to read: a structure reused from another entity would
    // otherwise keep that entity's colour, line type or spacing.
    attributes = TXrefDisplayAttributes();
  }
  // Here true is the neutral answer; false would say that the reference drawing does not show the
  // layer.
  bool XrefListsLayer(const TEntityRecord&, const char (&)[8]) override { return true; }
};

// The state 0 means go on. Any of the other states would tell the caller that the area was done or
// that it should stop or skip.
class TNoFills final : public TFillPort {
 public:
  std::int16_t FillEntityArea(const TEntityRecord&, const TMat4*, std::int16_t) override { return 0; }
  void DrawSidePanel() override {}
};

// The placement state is none and never pending, so there is nothing for the clearing call to do.
class TNoShellDisplays final : public TDisplayShellPort {
 public:
  void ShowLayerStatus(std::string_view, std::int16_t) override {}
  void ShowCurrentLayerStatus() override {}
  void UpdateScaleStatus() override {}
  void SetNavigationHint(std::int16_t) override {}
  void ShowNavigationViewKind(std::int16_t, bool) override {}
  void RegenerateDrawing() override {}
  TPlacementState PlacementState() override { return TPlacementState::none; }
  void ClearPendingPlacement() override {}
};

// The module result 0 stands for no driver, and the refused placement and failed shading command
// agree with it. ElementOutputAvailable is not overridden here, because the port's own body
// already returns false.
class TNoRendering final : public TRenderDisplayPort {
 public:
  void ClearImageSlots() override {}
  void DrawImageSlots() override {}
  void SwitchViewKind(std::int16_t) override {}
  std::int32_t LoadOutputModule(std::string_view) override { return 0; }
  void InitOutputModule(std::int32_t) override {}
  std::uint16_t OutputOptionWord() override { return 0; }
  bool AcceptPlacement() override { return false; }
  bool ShadingAvailable() override { return false; }
  bool ShadingCommand(std::int16_t) override { return false; }
  void ReleaseOutputDriver() override {}
};

// A caller that asks first learns there is nobody to tell; one that reports a mode change without
// asking does no harm.
class TNoAutomationClients final : public TDisplayEventsPort {
 public:
  bool ClientsConnected() override { return false; }
  void DisplayModeChanged(std::int16_t, std::int16_t) override {}
};

// The list of faces is neither filled nor cleared, so after false its contents mean nothing.
class TNoPolygonSplit final : public TPolygonSplitPort {
 public:
  bool SplitPolygonHoles(const TEntityRecord&, std::vector<TEntityRecord>&) override { return false; }
};

// False is the port's answer for nothing chosen, so no separate empty selection has to be
// represented.
class TNoOutputSelection final : public TOutputSelectionPort {
 public:
  bool SelectEntitiesForOutput() override { return false; }
};

// Ignores the three option words and reports that the rendering could not run.
class TNoShadedView final : public TShadedViewPort {
 public:
  bool RenderShadedView(std::int16_t, std::int16_t, std::int16_t) override { return false; }
};

// The port has no query for whether the window exists, so a redraw calls these freely and they
// must do nothing.
class TNoBirdsEye final : public TBirdsEyePort {
 public:
  void UpdateBirdsEye() override {}
  void RefreshBirdsEye() override {}
};

// Unlike most yes-or-no answers among these defaults, the allocation reports success although
// nothing is allocated. That is consistent because the layout and drawing calls that may follow do
// nothing and so need no storage.
class TNoPanes final : public TPaneLayoutPort {
 public:
  bool AllocLayout() override { return true; }
  void LayoutPanes(std::int16_t) override {}
  void DrawLayout() override {}
};

// The entity record is left exactly as passed in, including its attributes.
class TNoComputedTexts final : public TComputedTextsPort {
 public:
  void UpdateComputedTexts(TEntityRecord&, float, float) override {}
};

// On false neither the glyph span nor the outlines are written, so a caller must not use what they
// held before the call.
class TNoTextFonts final : public TTextFontPort {
 public:
  bool ReadGlyphProgram(std::int16_t, std::uint8_t, std::span<const std::uint8_t>&) override { return false; }
  bool WindowsTextOutlines(const TEntityRecord&, TTextOutlines&) override { return false; }
  bool CopyWindowsFont(const TEntityRecord&, TEntityRecord&) override { return false; }
};

// Parts sent to the export are discarded without any sign to the caller, as both calls return
// nothing.
class TNoExportWriter final : public TExportWriterPort {
 public:
  void ExportEntityRecord(const TEntityRecord&) override {}
  void ExportTextWithFace(const TEntityRecord&, std::string_view) override {}
};

// Beginning an outline fails and leaves the walk untouched. The step function also returns false,
// so a loop over the segments ends at once even if the failed start was not checked.
class TNoWallDisplay final : public TWallDisplayPort {
 public:
  bool BeginWallOutline(const TEntityRecord&, std::uint16_t, TWallOutlineWalk&) override { return false; }
  bool BeginOpeningOutline(const TEntityRecord&, TEntityAddress, std::uint16_t, TWallOutlineWalk&) override {
    return false;
  }
  bool NextWallOutlineSegment(const TEntityRecord&, TWallOutlineWalk&, TEntityRecord&) override { return false; }
  bool OpeningPlanSymbol(const TEntityRecord&, TEntityRecord&) override { return false; }
  bool OpeningProfile(const TEntityRecord&, TEntityRecord&) override { return false; }
};

class TNoWallDimLayout final : public TWallDimLayoutPort {
 public:
  // The empty braces give a default-initialised result, so the caller receives a value and not a
  // failure; only the item read below reports false.
  TWallDimLineDistances WallDimLineDistances(const TDisplayContext&, const TEntityRecord&) override { return {}; }
  bool ReadWallDimItem(TWallDimItem&, TEntityAddress, TRecordStore&) override { return false; }
};

// Gives the one shared instance of a default for its port. TNone must derive from TPort, or the
// return does not compile.
template <class TPort, class TNone>
TPort& NoneOf() {
  // Built at the first call and kept until the program ends, so the reference stays valid and does
  // not depend on the order in which source files are initialised. Each pair of template arguments
  // has its own object.
  static TNone none;
  return none;
}

}  // namespace

// These are full specialisations and not inline, so each is defined once, here, and only declared
// in its port's header. A port declared without a definition fails at link time when its default
// is used.
template <>
TFillPort& DefaultPort<TFillPort>() {
  return NoneOf<TFillPort, TNoFills>();
}
template <>
TDisplayShellPort& DefaultPort<TDisplayShellPort>() {
  return NoneOf<TDisplayShellPort, TNoShellDisplays>();
}
template <>
TRenderDisplayPort& DefaultPort<TRenderDisplayPort>() {
  return NoneOf<TRenderDisplayPort, TNoRendering>();
}
template <>
TDisplayEventsPort& DefaultPort<TDisplayEventsPort>() {
  return NoneOf<TDisplayEventsPort, TNoAutomationClients>();
}
template <>
TPolygonSplitPort& DefaultPort<TPolygonSplitPort>() {
  return NoneOf<TPolygonSplitPort, TNoPolygonSplit>();
}
template <>
TOutputSelectionPort& DefaultPort<TOutputSelectionPort>() {
  return NoneOf<TOutputSelectionPort, TNoOutputSelection>();
}
template <>
TShadedViewPort& DefaultPort<TShadedViewPort>() {
  return NoneOf<TShadedViewPort, TNoShadedView>();
}
template <>
TBirdsEyePort& DefaultPort<TBirdsEyePort>() {
  return NoneOf<TBirdsEyePort, TNoBirdsEye>();
}

template <>
TPaneLayoutPort& DefaultPort<TPaneLayoutPort>() {
  return NoneOf<TPaneLayoutPort, TNoPanes>();
}
template <>
TComputedTextsPort& DefaultPort<TComputedTextsPort>() {
  return NoneOf<TComputedTextsPort, TNoComputedTexts>();
}

template <>
TTextFontPort& DefaultPort<TTextFontPort>() {
  return NoneOf<TTextFontPort, TNoTextFonts>();
}
template <>
TExportWriterPort& DefaultPort<TExportWriterPort>() {
  return NoneOf<TExportWriterPort, TNoExportWriter>();
}

template <>
TWallDisplayPort& DefaultPort<TWallDisplayPort>() {
  return NoneOf<TWallDisplayPort, TNoWallDisplay>();
}

template <>
TWallDimLayoutPort& DefaultPort<TWallDimLayoutPort>() {
  return NoneOf<TWallDimLayoutPort, TNoWallDimLayout>();
}

// This default and the three after it hold their static object directly, with the same effect as
// NoneOf: one instance, built on first use.
template <>
TXrefDisplayPort& DefaultPort<TXrefDisplayPort>() {
  static TNoXrefAttributes none;
  return none;
}

template <>
TLineTypePort& DefaultPort<TLineTypePort>() {
  static TNoLineTypes none;
  return none;
}

template <>
THatchPort& DefaultPort<THatchPort>() {
  static TNoHatches none;
  return none;
}

template <>
TPlotStreamPort& DefaultPort<TPlotStreamPort>() {
  static TNoPlotStream none;
  return none;
}

// Each port that gets a default above needs its line here too, as nothing ties the two together.
// The name is a string written by hand, so renaming a type means changing it as well. The last
// argument is the asking side: TLineTypePort is listed under "display" while its kImplementer is
// "symbols".
void ListDisplayPorts(TPortList& list) {
  ListPort<TLineTypePort>(list, "TLineTypePort", "display");
  ListPort<THatchPort>(list, "THatchPort", "display");
  ListPort<TPlotStreamPort>(list, "TPlotStreamPort", "display");
  ListPort<TXrefDisplayPort>(list, "TXrefDisplayPort", "display");
  ListPort<TComputedTextsPort>(list, "TComputedTextsPort", "display");
  ListPort<TFillPort>(list, "TFillPort", "display");
  ListPort<TDisplayShellPort>(list, "TDisplayShellPort", "display");
  ListPort<TRenderDisplayPort>(list, "TRenderDisplayPort", "display");
  ListPort<TDisplayEventsPort>(list, "TDisplayEventsPort", "display");
  ListPort<TPolygonSplitPort>(list, "TPolygonSplitPort", "display");
  ListPort<TPaneLayoutPort>(list, "TPaneLayoutPort", "display");
  ListPort<TBirdsEyePort>(list, "TBirdsEyePort", "display");
  ListPort<TOutputSelectionPort>(list, "TOutputSelectionPort", "display");
  ListPort<TShadedViewPort>(list, "TShadedViewPort", "display");
  ListPort<TTextFontPort>(list, "TTextFontPort", "display");
  ListPort<TExportWriterPort>(list, "TExportWriterPort", "display");
  ListPort<TWallDimLayoutPort>(list, "TWallDimLayoutPort", "display");
  ListPort<TWallDisplayPort>(list, "TWallDisplayPort", "display");
}

}  // namespace kv
