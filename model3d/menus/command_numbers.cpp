/*
 * Expands the one setter list twice, into a function per command number and into a constant table
 * of number, setter and name, so the two cannot drift apart.
 */
#include "model3d/menus/command_numbers.h"

namespace kv {

#define KV_DEFINE_3D_COMMAND_SETTER(function, mode) \
  void function(std::int16_t& result) { result = mode; }
KV_3D_COMMAND_SETTERS(KV_DEFINE_3D_COMMAND_SETTER)
#undef KV_DEFINE_3D_COMMAND_SETTER

std::span<const TPlainSetter> Model3DCommandSetters() {
#define KV_3D_COMMAND_SETTER_ROW(function, mode) TPlainSetter{mode, &function, #function},
  static constexpr TPlainSetter kSetters[] = {KV_3D_COMMAND_SETTERS(KV_3D_COMMAND_SETTER_ROW)};
#undef KV_3D_COMMAND_SETTER_ROW
  return kSetters;
}

}  // namespace kv
