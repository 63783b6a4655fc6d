#pragma once
// The entities of a layer's chain read back in chain order, each read expected to succeed: what a
// test sees a command or a cut left on a layer.
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/testing/drawing_fixture.h"

namespace kv::testing {

inline std::vector<TEntityRecord> LayerRecords(const TDrawingFixture& d, TEntityAddress layer) {
  std::vector<TEntityRecord> records;
  for (TEntityAddress at : d.Chain(layer)) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, at));
    records.push_back(r);
  }
  return records;
}

}  // namespace kv::testing
