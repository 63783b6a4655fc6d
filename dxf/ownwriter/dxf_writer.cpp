/*
 * Produces the text of a DXF file as pairs of lines, a group code and its value, and converts the
 * program's names, colours, line types and numbers on the way. The typed writers all end in
 * WriteDxfRaw, which gathers lines in the writer's pending buffer and passes it to the channel
 * once it is large enough. LoadDxfKeywords has to fill the keyword table before keywords or
 * built-in line-type names are written. After the last line the caller must call FlushDxfWriter,
 * or the tail stays in memory. The first channel error is kept in the writer and turns later
 * output into nothing.
 */
#include "dxf/ownwriter/dxf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "database/drawing/line_types.h"
#include "dxf/export/text_conversion.h"
#include "foundation/core/system_variables.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace dxf_writer {

// Handed to the channel in pieces of this size: one write a piece, not one a line.
constexpr std::size_t kFlushSize = 1 << 16;
// 250 mm in drawing units: a line-type factor this near writes no scale.
constexpr double kQuarterMetre = 314.96063232;

// Indexed by the program's colour: 10 gives 1 and 15 gives 2. Entry 0 only keeps the index
// aligned, as DxfColour looks up 1 to 15.
constexpr std::int16_t kColourTable[16] = {0, 7, 9, 11, 13, 12, 14, 10, 15, 8, 1, 3, 5, 4, 6, 2};

// Base letters of U+00C0 .. U+017F; "_" where there is none (the multiplication and division signs).
constexpr std::string_view kBaseLetters =
    "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuytyAaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The table is indexed by code point minus 0xC0, so one letter lost or added would shift those
// after it. U+010D, for example, is entry 77, a "c".
static_assert(kBaseLetters.size() == 0x180 - 0xC0);

// Cuts trailing blanks only; a text of nothing but blanks becomes empty.
std::string Trimmed(std::string s) {
  const std::size_t b = s.find_last_not_of(' ');
  s.erase(b == std::string::npos ? 0 : b + 1);
  return s;
}

// Changes ASCII letters only, which is enough for the callers that pass it the output of
// DxfNameText.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace dxf_writer
}  // namespace

// A plain pointer without ownership, null until someone sets it.
TDxfWriter*& CurrentDxfWriter() {
  static TDxfWriter* current = nullptr;
  return current;
}

// Each message holds six keywords in columns of fixed width, so entry 8 is field 2 of the second
// message. A message too short to reach a column leaves that keyword empty.
void LoadDxfKeywords(TDxfWriter& w) {
  using namespace dxf_writer;
  for (int line = 0; line * 6 < kDxfKeywordCount; ++line) {
    const std::string text = MessageText(kDxfKeywordMessage + line);
    for (int field = 0; field < 6 && line * 6 + field < kDxfKeywordCount; ++field) {
      const std::size_t at = static_cast<std::size_t>(field * kDxfKeywordWidth);
      w.keywords[static_cast<std::size_t>(line * 6 + field)] =
          at < text.size() ? Trimmed(text.substr(at, kDxfKeywordWidth)) : std::string();
    }
  }
}

const std::string& DxfKeyword(const TDxfWriter& w, int entry) {
  // Static, so that the reference returned for an entry out of range stays valid.
  static const std::string none;
  return entry >= 0 && entry < kDxfKeywordCount ? w.keywords[static_cast<std::size_t>(entry)] : none;
}

// 1234.5 becomes "1.2345000000000000e3". NaN, infinities and values next to zero become "0.0",
// since printf would write the first two as words.
std::string FormatDxfReal(double value) {
  if (!std::isfinite(value) || std::fabs(value) < 1e-30) return "0.0";
  // One digit, the point and 16 more: the nearest such number, as printf rounds it.
  char text[40];
  std::snprintf(text, sizeof text, "%.16e", value);
  std::string_view s(text);
  const std::size_t e = s.find('e');
  std::string out(s.substr(0, e));
  // Reading the exponent as a number drops its plus sign and leading zeros: "+03" gives 3, "-05"
  // gives -5.
  int exponent = std::atoi(text + e + 1);
  out += 'e';
  out += std::to_string(exponent);
  return out;
}

std::int16_t DxfColour(std::int16_t colour) {
  return colour >= 1 && colour <= 15 ? dxf_writer::kColourTable[colour] : colour;
}

// Gives one ASCII character for each byte, so the length stays the same and accented letters lose
// their accents.
std::string DxfNameText(std::string_view oem) {
  std::string out;
  out.reserve(oem.size());
  for (const char ch : oem) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c < 32) {
      // A character 30 would become a line end and split the group.
      out += '_';
    } else if (c < 128) {
      out += static_cast<char>(c);
    } else {
      const char32_t u = platform::OemToUnicode(c);
      out += u >= 0xC0 && u < 0x180 ? dxf_writer::kBaseLetters[u - 0xC0] : '_';
    }
  }
  return out;
}

std::string DxfValueText(std::string_view oem) {
  std::string out = ConvertTextForDxf(oem);
  // Control characters stay out of a line of their own.
  for (char& c : out)
    if (static_cast<std::uint8_t>(c) < 32) c = '_';
  return out;
}

