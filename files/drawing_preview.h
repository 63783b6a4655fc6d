#pragma once
// What the start dialog shows as a drawing's preview: the picture saved beside the drawing (its
// name with ".BMP", else ".POF"), else the drawing itself drawn by the display. A ".POF" picture is
// read by the rendering subsystem through a port; its default reads nothing.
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

// The largest side of a picture DrawDrawingPreview makes.
inline constexpr int kMaxDrawnPreviewSide = 2048;

// The drawing file itself drawn in the plan into an offscreen device of width x height pixels
// (1..kMaxDrawnPreviewSide each) with the shipped 8-bit driver, whatever driver the screen uses:
// every entity of its visible layers, the view fitted to their extents, on the background colour,
// in the program's palette. The file is opened as a store of its own for reading only and is never
// written; the open drawing's store, the current graphics device, the screen areas, the zoom and
// the view mapping are as they were afterwards. False, with `picture` empty, when the file is
// missing, has no drawing's size or header, a version the file commands do not open or a first
// layer that cannot be read, or when no driver can be had; a damaged entity further on ends its
// layer's walk, what was drawn before it stays.
bool DrawDrawingPreview(std::string_view drawingFile, int width, int height, TPreviewPicture& picture);

}  // namespace kv
