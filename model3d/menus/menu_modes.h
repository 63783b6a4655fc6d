#pragma once
// The menus that start the 3D commands: the 3D command menu (1063) with its main and shapes pages,
// the surface and slab sub-menus of the shapes page (1066, 1067) and the 3D shapes menu (1008).
// Each shows itself again when a command it started ends. The shapes page and the shapes menu
// offer one table of keys.
#include <cstdint>
#include <span>

namespace kv {

inline constexpr std::int16_t kCommandMenu3DMode = 1063;
inline constexpr std::int16_t kSurfaceMenuMode = 1066;
inline constexpr std::int16_t kSlabMenuMode = 1067;
inline constexpr std::int16_t kShapes3DMenuMode = 1008;

// A key of the shapes table: the menu key (1..20), its label and the setter of its command.
struct TShapeKey {
  int key;
  std::int16_t label;
  void (*set)(std::int16_t& result);
};
std::span<const TShapeKey> ShapeKeys();
// The row of a menu key, or nullptr.
const TShapeKey* FindShapeKey(int key);

void RegisterCommandMenu3DMode();
void RegisterPlaneMenuModes();
void RegisterShapes3DMenuMode();
// The four.
void Register3DMenuModes();

}  // namespace kv
