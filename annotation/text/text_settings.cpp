/*
 * Converts a text kind's settings to and from two packed byte blocks and keeps them in the drawing
 * as a pair of numbered blobs. Writing encodes both blocks and stores A before B; reading fetches
 * the pair and decodes it, or falls back to the defaults when the pair cannot be read. The offset
 * constants are shared by the encoder and the decoder and fix the stored format, so changing one
 * makes existing drawings unreadable. The font name is not stored in full: decoding rebuilds it
 * from a prefix byte and the face, or from the drawing's current font.
 */
#include "annotation/text/text_settings.h"

#include <algorithm>
#include <cstring>

#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/store/byte_image.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {
namespace text_settings {

// Offsets in block A.
constexpr int kWinFontAt = 0;
// Five 4-byte numbers follow the first byte unaligned: 1 + 5 * 4 = 21, where the eight single-byte
// fields begin.
constexpr int kLogFontWordsAt = 1;
constexpr int kLogFontFlagsAt = 21;
constexpr int kPrefixAt = 29;
constexpr int kBoldAt = 30;
constexpr int kItalicAt = 31;
constexpr int kBoldWidthAt = 32;
constexpr int kItalicAngleAt = 34;
constexpr int kLineDistFixAt = 38;
constexpr int kLineDistanceAt = 42;
// The last byte of the block: 46 + 1 = 47, its full size.
constexpr int kLineDistFixedAt = 46;
// Offsets in block B.
constexpr int kFaceAt = 0;
// The face takes a length byte and 32 characters, so the style starts at 33 and ends the block at
// 66.
constexpr int kStyleAt = 33;

constexpr std::string_view kDefaultFace = "Courier New";

// Clears the whole array first, so no tail of a longer face remains and the last byte is always
// the terminator. At most 31 characters are copied.
void SetFace(TLogFont& font, std::string_view face) {
  std::memset(font.faceName, 0, sizeof font.faceName);
  const std::size_t n = std::min(face.size(), sizeof font.faceName - 1);
  std::memcpy(font.faceName, face.data(), n);
}

// The length is bounded by the array, because a face filling all 32 bytes has no terminator.
std::string_view Face(const TLogFont& font) {
  return std::string_view(font.faceName, strnlen(font.faceName, sizeof font.faceName));
}

// The eight byte-sized LOGFONT fields from italic to pitch and family lie next to each other and
// are copied as one run.
std::uint8_t* Flags(TLogFont& font) { return &font.italic; }

// The top bit of the kind is ignored: 0x83 counts as 3 and takes the dimension font, 0x80 counts
// as 0 and takes the text font.
TShortString VectorFontName(int kind) {
  const int k = kind & 0x7f;
  const int at = (k >= 1 && k <= 3) ? settings_at::kDimensionTextFont : settings_at::kTextFont;
  TShortString name("S");
  AppendStringMax(name, 1 + kSettingsFontNameMax, DrawingSettings().String(at, kSettingsFontNameMax).View());
  return name;
}

}  // namespace text_settings
}  // namespace

// Takes the device's font, not the drawing's, so a dimension kind without stored settings does not
// get the dimension font.
TTextSettings DefaultTextSettings() {
  using namespace text_settings;
  TTextSettings s;
  s.FontName = "S";
  AppendStringMax(s.FontName, 1 + kSettingsFontNameMax, Dev().fontName.View());
  s.LogFont = TLogFont();
  SetFace(s.LogFont, kDefaultFace);
  // 1 is DEFAULT_CHARSET in Windows.
  s.LogFont.charSet = 1;
  return s;
}

void EncodeTextSettings(const TTextSettings& s, std::uint8_t (&blockA)[kTextSettingsBlockASize],
                        std::uint8_t (&blockB)[kTextSettingsBlockBSize]) {
  using namespace text_settings;
  TByteImage<kTextSettingsBlockASize> a;
  // The two flags at the ends of the block are stored as 255, bold and italic as 1. The stored
  // bytes are compared exactly, so keep the difference.
  a.SetByte(kWinFontAt, s.WinFont ? 255 : 0);
  const std::int32_t words[] = {s.LogFont.height, s.LogFont.width, s.LogFont.escapement, s.LogFont.orientation,
                                s.LogFont.weight};
  for (int i = 0; i < 5; ++i) a.SetLong(kLogFontWordsAt + 4 * i, words[i]);
  std::memcpy(a.bytes + kLogFontFlagsAt, &s.LogFont.italic, 8);
  // Only the kind letter is kept, 0 for an empty name. "TArial" stores 'T' here, and "Arial" comes
  // from the face in block B.
  a.SetByte(kPrefixAt, s.FontName.Empty() ? 0 : static_cast<std::uint8_t>(s.FontName.At(1)));
  a.SetByte(kBoldAt, s.Bold ? 1 : 0);
  a.SetByte(kItalicAt, s.Italic ? 1 : 0);
  a.SetShort(kBoldWidthAt, s.BoldWidth);
  a.SetReal(kItalicAngleAt, s.ItalicAngle);
  a.SetLong(kLineDistFixAt, s.LineDistFix);
  a.SetReal(kLineDistanceAt, s.LineDistance);
  a.SetByte(kLineDistFixedAt, s.LineDistFixed ? 255 : 0);
  std::memcpy(blockA, a.bytes, sizeof blockA);

  TByteImage<kTextSettingsBlockBSize> b;
  b.SetString(kFaceAt, kTextSettingsNameMax, Face(s.LogFont));
  b.SetString(kStyleAt, kTextSettingsNameMax, s.StyleName.View());
  std::memcpy(blockB, b.bytes, sizeof blockB);
}

