#pragma once
// The state of the open drawing that the database keeps between calls. In the original design it
// lay in the global system variables; the foundation's records cannot hold database types, so the
// database keeps its share here, in one context state (foundation/context.h) that every database
// module reaches through DrawingState() and that ResetContext throws away with the rest:
//   - the layer-list anchors (first and last layer), the layer count and the scratch layer;
//   - the extents switch (adding and storing entities keeps the layers' extents up to date);
//   - RawAccess (callers that rebuild a drawing bypass layer permissions and layer records);
//   - the current entity style, the drawing settings and the view state (stored in the header
//     block);
//   - the hidden set: a selection set whose members the display leaves out (0 none), so that an
//     import being placed shows only through its placed copies. It is never stored in a file.
// The user name stays in the system variables (Sys().userName).
#include <cstdint>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/store/entity_address.h"
#include "foundation/core/context.h"

namespace kv {

// The style given to every new entity.
struct TEntityStyle {
  std::int16_t color = 0;
  std::int16_t linetype = 0;
  std::int16_t width = 0;
  std::int16_t attr = 0;
  float factor = 0;   // line-type factor
  float ovrshut = 0;  // overshoot of line ends
};

struct TDrawingState {
  TEntityAddress firstLayer;  // nil while the list is empty
  TEntityAddress lastLayer;
  std::int16_t layerCount = 0;
  TEntityAddress scratchLayer;
  bool extentsSwitch = true;  // new entities widen their layer's extents; bulk loads may pause it
  bool rawAccess = false;
  TEntityStyle style;
  TDrawingSettings settings;
  TViewState viewState;
  std::int16_t hiddenSet = 0;  // 1..15: that selection set's members are not drawn; 0 none
};

inline TDrawingState& DrawingState() { return Ctx().State<TDrawingState>(); }
inline TDrawingSettings& DrawingSettings() { return DrawingState().settings; }
inline TViewState& ViewState() { return DrawingState().viewState; }
inline TEntityStyle& CurrentEntityStyle() { return DrawingState().style; }
inline std::int16_t HiddenSelectionSet() { return DrawingState().hiddenSet; }
inline void SetHiddenSelectionSet(std::int16_t set) { DrawingState().hiddenSet = set; }

}  // namespace kv
