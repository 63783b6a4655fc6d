#pragma once
// What a new layer asks of the current view: the height its grid origin starts at.
namespace kv {

class TViewPort {
 public:
  virtual ~TViewPort() = default;
  virtual float GridOriginZ() = 0;
};

// The default answers 0.
TViewPort& ViewPort();
// nullptr restores the default.
void InstallViewPort(TViewPort* port);

}  // namespace kv
