/*
 * Gives program line types their DXF names and tells the writer module about a kind the first time
 * it is met. LineTypeExportName resolves the name and hands the kind to RegisterComplexLineType,
 * which checks and marks the kind's entry in the shape table of the context and, with shape files
 * on, keeps the scaled pattern there. ShapeFileBytes turns the kept patterns into bytes, which
 * WriteShapeFile stores. The version and the shape-file switch must be set before ResetShapeTable,
 * and that must run before the first name is asked for; the shape file comes last.
 */
#include "dxf/export/line_type_export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "display/ports/symbols.h"
#include "drivers/dxf_writer_abi.h"
#include "dxf/export/export_state.h"
#include "dxf/export/writer_dll.h"
#include "dxf/export/writer_records.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "platform/text/codepages.h"

namespace kv {

TDxfExportState& DxfExportState() { return Ctx().State<TDxfExportState>(); }
TDxfMoveVector& DxfMoveVector() { return Ctx().State<TDxfMoveVector>(); }

void ResetShapeTable() {
  TDxfExportState& s = DxfExportState();
  // An entry left registered by an earlier export would keep its line type from being sent to the
  // module again.
  for (TShapeEntry& e : s.shapes) e = TShapeEntry{};
  s.shapes[0].registered = s.shapeFiles || s.version == 12;
}

namespace {
namespace line_type_export {

constexpr std::string_view kBuiltInNames[] = {"CONTINUOUS", "DOT", "DOTDASH", "DASHED1"};
// An along value above 50 stands for a gap, stored with 100 added: 120 is a gap of 20, while 40 is
// a dash of 40.
constexpr float kGapMark = 50.0f;
constexpr float kGapOffset = 100.0f;
// The largest step is scaled to 100, so rounded steps lie between -100 and 100 and fit the signed
// byte that ShapeFileBytes writes.
constexpr double kShapeUnits = 100.0;

std::string FileNamePart(std::string_view target) {
  const std::size_t slash = target.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

std::string TrimmedName(std::string_view name) {
  std::string s(name.substr(0, 8));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The shape of line type c from its pattern, with the module's scale; false when the pattern has
// no extent (every value 0), which gives no finite scale.
bool BuildShape(int c, std::vector<TShapeSegment>& segments, float& scale) {
  TFileLineType type;
  if (!LineTypePort().GetFileLineType(static_cast<std::int16_t>(c), type)) return false;
  const int count = std::clamp<int>(type.count, 0, kMaxShapeSegments);
  std::vector<TShapeSegment> raw;
  double m = 0;
  for (int i = 0; i < count; ++i) {
    TShapeSegment seg;
    seg.dx = type.along[i];
    seg.dy = type.offset[i];
    if (seg.dx > kGapMark) {
      seg.dx -= kGapOffset;
      seg.penDown = false;
    }
    // Measured after the gap offset is gone; a gap of 20 taken as 120 would shrink the whole
    // shape.
    m = std::max({m, std::fabs(double(seg.dx)), std::fabs(double(seg.dy))});
    raw.push_back(seg);
  }
  if (m <= 0 || !std::isfinite(m)) return false;
  // For a dash of 40 and a gap of 20, m is 40 and k is 2.5, so the steps become 100 and 50.
  const double k = kShapeUnits / m;
  double position = 0, largest = 0, smallest = 0;
  bool first = true;
  for (TShapeSegment seg : raw) {
    seg.dx = static_cast<float>(std::lround(seg.dx * k));
    seg.dy = static_cast<float>(std::lround(seg.dy * k));
    position += seg.dx;
    // The extremes start at the end of the first step, not at 0: running positions 100 and 150
    // give the sum 250 and the scale 1/250.
    largest = first ? position : std::max(largest, position);
    smallest = first ? position : std::min(smallest, position);
    first = false;
    segments.push_back(seg);
  }
  const double sum = largest + smallest;
  // Extremes can cancel out: steps 20 and -40 become 50 and -100, with positions 50 and -50. The
  // fixed scale avoids dividing by zero.
  scale = sum == 0 ? 0.01f : static_cast<float>(1.0 / sum);
  return true;
}

void RegisterWithoutShape(int c, std::string_view name) {
  dxfout::TDxfOutLineType record{};
  // The negative number sets a kind sent without a shape apart from one sent with its shape under
  // the positive number.
  record.number = static_cast<std::int16_t>(-c);
  SetField(record.name, sizeof record.name, TrimmedName(name));
  DxfAddComplexLinetype(record);
}

// Low byte first, whatever the machine's byte order: 10 becomes the bytes 10 and 0.
void Put16(std::string& out, int value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

}  // namespace line_type_export
}  // namespace

std::string_view BuiltInLineTypeName(int kind) {
  return kind >= 1 && kind <= 4 ? line_type_export::kBuiltInNames[kind - 1] : std::string_view{};
}

std::string LineTypeExportName(int lineType) {
  const int loaded = LineTypePort().LoadedLineTypeCount();
  // Valid numbers are the four built-in ones and the loaded ones after them: with three loaded, 7
  // is the last, and 8, 0 or a negative number becomes 1.
  if (lineType > loaded + 4 || lineType <= 0) lineType = 1;
  std::string name;
  std::int16_t kind = kDxfLineTypeContinuous;
  LookupExportLineType(lineType, name, kind);
  if (kind >= 1 && kind <= 4) name = std::string(BuiltInLineTypeName(kind));
  RegisterComplexLineType(kind, name);
  return name;
}

// Kinds 0 to 4 go out without a shape, higher ones with a shape built from their pattern. The name
// is cut to 8 characters in the record only; LineTypeExportName still returns it whole.
void RegisterComplexLineType(int kind, std::string_view name) {
  using namespace line_type_export;
  TDxfExportState& s = DxfExportState();
  const int c = kind;
  if (c < 0 || c >= kShapeTableSize) return;
  TShapeEntry& entry = s.shapes[static_cast<std::size_t>(c)];
  if (entry.registered) return;
  if (c <= 4) {
    RegisterWithoutShape(c, name);
    entry.registered = true;
    return;
  }
  // The entry stays unmarked here, as nothing was sent for it.
  if (!s.shapeFiles) return;
  std::vector<TShapeSegment> segments;
  float scale = 0;
  if (!BuildShape(c, segments, scale)) {
    // A pattern without extent has no shape to keep: registered as the built-in ones are.
    RegisterWithoutShape(c, name);
    entry.registered = true;
    return;
  }
  dxfout::TDxfOutLineType record{};
  record.number = static_cast<std::int16_t>(c);
  record.shapeScale = scale;
  SetField(record.shapeFile, sizeof record.shapeFile, ShapeFileName(s.target));
  SetField(record.name, sizeof record.name, TrimmedName(name));
  DxfAddComplexLinetype(record);
  entry.segments = std::move(segments);
  entry.registered = true;
}

std::string ShapeFileName(std::string_view target) {
  const std::string file = line_type_export::FileNamePart(target);
  // The folder is already cut off, so a dot in it cannot end the name early: "a.b/plan" gives
  // "plan.shx".
  const std::size_t dot = file.find('.');
  return dot == std::string::npos ? file + ".shx" : file.substr(0, dot + 1) + "shx";
}

std::string ShapeFilePath(std::string_view target) {
  const std::size_t slash = target.find_last_of("/\\");
  const std::string folder = slash == std::string_view::npos ? std::string() : std::string(target.substr(0, slash + 1));
  return folder + ShapeFileName(target);
}

std::string ShapeFileBytes() {
  using namespace line_type_export;
  const TDxfExportState& s = DxfExportState();
  std::vector<int> kept;
  // Entries registered without a shape have no segments and are left out. The rising order makes
  // front and back the lowest and highest number for the header.
  for (int c = 5; c < kShapeTableSize; ++c)
    if (s.shapes[static_cast<std::size_t>(c)].registered && !s.shapes[static_cast<std::size_t>(c)].segments.empty())
      kept.push_back(c);
  if (kept.empty()) return {};
  std::string out = "AutoCAD-86 shapes 1.0";
  out += "\r\n\x1A";
  Put16(out, kept.front());
  Put16(out, kept.back());
  Put16(out, static_cast<int>(kept.size()));
  for (const int c : kept) {
    Put16(out, c);
    // The size must match what the loop below writes: four bytes a segment and a zero byte at
    // either end, so two segments take 10.
    Put16(out, static_cast<int>(4 * s.shapes[static_cast<std::size_t>(c)].segments.size() + 2));
  }
  for (const int c : kept) {
    out += '\0';
    for (const TShapeSegment& seg : s.shapes[static_cast<std::size_t>(c)].segments) {
      out += char(seg.penDown ? 1 : 2);
      out += char(8);
      out += static_cast<char>(static_cast<std::int8_t>(seg.dx));
      out += static_cast<char>(static_cast<std::int8_t>(seg.dy));
    }
    out += '\0';
  }
  out += "EOF";
  return out;
}

bool WriteShapeFile() {
  const std::string bytes = ShapeFileBytes();
  if (bytes.empty()) return true;
  const std::string path = platform::OemToUtf8(ShapeFilePath(DxfExportState().target));
  const std::string partial = path + ".new~";
  bool written = false;
  if (std::FILE* f = std::fopen(partial.c_str(), "wb")) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The flush and the close stand before the && so that they run even after a short write; the
    // file is closed before it is renamed.
    written = std::fflush(f) == 0 && written;
    written = std::fclose(f) == 0 && written;
    written = written && std::rename(partial.c_str(), path.c_str()) == 0;
  }
  if (!written) {
    std::remove(partial.c_str());
    ShowInfoMessage(Msg(kShapeFileFailedMessage));
  }
  return written;
}

}  // namespace kv
