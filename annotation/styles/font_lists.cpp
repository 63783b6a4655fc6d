/*
 * Builds the lists of fonts a chooser offers and tests whether a face can be drawn. The Windows
 * families come from the font library and are kept after the first call; the vector fonts are read
 * from the fonts folder at each ListFonts call. ChooserFontItems joins both and passes
 * IsChooserDrawableFace along as the test for a face. Names are held in the OEM code page and
 * turned into UTF-8 for calls to the library.
 */
#include "annotation/styles/font_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "annotation/fonts/vector_fonts.h"
#include "database/drawing/drawing_state.h"
#include "display/pipeline/device_mapping.h"
#include "drivers/veviviz/veviviz.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {
namespace font_lists {

constexpr int kVectorFontExtension = 1325;  // ".chr"

void SortFontList(std::vector<std::string>& list) {
  std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareCaseFree(a, b) < 0;
  });
}

std::vector<std::string> MakeWindowsFontList() {
  std::vector<std::string> list;
  // The first call only asks for the size in bytes, the second fills the buffer. If the second
  // reports another size, the list stays empty.
  const std::int32_t size = VEV_ListFamilies(nullptr, 0);
  if (size <= 0) return list;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (VEV_ListFamilies(bytes.data(), size) != size) return list;
  // Each entry is a kind letter and a UTF-8 name ended by a zero byte; an empty entry ends the
  // list.
  for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] != '\0';) {
    const std::size_t end = bytes.find('\0', pos);
    const std::string entry = bytes.substr(pos, end - pos);
    pos = end + 1;
    // Converted before it is cut, so the 32 counts OEM characters and no UTF-8 sequence is split.
    const std::string face = platform::Utf8ToOem(entry.substr(1)).substr(0, 32);
    const std::string item = entry.substr(0, 1) + face;
    // The library names each family once; a face cut to 32 characters may still repeat one.
    const bool repeated = std::any_of(list.begin(), list.end(), [&](const std::string& known) {
      // The kind letter is part of the comparison, so the same face may appear once as T and once
      // as W.
      return platform::CompareCaseFree(known, item) == 0;
    });
    if (!repeated) list.push_back(item);
  }
  SortFontList(list);
  return list;
}

}  // namespace font_lists
}  // namespace

using namespace font_lists;

const std::vector<std::string>& ListWindowsFonts() {
  static const std::vector<std::string> list = MakeWindowsFontList();
  return list;
}

std::vector<std::string> ListFonts() {
  std::vector<std::string> fonts = ListWindowsFonts();
  std::vector<std::string> vector;
  const std::string extension = MessageText(kVectorFontExtension);
  std::vector<platform::TFolderEntry> entries;
  if (!extension.empty() &&
      platform::FindFiles(OemNameToSystem(GetPath(kFontPathSlot) + "*" + extension), 0, entries)) {
    for (const platform::TFolderEntry& entry : entries) {
      if (entry.attributes & platform::kAttrDirectory) continue;
      // A file named only ".chr" would leave an empty font name. ROMAN.chr, by contrast, gives
      // SROMAN.
      if (entry.name.size() <= extension.size()) continue;
      vector.push_back("S" + platform::Utf8ToOem(entry.name.substr(0, entry.name.size() - extension.size())));
    }
  }
  SortFontList(vector);
  fonts.insert(fonts.end(), vector.begin(), vector.end());
  // The vector fonts were added at the end, but S sorts before T and W, so they come first in the
  // result.
  SortFontList(fonts);
  return fonts;
}

bool GetWindowsFontLogFont(std::string_view faceName, TLogFont& logFont) {
  std::int32_t cellHeight = 0, averageWidth = 0;
  if (faceName.empty() ||
      VEV_GetFaceMetrics(platform::OemToUtf8(faceName).c_str(), &cellHeight, &averageWidth) == 0) {
    return false;
  }
  TLogFont font;
  font.height = cellHeight;
  font.width = averageWidth;
  font.weight = 400;
  font.charSet = 1;
  const std::size_t n = std::min<std::size_t>(faceName.size(), sizeof font.faceName - 1);
  std::memcpy(font.faceName, faceName.data(), n);
  logFont = font;
  return true;
}

std::int32_t ChooserPixelHeight(double textHeight, double pixelsPerUnit) {
  const double h = std::nearbyint(textHeight * 1.25 * pixelsPerUnit);
  // Checked before the cast, because converting a value that is not finite or does not fit an
  // integer is undefined.
  if (!std::isfinite(h) || std::fabs(h) > 1e9) return 0;
  // Keeps the low 16 bits with their sign: 25 stays 25, while 40000 becomes -25536.
  return static_cast<std::int16_t>(static_cast<std::int64_t>(h) & 0xFFFF);
}

bool IsDrawableTrueTypeFont(std::string_view faceName, std::int32_t pixelHeight) {
  if (::SetWindowsFont(0, pixelHeight, 0, 0, 400, 0, 0, 0, 1, 0, platform::OemToUtf8(faceName).c_str()) == 0) {
    return false;
  }
  // GetGlyphIndex takes no face and answers for the font set just above, so the order matters.
  // Index 0 stands for a missing glyph.
  return GetGlyphIndex('a') != 0;
}

bool IsChooserDrawableFace(std::string_view faceName) {
  const double height = DrawingSettings().Real(settings_at::kTextHeight);
  // The vertical scale may be negative; without fabs the pixel height would be negative too.
  return IsDrawableTrueTypeFont(faceName, ChooserPixelHeight(height, std::fabs(DeviceMapping().yScale)));
}

std::vector<TFontChoiceItem> ChooserFontItems() { return FillFontCombo(ListFonts(), IsChooserDrawableFace); }

}  // namespace kv
