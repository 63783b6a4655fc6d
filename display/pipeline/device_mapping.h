#pragma once
// The world-to-device mapping: one world window, one device window (its y values kept divided by
// the pixel aspect of the device settings), and a scale and an offset per axis; and the display
// list's coordinate space, into which a recording window is mapped uniformly so that its larger
// side spans 0 to 32767.
//
// The mapping is global: whoever draws into another screen area changes it, and a caller that
// switches areas for a computation puts the previous one back.
#include <cmath>
#include <cstdint>

namespace kv {

struct TDeviceMapping {
  double worldX1 = 0, worldY1 = 0, worldX2 = 0, worldY2 = 0;
  double deviceX1 = 0, deviceY1 = 0, deviceX2 = 0, deviceY2 = 0;  // y divided by the pixel aspect
  double xScale = 0, yScale = 0, xOffset = 0, yOffset = 0;
};

TDeviceMapping& DeviceMapping();
// The height of a pixel relative to its width (Dev().aspect); a device without one counts square
// pixels (1).
double PixelAspect();

// Scales and offsets from the two windows; an axis whose world extent is 0 keeps its scale.
void ComputeDeviceMapping();
void SetWorldWindow(double x1, double y1, double x2, double y2);
// The y values are stored divided by the pixel aspect (Dev().aspect; 1 when it is not positive).
void SetDeviceWindow(double x1, double y1, double x2, double y2);
void WorldToDevice(double x, double y, double& deviceX, double& deviceY);
// An axis whose scale is 0 is left as it is.
void DeviceToWorld(double deviceX, double deviceY, double& x, double& y);
// Above 32766.99 gives 32767, below -32767.99 gives -32768, all else is rounded to the nearest
// (halves to even, as everywhere the device rounds).
// False for a value that is not a number (the point is dropped), value untouched.
inline bool ClampToDeviceShort(double v, std::int16_t& value) {
  // Rounding a value that is not a number has no result: such a point is dropped, not drawn.
  if (std::isnan(v)) return false;
  if (v > 32766.99) {
    value = 32767;
  } else if (v < -32767.99) {
    value = -32768;
  } else {
    // nearbyint without its library call (four to every line drawn): adding and taking away
    // 1.5 x 2^52 leaves no fraction, and the addition rounds as nearbyint does, in the current
    // rounding mode, for every value of this range.
    constexpr double kNoFraction = 6755399441055744.0;
    value = static_cast<std::int16_t>((v + kNoFraction) - kNoFraction);
  }
  return true;
}
// WorldToDevice, each coordinate through ClampToDeviceShort; false when either is not a number.
bool WorldToDeviceClamped(double x, double y, std::int16_t& deviceX, std::int16_t& deviceY);

// The display list's coordinate space.
struct TDisplayListSpace {
  double scale = 0;
  double xOffset = 0, yOffset = 0;
  std::int32_t width = 0, height = 0;  // in list units; the larger side 32767
};

TDisplayListSpace& DisplayListSpace();

// A world window enlarged on every side by `margin` times its half size (the drawing setting at
// offset 1016): margin 1 makes it twice as large, centred where it was.
void EnlargeWindow(double margin, double& xmin, double& ymin, double& xmax, double& ymax);
// The space for the window (x1, y1) .. (x2, y2): (x1, y1) the list's origin, the larger extent
// 32767 units; a window of no extent keeps the previous scale.
void ComputeDisplayListSpace(double x1, double y1, double x2, double y2);
// False when a coordinate is not a number or falls outside the 32-bit integers.
bool WorldToDisplayList(double x, double y, std::int32_t& listX, std::int32_t& listY);
void DisplayListToWorld(std::int32_t listX, std::int32_t listY, double& x, double& y);

}  // namespace kv
