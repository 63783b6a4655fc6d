#pragma once
// What the drawing database asks of printing and plotting: its ports, each naming its implementer.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What a new drawing asks of the plot driver: whether the plotter draws with several pens, which
// sets the pen mode of the drawing settings.
class TPlotterPensPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPlotterPensPort() = default;
  virtual bool PlotterHasSeveralPens() = 0;
};

// The default answers false.
template <>
TPlotterPensPort& DefaultPort<TPlotterPensPort>();
inline TPlotterPensPort& PlotterPensPort() { return Port<TPlotterPensPort>(); }
// nullptr restores the default.
inline void InstallPlotterPensPort(TPlotterPensPort* port) { InstallPort(port); }

}  // namespace kv
