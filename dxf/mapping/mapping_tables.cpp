#include "dxf/mapping/mapping_tables.h"

#include <cstdlib>

#include "annotation/fonts/windows_font_attributes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/records/attributes.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_walks.h"
#include "database/drawing/line_types.h"
#include "dxf/mapping/export_assignment.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace mapping_tables {

// The attribute of a text's font reference (a kind letter and the face).
constexpr int kWindowsFontNameAttribute = 6788;
// A bound of the definition list's walk, for a list whose links a damaged file turned into a ring:
// more definitions than a store has slots cannot be.
constexpr int kMaxSymbolDefinitionsWalked = 4096 * 128;

struct TMappingTablesState {
  std::vector<TDxfLineTypeRecord> usedLineTypes;
  std::vector<TDxfLineTypeRecord> exportLineTypes;
  std::vector<TDxfFontRecord> usedFonts;
  std::vector<TDxfFontRecord> exportFonts;
};
TMappingTablesState& TablesState() { return Ctx().State<TMappingTablesState>(); }

std::string TablesUpper(std::string_view text) {
  TShortString s(text);
  UpperCaseOem(s);
  return s.Str();
}

bool SameTablesName(std::string_view a, std::string_view b) { return TablesUpper(a) == TablesUpper(b); }

std::string TablesTrimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The face of a font reference (kind letter and face), when it names one.
void AddReferencedFace(const TShortString& reference) {
  if (reference.Length() < 2) return;
  const std::string_view face = reference.View().substr(1);
  if (!IsFontUsed(face)) AddUsedFont(face, kUsedWindowsFace);
}

void AddEntityFace(const TEntityRecord& entity) {
  TShortString reference;
  if (ReadWindowsFontNameAttribute(entity, reference)) AddReferencedFace(reference);
}

void AddVectorFont(const TShortString& font) {
  if (!IsFontUsed(font.View())) AddUsedFont(font.View(), kUsedVectorFont);
}

// A room keeps up to four label texts ("@RoomText" n, each a text with its vector font) and, for
// those drawn in a Windows font, the font reference under the reference attribute's name with n.
void AddRoomTextFonts(const TEntityRecord& room) {
  const std::string referenceName = MessageText(kWindowsFontNameAttribute);
  for (int n = 1; n <= 4; ++n) {
    TAttributeRecord label;
    if (!FindAttribute(room.attrHead, "@RoomText" + std::to_string(n), label)) continue;
    TAttributeRecord reference;
    if (FindAttribute(room.attrHead, referenceName + std::to_string(n), reference) && reference.str.Length() >= 2) {
      AddReferencedFace(reference.str);
    } else {
      AddVectorFont(label.font);
    }
  }
}

void CollectFilter(TEntityFilter& filter) {
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(entity, a); a = NextFilteredEntity(entity, filter)) {
    CollectEntityLineTypeAndFont(entity);
  }
}

}  // namespace mapping_tables
}  // namespace

using namespace mapping_tables;

std::vector<TDxfLineTypeRecord>& UsedLineTypeList() { return TablesState().usedLineTypes; }
std::vector<TDxfLineTypeRecord>& ExportLineTypeList() { return TablesState().exportLineTypes; }
std::vector<TDxfFontRecord>& UsedFontList() { return TablesState().usedFonts; }
std::vector<TDxfFontRecord>& ExportFontList() { return TablesState().exportFonts; }

bool IsLineTypeUsed(std::int16_t lineType) {
  for (const TDxfLineTypeRecord& r : UsedLineTypeList()) {
    if (r.lineType == lineType) return true;
  }
  return false;
}

void AddUsedLineType(std::int16_t lineType) {
  TDxfLineTypeRecord record;
  record.lineType = lineType;
  UsedLineTypeList().push_back(record);
}

void FreeLineTypeTable(int which) {
  if (which == kUsedTable) UsedLineTypeList().clear();
  if (which == kExportTable) ExportLineTypeList().clear();
}

bool IsFontUsed(std::string_view name) {
  for (const TDxfFontRecord& r : UsedFontList()) {
    if (SameTablesName(r.programFont, name)) return true;
  }
  return false;
}

void AddUsedFont(std::string_view name, std::int16_t kind) {
  if (name.empty()) return;
  TDxfFontRecord record;
  record.kind = kind;
  record.programFont = std::string(name.substr(0, kProgramFontMax));
  UsedFontList().push_back(std::move(record));
}

void FreeFontTable(int which) {
  if (which == kUsedTable) UsedFontList().clear();
  if (which == kExportTable) ExportFontList().clear();
}

