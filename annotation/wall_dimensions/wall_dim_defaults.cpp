/*
 * Holds the wall dimensioning settings as one flat block of bytes and moves it between memory and
 * four stored blobs. Typed accessors read and write numbers and length-prefixed strings at byte
 * offsets, while loading and saving copy whole ranges. A read fills each missing range from its
 * defaults, so the block is complete afterwards whatever the drawing held. Those defaults use the
 * drawing's dimension text size and message texts, which must be in place before a read falls back
 * on them.
 */
#include "annotation/wall_dimensions/wall_dim_defaults.h"

#include <algorithm>
#include <cstring>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/store/stored_bytes.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

namespace at = wall_dim_at;

// The sizes are also the cut points: reading and writing add them up in this order, so blob 20
// starts at 72 + 68 + 44 = 184.
constexpr int kBlob1 = 72, kBlob2 = 68, kBlob3 = 44, kBlob20 = 20;
static_assert(kBlob1 + kBlob2 + kBlob3 + kBlob20 == kWallDimDefaultsSize);
constexpr int kRecessPrefixBytes = 8;
// A string takes one byte more than its limit, for the length. The floor suffix fills 128 to 139,
// the last bytes of blob 2, so a larger limit would make SetString clear bytes of blob 3.
constexpr int kRecessPrefixMax = 7, kFloorSuffixMax = 11, kSillPrefixMax = 8;

constexpr std::int16_t kSillPrefixText = Msg(3031);
constexpr std::int16_t kFirstRecessText = Msg(3032);  // to 3038, then the floor suffix 3039
constexpr std::int16_t kFloorSuffixText = Msg(3039);

}  // namespace

float TWallDimDefaults::Real(int at) const { return GetF32(bytes.data(), at); }
void TWallDimDefaults::SetReal(int at, float value) { PutF32(bytes.data(), at, value); }
std::int16_t TWallDimDefaults::Short(int at) const { return GetI16(bytes.data(), at); }
void TWallDimDefaults::SetShort(int at, std::int16_t value) { PutI16(bytes.data(), at, value); }

// A length byte above max is cut to max, so a stored 200 in a field of 7 still reads 7 characters
// and stays inside the field.
TShortString TWallDimDefaults::String(int at, int max) const {
  const int n = std::min<int>(bytes[static_cast<std::size_t>(at)], max);
  TShortString s;
  AssignShortString(s, max, std::string_view(reinterpret_cast<const char*>(bytes.data()) + at + 1, static_cast<std::size_t>(n)));
  return s;
}

void TWallDimDefaults::SetString(int at, int max, std::string_view text) {
  const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(max));
  // The whole field is cleared with its length byte, so no tail of a longer text is saved. The
  // text must therefore not point into this field.
  std::memset(bytes.data() + at, 0, static_cast<std::size_t>(max) + 1);
  bytes[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(n);
  std::memcpy(bytes.data() + at + 1, text.data(), n);
}

// i must be 0 to 6: prefix 3 starts at 72 + 24 = 96, and 7 would land on the floor suffix at 128.
TShortString TWallDimDefaults::RecessPrefix(int i) const {
  return String(at::kRecessPrefixes + kRecessPrefixBytes * i, kRecessPrefixMax);
}
void TWallDimDefaults::SetRecessPrefix(int i, std::string_view text) {
  SetString(at::kRecessPrefixes + kRecessPrefixBytes * i, kRecessPrefixMax, text);
}

void DefaultWallDimSettings(TWallDimDefaults& d) {
  // Stops before byte 184, so blob 20 values already loaded survive. Switches not named below stay
  // off.
  std::fill(d.bytes.begin(), d.bytes.begin() + kBlob1 + kBlob2 + kBlob3, std::uint8_t{0});
  const float size = DrawingSettings().Real(settings_at::kDimTextSize);
  d.SetReal(at::kFirstSingle, 1.0f);
  d.SetReal(at::kTextSizeCopy1, size);
  d.SetReal(at::kTextSizeCopy2, size);
  d.SetShort(at::kDirectionMode, kWallDimRowsAtAngle);
  d.SetShort(at::kSillColour, 10);
  d.SetShort(at::kRecessColour, 15);
  d.SetShort(at::kExtensionFlags, 96);
  for (int flag : {at::kSillTexts, at::kAlongWall, at::kPartsRow, at::kInnerRow, at::kOuterRow, at::kPartsNearer,
                   at::kDimension12, at::kDimension3, at::kDimensionRecesses, at::kSill3AtBottom,
                   at::kSill12AtBottom})
    d.SetFlag(flag, true);
  // Recess labels are wanted as soon as recesses are dimensioned at all.
  d.SetFlag(at::kRecessTexts, true);
  TShortString text;
  for (int i = 0; i < 7; ++i) {
    AssignMessageText(text, kRecessPrefixMax, static_cast<std::int16_t>(kFirstRecessText + i));
    d.SetRecessPrefix(i, text.View());
  }
  AssignMessageText(text, kFloorSuffixMax, kFloorSuffixText);
  d.SetString(at::kFloorSuffix, kFloorSuffixMax, text.View());
  AssignMessageText(text, kSillPrefixMax, kSillPrefixText);
  d.SetString(at::kSillPrefix, kSillPrefixMax, text.View());
  for (int distance : {at::kFirstDistance, at::kSecondDistance, at::kOuterDistance}) d.SetReal(distance, 5 * size);
}

void DefaultWallDimExtras(TWallDimDefaults& d) {
  std::fill(d.bytes.begin() + kBlob1 + kBlob2 + kBlob3, d.bytes.end(), std::uint8_t{0});
}

bool ReadWallDimDefaults(TWallDimDefaults& d) {
  TIdBlob<kBlob1> b1{};
  TIdBlob<kBlob2> b2{};
  TIdBlob<kBlob3> b3{};
  TIdBlob<kBlob20> b20{};
  const bool first = ReadIdBlobs1to3(b1, b2, b3);
  if (first) {
    std::copy(b1.begin(), b1.end(), d.bytes.begin());
    std::copy(b2.begin(), b2.end(), d.bytes.begin() + kBlob1);
    std::copy(b3.begin(), b3.end(), d.bytes.begin() + kBlob1 + kBlob2);
  } else {
    DefaultWallDimSettings(d);
  }
  const bool extras = ReadIdBlob20(b20);
  if (extras) {
    std::copy(b20.begin(), b20.end(), d.bytes.begin() + kBlob1 + kBlob2 + kBlob3);
  } else {
    DefaultWallDimExtras(d);
  }
  return first && extras;
}

bool WriteWallDimDefaults(const TWallDimDefaults& d) {
  TIdBlob<kBlob1> b1{};
  TIdBlob<kBlob2> b2{};
  TIdBlob<kBlob3> b3{};
  TIdBlob<kBlob20> b20{};
  auto from = d.bytes.begin();
  std::copy(from, from + kBlob1, b1.begin());
  std::copy(from + kBlob1, from + kBlob1 + kBlob2, b2.begin());
  std::copy(from + kBlob1 + kBlob2, from + kBlob1 + kBlob2 + kBlob3, b3.begin());
  std::copy(from + kBlob1 + kBlob2 + kBlob3, d.bytes.end(), b20.begin());
  const bool first = WriteIdBlobs1to3(b1, b2, b3);
  // WriteIdBlob20 stands first so that it runs even when the other blobs failed; the other order
  // would skip it.
  return WriteIdBlob20(b20) && first;
}

}  // namespace kv
