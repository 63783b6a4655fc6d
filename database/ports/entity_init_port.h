#pragma once
// What the drawing database asks of the entity initialisation (built with the transforms): a
// record filled with the current drawing style and the defaults of a type, the start of every new
// entity.
#include "database/records/entity_record.h"

namespace kv {

class TEntityInitPort {
 public:
  virtual ~TEntityInitPort() = default;
  virtual void InitEntityRecord(TEntityRecord& record, TEntityType type) = 0;
};

// The default gives a fresh record of the type in DrawingStore and nothing more.
TEntityInitPort& EntityInitPort();
// nullptr restores the default.
void InstallEntityInitPort(TEntityInitPort* port);

}  // namespace kv
