/*
 * Holds the process's one caption state, built on first use, and calls its listener.
 */
#include "shell/window/drawing_caption_state.h"

namespace kv {

TDrawingCaptionState& DrawingCaptionState() {
  static TDrawingCaptionState state;
  return state;
}

void NotifyDrawingCaptionChanged() {
  if (const auto& listener = DrawingCaptionState().changed) listener();
}

}  // namespace kv
