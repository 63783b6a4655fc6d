#pragma once
// The roof construction's parameters and their file "Sparren.ini" in the home folder: five
// sections (section names in the ANSI code page), reals written with "." and read with either
// separator, flags and the eaves detail kind as integers. A key that is missing, or whose text is
// no number, keeps the value it had.
#include <string>

#include "drivers/roof_modules_abi.h"
#include "platform/files/ini_file.h"

namespace kv {

struct TRoofTimberParameters {
  roofmod::TRoofGeneral general{};
  roofmod::TRoofDetails details{};
  roofmod::TRoofTimber timber{};
  roofmod::TRoofSizes sizes{};
  double wallDistance = 0.1;
  double topDistance = 0;
};

// The home folder's "Sparren.ini".
std::string SparrenIniPath();

void ReadRoofTimberParameters(const platform::TIniFile& ini, TRoofTimberParameters& p);
void WriteRoofTimberParameters(platform::TIniFile& ini, const TRoofTimberParameters& p);

}  // namespace kv
