#pragma once
// Stand-ins for the display as the hit tests, the highlight and the object snap see it: a
// vectoriser over the basic one whose contexts carry the current view (its kind from the view
// state, the view port's matrix, a pixel size), and a view that projects points through the
// context's matrix in a projected view and keeps the exclusive-or lines as a set that a second
// drawing of the same line takes out again.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "database/access/basic_vectoriser.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "engine/ports/display.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv::testing {

class FakeViewVectoriser final : public TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
    context.projKind = ViewState().Short(2);
    context.pixelSize = pixelSize;
    TViewMatrices view;
    ViewDisplayPort().GetViewMatrices(view);
    context.viewMatrix = view.effective;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord& record, const TProbePointSink& point) override {
    ++probes;
    BasicProbeEntity(record, point);
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    BasicVectoriseEntity(record, segment);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}

  float pixelSize = 1;
  int probes = 0;
};

class FakeViewEcho final : public TPortFake<TEchoDrawPort> {
 public:
  using TLine = std::tuple<double, double, double, double>;

  void BeginDraw() override { ++begins; }
  void EndDraw() override { ++ends; }
  void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) override {
    ++worldLines;
    lastColour = colour;
    if (mode != -1) return;
    TLine line{x1, y1, x2, y2};
    if (std::make_pair(x2, y2) < std::make_pair(x1, y1)) line = {x2, y2, x1, y1};
    xorLines[line] = !xorLines[line];
  }
  void DrawEchoLine(const TVec3&, const TVec3&, std::int16_t) override {}
  void DrawEchoMarker(const TVec3&, std::int16_t, bool) override {}
  bool TransformPointForView(const TDisplayContext& context, TVec3& point, bool keepZ) override {
    if (context.projKind != kProjectionPlan) {
      const TVec3 p = TransformPoint(point, context.viewMatrix);
      point = {p.x, p.y, keepZ ? p.z : point.z};
    }
    return true;
  }
  bool TransformSegmentForView(const TDisplayContext& context, TVec3& from, TVec3& to, bool keepZ) override {
    return TransformPointForView(context, from, keepZ) && TransformPointForView(context, to, keepZ);
  }
  void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                        bool pickIds) override {
    draws.push_back(std::to_string(static_cast<int>(record.type)) + (mode == 1 ? " draw" : " erase") +
                    (context.highlight ? " highlighted" : " normal") + (pickIds ? " picked" : ""));
  }
  void DrawTextCursor(std::int16_t, std::int16_t, float, float, float, float, float, float) override {}
  void ShowArrowCursor(std::int16_t, std::int16_t, std::int16_t) override {}
  void RemoveArrowCursor() override {}
  void ShowCrossCursor(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, const TIntRect&,
                       std::int16_t) override {}
  void RemoveCrossCursor() override {}

  // The exclusive-or lines on the screen now.
  std::vector<TLine> Shown() const {
    std::vector<TLine> out;
    for (const auto& [line, on] : xorLines)
      if (on) out.push_back(line);
    return out;
  }

  std::map<TLine, bool> xorLines;
  std::vector<std::string> draws;
  int begins = 0, ends = 0, worldLines = 0;
  std::int16_t lastColour = 0;
};

}  // namespace kv::testing
