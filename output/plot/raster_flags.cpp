#include "output/plot/raster_flags.h"

#include <algorithm>

#include "database/drawing/drawing_state.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

struct TRasterFlags {
  bool rasterPlot = false;
};

TRasterFlags& RasterFlags() { return Ctx().State<TRasterFlags>(); }

}  // namespace

void SetRasterPlot() { RasterFlags().rasterPlot = true; }
void ClearRasterPlot() { RasterFlags().rasterPlot = false; }
bool IsRasterPlot() { return RasterFlags().rasterPlot; }

std::int16_t GetRasterResolution() { return DrawingSettings().RasterResolution(); }

void SetRasterResolution(std::int16_t dpi) {
  DrawingSettings().SetRasterResolution(std::clamp<std::int16_t>(dpi, 0, kMaxRasterResolution));
}

}  // namespace kv
