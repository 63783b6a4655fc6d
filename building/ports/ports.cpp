// The building subsystem's port defaults and listing.
#include "building/ports/links.h"
#include "building/ports/model3d.h"
#include "building/ports/port_list.h"

namespace kv {
namespace {
namespace building_ports {

// Leaves the seven values alone and does not look at the pointers, so a caller has to check the
// result code before using a value it asked for.
class TNoRoofKernel final : public TRoofKernelPort {
 public:
  std::int32_t CalcRoofSide(float*, std::int16_t, float*, std::int16_t, float*, std::int16_t, float*, std::int16_t,
                            float*, std::int16_t, float*, std::int16_t, float*, std::int16_t) override {
    return -1;
  }
};
// The object has no state and lives as long as the program, so the reference DefaultPort returns
// stays valid.
TNoRoofKernel noRoofKernel;

class TNoObjectUpdate final : public TObjectUpdatePort {
 public:
  void Begin(const TEntityRecord&) override {}
  bool HasUrl() override { return false; }
  void InitMenu() override {}
  bool Command(std::int16_t) override { return false; }
  void End() override {}
};
TNoObjectUpdate noObjectUpdate;

}  // namespace building_ports
}  // namespace

template <>
TRoofKernelPort& DefaultPort<TRoofKernelPort>() {
  return building_ports::noRoofKernel;
}

template <>
TObjectUpdatePort& DefaultPort<TObjectUpdatePort>() {
  return building_ports::noObjectUpdate;
}

// A port of this subsystem needs its own line here to appear in the listing, under its type name.
void ListBuildingPorts(TPortList& list) {
  ListPort<TRoofKernelPort>(list, "TRoofKernelPort", "building");
  ListPort<TObjectUpdatePort>(list, "TObjectUpdatePort", "building");
}

}  // namespace kv
