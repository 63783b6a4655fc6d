#include "dxf/mapping/export_assignment.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "annotation/styles/font_lists.h"
#include "database/drawing/line_types.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace export_assignment {

struct TExportAssignmentState {
  TExportAssignmentModel model;
  TExportAssignmentViewMaker maker;
};
TExportAssignmentState& AssignmentState() { return Ctx().State<TExportAssignmentState>(); }

std::string AssignUpper(std::string_view text) {
  TShortString s(text);
  UpperCaseOem(s);
  return s.Str();
}

bool SameAssignText(std::string_view a, std::string_view b) { return AssignUpper(a) == AssignUpper(b); }

std::string AssignCut(std::string_view text, std::size_t max) { return std::string(text.substr(0, max)); }

std::string AssignTrimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The name without its extension: up to its last "." (the whole name when it has none).
std::string AssignWithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The program's name of a used line type: the built-in names, else the loaded type's trimmed name.
// A negative number names the same line type.
std::string AssignUsedLineTypeName(int lineType) {
  TShortString name;
  GetLineTypeName(name, std::abs(lineType));
  return AssignTrimmed(name.View());
}

const TMappingEntry* AssignFirstWithValue(const std::vector<TMappingEntry>& entries, std::string_view value) {
  for (const TMappingEntry& e : entries) {
    if (SameAssignText(e.value, value)) return &e;
  }
  return nullptr;
}

const TMappingEntry* AssignFirstWithKey(const std::vector<TMappingEntry>& entries, std::string_view key) {
  for (const TMappingEntry& e : entries) {
    if (SameAssignText(e.key, key)) return &e;
  }
  return nullptr;
}

// Colours 1 to 15 by their names, then by number; an empty name counts as "1".
std::string AssignColourName(int n) {
  std::string name = n <= 15 ? MessageText(kFirstColourName + n) : std::to_string(n);
  return name.empty() ? "1" : name;
}

void AssignSortCaseFree(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(),
                   [](const std::string& a, const std::string& b) { return AssignUpper(a) < AssignUpper(b); });
}

}  // namespace export_assignment
}  // namespace

using namespace export_assignment;

TExportAssignmentModel& ExportAssignmentModel() { return AssignmentState().model; }

TExportAssignmentViewMaker InstallExportAssignmentDialog(TExportAssignmentViewMaker maker) {
  return std::exchange(AssignmentState().maker, std::move(maker));
}

