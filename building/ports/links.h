#pragma once
// What the building commands ask of the program links: the object update module while an element
// is identified (mode 1120).
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

// One run of mode 1120 on one element: Begin when it starts, InitMenu while its keys are built,
// Command for each key before the mode's own handling, End when it ends. Only one run at a time.
class TObjectUpdatePort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TObjectUpdatePort() = default;
  virtual void Begin(const TEntityRecord& element) = 0;
  // The module is there and the element is an object symbol with its URL.
  virtual bool HasUrl() = 0;
  virtual void InitMenu() = 0;
  // True when the module took the key.
  virtual bool Command(std::int16_t key) = 0;
  virtual void End() = 0;
};
// The default has no module: no URL, no key taken.
template <>
TObjectUpdatePort& DefaultPort<TObjectUpdatePort>();
inline TObjectUpdatePort& ObjectUpdatePort() { return Port<TObjectUpdatePort>(); }

}  // namespace kv