void CollectEntityLineTypeAndFont(const TEntityRecord& entity) {
  if (!IsLineTypeUsed(entity.linetype)) AddUsedLineType(entity.linetype);
  switch (entity.type) {
    case TEntityType::chars:
      if (entity.WinFontNum != 0) {
        AddEntityFace(entity);
      } else {
        AddVectorFont(entity.font);
      }
      break;
    case TEntityType::disTxt:
      // The text flag of a dimension record is the second one: the dimension's text in a Windows
      // font although the dimension itself is not.
      if (entity.WinFont != 0 || entity.WinFontNum != 0) {
        AddEntityFace(entity);
      } else {
        AddVectorFont(entity.dmfont);
      }
      break;
    case TEntityType::wallDim:
      if (entity.WinFont != 0) {
        AddEntityFace(entity);
      } else {
        AddVectorFont(entity.Font);
      }
      break;
    case TEntityType::polyline:
      AddRoomTextFonts(entity);
      break;
    default:
      break;
  }
}

void CollectUsedLineTypesAndFonts() {
  // The used marks are recomputed here: they are left as the last command that needed them set
  // them, and a stale mark would bring in the line types of a symbol no insert uses any more.
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  ClearSymbolDefMarks();
  MarkUsedSymbolDefs(filter);

  TSymbolDefRecord definition;
  int walked = 0;
  for (TEntityAddress a = FirstSymbolDef(); ReadSymbolDef(definition, a); a = NextSymbolDef(definition)) {
    if (++walked > kMaxSymbolDefinitionsWalked) break;
    if (!definition.refFlag) continue;
    TEntityFilter members;
    InitEntityFilter(members);
    SetFilterChain(members, definition.first);
    CollectFilter(members);
  }

  InitEntityFilter(filter);
  SetFilterScope(filter, kFilterScopeAllLayers);
  CollectFilter(filter);
}

void LookupExportLineType(int lineType, std::string& dxfName, std::int16_t& kind) {
  const int wanted = std::abs(lineType);
  for (const TDxfLineTypeRecord& r : ExportLineTypeList()) {
    if (r.lineType == wanted) {
      dxfName = r.dxfName;
      kind = r.kind;
      return;
    }
  }
  dxfName = "CONTINUOUS";
  kind = kDxfLineTypeContinuous;
}

void LookupExportFont(std::string_view programFont, std::string& dxfName) {
  for (const TDxfFontRecord& r : ExportFontList()) {
    if (SameTablesName(r.programFont, programFont)) {
      dxfName = r.dxfStyle;
      return;
    }
  }
  dxfName = std::string(programFont);
}

std::vector<std::string> ProgramLineTypeNames() {
  std::vector<std::string> names;
  TShortString name;
  const int last = 4 + LoadedLineTypeCount();
  for (int t = 1; t <= last; ++t) {
    GetLineTypeName(name, t);
    names.push_back(t <= 4 ? name.Str() : TablesUpper(TablesTrimmed(name.View())));
  }
  return names;
}

std::int16_t ExportLineTypeKind(std::string_view dxfName) {
  for (const std::string& key : ExportAssignmentModel().dfgLineTypes) {
    if (SameTablesName(key, dxfName)) return kDxfLineTypeComplex;
  }
  static constexpr std::string_view kStandardNames[] = {"CONTINUOUS", "DOT", "DOTDASH", "DASHED1"};
  for (int i = 0; i < 4; ++i) {
    if (SameTablesName(kStandardNames[i], dxfName)) return static_cast<std::int16_t>(i + 1);
  }
  const std::vector<std::string> names = ProgramLineTypeNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameTablesName(names[i], dxfName)) return static_cast<std::int16_t>(i + 1);
  }
  return kDxfLineTypeContinuous;
}

int FindBestFontMatch(std::string_view name, const std::vector<std::string>& items) {
  auto squeeze = [](std::string_view text) {
    std::string out;
    for (char c : TablesUpper(text)) {
      if (c != ' ') out += c;
    }
    return out;
  };
  const std::string t = squeeze(name);
  int best = -1;
  std::size_t bestK = 0;
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const std::string item = squeeze(items[static_cast<std::size_t>(i)]);
    if (item == t) return i;
    if (t.empty() || item.empty()) continue;
    // k counts from 1 as the first system did: the item's character k is the next to match.
    std::string matched;
    std::size_t k = 1;
    if (t.front() != item.front()) {
      matched = "_";
      k = 2;
    }
    for (char c : t) {
      if (k <= item.size() && c == item[k - 1]) {
        matched += item[k - 1];
        ++k;
      }
    }
    if (matched == item && k > bestK) {
      best = i;
      bestK = k;
    }
  }
  return best;
}

}  // namespace kv
