#include "display/pipeline/display_list_calls.h"

namespace kv {

// Until the display-list module is bound these do what the null display list does: nothing, and
// no layer is ever held.
void DisplayListClear() {}
void DisplayListSetColour(std::int16_t) {}
bool DisplayListHideLayer(std::int32_t) { return false; }
bool DisplayListShowLayer(std::int32_t) { return false; }
void DisplayListStartLayer(std::int32_t) {}
void DisplayListStopLayer() {}
void DisplayListActivateViewport() {}
void DisplayListReplay() {}

}  // namespace kv
