#include "display/pipeline/world_primitives.h"

#include <algorithm>
#include <cmath>

#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/clipping.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "drivers/marker_strokes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {

constexpr std::int16_t kDisplayListInUse = 2;  // Sys().displayListMode

struct TTargets {
  TWorldLineTarget* bitmap = nullptr;
  TWorldLineTarget* dwf = nullptr;
  TVectorOutputConversion convert = nullptr;
};

TTargets& Targets() { return Ctx().State<TTargets>(); }

// Mapped for a redirected target, y negated for a bitmap (rows downward), kept for DWF.
bool MapUnclipped(double x, double y, bool negateY, std::int16_t& dx, std::int16_t& dy) {
  const TDeviceMapping& m = DeviceMapping();
  return ClampToDeviceShort(x * m.xScale + m.xOffset, dx) &&
         ClampToDeviceShort((negateY ? -y : y) * m.yScale + m.yOffset, dy);
}

void RedirectedLine(TWorldLineTarget* target, std::int32_t colour, bool negateY, double x1, double y1, double x2,
                    double y2) {
  std::int16_t a = 0, b = 0, c = 0, d = 0;
  if (!target || !MapUnclipped(x1, y1, negateY, a, b) || !MapUnclipped(x2, y2, negateY, c, d)) return;
  target->Line(a, b, c, d, colour);
}

// The world window of the mapping as a box, and a segment clipped to it and mapped to device
// pixels. Nearly every line lies within the window: only the others need the clipper.
class TWorldWindow {
 public:
  explicit TWorldWindow(const TDeviceMapping& m)
      : m_(m),
        low_{static_cast<float>(std::min(m.worldX1, m.worldX2)), static_cast<float>(std::min(m.worldY1, m.worldY2)),
             0},
        high_{static_cast<float>(std::max(m.worldX1, m.worldX2)), static_cast<float>(std::max(m.worldY1, m.worldY2)),
              0} {}

  // False when nothing of the segment shows or it cannot be mapped.
  bool Map(double x1, double y1, double x2, double y2, std::int16_t (&points)[4]) const {
    TVec3 p1{static_cast<float>(x1), static_cast<float>(y1), 0};
    TVec3 p2{static_cast<float>(x2), static_cast<float>(y2), 0};
    const bool inside = p1.x >= low_.x && p1.x <= high_.x && p1.y >= low_.y && p1.y <= high_.y &&
                        p2.x >= low_.x && p2.x <= high_.x && p2.y >= low_.y && p2.y <= high_.y;
    if (!inside && !ClipSegmentToBox(p1, p2, low_, false, high_)) return false;
    return ClampToDeviceShort(p1.x * m_.xScale + m_.xOffset, points[0]) &&
           ClampToDeviceShort(p1.y * m_.yScale + m_.yOffset, points[1]) &&
           ClampToDeviceShort(p2.x * m_.xScale + m_.xOffset, points[2]) &&
           ClampToDeviceShort(p2.y * m_.yScale + m_.yOffset, points[3]);
  }

 private:
  const TDeviceMapping& m_;
  TVec3 low_, high_;
};

// The lines of a run into the display list. A line that starts on the device point where the
// line before it ended continues that one's polyline: the list draws each of a polyline's points
// mapped on its own, as it draws the points of a line, and keeps a line that continues the
// polyline before it as that polyline lengthened, so one polyline of the joined lines is what the
// lines one by one give, at one call instead of one per line. A line the clipping moved away from
// the end before it starts a new polyline.
void DrawListRun(IDisplayListDevice& list, const TWorldWindow& window, std::int16_t shown, const double* xy,
                 int count) {
  constexpr int kMostPoints = 64;
  std::int16_t polyline[2 * kMostPoints];
  int points = 0;
  bool coloured = false;
  const auto flush = [&] {
    if (points < 2) return;
    if (!coloured) list.SetColour(shown);
    coloured = true;
    list.Polyline(static_cast<std::int16_t>(points), polyline);
  };
  for (int k = 0; k + 1 < count; ++k) {
    std::int16_t line[4] = {};
    if (!window.Map(xy[2 * k], xy[2 * k + 1], xy[2 * k + 2], xy[2 * k + 3], line)) continue;
    const bool joined = points > 0 && points < kMostPoints && polyline[2 * points - 2] == line[0] &&
                        polyline[2 * points - 1] == line[1];
    if (!joined) {
      flush();
      points = 0;
      polyline[0] = line[0];
      polyline[1] = line[1];
      points = 1;
    }
    polyline[2 * points] = line[2];
    polyline[2 * points + 1] = line[3];
    ++points;
  }
  flush();
}

}  // namespace

void SetBitmapTarget(TWorldLineTarget* target) { Targets().bitmap = target; }
void SetDwfTarget(TWorldLineTarget* target) { Targets().dwf = target; }
void SetVectorOutputConversion(TVectorOutputConversion convert) { Targets().convert = convert; }
TVectorOutputConversion VectorOutputConversion() { return Targets().convert; }

