#pragma once
// What the point input (mode 3) asks of the symbol library and of the main window, each port
// naming its implementer. Their defaults answer as a program without those windows: no symbol
// grid shown, no tool command, nothing drawn.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/port.h"
#include "geometry/vectors.h"

namespace kv {

// The symbol-library grid that the symbol commands can show over the drawing window: whether it
// is shown, and the cell under a point (the point moved onto the cell's insertion point; false
// when no cell lies there), and the label of the cell under a point, which the status line shows
// while the pointer moves over the grid. The symbol library installs it.
class TSymbolGridPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~TSymbolGridPort() = default;
  virtual bool SymbolGridShown() = 0;
  virtual bool SymbolCellAt(TVec3& point) = 0;
  // The cell of the shown grid under a drawing point, its label in `label`; -1 off the grid.
  virtual int SymbolLabelAt(const TVec3& point, std::string& label) = 0;
};
template <>
TSymbolGridPort& DefaultPort<TSymbolGridPort>();
inline TSymbolGridPort& SymbolGridPort() { return Port<TSymbolGridPort>(); }

// What the point input asks of the main window: the number of the current tool command of its tool
// state, the show-reference-point switch set for the time of a typed value (read back through
// TSnapOptionsPort::ShowReferencePoint), and the cross marker drawn at a point given while the
// point-marker switch is on (exclusive-or, so that drawing it twice takes it away). The shell
// installs it.
class TPointInputShellPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TPointInputShellPort() = default;
  virtual std::int16_t CurrentToolCommand() = 0;
  virtual void SetShowReferencePoint(bool on) = 0;
  virtual void DrawPointMarker(float x, float y) = 0;
};
template <>
TPointInputShellPort& DefaultPort<TPointInputShellPort>();
inline TPointInputShellPort& PointInputShellPort() { return Port<TPointInputShellPort>(); }

}  // namespace kv
