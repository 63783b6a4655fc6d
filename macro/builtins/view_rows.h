#pragma once
// The macro rows on views and the screen: named views through their 368-byte image
// (macro/records/view_image.h) and their set-ups, the view history, the view window, the zoom
// corners and the scale list, display mode and view kind, the section box, the four panes, pixels
// and the palette of the graphics device, palette files, the display list and the fill switch.
//
// A view record's own address and links are never taken from the macro's memory: a row that
// deletes, writes or activates a stored view (A126, A128, A129) finds the address among the
// drawing's named views (a walk bounded by the store's slot count) and takes the links and the
// layer set from the store; a record naming no named view changes nothing (A127 answers false,
// A129 still shows a record that names no stored view at all, a nil address). A record added to
// the drawing (A125, B105) starts without a layer set of its own. Pane numbers outside 1..4,
// pixels outside the drawing window (screen area 1, device pixels) and palette indexes outside
// 0..255 change nothing; lines and bars are clipped to the window.
#include <cstdint>

#include "database/drawing/named_views.h"

namespace kv {

// The view image at the macro's address taken as A129 takes a view to show: 1 a record that
// reads back sane, names no stored view but the drawing's own (its links and layer set then come
// from the store) and makes a view; 0 refused (the record as InitViewRecord left it or part
// taken); -1 the address lies outside the macro's memory (the machine stopped with 81).
int VmTakeViewToShow(std::int32_t at, TViewRecord& view);

// Rows A15-A18, A87-A89, A124-A137, A151, A152, A211, A212, A228, A230, A252, B100-B105, B115,
// B116, B131, B135, B136, B192, B196, B197, C120, C121 and C124-C130.
void RegisterViewRows();

}  // namespace kv
