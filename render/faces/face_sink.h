#pragma once
// The face sink: receives the polygons of the face vectoriser (edge lines, faces and the holes
// that precede their face), prepares each in view coordinates and writes it into the face store,
// one header per entity that produced something. It serves the database's face-sink port for
// the generators that announce their entities themselves.
#include <cstdint>

#include "database/ports/render.h"
#include "database/records/entity_record.h"
#include "render/faces/face_polygon.h"
#include "render/faces/face_store.h"

namespace kv {

struct TDisplayContext;

struct TFaceSinkSettings {
  bool perspective = false;
  double nearDistance = 0;
  double flatness = 0.02;
  bool clip = false;  // to the tile window
  TVec3 tileMin{};
  TVec3 tileMax{};
  // The section box in model coordinates: what lies outside it is cut away before the view. The
  // view matrix and its inverse take a polygon's points back into the model.
  bool sectionBox = false;
  TVec3 boxMin{};
  TVec3 boxMax{};
  TMat4 viewMatrix{};
  TMat4 viewInverse{};
};

// Cuts a closed polygon (points with the flags of the edges leaving them) to the box; an edge the
// cut makes along a box side is seen. False when nothing, or more than 36 points, remain.
bool ClipPolygonToSectionBox(TVec3* points, bool* flags, int& n, const TVec3& min, const TVec3& max);

class TFaceSink final : public TFaceSinkPort {
 public:
  TFaceSink(TFaceStore& store, const TFaceSinkSettings& settings) : store_(store), settings_(settings) {}

  // The port: both headers of the entity are made pending and later finished.
  void BeginFaceEntity(const TEntityRecord& entity, bool extruded) override;
  void FinishFaceEntity() override;

  void BeginFaces(const TEntityRecord& entity);
  void BeginEdges(const TEntityRecord& entity);
  // Stores the face-list header when a face was stored since BeginFaces; a refused header sets
  // the full and stop flags.
  void CheckFaceSinkOverflow();
  void EndEdgeEntity() override;
  void ClearHoleList() override { holes_ = NilAddress(); }
  void BeginEdgeEntity(const TEntityRecord& entity) override { BeginEdges(entity); }
  TFaceSinkSettings& Settings() { return settings_; }

  // One polygon entity: user0 the face kind (0 edge lines, 1 face, 2 hole of the next face),
  // user1 1 for an open chain.
  void Accept(const TEntityRecord& polygon, const TMat4& matrix);

 private:
  struct TPending {
    TEntityAddress head;
    TEntityAddress entity;
    std::int32_t layer = 0;
    bool needed = false;
    bool empty = true;
    TVec3 min{}, max{};
  };
  void Widen(TPending& pending, const TVec3& min, const TVec3& max);
  bool StoreHeader(TPending& pending, TEntityAddress& list, bool negateLayer);
  void StoreEdgeSegment(const TMat4& matrix, TVec3 start, TVec3 end);
  void StoreSectionedSegment(const TMat4& toModel, TVec3 start, TVec3 end);
  // Cuts the polygon by the section box; false drops it. `cut` and `matrix` then hold what goes on.
  bool SectionBoxFilter(const TEntityRecord& polygon, const TMat4& matrix, TEntityRecord& cut, TMat4& onward);
  void Refused();
  bool MissesTile(const TFacePolygon& polygon) const;

  TFaceStore& store_;
  TFaceSinkSettings settings_;
  TPending faces_;
  TPending edges_;
  TEntityAddress holes_;
  TFacePolygon work_;
};

// Installs the face-sink port, which hands to the published sink.
void InstallFaceSinkPort();

// The sink of the driver's run, for the face callback; nullptr outside a run.
TFaceSink* PublishedFaceSink();
void PublishFaceSink(TFaceSink* sink);

// The face callback handed to the face vectoriser: to the published sink.
void FaceSinkCallback(TDisplayContext& ctx, const TEntityRecord& face, const TEntityRecord& normals,
                      std::uint8_t closed, std::uint8_t side, bool withNormals, const TMat4& matrix);

}  // namespace kv
