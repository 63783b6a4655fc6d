// A display-list driver for the tests of the driver binding: the 18 mandatory entry points only,
// each writing its name and arguments to a log the test reads (DPLTEST_LOG) and clears
// (DPLTEST_CLEAR). Ids come back with a bit above the low 16 set, which the system must drop.
// Built twice: libdpltest.so, and libdpltest_nopick.so without PICK.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "drivers/dpl_abi.h"

#define DPL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& Log() {
  static std::string log;
  return log;
}

void Note(const char* name, std::initializer_list<std::int32_t> values) {
  std::string& log = Log();
  log += name;
  for (const std::int32_t v : values) log += " " + std::to_string(v);
  log += ";";
}

void NoteId(const char* name, std::int32_t* id, std::int32_t answer) {
  Note(name, {*id});
  *id = answer | 0x10000;
}

}  // namespace

using std::int32_t;

DPL_EXPORT const char* DPLTEST_LOG() { return Log().c_str(); }
DPL_EXPORT void DPLTEST_CLEAR() { Log().clear(); }

DPL_EXPORT void OPEN(const std::uint8_t* folder, int32_t ems, int32_t hd) {
  Log() += "OPEN " + std::string(reinterpret_cast<const char*>(folder + 1), folder[0]);
  Note("", {ems, hd});
}
DPL_EXPORT void CLOSE() { Note("CLOSE", {}); }
DPL_EXPORT void CREATE_DL(int32_t* id) { NoteId("CREATE_DL", id, 7); }
DPL_EXPORT void CREATE_WINVWP(int32_t* id) { NoteId("CREATE_WINVWP", id, 3); }
DPL_EXPORT void SELECT(int32_t* id) { NoteId("SELECT", id, *id); }
DPL_EXPORT void CLEAR(int32_t* id) { Note("CLEAR", {*id}); }
DPL_EXPORT void SET_WINVWP(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                           int32_t i, int32_t j) {
  Note("SET_WINVWP", {a, b, c, d, e, f, g, h, i, j});
}
DPL_EXPORT void WINVWP_ACTIVE(int32_t v) { Note("WINVWP_ACTIVE", {v}); }
DPL_EXPORT void START() { Note("START", {}); }
DPL_EXPORT void STOP() { Note("STOP", {}); }
DPL_EXPORT void STATUS(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e, int32_t* f, int32_t* g) {
  Note("STATUS", {});
  for (int32_t* out : {a, b, c, d, e, f, g}) *out = 5;
}
DPL_EXPORT void SET_PICKID(int32_t id) { Note("SET_PICKID", {id}); }
DPL_EXPORT void DEL_PICKID(int32_t id) { Note("DEL_PICKID", {id}); }
DPL_EXPORT void SET_PICKBOX(int32_t a, int32_t b, int32_t c, int32_t d) { Note("SET_PICKBOX", {a, b, c, d}); }
#ifndef DPLTEST_WITHOUT_PICK
DPL_EXPORT void PICK(int32_t* id) {
  Note("PICK", {});
  *id = -1;
}
#endif
DPL_EXPORT void WINVWP_REPLAY(int32_t v) { Note("WINVWP_REPLAY", {v}); }
DPL_EXPORT void POLYLINE(int32_t count, const std::int16_t* points) {
  Note("POLYLINE", {count, points[0], points[2 * count - 1]});
}
DPL_EXPORT void SET_COLOR(int32_t colour) { Note("SET_COLOR", {colour}); }
