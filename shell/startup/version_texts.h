#pragma once
// The program's version numbers and the fixed version texts of its files, kept in one place so
// that the drawing header, the symbol files, the caption, the console, the trace and the
// information dialog all agree.
//
// The version record stands in for the version resource of the executable: it comes from the
// project version of the build (kavrel_version.h), whose optional fourth part is the build number.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

struct TVersionNumbers {
  std::uint8_t versionRead = 0;  // 1 when the record was found; the numbers are 0 otherwise
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t release = 0;
  std::uint16_t build = 0;
};

// "major.minor[.release[.build]]", each part a decimal number of 16 bits; a missing part is 0.
// Anything else (empty, a fifth part, a sign, a part beyond 65535) gives a record not read, as a
// damaged resource would.
TVersionNumbers VersionNumbersFromText(std::string_view text);
// The record of this build.
TVersionNumbers ReadVersionResource();
// The process's record, read on first use and again after ResetContext; tests change it to stand
// for a program without the record.
TVersionNumbers& VersionNumbers();

// Without the record 9; otherwise the text "%d.%d%d" of major, minor and release read as a number
// (10.3.0 gives "10.30", 10.3).
double ProgramVersionOf(const TVersionNumbers& numbers);
double GetProgramVersion();
// The whole part of GetProgramVersion in decimal: "10", "9".
TShortString GetMajorVersionText();

// A five-character version text "dd.dd" as the number of its four digits: "10.00" gives 1000.
// 0 for a text that is not of that form.
std::int16_t VersionNumberFromText(std::string_view text);

// Written into and expected in drawing-file headers.
TShortString GetDrawingVersionText();
std::int16_t GetProgramVersionNumber();
// Symbol files: the version accepted when reading and the one written into new files.
TShortString GetSymbolVersionText();
std::int16_t GetSymbolVersionNumber();
TShortString GetSymbolWriteVersionText();
std::int16_t GetSymbolWriteVersionNumber();

// The notice line shown at start and as the console's banner (string table, ANSI code page).
TShortString GetStartNotice();

}  // namespace kv
