#pragma once
// What one export through the writer module keeps from its start to its end: the target, the
// version, the shape-file switch, the unit divisor and the shape table of the line types met. One
// export runs at a time; the state lives in the context.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dxf_writer_abi.h"

namespace kv {

inline constexpr int kShapeTableSize = 205;  // line types 0 to 204
inline constexpr int kMaxShapeSegments = 20;

struct TShapeSegment {
  float dx = 0;
  float dy = 0;
  bool penDown = true;
};

// For 0 to 4: the line type was registered with the module; from 5 on: registered with its shape,
// whose segments only these entries hold.
struct TShapeEntry {
  bool registered = false;
  std::vector<TShapeSegment> segments;
};

struct TDxfExportState {
  std::string target;  // OEM, as the file menu gave it
  std::int16_t version = 14;
  bool shapeFiles = false;  // DXFOUT_SHX
  double divisor = 32;      // drawing units per export unit
  std::array<TShapeEntry, kShapeTableSize> shapes;
  // DXFOUT_ELEMENTE: a 3D element as separate faces (true) or as one polyface mesh.
  bool elementsAsFaces = true;
  // The dimension styles sent so far, style number i + 1 at index i, and the "*D" blocks made.
  std::vector<dxfout::TDxfOutDimStyle> dimStyles;
  std::int32_t dimensionBlocks = 0;
  // The drawing's move vector applies (not in the facility-management export).
  bool moveVector = true;
};

TDxfExportState& DxfExportState();

// The drawing's move vector (file units, as the reader gave it) and its on flag, as an import leaves them: every entity
// an export writes is moved by it while it is on. No bytes of the drawing settings are placed for
// it yet, so it lives in the context and not with the drawing.
struct TDxfMoveVector {
  double x = 0, y = 0, z = 0;
  bool on = false;
};
TDxfMoveVector& DxfMoveVector();

// Clears the shape table; entry 0 counts as registered when shape files are on or the version is
// 12, so that a complex line type of the mapping file is never registered again.
void ResetShapeTable();

}  // namespace kv
