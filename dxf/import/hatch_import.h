#pragma once
// Hatches from the reader, represented the program's own way: the pattern mapped through the
// assignment the user confirmed and read from the hatch pattern file, then either written as hatch
// attributes onto a boundary entity, or generated as lines over the hatch's boundary paths.
#include <string>
#include <vector>

#include "database/records/entity_record.h"
#include "drivers/dxf_reader_abi.h"

namespace kv {

// One row of the hatch assignment: the file's pattern, the program's pattern and its scale.
struct TDxfHatchAssignment {
  std::string fileName;
  std::string pattern;
  float scale = 1;
};
// Filled when the assignment is confirmed, emptied after each import.
std::vector<TDxfHatchAssignment>& DxfHatchAssignments();
// The scale text of a row as a number; 1 for a text that is no positive number.
float DxfHatchScaleOf(const std::string& text);

// Stores the boundary (set up, not stored) with the hatch of the hatch record's data block at
// offset 92: hatched, with the header and one family attribute per pattern line. A pattern that
// is not assigned or cannot be read leaves the boundary unhatched. False when the boundary could
// not be stored.
bool HatchImportedBoundary(TEntityRecord& boundary, const dxfin::TDxfEntityRecord& hatch, float thickness);

// A stand-alone hatch with its boundary paths. The prepared entity gives the line type.
bool ConvertDxfHatch(const dxfin::TDxfEntityRecord& r, TEntityRecord& prepared, float lineTypeFactor,
                     std::int16_t lineType, TEntityAddress layer);

}  // namespace kv
