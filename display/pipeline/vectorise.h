#pragma once
// The dispatchers of the vectorisers: an entity goes to the generator registered for its type
// (segments and markers, probe points or planar faces), symbol inserts and reference drawings are
// walked here. Every generator and
// callback gets the display context back as its first argument and keeps no state between calls.
//
// Generators register per type as their subsystems are built; a type without one produces
// nothing. Registrations live in the context: ResetContext forgets them.
#include <cstdint>
#include <functional>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

class IDisplayListDevice;
class TGdtDevice;

using TDrawGenerator = void (*)(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                                TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);
using TProbeGenerator = void (*)(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                                 TProbeCallback probe, const TMat4& matrix);
// One planar face: face is a polygon-shaped record (kind in the first user word, vertices and
// their edge flags), normals the vertex normals when they were asked for; closed and side describe
// the solid it came from; matrix takes its vertices to the caller's space.
using TFaceCallback = void (*)(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord& normals,
                               std::uint8_t closed, std::uint8_t side, bool withNormals, const TMat4& matrix);
using TFaceGenerator = void (*)(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix,
                                bool withNormals, TFaceCallback face);

void RegisterDrawGenerator(TEntityType type, TDrawGenerator generator);
void RegisterProbeGenerator(TEntityType type, TProbeGenerator generator);
bool HasDrawGenerator(TEntityType type);

// The round solids (cylinder, cone, truncated cone, torus) have all three variants, skew boxes and
// slabs a plain and a front-face one, every other type the plain one alone.
enum class TFaceVariant : std::uint8_t { plain, frontFace, outline };
void RegisterFaceGenerator(TEntityType type, TFaceVariant variant, TFaceGenerator generator);
// The variant a rendering in progress asks of the entity: the outline switch, then the view's
// front-faces switch (cylinders, cones and truncated cones only when closed).
TFaceVariant ChooseFaceVariant(const TEntityRecord& entity);

// Raises a depth of the context for a scope and lowers it after it, whatever happens.
class TRaisedDepth {
 public:
  explicit TRaisedDepth(std::int16_t& depth) : depth_(depth) { ++depth_; }
  ~TRaisedDepth() { --depth_; }
  TRaisedDepth(const TRaisedDepth&) = delete;
  TRaisedDepth& operator=(const TRaisedDepth&) = delete;

 private:
  std::int16_t& depth_;
};

// The entity's shown attributes as texts: visible ones whose hidden bit (bit 0 of their state) is
// clear, in chain order, through VectoriseEntity.
void DrawAttributeTexts(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                        TSegmentCallback segment, const TMat4& matrix, bool pickIds);

// The entity's colour, line type, width, attribute flags, pattern length and extension; with the
// context's highlight the device settings' highlight colour and line type, one copy, no extension
// and a pattern of 16 pixels.
void GetDrawAttributes(const TDisplayContext& ctx, const TEntityRecord& entity, TDrawAttributes& attributes);
void CopyDrawAttributes(const TDrawAttributes& from, TDrawAttributes& to);
// Raised to the view's minimum (view state offset 18), lowered to 36.
std::int16_t ClampSegmentCount(std::int16_t count);

// The record of the distance callbacks (the context's targetData): set first before the walk; the
// first distance found is taken whatever it is, then only smaller ones.
struct TNearestDistance {
  std::uint8_t first = 1;
  TVec3 point{};
  float distanceSq = 0;
};
// The distance callbacks: projected as the screen callbacks project, then the squared 2D distance
// from the probe point to the segment or the point.
void DrawNearestSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                        const TDrawAttributes& attributes, const TMat4& matrix);
void DrawNearestMarker(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                       const TDrawAttributes& attributes, const TMat4& matrix);

void VectoriseEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                     TSegmentCallback segment, const TMat4& matrix, bool pickIds);

// What VectoriseEntity does around one entity's output while the display list is on: the device's
// clip rectangle, and at the top level the list's pick segment of the entity (started when it is
// drawn, dropped when it is erased); both ended with the scope. The screen's segment cache draws
// its kept segments inside one, so the list gets what a walk would have given it.
class TEntityListScope {
 public:
  TEntityListScope(const TDisplayContext& ctx, TEntityAddress at, std::int16_t mode, bool pickIds);
  ~TEntityListScope();
  TEntityListScope(const TEntityListScope&) = delete;
  TEntityListScope& operator=(const TEntityListScope&) = delete;

 private:
  TGdtDevice* device_ = nullptr;
  IDisplayListDevice* started_ = nullptr;  // the list the pick segment was started in
};
void ProbeEntity(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TProbeCallback probe,
                 const TMat4& matrix);
// The members of an insert's definition and the entities of a reference drawing's shown layers,
// in order, with the walks' limits (nesting, the path of reference drawings, the user's break).
void ForEachSymbolMember(TDisplayContext& ctx, const TEntityRecord& insert,
                         const std::function<void(const TEntityRecord&)>& visit);
void ForEachReferenceEntity(TDisplayContext& ctx, const TEntityRecord& xref,
                            const std::function<void(const TEntityRecord&)>& visit);
void VectoriseEntityFaces(TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix, bool withNormals,
                          TFaceCallback face);

}  // namespace kv