void LoadDxfMappingTables() {
  TExportAssignmentModel& model = ExportAssignmentModel();
  platform::TIniFile ini;
  LoadMappingFile(ini, MappingFileName());

  // The mapping file's complex line types, which the writer defines by their texts.
  model.programLineTypes.clear();
  model.dfgLineTypes.clear();
  model.dfgLineTypesVisible = false;
  const std::vector<TMappingEntry> segments = ReadMappingSection(ini, kLineTypeSegmentSection);
  model.dfgLineTypesVisible = !segments.empty();
  for (const TMappingEntry& e : segments) {
    model.dfgLineTypes.push_back(e.key);
    DxfAddLinetype(e.key, e.value);
  }
  model.programLineTypes = ProgramLineTypeNames();

  // Each used line type under the first DXF name the file gives it, else its own.
  model.lineTypeRows.clear();
  const std::vector<TMappingEntry> lineTypes = ReadMappingSection(ini, kLineTypeSection);
  for (TDxfLineTypeRecord& record : UsedLineTypeList()) {
    const std::string u = AssignUsedLineTypeName(record.lineType);
    const TMappingEntry* entry = AssignFirstWithValue(lineTypes, u);
    const std::string t = entry ? entry->key : u;
    model.lineTypeRows.push_back({u, t});
    record.dxfName = AssignCut(t, kDxfNameMax);
    record.kind = ExportLineTypeKind(t);
  }

  // The mapping file's fonts with their text styles, which the writer defines.
  model.dfgFonts.clear();
  model.dfgStyles.clear();
  const std::vector<TMappingEntry> styles = ReadMappingSection(ini, kFontStyleSection);
  model.dfgFontsVisible = !styles.empty();
  for (const TMappingEntry& e : styles) {
    model.dfgFonts.push_back(e.key);
    model.dfgStyles.push_back(e.value);
    DxfAddStyleFont(e.value, e.key);
  }

  // Each used font under the first DXF font the file gives it, else its own (a Windows face as its
  // font file), with that font's style or its name without extension.
  model.fontRows.clear();
  model.fontPageVisible = !UsedFontList().empty();
  const std::vector<TMappingEntry> fonts = ReadMappingSection(ini, kFontsSection);
  for (const TDxfFontRecord& record : UsedFontList()) {
    std::string u = record.programFont;
    if (record.kind == kUsedWindowsFace) u = FontFileForFace(u);
    const TMappingEntry* entry = AssignFirstWithValue(fonts, u);
    const std::string t = entry ? entry->key : u;
    const TMappingEntry* style = AssignFirstWithKey(styles, t);
    const std::string s = style ? style->value : AssignWithoutExtension(t);
    model.fontRows.push_back({AssignUpper(u), t, AssignUpper(AssignWithoutExtension(s))});
  }

  model.faces.clear();
  for (const std::string& item : ListFonts()) {
    if (item.empty()) continue;
    const char kind = item.front();
    if (kind != 'S' && kind != 'T' && kind != 'W') continue;
    model.faces.push_back({item.substr(1), kind == 'S' ? kFaceVectorFont : kind == 'T' ? kFaceTrueType : kFaceWindows});
  }
  std::stable_sort(model.faces.begin(), model.faces.end(), [](const TExportFaceItem& a, const TExportFaceItem& b) {
    return AssignUpper(a.face) < AssignUpper(b.face);
  });

  LoadDxfColourMap(kColourSection, kColourKeyPrefix);
  model.colourRows.clear();
  model.colourChoices.clear();
  const TColourMap& map = DxfColourMap();
  for (int n = 1; n <= kDxfColourCount; ++n) {
    model.colourRows.push_back({AssignColourName(n), std::to_string(map[n - 1])});
    model.colourChoices.push_back(std::to_string(n));
  }
}

bool PrepareExportAssignment(bool show, const std::vector<dxfout::TDxfOutLayer>& layers) {
  CollectUsedLineTypesAndFonts();
  LoadDxfMappingTables();
  StatusPort().ShowHourglass();

  TExportAssignmentModel& model = ExportAssignmentModel();
  auto header = [](int message) { return AssignCut(MessageText(message), kGridTextMax); };
  model.lineTypeHeaders = {header(kLineTypeProgramHeader), header(kLineTypeDxfHeader)};
  model.fontHeaders = {header(kFontProgramHeader), header(kFontDxfHeader), "DXF Stylename"};
  model.colourHeaders = {header(kColourProgramHeader), header(kColourDxfHeader)};
  model.lineTypePageVisible = true;

  model.layersOn.clear();
  model.layersOff.clear();
  for (const dxfout::TDxfOutLayer& layer : layers) {
    const std::size_t length = strnlen(layer.name, sizeof layer.name);
    std::string name(layer.name, std::min<std::size_t>(length, kGridTextMax));
    (layer.visible == 1 ? model.layersOn : model.layersOff).push_back(std::move(name));
  }
  AssignSortCaseFree(model.layersOn);
  AssignSortCaseFree(model.layersOff);

  StatusPort().RestoreCursor();
  if (!show) return true;
  const TExportAssignmentViewMaker maker = AssignmentState().maker;
  if (!maker) return true;
  std::unique_ptr<TExportAssignmentView> view = maker();
  if (!view) return true;
  return view->ShowExportAssignment(model) != kExportAssignmentCancel;
}

}  // namespace kv
