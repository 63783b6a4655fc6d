/*
 * Gives access to the raster settings and sets up the entity filter for a plot. The raster plot
 * flag and the shading filter live in the current context, while the resolution and the switches
 * are read from and written to the drawing settings. The start-up defaults go through the same
 * setters.
 */
#include "output/plot/raster_flags.h"

#include <algorithm>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "foundation/core/bit_sets.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

constexpr int kRasterA = 0, kRasterB = 1, kRasterC = 2, kRasterD = 3;
constexpr int kViewScopeWord = 384;  // view state, i16: 0 every layer, 1 current layer, 2 named set

struct TRasterFlags {
  bool rasterPlot = false;
  TEntityFilter shadingFilter;
};

TRasterFlags& RasterFlags() { return Ctx().State<TRasterFlags>(); }

}  // namespace

void SetRasterPlot() { RasterFlags().rasterPlot = true; }
void ClearRasterPlot() { RasterFlags().rasterPlot = false; }
bool IsRasterPlot() { return RasterFlags().rasterPlot; }

std::int16_t GetRasterResolution() { return DrawingSettings().RasterResolution(); }

void SetRasterResolution(std::int16_t dpi) {
  // Out-of-range values are pulled to the nearer limit: 3000 is stored as 2400, -5 as 0.
  DrawingSettings().SetRasterResolution(std::clamp<std::int16_t>(dpi, 0, kMaxRasterResolution));
}

bool GetRasterSwitchA() { return DrawingSettings().RasterSwitch(kRasterA); }
void SetRasterSwitchA(std::int16_t value) { DrawingSettings().SetRasterSwitch(kRasterA, value == 1); }
// Getter and setter both negate, so a value set comes back unchanged; altering only one would flip
// it.
bool GetRasterSwitchB() { return !DrawingSettings().RasterSwitch(kRasterB); }
void SetRasterSwitchB(bool flag) { DrawingSettings().SetRasterSwitch(kRasterB, !flag); }
bool GetRasterSwitchC() { return DrawingSettings().RasterSwitch(kRasterC); }
void SetRasterSwitchC(std::int16_t value) { DrawingSettings().SetRasterSwitch(kRasterC, value == 1); }
bool GetRasterSwitchD() { return DrawingSettings().RasterSwitch(kRasterD); }
void SetRasterSwitchD(bool on) { DrawingSettings().SetRasterSwitch(kRasterD, on); }

void SetStartupPlotDefaults() {
  ClearRasterPlot();
  SetRasterResolution(kDefaultRasterResolution);
  SetRasterSwitchA(0);
}

// The filter is initialised before the scope is looked at, so after false it is reset but has no
// set chosen.
bool SelectPlotEntities(TEntityFilter& filter) {
  InitEntityFilter(filter);
  switch (ViewState().Short(kViewScopeWord)) {
    case kPlotScopeCurrentLayer:
      SetFilterScope(filter, kFilterScopeLayer);
      return true;
    case kPlotScopeNamedSet: {
      const std::uint8_t mask = DrawingSettings().NamedSetMask();
      // SingleBitIndex16 answers 0 for no bit as for bit 0: an empty mask is told apart here.
      const std::int16_t n = mask == 0 ? -1 : SingleBitIndex16(mask);
      // A mask of 4 has only bit 2 on and selects set 2.
      if (n < 0 || n > 7) return false;
      SetFilterSelectionSet(filter, n);
      return true;
    }
    // Takes scope 0 and also any unknown value.
    default:
      SetFilterScope(filter, kFilterScopeVisibleLayers);
      return true;
  }
}

TEntityFilter& ShadingFilter() { return RasterFlags().shadingFilter; }

}  // namespace kv
