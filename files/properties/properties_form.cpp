/*
 * Holds the state behind the properties form as plain texts and rows. Load reads the drawing into
 * the fields and keeps two copies of the project edits, one to be changed and one to compare with.
 * Store writes back just the edits that differ, and Report builds its sections from the same
 * fields, so it shows edits not yet stored. Load comes first, since the other steps work on what
 * it filled in; the window position is kept apart from this, in the options.
 */
#include "files/properties/properties_form.h"

#include <cstdio>
#include <string_view>

#include "files/drawing_files.h"
#include "files/properties/drawing_properties.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {

namespace {
namespace properties_form {

constexpr std::string_view kPositionSection = "PROPERTYDLG";
constexpr int kCaptionText = 3100;
constexpr int kCaptionPathText = 1003;
constexpr int kLayerHeaderFirst = 3102;  // to 3106
constexpr int kAutosaveSlot = 27;
constexpr int kSwapSlot = 11;
// The character code of backspace, which the caller must pass for that key.
constexpr int kBackspaceKey = 8;

std::string Ansi(std::string_view utf8) { return platform::Utf8ToAnsi(utf8); }

// A number edit's text as an integer; false when it holds none.
bool ParseNumberEdit(const std::string& text, int& value) {
  // Nine digits at most, so the value stays within an int: 999999999 fits, while ten digits might
  // not.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    // A sign, a blank or a decimal point is refused too, so no negative number gets through.
    if (c < '0' || c > '9') return false;
    // For "42" the value goes from 0 to 4 and then to 4 * 10 + 2 = 42.
    value = value * 10 + (c - '0');
  }
  return true;
}

// The rows of a grid as the report's lines: the cells joined by TAB.
std::vector<std::string> GridLines(const TGridRows& rows) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // The TAB goes before each cell but the first, so a line has no trailing TAB and an empty
      // cell still keeps its column.
      if (i) line += '\t';
      line += row[i];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace properties_form
}  // namespace

using namespace properties_form;

void TPropertiesFormModel::Load() {
  TPropertyTexts texts;
  FillPropertyTexts(texts);
  drawingPath = texts.drawingPath;
  const std::string pathText = LoadResourceText(kCaptionPathText);
  char path[600];
  // The path is set into the resource text by its format. A result longer than the buffer is cut
  // to 599 characters, which affects the caption but not drawingPath.
  std::snprintf(path, sizeof path, pathText.c_str(), drawingPath.c_str());
  caption = LoadResourceText(kCaptionText) + path;

  initial.projectNumber = texts.projectNumber;
  initial.designer = texts.designer;
  initial.hourRate = std::to_string(GetHourRate());
  initial.department = std::to_string(GetDepartment());
  initial.workPhase = std::to_string(GetWorkPhase());
  initial.serviceType = std::to_string(GetServiceType());
  // Both copies start equal. Store finds the changed edits by comparing them, so a field missing
  // from either copy would be stored wrongly or not at all.
  edits = initial;

  drawingSize = texts.drawingSize;
  drawingSpace = FreeSpaceText(DrawingFileState().drawingPath.View());
  autosaveSpace = FreeSpaceText(GetPath(kAutosaveSlot));
  swapSpace = FreeSpaceText(GetPath(kSwapSlot));
  totalTime = texts.totalTime;
  sessionTime = texts.sessionTime;
  plotTime = PlotTimeText();
  hiddenLineTime = HiddenLineTimeText();
  designerTime = DesignerTimeText();

  // Load may run again on the same model, so each list is emptied before its header and rows are
  // added.
  layerRows.clear();
  std::vector<std::string> header;
  for (int id = kLayerHeaderFirst; id < kLayerHeaderFirst + 5; ++id) header.push_back(LoadResourceText(id));
  layerRows.push_back(std::move(header));
  elementTotal = 0;
  StartLayerRows();
  for (TLayerRow row; NextLayerRow(row);) {
    // The total is summed from the rows' texts, so the element column must begin with a number;
    // std::stoll throws otherwise.
    elementTotal += std::stoll(row.elements);
    layerRows.push_back({row.name, row.state, row.colour, row.elements, row.note});
  }

  folderRows.clear();
  folderRows.push_back({Ansi("Adresář - funkce"), Ansi("Adresář - cesta")});
  StartFolderRows();
  for (std::string role, path; NextFolderRow(role, path);) folderRows.push_back({role, path});

  LoadSymbols();
}

// Kept apart from Load so that a purge can renew this grid alone, without reading the project
// fields again and losing edits not yet stored.
void TPropertiesFormModel::LoadSymbols() {
  symbolRows.clear();
  symbolRows.push_back({Ansi("Číslo."), Ansi("Použitý katalog ve výkrese")});
  for (const TSymbolRow& row : SymbolRows()) symbolRows.push_back({row.number, row.name});
}

bool TPropertiesFormModel::NumberKeyPasses(int key) { return (key >= '0' && key <= '9') || key == kBackspaceKey; }

bool TPropertiesFormModel::ClearVisible(TPropertiesPage page) const {
  // The header is always the first row after loading, so a list of one row means that there are no
  // definitions.
  return page == TPropertiesPage::symbols && symbolRows.size() > 1;
}

std::string TPropertiesFormModel::ElementsText() const {
  return Ansi("Celkový počet zápisů v tomto výkrese = ") + std::to_string(elementTotal);
}

