#pragma once
// The entry points of a display-list driver module (the DEVICE2 module of vxad.cfg, VUVEZU32 by
// default), as the binding and the drivers both see them: C linkage, every argument a 32-bit value
// (a 16-bit value widened by sign extension), addresses as pointers. An id argument is the address
// of a 32-bit integer the driver may read and overwrite; the system keeps ids in 16 bits and takes
// back the low half.
//
// Primitives come in the coordinates the system records in (its "device" while the display list
// is on); SET_WINVWP maps a window of them onto a viewport of device pixels. A pick id is an
// entity's record address, -1 none; PICK answers the ids found in the pick box, then -1.
//
// Entries 2 to 9, 12 to 20 and 23 are mandatory; a driver may lack the others, and the binding
// then stands in with a substitute that does nothing (HIDE_LAYER and SHOW_LAYER write 0 to their
// done flag, so that the system redraws the layer itself).
#include <cstdint>

namespace kv::dpl {

extern "C" {
// What SETLEV1 hands the driver: it may call it while it works; 1 asks it to stop.
using TBreakCallback = std::int32_t();

using TNoArgs = void();                    // CLOSE, START, STOP, STOP_LAYER
using TValue = void(std::int32_t value);   // WINVWP_ACTIVE, WINVWP_FROZEN, WINVWP_REPLAY, SET_PICKID,
                                           // DEL_PICKID, SET_INTR, SET_COLOR, START_LAYER
using TTwoValues = void(std::int32_t a, std::int32_t b);  // QDRVCAP, WINVWP_CLEAR, BURST
using TId = void(std::int32_t* id);        // CREATE_DL, CREATE_WINVWP, SELECT, CLEAR, PICK
// swapFolder: a length-prefixed string (first byte the length).
using TOpen = void(const std::uint8_t* swapFolder, std::int32_t ems, std::int32_t hd);
using TSetWinVwp = void(std::int32_t viewport, std::int32_t wx1, std::int32_t wy1, std::int32_t wx2,
                        std::int32_t wy2, std::int32_t vx1, std::int32_t vy1, std::int32_t vx2, std::int32_t vy2,
                        std::int32_t displayList);
using TStatus = void(std::int32_t* s1, std::int32_t* s2, std::int32_t* s3, std::int32_t* s4, std::int32_t* s5,
                     std::int32_t* s6, std::int32_t* s7);
using TRect = void(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);  // SET_PICKBOX
// points: count (x, y) pairs.
using TPolyline = void(std::int32_t count, const std::int16_t* points);
// As the graphics driver's POLYGN: ringCount rings of ringSizes[i] (x, y) pairs, one after another.
using TPolygon = void(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points);
using TThreeValues = void(std::int32_t a, std::int32_t b, std::int32_t c);  // SET_MARKER, DRAW_MARKER
using TTextW = void(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, std::int32_t, std::int32_t);
// device1: the graphics driver's name as configured (DEVICE1), zero-terminated.
using TSetLev1 = void(const char* device1, TBreakCallback* breakCallback, std::int32_t graphicsDevice);
using TLayerDone = void(std::int32_t layer, std::int32_t* done);  // HIDE_LAYER, SHOW_LAYER
using TFiveValues = void(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t);  // ABS_PUT, ABS_GET
using TFourValues = void(std::int32_t, std::int32_t, std::int32_t, std::int32_t);                // ABS_RUN
}

// The names in the order the binding looks them up.
inline constexpr int kEntryCount = 35;
inline constexpr const char* kEntryNames[kEntryCount] = {
    "QDRVCAP",      "OPEN",      "CLOSE",         "CREATE_DL",  "CREATE_WINVWP", "SELECT",      "CLEAR",
    "SET_WINVWP",   "WINVWP_ACTIVE", "WINVWP_FROZEN", "WINVWP_CLEAR", "START",     "STOP",        "STATUS",
    "SET_PICKID",   "DEL_PICKID", "SET_PICKBOX",  "PICK",       "WINVWP_REPLAY", "POLYLINE",    "POLYGON",
    "SET_INTR",     "SET_COLOR", "SET_MARKER",    "DRAW_MARKER", "BURST",        "TEXTW",       "SETLEV1",
    "START_LAYER",  "STOP_LAYER", "HIDE_LAYER",   "SHOW_LAYER", "ABS_PUT",       "ABS_GET",     "ABS_RUN",
};
inline constexpr bool IsMandatoryEntry(int index) {
  return (index >= 1 && index <= 8) || (index >= 11 && index <= 19) || index == 22;
}

// The pick id that ends PICK's answers.
inline constexpr std::int32_t kNoPickId = -1;

}  // namespace kv::dpl
