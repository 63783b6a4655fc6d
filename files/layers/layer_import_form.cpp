/*
 * Backs a form that pairs the layer files of one folder with the layers of the drawing. Dropping a
 * file on the layers imports it and dropping a layer on the files exports it; both settle the name
 * through AskNewName before anything is transferred. The folder and the texts handed to the asker
 * are UTF-8, while file and layer names are held in the OEM code page, so conversions sit where
 * the two meet. Selections are row numbers, so rebuilding the file list or switching the layer
 * list clears the matching one.
 */
#include "files/layers/layer_import_form.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "database/layers/layer_name_lookup.h"
#include "database/store/entity_address.h"
#include "display/pipeline/display_messages.h"
#include "files/drawing_caption.h"
#include "files/layers/layer_transfer.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/text/string_table.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_import_form {

constexpr std::int16_t kLayerFilePathSlot = 8;
constexpr int kLayerNameMax = 80;
// Holds its dot, so it can be appended straight to a bare name.
constexpr std::string_view kLayerFileExtension = ".LY6";

std::string Text(int id) { return platform::AnsiToUtf8(platform::ResourceString(id)); }

// Folds a to z alone and leaves other bytes untouched, so accented letters match in their own case
// only.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool SameCaseless(std::string_view a, std::string_view b) { return Upper(a) == Upper(b); }

// Cuts at the last dot: "A.B.LY6" gives "A.B", and a name without a dot comes back whole.
std::string WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The clash message: 3206 with the name, a line break, 3207.
std::string ClashMessage(std::string_view name) {
  std::string text = Text(kLayerNameTakenText);
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  return text + "\r\n" + Text(kLayerNameAskText);
}

// Kept in the context; run stays empty until InstallLayerImportForm sets it.
struct TLayerImportFormState {
  std::function<void()> run;
};

}  // namespace layer_import_form
}  // namespace

// Works on OEM bytes: "A B" fails for its blank and an accented letter for being above 126. An
// empty name passes.
bool IsValidLayerImportName(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return c <= ' ' || c >= 127 || std::strchr("\"*./:?\\", c) != nullptr;
  });
}

// A change of case alone is no change: "wall" typed over "WALL" gives kLayerNameSame, and
// AskNewName then asks again.
int LayerNameOkResult(std::string_view offered, std::string_view typed) {
  return layer_import_form::SameCaseless(offered, typed) ? kLayerNameSame : kLayerNameChanged;
}

// Plays prepared answers in order and records what each question showed.
int TScriptedLayerNameAsker::AskLayerName(std::string_view, std::string_view message, bool allowOverwrite,
                                          int maxLength, std::string& name, std::string_view) {
  asked.emplace_back(message);
  overwriteShown.push_back(allowOverwrite);
  // Running out of answers counts as cancel, which also ends the loop in AskNewName.
  if (answers.empty()) return kLayerNameCancelled;
  TAnswer answer = std::move(answers.front());
  answers.pop_front();
  if (answer.result != kLayerNameChanged) return answer.result;
  // OK is refused for an empty text: the dialog stays, and this script has no more to say.
  if (answer.text.empty()) return kLayerNameCancelled;
  if (static_cast<int>(answer.text.size()) > maxLength) answer.text.resize(static_cast<std::size_t>(maxLength));
  // Compared before the assignment below, while name still holds the offered text.
  const int result = LayerNameOkResult(name, answer.text);
  name = answer.text;
  return result;
}

TLayerImportForm::TLayerImportForm(TLayerNameAsker& asker) : asker_(asker) {
  all_ = LayerNameList();
  const TOfficeFileHooks& office = OfficeFileHooks();
  // The hook may be unset, and calling an empty std::function throws; an empty folder falls back
  // to the configured path.
  std::string folder = office.officeLayerFolder ? office.officeLayerFolder() : std::string();
  if (folder.empty()) folder = GetPath(layer_import_form::kLayerFilePathSlot);
  // A configured path may be written with "\" and ends in a separator.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // "C:\LAYERS\" has become "C:/LAYERS" by now. RefreshFiles searches folder_, so it must be set
  // first.
  folder_ = platform::OemToUtf8(folder);
  RefreshFiles();
}

