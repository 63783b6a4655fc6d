/*
 * Builds the list of font names and files from the font library's face listing and searches it in
 * both directions, face to file and file to face. WindowsFontValues holds the list for the
 * process; the functions ending in In do the search on a list handed to them, and the short forms
 * pass the process's list. Names are compared through FontUpper, so case does not matter; blanks
 * are ignored only in the looser second search for a face.
 */
#include "dxf/mapping/font_files.h"

#include <cstdint>

#include "drivers/veviviz/veviviz.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace font_files {

std::string FontUpper(std::string_view text) {
  TShortString s(text);
  UpperCaseOem(s);
  std::string upper = s.Str();
  // Beyond 255 characters (never a font name) the rest is taken as it stands.
  if (text.size() > upper.size()) upper.append(text.substr(upper.size()));
  return upper;
}

std::string FontWithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Cuts after the last slash of either kind; a name without one comes back unchanged.
std::string FontWithoutFolder(std::string_view file) {
  const std::size_t slash = file.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

bool SameFontText(std::string_view a, std::string_view b) { return FontUpper(a) == FontUpper(b); }

bool IsRegularStyle(std::string_view style) {
  for (std::string_view regular : {"Regular", "Book", "Normal", "Roman"}) {
    if (SameFontText(style, regular)) return true;
  }
  return style.empty();
}

// Whether every character of f stands in n in the same order.
bool FontHoldsInOrder(std::string_view n, std::string_view f) {
  // k is the next character of f still to be found, so one pass is enough: "SWSBLD" is held by
  // "SWISS721BOLD". An empty f is held by every name.
  std::size_t k = 0;
  for (char c : n) {
    if (k < f.size() && c == f[k]) ++k;
  }
  return k == f.size();
}

std::vector<TFontValue> ReadFontValues() {
  std::vector<TFontValue> values;
  // The first call only asks for the size, the second fills the buffer. If the second answers
  // another size, the list stays empty rather than being built from a partial buffer.
  const std::int32_t size = VEV_ListFontFaces(nullptr, 0);
  if (size <= 0) return values;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (VEV_ListFontFaces(bytes.data(), size) != size) return values;
  // A record is one flag character, "1" for an outline font, and three zero-ended strings: family,
  // style and file. A zero in the flag's place ends the list; a record cut short is dropped and
  // the ones before it are kept.
  for (std::size_t pos = 0; pos < bytes.size() && bytes[pos] != '\0';) {
    const bool outline = bytes[pos++] == '1';
    std::string fields[3];
    for (std::string& field : fields) {
      const std::size_t end = bytes.find('\0', pos);
      if (end == std::string::npos) return values;
      field = bytes.substr(pos, end - pos);
      pos = end + 1;
    }
    TFontValue value{platform::Utf8ToOem(FontValueName(fields[0], fields[1], outline)),
                     platform::Utf8ToOem(FontWithoutFolder(fields[2]))};
    bool known = false;
    // The first face of a name wins, even when a later one has another file.
    for (const TFontValue& v : values) known = known || SameFontText(v.name, value.name);
    if (!known) values.push_back(std::move(value));
  }
  return values;
}

}  // namespace font_files
}  // namespace

using namespace font_files;

std::string FontValueName(std::string_view family, std::string_view style, bool outline) {
  std::string name(family);
  if (!IsRegularStyle(style)) name += " " + std::string(style);
  if (outline) name += " (TrueType)";
  return name;
}

const std::vector<TFontValue>& WindowsFontValues() {
  static const std::vector<TFontValue> values = ReadFontValues();
  return values;
}

std::string FontFileForFace(std::string_view face) { return FontFileForFaceIn(WindowsFontValues(), face); }

std::string FontFileForFaceIn(const std::vector<TFontValue>& values, std::string_view face) {
  std::string result;
  // The full name is tried over the whole list first. Otherwise "Arial" could take "Arial Bold
  // (TrueType)", whose letters hold it in order, when that stands earlier.
  const std::string trueTypeName = std::string(face) + " (TrueType)";
  for (const TFontValue& value : values) {
    if (SameFontText(value.name, trueTypeName)) {
      result = FontUpper(value.data);
      break;
    }
  }
  const std::string f = FontWithoutBlanks(FontUpper(face));
  // An empty face would hold its nothing in every name and take the first font of all.
  if (result.empty() && !f.empty()) {
    for (const TFontValue& value : values) {
      const std::size_t bracket = value.name.find('(');
      const std::string_view name = value.name;
      // "DejaVu Sans Bold (TrueType)" is compared as "DEJAVUSANSBOLD". A name without a bracket,
      // or with one in its first two places, is taken whole.
      const std::string n =
          FontWithoutBlanks(FontUpper(bracket == std::string::npos || bracket < 2 ? name : name.substr(0, bracket)));
      // The list's order decides here: an earlier name that merely holds the letters goes before a
      // later equal one.
      if (n == f || FontHoldsInOrder(n, f)) {
        result = FontUpper(value.data);
        break;
      }
    }
  }
  // The folder is cut only from a file that was found; a face without a match comes back
  // upper-cased but otherwise whole.
  return result.empty() ? FontUpper(face) : FontWithoutFolder(result);
}

std::string FaceForFontFile(std::string_view fileName) { return FaceForFontFileIn(WindowsFontValues(), fileName); }

std::string FaceForFontFileIn(const std::vector<TFontValue>& values, std::string_view fileName) {
  if (fileName.empty()) fileName = "Roman";
  std::string result(fileName);
  const std::string file = FontUpper(fileName);
  for (const TFontValue& value : values) {
    const std::size_t bracket = value.name.find('(');
    // The bracket at position 3 or later (counted from 1): the name without " (...)".
    if (FontUpper(value.data) == file && bracket != std::string::npos && bracket >= 2) {
      // There is no break, so the last matching value stands. In "Arial Bold (TrueType)" the
      // bracket is at index 11, and taking 10 characters drops the blank before it as well, which
      // gives "ARIAL BOLD".
      result = FontUpper(value.name.substr(0, bracket - 1));
    }
  }
  if (result.size() >= 33) {
    static const std::pair<std::string_view, std::string_view> kShortFaces[] = {
        {"SWISS 721 BOLD CONDENSED OUTLINE BT", "Swis721 BdCnOul BT"},
        {"SWISS 721 BOLD CONDENSED ITALIC BT", "Swis721 BdCn BT"},
        {"SWISS 721 BLACK CONDENSED ITALIC BT", "Swis721 BlkCn BT"},
        {"SWISS 721 LIGHT CONDENSED ITALIC BT", "Swis721 LtCn BT"},
    };
    // The table is compared exactly, in the upper case that a found face has. A long face that is
    // not in it comes back uncut, so callers cannot count on fewer than 33 characters.
    for (const auto& [face, shortFace] : kShortFaces) {
      if (result == face) return std::string(shortFace);
    }
  }
  return result;
}

}  // namespace kv