// On failure the pending bytes are kept and the status is stored; later calls then return false
// without trying the channel again.
bool FlushDxfWriter(TDxfWriter& w) {
  if (w.error != 0) return false;
  if (w.pending.empty()) return true;
  const std::int16_t status =
      WriteChannelBytes(w.channel, static_cast<std::int32_t>(w.pending.size()), w.pending.data());
  if (status != kChannelOk) {
    w.error = status;
    return false;
  }
  w.flushed += w.pending.size();
  w.pending.clear();
  return true;
}

// The size is checked after the append, so a piece can exceed the limit by part of a line but no
// line is split between pieces.
void WriteDxfRaw(TDxfWriter& w, std::string_view text) {
  if (w.error != 0) return;
  w.pending.append(text);
  w.pending.append("\r\n");
  if (w.pending.size() >= dxf_writer::kFlushSize) FlushDxfWriter(w);
}

void WriteDxfGroupCode(TDxfWriter& w, int code) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d", code);
  WriteDxfRaw(w, text);
}

void WriteDxfString(TDxfWriter& w, int code, std::string_view oem) {
  WriteDxfGroupCode(w, code);
  // Only group 1 goes through the text conversion; strings of other groups are reduced to ASCII
  // like names.
  WriteDxfRaw(w, code == 1 ? DxfValueText(oem) : DxfNameText(oem));
}

void WriteDxfKeyword(TDxfWriter& w, int code, int entry) {
  WriteDxfGroupCode(w, code);
  WriteDxfRaw(w, DxfKeyword(w, entry));
}

void WriteDxfInteger(TDxfWriter& w, int code, std::int32_t value) {
  WriteDxfGroupCode(w, code);
  WriteDxfRaw(w, std::to_string(value));
}

void WriteDxfReal(TDxfWriter& w, int code, bool scaled, int kind, double value) {
  // The shift comes before the division, so it is in drawing units: 100 with a shift of 20 and a
  // divisor of 4 gives 30. Kind 0 is not shifted.
  if (kind >= 1 && kind <= 3) value += w.move[kind - 1];
  if (scaled && w.divisor != 0) value /= w.divisor;
  WriteDxfGroupCode(w, code);
  WriteDxfRaw(w, FormatDxfReal(value));
}

// DXF numbers the coordinates of a point ten apart: code 10 is followed by 20 and 30.
void WriteDxfPoint(TDxfWriter& w, int code, const TVec3& p, bool withZ) {
  WriteDxfReal(w, code, true, 1, p.x);
  WriteDxfReal(w, code + 10, true, 2, p.y);
  if (withZ) WriteDxfReal(w, code + 20, true, 3, p.z);
}

void WriteDxfEntityHeader(TDxfWriter& w, const std::string& layerName, const TEntityRecord& entity) {
  WriteDxfString(w, 8, layerName);
  WriteDxfString(w, 6, DxfLineTypeName(w, entity.linetype));
  const double ratio = entity.factor / dxf_writer::kQuarterMetre;
  // Half the reference factor writes 0.5; a ratio within one percent of 1 is left out, as 1 is the
  // DXF default.
  if (ratio < 0.99 || ratio > 1.01) WriteDxfReal(w, 48, false, 0, ratio);
  WriteDxfInteger(w, 62, DxfColour(entity.color));
}

std::string DxfLineTypeName(const TDxfWriter& w, std::int16_t lineType) {
  using namespace dxf_writer;
  if (lineType >= 2 && lineType <= 4) return DxfKeyword(w, dxfkw::kLineType2 + lineType - 2);
  // Numbers below 2 and those past the loaded types share the first keyword, so an entity with an
  // unknown line type still gets a name.
  if (lineType <= 1 || lineType > 4 + LoadedLineTypeCount()) return DxfKeyword(w, dxfkw::kLineType1);
  TShortString name;
  GetLineTypeName(name, lineType);
  std::string text = name.Str();
  // The name ends at its first blank: "DASH DOT" gives DASH. One that starts with a blank becomes
  // empty and falls back to the first keyword.
  text = text.substr(0, text.find(' '));
  text = Upper(DxfNameText(text));
  return text.empty() ? DxfKeyword(w, dxfkw::kLineType1) : text;
}

std::string DxfLayerName(const TLayerRecord& layer) {
  // Copied by the size of the field, as a name that fills it may have no terminating zero; the cut
  // at the first zero follows.
  std::string name(layer.name, sizeof layer.name);
  name = dxf_writer::Trimmed(name.substr(0, name.find('\0')));
  return dxf_writer::Upper(DxfNameText(name));
}

// Layer "0" exists in every DXF drawing, so it stands in for a nil address, a failed read and a
// blank name.
std::string DxfLayerNameOf(TEntityAddress address) {
  TLayerRecord layer;
  if (IsNilAddress(address) || !ReadLayer(address, layer)) return "0";
  std::string name = DxfLayerName(layer);
  return name.empty() ? "0" : name;
}

}  // namespace kv
