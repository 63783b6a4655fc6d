#pragma once
// Drawing whole things: one entity in the current view, a set of entities as one display-list
// layer, the grid of the current layer, the area fills, and the drawing window in its fixed order
// of layers, replayed from the display list when the recording still covers the view. The user's
// End key skips the rest of a layer, Del or a cursor key stops the repaint. Members of the drawing's
// hidden set (HiddenSelectionSet) are left out of every drawing, recording and fill here.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

// The entity in the current view, highlighted while it is in selection set 10; with pickIds the
// display list keeps its pick segment.
void DrawEntity(const TEntityRecord& entity, std::int16_t mode, bool pickIds);
void DrawEntityInContext(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds);
// The same with the context's highlight switch as the caller set it: the highlight draws and erases
// an entity's highlighted look whatever its selection sets say.
void DrawEntityAsGiven(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, bool pickIds);
void DrawEntityNoHatch(const TEntityRecord& entity, std::int16_t mode, bool pickIds);
// In the plan, without overshoot, at the plain curve density and without pick segments.
void DrawEntityUntransformed(const TEntityRecord& entity, std::int16_t mode);

// Every entity of the filter as one display-list layer (shown or hidden by the list itself when
// it can); the final break state.
std::int16_t DrawEntitySet(TDisplayContext& ctx, TEntityFilter& filter, bool clearFirst, TEntityAddress layer,
                           std::int16_t mode, bool pickIds, bool checkBreak);
std::int16_t DrawFilteredSet(TDisplayContext& ctx, TEntityFilter& filter, bool clearFirst, std::int16_t mode,
                             bool pickIds, bool checkBreak);
// The current layer's status, then its entities.
std::int16_t DrawCurrentLayer(TDisplayContext& ctx);

// full 0: the drawing area is cleared and nothing drawn; 1: images, fills, grid and every layer.
void RepaintDrawing(std::int16_t full);
// Replays the display list when its recording covers the view at one unit per pixel or finer,
// else clears and repaints.
void RedrawDrawingWindow();
// While a replay runs its state is 1; a cursor key pressed meanwhile makes it 2.
std::int16_t ReplayState();
void NoteCursorKeyDuringReplay();
// The drawing window cleared and walked anew after a view switch (RepaintDrawing(1)).
void RepaintTwice();
// Kind 4 returns from a 3D view kind to the remembered one.
void SetDisplayMode(std::int16_t kind);

// The grid of the current layer: dots, then crosses.
void DrawGrid(std::int16_t mode);
// kind 0 the dots, 1 the crosses.
void DrawGridPass(std::int16_t mode, std::int16_t kind);

// The area fills of entities with a fill colour, in the layers' repaint order, and of the fill
// selection set.
void FillLayers(std::int16_t mode);
void FillSelectionSet(std::int16_t mode);
// The fills of the set new entities join (the auto-selection word on, naming one set 0..7), drawn
// after one of them was given a fill colour; nothing while the word names no set.
void DrawAutoSelectionFills();

// The pan hint of the navigation bar when the plan view has wandered far from the origin.
void LoadNavigatorThreshold();
void UpdateNavigatorHint();
double NavigatorThreshold();

}  // namespace kv
