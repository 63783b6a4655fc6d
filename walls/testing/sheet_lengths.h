#pragma once
// A length as the element data sheet shows it (signed, in the drawing's unit system), for the tests
// that type into or read from a sheet.
#include <string>

#include "database/drawing/drawing_lengths.h"
#include "foundation/text/short_string.h"

namespace kv::testing {

inline std::string SheetLength(double x) {
  TShortString text;
  FormatSignedLength(text, static_cast<float>(x));
  return text.Str();
}

}  // namespace kv::testing
