// A graphics driver for the tests of the driver binding: the 24 mandatory entry points only, each
// writing its name and arguments to a log the test reads (GDTTEST_LOG) and clears (GDTTEST_CLEAR).
// Built twice: libgdttest.so, and libgdttest_nogetbits.so without GETBITS.
#include <cstdint>
#include <string>

#include "drivers/gdt_abi.h"

// Keeps a single text log in the process, which the drawing entries extend through Note and a test
// reads back as one string. The query entries also fill their out values with fixed numbers, two
// of them wider than callers keep, so a test can check how the binding narrows them. Entries draw
// nothing and hold no state besides the log, so a test clears it, makes its calls through the
// binding and then compares the text.
#define GDT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& Log() {
  static std::string log;
  return log;
}

// Appends one segment per call: Note("DOT", {1, 2, 3}) adds "DOT 1 2 3;". Pointer arguments are
// left out by the callers, since addresses would differ from run to run.
void Note(const char* name, std::initializer_list<std::int32_t> values) {
  std::string& log = Log();
  log += name;
  for (const std::int32_t v : values) log += " " + std::to_string(v);
  log += ";";
}

}  // namespace

using std::int32_t;

// The pointer leads into the live string, so a later entry or GDTTEST_CLEAR can invalidate it;
// copy the text before calling on.
GDT_EXPORT const char* GDTTEST_LOG() { return Log().c_str(); }
GDT_EXPORT void GDTTEST_CLEAR() { Log().clear(); }

GDT_EXPORT void ARROWCUR(int32_t x, int32_t y, int32_t c) { Note("ARROWCUR", {x, y, c}); }
GDT_EXPORT void BAR(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) { Note("BAR", {x1, y1, x2, y2, c}); }
GDT_EXPORT void BOX(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) { Note("BOX", {x1, y1, x2, y2, c}); }
GDT_EXPORT void CHCUR(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                      int32_t i, int32_t j) {
  Note("CHCUR", {a, b, c, d, e, f, g, h, i, j});
}
GDT_EXPORT void DOT(int32_t a, int32_t b, int32_t c) { Note("DOT", {a, b, c}); }
GDT_EXPORT void GCLOSE() { Note("GCLOSE", {}); }
#ifndef GDTTEST_WITHOUT_GETBITS
GDT_EXPORT void GETBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t* buffer) {
  Note("GETBITS", {x1, ya, x2, yb});
  // One marked byte is enough to show that the caller's buffer reached the driver.
  if (buffer) buffer[0] = 7;
}
#endif
GDT_EXPORT void GINIT(int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* status,
                      std::uint8_t* flag) {
  Note("GINIT", {mode, x1, y1, x2, y2});
  if (status) *status = 0;
  if (flag) *flag = 1;
}
GDT_EXPORT void LN(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) { Note("LN", {x1, y1, x2, y2, c}); }
GDT_EXPORT void HLN(int32_t a, int32_t b, int32_t c, int32_t d) { Note("HLN", {a, b, c, d}); }
GDT_EXPORT void PUTBITS(int32_t x1, int32_t ya, int32_t x2, int32_t yb, std::uint8_t*) {
  Note("PUTBITS", {x1, ya, x2, yb});
}
GDT_EXPORT void PUTPIX(int32_t a, int32_t b, int32_t c, int32_t d, std::uint8_t*) { Note("PUTPIX", {a, b, c, d}); }
GDT_EXPORT void QPALCAP(int32_t* a, int32_t* b, int32_t* c, int32_t* d, int32_t* e) {
  // The five addresses are written without a null check, so the caller must pass real integers for
  // all of them.
  for (int32_t* v : {a, b, c, d, e}) *v = 256;
  Note("QPALCAP", {});
}
GDT_EXPORT void QPALRGB(int32_t index, int32_t* r, int32_t* g, int32_t* b) {
  *r = index;
  *g = 0x1FF;  // more than a byte: callers keep the low byte
  *b = 2;
  Note("QPALRGB", {index});
}
GDT_EXPORT void QPGRES(int32_t n, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  *x1 = 0;
  *y1 = 0;
  *x2 = 0x10000 + 639;  // more than 16 bits: callers keep the low 16
  *y2 = 479;
  Note("QPGRES", {n});
}
GDT_EXPORT void QTXTN(int32_t* n) { *n = 1; }
GDT_EXPORT void QTXTRES(int32_t font, int32_t* w, int32_t* h) {
  *w = 8;
  *h = 16;
  Note("QTXTRES", {font});
}
GDT_EXPORT void REALIZEPAL() { Note("REALIZEPAL", {}); }
GDT_EXPORT void RMARROWCUR() { Note("RMARROWCUR", {}); }
GDT_EXPORT void RMCHCUR() { Note("RMCHCUR", {}); }
GDT_EXPORT void SDRWMODE(int32_t mode) { Note("SDRWMODE", {mode}); }
GDT_EXPORT void SPALRGB(int32_t i, int32_t r, int32_t g, int32_t b) { Note("SPALRGB", {i, r, g, b}); }
GDT_EXPORT void STXT(int32_t font) { Note("STXT", {font}); }
GDT_EXPORT void TXT(int32_t x, int32_t y, const char* text, int32_t fg, int32_t bg, int32_t flag, int32_t byte) {
  // The text gets a segment of its own and the numbers follow under an empty name, giving for
  // example "TXT abc; 10 20 7 0 1 0;".
  Log() += std::string("TXT ") + (text ? text : "") + ";";
  Note("", {x, y, fg, bg, flag, byte});
}
