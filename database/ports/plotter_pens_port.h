#pragma once
// What a new drawing asks of the plot driver: whether the plotter draws with several pens, which
// sets the pen mode of the drawing settings.
namespace kv {

class TPlotterPensPort {
 public:
  virtual ~TPlotterPensPort() = default;
  virtual bool PlotterHasSeveralPens() = 0;
};

// The default answers false.
TPlotterPensPort& PlotterPensPort();
// nullptr restores the default.
void InstallPlotterPensPort(TPlotterPensPort* port);

}  // namespace kv
