// Passing over what cannot reach the screen changes no pixel: a table of views and entities drawn
// with the culling off and on gives the same picture byte for byte, while entities outside the
// window are not generated at all; and a user break still stops a long repaint soon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/symbols/symbol_defs.h"
#include "display/generators/arc_generators.h"
#include "display/generators/line_generators.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/testing/counted_lines.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Apart from the other tests of the folder, which share a compilation unit with these.
namespace view_cull {

constexpr int kWidth = 80;
constexpr int kHeight = 60;

using testing::GeneratedLines;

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

struct ViewCull : ::testing::Test {
  testing::TDisplayHarness h{kWidth, kHeight, 1, false};
  std::vector<TEntityRecord> entities;

  ViewCull() {
    testing::CountGeneratedLines();
    // A thick line two pixels beyond the right edge: its width copies reach into the window.
    entities.push_back(Line(kWidth + 2.0f, 5, kWidth + 2.0f, 50, 2, 5));
    // A thin one as near, which shows nothing.
    entities.push_back(Line(kWidth + 2.0f, 5, kWidth + 2.0f, 50, 3));
    entities.push_back(Line(-30, 30, 120, 40, 4));          // across the window
    entities.push_back(Line(200, 200, 230, 220, 5));        // far outside
    // An arc whose chord lies below the window while its bulge comes up into it.
    entities.push_back(Arc(40, -30, 40, 0.6f, 2.5f, 6));
    // A large circle, dashed, of which a short stretch crosses the window.
    entities.push_back(Arc(-200, 30, 230, 0, 6.2831855f, 7, 3));
    entities.push_back(Arc(20, 20, 12, 0, 6.2831855f, 8));  // a whole circle
    // A solid circle of many chords, of which a few cross the window.
    entities.push_back(Arc(-960, 30, 1000, 0, 6.2831855f, 13));
    TEntityRecord ellipse = Styled(TEntityType::ellipse, 9);
    ellipse.cent = {70, 55, 0};
    ellipse.rads = {20, 6, 0};
    ellipse.ang2 = 6.2831855f;
    entities.push_back(ellipse);
    TEntityRecord point = Styled(TEntityType::pt, 10);
    point.mrkpnt = {kWidth + 1.0f, 10, 0};  // its marker's arms reach in
    point.mrktyp = 2;
    entities.push_back(point);
    entities.push_back(SymbolWithFarMember());
  }

  // An insert whose definition's stored box holds only its first member: the second lies well
  // outside it, and inside the window.
  TEntityRecord SymbolWithFarMember() {
    TEntityAddress definition;
    EXPECT_TRUE(AddSymbolDef(definition));
    TSymbolDefRecord def;
    EXPECT_TRUE(ReadSymbolDef(def, definition));
    for (TEntityRecord member : {Line(0, 0, 1, 1, 11), Line(30, 20, 50, 35, 12)}) {
      std::int32_t count = 0;
      TVec3 min{}, max{};
      TEntityAddress nil;
      SetNilAddress(nil);
      EXPECT_TRUE(AddEntityRecordIn(DrawingStore(), member, CurrentEntityStyle(), nil, FirstSymbolDef(), count, min,
                                    max, false, def.last, def.first, true));
    }
    def.min = {0, 0, 0};
    def.max = {1, 1, 0};
    WriteSymbolDef(def);
    TEntityRecord insert = Styled(TEntityType::symbol, 11);
    insert.defAddr = definition;
    insert.modmat = MakeTranslation(-200, -100, 0);
    return insert;
  }

  // The picture of every entity drawn in a screen context of the view, culled or not.
  testing::TDeviceImage Draw(bool cull, std::int16_t projection) {
    ClearActiveScreenArea();
    TDisplayContext ctx;
    InitScreenDisplayContext(ctx);
    ctx.cullOutside = cull ? 1 : 0;
    ctx.widthCopies = 1;
    ctx.lineTypes = 1;
    ctx.projKind = projection;
    ctx.viewMatrix = MakeTranslation(3, -4, 0);
    RotateMatrix(ctx.viewMatrix, 0, 0.3f);
    for (const TEntityRecord& e : entities) DrawEntityInContext(ctx, e, 1, false);
    return testing::DeviceImage(kWidth, kHeight);
  }
};

TEST_F(ViewCull, CulledAndUnculledRedrawsGiveTheSamePixels) {
  struct TView {
    const char* name;
    float originX, originY, factor;
    std::int16_t projection;
  };
  const TView views[] = {
      {"fully inside", 0, 0, 1, kProjectionPlan},
      {"partly inside", 30, -20, 1, kProjectionPlan},
      {"zoomed in on the dashed circle's edge", 20, 30, 4, kProjectionPlan},
      {"symbol member only", -180, -90, 1, kProjectionPlan},
      {"outside", 5000, 5000, 1, kProjectionPlan},
      {"a view through a rotated transform", 0, 0, 1, 1},
  };
  for (const TView& v : views) {
    SCOPED_TRACE(v.name);
    ZoomTable().SetOrigin(v.originX, v.originY);
    ZoomTable().SetCurrentFactor(v.factor);
    UpdateViewWindow();
    const testing::TDeviceImage unculled = Draw(false, v.projection);
    const testing::TDeviceImage culled = Draw(true, v.projection);
    ASSERT_FALSE(unculled.empty());
    EXPECT_EQ(culled, unculled);
    if (v.originX == 5000) {
      EXPECT_EQ(unculled, testing::TDeviceImage(unculled.size(), unculled.front()));
    }
  }
}

TEST_F(ViewCull, OnlyTheLinesThatCanShowAreGenerated) {
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(1);
  UpdateViewWindow();
  struct TCase {
    bool cull;
    std::int16_t projection;
    int generated;
  };
  // Five lines: the thick one beyond the edge, the thin one as near, the crossing one, the far
  // one, and the symbol's two members; in plan the thin and the far line and the member that
  // its stored box holds are passed over. A projected view is never culled.
  for (const TCase& c : {TCase{false, kProjectionPlan, 6}, TCase{true, kProjectionPlan, 3},
                         TCase{true, std::int16_t{1}, 6}}) {
    GeneratedLines() = 0;
    Draw(c.cull, c.projection);
    EXPECT_EQ(GeneratedLines(), c.generated) << c.cull << " " << c.projection;
  }
}

// Asks to be polled every fourth time and stops the walk at its third call.
class PacedBreak final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return ++calls >= 3 ? kBreakStop : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int PollStride() override { return 4; }
  int calls = 0;
};

TEST_F(ViewCull, AUserBreakStillStopsALongRepaintSoon) {
  for (int i = 0; i < 200; ++i) {
    TEntityRecord line = Line(1, 1 + i % 50, 30, 1 + i % 50, 1);
    TEntityStyle style;
    SaveEntityStyle(style, line);
    ASSERT_TRUE(AddEntity(line, style, h.layers[0]));
  }
  PacedBreak breaks;
  GeneratedLines() = 0;
  RepaintDrawing(1);
  // The repaint's own first poll, the walk's first, then one every fourth entity: the break
  // answers after the fifth.
  EXPECT_EQ(breaks.calls, 3);
  EXPECT_EQ(GeneratedLines(), 5);
}

}  // namespace view_cull
}  // namespace
}  // namespace kv
