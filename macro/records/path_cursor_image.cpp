/*
 * Turns a path cursor into its 48-byte macro image and back. Encoding clears the image and puts
 * each field at its fixed offset. Decoding first reads and checks the kind and the reals, and
 * writes to the cursor only once all of them have passed, so a refusal changes nothing.
 */
#include "macro/records/path_cursor_image.h"

#include <cmath>
#include <cstring>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/stored_reals.h"

namespace kv {
namespace {

// The drawing's rule for a stored real; the tiny remainders that trigonometry leaves in a computed
// point pass.
bool IsSanePathPoint(const TVec3& v) { return IsStorableReal(v.x) && IsStorableReal(v.y) && IsStorableReal(v.z); }

}  // namespace

void EncodePathCursorImage(const TPathCursor& cursor, TPathCursorImageBytes& image) {
  // Nothing below writes bytes 4 to 7, so this is what makes the store read as 0.
  std::memset(image, 0, sizeof image);
  PutAddress(image, kPathCursorAddrAt, cursor.addr);
  PutAddress(image, kPathCursorNextAt, cursor.next);
  PutAddress(image, kPathCursorPrevAt, cursor.prev);
  PutU8(image, kPathCursorKindAt, static_cast<unsigned>(cursor.kind));
  PutU8(image, kPathCursorLastAt, cursor.last ? 1 : 0);
  PutI16(image, kPathCursorTagAt, cursor.tag);
  PutF32(image, kPathCursorBulgeAt, cursor.bulge);
  PutPoint(image, kPathCursorPointAt, cursor.pnt);
  PutPoint(image, kPathCursorNextPointAt, cursor.nextPnt);
}

bool DecodePathCursorImage(const TPathCursorImageBytes& image, TPathCursor& cursor) {
  const std::uint8_t kind = GetU8(image, kPathCursorKindAt);
  const float bulge = GetF32(image, kPathCursorBulgeAt);
  const TVec3 point = GetPoint(image, kPathCursorPointAt), following = GetPoint(image, kPathCursorNextPointAt);
  // The kind is unsigned, so the upper bound alone leaves just 0 and 1.
  if (kind > kSegmentArc || !IsStorableReal(bulge) || !IsSanePathPoint(point) || !IsSanePathPoint(following)) {
    return false;
  }
  // The image names no store, so the cursor is bound to the current drawing's.
  cursor.store = &DrawingStore();
  cursor.addr = GetAddress(image, kPathCursorAddrAt);
  cursor.next = GetAddress(image, kPathCursorNextAt);
  cursor.prev = GetAddress(image, kPathCursorPrevAt);
  cursor.kind = kind;
  // Any nonzero byte counts as set; encoding the cursor again writes it as 1.
  cursor.last = GetU8(image, kPathCursorLastAt) != 0;
  cursor.tag = GetI16(image, kPathCursorTagAt);
  cursor.bulge = bulge;
  cursor.pnt = point;
  cursor.nextPnt = following;
  return true;
}

}  // namespace kv
