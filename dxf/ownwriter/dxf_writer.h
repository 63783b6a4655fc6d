#pragma once
// The program's own DXF text writer: the writer context shared with the VRML export, and its line
// writers. A group is its code right-aligned in three characters on one line and the value on the
// next, every line ended by CR LF. Reals carry 17 significant digits ("-1.2500000000000000e2").
//
// Output is collected in the context and handed to the file channel in large pieces; the first
// failing write sets the error, and every later write is skipped, so a full disk stops the export
// at once and the caller decides what is left of the file.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "database/layers/layers.h"
#include "database/records/entity_record.h"
#include "dxf/export/mesh_lists.h"
#include "foundation/files/file_channel.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kDxfKeywordCount = 78;
inline constexpr int kDxfKeywordWidth = 12;
inline constexpr std::int16_t kDxfKeywordMessage = 1799;  // 13 lines of six 12-character fields
inline constexpr int kDxfBlockNameMax = 63;

// Error codes of the context beside the file channel's status.
inline constexpr std::int16_t kDxfErrorNoMemory = 100;
inline constexpr std::int16_t kDxfErrorNameNotRegistered = 101;
inline constexpr std::int16_t kDxfErrorNameNotFound = 102;
inline constexpr std::int16_t kDxfErrorLayerRecord = 103;

// Keyword entries by role.
namespace dxfkw {
inline constexpr int kLine = 0, k3dFace = 1, kInsert = 2, kEntities = 3, kPoint = 4, kSection = 8, kHeader = 9,
                     kTables = 10, kTable = 11, kEndTab = 12, kBlocks = 13, kLayer = 15, kEndSec = 18,
                     kBlock = 19, kEndBlk = 20, kEof = 21, kLayerLineType = 22, kPolyline = 33, kVertex = 34,
                     kSeqEnd = 35, kLType = 38, kLineType1 = 39, kLineType2 = 40, kLineType3 = 41,
                     kLineType4 = 42, kStyle = 69;
}

// What the body writes into: a DXF file (3DFACE, POLYLINE, LINE, INSERT) or a VRML file (face
// blocks only).
enum class TOwnWriterTarget : std::uint8_t { dxf, vrml };

struct TDxfWriter {
  TFileChannel channel;
  std::int16_t error = 0;  // 0 no error; every write is skipped once it is set
  std::string pending;     // written, not yet handed to the channel
  std::set<std::string> blockNames;
  double divisor = 32;
  std::array<std::string, kDxfKeywordCount> keywords;
  double patternUnits[3] = {384, 384, 384};  // line types 2, 3 and 4, drawing units
  double move[3] = {0, 0, 0};                // added to coordinates of kind x, y and z
  bool dimensionsOnLayers = false;
  bool dimensionsInSymbols = false;
  bool visibleLayersOnly = false;
  TLayerRecord layer;          // the layer of the entity being written
  std::string layerName;       // its DXF name
  TOwnWriterTarget target = TOwnWriterTarget::dxf;
  TMeshLists mesh;
  std::int32_t conflictCounter = 0;  // CFLCT__n over the whole export
  bool cancelled = false;            // "Storno" of the progress form
  std::uint64_t flushed = 0;         // bytes handed to the channel

  bool Stopped() const { return error != 0 || cancelled; }
};

// The export context the callbacks and the mode reach; nil outside an export.
TDxfWriter*& CurrentDxfWriter();

// Entries from the keyword message lines, trailing blanks removed.
void LoadDxfKeywords(TDxfWriter& w);
const std::string& DxfKeyword(const TDxfWriter& w, int entry);

// The real as the writer writes it: sign, one digit, ".", 16 digits, "e", exponent; "0.0" below
// 1e-30.
std::string FormatDxfReal(double value);
// The DXF colour of a program colour: 1..15 by the table, others unchanged.
std::int16_t DxfColour(std::int16_t colour);
// A name (layer, block, style, line type) as DXF takes it: Czech letters as their base letters,
// other codes above 127 and below 32 as "_".
std::string DxfNameText(std::string_view oem);
// A group 1 text: "%" tripled, symbols as "%%d", "%%p", "%%c", Czech letters in CP1250.
std::string DxfValueText(std::string_view oem);

void WriteDxfRaw(TDxfWriter& w, std::string_view text);  // text and CR LF
void WriteDxfGroupCode(TDxfWriter& w, int code);
void WriteDxfString(TDxfWriter& w, int code, std::string_view oem);
void WriteDxfKeyword(TDxfWriter& w, int code, int entry);
void WriteDxfInteger(TDxfWriter& w, int code, std::int32_t value);
// kind 1, 2, 3 adds the x, y or z translation first; scaled divides by the divisor.
void WriteDxfReal(TDxfWriter& w, int code, bool scaled, int kind, double value);
// A point as groups code, code + 10, code + 20, scaled and translated.
void WriteDxfPoint(TDxfWriter& w, int code, const TVec3& p, bool withZ = true);
// Layer (8), line type (6), line-type scale (48) when the factor is not one 250 mm, colour (62).
void WriteDxfEntityHeader(TDxfWriter& w, const std::string& layerName, const TEntityRecord& entity);
// Hands what is pending to the channel; false once an error is set.
bool FlushDxfWriter(TDxfWriter& w);

// The DXF name of a line type number (keyword entries 39 to 42, else the loaded type's name).
std::string DxfLineTypeName(const TDxfWriter& w, std::int16_t lineType);
// The DXF name of a layer: its 8-character name field without trailing blanks, upper-cased.
std::string DxfLayerName(const TLayerRecord& layer);
std::string DxfLayerNameOf(TEntityAddress layer);

}  // namespace kv
