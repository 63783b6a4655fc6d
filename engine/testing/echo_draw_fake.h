#pragma once
// A stand-in for the display as the cursor, the echoes, the highlight and the snap marker draw on
// it: every call is logged, and the exclusive-or lines (mode -1) are kept as a set that a second
// drawing of the same line takes out again, so a test sees what would be left on the screen.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ports/display.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeEchoDraw final : public TPortFake<TEchoDrawPort> {
 public:
  using TLine = std::tuple<double, double, double, double>;

  void BeginDraw() override { ++begins; }
  void EndDraw() override { ++ends; }
  void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) override {
    calls.push_back(Text("line", colour, mode, {x1, y1, x2, y2}));
    if (mode == -1) Toggle(x1, y1, x2, y2);
  }
  void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) override {
    calls.push_back(Text("echo", 0, mode, {from.x, from.y, to.x, to.y}));
    if (mode == -1) Toggle(from.x, from.y, to.x, to.y);
  }
  void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) override {
    calls.push_back(Text(plan ? "marker plan" : "marker", 0, mode, {point.x, point.y}));
  }
  bool TransformPointForView(const TDisplayContext&, TVec3&, bool) override { return visible; }
  bool TransformSegmentForView(const TDisplayContext&, TVec3&, TVec3&, bool) override { return visible; }
  void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                        bool) override {
    calls.push_back(Text(context.highlight ? "entity highlighted" : "entity", record.color, mode, {}));
  }
  void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float, float, float, float) override {
    calls.push_back(Text("text cursor", font, mode, {x, y}));
  }
  void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) override {
    calls.push_back(Text("arrow", colour, 0, {double(x), double(y)}));
  }
  void RemoveArrowCursor() override { calls.push_back("arrow off"); }
  void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       const TIntRect& zoom, std::int16_t zoomScale) override {
    calls.push_back(Text("cross", colour, zoomScale, {double(x), double(y), double(width), double(height)}));
    // The pixel zoom's window goes with a zoom the driver draws.
    if (zoomScale != 0) {
      calls.back() += " zoom " + std::to_string(zoom.x) + " " + std::to_string(zoom.y) + " " +
                      std::to_string(zoom.width) + " " + std::to_string(zoom.height);
    }
  }
  void RemoveCrossCursor() override { calls.push_back("cross off"); }

  // The exclusive-or lines on the screen now, each in the direction it was first drawn.
  std::vector<TLine> Shown() const {
    std::vector<TLine> out;
    for (const auto& [line, on] : xorLines)
      if (on) out.push_back(line);
    return out;
  }

  std::vector<std::string> calls;
  std::map<TLine, bool> xorLines;
  int begins = 0;
  int ends = 0;
  bool visible = true;  // what TransformPointForView answers

 private:
  // A line drawn from either end is the same pixels.
  void Toggle(double x1, double y1, double x2, double y2) {
    TLine line{x1, y1, x2, y2};
    if (std::make_pair(x2, y2) < std::make_pair(x1, y1)) line = {x2, y2, x1, y1};
    xorLines[line] = !xorLines[line];
  }
  static std::string Text(const char* what, int colour, int mode, std::initializer_list<double> values) {
    std::string s = std::string(what) + " c" + std::to_string(colour) + " m" + std::to_string(mode);
    char buffer[32];
    for (double v : values) {
      std::snprintf(buffer, sizeof buffer, " %g", v);
      s += buffer;
    }
    return s;
  }
};

}  // namespace kv::testing
