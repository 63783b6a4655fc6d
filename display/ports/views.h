#pragma once
// What the redraw and the start-up ask of the four-pane layout (built later in the display).
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

class TPaneLayoutPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TPaneLayoutPort() = default;
  // The layout's record with its pane names and buttons, made once the messages are read; false
  // when it cannot be had.
  virtual bool AllocLayout() = 0;
  // Lays the panes out over the drawing window, with side 2 when the layout is on, else 4.
  virtual void LayoutPanes(std::int16_t side) = 0;
  virtual void DrawLayout() = 0;
};
// The default has no panes.
template <>
TPaneLayoutPort& DefaultPort<TPaneLayoutPort>();
inline TPaneLayoutPort& PaneLayoutPort() { return Port<TPaneLayoutPort>(); }

}  // namespace kv