// Works in two passes: the changed numbers are all parsed first, and the setters run only when
// every one was good. A bad department therefore also keeps a changed designer from being stored.
bool TPropertiesFormModel::Store(std::string& error) {
  struct TNumberEdit {
    const std::string& text;
    const std::string& before;
    void (*set)(int);
  };
  const TNumberEdit numbers[] = {
      {edits.hourRate, initial.hourRate, SetHourRate},
      {edits.department, initial.department, SetDepartment},
      {edits.workPhase, initial.workPhase, SetWorkPhase},
      {edits.serviceType, initial.serviceType, SetServiceType},
  };
  int values[4] = {};
  for (int i = 0; i < 4; ++i) {
    // An unchanged text is not parsed, and its place in values stays 0. The setting loop below
    // must make the same comparison, or it would write that 0 to the drawing.
    if (numbers[i].text == numbers[i].before) continue;
    if (!ParseNumberEdit(numbers[i].text, values[i])) {
      error = Ansi("'") + numbers[i].text + Ansi("' není platné celé číslo.");
      return false;
    }
  }
  if (edits.projectNumber != initial.projectNumber) SetProjectNumber(edits.projectNumber);
  if (edits.designer != initial.designer) SetDesigner(edits.designer);
  for (int i = 0; i < 4; ++i) {
    if (numbers[i].text != numbers[i].before) numbers[i].set(values[i]);
  }
  // The stored texts become the new base, so a second call without further changes writes nothing.
  initial = edits;
  return true;
}

std::int32_t TPropertiesFormModel::PurgeSymbols() {
  const std::int32_t deleted = PurgeUnusedSymbols();
  // The grid is read again only when something went, because the numbers and names are otherwise
  // as before.
  if (deleted > 0) LoadSymbols();
  return deleted;
}

TReportDocument TPropertiesFormModel::Report(bool selectionOnly, TPropertiesPage page) const {
  TReportDocument document;
  document.title = caption;
  // Without selectionOnly every page is wanted and `page` has no effect.
  const auto wanted = [&](TPropertiesPage p) { return !selectionOnly || page == p; };
  if (wanted(TPropertiesPage::project)) {
    TReportSection s{Ansi("Informace o projektu"), {}, {}};
    // Adds to the section by reference, so it must not be used once the section has been moved
    // into the document.
    const auto line = [&](std::string_view label, const std::string& value) { s.lines.push_back(Ansi(label) + "\t" + value); };
    line("Číslo:      ", edits.projectNumber);
    line("Projektant: ", edits.designer);
    line("Hodinová sazba: ", edits.hourRate);
    line("Oddělení:   ", edits.department);
    line("Pracovní stupeň:", edits.workPhase);
    line("Druh výkonu:", edits.serviceType);
    s.lines.emplace_back();
    // The label brings a TAB of its own, so the size stands one tab stop further than the values
    // below it.
    line("Velikost výkresu:                          \t", drawingSize);
    line("Volné místo na disku pro výkres:        ", drawingSpace);
    line("Volné místo na disku pro záložní kopie:  ", autosaveSpace);
    line("Volné místo na disku pro dočasné soubory:", swapSpace);
    s.lines.emplace_back();
    line("Kumulovaný celkový čas:           ", totalTime);
    line("Toto sezení:        ", sessionTime);
    line("Celkový čas tisku:     ", plotTime);
    line("Čas výpočtu skrytých čar:         ", hiddenLineTime);
    line("Čas projektanta:", designerTime);
    s.lines.emplace_back();
    document.sections.push_back(std::move(s));
  }
  if (wanted(TPropertiesPage::layers))
    document.sections.push_back({Ansi("Fólie"), {60, 120, 180, 240}, GridLines(layerRows)});
  if (wanted(TPropertiesPage::folders))
    document.sections.push_back({Ansi("Složky"), {150, 200}, GridLines(folderRows)});
  if (wanted(TPropertiesPage::symbols))
    document.sections.push_back({Ansi("použitý symbol"), {150, 200}, GridLines(symbolRows)});
  return document;
}

std::string TPropertiesFormModel::ReportFileName() const {
  std::string path;
  // The ending is added to the path as it stands and nothing is taken off. The path is OEM and has
  // to become UTF-8 before the platform can resolve it; if resolving fails, the unresolved path is
  // proposed.
  const std::string oem = DrawingFileState().drawingPath.Str() + ".rtf";
  if (platform::ResolvePath(platform::OemToUtf8(oem), path) != 0) return platform::OemToUtf8(oem);
  return path;
}

bool TPropertiesFormModel::LoadPosition(int& left, int& top) {
  const auto number = [](const std::string& text, int& value) {
    try {
      std::size_t used = 0;
      value = std::stoi(text, &used);
      // The whole text must be a number: "12" is taken, but "12x" stops after two characters and
      // is refused. An empty option makes std::stoi throw, which also gives false.
      return used == text.size();
    } catch (...) {
      return false;
    }
  };
  // The left value may already be set when the top one fails, so the caller should use both only
  // on true.
  return number(ReadOptionString(kPositionSection, "Left"), left) &&
         number(ReadOptionString(kPositionSection, "Top"), top);
}

void TPropertiesFormModel::SavePosition(int left, int top) {
  WriteOptionString(kPositionSection, "Left", std::to_string(left));
  WriteOptionString(kPositionSection, "Top", std::to_string(top));
}

}  // namespace kv
