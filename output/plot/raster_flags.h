#pragma once
// The raster output flags: the switch that tells the plot command its plot goes to a bitmap, the
// raster resolution and the four raster switches kept with the drawing; and the choice of the
// entities a plot or a shading run walks.
#include <cstdint>

namespace kv {

struct TEntityFilter;

inline constexpr std::int16_t kDefaultRasterResolution = 300;  // dots per inch
inline constexpr std::int16_t kMaxRasterResolution = 2400;

void SetRasterPlot();
void ClearRasterPlot();
bool IsRasterPlot();

// Dots per inch, 0..2400 (the settings' repair keeps stored values in that range).
std::int16_t GetRasterResolution();
void SetRasterResolution(std::int16_t dpi);

bool GetRasterSwitchA();
void SetRasterSwitchA(std::int16_t value);  // on for 1, off for any other value
// Switch B is kept inverted: true while its byte is 0.
bool GetRasterSwitchB();
void SetRasterSwitchB(bool flag);
bool GetRasterSwitchC();
void SetRasterSwitchC(std::int16_t value);
// Switch D: the colour range of the view state is in force (kColourRange).
bool GetRasterSwitchD();
void SetRasterSwitchD(bool on);

// What the start sets before any drawing is open: no raster plot, 300 dpi, switch A off.
void SetStartupPlotDefaults();

// The scope options of the view state's scope word.
inline constexpr std::int16_t kPlotScopeAllLayers = 0;
inline constexpr std::int16_t kPlotScopeCurrentLayer = 1;
inline constexpr std::int16_t kPlotScopeNamedSet = 2;

// Sets the filter up for the view state's scope word: the current layer, the active named set
// (exactly one of sets 0..7 in the drawing's named-set mask, else false) or every layer.
bool SelectPlotEntities(TEntityFilter& filter);
// The filter the shading run walks, kept by printing.
TEntityFilter& ShadingFilter();

}  // namespace kv
