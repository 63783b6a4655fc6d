#pragma once
// The entry table of a display-list driver module: its 35 entry points bound by name (entries 2 to
// 9, 12 to 20 and 23 mandatory; drivers/dpl_abi.h), with a substitute for every optional entry the
// module lacks, so that callers never call nil: it does nothing, but HIDE_LAYER's and SHOW_LAYER's
// write 0 to the done flag. Two flags: complete (every mandatory entry found) and canPolygon
// (POLYGON found).
//
// A module lacking a mandatory entry is reported once per missing entry (TDllCase's box naming the
// entry) and does not load.
#include <string_view>

#include "drivers/dpl_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

class TDPLDLLCase final : public TDllCase {
 public:
  explicit TDPLDLLCase(std::string_view fileName);

  bool complete = false;
  bool canPolygon = false;

  dpl::TTwoValues* QDRVCAP = nullptr;
  dpl::TOpen* OPEN = nullptr;
  dpl::TNoArgs* CLOSE = nullptr;
  dpl::TId* CREATE_DL = nullptr;
  dpl::TId* CREATE_WINVWP = nullptr;
  dpl::TId* SELECT = nullptr;
  dpl::TId* CLEAR = nullptr;
  dpl::TSetWinVwp* SET_WINVWP = nullptr;
  dpl::TValue* WINVWP_ACTIVE = nullptr;
  dpl::TValue* WINVWP_FROZEN = nullptr;
  dpl::TTwoValues* WINVWP_CLEAR = nullptr;
  dpl::TNoArgs* START = nullptr;
  dpl::TNoArgs* STOP = nullptr;
  dpl::TStatus* STATUS = nullptr;
  dpl::TValue* SET_PICKID = nullptr;
  dpl::TValue* DEL_PICKID = nullptr;
  dpl::TRect* SET_PICKBOX = nullptr;
  dpl::TId* PICK = nullptr;
  dpl::TValue* WINVWP_REPLAY = nullptr;
  dpl::TPolyline* POLYLINE = nullptr;
  dpl::TPolygon* POLYGON = nullptr;
  dpl::TValue* SET_INTR = nullptr;
  dpl::TValue* SET_COLOR = nullptr;
  dpl::TThreeValues* SET_MARKER = nullptr;
  dpl::TThreeValues* DRAW_MARKER = nullptr;
  dpl::TTwoValues* BURST = nullptr;
  dpl::TTextW* TEXTW = nullptr;
  dpl::TSetLev1* SETLEV1 = nullptr;
  dpl::TValue* START_LAYER = nullptr;
  dpl::TNoArgs* STOP_LAYER = nullptr;
  dpl::TLayerDone* HIDE_LAYER = nullptr;
  dpl::TLayerDone* SHOW_LAYER = nullptr;
  dpl::TFiveValues* ABS_PUT = nullptr;
  dpl::TFiveValues* ABS_GET = nullptr;
  dpl::TFourValues* ABS_RUN = nullptr;

 protected:
  void BindEntryPoints() override;
};

}  // namespace kv
