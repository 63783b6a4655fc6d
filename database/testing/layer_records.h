#pragma once
// The entities of a layer's chain read back in chain order, each read expected to succeed: what a
// test sees a command or a cut left on a layer.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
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

// The layer's records as stored, byte for byte: for every entity of its chain, in chain order,
// every piece of the entity's record (links, flags and group end included), then the addresses of
// the chain's ends. What an undone step must give back exactly.
inline std::string LayerRecordBytes(TEntityAddress layer) {
  TRecordStore& store = DrawingStore();
  TLayerRecord l;
  EXPECT_TRUE(ReadLayer(layer, l));
  std::string bytes;
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = l.first;
  for (std::int32_t n = 0; n < limit && !IsNilAddress(at); ++n) {
    TEntityAddress piece = at;
    for (std::int32_t k = 0; k < limit && !IsNilAddress(piece); ++k) {
      const std::uint8_t* p = RecordPointer(store, piece, false);
      if (!p) {
        ADD_FAILURE() << "a piece cannot be read";
        return bytes;
      }
      bytes.append(reinterpret_cast<const char*>(p), kSlotSize);
      piece = LoadAddress(p);
    }
    at = GetStoredNext(store, at);
  }
  for (const TEntityAddress end : {l.first, l.last})
    bytes += std::to_string(end.block) + ":" + std::to_string(end.offset) + ";";
  return bytes;
}

}  // namespace kv::testing
