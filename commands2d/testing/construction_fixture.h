#pragma once
// The ground of the construction commands' tests: a new drawing in the engine harness with the undo
// journals open, points given in plan, and the entities the constructions left on the first layer.
// Fresh() starts over on a new drawing within one test; a derived fixture registers its modes and
// settings in its own Fresh() after calling this one.
#include <initializer_list>
#include <optional>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "geometry/vectors.h"

namespace kv::testing {

class TConstructionFixture : public ::testing::Test {
 protected:
  ~TConstructionFixture() override { Drop(); }

  void Fresh() {
    Drop();
    harness_.emplace();
    InitUndoJournals();
    ClearUndoJournals();
  }
  TEngineHarness& h() { return *harness_; }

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

 private:
  void Drop() {
    if (!harness_) return;
    CloseUndoJournals();
    harness_.reset();
  }
  std::optional<TEngineHarness> harness_;
};

}  // namespace kv::testing
