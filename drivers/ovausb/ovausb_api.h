#pragma once
// What our dialog module asks of our construction module beyond the program's entries: the
// parameters of a window or door object, read from and written to the parameter file's
// [mb-Params] (lengths in centimetres), and the poly elements of a parameter set without an object.
#include <cstdint>

#include "drivers/window_modules_abi.h"

namespace kv::winmod {

struct TWindowParams {
  std::int32_t element = 1;     // 1 window, 2 door
  std::int32_t doorType = 1;    // 1 single leaf, 2 double leaf, 9 a plain panel
  double width = 100;
  double height = 125;
  double sill = 90;
  double frameWidth = 6;
  double frameDepth = 8;
  std::int32_t casements = 2;   // windows: 1..4
  std::int32_t glazed = 1;      // 0: the panes are panels
  double thick = 5;             // the plain panel's thickness
};

extern "C" {
// The parameters kept in the work folder's SYM_3D.PAR; defaults for what it lacks (kind 1 window,
// 2 door when the file names none).
using TKvOvLeseParameter = void(const char* workFolder, std::int32_t kind, TWindowParams* params);
// Writes them to [mb-Params], [Basics], [Measures]; 1 when the file was written.
using TKvOvSchreibeParameter = std::int32_t(const char* workFolder, const TWindowParams* params);
// Gives the object these parameters; 0 for no such object.
using TKvOvSetzeParameter = std::int32_t(THandle handle, const TWindowParams* params);
// The poly elements of the parameters, freed by FreePolyElemente.
using TKvOvPolyElemente = std::int32_t(const TWindowParams* params, TPolyElementList* list);
}

}  // namespace kv::winmod
