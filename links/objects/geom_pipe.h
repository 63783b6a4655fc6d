#pragma once
// The geometry pipe: a small family of sinks that receive points, lines, polygons and arcs and turn
// each into an entity record of the drawing. TGeomPipeToLayer collects them on a layer record of its
// own that is never linked into the drawing's layer list, so that they reach the drawing only as
// members of the symbol defined from them. TGeomPipeCInterface is the plain record an outside
// import module pushes polygons and colours through.
#include <cstdint>
#include <memory>
#include <string_view>

#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "drivers/o2c_abi.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;

// What every pipe owns: the style of the entities it makes, their matrix, and the two z values of
// plan lines and arcs.
struct TGeomPipeMode {
  TEntityStyle style;
  TMat4 matrix{};
  float z1 = 0, z2 = 0;
  std::int32_t reserved = 0;
};

class TGeomPipeBase {
 public:
  TGeomPipeBase();
  virtual ~TGeomPipeBase() = default;
  TGeomPipeBase(const TGeomPipeBase&) = delete;
  TGeomPipeBase& operator=(const TGeomPipeBase&) = delete;

  virtual void Point(const TVec3&, std::int16_t) {}
  virtual void Line3D(const TVec3&, const TVec3&) {}
  // count below 0 counts as 0, above 36 as 36.
  virtual void Polygon(std::int16_t, const TVec3*, const std::uint8_t*) {}
  // The polygon with three values the pipe has no use for.
  void PolygonEx(std::int16_t count, const TVec3* points, float, float, float, const std::uint8_t* flags) {
    Polygon(count, points, flags);
  }
  virtual void Line(const TVec3&, const TVec3&) {}
  virtual void Arc(const TVec3&, std::uint8_t, float, float, float) {}
  virtual void AddEntity(TEntityRecord&) {}
  void SetMatrix(const float (&m)[16]);
  void SetColour(std::int16_t colour) { mode_->style.color = colour; }

  TGeomPipeMode& Mode() { return *mode_; }
  const TGeomPipeMode& Mode() const { return *mode_; }

 private:
  std::unique_ptr<TGeomPipeMode> mode_;
};

// Makes an entity of each call, with the mode's style, and hands it to AddEntity.
class TGeomPipeEntity : public TGeomPipeBase {
 public:
  void Point(const TVec3& p, std::int16_t kind) override;
  void Line3D(const TVec3& p1, const TVec3& p2) override;
  void Polygon(std::int16_t count, const TVec3* points, const std::uint8_t* flags) override;
  void Line(const TVec3& p1, const TVec3& p2) override;
  void Arc(const TVec3& centre, std::uint8_t flag, float radius, float start, float end) override;

 private:
  void Made(TEntityRecord& r);
};

class TGeomPipeToLayer final : public TGeomPipeEntity {
 public:
  ~TGeomPipeToLayer() override { Finish(); }

  // A fresh collecting layer in the drawing store (a previous one freed first). False when the
  // store has no room for it.
  bool Prepare();
  // The entity added to the collecting layer with its child chains, then moved by the mode's matrix.
  void AddEntity(TEntityRecord& record) override;
  // Defines the symbol from every entity collected, the drawing origin as its base point.
  bool MakeSymbol(TSymbolDefRecord& def, std::string_view name);
  // Frees the collecting layer and what it holds.
  void Finish();

  TRecordStore& Store();
  TEntityAddress Layer();
  std::int32_t Added() const { return added_; }
  std::int32_t Refused() const { return refused_; }

 private:
  bool prepared_ = false;
  bool ownsLayer_ = false;
  TRecordStore* store_ = nullptr;
  TEntityAddress layer_;
  std::int32_t added_ = 0;
  std::int32_t refused_ = 0;
};

// The colour of the sink: the nearest entry of the drawing's palette (entries 0 to the system's
// palette count - 1), entry 1 unless another is strictly nearer.
void MatchPaletteColour(TGeomPipeBase& sink, int red, int green, int blue);
std::int16_t NearestPaletteColour(int red, int green, int blue);

// The record an import module pushes polygons and colours through.
class TGeomPipeCInterface {
 public:
  explicit TGeomPipeCInterface(TGeomPipeBase& sink);
  o2cabi::TPipeRecord* Record() { return &record_; }

 private:
  o2cabi::TPipeRecord record_;
};

}  // namespace kv
