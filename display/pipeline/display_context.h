#pragma once
// The initialisation variants of the display context (database/access/display_context.h): the
// common body fills every field from the view state, the drawing settings and the view window;
// each variant then changes what its kind of walk needs.
#include "database/access/display_context.h"

namespace kv {

// altWindow: the view window of the display list's recording instead of the drawing window's.
void InitDisplayContextFromView(TDisplayContext& ctx, bool altWindow);
void InitDisplayContext(TDisplayContext& ctx);
// The matrix a walk of the drawing starts from: in a projected view the view's model matrix (the
// perspective then projects through the context's view matrix), in the plan and while a section
// cuts the drawing the identity.
TMat4 ViewStartMatrix(const TDisplayContext& ctx);
void InitScreenDisplayContext(TDisplayContext& ctx);
void InitEchoDisplayContext(TDisplayContext& ctx);
void InitPickDisplayContext(TDisplayContext& ctx);
// Answers the view state's byte that decides whether symbols are tested by their members.
std::uint8_t InitSelectTestDisplayContext(TDisplayContext& ctx);
void InitBoundsDisplayContext(TDisplayContext& ctx);
void InitPlotDisplayContext(TDisplayContext& ctx);
// The context in which the 3D explode and the terrain model tessellate entities into model-space
// pieces: the current view's, without width copies and line-type patterns (the settings would
// multiply or break the pieces) and without the direct text output and the plan's shortcuts, so
// that every piece reaches the caller's segment callback.
void InitExplodeDisplayContext(TDisplayContext& ctx);

}  // namespace kv
