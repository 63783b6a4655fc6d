#pragma once
// What the root menu and its small modes ask of the subsystems above the engine, each port naming
// its implementer. Their defaults answer as a program without those subsystems: no project
// properties dialog to show, no plotter configured.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The project properties dialog of the drawing-file layer: created, shown modally and freed in one
// call, from the root menu's second page and from its mode.
class TProjectPropertiesPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TProjectPropertiesPort() = default;
  virtual void ShowProjectProperties() = 0;
};
template <>
TProjectPropertiesPort& DefaultPort<TProjectPropertiesPort>();
inline TProjectPropertiesPort& ProjectPropertiesPort() { return Port<TProjectPropertiesPort>(); }

// Whether the plot set-up has configured a plotter: without one the root menu does not start the
// plotting menu.
class TPlotterSetupPort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPlotterSetupPort() = default;
  virtual bool PlotterConfigured() = 0;
};
template <>
TPlotterSetupPort& DefaultPort<TPlotterSetupPort>();
inline TPlotterSetupPort& PlotterSetupPort() { return Port<TPlotterSetupPort>(); }

}  // namespace kv
