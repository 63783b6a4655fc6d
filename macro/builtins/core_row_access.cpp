/*
 * Carries strings, vectors, matrices and polygons between a macro's stack and memory and the
 * program's own types. Each record goes through a byte image: readers fetch the whole image before
 * decoding, writers encode before storing. A failed memory access raises the address error at
 * once, so callers just return on false.
 */
#include "macro/builtins/core_row_access.h"

#include <algorithm>

#include "foundation/core/context.h"
#include "macro/records/vector_images.h"
#include "macro/vm/vm_memory.h"

namespace kv::core_rows {

// The address lies on top, then the lower and the upper bound.
bool PopStr(TStrArg& s) { return VmPopAddress(s.at) && VmPopInteger(s.lower) && VmPopInteger(s.upper); }

// Bounds 0 and 10 give room for 10 characters; reversed bounds give 0.
int StrRoom(const TStrArg& s) { return std::clamp(s.upper - s.lower, 0, 255); }

bool ReadStr(const TStrArg& s, TShortString& text, int max) {
  if (VmReadString(s.at, max, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool WriteStr(const TStrArg& s, std::string_view text) {
  TShortString out;
  AssignShortString(out, StrRoom(s), text);
  if (VmWriteString(s.at, out)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool ReadBytes(void* image, std::int32_t at, int size) {
  if (VmReadMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool WriteBytes(const void* image, std::int32_t at, int size) {
  if (VmWriteMemory(image, at, size)) return true;
  VmError(kVmAddressMessage);
  return false;
}

bool ReadVec(std::int32_t at, TVec3& v) {
  TVec3ImageBytes image;
  if (!ReadBytes(image, at, kVec3ImageSize)) return false;
  v = DecodeVec3Image(image);
  return true;
}

bool WriteVec(std::int32_t at, const TVec3& v) {
  TVec3ImageBytes image;
  EncodeVec3Image(v, image);
  return WriteBytes(image, at, kVec3ImageSize);
}

bool ReadMat(std::int32_t at, TMat4& m) {
  TMat4ImageBytes image;
  if (!ReadBytes(image, at, kMat4ImageSize)) return false;
  m = DecodeMat4Image(image);
  return true;
}

bool WriteMat(std::int32_t at, const TMat4& m) {
  TMat4ImageBytes image;
  EncodeMat4Image(m, image);
  return WriteBytes(image, at, kMat4ImageSize);
}

bool ReadPolygon(std::int32_t at, TVec3 (&points)[36]) {
  TPointPolygonImageBytes image;
  if (!ReadBytes(image, at, kPointPolygonImageSize)) return false;
  // False here can also mean that the points did not decode, and then no error has been raised.
  return DecodePointPolygonImage(image, kPointPolygonCapacity, points);
}

TCoreRowState& CoreRowState() { return Ctx().State<TCoreRowState>(); }

}  // namespace kv::core_rows
