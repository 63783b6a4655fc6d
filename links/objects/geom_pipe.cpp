/*
 * Turns shapes sent by a caller or by an outside module into drawing entities, and can gather them
 * into a symbol definition. The module calls plain functions through a record that carries the
 * sink; these forward to the sink's methods, with colours matched to the palette first. The entity
 * sink fills a record per shape, styles it and passes it to AddEntity, which in the collecting
 * variant stores it on a layer of its own. MakeSymbol has to run before Finish, because Finish
 * frees that layer with its entities and clears the counts.
 */
#include "links/objects/geom_pipe.h"

#include <algorithm>
#include <cstring>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layers.h"
#include "database/records/entity_copy.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/store/record_store.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "symbols/library/symbol_define.h"

namespace kv {
namespace {
namespace geom_pipe {

// The cast is valid because TGeomPipeCInterface stores a TGeomPipeBase pointer here; a pointer to
// another type must not be put in its place.
TGeomPipeBase* SinkOf(o2cabi::TPipeRecord* record) {
  return record != nullptr ? static_cast<TGeomPipeBase*>(record->sink) : nullptr;
}

// The module's polygon: its vertices, at most as many as a polygon holds, taken as they come.
void PipePolygon(o2cabi::TPipeRecord* record, std::int16_t count, const float* points, const std::uint8_t* flags) {
  TGeomPipeBase* sink = SinkOf(record);
  if (sink == nullptr || points == nullptr || count <= 0) return;
  const int n = std::min<int>(count, kMaxPolygonVertices);
  TVec3 vertices[kMaxPolygonVertices];
  std::uint8_t edges[kMaxPolygonVertices];
  for (int i = 0; i < n; ++i) {
    // Coordinates are packed in threes: vertex 2 is read from points[6] to points[8].
    vertices[i] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
    // Without flags each edge is marked 1.
    edges[i] = flags != nullptr ? flags[i] : 1;
  }
  sink->Polygon(static_cast<std::int16_t>(n), vertices, edges);
}

void PipeColour(o2cabi::TPipeRecord* record, std::int16_t red, std::int16_t green, std::int16_t blue) {
  if (TGeomPipeBase* sink = SinkOf(record)) MatchPaletteColour(*sink, red, green, blue);
}

}  // namespace geom_pipe
}  // namespace

// Until SetMatrix is called the matrix is the identity, and entities take the style current when
// the pipe was created.
TGeomPipeBase::TGeomPipeBase() : mode_(std::make_unique<TGeomPipeMode>()) {
  mode_->style = CurrentEntityStyle();
  SetIdentity(mode_->matrix);
}

// The parameter is a reference to an array, so sizeof m is the size of all 16 floats and not of a
// pointer.
void TGeomPipeBase::SetMatrix(const float (&m)[16]) { std::memcpy(mode_->matrix.m, m, sizeof m); }

// The style goes in first, because AddEntity may copy the record, as the collecting sink does.
void TGeomPipeEntity::Made(TEntityRecord& r) {
  ApplyEntityStyle(Mode().style, r);
  AddEntity(r);
}

void TGeomPipeEntity::Point(const TVec3& p, std::int16_t kind) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = p;
  r.mrktyp = kind;
  Made(r);
}

void TGeomPipeEntity::Line3D(const TVec3& p1, const TVec3& p2) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line3);
  r.pt1 = p1;
  r.pt2 = p2;
  Made(r);
}

void TGeomPipeEntity::Polygon(std::int16_t count, const TVec3* points, const std::uint8_t* flags) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polygon);
  // A null pointer or a negative count gives a polygon with 0 vertices, which is still passed on;
  // a count above the limit is cut.
  const int n = points != nullptr ? std::clamp<int>(count, 0, kMaxPolygonVertices) : 0;
  r.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    r.poly[i] = points[i];
    r.isln[i] = flags == nullptr || flags[i] != 0;
  }
  Made(r);
}

void TGeomPipeEntity::Line(const TVec3& p1, const TVec3& p2) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::line);
  // The z of both points is ignored: the start takes z1 and the end z2 from the mode.
  r.pt1 = {p1.x, p1.y, Mode().z1};
  r.pt2 = {p2.x, p2.y, Mode().z2};
  Made(r);
}

void TGeomPipeEntity::Arc(const TVec3& centre, std::uint8_t flag, float radius, float start, float end) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::arc);
  r.Center = centre;
  r.CCW = flag != 0;
  r.Radius = radius;
  r.Startang = start;
  r.Endang = end;
  r.base = Mode().z1;
  r.hite = Mode().z2;
  Made(r);
}

