#include "files/drawing_preview.h"

#include <string>

#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace drawing_preview {

class TNoPofPreview final : public TPofPreviewPort {
 public:
  bool ReadPofPicture(const std::string&, TPreviewPicture&) override { return false; }
};

// The name with its last component's extension replaced; folders may hold dots.
std::string PreviewNameWith(std::string_view name, std::string_view extension) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) ? dot : name.size();
  return std::string(name.substr(0, cut)) + std::string(extension);
}

}  // namespace drawing_preview
}  // namespace

template <>
TPofPreviewPort& DefaultPort<TPofPreviewPort>() {
  static drawing_preview::TNoPofPreview port;
  return port;
}

TPreviewSource FindPreviewSource(std::string_view drawingFile, std::string& picture) {
  picture.clear();
  if (drawingFile.empty()) return TPreviewSource::none;
  // Names are found without case, so ".BMP" also finds the ".bmp" another program saved.
  for (const auto& [extension, source] : {std::pair{".BMP", TPreviewSource::bitmap}, std::pair{".POF", TPreviewSource::pof}}) {
    std::string candidate = drawing_preview::PreviewNameWith(drawingFile, extension);
    if (FileExistsByName(candidate)) {
      picture = std::move(candidate);
      return source;
    }
  }
  return TPreviewSource::none;
}

}  // namespace kv
