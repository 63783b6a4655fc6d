#pragma once
// A list as the pixels one viewport shows of it, where the viewport is an overview of a large
// drawing (the bird's-eye inset): there most pixels are drawn over many times and a replay would
// draw far more lines than the picture has pixels. Each pixel keeps the primitive drawn last over
// it with its colour, so a replay draws each row's runs of one colour, the picture the primitives
// would leave drawn one after another (not in exclusive-or mode).
//
// It follows the list by index: what was recorded since is drawn over the pixels, the last one
// again when it was lengthened, and the pixels a dropped primitive still held are drawn again from
// the primitives under them. A list cleared, swept or with a layer hidden or shown, or another
// mapping, starts it afresh. Polygons are filled by the graphics driver, so a list holding one is
// replayed as it is.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/vuvezu32/graphics_link.h"
#include "drivers/vuvezu32/list_store.h"

namespace kv::vuvezu {

class TPixelList {
 public:
  // Two list units or more to a pixel both ways, and more than one primitive to every eight pixels.
  static bool Worth(const TDisplayList& list, const TViewportMap& map);

  // False when the pixels cannot stand for the list (a polygon in it).
  bool Update(const TDisplayList& list, const TViewportMap& map);

  // Each row's runs of one colour (device pixels x1 .. x2 of row y); between every few rows more
  // answers false to stop.
  template <class Run, class More>
  void Runs(Run&& run, More&& more) const {
    for (std::int32_t row = 0; row < height_; ++row) {
      if (row % kRowsPerPoll == 0 && !more()) return;
      const std::uint32_t* p = pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
      for (std::int32_t x = 0; x < width_;) {
        if (p[x] == kNone) {
          ++x;
          continue;
        }
        const std::uint32_t colour = p[x] & 0xFFu;
        std::int32_t end = x;
        while (end + 1 < width_ && p[end + 1] != kNone && (p[end + 1] & 0xFFu) == colour) ++end;
        run(x0_ + x, y0_ + row, x0_ + end, static_cast<std::int32_t>(colour));
        x = end + 1;
      }
    }
  }

 private:
  // A pixel: the index of the primitive drawn last over it, plus one, above the colour it drew
  // (as the graphics driver takes it, 0 .. 255); 0 none.
  static constexpr std::uint32_t kNone = 0;
  static constexpr std::size_t kMostPrimitives = (1u << 24) - 1;
  static constexpr std::int32_t kRowsPerPoll = 16;
  struct TClip {
    std::int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // raster pixels, inclusive
    bool Empty() const { return x2 < x1 || y2 < y1; }
  };

  void Restart(const TDisplayList& list, const TViewportMap& map);
  void Draw(std::size_t index, const TShapeView& s, const TViewportMap& map, const TClip& clip);
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t value,
            const TClip& clip);
  // Bresenham from the first end in raster pixels, both ends inside it: the walk steps along its
  // major axis every time and tests only the minor step, as the graphics driver's own run does.
  void Walk(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t value) {
    const std::int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y1 - y2 : y2 - y1;
    const std::ptrdiff_t sx = x1 < x2 ? 1 : -1, stepY = (y1 < y2 ? 1 : -1) * static_cast<std::ptrdiff_t>(width_);
    std::uint32_t* p = pixels_.data() + static_cast<std::size_t>(y1) * static_cast<std::size_t>(width_) + x1;
    std::int32_t error = dx + dy;
    if (dx >= -dy) {
      for (std::int32_t steps = dx;; --steps) {
        *p = value;
        if (steps == 0) break;
        const bool minor = 2 * error <= dx;
        error += dy + (minor ? dx : 0);
        p += sx + (minor ? stepY : 0);
      }
    } else {
      for (std::int32_t steps = -dy;; --steps) {
        *p = value;
        if (steps == 0) break;
        const bool minor = 2 * error >= dy;
        error += dx + (minor ? dy : 0);
        p += stepY + (minor ? sx : 0);
      }
    }
  }
  TClip Whole() const { return {0, 0, width_ - 1, height_ - 1}; }

  const TDisplayList* list_ = nullptr;
  std::uint64_t generation_ = 0;
  TViewport viewport_;
  bool made_ = false;
  bool exact_ = true;
  // The raster: the viewport and a margin for markers centred on its edge, x0_, y0_ its first pixel.
  std::int32_t x0_ = 0, y0_ = 0, width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::size_t drawn_ = 0;          // primitives of the list drawn so far
  std::size_t lastPoints_ = 0;     // the points the last of them had
  std::int64_t keptBefore_ = 0;    // the list's kept primitives then
};

}  // namespace kv::vuvezu
