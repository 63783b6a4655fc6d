#pragma once
// The binding of the DXF reader module (RudUdoR.dll, librududor.so here), loaded from the
// program's module folder at the start of each import and unloaded at its end. All 27 entries are
// required: a module that does not load, or lacks one, is unloaded again and its path with
// message 119 goes to the info line (no box). The wrappers are for the assignment dialog and are
// valid only while the module is loaded; unloaded, each answers nothing or zero without a call.
#include <string_view>

#include "drivers/dxf_reader_abi.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr const char* kDxfInModuleName = "RudUdoR.dll";

// The module's entries while it is loaded; every one nil otherwise.
extern dxfin::TDxfReaderEntries DxfReader;
bool DxfReaderLoaded();

// Loads the module and binds the 27 entries; false (the path and message 119 shown) when it
// cannot be loaded or lacks an entry.
bool LoadDxfReaderDll(std::string_view fileName = kDxfInModuleName);
void FreeDxfReaderDll();

double GetDxfLtScale();
void SetDxfLtScale(double scale);
// x, y, z of the lower corner, then of the upper: the file's extents, and the extents computed anew.
void GetDxfMinimum(double extents[6]);
void GetDxfMaximum(double extents[6]);
// name carries the zero the caller appended; the module's answer is copied into text, which it
// fills as a whole 256-byte string.
void GetDxfLineTypeSegments(const TShortString& name, TShortString& text);
void GetDxfStyleFont(const TShortString& name, TShortString& text);
// The block's base point; the zero byte is appended to the name here.
void ReadDxfBlockBase(float base[3], std::string_view name);

}  // namespace kv
