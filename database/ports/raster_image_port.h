#pragma once
// What the extents and picking ask of the raster-image display: the corners of the images placed
// in the drawing, and its switch that makes picks measure in image pixels.
#include "geometry/vectors.h"

namespace kv {

class TRasterImagePort {
 public:
  virtual ~TRasterImagePort() = default;
  // When images are switched on, widens the box by the two corners of each active image slot;
  // while first is set the first corner sets the box (and first is cleared).
  virtual void ExtendExtentsByImages(bool& first, TVec3& min, TVec3& max) = 0;
  virtual bool PixelImagePickSwitch() = 0;
};

// The default has no images and the switch off.
TRasterImagePort& RasterImagePort();
// nullptr restores the default.
void InstallRasterImagePort(TRasterImagePort* port);

}  // namespace kv
