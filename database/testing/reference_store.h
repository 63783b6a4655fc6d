#pragma once
// A reference drawing's store for tests: a new store in the file with its header block reserved and
// one layer, whose address the header holds (byte 224 of block 0) as a drawing file's does.
#include <gtest/gtest.h>

#include <string>

#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"

namespace kv::testing {

inline TRecordStore* NewReferenceStore(const std::string& file, TLayerRecord& layer) {
  TRecordStore* store = nullptr;
  EXPECT_TRUE(AllocRecordStore(store));
  EXPECT_TRUE(CreateRecordStore(file, *store));
  TStorePage* page;
  EXPECT_TRUE(LoadBlock(*store, 0, page, true));
  for (int slot = 1; slot < kSlotsPerBlock; ++slot) SetSlotUsed(*store, 0, slot, true);
  EXPECT_TRUE(CreateLayerRecordIn(layer, *store));
  PutAddress(RecordPointer(*store, TEntityAddress{0, 224}, true), 0, layer.addr);
  return store;
}

}  // namespace kv::testing
