#pragma once
// The line-type names of the records sent to the writer module: a program line type becomes its DXF
// name through the export line-type list and is registered with the module the first time it is met;
// with shape files on, a loaded line type's pattern is kept as a shape and all kept shapes are
// written at the end as one compiled shape file beside the target.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::int16_t kShapeFileFailedMessage = 2839;

// The built-in DXF names of kinds 1 to 4, read the same way by the import (3 "DOTDASH",
// 4 "DASHED1"), so that a drawing read back keeps its line types.
std::string_view BuiltInLineTypeName(int kind);

// The DXF name of program line type n (at most 33 characters), registered on first use.
std::string LineTypeExportName(int lineType);
// The first-time registration of kind k (never negative) under the name.
void RegisterComplexLineType(int kind, std::string_view name);

// The shape file's name as the module gets it: the target's file name up to its first "." and
// "shx" ("plan.dxf" gives "plan.shx").
std::string ShapeFileName(std::string_view target);
// The same file in the target's folder ("a.b/plan.dxf" gives "a.b/plan.shx").
std::string ShapeFilePath(std::string_view target);

// Writes the kept shapes as a compiled shape file beside the target, replacing the old one only
// once the new one is whole. Nothing kept: nothing written, true. A failure shows message 2839,
// keeps the old file and answers false.
bool WriteShapeFile();

// The bytes of the compiled shape file of the kept shapes; empty when none is kept.
std::string ShapeFileBytes();

}  // namespace kv
