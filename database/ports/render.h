#pragma once
// What the drawing database asks of 3D views, rendering and raster images: its ports, each naming
// its implementer.
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "geometry/vectors.h"

namespace kv {

// What the extents and picking ask of the raster-image display: the corners of the images placed
// in the drawing, and its switch that makes picks measure in image pixels.
class TRasterImagePort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TRasterImagePort() = default;
  // When images are switched on, widens the box by the two corners of each active image slot;
  // while first is set the first corner sets the box (and first is cleared).
  virtual void ExtendExtentsByImages(bool& first, TVec3& min, TVec3& max) = 0;
  virtual bool PixelImagePickSwitch() = 0;
};

// The default has no images and the switch off.
template <>
TRasterImagePort& DefaultPort<TRasterImagePort>();
inline TRasterImagePort& RasterImagePort() { return Port<TRasterImagePort>(); }
// nullptr restores the default.
inline void InstallRasterImagePort(TRasterImagePort* port) { InstallPort(port); }

// What the face tessellation asks of the face store of hidden lines and shading: each entity
// whose faces follow is announced (with or without an extrusion) and finished, so that the store
// keeps one face entity per drawing entity.
class TFaceSinkPort {
 public:
  static constexpr std::string_view kImplementer = "render";
  virtual ~TFaceSinkPort() = default;
  virtual void BeginFaceEntity(const TEntityRecord& entity, bool extruded) = 0;
  // Stores the pending face entity (setting the store's overflow flags when it is full).
  virtual void FinishFaceEntity() = 0;
  // Forgets the holes gathered so far, so that the holes that follow attach to the next face.
  virtual void ClearHoleList() = 0;
  // Brackets one chain of edge lines of the entity (a contour span) in the store.
  virtual void BeginEdgeEntity(const TEntityRecord& entity) = 0;
  virtual void EndEdgeEntity() = 0;
};

// The default keeps nothing, until the face store installs its own.
template <>
TFaceSinkPort& DefaultPort<TFaceSinkPort>();
inline TFaceSinkPort& FaceSinkPort() { return Port<TFaceSinkPort>(); }

}  // namespace kv
