// The building subsystem's port defaults and listing.
#include "building/ports/model3d.h"
#include "building/ports/port_list.h"

namespace kv {
namespace {
namespace building_ports {

class TNoRoofKernel final : public TRoofKernelPort {
 public:
  std::int32_t CalcRoofSide(float*, std::int16_t, float*, std::int16_t, float*, std::int16_t, float*, std::int16_t,
                            float*, std::int16_t, float*, std::int16_t, float*, std::int16_t) override {
    return -1;
  }
};
TNoRoofKernel noRoofKernel;

}  // namespace building_ports
}  // namespace

template <>
TRoofKernelPort& DefaultPort<TRoofKernelPort>() {
  return building_ports::noRoofKernel;
}

void ListBuildingPorts(TPortList& list) { ListPort<TRoofKernelPort>(list, "TRoofKernelPort", "building"); }

}  // namespace kv
