#pragma once
// The ground of the construction commands' tests: a new drawing in the engine harness with the undo
// journals open, points given in plan, entities added to its layers, and the entities the
// constructions left on the first layer. Fresh() starts over on a new drawing within one test; a
// derived fixture registers its modes and settings in its own Fresh() after calling this one.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/entity_record.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "geometry/vectors.h"

namespace kv::testing {

class TConstructionFixture : public ::testing::Test {
 protected:
  ~TConstructionFixture() override { Drop(); }

  void Fresh(int layerCount = 2) {
    Drop();
    harness_.emplace(layerCount);
    InitUndoJournals();
    ClearUndoJournals();
  }
  TEngineHarness& h() { return *harness_; }
  // The harness and its drawing gone, as when the program ends.
  void Close() { Drop(); }

  void Points(std::initializer_list<TVec3> points) {
    for (const TVec3& p : points) h().Point(p.x, p.y);
  }
  std::vector<TEntityRecord> Entities() {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) out.push_back(r);
    }
    return out;
  }

  // The entity stored on the layer, numbered; its groups closed again so that the next one stands alone.
  TEntityRecord Add(TEntityRecord r, int layer = 0) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[static_cast<std::size_t>(layer)]));
    EnsureEntityNumber(r);
    CloseAllLayerGroups();
    return r;
  }
  TEntityRecord Line(TVec3 a, TVec3 b, int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r, layer);
  }
  // A circle or an arc.
  TEntityRecord Round(TEntityType type, TVec3 centre, float radius, float start = 0, float end = 6.2831853f,
                      int layer = 0) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.Center = centre;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r, layer);
  }
  // The entity as it is stored now.
  static TEntityRecord Reread(const TEntityRecord& r) {
    TEntityRecord now;
    EXPECT_TRUE(ReadEntity(now, r.addr));
    return now;
  }
  // How often the message was shown: by the commands on the info line, by the database through the
  // engine's port.
  int Shown(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message), text = "{" + std::to_string(message) + "}";
    const std::vector<std::string> infos = h().InfoTexts();
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag) +
                            std::count_if(infos.begin(), infos.end(),
                                          [&](const std::string& t) { return t.find(text) != std::string::npos; }));
  }

 private:
  void Drop() {
    if (!harness_) return;
    CloseUndoJournals();
    harness_.reset();
  }
  std::optional<TEngineHarness> harness_;
};

}  // namespace kv::testing
