#pragma once
// The drawing the repaint and opening benchmarks share: lines, arcs and four-vertex polylines with
// one arc edge, a third each, spread over a window of width x height drawing units.
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"

namespace kv::bench {

// The window the benchmarks draw into, and the drawing's size and store.
inline constexpr int kWidth = 1920;
inline constexpr int kHeight = 1080;
inline constexpr int kEntities = 100000;
inline constexpr int kPages = 4096;

inline bool FillMixedDrawing(TEntityAddress layer, int entities, int width, int height) {
  for (int i = 0; i < entities; ++i) {
    const float x = static_cast<float>((i * 37) % (width - 40) + 20);
    const float y = static_cast<float>((i * 101) % (height - 40) + 20);
    TEntityRecord r;
    switch (i % 3) {
      case 0:
        r = testing::TDrawingFixture::Line(x, y);
        r.pt2 = {x + 15, y + 7, 0};
        break;
      case 1:
        r.type = TEntityType::arc;
        r.Center = {x, y, 0};
        r.Radius = 8;
        r.Startang = 0;
        r.Endang = 2.5f;
        break;
      default: {
        const testing::TPathChain path = testing::BuildPath({{x, y}, {x + 12, y, 0.3f}, {x + 12, y + 9}, {x, y + 9}});
        r.type = TEntityType::polyline;
        r.firstVertex = path.head;
        r.lastVertex = path.tail;
        r.pclos = true;
        break;
      }
    }
    r.color = static_cast<std::int16_t>(1 + i % 15);
    if (!AddEntity(r, CurrentEntityStyle(), layer)) return false;
  }
  return true;
}

}  // namespace kv::bench
