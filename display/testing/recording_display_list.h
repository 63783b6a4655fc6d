#pragma once
// A display-list device for tests that notes its calls as text ("colour 5;line 2 0,7;...") and
// otherwise does what TDPLDum does.
#include <cstdint>
#include <string>

#include "display/devices/display_list_driver.h"

namespace kv::testing {

struct TRecordingDisplayList final : TDPLDum {
  std::string calls;
  void SetColour(std::int16_t colour) override { calls += "colour " + std::to_string(colour) + ";"; }
  void Polyline(std::int16_t count, const std::int16_t* p) override {
    calls += "line " + std::to_string(count) + " " + std::to_string(p[0]) + "," + std::to_string(p[3]) + ";";
  }
  void DrawMarker(std::int16_t x, std::int16_t y, std::int16_t kind) override {
    calls += "marker " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(kind) + ";";
  }
  void Start() override { calls += "start;"; }
  void SetPickId(std::int32_t id) override { calls += "pick " + std::to_string(id) + ";"; }
  void Stop() override { calls += "stop;"; }
  void DeletePickId(std::int32_t id) override { calls += "unpick " + std::to_string(id) + ";"; }
};

}  // namespace kv::testing