void ReadTextSettings(int kind, TTextSettings& settings) {
  using namespace text_settings;
  TIdBlob<kTextSettingsBlockASize> first{};
  TIdBlob<kTextSettingsBlockBSize> second{};
  if (!ReadTextSettingsBlobs(kind, first, second)) {
    settings = DefaultTextSettings();
    return;
  }
  std::uint8_t a[kTextSettingsBlockASize];
  std::uint8_t b[kTextSettingsBlockBSize];
  std::memcpy(a, first.data(), sizeof a);
  std::memcpy(b, second.data(), sizeof b);
  DecodeTextSettings(kind, a, b, settings);
}

void DecodeTextSettings(int kind, const std::uint8_t (&blockA)[kTextSettingsBlockASize],
                        const std::uint8_t (&blockB)[kTextSettingsBlockBSize], TTextSettings& settings) {
  using namespace text_settings;
  TByteImage<kTextSettingsBlockASize> a;
  std::memcpy(a.bytes, blockA, sizeof blockA);
  TByteImage<kTextSettingsBlockBSize> b;
  std::memcpy(b.bytes, blockB, sizeof blockB);

  // Decoded into a fresh record and assigned at the end, so nothing of the caller's earlier values
  // survives.
  TTextSettings s;
  s.WinFont = a.Flag(kWinFontAt);
  s.LogFont.height = a.Long(kLogFontWordsAt);
  s.LogFont.width = a.Long(kLogFontWordsAt + 4);
  s.LogFont.escapement = a.Long(kLogFontWordsAt + 8);
  s.LogFont.orientation = a.Long(kLogFontWordsAt + 12);
  s.LogFont.weight = a.Long(kLogFontWordsAt + 16);
  std::memcpy(Flags(s.LogFont), a.bytes + kLogFontFlagsAt, 8);
  s.Bold = a.Flag(kBoldAt);
  s.Italic = a.Flag(kItalicAt);
  s.BoldWidth = a.Short(kBoldWidthAt);
  s.ItalicAngle = a.Real(kItalicAngleAt);
  s.LineDistFix = a.Long(kLineDistFixAt);
  s.LineDistance = a.Real(kLineDistanceAt);
  s.LineDistFixed = a.Flag(kLineDistFixedAt);
  // The face is stored with up to 32 characters; the LOGFONT keeps 31 and its terminator.
  const TShortString face = b.String(kFaceAt, kTextSettingsNameMax);
  SetFace(s.LogFont, face.View());
  s.StyleName = b.String(kStyleAt, kTextSettingsNameMax);
  if (s.WinFont) {
    // The prefix is a single byte without terminator, hence the view of length 1. The name takes
    // the uncut face, so it can hold one character more than the LOGFONT.
    s.FontName = TShortString(std::string_view(reinterpret_cast<const char*>(a.bytes + kPrefixAt), 1));
    AppendStringMax(s.FontName, 1 + kTextSettingsNameMax, face.View());
  } else {
    s.FontName = VectorFontName(kind);
  }
  settings = s;
}

bool WriteTextSettings(int kind, const TTextSettings& settings) {
  std::uint8_t a[kTextSettingsBlockASize];
  std::uint8_t b[kTextSettingsBlockBSize];
  EncodeTextSettings(settings, a, b);
  // Block B alone would pair with a stale block A: it is written only after A.
  const int number = TextSettingsBlobNumber(kind);
  // The 1 is the version the reader expects. Kind 0, for example, uses blobs 21 and 22.
  return WriteIdBlob(number, 1, a) && WriteIdBlob(number + 1, 1, b);
}

}  // namespace kv
