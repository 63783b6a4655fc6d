#pragma once
// The layer import and export form's logic: a folder of layer files beside the drawing's layers.
// A file dropped on the layer list is read as a new layer, a layer dropped on the file list is
// written as a layer file; a name taken on the other side is asked anew (the name dialog), for
// files with leave to overwrite. The window (layer_import_form_qt.h) shows the lists and forwards
// the user's clicks and drops; the dialogs it asks through TLayerNameAsker, which a scripted twin
// answers in tests.
//
// Names of layers and layer files are OEM, as the core keeps them; the folder and every text handed
// to the window are UTF-8.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The name dialog's answers.
inline constexpr int kLayerNameChanged = 1;    // OK with a name other than the one offered (case aside)
inline constexpr int kLayerNameCancelled = 2;
inline constexpr int kLayerNameSame = 5;       // OK with the name offered
inline constexpr int kLayerNameOverwrite = 6;

// The form's texts in the string table.
inline constexpr int kLayerFormCaptionText = 3200;
inline constexpr int kLayerFormFolderText = 3201;
inline constexpr int kLayerFormAllLayersText = 3202;
inline constexpr int kLayerFormAddedLayersText = 3203;
inline constexpr int kLayerNameCaptionText = 3204;
inline constexpr int kLayerNameLabelText = 3205;
inline constexpr int kLayerNameTakenText = 3206;
inline constexpr int kLayerNameAskText = 3207;
inline constexpr int kLayerFolderMissingText = 2011;
inline constexpr std::string_view kLayerNameCharError = "Nepřípustný znak v názvu fólie.";

// The flag word: what the form did.
inline constexpr std::uint16_t kLayerFormImported = 1;
inline constexpr std::uint16_t kLayerFormExported = 2;

// True when no character is a control character, the blank, """, "*", ".", "/", ":", "?", "\",
// 127 or 128..255 (an empty name passes).
bool IsValidLayerImportName(std::string_view name);

// The dialogs of the form, UTF-8.
class TLayerNameAsker {
 public:
  virtual ~TLayerNameAsker() = default;
  // The name dialog: `name` offered and given back edited (at most maxLength characters); one of
  // the answers above. OK is refused while the text is empty.
  virtual int AskLayerName(std::string_view caption, std::string_view message, bool allowOverwrite, int maxLength,
                           std::string& name, std::string_view inputLabel) = 0;
  virtual void ShowError(std::string_view text) = 0;
};

// The answer a name dialog gives for an OK with `typed` after `offered`: 1 or 5.
int LayerNameOkResult(std::string_view offered, std::string_view typed);

// The scripted twin of the dialogs: each name dialog takes the next answer (OK with a text, which
// is judged as the dialog judges it, overwrite or cancel) and notes what it was shown; an answer
// missing cancels.
class TScriptedLayerNameAsker final : public TLayerNameAsker {
 public:
  struct TAnswer {
    int result = kLayerNameCancelled;  // kLayerNameChanged for OK (judged), 6 or 2
    std::string text;                  // UTF-8, for OK
  };
  std::deque<TAnswer> answers;
  std::vector<std::string> asked;   // the messages of the name dialogs
  std::vector<bool> overwriteShown;
  std::vector<std::string> errors;

  int AskLayerName(std::string_view caption, std::string_view message, bool allowOverwrite, int maxLength,
                   std::string& name, std::string_view inputLabel) override;
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
};

class TLayerImportForm {
 public:
  // The drawing's layers listed, the folder the office project's layer folder with an active office
  // link, else path slot 8.
  explicit TLayerImportForm(TLayerNameAsker& asker);

  // ---- The folder and its files ----------------------------------------------------------------
  const std::string& Folder() const { return folder_; }
  // An existing folder becomes the file list's; otherwise the error 2011 with the typed folder and
  // false, the folder as it was.
  bool SetFolder(std::string_view folder);
  // The folder's "*.LY6" files (OEM names with their extension), in the order of the folder
  // search (without case).
  const std::vector<std::string>& Files() const { return files_; }
  void RefreshFiles();

  // ---- The layer list --------------------------------------------------------------------------
  // The shown list: every layer of the drawing (as the form found them and added), or the layers
  // added since the form was made.
  const std::vector<std::string>& ShownLayers() const { return showingAdded_ ? added_ : all_; }
  const std::vector<std::string>& AddedLayers() const { return added_; }
  bool ShowingAdded() const { return showingAdded_; }
  // The right button's switch between the two lists; the caption follows (3202, 3203).
  void SwitchLayerList();
  int LayerListCaption() const { return showingAdded_ ? kLayerFormAddedLayersText : kLayerFormAllLayersText; }

  // ---- Selection -------------------------------------------------------------------------------
  int SelectedFile() const { return selectedFile_; }
  int SelectedLayer() const { return selectedLayer_; }
  // A click on a file selects the layer row named as the file (without extension, case aside), or
  // none; a click on a layer selects the file of its name with ".LY6" in the same way.
  void ClickFile(int row);
  void ClickLayer(int row);

  // ---- Moving layers ---------------------------------------------------------------------------
  // A file dropped on the layer list: read as a new layer named as the file, another name asked
  // while the name is taken by any layer of the drawing. True when a layer was read.
  bool DropFileOnLayers(int fileRow);
  // A layer of the shown list dropped on the file list: written as the file of its name, another
  // name asked (or overwrite) while a file of the folder has the name. True when the file was
  // written.
  bool DropLayerOnFiles(int layerRow);
  // The two buttons: the selected row dropped, when there is one.
  bool ImportSelected() { return selectedFile_ >= 0 && DropFileOnLayers(selectedFile_); }
  bool ExportSelected() { return selectedLayer_ >= 0 && DropLayerOnFiles(selectedLayer_); }

  std::uint16_t Flags() const { return flags_; }

 private:
  bool LayerNameTaken(std::string_view name) const;
  bool FileNameTaken(std::string_view name) const;
  // The name dialog until a name is accepted: false when cancelled. `taken` judges a name.
  bool AskNewName(std::string& name, bool files, const std::function<bool(std::string_view)>& taken,
                  bool& overwrite);
  std::string FolderPath(std::string_view name) const;

  TLayerNameAsker& asker_;
  std::string folder_;
  std::vector<std::string> files_;
  std::vector<std::string> all_, added_;
  bool showingAdded_ = false;
  int selectedFile_ = -1, selectedLayer_ = -1;
  std::uint16_t flags_ = 0;
};

// The form shown modally by the window that installed a runner; false when none did (a run without
// forms), and the caller asks its modes instead.
bool ShowLayerImportForm();
// Installs the runner; an empty one takes it away. The one replaced is answered.
std::function<void()> InstallLayerImportForm(std::function<void()> run);

}  // namespace kv
