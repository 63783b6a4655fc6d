#pragma once
// What picking asks of the display list: its state, and the entities recorded inside a pick
// window, so that only the entities near a point are read.
#include <cstdint>
#include <string_view>

#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

// The state in which the display list answers picks.
inline constexpr std::int16_t kDisplayListActive = 2;

class TDisplayListPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TDisplayListPort() = default;
  // The display-list state word that the display keeps current.
  virtual std::int16_t DisplayListState() = 0;
  // The device point of a world point; false when it lies outside the device range.
  virtual bool WorldToDevice(float x, float y, float& deviceX, float& deviceY) = 0;
  virtual void DisplayListStop() = 0;
  virtual void DisplayListSelectWindow(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) = 0;
  // The next entity inside the pick window; a negative block number ends the list.
  virtual void DisplayListPick(TEntityAddress& address) = 0;
};

// The default has no display list (state 0).
template <>
TDisplayListPort& DefaultPort<TDisplayListPort>();
inline TDisplayListPort& DisplayListPort() { return Port<TDisplayListPort>(); }
// nullptr restores the default.
inline void InstallDisplayListPort(TDisplayListPort* port) { InstallPort(port); }

}  // namespace kv
