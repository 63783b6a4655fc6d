/*
 * Runs the edit cycle of a catalogue item, which moves between an outside 2D editor module and the
 * record page. RunComponentEditor holds the phase and decides after each step whether to go on, go
 * back, ask about cancelling or end. For an editor step RunEditorOnce changes to the home folder,
 * loads the module, writes the config into the work folder, calls the entry and then puts the
 * device and current folder back. The module name is kept in the context and read anew at each
 * run, so a changed name counts from the next editor step.
 */
#include "catalogue/editors/component_editor.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "catalogue/editors/db_editor.h"
#include "catalogue/lists/catalogue_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "display/devices/gdt_device.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace component_editor {

constexpr const char* kRootSection = "ROOT";
constexpr const char* kConfigFile = "VIDeda.cfg";
constexpr const char* kAutosaveFile = "ViDeda2d.asv";
constexpr const char* kIniName = "ViDeda.ini";
constexpr const char* kParameterFile = "SYM_3D.PAR";

struct TEditorModule {
  std::string name = kvvideda::kModuleName;
};
TEditorModule& EditorModule() { return Ctx().State<TEditorModule>(); }

std::string Real(float value) { return FloatToText(value).Str(); }

// Text that does not parse gives 0, so ASPECT_VERT=x is passed on to the editor as zero. Blanks at
// both ends are cut before parsing.
float ConfigReal(const platform::TIniFile& config, const char* key) {
  float value = 0;
  std::string text = config.ReadString(kRootSection, key, "");
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return ParseSingle(text, value) == 0 ? value : 0;
}

std::string EditorFolderWithSlash(std::string folder) {
  // An empty folder stays empty; with a slash added it would mean the root folder.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The values passed to "editDlg" that the drawing settings give. Parameters 25, 114 and 39 of the
// settings are not kept by this drawing store; the editor gets their defaults.
struct TEditorDrawingValues {
  std::int16_t unitSystem = 0, parameter25 = 0, flag114 = 0, layerColour = 0, parameter39 = 0;
};

TEditorDrawingValues DrawingValues() {
  TEditorDrawingValues v;
  const TDrawingSettings& settings = DrawingSettings();
  v.unitSystem = settings.LengthUnitSystem();
  TLayerRecord layer;
  // If the layer cannot be read, the colour stays 0.
  if (ReadLayer(settings.CurrentLayer(), layer)) v.layerColour = layer.color;
  return v;
}

// One run of the 2D editor; its result, or 0 (usable false) without the module.
std::int16_t RunEditorOnce(int kind, bool& usable) {
  std::error_code error;
  const std::filesystem::path saved = std::filesystem::current_path(error);
  const std::string home = HomeDirectory();
  // The chdir stands last, so when an earlier condition fails the current folder has not been
  // changed. The result is -1 rather than 0 so that the caller can end without the cancel
  // question; a negative result from the editor itself ends the cycle the same way.
  if (error || home.empty() || ::chdir(home.c_str()) != 0) {
    usable = false;
    return -1;
  }
  std::int16_t state = 0;
  {
    // The inner block destroys the module object before the device is selected again. Its
    // destructor calls Unload once more after the explicit call, so Unload has to bear being
    // called twice.
    TBauteilEdit2D module(EditorModule().name);
    usable = module.Load();
    if (usable) {
      const std::string work = EditorFolderWithSlash(GetWorkFolder());
      // Written before the call, into the same folder that the editor is given as its work folder.
      WriteEditorRootConfig(work);
      const std::string autosave = EditorFolderWithSlash(home) + kAutosaveFile;
      // An autosave left by an earlier run must not be there when the editor starts.
      if (platform::FileExists(autosave)) platform::DeleteFile(autosave);
      const TEditorDrawingValues v = DrawingValues();
      const std::string homeOem = EditorFolderWithSlash(home), workOem = work;
      // The caller has limited kind to 0..3, so narrowing it to 16 bits loses nothing.
      state = TDllCase::CallEntry(module.editDlg, std::int16_t{0}, kIniName, homeOem.c_str(), workOem.c_str(),
                                  kParameterFile, v.unitSystem, v.parameter25, v.flag114, v.layerColour,
                                  v.parameter39, static_cast<std::int16_t>(kind));
    }
    module.Unload();
  }
  // The editor may have drawn with the graphics driver: the program's device is selected again.
  if (TGdtDevice* device = CurrentGraphicsDevice()) device->SelectDevice(-1);
  // This is reached without the module too, as the folder was already changed by then. The
  // overload with an error code does not throw if the old folder is gone.
  std::filesystem::current_path(saved, error);
  return state;
}

bool ReallyCancel() {
  // The second button, No, is the default, so a hasty Enter does not throw the edits away. Any
  // answer other than Yes means carry on.
  constexpr unsigned kMbYesNo = 0x04, kMbIconQuestion = 0x20, kMbDefButton2 = 0x100;
  constexpr int kIdYes = 6;
  return MessageBoxPort().ShowMessageBox(platform::Utf8ToAnsi("Přejete si úpravy skutečně stornovat?"), "Storno",
                                         kMbYesNo | kMbIconQuestion | kMbDefButton2) == kIdYes;
}

}  // namespace component_editor
}  // namespace

