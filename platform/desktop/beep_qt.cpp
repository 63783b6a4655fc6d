// The beep as the application's: the window system decides how it sounds, and a platform without
// a bell (offscreen) stays silent.
#include "platform/desktop/beep.h"

#include <QtWidgets/QApplication>

namespace kv::platform {
namespace {

class TQtBeep final : public TBeep {
 public:
  void MessageBeep() override { QApplication::beep(); }
};

}  // namespace

std::unique_ptr<TBeep> MakeQtBeep() { return std::make_unique<TQtBeep>(); }

}  // namespace kv::platform
