#pragma once
// The length unit system (mode 101) and the angle unit with its zero direction (mode 102), both
// reached from the parameters menu. The unit keys (F1..F10 to a unit system) are one table, shared
// by mode 101, the dimension unit keys of the parameters menu and any menu that chooses an output
// unit.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kLengthUnitMode = 101;
inline constexpr std::int16_t kAngleUnitMode = 102;

// One key of the unit table: F1..F10, its label and the unit system it chooses.
struct TUnitKey {
  int key;
  std::int16_t label;
  std::int16_t system;
};
inline constexpr int kUnitKeyCount = 10;
extern const TUnitKey kUnitKeys[kUnitKeyCount];

// The key (1..10) of a unit system; 0 for a system no key chooses.
int UnitKeyOfSystem(std::int16_t system);
// The unit system of function key n (1..10); -1 for another n.
std::int16_t UnitSystemOfKey(int n);
// The info message naming a unit system (0..10); 0 for another.
std::int16_t UnitSystemMessage(std::int16_t system);
// F1..F10 of the current key menu as the unit keys, the one of `current` shown switched on.
void ShowUnitKeys(std::int16_t current);

void RegisterUnitModes();

}  // namespace kv