// editDlg is null until it is bound, so RunEditorOnce calls it only when Load has returned true.
void TBauteilEdit2D::BindEntryPoints() { Bind(editDlg, kvvideda::kEditEntry, true); }

void SetComponentEditorModuleName(std::string name) { component_editor::EditorModule().name = std::move(name); }

bool WriteEditorRootConfig(const std::string& workingFolder) {
  using namespace component_editor;
  platform::TIniFile own;
  own.Load(ConfigFileName());
  const TDeviceSettings& dev = Dev();
  const TSystemVariables& sys = Sys();
  const std::string work = EditorFolderWithSlash(workingFolder);
  platform::TIniFile file;
  // The old file is loaded first so that sections other than ROOT survive the save.
  file.Load(work + kConfigFile);
  auto text = [&file](const char* key, const std::string& value) { file.WriteString(kRootSection, key, value); };
  auto slot = [&text](const char* key, int n) { text(key, StoredConfiguredPath(n)); };
  // The three factors come from the program's own config file and pass through a number, so a
  // missing or unreadable one is written as zero, not left out.
  text("ASPECT_HOR", Real(ConfigReal(own, "ASPECT_HOR")));
  text("ASPECT_VERT", Real(ConfigReal(own, "ASPECT_VERT")));
  text("SCALE_CORRECT", Real(ConfigReal(own, "SCALE_CORRECT")));
  text("HILITE_COLOR", std::to_string(dev.hiliteColor));
  text("HILITE_LINETYPE", std::to_string(dev.hiliteLinetype));
  text("GRAFICRGB", sys.graficRgb.Str());
  text("GRAFICPALETTE", sys.graficPalette.Str());
  text("CURRENTPROJECT", sys.currentProject.Str());
  text("USERNAME", sys.userName.Str());
  text("FONTNAME", dev.fontName.Str());
  const std::pair<const char*, int> first[] = {{"PATHNET", 16},      {"PATHPROJECT", 17}, {"PATHINIT", 22},
                                               {"PATHDRAWING", 0},   {"PATHTEMPLATE", 1}, {"PATHFORMS", 3},
                                               {"PATHMACROS", 4},    {"PATHFONT", 5},     {"PATHDRIVER", 7},
                                               {"PATHLAYER", 8},     {"PATHOUTPUT", 9}};
  // The paths are written in several groups to keep the order of the keys; the test compares the
  // whole file with a golden text. Between the groups, PATHTEMP, PATHSWP and PATHDLSWP get the
  // work folder instead of a configured slot.
  for (const auto& [key, n] : first) slot(key, n);
  text("PATHTEMP", work);
  text("PATHSWP", work);
  slot("PATHUSERDEF", 12);
  slot("PATHDXF", 13);
  slot("PATHDEFAULT", 14);
  text("PATHDLSWP", work);
  const std::pair<const char*, int> second[] = {{"PATHDBASE", 18},  {"PATHPARADOX", 19}, {"PATHQAVA", 29},
                                                {"PATHSIFMDI", 30}, {"PATHMDI", 31},     {"PATHBDS", 32},
                                                {"PATHKAVRBDS", 33}, {"PATHASCII", 25},  {"PATHBACKGROUND", 21}};
  for (const auto& [key, n] : second) slot(key, n);
  text("POFPIXHOR_WORLDSIZE", Real(dev.pofPixelWorldSize));
  // The vertical size is derived from the horizontal one: 2.5 with a ratio of 1.5 gives 3.75.
  text("POFPIXVER_WORLDSIZE", Real(dev.pofPixelWorldSize * dev.pofPixelRatio));
  slot("PATHCOLLAGE", 24);
  slot("PATHLANGUAGE", 6);
  text("DONET", DoNet() ? "TRUE" : "FALSE");
  return file.Save();
}

int RunComponentEditor(int kind) {
  using namespace component_editor;
  if (kind < kEditorWindow || kind > kEditorWall) return 0;
  enum { kPhaseEditor = 1, kPhaseRecord = 2, kPhaseDone = 3 };
  int phase = kPhaseEditor;
  int state = 3;
  bool usable = true;
  for (;;) {
    if (phase == kPhaseEditor) {
      state = RunEditorOnce(kind, usable);
      // A home folder that cannot be made current never reaches the editor: the cycle ends.
      if (state < 0) return 0;
      // Result 1 leads to the record page. Results 0 and 2 are dealt with below; another positive
      // value, such as 3, leaves the phase as it is and runs the editor again.
      if (state == 1) phase = kPhaseRecord;
    } else if (phase == kPhaseRecord) {
      state = EditCatalogueRecord(kind);
      // From the record page 2 means back to the editor. It is changed to 1 because the check at
      // the end of the loop would take 2 as the editor's own end.
      if (state == 2) {
        phase = kPhaseEditor;
        state = 1;
      } else if (state == 1) {
        phase = kPhaseDone;
      }
    }
    // A 0 from either step asks for confirmation. After No the state becomes 1 and the phase is
    // unchanged, so the cancelled step is shown again. Without a usable module nothing is asked
    // and the 0 ends the cycle.
    if (state == 0 && usable && !ReallyCancel()) state = 1;
    if (phase == kPhaseDone || state == 0 || state == 2) return state;
  }
}

}  // namespace kv
