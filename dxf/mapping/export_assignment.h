#pragma once
// What the export settings dialog shows of the mapping: the line-type, font and colour grids, the
// mapping file's own line types and fonts, the layer lists and the choice lists, filled headless by
// LoadDxfMappingTables and PrepareExportAssignment. The dialog draws the model through a view that
// a maker makes, so the core shows it without knowing the toolkit; with no maker installed (tests,
// unattended runs) the assignment is taken as it was prepared, as OK would take it.
//
// Texts are OEM and kept as the model holds them: the colour names of messages 602 to 616 stay in
// CP852, which the forms show straight.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/dxf_writer_abi.h"

namespace kv {

// Grid headers.
inline constexpr int kLineTypeDxfHeader = 6748;      // the DXF line type
inline constexpr int kLineTypeProgramHeader = 6749;  // the program's line type
inline constexpr int kFontDxfHeader = 6750;          // the DXF font file
inline constexpr int kFontProgramHeader = 6751;      // the program's font
inline constexpr int kColourDxfHeader = 6755;        // the DXF colour
inline constexpr int kColourProgramHeader = 6756;    // the program's colour
inline constexpr int kFirstColourName = 601;         // + n for colours 1 to 15
inline constexpr int kGridTextMax = 80;

// Kinds of the font box's faces.
inline constexpr int kFaceTrueType = 0;
inline constexpr int kFaceWindows = 1;
inline constexpr int kFaceVectorFont = 2;

struct TExportFaceItem {
  std::string face;
  int kind = 0;
};

struct TExportAssignmentModel {
  // Grids: the header row apart, rows from the first data row on.
  std::vector<std::string> lineTypeHeaders;  // program line type, DXF line type
  std::vector<std::vector<std::string>> lineTypeRows;
  std::vector<std::string> fontHeaders;  // program font, DXF font file, "DXF Stylename"
  std::vector<std::vector<std::string>> fontRows;
  std::vector<std::string> colourHeaders;  // program colour, DXF colour
  std::vector<std::vector<std::string>> colourRows;
  // The program's line types to choose from (Vxadline), and the mapping file's (DfgLine).
  std::vector<std::string> programLineTypes;
  std::vector<std::string> dfgLineTypes;
  bool dfgLineTypesVisible = false;
  // The mapping file's fonts (DfgFont) and their styles (DFGStyle).
  std::vector<std::string> dfgFonts;
  std::vector<std::string> dfgStyles;
  bool dfgFontsVisible = false;
  bool lineTypePageVisible = false;
  bool fontPageVisible = false;
  // The font box's faces, sorted, none selected.
  std::vector<TExportFaceItem> faces;
  // The colour box: "1" to "255".
  std::vector<std::string> colourChoices;
  // Layers to write (ListLayerOn) and not (ListLayerOff), sorted, names cut to 80 characters.
  std::vector<std::string> layersOn;
  std::vector<std::string> layersOff;
};

// The model of the export dialog, kept in the context.
TExportAssignmentModel& ExportAssignmentModel();

// Fills the line-type, font and colour grids and lists from the mapping file in use and the used
// lists (which it completes with their DXF names and kinds), and hands the mapping file's complex
// line types and text styles to the writer module.
void LoadDxfMappingTables();

// Collects what the drawing uses, loads the tables, heads the grids and fills the layer lists from
// the export's layers (a layer whose visible flag is 1 goes to the layers to write); when show is
// set the dialog is shown. False only when it was cancelled.
bool PrepareExportAssignment(bool show, const std::vector<dxfout::TDxfOutLayer>& layers);

// ---- The dialog ------------------------------------------------------------------------------------

inline constexpr int kExportAssignmentOk = 1;
inline constexpr int kExportAssignmentCancel = 2;

class TExportAssignmentView {
 public:
  virtual ~TExportAssignmentView() = default;
  // Shows the dialog modally on the model; its modal result.
  virtual int ShowExportAssignment(TExportAssignmentModel& model) = 0;
};
using TExportAssignmentViewMaker = std::function<std::unique_ptr<TExportAssignmentView>()>;

// The maker the export uses; answers the one it replaced. An empty maker shows nothing.
TExportAssignmentViewMaker InstallExportAssignmentDialog(TExportAssignmentViewMaker maker);

}  // namespace kv
