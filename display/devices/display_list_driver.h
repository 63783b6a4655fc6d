#pragma once
// The display list's driver as the graphics device and the pipeline call it: selection with the
// device, its window and viewport, colour, polylines, markers and pick segments. Until the
// display-list driver module is loaded, TDPLDum stands in and records nothing.
#include <cstdint>

namespace kv {

class TDisplayListDriver {
 public:
  virtual ~TDisplayListDriver() = default;
  virtual void Select(std::int32_t* displayListId) = 0;
  // SET_WINVWP: the device rectangle it draws into and the rectangle of list coordinates shown there.
  virtual void SetWindowViewport(std::int16_t vx1, std::int16_t vy1, std::int16_t vx2, std::int16_t vy2,
                                 std::int32_t wx1, std::int32_t wy1, std::int32_t wx2, std::int32_t wy2) = 0;
  virtual void SetColour(std::int16_t colour) = 0;
  // count points as (x, y) pairs of device coordinates.
  virtual void Polyline(std::int16_t count, const std::int16_t* points) = 0;
  virtual void DrawMarker(std::int16_t x, std::int16_t y, std::int16_t kind) = 0;
  // A pick segment: START, SET_PICKID (the entity's id; -1 closes), STOP; DEL_PICKID drops one.
  virtual void Start() = 0;
  virtual void SetPickId(std::int32_t id) = 0;
  virtual void Stop() = 0;
  virtual void DeletePickId(std::int32_t id) = 0;
};
class TDPLDum final : public TDisplayListDriver {
 public:
  void Select(std::int32_t*) override {}
  void SetWindowViewport(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t) override {}
  void SetColour(std::int16_t) override {}
  void Polyline(std::int16_t, const std::int16_t*) override {}
  void DrawMarker(std::int16_t, std::int16_t, std::int16_t) override {}
  void Start() override {}
  void SetPickId(std::int32_t) override {}
  void Stop() override {}
  void DeletePickId(std::int32_t) override {}
};
TDisplayListDriver& CurrentDisplayListDriver();
// nullptr: TDPLDum again.
void SetCurrentDisplayListDriver(TDisplayListDriver* driver);
// The current drawing's display-list id, which selection hands to the display list.
std::int32_t& CurrentDisplayListId();

}  // namespace kv
