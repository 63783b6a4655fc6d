/*
 * Turns an attribute record into a fixed 170-byte image and back. Both directions take the common
 * fields at the same offsets first, then let the kind choose what the value field holds. Encoding
 * clears the image and cuts text that is too long, while decoding refuses such text. Decoding also
 * fills a local record and hands it over only at the end, so a refused image changes nothing.
 */
#include "macro/records/attribute_image.h"

#include <algorithm>
#include <cstring>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {

// The database link lies over the same bytes as the other kinds' values: the name takes 63 to 71
// (1 + 8), the extension 72 to 75 (1 + 3), then two single bytes, and the key runs from 78 to 158
// (1 + 80).
constexpr int kDbNameAt = 63, kDbExtensionAt = 72, kDbTypeAt = 76, kArtTypeAt = 77, kArtNameAt = 78;
static_assert(kArtNameAt + 1 + kAttributeKeyMax <= kAttributeImageSize);
// The string ends where the font starts: 63 + 1 + 80 = 144. A longer string limit would make the
// two overlap in the dynamic string kind.
static_assert(kAttributeImageFontAt == kAttributeImageValueAt + 1 + kAttributeStringMax);
static_assert(kAttributeImageFontAt + 1 + 8 <= kAttributeImageSize);
static_assert(kAttributeImageNameAt + 1 + kAttributeNameMax == 31);

// Writes only the length and the characters in use, and relies on the caller having zeroed the
// rest of the field. A name of 15 characters is stored as its first 12, with length 12.
void PutText(std::uint8_t* image, int at, const TShortString& text, int max) {
  const int n = std::min<int>(text.len, max);
  image[at] = static_cast<std::uint8_t>(n);
  std::memcpy(image + at + 1, text.ch, static_cast<std::size_t>(n));
}

bool GetText(const std::uint8_t* image, int at, int max, TShortString& text) {
  // Checked before the copy, because a larger length would take in the bytes of the fields that
  // follow.
  if (image[at] > max) return false;
  text.len = image[at];
  std::memcpy(text.ch, image + at + 1, text.len);
  return true;
}

}  // namespace

void EncodeAttributeImage(const TAttributeRecord& r, TAttributeImageBytes& image) {
  // Must come before any field is written: the store bytes 6 to 9 and all room the kind does not
  // use are left to this. The parameter is a reference to an array, so sizeof gives 170 and not
  // the size of a pointer.
  std::memset(image, 0, sizeof image);
  PutI16(image, 0, r.typ);
  PutAddress(image, 2, r.addr);
  PutAddress(image, 10, r.next);
  PutAddress(image, 14, r.prev);
  PutText(image, kAttributeImageNameAt, r.name, kAttributeNameMax);
  PutU8(image, 31, r.visible);
  PutU8(image, 32, r.state);
  PutPoint(image, 33, r.positn);
  PutI16(image, 45, r.txtcolor);
  PutF32(image, 47, r.txtsize);
  PutF32(image, 51, r.txtang);
  PutF32(image, 55, r.txtslant);
  PutF32(image, 59, r.txtaspect);
  constexpr int v = kAttributeImageValueAt;
  switch (r.typ) {
    case kAttrInteger: PutI16(image, v, r.Int); break;
    case kAttrReal: PutF32(image, v, r.rl); break;
    case kAttrDistance: PutF32(image, v, r.Dis); break;
    case kAttrAngle: PutF32(image, v, r.Ang); break;
    case kAttrPoint: PutPoint(image, v, r.Pnt); break;
    case kAttrAddress: PutAddress(image, v, r.Adr); break;
    case kAttrString: PutText(image, v, r.str, kAttributeStringMax); break;
    case kAttrDynamicString:
      PutText(image, v, r.str, kAttributeStringMax);
      PutText(image, kAttributeImageFontAt, r.font, 8);
      break;
    case kAttrDatabaseLink:
      PutText(image, kDbNameAt, r.db_name, kAttributeTableMax);
      PutText(image, kDbExtensionAt, r.db_extension, kAttributeExtensionMax);
      PutU8(image, kDbTypeAt, r.db_type);
      PutU8(image, kArtTypeAt, r.art_type);
      PutText(image, kArtNameAt, r.art_name, kAttributeKeyMax);
      break;
    default: break;
  }
}

bool DecodeAttributeImage(const TAttributeImageBytes& image, TAttributeRecord& record) {
  TAttributeRecord r;
  r.typ = GetI16(image, 0);
  // Tested first, since the switch below would let an unknown kind through its default with no
  // value read.
  if (r.typ < 0 || r.typ > kMaxAttributeKind) return false;
  r.addr = GetAddress(image, 2);
  // Bytes 6 to 9 are not read, as a pointer has no meaning outside the process that made it.
  r.store = nullptr;
  r.next = GetAddress(image, 10);
  r.prev = GetAddress(image, 14);
  if (!GetText(image, kAttributeImageNameAt, kAttributeNameMax, r.name)) return false;
  r.visible = image[31];
  r.state = image[32];
  r.positn = GetPoint(image, 33);
  r.txtcolor = GetI16(image, 45);
  r.txtsize = GetF32(image, 47);
  r.txtang = GetF32(image, 51);
  r.txtslant = GetF32(image, 55);
  r.txtaspect = GetF32(image, 59);
  constexpr int v = kAttributeImageValueAt;
  switch (r.typ) {
    case kAttrInteger: r.Int = GetI16(image, v); break;
    case kAttrReal: r.rl = GetF32(image, v); break;
    case kAttrDistance: r.Dis = GetF32(image, v); break;
    case kAttrAngle: r.Ang = GetF32(image, v); break;
    case kAttrPoint: r.Pnt = GetPoint(image, v); break;
    case kAttrAddress: r.Adr = GetAddress(image, v); break;
    case kAttrString:
      if (!GetText(image, v, kAttributeStringMax, r.str)) return false;
      break;
    case kAttrDynamicString:
      if (!GetText(image, v, kAttributeStringMax, r.str) || !GetText(image, kAttributeImageFontAt, 8, r.font)) {
        return false;
      }
      break;
    case kAttrDatabaseLink:
      if (!GetText(image, kDbNameAt, kAttributeTableMax, r.db_name) ||
          !GetText(image, kDbExtensionAt, kAttributeExtensionMax, r.db_extension) ||
          !GetText(image, kArtNameAt, kAttributeKeyMax, r.art_name)) {
        return false;
      }
      r.db_type = image[kDbTypeAt];
      r.art_type = image[kArtTypeAt];
      break;
    default: break;
  }
  // Reached only when every length has passed; a font or key that is too long is noticed after
  // most of the fields have already been read.
  record = r;
  return true;
}

}  // namespace kv
