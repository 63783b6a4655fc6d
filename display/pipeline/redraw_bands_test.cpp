// The screen's bands change no pixel: the scenes of the walk-index and culling tests and the
// benchmark's mix, in several views, drawn by 2 and by 8 threads give the picture that one thread
// gives, byte for byte, and the bands did draw them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/testing/path_builder.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/redraw_bands.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"

namespace kv {
namespace {
// Apart from the other tests of the folder, which share a compilation unit with these.
namespace redraw_bands {

TEntityRecord Styled(TEntityType type, std::int16_t colour, std::int16_t width = 0, std::int16_t lineType = 1) {
  TEntityRecord r;
  InitEntityRecord(r, type);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.color = colour;
  r.linetype = lineType;
  r.width = width;
  r.factor = 6;
  return r;
}

TEntityRecord Line(float x1, float y1, float x2, float y2, std::int16_t colour, std::int16_t width = 0) {
  TEntityRecord r = Styled(TEntityType::line, colour, width);
  r.pt1 = {x1, y1, 0};
  r.pt2 = {x2, y2, 0};
  return r;
}

TEntityRecord Arc(float x, float y, float radius, float start, float end, std::int16_t colour,
                  std::int16_t lineType = 1) {
  TEntityRecord r = Styled(TEntityType::arc, colour, 0, lineType);
  r.Center = {x, y, 0};
  r.Radius = radius;
  r.Startang = start;
  r.Endang = end;
  return r;
}

bool Add(TEntityRecord r, TEntityAddress layer) {
  TEntityStyle style;
  SaveEntityStyle(style, r);
  return AddEntity(r, style, layer);
}

// The walk index's grid: short lines of three widths, arcs and polylines with an arc edge.
bool FillGrid(TEntityAddress layer) {
  for (int i = 0; i < 40 * 30; ++i) {
    const float x = static_cast<float>(i % 40) * 24, y = static_cast<float>(i / 40) * 24;
    TEntityRecord r = Line(x, y, x + 9, y + 5, static_cast<std::int16_t>(1 + i % 14), static_cast<std::int16_t>(i % 3));
    if (i % 3 == 1) {
      r = Arc(x, y, 6, 0.5f, 4, r.color);
    } else if (i % 3 == 2) {
      const testing::TPathChain path = testing::BuildPath({{x, y}, {x + 10, y, 0.4f}, {x + 10, y + 7}});
      r.type = TEntityType::polyline;
      r.firstVertex = path.head;
      r.lastVertex = path.tail;
      r.pclos = true;
    }
    if (!Add(r, layer)) return false;
  }
  return true;
}

// The culling's edges: strokes whose width, bulge or pattern reaches into the window from outside.
bool FillEdges(TEntityAddress layer) {
  return Add(Line(82, 5, 82, 50, 2, 5), layer) && Add(Line(82, 5, 82, 50, 3), layer) &&
         Add(Line(-30, 30, 120, 40, 4), layer) && Add(Line(200, 200, 230, 220, 5), layer) &&
         Add(Arc(40, -30, 40, 0.6f, 2.5f, 6), layer) && Add(Arc(-200, 30, 230, 0, 6.2831855f, 7, 3), layer) &&
         Add(Line(10, 29, 70, 31, 8, 3), layer);
}

struct TView {
  float x, y, factor;
};

struct TScene {
  std::string name;
  int width, height;
  std::function<bool(TEntityAddress)> fill;
  std::vector<TView> views;
};

testing::TDeviceImage Repaint(const TScene& scene, const TView& view) {
  ZoomTable().SetOrigin(view.x, view.y);
  ZoomTable().SetCurrentFactor(view.factor);
  UpdateViewWindow();
  ClearActiveScreenArea();
  RepaintDrawing(1);
  return testing::DeviceImage(scene.width, scene.height);
}

struct RedrawBands : ::testing::Test {
  ~RedrawBands() override { SetRedrawThreads(0); }
};

TEST_F(RedrawBands, DrawTheOneThreadPictureAtTwoAndEightThreads) {
  const std::vector<TScene> scenes = {
      {"grid", 96, 72, FillGrid, {{0, 0, 0.1f}, {300, 200, 1}, {150, 100, 0.5f}, {-20, 310, 2}}},
      {"edges", 80, 60, FillEdges, {{0, 0, 1}, {-20, -10, 0.5f}, {30, 20, 3}}},
      {"mix",
       bench::kWidth,
       bench::kHeight,
       [](TEntityAddress layer) { return bench::FillMixedDrawing(layer, 20000, bench::kWidth, bench::kHeight); },
       {{0, 0, 1}, {400, 300, 2.5f}, {-100, -50, 0.6f}}},
  };
  for (const TScene& scene : scenes) {
    testing::TDisplayHarness h{scene.width, scene.height, 1, false};
    ASSERT_TRUE(scene.fill(h.layers[0])) << scene.name;
    const std::uint64_t before = BandedLayerWalks();
    for (std::size_t v = 0; v < scene.views.size(); ++v) {
      SetRedrawThreads(1);
      Repaint(scene, scene.views[v]);  // the walk that indexes the layer
      const testing::TDeviceImage one = Repaint(scene, scene.views[v]);
      ASSERT_FALSE(one.empty());
      for (const int threads : {2, 8}) {
        SetRedrawThreads(threads, 1);
        EXPECT_EQ(Repaint(scene, scene.views[v]), one) << scene.name << ", view " << v << ", " << threads << " threads";
      }
    }
    EXPECT_GE(BandedLayerWalks() - before, scene.views.size()) << scene.name;
  }
}

}  // namespace redraw_bands
}  // namespace
}  // namespace kv