// Takes the folder in UTF-8. When it does not exist, the old folder, file list and selection stay.
bool TLayerImportForm::SetFolder(std::string_view folder) {
  if (!platform::FolderExists(folder)) {
    std::string text = layer_import_form::Text(kLayerFolderMissingText);
    if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, folder);
    asker_.ShowError(text);
    return false;
  }
  folder_ = std::string(folder);
  RefreshFiles();
  return true;
}

void TLayerImportForm::RefreshFiles() {
  using namespace layer_import_form;
  files_.clear();
  selectedFile_ = -1;
  std::string pattern = folder_;
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += "*";
  pattern += kLayerFileExtension;
  std::vector<platform::TFolderEntry> entries;
  // A failed search leaves the list empty, since it was cleared above.
  if (!platform::FindFiles(pattern, 0, entries)) return;
  for (const platform::TFolderEntry& e : entries) files_.push_back(platform::Utf8ToOem(e.name));
}

void TLayerImportForm::SwitchLayerList() {
  showingAdded_ = !showingAdded_;
  selectedLayer_ = -1;
}

// Selects the first shown layer with the file's name, or none: "WALLS.LY6" picks "walls". A row
// out of range changes nothing.
void TLayerImportForm::ClickFile(int row) {
  using namespace layer_import_form;
  if (row < 0 || row >= static_cast<int>(files_.size())) return;
  selectedFile_ = row;
  selectedLayer_ = -1;
  const std::string name = WithoutExtension(files_[static_cast<std::size_t>(row)]);
  const std::vector<std::string>& layers = ShownLayers();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (SameCaseless(layers[i], name)) {
      selectedLayer_ = static_cast<int>(i);
      break;
    }
  }
}

// The mirror of ClickFile, matching by adding the extension to the layer name.
void TLayerImportForm::ClickLayer(int row) {
  using namespace layer_import_form;
  const std::vector<std::string>& layers = ShownLayers();
  if (row < 0 || row >= static_cast<int>(layers.size())) return;
  selectedLayer_ = row;
  selectedFile_ = -1;
  const std::string file = layers[static_cast<std::size_t>(row)] + std::string(kLayerFileExtension);
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (SameCaseless(files_[i], file)) {
      selectedFile_ = static_cast<int>(i);
      break;
    }
  }
}

// Every layer of the drawing counts, not only the shown list: two layers of one name would break
// the lookups by name and the undo journal's layer records.
bool TLayerImportForm::LayerNameTaken(std::string_view name) const {
  using namespace layer_import_form;
  TEntityAddress found;
  if (FindLayerByNameCaseless(name, found)) return true;
  // Read afresh, because all_ was filled when the form was built.
  const std::vector<std::string> layers = LayerNameList();
  return std::any_of(layers.begin(), layers.end(), [&](const std::string& l) { return SameCaseless(l, name); });
}

// Judged by files_, so it is as current as the last RefreshFiles.
bool TLayerImportForm::FileNameTaken(std::string_view name) const {
  using namespace layer_import_form;
  const std::string file = std::string(name) + std::string(kLayerFileExtension);
  return std::any_of(files_.begin(), files_.end(), [&](const std::string& f) { return SameCaseless(f, file); });
}

