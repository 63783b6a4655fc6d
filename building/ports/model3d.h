#pragma once
// What the roofs and building parts ask of 3D modelling: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// The solid kernel's roof-side solver: seven quantities of one roof side, each a value and whether
// it is given (nonzero); the kernel fills the values not given and answers its result code.
class TRoofKernelPort {
 public:
  static constexpr std::string_view kImplementer = "model3d";
  virtual ~TRoofKernelPort() = default;
  virtual std::int32_t CalcRoofSide(float* v1, std::int16_t given1, float* v2, std::int16_t given2, float* v3,
                                    std::int16_t given3, float* v4, std::int16_t given4, float* v5,
                                    std::int16_t given5, float* v6, std::int16_t given6, float* v7,
                                    std::int16_t given7) = 0;
};
// The default has no kernel: -1, every value left as it was.
template <>
TRoofKernelPort& DefaultPort<TRoofKernelPort>();
inline TRoofKernelPort& RoofKernelPort() { return Port<TRoofKernelPort>(); }

}  // namespace kv
