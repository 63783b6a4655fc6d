#pragma once
// The macro rows on keys of vxad.cfg, the expression calculator and the number texts of
// fixed-point encodings: decimal texts of 17 significant digits and hexadecimal digit strings.
// Both formatters are the system's own and never follow the process locale.
#include <string>

namespace kv {

// x with 17 significant digits and at least minDecimals decimals (-1: none required): "-" for a
// negative value, the integer digits, ".", the decimals down to the seventeenth digit (a value of
// 1e17 or more prints its integer digits alone; a value below 1e-6 prints none), then "0" up to
// the minimum.
std::string DecimalNumberText(double x, int minDecimals);

// Rows B80-B87, B96, B122-B124, B167 and B168.
void RegisterConfigRows();

}  // namespace kv
