/*
 * Keeps a raster of device pixels in step with a display list, so that a small view of it can be
 * shown without drawing every primitive. Update compares the list with the raster's recorded
 * state, starts afresh when the two no longer match, and otherwise patches in three steps that
 * must keep their order: repair under dropped primitives, redraw a lengthened last one, add the
 * new ones. Draw maps a primitive to segments, and Line or Walk writes its packed value into their
 * pixels. All share exact_: once Draw or Line clears it, Update answers false until a restart.
 */
#include "drivers/vuvezu32/pixel_list.h"

#include <algorithm>
#include <cmath>

#include "drivers/marker_strokes.h"
#include "drivers/vuvezu32/clip.h"

namespace kv::vuvezu {
namespace {

// The farthest a marker's strokes reach from its centre pixel.
constexpr std::int32_t kMarkerReach = 3;

}  // namespace

bool TPixelList::Worth(const TDisplayList& list, const TViewportMap& map) {
  // Both edge pixels count, hence the + 1. A view of 200 by 100 pixels has 20000, so it needs at
  // least 2500 kept primitives to qualify.
  const double pixels = (map.xmax - map.xmin + 1) * (map.ymax - map.ymin + 1);
  return std::abs(map.kx) <= 0.5 && std::abs(map.ky) <= 0.5 && map.xmin >= -32768 && map.ymin >= -32768 &&
         map.xmax <= 32767 && map.ymax <= 32767 && pixels <= 8.0 * static_cast<double>(list.Count());
}

void TPixelList::Restart(const TDisplayList& list, const TViewportMap& map) {
  list_ = &list;
  generation_ = list.Generation();
  viewport_ = map.viewport;
  made_ = true;
  exact_ = true;
  // With xmin 100 and xmax 299, x0_ is 97 and width_ 206: raster columns 0 .. 205 stand for device
  // columns 97 .. 302.
  x0_ = static_cast<std::int32_t>(map.xmin) - kMarkerReach;
  y0_ = static_cast<std::int32_t>(map.ymin) - kMarkerReach;
  width_ = static_cast<std::int32_t>(map.xmax - map.xmin) + 1 + 2 * kMarkerReach;
  height_ = static_cast<std::int32_t>(map.ymax - map.ymin) + 1 + 2 * kMarkerReach;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kNone);
  drawn_ = 0;
  lastPoints_ = 0;
  keptBefore_ = 0;
}

bool TPixelList::Update(const TDisplayList& list, const TViewportMap& map) {
  if (!made_ || list_ != &list || generation_ != list.Generation() || !(viewport_ == map.viewport) ||
      drawn_ > list.Size()) {
    Restart(list, map);
  }
  // A refused list stays refused without being walked again, until one of the conditions above
  // restarts the raster.
  if (!exact_) return false;
  const std::size_t size = list.Size();
  // Dropped since: the kept count falls short of what was kept then and what has been added.
  std::int64_t added = 0;
  for (std::size_t i = drawn_; i < size; ++i) added += list.Kept(i) ? 1 : 0;
  // With 10 kept before and 3 added, a count of 12 means that one of the older primitives is gone.
  if (list.Count() != keptBefore_ + added) {
    // Starts inside out, so the first pixel found sets both corners; if none is found the box
    // stays empty and nothing is redrawn.
    TClip dirty{width_, height_, -1, -1};
    for (std::int32_t y = 0; y < height_; ++y) {
      for (std::int32_t x = 0; x < width_; ++x) {
        const std::uint32_t o = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x];
        if (o == kNone || list.Kept((o >> 8) - 1)) continue;
        dirty = {std::min(dirty.x1, x), std::min(dirty.y1, y), std::max(dirty.x2, x), std::max(dirty.y2, y)};
      }
    }
    if (!dirty.Empty()) {
      for (std::int32_t y = dirty.y1; y <= dirty.y2; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        // The box also loses pixels of primitives still kept, so the replay below must go through
        // everything drawn so far, clipped to the box.
        std::fill(pixels_.begin() + at + dirty.x1, pixels_.begin() + at + dirty.x2 + 1, kNone);
      }
      list.ReplayIndexed(0, drawn_, [&](std::size_t index, const TShapeView& s) {
        const TBox b = list.BoxAt(index);
        const double ax = map.X(b.x1) - x0_, bx = map.X(b.x2) - x0_, ay = map.Y(b.y1) - y0_, by = map.Y(b.y2) - y0_;
        // Skips primitives that cannot touch the box. The mapped corners may come in either order,
        // hence min and max; the extra pixel leaves room for rounding.
        if (std::max(ax, bx) + kMarkerReach + 1 < dirty.x1 || std::min(ax, bx) - kMarkerReach - 1 > dirty.x2 ||
            std::max(ay, by) + kMarkerReach + 1 < dirty.y1 || std::min(ay, by) - kMarkerReach - 1 > dirty.y2) {
          return true;
        }
        Draw(index, s, map, dirty);
        return exact_;
      });
    }
  }
  // The last one drawn lengthened since: only the one recorded last grows, and nothing was drawn
  // over it before it did.
  if (drawn_ > 0 && drawn_ <= size && list.At(drawn_ - 1).points.size() / 2 != lastPoints_) {
    list.ReplayIndexed(drawn_ - 1, drawn_, [&](std::size_t index, const TShapeView& s) {
      Draw(index, s, map, Whole());
      return exact_;
    });
  }
  // After a restart drawn_ is 0, so this draws the whole list.
  list.ReplayIndexed(drawn_, size, [&](std::size_t index, const TShapeView& s) {
    Draw(index, s, map, Whole());
    return exact_;
  });
  // These three must describe the same moment, or the next call misjudges what was added, dropped
  // or lengthened.
  drawn_ = size;
  lastPoints_ = size > 0 ? list.At(size - 1).points.size() / 2 : 0;
  keptBefore_ = list.Count();
  return exact_;
}

