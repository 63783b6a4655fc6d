#include "files/drawing_caption.h"

#include <algorithm>
#include <string>

#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/desktop/recent_documents.h"
#include "shell/window/drawing_caption_state.h"
#include "shell/window/recent_files.h"
#include "shell/startup/version_texts.h"

namespace kv {

namespace {
namespace drawing_caption {

std::string OfficeText(const std::function<std::string()>& hook) { return hook ? hook() : std::string(); }

constexpr std::string_view kCaptionFilter = "Kavrel (*.VX6)|*.VX6";
constexpr std::string_view kCaptionDefaultExtension = "VX6";
constexpr int kCaptionDefaultFolderSlot = 0;

std::string CaptionFormat(std::string format, std::string_view value) {
  if (const auto at = format.find("%s"); at != std::string::npos) format.replace(at, 2, value);
  return format;
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

// The chosen name as a drawing's at-rest name: ".VX6" appended unless it already names a drawing
// file, then whatever extension it has made ".VX6".
std::string ChosenDrawingName(const std::string& chosen) {
  std::string name = chosen;
  const std::string upper = UpperAscii(chosen);
  if (upper.find(kAltDrawingExtension) == std::string::npos && upper.find(kAtRestExtension) == std::string::npos)
    name += kAtRestExtension;
  return ReplaceExtension(name, kAtRestExtension);
}

// Another run has the drawing: its in-use file exists (held, or left for its recovery), or its
// at-rest file is held.
bool DrawingTakenElsewhere(const std::string& drawingPath) {
  const std::string inUse = OemNameToSystem(DrawingFileNameFor(drawingPath, kInUseExtension));
  const std::string atRest = OemNameToSystem(DrawingFileNameFor(drawingPath, kAtRestExtension));
  return platform::FileExists(inUse) || platform::FileInUse(atRest);
}

}  // namespace drawing_caption
}  // namespace

TOfficeFileHooks& OfficeFileHooks() { return Ctx().State<TOfficeFileHooks>(); }

std::string DrawingCaptionText(std::string_view text) {
  using namespace drawing_caption;
  std::string caption = LoadResourceText(kCaptionProgramText);
  caption += ' ';
  caption += CaptionFormat(std::string(kCaptionEditionFormat), GetMajorVersionText().View());
  caption += CaptionFormat(LoadResourceText(kCaptionDrawingText), OemToAnsiText(text));
  if (const std::string project = OfficeText(OfficeFileHooks().officeProjectName); !project.empty()) {
    caption += " [" + OemToAnsiText(project) + "] ";
  }
  if (DrawingFileState().readOnlyDrawing) caption += LoadResourceText(kCaptionReadOnlyText);
  return caption;
}

void SetDrawingCaption(std::string_view text) {
  DrawingCaptionState().caption = DrawingCaptionText(text);
  NotifyDrawingCaptionChanged();
}

void AddRecentFile(std::string_view name) {
  if (name.empty()) return;
  std::vector<std::string>& list = DrawingCaptionState().recentFiles;
  std::erase(list, std::string(name));
  list.insert(list.begin(), std::string(name));
  NotifyDrawingCaptionChanged();
  StoreRecentFiles(list);
  // The desktop lists the drawing among its recent documents too, by its full system path.
  std::string path;
  if (platform::ResolvePath(OemNameToSystem(name), path) != 0 || path.empty()) return;
  // The open drawing lies under its in-use name: the desktop gets the name it goes back to, as the
  // disk spells it.
  if (const std::string& atRest = DrawingFileState().giveBackName;
      !atRest.empty() && platform::CompareCaseFree(atRest, path) == 0)
    path = atRest;
  if (path[0] != '/') {
    std::string folder;
    if (!platform::CurrentFolder(folder)) return;
    path = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + path;
  }
  platform::RecentDocuments().AddRecentDocument(path);
}

void PruneRecentFiles() {
  std::vector<std::string>& list = DrawingCaptionState().recentFiles;
  const std::size_t before = list.size();
  for (std::size_t i = 0; i + 1 < list.size();) {
    if (RecentDrawingLeft(list[i])) {
      ++i;
    } else {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (list.size() != before) NotifyDrawingCaptionChanged();
}

bool ChooseDrawingFileName(std::string& name, int kind) {
  using namespace drawing_caption;
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  if (kind == kSaveCopyDialogKind) request.title = platform::AnsiToUtf8(LoadResourceText(kSaveCopyDialogTitle));
  std::string folder = OfficeText(OfficeFileHooks().officeDrawingFolder);
  if (folder.empty()) folder = GetPath(kCaptionDefaultFolderSlot);
  request.initialFolder = OemNameToSystem(folder);
  request.fileName = OemNameToSystem(name);
  request.filter = kCaptionFilter;
  request.defaultExtension = kCaptionDefaultExtension;
  request.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  if (!answer.accepted) return false;
  std::string chosen;
  if (!SystemNameToOem(answer.fileName, chosen)) {
    Trace("the chosen drawing name is not in the OEM code page: " + answer.fileName);
    return false;
  }
  chosen = ChosenDrawingName(chosen);
  const std::string chosenPath = ReplaceExtension(chosen, "");
  // The open drawing itself: the save writes it in place. Any other drawing's files are left as
  // they are until the save has written the new one, and one that another run has is not taken.
  const TDrawingFileState& state = DrawingFileState();
  const bool own = !state.drawingPath.Empty() && SameDrawingName(chosenPath, state.drawingPath.View());
  if (!own && DrawingTakenElsewhere(chosenPath)) {
    ShowInfoMessage(kTargetInUseMessage);
    return false;
  }
  name = chosen;
  return true;
}

}  // namespace kv
