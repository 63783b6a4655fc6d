#pragma once
// The records of a drawing made without a prototype file: the default lists read from the list
// files, the drawing header, settings and view state of a new drawing, its view slots, its scratch
// layer and its first layer.
//
// The caller has the new drawing's store open (CreateNewDrawingStore) and the drawing's names set;
// nothing here touches files of the drawing.
#include <cstdint>

namespace kv {

// InitNewDrawing's result: the first list that could be read from neither folder, or the record
// that could not be made. A failing list ends the work at once; a failing default step lets the
// rest still run, so the drawing is consistent whatever is reported.
inline constexpr int kNewDrawingOk = 0;
inline constexpr int kNewDrawingNoScaleList = 1;
inline constexpr int kNewDrawingNoAngleList = 2;
inline constexpr int kNewDrawingNoLengthList = 3;
inline constexpr int kNewDrawingNoValueList = 4;
inline constexpr int kNewDrawingNoLayerRecord = 5;
inline constexpr int kNewDrawingNoDefaults = 6;

// The records of a drawing that has nothing yet: no layers, the header of a new drawing, nothing
// to undo (the journals would replay the previous drawing's steps into this one).
void ResetNewDrawingRecords();

// Reads the four default lists (scales, angles and lengths from the user's folder, else the
// language folder; the further value list from the language folder only), then gives the drawing
// the header, settings and view state of a new drawing, its view records and its scratch layer.
// The layer list is left empty: InitNewDrawingHeader makes the first layer.
int InitNewDrawing();

// The view state of a new drawing and a stored view for each of the kinds 0..3, then one more as
// the current view; false when a view record cannot be made (the view kind is 0 again in any case).
bool NewDrawingDefaults();

// The first layer of the list: named by message 102 and the layer count, made current, with the
// grid spacings of a new drawing and the current view captured; false when the layer cannot be
// made or written.
bool InitNewDrawingHeader();

}  // namespace kv
