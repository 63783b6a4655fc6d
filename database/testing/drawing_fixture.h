#pragma once
// A new drawing for the tests of entity and layer access: the store fixture's drawing store with
// a scratch layer (outside the layer list) and a number of layers named "L0", "L1", ... in the
// list, the first of them current, and the current style reset.
//
//   kv::testing::TDrawingFixture d(3);    // three layers
//   TEntityRecord r = d.Line(1, 2);        // a line from (1, 2, 0) to (2, 3, 0), not yet stored
//   AddEntity(r, CurrentEntityStyle(), d.layers[1]);
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/testing/store_fixture.h"

namespace kv::testing {

class TDrawingFixture : public TStoreFixture {
 public:
  explicit TDrawingFixture(int layerCount = 2, int pages = kDefaultCachePages) : TStoreFixture(pages) {
    TLayerRecord scratch;
    if (!CreateLayerRecord(scratch)) Abort("the scratch layer");
    std::memcpy(scratch.name, "SCRATCH ", kLayerNameSize);
    WriteLayer(scratch);
    DrawingState().scratchLayer = scratch.addr;
    TEntityAddress nil;
    SetNilAddress(nil);
    DrawingSettings().SetCurrentLayer(nil);
    DrawingSettings().SetAttributeHead(nil);
    DrawingSettings().SetAttributeTail(nil);
    for (int i = 0; i < layerCount; ++i) layers.push_back(NewLayer("L" + std::to_string(i)));
    ResetEntityStyle();
    if (layerCount > 0) MakeLayerCurrent(layers[0], false);
  }

  // A new layer of the list with the name.
  TEntityAddress NewLayer(const std::string& name) {
    TLayerRecord layer;
    if (CreateLayer(layer) != kCreateLayerOk) Abort("a layer");
    std::memset(layer.name, ' ', kLayerNameSize);
    std::memcpy(layer.name, name.data(), std::min<std::size_t>(name.size(), kLayerNameSize));
    WriteLayer(layer);
    return layer.addr;
  }

  TLayerRecord Layer(TEntityAddress address) const {
    TLayerRecord layer;
    ReadLayer(address, layer);
    return layer;
  }

  static TEntityRecord Line(float x, float y) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {x, y, 0};
    r.pt2 = {x + 1, y + 1, 0};
    return r;
  }

  // A polygon of n vertices (its chain grows and shrinks with n).
  static TEntityRecord Polygon(int n, float x) {
    TEntityRecord r;
    r.type = TEntityType::polygon;
    r.npnts = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) r.poly[i] = {x + i, float(i % 3), 0};
    SetNilAddress(r.firstHole);
    SetNilAddress(r.lastHole);
    return r;
  }

  // A straight wall axis along x from back, 30 wide and 250 high.
  static TWallAxis StraightAxis(float back, float length = 100) {
    TWallAxis a{};
    a.vecx = 1;
    a.back = back;
    a.front = back + length;
    a.width = 30;
    a.hite = 250;
    return a;
  }

  // Adds a line to the layer; its address (nil when it failed).
  TEntityAddress AddLine(TEntityAddress layer, float x, float y = 0) {
    TEntityRecord r = Line(x, y);
    if (!AddEntity(r, CurrentEntityStyle(), layer)) SetNilAddress(r.addr);
    return r.addr;
  }

  // The addresses of the layer's chain from its first entity, by stored links.
  std::vector<TEntityAddress> Chain(TEntityAddress layer) const {
    std::vector<TEntityAddress> chain;
    TEntityAddress at = Layer(layer).first;
    for (int i = 0; i < 100000 && !IsNilAddress(at); ++i) {
      chain.push_back(at);
      at = GetStoredNext(DrawingStore(), at);
    }
    return chain;
  }

  std::vector<TEntityAddress> layers;

 private:
  [[noreturn]] static void Abort(const char* what) {
    std::fprintf(stderr, "TDrawingFixture: %s cannot be made\n", what);
    std::abort();
  }
};

}  // namespace kv::testing
