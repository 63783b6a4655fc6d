#pragma once
// What the import's assignment dialog ("DWG/DXF nastavení") keeps and does apart from drawing it:
// its six pages over the import's assignment model, the insert values it owns, and its buttons.
// The boxes and the save and open dialogs are asked through functions, so the model runs headless;
// a Qt form shows these fields and forwards its clicks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/dialogs/import_forms.h"
#include "dxf/import/import_driver.h"

namespace kv {

inline constexpr std::int16_t kImportNoLayersMessage = 6744;
inline constexpr std::int16_t kImportChangedMessage = 6676;
// The hatch scale must exceed 0.0001.
inline constexpr std::int16_t kImportHatchScaleMessage = 6745;
inline constexpr double kImportSmallestHatchScale = 0.0001;

// The pages, in their order.
enum TAssignPage { kAssignGeneral, kAssignLineTypes, kAssignHatches, kAssignFonts, kAssignColours, kAssignLayers };

// The program line-type number of a grid value: 1 to 4 for the standard names and words, 5 on for
// the loaded line types by name without case, else 1.
std::int16_t ImportLineTypeNumber(std::string_view programName);

class TAssignForm {
 public:
  explicit TAssignForm(TImportAssignmentModel& model) : model_(model) {}
  TImportAssignmentModel& Model() { return model_; }

  std::function<int(std::int16_t message)> askYesNoCancel;
  std::function<void(std::int16_t message)> inform;
  std::function<std::string(const std::string& proposed)> chooseSaveFile;
  std::function<std::string(const std::string& folder)> chooseOpenFile;
  // Shows the insert values modally; its result.
  std::function<int(TVector& form)> showVector;

  void FormShow();
  int page = kAssignGeneral;

  // "Všeobecně"
  std::vector<std::string> unitItems;
  std::string unitText, ltFactorText;
  bool currentLayer = false, keepOrigPos = true, bvecEnabled = false;
  void EinheitenChange(std::string_view text);
  void CBCurrentLayerClick(bool checked);
  void CBKeepOrigPosClick(bool checked);
  void BvecClick();
  TVector vector;

  // Grids: rows from 0 as the model holds them.
  bool changed = false, colourChanged = false;
  void ChooseLineType(std::size_t row, std::string_view programName);
  // A font box item: its kind letter ("S", "T", "W") and the face.
  void ChooseFont(std::size_t row, std::string_view item);
  // Program pattern of a hatch row.
  void ChooseHatch(std::size_t row, std::string_view pattern);
  // False, the scale kept, when the text is no scale above 0.0001 (the refusal shown).
  bool HatchScaleExit(std::size_t row, std::string_view text);
  // Row n (from 1) takes the program colour `colour` (1..255).
  void ChooseColour(int row, int colour);

  // "Layer"
  void MoveLayers(bool toOff, const std::vector<std::string>& names);
  void MoveAllLayers(bool toOff);

  // The mapping file.
  std::string dfgLabel, clrLabel;
  bool BtnSaveAsClick();
  void ClrSaveAsClick();
  bool NeuLaden();
  void Setzen();

  // The form's result: kFormOk or kFormCancel when it closes, 0 while it stays open.
  int BtnOkClick();
  int BtnCancelClick();
  // 1 left, 2 right, 3 middle.
  int FormMouseUp(int button);

 private:
  void SaveImportAssignment(const std::string& fileName);
  TImportAssignmentModel& model_;
};

}  // namespace kv
