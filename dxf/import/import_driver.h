#pragma once
// One DXF import from the file name to the finished drawing: the reader module loaded, the unit
// factor and the move vector handed to it, the assignment model filled and confirmed, the layers
// made, paper space and model space converted entity by entity with progress and break, the view
// zoomed onto the result, and everything the module lent released again. The caller brackets the
// import in one undo step (StartDxfImport).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::string_view kDxfActLayerValue = "DXFIN_ACT_LAYER";
inline constexpr std::string_view kDxfOriginalPositionValue = "DXFIN_Original_Position";

// What the assignment dialog shows and the user changes: the file's layers to import and to leave
// out, and the line types, fonts and hatch patterns chosen for the file's names.
struct TImportAssignmentModel {
  struct TRow {
    std::string fileName;
    std::string programName;
    std::string scale;  // hatch rows only
  };
  std::vector<std::string> layersOn, layersOff;
  std::vector<TRow> lineTypes, fonts, hatches;
  std::string unitText;  // the unit field, when SetDxfUnitFactor replaced the value read
  // The choices the grids offer: the program's line types, the fonts (kind letter and name) and
  // the hatch patterns of the pattern file.
  std::vector<std::string> lineTypeChoices, fontChoices, hatchChoices;
  // Hidden when the file has no hatch patterns.
  bool hatchPage = false;
  // The program colour of each file colour 1..255.
  std::vector<std::int16_t> colours;
};

class TImportAssignmentView {
 public:
  virtual ~TImportAssignmentView() = default;
  // False when the user cancelled.
  virtual bool Show(TImportAssignmentModel& model) = 0;
};
using TImportAssignmentViewMaker = std::function<std::unique_ptr<TImportAssignmentView>()>;
// The dialog's maker; the one it replaced. Without one the model is accepted as filled.
TImportAssignmentViewMaker InstallImportAssignmentDialog(TImportAssignmentViewMaker maker);

// The lists the confirmed dialog leaves for the converters, released after each import.
struct TDxfImportLists {
  std::vector<std::pair<std::string, std::int16_t>> lineTypes;  // file name, program line type
  std::vector<std::pair<std::string, std::string>> fonts;       // file font, program font
  std::vector<TImportAssignmentModel::TRow> hatches;            // file pattern, program pattern, scale
  std::vector<std::string> excludedLayers;
};
TDxfImportLists& DxfImportLists();
void FreeDxfImportLists();

// The grids and lists from the loaded module, the mapping file in use and the program's tables.
void FillDxfAssignmentGrids(TImportAssignmentModel& model);
// Fills the model from the loaded module and shows it; on confirmation builds the lists. False
// when the user cancelled.
bool ShowDxfAssignmentDialog();
// The OK step: the lists from the model, the file's line-type scale and the unit factor handed back.
void AcceptDxfAssignment(const TImportAssignmentModel& model);

void ImportDxfDwg(std::string_view fileName);
// True when the last import brought no entity but made or rewrote layers: its caller takes the
// step back, so that no empty layer of it stays.
bool DxfImportBroughtNothing();
// Tells the outcome of the import that read its entities (ReportDxfImport), once: the caller does
// so after closing (or taking back) the step, whose own messages would cover it.
void ReportDxfImportOutcome();

// What the import tells the user of its outcome (a file refused, where a file cut short stopped,
// the layers the drawing had no room for, nothing usable found) goes to the info line, and to the
// sink when one is installed (a run nobody watches writes it to standard error). Texts are OEM.
using TDxfImportReportSink = std::function<void(std::string_view oem)>;
TDxfImportReportSink InstallDxfImportReportSink(TDxfImportReportSink sink);
void ReportDxfImport(std::string_view oem);

// 0, or -1 when no layer could be used. A layer refused at the drawing's limit counts as skipped:
// its entities go to the current layer. When the file has more layers to make than the drawing has
// room for, or was cut short, each is made at its first entity, so that no empty layer takes the
// room or stays behind.
int ImportDxfLayers();
bool IsDxfLayerIncluded(std::string_view name);
TEntityAddress DxfLayerForEntity(std::string_view name);
std::int16_t DxfLineTypeNumber(std::string_view name);
// False when the reading was cancelled.
bool ReadDxfSpace(std::string_view space, std::string_view fileName, char* error);
void ZoomToImportExtents();
void ApplyDxfLayerGroups();

// Counters of the running import.
struct TDxfImportProgress {
  std::int64_t total = 0;
  std::int64_t read = 0;
  int lastPercent = -1;
  std::int64_t lastShownAt = 0;  // milliseconds
  std::string layer;             // of the entity being read
};
TDxfImportProgress& DxfImportProgress();

}  // namespace kv
