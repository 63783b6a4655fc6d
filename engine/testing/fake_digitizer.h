#pragma once
// A tablet plug-in for the tests: frames queued by the test come out of KvPD_getEvent one by one;
// the calls that open, switch and close it are recorded.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/digitizer.h"

namespace kv::testing {

using TFakeTabletFrame = TPdFrame;

// What the plug-in saw and what it will answer; shared with the test, as the manager owns the
// plug-in.
struct TFakeTablet {
  std::int32_t extentX = 1000, extentY = 1000;
  bool opens = true;
  std::deque<TFakeTabletFrame> frames;
  TFakeTabletFrame current;
  std::vector<std::string> calls;

  void Move(std::int32_t x, std::int32_t y) { frames.push_back({x, y, 0, 0, false, false}); }
  void Press(std::int32_t x, std::int32_t y, std::int32_t button) { frames.push_back({x, y, 0, button, true, true}); }
  void Release(std::int32_t x, std::int32_t y, std::int32_t button) {
    frames.push_back({x, y, 0, button, true, false});
  }
  void Click(std::int32_t x, std::int32_t y, std::int32_t button = 0) {
    Move(x, y);
    Press(x, y, button);
    Release(x, y, button);
  }
};

class TFakePlugIn final : public TPdFrameReader {
 public:
  explicit TFakePlugIn(TFakeTablet& t) : t_(t) {}
  std::int32_t initPD(std::intptr_t) override {
    t_.calls.push_back("init");
    return t_.opens ? 1 : 0;
  }
  void deinitPD() override { t_.calls.push_back("deinit"); }
  std::int32_t switchContextPD(std::int32_t context) override {
    t_.calls.push_back("context " + std::to_string(context));
    return 1;
  }
  void getOutExtPD(std::int32_t& x, std::int32_t& y) override {
    x = t_.extentX;
    y = t_.extentY;
  }
  void KvStream_print(const char*) override {}
  void KvStream_write(const char* text) override { t_.calls.push_back(std::string("write ") + text); }
  void KvStream_writeInteger4(std::int32_t) override {}
  void KvStream_writeFloat(float) override {}
  bool KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t) override {
    if (message != kDigitizerMessage || t_.frames.empty()) return false;
    t_.current = t_.frames.front();
    t_.frames.pop_front();
    event = &t_.current;
    return true;
  }

 private:
  TFakeTablet& t_;
};

// The manager's opener for a fake tablet.
inline TKavrelPD::TOpenPlugIn OpenFakeTablet(TFakeTablet& tablet) {
  return [&tablet] { return std::make_unique<TFakePlugIn>(tablet); };
}

// Hands every queued frame to the manager, as the window side does on its signal.
inline int DrainTablet(TKavrelPD& pd) {
  int handled = 0;
  while (pd.HandleEvent(kDigitizerMessage, 0) == 0) ++handled;
  return handled;
}

}  // namespace kv::testing
