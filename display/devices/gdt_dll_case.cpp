/*
 * Fills the entry table of a graphics driver after its module is loaded: each entry is looked up
 * by name and its pointer stored. A missing optional entry gets a local function that does
 * nothing, so callers can call it without a check; a missing mandatory one stays null and clears
 * complete. The can flags are the only trace of which optional entries were really found.
 */
#include "display/devices/gdt_dll_case.h"

#include <string>

namespace kv {
namespace {

// What stands in for an optional entry the driver lacks.
extern "C" {
std::int32_t NoStretch(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       const gdt::TImageDescriptor*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t) {
  return 0;
}
// The assignment in optional needs a substitute of exactly the entry's signature, so this one
// serves the entries without arguments or result.
void Nothing() {}
void NoIniName(const char*) {}
void NoPolygon(std::int32_t, const std::int32_t*, const std::int32_t*, std::int32_t, std::int32_t) {}
void NoClipRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void NoDriverNumber(std::int32_t) {}
// Goes with NoDriverNumber, which drops the number it is given: after SETDRIVERNUM(2) the answer
// is still -1.
std::int32_t NoSelectedDevice() { return -1; }
void NoBand(std::int32_t, std::int32_t) {}
}

}  // namespace

TGDTDLLCase::TGDTDLLCase(std::string_view fileName) { DllName = std::string(fileName); }

void TGDTDLLCase::BindEntryPoints() {
  const auto optional = [this](auto*& entry, const char* name, auto* substitute) {
    Bind(entry, name, false);
    // Noted before the substitute goes in, as afterwards the pointer is never null.
    const bool found = entry != nullptr;
    if (!found) entry = substitute;
    return found;
  };
  const auto mandatory = [this](auto*& entry, const char* name) {
    Bind(entry, name, true);
    if (!entry) complete = false;
  };
  // Must come before the first mandatory lookup, since those can only lower it.
  complete = true;
  canStretch = optional(STRETCHBITBLT, "STRETCHBITBLT", &NoStretch);
  optional(CPYMEM2SCR, "CPYMEM2SCR", &Nothing);
  optional(SETININAME, "SETININAME", &NoIniName);
  optional(DRAWTEXT, "DRAWTEXT", &Nothing);
  optional(TXTW, "TXTW", &Nothing);
  optional(SETWINDOWSFONT, "SETWINDOWSFONT", &Nothing);
  optional(GETTEXTEXTENTW, "GETTEXTEXTENTW", &Nothing);
  canPolygon = optional(POLYGN, "POLYGN", &NoPolygon);
  optional(SETDC2SCR, "SETDC2SCR", &Nothing);
  optional(SETDC2MEM, "SETDC2MEM", &Nothing);
  mandatory(ARROWCUR, "ARROWCUR");
  mandatory(BAR, "BAR");
  mandatory(BOX, "BOX");
  mandatory(CHCUR, "CHCUR");
  mandatory(DOT, "DOT");
  mandatory(GCLOSE, "GCLOSE");
  mandatory(GETBITS, "GETBITS");
  mandatory(GINIT, "GINIT");
  mandatory(LN, "LN");
  mandatory(HLN, "HLN");
  mandatory(PUTBITS, "PUTBITS");
  mandatory(PUTPIX, "PUTPIX");
  mandatory(QPALCAP, "QPALCAP");
  mandatory(QPALRGB, "QPALRGB");
  mandatory(QPGRES, "QPGRES");
  mandatory(QTXTN, "QTXTN");
  mandatory(QTXTRES, "QTXTRES");
  mandatory(REALIZEPAL, "REALIZEPAL");
  mandatory(RMARROWCUR, "RMARROWCUR");
  mandatory(RMCHCUR, "RMCHCUR");
  mandatory(SDRWMODE, "SDRWMODE");
  mandatory(SPALRGB, "SPALRGB");
  mandatory(STXT, "STXT");
  mandatory(TXT, "TXT");
  optional(SETACTRECT, "SETACTRECT", &Nothing);
  optional(RESETCLIPRECT, "RESETCLIPRECT", &Nothing);
  optional(SETCLIPRECT, "SETCLIPRECT", &Nothing);
  optional(CREATECLIPRECT, "CREATECLIPRECT", &NoClipRect);
  optional(BEGINDRAW, "BEGINDRAW", &Nothing);
  optional(ENDDRAW, "ENDDRAW", &Nothing);
  optional(SETDRIVERNUM, "SETDRIVERNUM", &NoDriverNumber);
  optional(GETDRIVERNUM, "GETDRIVERNUM", &NoSelectedDevice);
  const bool bandBegins = optional(BANDBEGIN, gdt::kBandEntryNames[0], &NoBand);
  // The lookup stands left of the && so that BANDEND is bound even when BANDBEGIN is lacking; the
  // other way round it would be skipped and stay null.
  canBand = optional(BANDEND, gdt::kBandEntryNames[1], &Nothing) && bandBegins;
}

}  // namespace kv
