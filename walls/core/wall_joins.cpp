#include "walls/core/wall_joins.h"

namespace kv {

bool JoinWallsAtPoint(TEntityRecord&, bool, bool, float) { return false; }
bool JoinWallsAtCorner(TEntityRecord&, TEntityRecord&, const TVec3&, bool, bool) { return false; }
bool JoinWallToWallSide(TEntityRecord&, TEntityRecord&, const TVec3&, bool, bool) { return false; }
bool CloseCurvedWall(TEntityRecord&, bool, bool) { return false; }

}  // namespace kv
