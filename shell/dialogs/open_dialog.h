#pragma once
// The open dialogs with a preview panel beside the file list, on the platform's file dialog: the
// one for vector fonts shows the picture that lies beside the font file (its name with ".bmp"), the
// one for pictures shows the picture itself.
//
// Pictures are decoded by a loader that the program installs (the toolkit reads the image
// formats); without one, as in the core's tests by default, no picture is had and the panel stays
// blank. Names are UTF-8, in the form platform/files takes them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs/file_dialog.h"

namespace kv {

// The picture beside a file: the file's name with its extension replaced by ".bmp" (found without
// case), when that file exists; else empty.
std::string SidePictureName(std::string_view fileName);

// Decodes a picture file for the panel; nullopt when it cannot be read.
using TPreviewPictureLoader =
    std::function<std::optional<platform::TFileDialogPreviewPicture>(const std::string& pictureFile)>;
// The loader the previews use; answers the one replaced. An empty loader loads nothing.
TPreviewPictureLoader InstallPreviewPictureLoader(TPreviewPictureLoader loader);

// The preview of the font dialog: the picture beside the file under the cursor.
platform::TFileDialogPreview SidePicturePreview();
// The preview of the picture dialog: the file under the cursor itself.
platform::TFileDialogPreview OwnPicturePreview();

// An open dialog with `preview`: the request as given, made an open dialog of existing files.
platform::TFileDialogAnswer RunPreviewOpenDialog(platform::TFileDialogRequest request,
                                                 platform::TFileDialogPreview preview);

}  // namespace kv
