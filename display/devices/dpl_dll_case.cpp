/*
 * Fills the entry table of a display-list driver by name and settles what stands in for entries
 * the driver lacks. A missing optional entry gets a do-nothing function of the same signature,
 * while a missing mandatory one stays null and clears complete, so complete has to be checked
 * before calling through the table.
 */
#include "display/devices/dpl_dll_case.h"

#include <string>
#include <type_traits>

namespace kv {
namespace {

// What stands in for an optional entry the driver lacks: nothing, whatever its arguments.
template <class F>
struct TDplSubstitute;
// Only functions returning void match, so an optional entry with a result would not compile.
template <class... A>
struct TDplSubstitute<void(A...)> {
  static void Call(A...) {}
};

// A layer the driver cannot hide or show is left to the system to redraw.
extern "C" void DplLayerNotDone(std::int32_t, std::int32_t* done) {
  if (done) *done = 0;
}

}  // namespace

TDPLDLLCase::TDPLDLLCase(std::string_view fileName) { DllName = std::string(fileName); }

void TDPLDLLCase::BindEntryPoints() {
  const auto optional = [this](auto*& entry, const char* name) {
    Bind(entry, name, false);
    const bool found = entry != nullptr;
    // decltype gives a reference to a pointer; stripping both leaves the function type that
    // selects the substitute's signature.
    if (!found) entry = &TDplSubstitute<std::remove_pointer_t<std::remove_reference_t<decltype(entry)>>>::Call;
    return found;
  };
  const auto mandatory = [this](auto*& entry, const char* name) {
    Bind(entry, name, true);
    if (!entry) complete = false;
  };
  // Set before the first mandatory entry, since a miss only ever lowers it.
  complete = true;
  optional(QDRVCAP, "QDRVCAP");
  mandatory(OPEN, "OPEN");
  mandatory(CLOSE, "CLOSE");
  mandatory(CREATE_DL, "CREATE_DL");
  mandatory(CREATE_WINVWP, "CREATE_WINVWP");
  mandatory(SELECT, "SELECT");
  mandatory(CLEAR, "CLEAR");
  mandatory(SET_WINVWP, "SET_WINVWP");
  mandatory(WINVWP_ACTIVE, "WINVWP_ACTIVE");
  optional(WINVWP_FROZEN, "WINVWP_FROZEN");
  optional(WINVWP_CLEAR, "WINVWP_CLEAR");
  mandatory(START, "START");
  mandatory(STOP, "STOP");
  mandatory(STATUS, "STATUS");
  mandatory(SET_PICKID, "SET_PICKID");
  mandatory(DEL_PICKID, "DEL_PICKID");
  mandatory(SET_PICKBOX, "SET_PICKBOX");
  mandatory(PICK, "PICK");
  mandatory(WINVWP_REPLAY, "WINVWP_REPLAY");
  mandatory(POLYLINE, "POLYLINE");
  // The returned flag is kept because POLYGON itself is non-null either way.
  canPolygon = optional(POLYGON, "POLYGON");
  optional(SET_INTR, "SET_INTR");
  mandatory(SET_COLOR, "SET_COLOR");
  optional(SET_MARKER, "SET_MARKER");
  optional(DRAW_MARKER, "DRAW_MARKER");
  optional(BURST, "BURST");
  optional(TEXTW, "TEXTW");
  optional(SETLEV1, "SETLEV1");
  optional(START_LAYER, "START_LAYER");
  optional(STOP_LAYER, "STOP_LAYER");
  // The general substitute would leave the caller's done flag unwritten, so this one replaces it.
  if (!optional(HIDE_LAYER, "HIDE_LAYER")) HIDE_LAYER = &DplLayerNotDone;
  if (!optional(SHOW_LAYER, "SHOW_LAYER")) SHOW_LAYER = &DplLayerNotDone;
  optional(ABS_PUT, "ABS_PUT");
  optional(ABS_GET, "ABS_GET");
  optional(ABS_RUN, "ABS_RUN");
}

}  // namespace kv
