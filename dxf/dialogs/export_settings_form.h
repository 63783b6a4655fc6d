#pragma once
// What the export's two dialogs keep and do, apart from drawing it: the settings dialog
// (TAssignFormOut) on the export's assignment model, and the target dialog (TDlgDXFOut). Both read
// and write the per-user options under RUDUDO, which the export reads when it runs, so a Qt form
// only shows these fields and forwards its clicks.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/mapping/export_assignment.h"
#include "platform/dialogs/file_dialog.h"

namespace kv {

inline constexpr std::int16_t kExportNoLayersMessage = 6744;   // the left layer list is empty
inline constexpr std::int16_t kExportChangedMessage = 6676;    // save the changed assignment?

inline constexpr std::string_view kDxfVersion12 = "AutoCad Version 12";
inline constexpr std::string_view kDxfVersion13 = "AutoCad Version 13";
inline constexpr std::string_view kDxfVersion14 = "AutoCad Version 14";
inline constexpr std::string_view kDxfVersion2000 = "AutoCad Version 2000";

// 12, 13, 14 or 2000 for a version box text, else 0.
std::int16_t DxfVersionOfText(std::string_view text);

// The settings dialog's own state, beside the grids of the export assignment model.
class TAssignFormOut {
 public:
  // The answers of the Yes/No/Cancel box and of the save dialog, asked through these so that the
  // model runs headless; an empty chooser stands for a cancelled dialog.
  std::function<int(std::int16_t message)> askYesNoCancel;
  std::function<void(std::int16_t message)> inform;
  std::function<std::string(const std::string& proposed)> chooseSaveFile;

  explicit TAssignFormOut(TExportAssignmentModel& model) : model_(model) {}
  TExportAssignmentModel& Model() { return model_; }

  // "Všeobecně" and the layers tab from the registry, as the dialog is shown. `visible` holds the
  // visible flag of every layer the model lists (either list), by name.
  void FormShow(const std::vector<std::pair<std::string, bool>>& layers);

  // ---- General tab
  std::string versionText;
  std::int16_t version = 14;  // DxfOutVersion
  void SetVersionText(std::string_view text);

  bool koordOn = false, koordRound = false;
  int koordSpin = 6;
  std::int16_t koordExact = -1;  // DxfOutKoordExact
  std::string koordText = "Original";
  void SetKoord(bool on, int spin, bool round);

  bool gradOn = false;
  int gradSpin = 3;
  std::int16_t gradExact = -1;  // DxfOutGradExact
  std::string gradText = "Original";
  void SetGrad(bool on, int spin);

  bool vectorVisible = false;
  std::array<std::string, 3> vectorTexts;
  // Stores the field's text into the move vector once it reads as a number; a text on its way to
  // one ("-", "", "1e") leaves the vector as it is.
  void EditVector(int axis, std::string_view text);

  bool elements = true, shapeFiles = false;
  void SetElements(bool on);
  void SetShapeFiles(bool on);

  // ---- Layers tab
  bool interpretLayers = true, allLayers = false;
  bool listsEnabled = false, allLayersEnabled = false, moveButtonsEnabled = false;
  std::uint8_t writeAllFlag = 0;
  void SetInterpretLayers(bool on);
  void SetAllLayers(bool on);
  void MoveLayers(bool toOff, const std::vector<std::string>& names);
  void MoveAllLayers(bool toOff);

  // ---- Grids
  bool changed = false, colourChanged = false;
  // Row n (from 1) of the colour grid takes colour `colour` (1..255).
  void ChooseColour(int row, int colour);
  void ChooseLineType(int row, std::string_view dxfName);
  // Row n (from 1) of the font grid takes the face's font file and, as its style, that file's name
  // without extension in upper case.
  void ChooseFontFace(int row, std::string_view face);

  // ---- Mapping file
  std::string dfgLabel;
  // Saves the grids and the colour map into the chosen file; false when nothing was chosen or the
  // file could not be written.
  bool SaveAssignment();
  // "&Nepožívat": forgets the mapping file and sets every option back.
  void ResetOptions();

  // OK: kExportAssignmentOk when the dialog closes with it, 0 while it stays open.
  int BtnOk(int* pageShown = nullptr);

 private:
  void FillLayersByVisibility();
  TExportAssignmentModel& model_;
  std::vector<std::pair<std::string, bool>> layers_;
};

// The target dialog: the platform's save dialog for the target, its options (the version box and
// its three check boxes, written back as clicked) beside the file list.
class TDlgDXFOut {
 public:
  TDlgDXFOut();
  // "Uložení DXF/DWG - [ <drawing>.VX6 ]" over the save dialog in StartFolder(), the drawing's
  // name proposed; macro keys typed ahead give the name instead. kFormOk with the target and its
  // folder kept (the folder back into the export folder, path slot 13, and remembered for the
  // drawing), else kFormCancel.
  int OpenDXFoutDLG();
  // The first that exists of: the folder the last export of this run chose for the same drawing,
  // the drawing's own folder, the export folder (path slot 13); else the home directory. OEM.
  static std::string StartFolder();
  std::string drawingFileName, targetFolder, targetName;
  std::string versionText;
  std::int16_t version = 14;
  bool allLayers = true, elements = true, shapeFiles = false;
  std::uint8_t writeAllFlag = 1;
  void SetVersionText(std::string_view text);
  void SetAllLayers(bool on);
  void SetElements(bool on);
  void SetShapeFiles(bool on);
  // The version box's items.
  static std::vector<std::string> VersionItems();
};

// The side panel of the target dialog for the form shown: the Qt forms install the maker (answering
// the one replaced); without one the dialog carries no panel and the options stay as stored.
using TDxfOutPanelMaker = std::function<platform::TFileDialogSidePanel(TDlgDXFOut& form)>;
TDxfOutPanelMaker InstallDxfOutPanel(TDxfOutPanelMaker maker);

}  // namespace kv
