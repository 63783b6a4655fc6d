#pragma once
// The window system's default message beep, which the error dialog sounds before it opens.
//
// The Qt beep (beep_qt.cpp) needs a QApplication; the headless one counts, so that a test sees
// that a beep was sounded.
#include <memory>

namespace kv::platform {

class TBeep {
 public:
  virtual ~TBeep() = default;
  virtual void MessageBeep() = 0;
};

// The Qt beep (kavrel_ui, beep_qt.cpp).
std::unique_ptr<TBeep> MakeQtBeep();

class THeadlessBeep final : public TBeep {
 public:
  void MessageBeep() override { ++beeps; }
  int beeps = 0;
};

}  // namespace kv::platform
