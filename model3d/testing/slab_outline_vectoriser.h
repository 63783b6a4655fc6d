#pragma once
// The basic vectoriser of the database's tests draws polygons but not slabs, which the picks of
// the slab commands must see: a slab is drawn here by its outline.
#include "database/access/basic_vectoriser.h"
#include "database/ports/display.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"

namespace kv::testing {

class SlabOutlineVectoriser final : public TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord& record, const TProbePointSink& point) override {
    BasicProbeEntity(record, point);
  }
  void VectoriseEntity(const TDisplayContext&, const TEntityRecord& record, const TSegmentSink& segment) override {
    if (record.type != TEntityType::slab3d) return BasicVectoriseEntity(record, segment);
    TMat4 identity;
    SetIdentity(identity);
    const int n = record.npnts;
    for (int i = 0; i < n; ++i) segment(record.poly[i], record.poly[(i + 1) % n], identity);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}
};

}  // namespace kv::testing
