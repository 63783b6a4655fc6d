#pragma once
// What the machine's own built-ins share: popping their string variables (three entries each, as
// the machine's own units pass every string), reading and writing texts and records in the macro's
// memory with the address fault reported, and the few words of program state that only macros read
// and write. Named (not file-local), as the three row files are compiled together.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"
#include "geometry/vectors.h"
#include "macro/vm/vm_machine.h"

namespace kv::core_rows {

// A string argument: upper bound, lower bound and, on top, its address.
struct TStrArg {
  std::int32_t at = 0;
  std::int16_t lower = 0, upper = 0;
};
bool PopStr(TStrArg& s);
// The room the variable was declared with, 0 to 255.
int StrRoom(const TStrArg& s);
// The text at the address, at most max characters; an address fault is reported (81).
bool ReadStr(const TStrArg& s, TShortString& text, int max = 255);
// The text written, cut to the variable's room; an address fault is reported (81).
bool WriteStr(const TStrArg& s, std::string_view text);
// A record image read or written whole; an address fault is reported (81).
bool ReadBytes(void* image, std::int32_t at, int size);
bool WriteBytes(const void* image, std::int32_t at, int size);

// Vectors, matrices and 36-point polygons in their macro images; an address fault is reported.
bool ReadVec(std::int32_t at, TVec3& v);
bool WriteVec(std::int32_t at, const TVec3& v);
bool ReadMat(std::int32_t at, TMat4& m);
bool WriteMat(std::int32_t at, const TMat4& m);
// All 36 points of the image.
bool ReadPolygon(std::int32_t at, TVec3 (&points)[36]);

// Program state that no other part of the program reads: plain values, reset with the context.
inline constexpr int kProgramWords = 255;
struct TCoreRowState {
  std::int16_t words[kProgramWords + 1] = {};  // A148, A149, A243; index 1 to 255
  std::int16_t pairFirst = 0, pairSecond = 0;   // A172, A173
  std::int16_t viewWord = 0;                    // A246
  std::uint8_t viewWordFlag = 0;                // A246
  std::uint8_t viewFlag = 0;                    // B141
  std::int16_t commandWord = 0;                 // A250
  std::int16_t fileChoice = 0;                  // A21, A254, A255
  std::int16_t fileDialogOptions = 0;           // B68
};
TCoreRowState& CoreRowState();

}  // namespace kv::core_rows

namespace kv {

// The machine's own built-ins (menus, messages, numbers, paths, layers, entity records, rubber
// bands), from the three files of this family.
void RegisterCoreScreenRows();
void RegisterCoreValueRows();
void RegisterCoreRecordRows();
inline void RegisterCoreRows() {
  RegisterCoreScreenRows();
  RegisterCoreValueRows();
  RegisterCoreRecordRows();
}

}  // namespace kv
