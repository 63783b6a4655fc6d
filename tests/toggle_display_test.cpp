// The display switches on the display's headless raster device: every switch of the switch menu
// flipped twice leaves the image as it was, and a flip draws again only the entities the switch
// changes. The entities lie apart: an entity erased in its old look takes the pixels it shares
// with others along, which only a repaint brings back.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/ports/display.h"
#include "engine/commands/toggle_commands.h"
#include "foundation/core/port.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"

namespace kv {
namespace {

using TPixels = std::vector<std::uint8_t>;
constexpr int kToggleScreenWidth = 320;
constexpr int kToggleScreenHeight = 200;

TPixels ToggleScreen() { return testing::DeviceImage(kToggleScreenWidth, kToggleScreenHeight); }

// Counts the entities drawn through the echo port and hands every call on to the display.
class TCountingEchoDraw final : public TEchoDrawPort {
 public:
  TCountingEchoDraw() : inner_(*InstallPort<TEchoDrawPort>(this)) {}
  ~TCountingEchoDraw() override { InstallPort<TEchoDrawPort>(&inner_); }
  TCountingEchoDraw(const TCountingEchoDraw&) = delete;
  TCountingEchoDraw& operator=(const TCountingEchoDraw&) = delete;

  void BeginDraw() override { inner_.BeginDraw(); }
  void EndDraw() override { inner_.EndDraw(); }
  void DrawWorldLine(std::int16_t c, std::int16_t m, double x1, double y1, double x2, double y2) override {
    inner_.DrawWorldLine(c, m, x1, y1, x2, y2);
  }
  void DrawEchoLine(const TVec3& a, const TVec3& b, std::int16_t m) override { inner_.DrawEchoLine(a, b, m); }
  void DrawEchoMarker(const TVec3& p, std::int16_t m, bool plan) override { inner_.DrawEchoMarker(p, m, plan); }
  bool TransformPointForView(const TDisplayContext& c, TVec3& p, bool keepZ) override {
    return inner_.TransformPointForView(c, p, keepZ);
  }
  bool TransformSegmentForView(const TDisplayContext& c, TVec3& a, TVec3& b, bool keepZ) override {
    return inner_.TransformSegmentForView(c, a, b, keepZ);
  }
  void DrawEntityInMode(const TDisplayContext& c, const TEntityRecord& r, std::int16_t m, bool ids) override {
    ++entities;
    inner_.DrawEntityInMode(c, r, m, ids);
  }
  void DrawTextCursor(std::int16_t f, std::int16_t m, float x, float y, float h, float a, float s,
                      float asp) override {
    inner_.DrawTextCursor(f, m, x, y, h, a, s, asp);
  }
  void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t c) override { inner_.ShowArrowCursor(x, y, c); }
  void RemoveArrowCursor() override { inner_.RemoveArrowCursor(); }
  void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::int16_t c,
                       const TIntRect& z, std::int16_t s) override {
    inner_.ShowCrossCursor(x, y, w, h, c, z, s);
  }
  void RemoveCrossCursor() override { inner_.RemoveCrossCursor(); }

  int entities = 0;

 private:
  TEchoDrawPort& inner_;
};

class ToggleOnTheDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoomTable().SetOrigin(-10, -10);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    Add(Styled(0, 10, 1, 1, 0));     // plain: no switch touches it
    Add(Styled(0, 40, 3, 1, 0));     // a line type
    Add(Styled(0, 70, 1, 4, 0));     // a width
    Add(Styled(0, 100, 1, 1, 12));   // an overshoot
    TEntityRecord circle;
    circle.type = TEntityType::circle;
    circle.Center = {260, 100, 0};
    circle.Radius = 30;
    circle.Endang = 6.2831853f;
    Add(circle);
    plain = ToggleScreen();
  }

  static TEntityRecord Styled(float x, float y, std::int16_t lineType, std::int16_t width, float overshoot) {
    TEntityRecord r = testing::TDrawingFixture::Line(x, y);
    r.pt2 = {x + 180, y + 5, 0};
    r.linetype = lineType;
    r.width = width;
    r.ovrshut = overshoot;
    return r;
  }
  // The style of a new entity is the current one; its own comes afterwards.
  void Add(TEntityRecord r) {
    const TEntityRecord wanted = r;
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    r.linetype = wanted.linetype == 0 ? 1 : wanted.linetype;
    r.width = wanted.width == 0 ? 1 : wanted.width;
    r.ovrshut = wanted.ovrshut;
    r.factor = 16;  // dashes a few pixels long
    ASSERT_TRUE(UpdateEntity(r));
    EditDisplayPort().BeginDeviceDraw();
    EditDisplayPort().DrawEntity(r, kDrawDraw);
    EditDisplayPort().EndDeviceDraw();
  }

  testing::TDisplayHarness h{kToggleScreenWidth, kToggleScreenHeight, 1};
  TPixels plain;
};

TEST_F(ToggleOnTheDevice, EverySwitchFlippedTwiceLeavesTheImage) {
  struct Case {
    int key;       // the function-key number in the switch menu
    int redrawn;   // entities erased and drawn again by one flip
  };
  // Styled lines and the circle: F4 the wide line, F5 the typed one, F6 the overshooting one,
  // F9 the circle; texts, dimensions, hatches, inserts and attributes there are none.
  const Case cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 0}, {9, 1}};
  for (const Case& c : cases) {
    TCountingEchoDraw counting;
    h.Key(FunctionKeyCode(c.key));
    h.Run(549);
    EXPECT_EQ(counting.entities, 2 * c.redrawn) << "F" << c.key;
    h.Key(FunctionKeyCode(c.key));
    h.Key(kBackKey);
    h.Run();
    EXPECT_EQ(ToggleScreen(), plain) << "F" << c.key;
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(ToggleOnTheDevice, TheLineTypeSwitchChangesOnlyWhatItRedraws) {
  ToggleLineTypes();
  const TPixels once = ToggleScreen();
  ToggleLineTypes();
  EXPECT_EQ(ToggleScreen(), plain);
  EXPECT_NE(once, plain);
}

}  // namespace
}  // namespace kv
