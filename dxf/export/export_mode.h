#pragma once
// Mode 3020: the layer names checked (a name DXF does not take is asked for again), then one whole
// export of the drawing into the target the file menu gave.
#include <cstdint>

#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::int16_t kDxfExportModeNumber = 3020;
inline constexpr std::int16_t kLayerNameQuestionInfo = 305;
inline constexpr std::int16_t kLayerNamePrompt = 1179;
inline constexpr int kLayerNameBufferMax = 132;

struct TDxfExportModeState {
  std::int16_t state = 0;  // 0 done, 1 ready to export, 2 asking for a layer name
  TShortString name;       // the layer name asked for
  TShortString target;
  TShortString menuTitle;
  TSavedKeyMenu savedMenu;
  std::int32_t node = 0;  // the export layer asked about
  TStringRequest editor;
};

bool RegisterDxfExportMode();

}  // namespace kv
