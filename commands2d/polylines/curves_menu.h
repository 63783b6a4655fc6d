#pragma once
// The curves menu (mode 360): one page of function keys, each starting a construction of circles,
// arcs, ellipses or free curves and coming back to the page when it ends, and one key (Shift+F6)
// that draws polylines from point sequences without leaving the menu. Each polyline is one undo
// step and one group of the current layer; the sequence input's option word is handed back to it
// from one polyline to the next while the menu stays open.
//
// With zones on (the view state's building mode and double-line mode 1) the menu first makes the
// current zone's construction layer current and takes its workspace as the base and height of new
// entities; without a current zone the user chooses a zone first.
//
// The vertices the sequence input leaves behind belong to the menu until a polyline owns them: a
// sequence that does not become a polyline (the layer refused it, the menu was left or cancelled,
// the chain could no longer be read) is freed, so no vertex is left in the store without an owner;
// one ended by any other key is asked again and goes on. A refused polyline is reported once.
#include <cstdint>

#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kCurvesMenuMode = 360;
inline constexpr std::int16_t kCurvesMenuNumber = 30;
inline constexpr std::int16_t kPolylineMenuNumber = 628;
inline constexpr std::int16_t kCurvesMenuPrompt = Msg(471);
inline constexpr std::int16_t kPolylinePrompt = Msg(1577);
// The polyline key's label, also the undo label of every polyline.
inline constexpr std::int16_t kPolylineLabel = Msg(3875);

void RegisterCurvesMenuModes();

}  // namespace kv
