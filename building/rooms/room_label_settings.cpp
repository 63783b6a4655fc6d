/*
 * Converts the room label settings to and from four byte blobs of fixed layout and stores them
 * with the drawing. DecodeRoomLabelSettings and EncodeRoomLabelSettings mirror each other offset
 * by offset, so a field moved in one must move in the other. Reading falls back to default blobs
 * before decoding, and writing encodes the whole set anew. Two lookups then give the switch and
 * the text style of a label line by its number.
 */
#include "building/rooms/room_label_settings.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {
namespace room_label_settings {

// The byte at `at` is the length and the text follows it. The length is cut to the capacity, so a
// stored 200 in a font field of 8 reads 8 characters and not the fields behind it.
TShortString GetString(std::span<const std::uint8_t> blob, int at, int capacity) {
  const int n = std::min<int>(blob[static_cast<std::size_t>(at)], capacity);
  return TShortString(std::string_view(reinterpret_cast<const char*>(blob.data()) + at + 1, static_cast<std::size_t>(n)));
}

// The field's bytes after the text are zeroed, so that the same settings always give the same blob.
void PutString(std::span<std::uint8_t> blob, int at, int capacity, std::string_view text) {
  // Text beyond the capacity is cut off. The field takes capacity + 1 bytes: a font at 18 fills 18
  // to 26 and leaves byte 27 alone.
  const int n = std::min<int>(static_cast<int>(text.size()), capacity);
  std::memset(blob.data() + at, 0, static_cast<std::size_t>(capacity) + 1);
  blob[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(n);
  std::memcpy(blob.data() + at + 1, text.data(), static_cast<std::size_t>(n));
}

}  // namespace room_label_settings
}  // namespace

void DecodeRoomLabelSettings(const TIdBlobs9to18& blobs, RoomLabelSettings& s) {
  using namespace room_label_settings;
  const std::uint8_t* b9 = blobs.blob9.data();
  s.outlineDisplay = b9[0];
  s.line1 = b9[1];
  s.line2 = b9[2];
  s.line3 = b9[3];
  s.rebuild = b9[4];
  s.move = b9[5];
  s.frame = b9[6];
  s.reserved9 = b9[7];
  s.spare = GetString(blobs.blob9, 8, kLabelTemplateMax);
  // The string before it takes its length byte and 65 characters, bytes 8 to 73.
  s.method = GetI16(b9, 74);

  const std::uint8_t* b10 = blobs.blob10.data();
  s.name.height = GetF32(b10, 0);
  s.values.height = GetF32(b10, 4);
  s.areaTemplate = GetString(blobs.blob10, 8, kLabelTemplateMax);

  const std::uint8_t* b11 = blobs.blob11.data();
  s.spacingStep = GetF32(b11, 0);
  s.extraSpacing = GetF32(b11, 4);
  s.perimeterTemplate = GetString(blobs.blob11, 8, kLabelTemplateMax);

  const std::uint8_t* b18 = blobs.blob18.data();
  s.name.slant = GetF32(b18, 0);
  s.values.slant = GetF32(b18, 4);
  s.name.font = GetString(blobs.blob18, 8, kLabelFontMax);
  // Each font field ends one byte before the next field starts; these single bytes are carried
  // along so that decoding and encoding again keeps them.
  s.reserved18[0] = b18[17];
  s.values.font = GetString(blobs.blob18, 18, kLabelFontMax);
  s.reserved18[1] = b18[27];
  s.name.aspect = GetF32(b18, 28);
  s.values.aspect = GetF32(b18, 32);
  s.component.slant = GetF32(b18, 36);
  s.component.font = GetString(blobs.blob18, 40, kLabelFontMax);
  s.reserved18[2] = b18[49];
  s.component.aspect = GetF32(b18, 50);
  s.component.height = GetF32(b18, 54);
  s.name.factor = GetF32(b18, 58);
  s.values.factor = GetF32(b18, 62);
  s.component.factor = GetF32(b18, 66);
  s.line4 = b18[70];
  s.reserved18[3] = b18[71];
}

void EncodeRoomLabelSettings(const RoomLabelSettings& s, TIdBlobs9to18& blobs) {
  using namespace room_label_settings;
  // Starts from fresh blobs, so nothing the caller had in them survives.
  blobs = TIdBlobs9to18();
  std::uint8_t* b9 = blobs.blob9.data();
  b9[0] = s.outlineDisplay;
  b9[1] = s.line1;
  b9[2] = s.line2;
  b9[3] = s.line3;
  b9[4] = s.rebuild;
  b9[5] = s.move;
  b9[6] = s.frame;
  b9[7] = s.reserved9;
  PutString(blobs.blob9, 8, kLabelTemplateMax, s.spare.View());
  PutI16(b9, 74, s.method);

  std::uint8_t* b10 = blobs.blob10.data();
  PutF32(b10, 0, s.name.height);
  PutF32(b10, 4, s.values.height);
  PutString(blobs.blob10, 8, kLabelTemplateMax, s.areaTemplate.View());

  std::uint8_t* b11 = blobs.blob11.data();
  PutF32(b11, 0, s.spacingStep);
  PutF32(b11, 4, s.extraSpacing);
  PutString(blobs.blob11, 8, kLabelTemplateMax, s.perimeterTemplate.View());

  std::uint8_t* b18 = blobs.blob18.data();
  PutF32(b18, 0, s.name.slant);
  PutF32(b18, 4, s.values.slant);
  PutString(blobs.blob18, 8, kLabelFontMax, s.name.font.View());
  b18[17] = s.reserved18[0];
  PutString(blobs.blob18, 18, kLabelFontMax, s.values.font.View());
  b18[27] = s.reserved18[1];
  PutF32(b18, 28, s.name.aspect);
  PutF32(b18, 32, s.values.aspect);
  PutF32(b18, 36, s.component.slant);
  PutString(blobs.blob18, 40, kLabelFontMax, s.component.font.View());
  b18[49] = s.reserved18[2];
  PutF32(b18, 50, s.component.aspect);
  PutF32(b18, 54, s.component.height);
  PutF32(b18, 58, s.name.factor);
  PutF32(b18, 62, s.values.factor);
  PutF32(b18, 66, s.component.factor);
  b18[70] = s.line4;
  b18[71] = s.reserved18[3];
}

bool ReadRoomLabelSettings(RoomLabelSettings& settings) {
  TIdBlobs9to18 blobs;
  const bool stored = ReadIdBlobs9to18(blobs);
  // The defaults replace whatever the failed read left, so the settings are filled in both cases
  // and only the result tells them apart.
  if (!stored) DefaultIdBlobs9to18(blobs);
  DecodeRoomLabelSettings(blobs, settings);
  return stored;
}

bool WriteRoomLabelSettings(const RoomLabelSettings& settings) {
  TIdBlobs9to18 blobs;
  EncodeRoomLabelSettings(settings, blobs);
  return WriteIdBlobs9to18(blobs);
}

// Any value but 0 counts as on, not just kLabelFlagOn. A line number outside 1 to 4 is off.
bool LabelLineOn(const RoomLabelSettings& s, int line) {
  switch (line) {
    case 1: return s.line1 != 0;
    case 2: return s.line2 != 0;
    case 3: return s.line3 != 0;
    case 4: return s.line4 != 0;
    default: return false;
  }
}

// Returns a reference into s, so s must outlive its use. Any number other than 1 and 4 gets the
// style of the value lines.
const TLabelLineStyle& LabelLineStyle(const RoomLabelSettings& s, int line) {
  return line == 1 ? s.name : line == 4 ? s.component : s.values;
}

}  // namespace kv
