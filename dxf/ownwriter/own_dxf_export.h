#pragma once
// The program's own DXF writer (mode 572): HEADER, TABLES (line types, layers, "DEFPOINTS"),
// BLOCKS (dimension point blocks "*Dn" and the used symbol definitions, named by the file-name
// part of their names, CFLCTn on a clash), ENTITIES and EOF. In the ENTITIES section and the
// blocks the faces of 3D entities go as 3DFACE, polygons and slabs through the face and slab
// writers of the body writer, symbol inserts as INSERT of their block, everything else as the
// vectoriser's segments, each a LINE on the entity's layer.
//
// A target ending in ".DWG" or ".dwg" is converted by the converter module after the DXF was
// written whole. Only its answer 0 leaves a file under the ".dwg" name; otherwise the DXF is kept
// as NAME.dxf (NAME_1.dxf, ... when that is taken) and the info line says so. A ".wrl" target is
// the VRML export. The previous file of the target stays until the new one is complete.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dxf/ownwriter/dxf_writer.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr std::int16_t kOwnDxfExportMode = 572;
inline constexpr std::int16_t kOwnDxfUnitMessage = Msg(2393);
inline constexpr std::int16_t kOwnDxfBlocksPrompt = Msg(1907);
inline constexpr std::int16_t kOwnDxfBlockProgress = Msg(1908);
inline constexpr std::int16_t kOwnDxfDoneMessage = Msg(1910);
inline constexpr std::int16_t kOwnDxfLineTypeDescription = Msg(2576);
inline constexpr std::int16_t kOwnDxfLineTypeFileName = Msg(1849);
inline constexpr std::int16_t kOwnDxfLineTypeFileExtension = Msg(1847);
inline constexpr std::int16_t kConverterFileMessage = Msg(401);
inline constexpr std::int16_t kConverterNotFoundMessage = Msg(119);
// "DWG cannot be written here; the drawing was saved as DXF: " and the file.
inline constexpr std::int16_t kDwgNotWrittenMessage = Msg(1812);

// One definition of the line-type file: its name, its scale and its segments (angle, length).
struct TDxfLineTypeEntry {
  std::string name;
  double scale = 1;
  std::vector<std::pair<double, double>> segments;
};
// The file's definitions: a header line "*NAME" or ">NAME" with its scale after the name or on the
// next line, then segment lines "angle length"; other lines are passed over.
std::vector<TDxfLineTypeEntry> ParseDxfLineTypeFile(std::string_view bytes);

enum class TOwnDxfResult { written, notCreated, failed, keptAsDxf };

// Writes the open drawing; units are the pattern units of line types 3, 2 and 4 (drawing units).
TOwnDxfResult ExportDxfDwg(const std::string& fileName, std::int16_t unitSystem, double unit3, double unit2,
                           double unit4);

// The sections, each only while no error is set.
void WriteDxfHeaderSection(TDxfWriter& w);
void WriteDxfTablesSection(TDxfWriter& w);
void WriteDxfBlocksSection(TDxfWriter& w);
void WriteDxfEntitiesSection(TDxfWriter& w);
void WriteDxfEndOfFile(TDxfWriter& w);

// The block name of a symbol definition: the file-name part of its name, upper-cased, made unique
// with CFLCT__1, CFLCT__2, ... and registered. Empty (error set) when it cannot be registered.
std::string RegisterDxfBlockName(TDxfWriter& w, std::string_view definitionName);

// A free NAME.dxf (NAME_1.dxf, ...) for a ".dwg" target.
std::string DxfNameBesideDwg(std::string_view dwgTarget);

// The converter module's file name; tests swap in modules of other answers.
std::string& ConverterModuleName();

// Mode 572: act 0 exports into the file its block names with its three lengths and leaves.
bool RegisterOwnDxfExportMode();

}  // namespace kv
