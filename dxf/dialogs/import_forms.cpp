/*
 * Holds the logic of the import's smaller forms: the insert vector, the progress display and the
 * choice of the DXF file. The vector form edits texts and stores them in the import settings only
 * on OK. Progress and the file dialog's side panel keep their state in the current context, where
 * installed makers supply the visible parts; with no maker, the logic runs without them.
 */
#include "dxf/dialogs/import_forms.h"

#include <filesystem>
#include <utility>

#include "database/drawing/dxf_import_settings.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "platform/text/codepages.h"
#include "foundation/text/number_text.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {
namespace {
namespace import_forms {

constexpr std::string_view kLastImportValue = "DXFIN";
constexpr int kDxfInFolderSlot = 13;

struct TDxfInPanelState {
  TDxfInPanelMaker maker;
};
TDxfInPanelState& DxfInPanelState() { return Ctx().State<TDxfInPanelState>(); }

std::string VectorText(double x) { return FloatToText(static_cast<float>(x)).Str(); }

struct TProgressFormState {
  TProgressFormViewMaker maker;
  std::unique_ptr<TProgressFormView> view;
  Tanzeige model;
};
TProgressFormState& ProgressState() { return Ctx().State<TProgressFormState>(); }

}  // namespace import_forms
}  // namespace

void TVector::LoadVector() {
  const TDxfImportSettings s = DxfImportSettings();
  for (std::size_t i = 0; i < vec.size(); ++i) vec[i] = import_forms::VectorText(s.moveVector[i]);
}

// The array parameter is only a pointer, so callers must pass at least six values.
void TVector::FillExtents(std::array<std::string, 6>& row, const double values[6]) {
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = import_forms::VectorText(values[i]);
}

void TVector::BtnOkClick() {
  // Read all three before storing any: a bad y must not leave a new x behind.
  const double x = TextToFloatLocal(vec[0]);
  const double y = TextToFloatLocal(vec[1]);
  const double z = TextToFloatLocal(vec[2]);
  // The settings are read whole and written back, so fields other than the vector survive.
  TDxfImportSettings s = DxfImportSettings();
  s.moveVector[0] = x;
  s.moveVector[1] = y;
  s.moveVector[2] = z;
  SetDxfImportSettings(s);
  result = kFormOk;
}

void TVector::BtnCancelClick() {
  LoadVector();
  result = kFormCancel;
}

TProgressFormViewMaker InstallProgressFormView(TProgressFormViewMaker maker) {
  TProgressFormViewMaker old = std::move(import_forms::ProgressState().maker);
  import_forms::ProgressState().maker = std::move(maker);
  return old;
}

Tanzeige& DxfProgressForm() { return import_forms::ProgressState().model; }

void OpenDxfProgressForm() {
  import_forms::TProgressFormState& s = import_forms::ProgressState();
  // A fresh model replaces the last run's, so an earlier cancel is not carried into this import.
  s.model = Tanzeige{};
  s.view = s.maker ? s.maker() : nullptr;
  if (s.view) s.view->Update(s.model);
}

// Only the view goes; the model stays, so DxfProgressCancelled still answers after closing.
void CloseDxfProgressForm() { import_forms::ProgressState().view.reset(); }

void UpdateDxfProgressForm(std::string_view layer, int percent) {
  import_forms::TProgressFormState& s = import_forms::ProgressState();
  s.model.layer = layer;
  s.model.position = percent;
  if (s.view) s.view->Update(s.model);
}

bool DxfProgressCancelled() { return import_forms::ProgressState().model.result == kFormCancel; }

void TDlgDXFIn::FormCreate() {
  fileName.clear();
  edit = ReadUserRegistryValue(kDxfRegistrySubkey, import_forms::kLastImportValue, "");
  std::error_code error;
  // A remembered file that no longer exists is dropped, so the dialog does not propose it.
  if (!edit.empty() && !std::filesystem::exists(edit, error)) edit.clear();
  fileName = edit;
}

void TDlgDXFIn::FormClose() {
  WriteUserRegistryValue(kDxfRegistrySubkey, import_forms::kLastImportValue, edit);
}

int TDlgDXFIn::OpenDXFinDLG() {
  FormCreate();
  TFileNameQuery query;
  query.titleText = platform::Utf8ToOem("Načtení DXF");
  query.folder = GetPath(import_forms::kDxfInFolderSlot);
  if (!fileName.empty()) {
    const std::filesystem::path last(fileName);
    // The name is proposed only if the last file lies in the folder offered. The slash is added
    // because the comparison is by text: "/d/in/a.dxf" matches "/d/in/" and gives "a.dxf".
    if (last.parent_path().string() + "/" == query.folder) query.name = last.filename().string();
  }
  // DWG stays out: no library here reads it.
  query.filter = "AutoCad (*.DXF)|*.DXF";
  query.keepExtension = true;
  if (const TDxfInPanelMaker& maker = import_forms::DxfInPanelState().maker) query.sidePanel = maker(*this);
  FileDialogKind() = kFileDialogKindOpen;
  FileNameInput(query);
  const bool chosen = query.status == 0 && !query.fullName.empty();
  if (chosen) {
    fileName = edit = query.fullName;
    SetPath(import_forms::kDxfInFolderSlot, query.folder);
  }
  // Runs after a cancel too; edit then still holds what FormCreate loaded, unless the side panel
  // changed it.
  FormClose();
  return chosen ? kFormOk : kFormCancel;
}

// Hands back the previous maker, so a caller can restore it later.
TDxfInPanelMaker InstallDxfInPanel(TDxfInPanelMaker maker) {
  return std::exchange(import_forms::DxfInPanelState().maker, std::move(maker));
}

}  // namespace kv
