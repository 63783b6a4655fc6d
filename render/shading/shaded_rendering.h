#pragma once
// Shaded pictures of the model through the level-3 shading driver: two walks of the face
// vectoriser, the first measuring the depth range, the second shading every face and sending it to
// the driver; and one entity drawn unshaded in a given colour over the picture.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;
struct TEntityRecord;

// The view state's words the shading command and the shaded panes read: the light position (0..2),
// the quality (0 flat, 1 flat with edges, 2 smooth, 3 smooth with edges in the entity's colour) and
// the second tessellation switch (a byte).
namespace shaded_at {
inline constexpr int kSecondTessellation = 562;
inline constexpr int kLightPosition = 564;
inline constexpr int kQuality = 566;
}  // namespace shaded_at

// Edge modes: 0 edges black, 1 no edges, 2 edges in the edge colour, 3 edges in the edge colour
// over faces of the background colour.
struct TShadingOptions {
  std::int16_t light = 0;
  std::int16_t edgeMode = 1;
  bool secondTessellation = false;
  bool smooth = false;
  bool fit = false;
};
// The reading of the view state's words (a quality outside 0..3 counts as 0).
TShadingOptions ShadingOptionsOf(std::int16_t secondTessellation, std::int16_t light, std::int16_t quality);

// The view-space light direction of a light position (unit).
TVec3 RenderLightDirection(std::int16_t light);
// The palette index of a face of that colour turned toward normal under the light: the colour's
// ramp entry, ramps of `ramp` shades (outside 1..15 counts as 15) from 16 on; on a device of 16
// colours the colour unshaded.
std::int16_t ShadeIndex(const TVec3& normal, int colour, const TVec3& light, int ramp, bool sixteenColours);
// The base colour of a palette index (ramps of `ramp` shades).
std::int16_t BaseColourOfIndex(int index, int ramp);
// The depth range's scale and offset: device z = scale * z * 0.001 + offset, 0 at zmin and 32766
// at zmax; a range of less than 0.1 is first widened to 10.
void DepthScale(double zmin, double zmax, double& scale, double& offset);

// A polygon being clipped: vertices with their edge flags and vertex colours.
inline constexpr int kShadeMaxVertices = 36;
struct TClipPolygon {
  int n = 0;
  TVec3 vertices[kShadeMaxVertices + 4]{};
  TVec3 normals[kShadeMaxVertices + 4]{};
  std::uint8_t flags[kShadeMaxVertices + 4]{};
};
// Sutherland-Hodgman against the box's x and y sides (and z unless device); within 0.12 outside a
// side counts as inside; a cut edge keeps its flag on the part that remains; at most 36 vertices.
void ClipPolygonToBox(TClipPolygon& polygon, const TVec3& min, const TVec3& max, bool device);

// The face normal: the triangle fans' normals from the first vertex, summed and made unit; false
// for a polygon without area.
bool FaceNormal(const TVec3* vertices, int n, TVec3& normal);

// Renders every entity of the filter that generates edges into the active screen area. False when
// the shading device is not ready or the run stopped.
bool RunShadedRendering(TEntityFilter& filter, const TShadingOptions& options);
// One entity in colour, its edges in edgeColour, over what is drawn, without depth.
bool ShadeSingleEntity(const TEntityRecord& entity, std::int16_t colour, std::int16_t edgeColour);

// The shading command (global command 17) and the shaded panes.
void InstallShadingPorts();

}  // namespace kv