// ---- The collecting layer ----------------------------------------------------------------------

bool TGeomPipeToLayer::Prepare() {
  // Drops an earlier collection, so its layer is freed before layer_ is overwritten.
  Finish();
  // Set before the layer is created, so a failure is not tried again by Store or Layer; layer_ is
  // then nil and MakeSymbol returns false.
  prepared_ = true;
  ownsLayer_ = true;
  store_ = &DrawingStore();
  TLayerRecord layer;
  if (!CreateLayerRecordIn(layer, *store_)) {
    SetNilAddress(layer_);
    return false;
  }
  layer_ = layer.addr;
  return true;
}

TRecordStore& TGeomPipeToLayer::Store() {
  if (!prepared_) Prepare();
  return *store_;
}

TEntityAddress TGeomPipeToLayer::Layer() {
  if (!prepared_) Prepare();
  return layer_;
}

void TGeomPipeToLayer::AddEntity(TEntityRecord& record) {
  // Must precede the use of layer_, since the first call creates the layer.
  TRecordStore& store = Store();
  TLayerRecord layer;
  if (!ReadLayerIn(store, layer_, layer)) {
    ++refused_;
    return;
  }
  TLayerAppend append = LayerAppendOf(layer);
  TEntityRecord copy;
  if (!AddEntityWithChildrenIn(store, record, copy, append)) {
    ++refused_;
    return;
  }
  // Carries the new count, extents and chain ends back into the layer record. Without this the
  // stored layer would not know the entity, and Finish, which frees from first to last, would miss
  // it.
  layer.cnt = append.count;
  layer.min = append.min;
  layer.max = append.max;
  layer.first = append.head;
  layer.last = append.tail;
  WriteLayerIn(store, layer);
  // The matrix is applied to the copy, not to the record the caller passed in.
  TransformEntity(copy, Mode().matrix, true, true);
  ++added_;
}

bool TGeomPipeToLayer::MakeSymbol(TSymbolDefRecord& def, std::string_view name) {
  const TEntityAddress layer = Layer();
  // Layer may have prepared an empty layer just now; with nothing added no definition is made.
  if (IsNilAddress(layer) || added_ == 0) return false;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, layer);
  TDefineSymbolOptions options;
  options.setExtents = true;
  return DefineSymbolFromEntities(def, filter, TVec3{0, 0, 0}, name, options);
}

// May be called repeatedly: once the state is reset, the layer is not freed a second time.
void TGeomPipeToLayer::Finish() {
  if (prepared_ && ownsLayer_ && !IsNilAddress(layer_)) {
    TLayerRecord layer;
    if (ReadLayerIn(*store_, layer_, layer)) {
      // The definition holds copies: the collected entities themselves would stay behind in the
      // store with no layer to reach them.
      FreeLayerChain(layer.first, layer.last);
      FreeLayerRecord(layer);
    }
  }
  prepared_ = false;
  ownsLayer_ = false;
  SetNilAddress(layer_);
  added_ = 0;
  refused_ = 0;
}

// ---- Colours -----------------------------------------------------------------------------------

std::int16_t NearestPaletteColour(int red, int green, int blue) {
  // Squared distance is enough for comparing: differences of 10, 0 and 5 give 125, and a root
  // would not change the order.
  const auto distance = [&](int n) {
    const TRgb c = GetPaletteRGB(n);
    const int dr = c.red - red, dg = c.green - green, db = c.blue - blue;
    return dr * dr + dg * dg + db * db;
  };
  const int count = std::clamp<int>(Sys().devicePaletteSize, 0, kPaletteSize);
  // Colour 1 is the starting candidate, so an empty palette returns 1. The strict comparison below
  // lets 1 win its ties, and among other equal colours the lowest number.
  int best = 1;
  int bestDistance = distance(1);
  for (int n = 0; n < count; ++n) {
    const int d = distance(n);
    if (d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return static_cast<std::int16_t>(best);
}

void MatchPaletteColour(TGeomPipeBase& sink, int red, int green, int blue) {
  sink.SetColour(NearestPaletteColour(red, green, blue));
}

// The record holds the sink's address, not a copy, so the sink must outlive the module's calls
// through it.
TGeomPipeCInterface::TGeomPipeCInterface(TGeomPipeBase& sink)
    : record_{&sink, geom_pipe::PipePolygon, geom_pipe::PipeColour} {}

}  // namespace kv