// Takes and returns name in OEM. If "WALLS" is taken and "WALLS2" is typed, the loop tests
// "WALLS2" and returns true once it is free. False means cancelled.
bool TLayerImportForm::AskNewName(std::string& name, bool files, const std::function<bool(std::string_view)>& taken,
                                  bool& overwrite) {
  using namespace layer_import_form;
  overwrite = false;
  // A newly typed name is judged again like the first: one that is taken too asks again.
  while (taken(name)) {
    const std::string shown = files ? name + std::string(kLayerFileExtension) : name;
    std::string edited = platform::OemToUtf8(name);
    const int answer = asker_.AskLayerName(Text(kLayerNameCaptionText), ClashMessage(platform::OemToUtf8(shown)), files,
                                           kLayerNameMax, edited, Text(kLayerNameLabelText));
    if (answer == kLayerNameCancelled) return false;
    // For layers this answer is not accepted; it falls through and the question comes again.
    if (answer == kLayerNameOverwrite && files) {
      overwrite = true;
      return true;
    }
    if (answer != kLayerNameChanged) continue;
    const std::string typed = platform::Utf8ToOem(edited);
    // Refused text is dropped, so the next question offers the previous name.
    if (!IsValidLayerImportName(typed)) {
      asker_.ShowError(kLayerNameCharError);
      continue;
    }
    name = typed;
  }
  return true;
}

// Adds no extension; callers append it for error texts only.
std::string TLayerImportForm::FolderPath(std::string_view name) const {
  std::string path = platform::Utf8ToOem(folder_);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + std::string(name);
}

bool TLayerImportForm::DropFileOnLayers(int fileRow) {
  using namespace layer_import_form;
  if (fileRow < 0 || fileRow >= static_cast<int>(files_.size())) return false;
  const std::string file = WithoutExtension(files_[static_cast<std::size_t>(fileRow)]);
  std::string name = file;
  bool overwrite = false;
  if (!AskNewName(name, false, [this](std::string_view n) { return LayerNameTaken(n); }, overwrite)) return false;
  flags_ |= kLayerFormImported;
  // The path keeps the file's own name while the layer gets the settled one: "WALLS.LY6" can come
  // in as "WALLS2".
  const std::int16_t result = ImportLayerFile(name, FolderPath(file), false);
  if (result != 0) {
    TShortString text;
    BuildFileErrorText(result, FolderPath(file + std::string(kLayerFileExtension)), text);
    asker_.ShowError(platform::OemToUtf8(text.View()));
    return false;
  }
  // The layer's own list name: a long name shortened in the drawing is listed whole.
  all_.push_back(name);
  // Appending at the end keeps the selected row valid.
  added_.push_back(name);
  return true;
}

// An overwrite answer leaves name as it was, so the export goes to the path of the existing file.
bool TLayerImportForm::DropLayerOnFiles(int layerRow) {
  const std::vector<std::string>& layers = ShownLayers();
  if (layerRow < 0 || layerRow >= static_cast<int>(layers.size())) return false;
  const std::string layer = layers[static_cast<std::size_t>(layerRow)];
  std::string name = layer;
  bool overwrite = false;
  if (!AskNewName(name, true, [this](std::string_view n) { return FileNameTaken(n); }, overwrite)) return false;
  flags_ |= kLayerFormExported;
  const std::int16_t result = ExportLayerFile(layer, FolderPath(name));
  // Done before the result is checked, so the list follows the folder after a failure too.
  RefreshFiles();
  if (result != 0) {
    TShortString text;
    BuildFileErrorText(result, FolderPath(name + ".LY6"), text);
    asker_.ShowError(platform::OemToUtf8(text.View()));
    return false;
  }
  return true;
}

bool ShowLayerImportForm() {
  // Runs a copy, so the callback may install another one while it is running.
  const std::function<void()> run = Ctx().State<layer_import_form::TLayerImportFormState>().run;
  if (!run) return false;
  run();
  return true;
}

// Returns the previous callback so the caller can put it back; an empty one makes
// ShowLayerImportForm return false.
std::function<void()> InstallLayerImportForm(std::function<void()> run) {
  return std::exchange(Ctx().State<layer_import_form::TLayerImportFormState>().run, std::move(run));
}

}  // namespace kv
