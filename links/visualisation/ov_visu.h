#pragma once
// The visualisation link: the drawing's 3D faces become objects of the visualisation export module
// (OvVisu.dll) and go to the preview and export module (PvDlg.dll), which shows them in a 3D preview
// or writes them to an O2C object file.
//
// One object per entity: its faces with the openings that arrived before each face as inner loops,
// a material per palette colour (equal RGB share one), coordinates in metres. Everything lives for
// one run: the bindings, the lists and the arrays are made at its start and freed at its end; the
// shaded-rendering flag is cleared for the walk and restored before the modules are called.
//
// With members in selection set 9 only they are taken, without the start form; otherwise every
// layer, with the start form's progress and its cancel button (the instances built so far are still
// shown or exported).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/ovvisu_abi.h"
#include "foundation/files/dll_case.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr const char* kOvVisuModuleName = "OvVisu.dll";
inline constexpr const char* kPvDlgModuleName = "PvDlg.dll";
// Millimetres per drawing unit; the modules take metres.
inline constexpr double kMillimetresPerUnit = 0.79375;
inline constexpr std::int16_t kStartOvrinText = Msg(6660);
// The save dialog's filter of the O2C export.
inline constexpr const char* kO2cFilter = "O2C soubory (*.O2C)|*.O2C";

class TOvVisu final : public TDllCase {
 public:
  explicit TOvVisu(std::string name);
  ovabi::TBeginAreaObj* lmBeginAreaObj = nullptr;
  ovabi::TEndAreaObj* lmEndAreaObj = nullptr;
  ovabi::TAreaObjAddTri* lmAreaObjAddTri = nullptr;
  ovabi::TAreaObjAddPol* lmAreaObjAddPol = nullptr;
  ovabi::TMakeIObj* lmMakeIObj = nullptr;
  ovabi::TDelIObj* lmDelIObj = nullptr;
  ovabi::TDelObj* lmDelObj = nullptr;

 protected:
  void BindEntryPoints() override;
};

class TPvDlg final : public TDllCase {
 public:
  explicit TPvDlg(std::string name);
  ovabi::TShowPreview* ZeigeVorschauDialog = nullptr;
  ovabi::TShowPreview* ExportO2C = nullptr;  // asks for its own file: bound, never called
  ovabi::TExportNoDialog* ExportO2C_NoDialog = nullptr;
  ovabi::TExportSupported* ExportO2C_supported = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The module files the link loads; tests name stand-ins. Empty names put the defaults back.
void SetVisualisationModuleNames(const std::string& ovVisu, const std::string& pvDlg);

// Whether the preview and export module can write O2C files: loaded, asked and unloaded again.
bool O2cExportSupported();

// ---- The start form, as the core keeps it -----------------------------------------------------

struct TFoStartOvrin {
  bool cancelled = false;
  int position = 0;  // 0..100
  int step = 4;
  bool cancelShown = false;
  bool barShown = true;
  bool shown = false;
  std::string label;  // UTF-8

  // OnShow: the cancel flag cleared, the bar at 0, the cancel button hidden.
  void OnShowStartOvrin() {
    cancelled = false;
    position = 0;
    cancelShown = false;
  }
  void OnExitClick() { cancelled = true; }
  void StepIt() { position = position + step > 100 ? 100 : position + step; }
};

// What shows the start form: the Qt form in the program; none in tests (the state alone).
class TStartOvrinView {
 public:
  virtual ~TStartOvrinView() = default;
  virtual void Show(TFoStartOvrin& form) = 0;
  // The form's state changed (bar, button); the message loop runs, and a click of the button reaches
  // form.OnExitClick.
  virtual void Update(TFoStartOvrin& form) = 0;
  virtual void Hide(TFoStartOvrin& form) = 0;
};
// Answers what was installed before; nullptr: no view.
TStartOvrinView* InstallStartOvrinView(TStartOvrinView* view);
TStartOvrinView* StartOvrinView();

// ---- The runs -----------------------------------------------------------------------------------

struct TVisualisationRun {
  bool modulesLoaded = false;
  std::int32_t counted = 0;    // entities that pass the type test
  std::int32_t instances = 0;  // handed to the preview or export
  bool formUsed = false;
  bool cancelled = false;
  double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};  // metres
};

// Builds the scene and shows it (preview) or exports it to a file the save dialog asks for.
TVisualisationRun BuildVisualisationScene(bool preview);

// One object of the faces of the current layer and, when it is usable, an instance of it; both stay
// 0 when nothing was built. The extents are the sizes of the layer's faces in metres. The object and
// the instance then belong to the caller (the window and door module, which loads the same module).
// The module sends these vertices as (-x, z, y), y up. False when the module could not be loaded.
bool BuildCurrentLayerVisObject(std::int32_t& object,
                                std::array<std::uint8_t, ovabi::kInstanceSize>& instance, double& xExtent,
                                double& yExtent, double& zExtent);

// The menu's two commands, one per object.
class TViewOvrin {
 public:
  TVisualisationRun Preview() { return BuildVisualisationScene(true); }
  TVisualisationRun ExportO2C() { return BuildVisualisationScene(false); }
};

}  // namespace kv
