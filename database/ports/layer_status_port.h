#pragma once
// What the layers ask of the application shell when a layer becomes current: its name and colour
// in the status bar, and the switches bar refreshed from the drawing settings.
namespace kv {

struct TLayerRecord;

class TLayerStatusPort {
 public:
  virtual ~TLayerStatusPort() = default;
  virtual void ShowLayerStatus(const TLayerRecord& layer) = 0;
  virtual void UpdateSwitchesBar() = 0;
};

// The default shows nothing.
TLayerStatusPort& LayerStatusPort();
// nullptr restores the default.
void InstallLayerStatusPort(TLayerStatusPort* port);

}  // namespace kv
