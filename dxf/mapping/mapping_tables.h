#pragma once
// The tables the export builds from the drawing and the mapping file: the line types and fonts the
// drawing uses (completed with their DXF names when the mapping tables are loaded) and the export
// lists rebuilt from the export dialog's grids, with the lookups the entity conversion makes in
// them. The export empties all four lists before and after each run (FreeLineTypeTable,
// FreeFontTable); they live in the context.
//
// Names are OEM; a DXF name is cut to 33 characters, a program font name to 255.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct TEntityRecord;

inline constexpr int kDxfNameMax = 33;
inline constexpr int kProgramFontMax = 255;

// Line-type kinds: a complex DXF line type of the mapping file's LTYPE_SEG, a continuous line or no
// program line type, or (2 and up) the program's own line type of that number.
inline constexpr std::int16_t kDxfLineTypeComplex = 0;
inline constexpr std::int16_t kDxfLineTypeContinuous = 1;

// Font kinds of the used list.
inline constexpr std::int16_t kUsedVectorFont = 1;
inline constexpr std::int16_t kUsedWindowsFace = 2;

struct TDxfLineTypeRecord {
  std::int16_t lineType = 0;
  std::int16_t kind = 0;
  std::string dxfName;  // at most kDxfNameMax characters
};

struct TDxfFontRecord {
  std::string dxfFont;     // at most kDxfNameMax characters
  std::string dxfStyle;    // at most kDxfNameMax characters
  std::int16_t kind = 0;
  std::string programFont;  // at most kProgramFontMax characters
};

// Which list FreeLineTypeTable and FreeFontTable empty.
inline constexpr int kUsedTable = 1;
inline constexpr int kExportTable = 2;

std::vector<TDxfLineTypeRecord>& UsedLineTypeList();
std::vector<TDxfLineTypeRecord>& ExportLineTypeList();
std::vector<TDxfFontRecord>& UsedFontList();
std::vector<TDxfFontRecord>& ExportFontList();

bool IsLineTypeUsed(std::int16_t lineType);
void AddUsedLineType(std::int16_t lineType);
void FreeLineTypeTable(int which);
// Compared without case.
bool IsFontUsed(std::string_view name);
// An empty name is ignored.
void AddUsedFont(std::string_view name, std::int16_t kind);
void FreeFontTable(int which);

// Appends every line type and font that the drawing uses: the members of every symbol definition
// an insert of the drawing uses (nested ones included), then every entity of every layer. Each
// line type and each font name (without case) once.
void CollectUsedLineTypesAndFonts();
// The step for one entity.
void CollectEntityLineTypeAndFont(const TEntityRecord& entity);

// The DXF name and kind of the first export record of the line type (a negative number names the
// same line type); "CONTINUOUS" and kind 1 when there is none.
void LookupExportLineType(int lineType, std::string& dxfName, std::int16_t& kind);
// The DXF style of the first export record whose program font equals the name without case; else
// the name itself.
void LookupExportFont(std::string_view programFont, std::string& dxfName);

// The program's line-type names: messages 135, 137, 136, 138 for 1 to 4, then the trimmed,
// upper-cased names of the loaded line types 5 onwards.
std::vector<std::string> ProgramLineTypeNames();
// The kind of a DXF line-type name: 0 for a key of the mapping file's LTYPE_SEG that the export
// dialog lists, the program line type's number for one of the program's names or of the standard
// names CONTINUOUS, DOT, DOTDASH, DASHED1 (1 to 4), else 1. Names are compared without case.
std::int16_t ExportLineTypeKind(std::string_view dxfName);

// The index of the item that best stands for a font name: the item equal to it without blanks and
// case, else the longest item whose characters all stand in the name in order (a leading "_" of an
// item is taken as matched); among items of one length the last in the list. -1 when none.
int FindBestFontMatch(std::string_view name, const std::vector<std::string>& items);

}  // namespace kv
