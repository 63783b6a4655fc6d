#include "foundation/files/dropped_file.h"

#include "foundation/core/context.h"

namespace kv {

TDroppedFile& DroppedFile() { return Ctx().State<TDroppedFile>(); }

}  // namespace kv
