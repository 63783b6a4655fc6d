#pragma once
// The print and plot command (mode 330, "Tisk/plotrování"): a function-key menu for scale, paper,
// plot options, selection, frame, rotation and layout file, and the job it runs as the modes 341
// (begin), 342 (the plot run) and 343 (end). Two plot styles, fixed at start: the old style plots
// to the plotters of the device configuration, the new style through the print setup to the
// Windows printer or to an HP-GL file.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"
#include "geometry/vectors.h"
#include "output/plot/plot_frame_mode.h"
#include "output/plot/plot_run.h"

namespace kv {

struct TPlotContext;
struct TEntityFilter;

inline constexpr std::int16_t kPlotCommandMode = 330;
// ---- The request operations of the plot sub-modes ----
struct TPlotModeRequest;
void RequestPlotScaleMode(TPlotModeRequest& block, std::int16_t& result);
void RequestPlotPaperMode(TPlotModeRequest& block, std::int16_t& result);
void RequestPlotFrameMode(std::int16_t& result);
// The block filled from values; also keeps the last pen selected at the end.
void RequestPlotRun(const TPlotRunRequest& values, TPlotRunRequest& block, std::int16_t& result);
void RequestMode335(std::int16_t& result);
void RequestMode336(std::int16_t& result);

// The plot device of the new style's HP-GL or Windows output (the driver choice from 0), written
// into the current plotter of the device settings: plotter 1, port parameter 0, valid.
void SetPlotDeviceFromDriverIndex(int driverIndex);

// The pen file of a plot, found at the start of the command. A drawing that names its pen file
// ("PENFILE", "PENFORM") gets that file, made from its dBase table when only the table exists, or
// the pen table it names; what cannot be found is reported in a box and the standard pens are
// used. A drawing without either gets the working pen file of the current pens.
enum class TPlotPenSource { current, named, converted, penTable, missing, unconvertible };
TPlotPenSource ResolvePlotPenFile(std::string& penFile);

// The plot windows of a paper (drawing units) at the plot scale about the plot origin.
struct TPlotWindows {
  TVec3 paperMin{}, paperMax{};
  TVec3 worldMin{}, worldMax{};
  float frameWidth = 0, frameLength = 0;
  std::int32_t deviceWidth = 0, deviceLength = 0;
};
TPlotWindows ComputePlotWindows(float paperWidth, float paperLength);

void RegisterPlotCommand();

}  // namespace kv
