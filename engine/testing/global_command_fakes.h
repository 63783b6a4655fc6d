#pragma once
// Fakes of the global commands' view and shell ports, recording each call as one line:
// "pan 331", "zoom 1", "home 10 20", "grid 1 0 on" (the pass's mode and kind, and whether the
// current layer showed that grid when the pass ran), "tool menu 34 1 on".
#include <cstdint>
#include <string>
#include <vector>

#include "database/layers/layers.h"
#include "engine/ports/global_commands.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

class FakeGlobalView final : public TPortFake<TGlobalViewPort> {
 public:
  void PaneCommand(std::int16_t command) override { calls.push_back("pane " + std::to_string(command)); }
  bool PanLeavesDisplayList(std::int16_t) override { return leavesList; }
  bool ZoomLeavesDisplayList(std::int16_t) override { return leavesList; }
  void PanViewRedraw(std::int16_t key) override { calls.push_back("pan " + std::to_string(key)); }
  void ZoomStepRedraw(std::int16_t step) override { calls.push_back("zoom " + std::to_string(step)); }
  void PanToHomePoint(float x, float y) override {
    calls.push_back("home " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
  }
  void RestorePreviousView() override { calls.push_back("previous"); }
  void DrawGridPass(std::int16_t mode, std::int16_t kind) override {
    TLayerRecord layer;
    const bool shown = ReadCurrentLayer(layer) && (kind == 0 ? layer.showdivsOn : layer.shw1divsOn);
    calls.push_back("grid " + std::to_string(mode) + " " + std::to_string(kind) + (shown ? " on" : " off"));
  }
  bool leavesList = false;
  std::vector<std::string> calls;
};

class FakeGlobalShell final : public TPortFake<TGlobalShellPort> {
 public:
  void ShowSelectionSetStatus() override { calls.push_back("selection set"); }
  void ShowTextHelpViewer() override { calls.push_back("help"); }
  void ShowDigitizerSetup() override { calls.push_back("digitizer"); }
  void ShowToolMenuSwitch(std::int16_t menu, int key, bool on) override {
    calls.push_back("tool menu " + std::to_string(menu) + " " + std::to_string(key) + (on ? " on" : " off"));
  }
  std::vector<std::string> calls;
};

}  // namespace kv::testing
