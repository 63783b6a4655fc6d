#include "display/devices/display_list_driver.h"

#include "foundation/core/context.h"

namespace kv {

namespace {

struct TDisplayListState {
  TDPLDum dummy;
  TDisplayListDriver* driver = nullptr;
  std::int32_t id = 0;
};

TDisplayListState& DisplayListState() { return Ctx().State<TDisplayListState>(); }

}  // namespace

TDisplayListDriver& CurrentDisplayListDriver() {
  TDisplayListState& s = DisplayListState();
  return s.driver ? *s.driver : s.dummy;
}

void SetCurrentDisplayListDriver(TDisplayListDriver* driver) { DisplayListState().driver = driver; }

std::int32_t& CurrentDisplayListId() { return DisplayListState().id; }

}  // namespace kv
