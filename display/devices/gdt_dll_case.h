#pragma once
// The entry table of a graphics-device driver module: its 42 entry points bound by name (entries
// 11 to 34 mandatory; drivers/gdt_abi.h), with a do-nothing substitute for every optional entry the
// module lacks, so that callers never call nil; and three flags: complete (every mandatory entry
// found), canPolygon (POLYGN found), canStretch (STRETCHBITBLT found).
//
// A module lacking a mandatory entry is reported once per missing entry (TDllCase's box naming the
// entry) and does not load.
#include <string_view>

#include "drivers/gdt_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

class TGDTDLLCase final : public TDllCase {
 public:
  explicit TGDTDLLCase(std::string_view fileName);

  bool complete = false;
  bool canPolygon = false;
  bool canStretch = false;
  bool canBand = false;  // BANDBEGIN and BANDEND found: rows may be drawn by several threads

  gdt::TStretchBitBlt* STRETCHBITBLT = nullptr;
  gdt::TCpyMem2Scr* CPYMEM2SCR = nullptr;
  gdt::TSetIniName* SETININAME = nullptr;
  gdt::TLookedUp* DRAWTEXT = nullptr;
  gdt::TLookedUp* TXTW = nullptr;
  gdt::TLookedUp* SETWINDOWSFONT = nullptr;
  gdt::TLookedUp* GETTEXTEXTENTW = nullptr;
  gdt::TPolygn* POLYGN = nullptr;
  gdt::TSetDc* SETDC2SCR = nullptr;
  gdt::TSetDc* SETDC2MEM = nullptr;
  gdt::TArrowCur* ARROWCUR = nullptr;
  gdt::TRectOp* BAR = nullptr;
  gdt::TRectOp* BOX = nullptr;
  gdt::TChCur* CHCUR = nullptr;
  gdt::TDot* DOT = nullptr;
  gdt::TNoArgs* GCLOSE = nullptr;
  gdt::TBits* GETBITS = nullptr;
  gdt::TGinit* GINIT = nullptr;
  gdt::TLn* LN = nullptr;
  gdt::THln* HLN = nullptr;
  gdt::TBits* PUTBITS = nullptr;
  gdt::TPutPix* PUTPIX = nullptr;
  gdt::TQPalCap* QPALCAP = nullptr;
  gdt::TQPalRgb* QPALRGB = nullptr;
  gdt::TQPgRes* QPGRES = nullptr;
  gdt::TQTxtN* QTXTN = nullptr;
  gdt::TQTxtRes* QTXTRES = nullptr;
  gdt::TNoArgs* REALIZEPAL = nullptr;
  gdt::TNoArgs* RMARROWCUR = nullptr;
  gdt::TNoArgs* RMCHCUR = nullptr;
  gdt::TSDrwMode* SDRWMODE = nullptr;
  gdt::TSPalRgb* SPALRGB = nullptr;
  gdt::TSTxt* STXT = nullptr;
  gdt::TTxt* TXT = nullptr;
  gdt::TSetDc* SETACTRECT = nullptr;
  gdt::TSetDc* RESETCLIPRECT = nullptr;
  gdt::TSetDc* SETCLIPRECT = nullptr;
  gdt::TCreateClipRect* CREATECLIPRECT = nullptr;
  gdt::TSetDc* BEGINDRAW = nullptr;
  gdt::TSetDc* ENDDRAW = nullptr;
  gdt::TSetDriverNum* SETDRIVERNUM = nullptr;
  gdt::TGetDriverNum* GETDRIVERNUM = nullptr;
  gdt::TBandBegin* BANDBEGIN = nullptr;
  gdt::TBandEnd* BANDEND = nullptr;

 protected:
  void BindEntryPoints() override;
};

}  // namespace kv
