#pragma once
// The numbers of the 3D commands, handed out by one small setter each, so that every menu that
// starts a 3D command names it the same way (the 3D command menu, its sub-menus, the 3D shapes
// menu). The numbers the engine's own setters already give (1001, 1024, 1026 to 1033, ...) stay
// in foundation/modes/mode_requests.h.
#include <cstdint>
#include <span>

#include "foundation/modes/mode_requests.h"

namespace kv {

#define KV_3D_COMMAND_SETTERS(X)                                                                  \
  X(SetNextMode1009, 1009) X(SetNextMode1010, 1010) X(SetNextMode1011, 1011) X(SetNextMode1012, 1012) \
  X(SetNextMode1013, 1013) X(SetNextMode1014, 1014) X(SetNextMode1015, 1015) X(SetNextMode1016, 1016) \
  X(SetNextMode1017, 1017) X(SetNextMode1036, 1036) X(SetNextMode1019, 1019) X(SetNextMode1020, 1020) \
  X(SetNextMode1021, 1021) X(SetNextMode1022, 1022) X(SetNextMode1041, 1041) X(SetNextMode1023, 1023) \
  X(SetNextMode1064, 1064) X(SetNextMode1072, 1072) X(SetNextMode1066, 1066) X(SetNextMode1067, 1067)

#define KV_DECLARE_3D_COMMAND_SETTER(function, mode) void function(std::int16_t& result);
KV_3D_COMMAND_SETTERS(KV_DECLARE_3D_COMMAND_SETTER)
#undef KV_DECLARE_3D_COMMAND_SETTER

// The twenty, in the order above.
std::span<const TPlainSetter> Model3DCommandSetters();

}  // namespace kv
