/*
 * Supplies the preview callbacks of the open dialogs and runs the dialog with one of them. The
 * callbacks share a single loader held in the context's state and look it up at each call, so a
 * loader installed after a callback was made still takes effect. One callback first turns the file
 * name into that of its neighbouring picture, the other passes the name on as it is.
 */
#include "shell/dialogs/open_dialog.h"

#include <utility>

#include "foundation/core/context.h"
#include "platform/files/files.h"

namespace kv {
namespace {

struct TOpenDialogPreviewState {
  TPreviewPictureLoader loader;
};
TOpenDialogPreviewState& OpenDialogPreviewState() { return Ctx().State<TOpenDialogPreviewState>(); }

std::optional<platform::TFileDialogPreviewPicture> LoadOpenDialogPicture(const std::string& file) {
  const TPreviewPictureLoader& loader = OpenDialogPreviewState().loader;
  // SidePictureName answers an empty name when there is no picture, which ends here. The loader is
  // tested too, because calling an empty std::function throws.
  if (file.empty() || !loader || !platform::FileExists(file)) return std::nullopt;
  return loader(file);
}

}  // namespace

std::string SidePictureName(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::size_t dot = fileName.rfind('.');
  // A dot counts only behind the last slash: in "a.b/font" it stands at 1, before the slash at 3,
  // so the picture sought is "a.b/font.bmp".
  const std::size_t stem = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
                               ? dot
                               : fileName.size();
  // Nothing is left to name a picture by in "dir/.shx": the stem ends at 4, right after the slash
  // at 3.
  if (stem == 0 || (slash != std::string_view::npos && stem == slash + 1)) return {};
  const std::string picture = std::string(fileName.substr(0, stem)) + ".bmp";
  std::string found;
  // The name as the folder lists it, so that a loader that knows nothing of case finds it.
  if (!platform::FileExists(picture) || platform::ResolvePath(picture, found) != 0) return {};
  return found;
}

TPreviewPictureLoader InstallPreviewPictureLoader(TPreviewPictureLoader loader) {
  return std::exchange(OpenDialogPreviewState().loader, std::move(loader));
}

platform::TFileDialogPreview SidePicturePreview() {
  return [](const std::string& fileName) { return LoadOpenDialogPicture(SidePictureName(fileName)); };
}

platform::TFileDialogPreview OwnPicturePreview() {
  return [](const std::string& fileName) { return LoadOpenDialogPicture(fileName); };
}

platform::TFileDialogAnswer RunPreviewOpenDialog(platform::TFileDialogRequest request,
                                                 platform::TFileDialogPreview preview) {
  request.kind = platform::TFileDialogKind::open;
  // Added to the caller's options, whereas kind and preview replace whatever the request held.
  request.options |= platform::kFileDialogFileMustExist | platform::kFileDialogPathMustExist;
  request.preview = std::move(preview);
  return platform::FileDialog().RunFileDialog(request);
}

}  // namespace kv
