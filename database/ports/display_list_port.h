#pragma once
// What picking asks of the display list: its state, and the entities recorded inside a pick
// window, so that only the entities near a point are read.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

// The state in which the display list answers picks.
inline constexpr std::int16_t kDisplayListActive = 2;

class TDisplayListPort {
 public:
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
TDisplayListPort& DisplayListPort();
// nullptr restores the default.
void InstallDisplayListPort(TDisplayListPort* port);

}  // namespace kv
