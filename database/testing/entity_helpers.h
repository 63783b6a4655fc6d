#pragma once
// Small helpers that many tests of the database use, shared so that test files compiled together
// (a unity build) do not each define their own.
#include <gtest/gtest.h>

#include "database/access/entity_access.h"
#include "database/records/entity_record.h"
#include "database/store/record_store.h"

namespace kv::testing {

// A nil address in its stored form (block -1).
inline TEntityAddress Nil() {
  TEntityAddress a;
  SetNilAddress(a);
  return a;
}

// The entity at the address; a failed read fails the test.
inline TEntityRecord Read(TEntityAddress at) {
  TEntityRecord r;
  EXPECT_TRUE(ReadEntity(r, at));
  return r;
}

}  // namespace kv::testing
