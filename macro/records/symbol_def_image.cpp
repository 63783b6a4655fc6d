/*
 * Converts a symbol definition record to the 130 bytes macros see and back. Encoding clears the
 * image and then places each field; decoding fills a working copy and hands it over only when the
 * name length and the extents have passed.
 */
#include "macro/records/symbol_def_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/store/stored_bytes.h"

namespace kv {

void EncodeSymbolDefImage(const TSymbolDefRecord& r, TSymbolDefImageBytes& image) {
  std::memset(image, 0, sizeof image);
  // A longer name is cut to 63 characters, so it cannot run into the chain head at 64. The length
  // byte holds the cut length.
  const int n = std::min<int>(r.name.len, kSymbolNameMax);
  image[0] = static_cast<std::uint8_t>(n);
  std::memcpy(image + 1, r.name.ch, static_cast<std::size_t>(n));
  PutAddress(image, kSymbolDefImageChainAt, r.first);
  PutAddress(image, 68, r.last);
  PutAddress(image, 72, r.attrHead);
  PutAddress(image, 76, r.attrTail);
  PutPoint(image, 80, r.min);
  PutPoint(image, 92, r.max);
  PutAddress(image, 104, r.next);
  PutAddress(image, 108, r.prev);
  PutAddress(image, 112, r.addr);
  PutI16(image, 120, r.num);
  PutU8(image, 122, r.refFlag ? 1u : 0u);
  PutI32(image, 124, r.cnt);
  // Only the low 16 bits fit: 0x00012345 is written as 0x2345.
  PutU16(image, 128, static_cast<std::uint32_t>(r.serialno) & 0xFFFFu);
}

bool DecodeSymbolDefImage(const TSymbolDefImageBytes& image, TSymbolDefRecord& record) {
  if (image[0] > kSymbolNameMax) return false;
  // Starting from the caller's record keeps the fields the image does not carry, and an early
  // return leaves that record as it was.
  TSymbolDefRecord r = record;
  r.name = TShortString(std::string_view(reinterpret_cast<const char*>(image + 1), image[0]));
  r.first = GetAddress(image, kSymbolDefImageChainAt);
  r.last = GetAddress(image, 68);
  r.attrHead = GetAddress(image, 72);
  r.attrTail = GetAddress(image, 76);
  r.min = GetPoint(image, 80);
  r.max = GetPoint(image, 92);
  // The extents need only be finite; their size is not limited here.
  for (float v : {r.min.x, r.min.y, r.min.z, r.max.x, r.max.y, r.max.z}) {
    if (!std::isfinite(v)) return false;
  }
  r.next = GetAddress(image, 104);
  r.prev = GetAddress(image, 108);
  r.addr = GetAddress(image, 112);
  r.store = nullptr;
  r.num = GetI16(image, 120);
  // Only the lowest bit counts, so a byte of 2 reads as unset.
  r.refFlag = (image[122] & 1) != 0;
  r.cnt = GetI32(image, 124);
  // The image holds the low half of serialno only: the high half the record had stays.
  r.serialno = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.serialno) & 0xFFFF0000u) | GetU16(image, 128));
  record = r;
  return true;
}

}  // namespace kv