// As the graphics link draws it: a polyline's segments mapped, rounded, cut to the viewport where
// an end lies outside; a marker's strokes around its centre when that lies inside.
void TPixelList::Draw(std::size_t index, const TShapeView& s, const TViewportMap& map, const TClip& clip) {
  // The index plus one has to fit the 24 bits above the colour.
  if (s.shape == TShape::polygon || index >= kMostPrimitives) {
    exact_ = false;
    return;
  }
  const std::uint32_t colour = s.colour >= 0 && s.colour <= 255 ? static_cast<std::uint32_t>(s.colour) : 1u;
  // Index 4 in colour 7 gives 5 * 256 + 7 = 1287. The plus one keeps index 0 in colour 0 distinct
  // from kNone.
  const std::uint32_t value = (static_cast<std::uint32_t>(index + 1) << 8) | colour;
  if (s.shape == TShape::marker) {
    const TViewport& v = map.viewport;
    const double spanX = v.wx2 != v.wx1 ? v.wx2 - v.wx1 : 1, spanY = v.wy2 != v.wy1 ? v.wy2 - v.wy1 : 1;
    const double mx = v.vx1 + (s.points[0] - v.wx1) * (v.vx2 - v.vx1) / spanX;
    const double my = v.vy1 + (s.points[1] - v.wy1) * (v.vy2 - v.vy1) / spanY;
    if (!map.Inside(mx, my)) return;
    MarkerStrokes(s.markerKind, RoundPixel(mx), RoundPixel(my),
                  [&](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
                    Line(x1, y1, x2, y2, value, clip);
                  });
    return;
  }
  // The ends are taken by value, so clipping one segment leaves the shared point intact for the
  // next.
  const auto cut = [&](double ax, double ay, double bx, double by) {
    const bool inside = std::min(ax, bx) >= map.xmin && std::max(ax, bx) <= map.xmax &&
                        std::min(ay, by) >= map.ymin && std::max(ay, by) <= map.ymax;
    if (!inside && !ClipSegment(map.xmin, map.ymin, map.xmax, map.ymax, ax, ay, bx, by)) return;
    Line(RoundPixel(ax), RoundPixel(ay), RoundPixel(bx), RoundPixel(by), value, clip);
  };
  // Points inside the viewport lie inside the raster: a segment between two of them needs no test.
  const bool whole = clip.x1 == 0 && clip.y1 == 0 && clip.x2 == width_ - 1 && clip.y2 == height_ - 1;
  const std::size_t count = s.points.size() / 2;
  // A lone point becomes a segment of no length, which sets one pixel.
  if (count == 1) {
    const double x = map.X(s.points[0]), y = map.Y(s.points[1]);
    cut(x, y, x, y);
    return;
  }
  // Each point mapped, tested and rounded once, for the segment it ends and the one it starts.
  double ax = map.X(s.points[0]), ay = map.Y(s.points[1]);
  bool aInside = map.Inside(ax, ay);
  // The zeros for an outside point are not used: the rounded values are read when both ends are
  // inside.
  std::int32_t rax = aInside ? RoundPixel(ax) : 0, ray = aInside ? RoundPixel(ay) : 0;
  for (std::size_t i = 1; i < count; ++i) {
    const double bx = map.X(s.points[2 * i]), by = map.Y(s.points[2 * i + 1]);
    const bool bInside = map.Inside(bx, by);
    const std::int32_t rbx = bInside ? RoundPixel(bx) : 0, rby = bInside ? RoundPixel(by) : 0;
    if (aInside && bInside) {
      if (whole) {
        Walk(rax - x0_, ray - y0_, rbx - x0_, rby - y0_, value);
      } else {
        Line(rax, ray, rbx, rby, value, clip);
      }
    } else {
      cut(ax, ay, bx, by);
    }
    ax = bx;
    ay = by;
    aInside = bInside;
    rax = rbx;
    ray = rby;
  }
}

// The graphics driver's line: Bresenham from the first end, every pixel once.
void TPixelList::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t value,
                      const TClip& clip) {
  x1 -= x0_;
  x2 -= x0_;
  y1 -= y0_;
  y2 -= y0_;
  // Guards the unchecked writes below: an end beyond the raster gives up the pixels instead of
  // writing outside them.
  if (std::min(x1, x2) < 0 || std::max(x1, x2) >= width_ || std::min(y1, y2) < 0 || std::max(y1, y2) >= height_) {
    exact_ = false;
    return;
  }
  const std::int32_t dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const std::int32_t dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  std::int32_t error = dx + dy;
  if (clip.x1 <= std::min(x1, x2) && clip.x2 >= std::max(x1, x2) && clip.y1 <= std::min(y1, y2) &&
      clip.y2 >= std::max(y1, y2)) {
    Walk(x1, y1, x2, y2, value);
    return;
  }
  // Walks from the true first end even when it lies outside the clip, so the repaired part gets
  // the same pixels as the full line. From 0,0 to 4,2 these are 0,0 1,1 2,1 3,2 and 4,2.
  for (std::int32_t x = x1, y = y1;;) {
    if (x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2) {
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = value;
    }
    if (x == x2 && y == y2) break;
    // Taken once, so that the x step does not alter the test for the y step.
    const std::int32_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace kv::vuvezu
