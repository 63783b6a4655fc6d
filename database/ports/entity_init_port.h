#pragma once
// What the drawing database asks of the entity initialisation (built with the transforms): a
// record filled with the current drawing style and the defaults of a type, the start of every new
// entity.
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

class TEntityInitPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TEntityInitPort() = default;
  virtual void InitEntityRecord(TEntityRecord& record, TEntityType type) = 0;
};

// The default gives a fresh record of the type in DrawingStore and nothing more.
template <>
TEntityInitPort& DefaultPort<TEntityInitPort>();
inline TEntityInitPort& EntityInitPort() { return Port<TEntityInitPort>(); }
// nullptr restores the default.
inline void InstallEntityInitPort(TEntityInitPort* port) { InstallPort(port); }

}  // namespace kv
