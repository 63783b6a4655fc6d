#pragma once
// What the start dialog shows as a drawing's preview: the picture saved beside the drawing (its
// name with ".BMP", else ".POF"), else none yet. A ".POF" picture is read by the rendering
// subsystem through a port; its default reads nothing.
//
// Names are OEM, as the core keeps them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/port.h"

namespace kv {

// A picture for the preview: rows from the top, each pixel 0xAARRGGBB.
struct TPreviewPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != std::size_t(width) * std::size_t(height); }
};

enum class TPreviewSource { none, bitmap, pof };

// The picture file of a drawing: its name with ".BMP" (any case), else ".POF"; none when neither
// exists or the drawing name is empty. `picture` gets the file found.
TPreviewSource FindPreviewSource(std::string_view drawingFile, std::string& picture);

class TPofPreviewPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TPofPreviewPort() = default;
  // The ".POF" file's picture; false when it cannot be read.
  virtual bool ReadPofPicture(const std::string& fileName, TPreviewPicture& picture) = 0;
};
// The default reads nothing.
template <>
TPofPreviewPort& DefaultPort<TPofPreviewPort>();
inline TPofPreviewPort& PofPreviewPort() { return Port<TPofPreviewPort>(); }
inline TPofPreviewPort* InstallPofPreviewPort(TPofPreviewPort* port) { return InstallPort(port); }

}  // namespace kv
