#pragma once
// The entry points of a graphics-device driver module (the DEVICE1 module of vxad.cfg, VEZUR32 by
// default), as the binding and the drivers both see them: C linkage, every argument a 32-bit value
// (a 16-bit value widened by sign extension), an out value the address of a 32-bit integer the
// driver fills, addresses as pointers. Device pixels have 16-bit coordinates, y counted upward
// from the bottom of the window; colours are palette indices.
//
// Entries 11 to 34 are mandatory; a driver may lack the others, and the binding then stands in
// with a substitute that does nothing (STRETCHBITBLT answers 0, GETDRIVERNUM -1).
#include <cstdint>

namespace kv::gdt {

// A memory image that STRETCHBITBLT copies from or into (the "memory context").
struct TImageDescriptor {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bytesPerRow = 0;
  std::int32_t bitsPerPixel = 0;  // 8 (palette indices) or 32 (0x00RRGGBB)
  std::uint8_t* pixels = nullptr;
};

extern "C" {
// 1-10 optional.
using TStretchBitBlt = std::int32_t(std::int32_t toMemory, std::int32_t dstX, std::int32_t dstY, std::int32_t dstW,
                                    std::int32_t dstH, const TImageDescriptor* memoryContext, std::int32_t srcX,
                                    std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp);
using TCpyMem2Scr = void();
using TSetIniName = void(const char* path);
using TLookedUp = void();  // DRAWTEXT, TXTW, SETWINDOWSFONT, GETTEXTEXTENTW: bound, never called
using TPolygn = void(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points,
                     std::int32_t zero, std::int32_t colour);
using TSetDc = void();  // SETDC2SCR, SETDC2MEM
// 11-34 mandatory.
using TArrowCur = void(std::int32_t x, std::int32_t y, std::int32_t colour);
using TRectOp = void(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t colour);  // BAR, BOX
using TChCur = void(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t colour,
                    std::int32_t zx1, std::int32_t zy1, std::int32_t zx2, std::int32_t zy2, std::int32_t zoom);
using TDot = void(std::int32_t a, std::int32_t b, std::int32_t c);
using TNoArgs = void();  // GCLOSE, REALIZEPAL, RMARROWCUR, RMCHCUR
using TBits = void(std::int32_t x1, std::int32_t ya, std::int32_t x2, std::int32_t yb, std::uint8_t* buffer);  // GETBITS, PUTBITS
using TGinit = void(std::int32_t mode, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t* status, std::uint8_t* flag);
using TLn = void(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t colour);
using THln = void(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
using TPutPix = void(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::uint8_t* buffer);
using TQPalCap = void(std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d, std::int32_t* e);
using TQPalRgb = void(std::int32_t index, std::int32_t* red, std::int32_t* green, std::int32_t* blue);
using TQPgRes = void(std::int32_t n, std::int32_t* x1, std::int32_t* y1, std::int32_t* x2, std::int32_t* y2);
using TQTxtN = void(std::int32_t* n);
using TQTxtRes = void(std::int32_t font, std::int32_t* width, std::int32_t* height);
using TSDrwMode = void(std::int32_t mode);
using TSPalRgb = void(std::int32_t index, std::int32_t red, std::int32_t green, std::int32_t blue);
using TSTxt = void(std::int32_t font);
using TTxt = void(std::int32_t x, std::int32_t y, const char* text, std::int32_t foreground, std::int32_t background,
                  std::int32_t flag, std::int32_t byte);
// 35-42 optional.
using TCreateClipRect = void(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
using TSetDriverNum = void(std::int32_t device);
using TGetDriverNum = std::int32_t();
// Our own optional pair, beyond the 42: bands of rows drawn by several threads at once. BANDBEGIN
// makes the calling thread draw into the device selected now (select it, and let the driver find
// it, before the threads start), only into the rows lowRow..highRow; what the thread changes is
// kept for the band instead of being reported. BANDEND ends the thread's band and adds what it
// changed to the device's changed rectangle, which the next report (ENDDRAW) gives the window.
// The threads' bands must not overlap, and nothing else may draw into the device meanwhile.
using TBandBegin = void(std::int32_t lowRow, std::int32_t highRow);
using TBandEnd = void();
}

// The names in the order the binding looks them up; entries 11 to 34 (indices 10 to 33) mandatory.
inline constexpr const char* kEntryNames[42] = {
    "STRETCHBITBLT", "CPYMEM2SCR", "SETININAME", "DRAWTEXT",    "TXTW",      "SETWINDOWSFONT", "GETTEXTEXTENTW",
    "POLYGN",        "SETDC2SCR",  "SETDC2MEM",  "ARROWCUR",    "BAR",       "BOX",            "CHCUR",
    "DOT",           "GCLOSE",     "GETBITS",    "GINIT",       "LN",        "HLN",            "PUTBITS",
    "PUTPIX",        "QPALCAP",    "QPALRGB",    "QPGRES",      "QTXTN",     "QTXTRES",        "REALIZEPAL",
    "RMARROWCUR",    "RMCHCUR",    "SDRWMODE",   "SPALRGB",     "STXT",      "TXT",            "SETACTRECT",
    "RESETCLIPRECT", "SETCLIPRECT", "CREATECLIPRECT", "BEGINDRAW", "ENDDRAW", "SETDRIVERNUM",  "GETDRIVERNUM",
};
inline constexpr const char* kBandEntryNames[2] = {"BANDBEGIN", "BANDEND"};
inline constexpr int kFirstMandatory = 10;
inline constexpr int kLastMandatory = 33;

}  // namespace kv::gdt
