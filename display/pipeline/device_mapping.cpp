/*
 * Converts between world and device coordinates with a scale and an offset per axis, and between
 * world and display-list coordinates with one scale for both axes. Setting either window
 * recomputes the device mapping from both windows at once, so between two setter calls it combines
 * a new window with an old one. The conversions only read the stored numbers, so the windows or
 * the list space must be set before them.
 */
#include "display/pipeline/device_mapping.h"

#include <cmath>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

struct TMappingState {
  TDeviceMapping mapping;
  TDisplayListSpace list;
};

TMappingState& MappingState() { return Ctx().State<TMappingState>(); }

}  // namespace

// The device settings are read only once the system variables exist; without them, or with an
// aspect that is not positive, pixels count as square.
double PixelAspect() {
  const double aspect = HasSystemVariables() ? Dev().aspect : 0.0;
  return aspect > 0 ? aspect : 1.0;
}

namespace {

constexpr double kListSide = 32767;

}  // namespace

TDeviceMapping& DeviceMapping() { return MappingState().mapping; }
TDisplayListSpace& DisplayListSpace() { return MappingState().list; }

void ComputeDeviceMapping() {
  TDeviceMapping& m = DeviceMapping();
  if (m.worldX1 != m.worldX2) {
    m.xScale = (m.deviceX1 - m.deviceX2) / (m.worldX1 - m.worldX2);
    m.xOffset = m.deviceX1 - m.worldX1 * m.xScale;
  }
  if (m.worldY1 != m.worldY2) {
    const double aspect = PixelAspect();
    m.yScale = (m.deviceY1 - m.deviceY2) / (m.worldY1 - m.worldY2) * aspect;
    m.yOffset = m.deviceY1 * aspect - m.worldY1 * m.yScale;
  }
}

void SetWorldWindow(double x1, double y1, double x2, double y2) {
  TDeviceMapping& m = DeviceMapping();
  m.worldX1 = x1;
  m.worldY1 = y1;
  m.worldX2 = x2;
  m.worldY2 = y2;
  ComputeDeviceMapping();
}

void SetDeviceWindow(double x1, double y1, double x2, double y2) {
  TDeviceMapping& m = DeviceMapping();
  const double aspect = PixelAspect();
  m.deviceX1 = x1;
  m.deviceY1 = y1 / aspect;
  m.deviceX2 = x2;
  m.deviceY2 = y2 / aspect;
  ComputeDeviceMapping();
}

void WorldToDevice(double x, double y, double& deviceX, double& deviceY) {
  const TDeviceMapping& m = DeviceMapping();
  deviceX = x * m.xScale + m.xOffset;
  deviceY = y * m.yScale + m.yOffset;
}

void DeviceToWorld(double deviceX, double deviceY, double& x, double& y) {
  const TDeviceMapping& m = DeviceMapping();
  if (m.xScale != 0) x = (deviceX - m.xOffset) / m.xScale;
  if (m.yScale != 0) y = (deviceY - m.yOffset) / m.yScale;
}

bool WorldToDeviceClamped(double x, double y, std::int16_t& deviceX, std::int16_t& deviceY) {
  double dx = 0, dy = 0;
  WorldToDevice(x, y, dx, dy);
  std::int16_t cx = 0, cy = 0;
  // Both results go through locals, so a y that is not a number leaves deviceX untouched too.
  if (!ClampToDeviceShort(dx, cx) || !ClampToDeviceShort(dy, cy)) return false;
  deviceX = cx;
  deviceY = cy;
  return true;
}

void EnlargeWindow(double margin, double& xmin, double& ymin, double& xmax, double& ymax) {
  const double hx = (xmax - xmin) / 2;
  const double hy = (ymax - ymin) / 2;
  xmin -= margin * hx;
  xmax += margin * hx;
  ymin -= margin * hy;
  ymax += margin * hy;
}

void ComputeDisplayListSpace(double x1, double y1, double x2, double y2) {
  TDisplayListSpace& s = DisplayListSpace();
  const double xExtent = x2 - x1;
  const double yExtent = y2 - y1;
  // The extents keep their sign, so the choice of the larger side relies on ascending corners. The
  // scale comes first because the other side is derived from it: for 100 x 50 it is 327.67, and
  // the height 16383.5 rounds to 16384.
  if (xExtent >= yExtent) {
    if (xExtent != 0) s.scale = kListSide / xExtent;
    s.height = static_cast<std::int32_t>(std::nearbyint(yExtent * s.scale));
    s.width = static_cast<std::int32_t>(kListSide);
  } else {
    if (yExtent != 0) s.scale = kListSide / yExtent;
    s.width = static_cast<std::int32_t>(std::nearbyint(xExtent * s.scale));
    s.height = static_cast<std::int32_t>(kListSide);
  }
  s.xOffset = -x1 * s.scale;
  s.yOffset = -y1 * s.scale;
}

bool WorldToDisplayList(double x, double y, std::int32_t& listX, std::int32_t& listY) {
  const TDisplayListSpace& s = DisplayListSpace();
  const double lx = std::nearbyint(x * s.scale + s.xOffset);
  const double ly = std::nearbyint(y * s.scale + s.yOffset);
  // Below the range as well as above it, and not a number at all: no list coordinate.
  constexpr double kLow = -2147483648.0;
  constexpr double kHigh = 2147483647.0;
  // Comparisons with a value that is not a number are false, so the negated form rejects it as
  // well. The casts below need this check: converting an out-of-range double to an integer is
  // undefined.
  if (!(lx >= kLow && lx <= kHigh && ly >= kLow && ly <= kHigh)) return false;
  listX = static_cast<std::int32_t>(lx);
  listY = static_cast<std::int32_t>(ly);
  return true;
}

void DisplayListToWorld(std::int32_t listX, std::int32_t listY, double& x, double& y) {
  const TDisplayListSpace& s = DisplayListSpace();
  if (s.scale == 0) return;
  x = (listX - s.xOffset) / s.scale;
  y = (listY - s.yOffset) / s.scale;
}

}  // namespace kv
