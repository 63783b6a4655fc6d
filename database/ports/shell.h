#pragma once
// What the drawing database asks of the application shell: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the zone layers and the layer choice ask of the application's frame: the working base and
// top shown in the coordinate window, and the pause before a hint appears (the layer menu shortens
// it while it runs, so that the hints of its layer keys come at once).
class TLayerShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TLayerShellPort() = default;
  virtual void ShowCoordinateStatus() = 0;
  // Milliseconds.
  virtual int HintPause() = 0;
  virtual void SetHintPause(int milliseconds) = 0;
};

// The default shows nothing and keeps the pause it is given (500 ms at first), per context.
template <>
TLayerShellPort& DefaultPort<TLayerShellPort>();
inline TLayerShellPort& LayerShellPort() { return Port<TLayerShellPort>(); }
// nullptr restores the default.
inline void InstallLayerShellPort(TLayerShellPort* port) { InstallPort(port); }

// What the layers ask of the application shell when a layer becomes current: its name and colour
// in the status bar, and the switches bar refreshed from the drawing settings.
struct TLayerRecord;

class TLayerStatusPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TLayerStatusPort() = default;
  virtual void ShowLayerStatus(const TLayerRecord& layer) = 0;
  virtual void UpdateSwitchesBar() = 0;
};

// The default shows nothing.
template <>
TLayerStatusPort& DefaultPort<TLayerStatusPort>();
inline TLayerStatusPort& LayerStatusPort() { return Port<TLayerStatusPort>(); }
// nullptr restores the default.
inline void InstallLayerStatusPort(TLayerStatusPort* port) { InstallPort(port); }

// What the undo journal asks of the application's frame: the undo and redo buttons (and the
// Edit menu's items) with their hints, and the instance number that keeps the spill files of two
// programs running at once apart.
class TUndoShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TUndoShellPort() = default;
  // The buttons exist; the four setters below are called only then.
  virtual bool HasUndoState() = 0;
  virtual void SetUndoAvailable(bool available) = 0;
  virtual void SetRedoAvailable(bool available) = 0;
  // OEM texts; an empty one shows no hint.
  virtual void SetUndoHint(std::string_view hint) = 0;
  virtual void SetRedoHint(std::string_view hint) = 0;
  // The number chosen at start-up as the first free swap-file number.
  virtual std::int16_t GetSwapInstanceNumber() = 0;
};

// The default has no buttons; its instance number is the one in the name of the swap store's
// file (0 while there is none), which the swap store chose as the first free one.
template <>
TUndoShellPort& DefaultPort<TUndoShellPort>();
inline TUndoShellPort& UndoShellPort() { return Port<TUndoShellPort>(); }
// nullptr restores the default.
inline void InstallUndoShellPort(TUndoShellPort* port) { InstallPort(port); }

}  // namespace kv
