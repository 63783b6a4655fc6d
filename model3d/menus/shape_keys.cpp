/*
 * Holds the one table that ties shape keys to labels and command setters, handed out whole for
 * drawing a menu and row by row for acting on a key. It also registers the four menu modes through
 * the three functions that define them.
 */
#include "foundation/text/message_numbers.h"
#include "model3d/menus/command_numbers.h"
#include "model3d/menus/menu_modes.h"

namespace kv {
namespace {
namespace shape_keys {

// F5, Shift+F3 and Shift+F8 have no command; Shift+F10 is each menu's own.
constexpr TShapeKey kShapeKeys[] = {
    {1, Msg(4367), SetNextMode1009},  {2, Msg(4368), SetNextMode1066},  {3, Msg(4396), SetNextMode1014},
    {4, Msg(4427), SetNextMode1067},  {6, Msg(4381), SetNextMode1013},  {7, Msg(4369), SetNextMode1016},
    {8, Msg(4505), SetNextMode1017},  {9, Msg(4370), SetNextMode1036},  {10, Msg(4371), SetNextMode1019},
    {11, Msg(4372), SetNextMode1021}, {12, Msg(4373), SetNextMode1020}, {14, Msg(4528), SetNextMode1041},
    {15, Msg(4374), SetNextMode1022}, {16, Msg(4375), SetNextMode1072}, {17, Msg(4582), SetNextMode1064},
    {19, Msg(4377), SetNextMode1001},
};

}  // namespace shape_keys
}  // namespace

std::span<const TShapeKey> ShapeKeys() { return shape_keys::kShapeKeys; }

// Keys without a row, such as 5, 13, 18 and 20, give nullptr; a row found points into the static
// table.
const TShapeKey* FindShapeKey(int key) {
  for (const TShapeKey& k : shape_keys::kShapeKeys)
    if (k.key == key) return &k;
  return nullptr;
}

void Register3DMenuModes() {
  RegisterCommandMenu3DMode();
  RegisterPlaneMenuModes();
  RegisterShapes3DMenuMode();
}

}  // namespace kv
