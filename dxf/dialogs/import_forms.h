#pragma once
// The import's small forms, apart from drawing them: the insert values (TVector), the progress
// form with its cancel button (Tanzeige) and the file form (TDlgDXFIn). The import reads them
// through these models; a Qt form only shows their fields and forwards its clicks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialogs/file_dialog.h"

namespace kv {

inline constexpr int kFormOk = 1;
inline constexpr int kFormCancel = 2;

// "Hodnoty vložení": the move vector the import hands to the reader, with the file's extents.
struct TVector {
  std::array<std::string, 3> vec;      // vec_x, vec_y, vec_z
  std::array<std::string, 6> minOrg;   // min_org_x .. max_org_z
  std::array<std::string, 6> minMax;   // min_x .. max_z
  bool minMaxChecked = false;          // CBMinMax
  int result = 0;

  // The insert fields from the move vector kept with the drawing.
  void LoadVector();
  // Six reals (lower x, y, z, then upper x, y, z) as the texts of one row of extents.
  static void FillExtents(std::array<std::string, 6>& row, const double values[6]);
  // OK: all three fields must read as numbers, else the conversion error is raised and the
  // stored vector keeps every value.
  void BtnOkClick();
  // Cancel: the fields back from the stored vector.
  void BtnCancelClick();
};

// "Aktualizace souborů": the layer being read and the share read, with "Storno".
struct Tanzeige {
  std::string layer;
  int position = 0;
  int maximum = 100;
  int result = 0;  // kFormCancel once "Storno" was pressed
  std::string caption;        // OEM; empty keeps the form's own
  bool labelsHidden = false;  // the layer label and field hidden (an export names no layer)
  void AbbruchClick() { result = kFormCancel; }
};

class TProgressFormView {
 public:
  virtual ~TProgressFormView() = default;
  // Shows the form's fields; the view's events run here, so a "Storno" lands in the model.
  virtual void Update(Tanzeige& model) = 0;
};
using TProgressFormViewMaker = std::function<std::unique_ptr<TProgressFormView>()>;
// The maker the import uses; answers the one it replaced. Without one nothing is shown and the
// form is never cancelled.
TProgressFormViewMaker InstallProgressFormView(TProgressFormViewMaker maker);

// The running import's progress form, opened and closed around the reading of the entities.
void OpenDxfProgressForm();
void CloseDxfProgressForm();
// Shows the state; the caller keeps to the 1 % or 100 ms rule.
void UpdateDxfProgressForm(std::string_view layer, int percent);
// True once "Storno" was pressed during this import.
bool DxfProgressCancelled();
Tanzeige& DxfProgressForm();

// "Načtení DXF": the file to import, remembered under "DXFIN".
struct TDlgDXFIn {
  std::string fileName;  // the form's file name
  std::string edit;      // the edit field
  // The remembered file, when it still exists.
  void FormCreate();
  // The edit field written back as the remembered file.
  void FormClose();
  // The open dialog in the exchange folder (path slot 13), the form beside its file list; the
  // remembered file proposed when it still lies there. Macro keys typed ahead give the name
  // instead. kFormOk with the file kept, remembered and its folder made the slot's; else
  // kFormCancel.
  int OpenDXFinDLG();
};

// The side panel of the import's file dialog for the form shown: the Qt forms install the maker
// (answering the one replaced); without one the dialog carries no panel.
using TDxfInPanelMaker = std::function<platform::TFileDialogSidePanel(TDlgDXFIn& form)>;
TDxfInPanelMaker InstallDxfInPanel(TDxfInPanelMaker maker);

}  // namespace kv