void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) {
  const TSystemVariables& s = Sys();
  if (!s.graphicsOpen) return;
  switch (s.outputRedirect) {
    case kRedirectColourBitmap:
      RedirectedLine(Targets().bitmap, static_cast<std::int32_t>(PaletteColourToRGB(colour)), true, x1, y1, x2, y2);
      return;
    case kRedirectMonoBitmap:
      RedirectedLine(Targets().bitmap, -1, true, x1, y1, x2, y2);
      return;
    case kRedirectDwf:
      RedirectedLine(Targets().dwf, colour, false, x1, y1, x2, y2);
      return;
    default:
      break;
  }
  // Every segment of a walk comes through here: the mapping, the background and the list switch
  // are read once per line, straight from their records.
  const TWorldWindow window(DeviceMapping());
  std::int16_t points[4] = {};
  if (!window.Map(x1, y1, x2, y2, points)) return;
  const std::int16_t background = BackgroundColourOf(s);
  const bool drawing = mode == kModeDraw || mode == kModeExclusiveOr;
  // Erasing paints the background alone: painting colour 0 after it would leave a black line on
  // any other background.
  const std::int16_t shown = !drawing ? background : colour == background ? std::int16_t{0} : colour;
  if (mode == kModeExclusiveOr) DeviceSetDrawMode(1);
  if (s.displayListMode == kDisplayListInUse) {
    IDisplayListDevice& list = CurrentDisplayListDriver();
    list.SetColour(shown);
    list.Polyline(2, points);
  } else {
    DeviceLine(points[0], points[1], points[2], points[3], shown);
  }
  if (mode == kModeExclusiveOr) DeviceSetDrawMode(0);
}

void DrawWorldRun(std::int16_t colour, std::int16_t mode, const double* xy, int count) {
  const TSystemVariables& s = Sys();
  // Redirected output and exclusive-or (which brackets every line with the draw mode) take the
  // lines one by one.
  if (!s.graphicsOpen || s.outputRedirect != kRedirectScreen || mode == kModeExclusiveOr) {
    for (int k = 0; k + 1 < count; ++k) {
      DrawWorldLine(colour, mode, xy[2 * k], xy[2 * k + 1], xy[2 * k + 2], xy[2 * k + 3]);
    }
    return;
  }
  const TWorldWindow window(DeviceMapping());
  const std::int16_t background = BackgroundColourOf(s);
  const std::int16_t shown = mode != kModeDraw ? background : colour == background ? std::int16_t{0} : colour;
  if (s.displayListMode == kDisplayListInUse) {
    DrawListRun(CurrentDisplayListDriver(), window, shown, xy, count);
    return;
  }
  TGdtDevice* device = CurrentGraphicsDevice();
  if (!device) return;
  for (int k = 0; k + 1 < count; ++k) {
    std::int16_t points[4] = {};
    if (!window.Map(xy[2 * k], xy[2 * k + 1], xy[2 * k + 2], xy[2 * k + 3], points)) continue;
    device->Line(points[0], points[1], points[2], points[3], shown);
  }
}

void DrawWorldLines(std::int16_t colour, std::int16_t mode, const double* xyxy, int count) {
  const TSystemVariables& s = Sys();
  if (!s.graphicsOpen || s.outputRedirect != kRedirectScreen || mode == kModeExclusiveOr) {
    for (int k = 0; k < count; ++k) {
      DrawWorldLine(colour, mode, xyxy[4 * k], xyxy[4 * k + 1], xyxy[4 * k + 2], xyxy[4 * k + 3]);
    }
    return;
  }
  const TWorldWindow window(DeviceMapping());
  const std::int16_t background = BackgroundColourOf(s);
  const std::int16_t shown = mode != kModeDraw ? background : colour == background ? std::int16_t{0} : colour;
  IDisplayListDevice* list = s.displayListMode == kDisplayListInUse ? &CurrentDisplayListDriver() : nullptr;
  for (int k = 0; k < count; ++k) {
    std::int16_t points[4] = {};
    if (!window.Map(xyxy[4 * k], xyxy[4 * k + 1], xyxy[4 * k + 2], xyxy[4 * k + 3], points)) continue;
    if (list) {
      list->SetColour(shown);
      list->Polyline(2, points);
    } else {
      DeviceLine(points[0], points[1], points[2], points[3], shown);
    }
  }
}

void DrawWorldMarker(std::int16_t kind, std::int16_t colour, std::int16_t mode, double x, double y) {
  if (!Sys().graphicsOpen || !std::isfinite(x) || !std::isfinite(y)) return;
  const TDeviceMapping& m = DeviceMapping();
  if (x < std::min(m.worldX1, m.worldX2) || x > std::max(m.worldX1, m.worldX2) ||
      y < std::min(m.worldY1, m.worldY2) || y > std::max(m.worldY1, m.worldY2)) {
    return;
  }
  std::int16_t dx = 0, dy = 0;
  if (!ClampToDeviceShort(x * m.xScale + m.xOffset, dx) || !ClampToDeviceShort(y * m.yScale + m.yOffset, dy)) return;
  const auto hundredths = static_cast<std::int64_t>(PixelAspect() * 100);
  dy = static_cast<std::int16_t>(static_cast<std::int64_t>(dy) * hundredths / 100);
  // The draw mode goes back to normal after an exclusive-or marker, so that the lines that follow
  // are drawn, not inverted.
  DeviceSetDrawMode(mode == kModeExclusiveOr ? 1 : 0);
  if (IsDisplayListActive()) {
    CurrentDisplayListDriver().SetColour(mode == kModeErase ? std::int16_t{0} : colour);
    CurrentDisplayListDriver().DrawMarker(dx, dy, kind);
  } else {
    // Without a display list in use the marker goes to the device itself (the list would map
    // device pixels through its own viewport, or draw nothing at all).
    const std::int16_t shown = mode == kModeErase ? GetBackgroundColour() : colour;
    MarkerStrokes(kind, dx, dy, [shown](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
      DeviceLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
                 static_cast<std::int16_t>(y2), shown);
    });
  }
  if (mode == kModeExclusiveOr) DeviceSetDrawMode(0);
}

}  // namespace kv
