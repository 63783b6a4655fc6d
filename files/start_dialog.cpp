#include "files/start_dialog.h"

#include <memory>
#include <string>
#include <utility>

#include "files/drawing_file_names.h"
#include "files/recovery.h"
#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace start_dialog {

struct TStartDialogState {
  TStartDialogViewMaker maker;
};
TStartDialogState& StartDialogState() { return Ctx().State<TStartDialogState>(); }

// The string table is ANSI; the file dialog takes UTF-8.
std::string StartDialogText(int id) { return platform::AnsiToUtf8(LoadResourceText(id)); }

class TFileDialogStartView final : public TStartDialogView {
 public:
  bool RunStartDialog(const TStartDialogRequest& request, std::string& chosen) override {
    const bool open = request.page == TStartDialogPage::open;
    platform::TFileDialogRequest dialog;
    dialog.kind = open ? platform::TFileDialogKind::open : platform::TFileDialogKind::save;
    dialog.title = StartDialogText(open ? kStartOpenTitleText : kStartNewTitleText);
    dialog.initialFolder = OemNameToSystem(request.folder);
    // The configured drawing folder is the user's own: made on first use, so that the dialog opens
    // there and not in whatever folder the process stands in.
    if (!dialog.initialFolder.empty() && !platform::FolderExists(dialog.initialFolder)) {
      platform::MakeFolder(dialog.initialFolder);
    }
    dialog.fileName = OemNameToSystem(request.name + std::string(kAtRestExtension));
    dialog.filter = StartDialogText(kStartFilterText);
    dialog.defaultExtension = std::string(kAtRestExtension.substr(1));
    // No overwrite prompt on the new page: an existing name is refused when the prototype is
    // copied, never replaced.
    dialog.options = platform::kFileDialogPathMustExist;
    for (;;) {
      const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(dialog);
      if (!answer.accepted) return false;
      std::string name;
      if (!SystemNameToOem(answer.fileName, name)) continue;  // a name the drawing files cannot carry
      if (open && !AcceptStartDrawing(name)) {
        dialog.fileName = answer.fileName;
        continue;
      }
      chosen = std::move(name);
      return true;
    }
  }
};

class TFixedStartView final : public TStartDialogView {
 public:
  explicit TFixedStartView(std::shared_ptr<std::string> name) : name_(std::move(name)) {}
  bool RunStartDialog(const TStartDialogRequest&, std::string& chosen) override {
    if (name_->empty()) return false;
    chosen = std::exchange(*name_, {});
    return true;
  }

 private:
  std::shared_ptr<std::string> name_;
};

}  // namespace start_dialog
}  // namespace

TStartDialogViewMaker InstallStartDialog(TStartDialogViewMaker maker) {
  return std::exchange(start_dialog::StartDialogState().maker, std::move(maker));
}

TStartDialogViewMaker StartDialogMaker() {
  const TStartDialogViewMaker& maker = start_dialog::StartDialogState().maker;
  if (maker) return maker;
  return MakeFileDialogStartView;
}

std::unique_ptr<TStartDialogView> MakeFileDialogStartView() {
  return std::make_unique<start_dialog::TFileDialogStartView>();
}

TStartDialogViewMaker FixedStartDrawingMaker(std::string fullName) {
  auto name = std::make_shared<std::string>(std::move(fullName));
  return [name] { return std::make_unique<start_dialog::TFixedStartView>(name); };
}

bool AcceptStartDrawing(std::string& name) {
  const TOpenPreparation prepared = PrepareDrawingForOpen(name);
  return prepared.openNow || prepared.decision == TOpenDecision::kNothing;
}

}  // namespace kv
