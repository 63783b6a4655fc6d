#pragma once
// A new drawing under the file layer for the tests that need one open without going through the
// no-drawing root and the list files: the drawing's names, its store on the work file in the swap
// folder, and the records of an empty drawing with one layer.
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/new_drawing.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

// The records of a drawing that has nothing yet, then the scratch layer and one layer of the list,
// made current. False when the store refuses a record.
inline bool MakeEmptyDrawingRecords() {
  ResetNewDrawingRecords();
  RecomputeZoomScales();
  TLayerRecord scratch;
  if (!CreateLayerRecord(scratch)) return false;
  DrawingState().scratchLayer = scratch.addr;
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  MakeUniqueLayerName(layer.name);
  if (!WriteLayer(layer)) return false;
  ResetEntityStyle();
  return MakeLayerCurrent(layer.addr, true);
}

// A new drawing of that path (folder and base name, no extension; the test's folder keeps it
// ASCII), never saved yet: nothing lies under its names until the first save.
inline bool OpenNewTestDrawing(const std::string& drawingPath) {
  TDrawingFileState& state = DrawingFileState();
  state.drawingPath = TShortString(drawingPath);
  state.readOnlyDrawing = false;
  state.isNewDrawing = true;
  Sys().drawingName = TShortString(std::string(BaseNameOf(drawingPath)));
  TShortString work;
  if (!GetWorkFileName(work) || CreateNewDrawingStore(work.View()) != 0) return false;
  if (!MakeEmptyDrawingRecords()) {
    CloseDrawingFiles();
    return false;
  }
  GetNowPacked(Sys().drawingOpenedTime);
  return true;
}

}  // namespace kv::testing
