#include "platform/system/process_end.h"

#include <gtest/gtest.h>
#include <vector>

namespace kv::platform {
namespace {

TEST(ProcessEnd, WithoutATwinTheProcessEndsWithTheCode) {
  EXPECT_EXIT(EndProcess(12), ::testing::ExitedWithCode(12), "");
  EXPECT_EXIT(EndProcess(0), ::testing::ExitedWithCode(0), "");
}

// The twin stands in for the end: the code is recorded and the path leaves by its exception;
// twins nest, and the last one gone leaves the real end in place.
TEST(ProcessEnd, TheHeadlessTwinRecordsTheCodeAndLeavesByItsException) {
  {
    THeadlessProcessEnd outer;
    try {
      EndProcess(9);
      ADD_FAILURE() << "EndProcess came back";
    } catch (const TProcessEnded& ended) {
      EXPECT_EQ(ended.code, 9);
    }
    {
      THeadlessProcessEnd inner;
      EXPECT_THROW(EndProcess(11), TProcessEnded);
      EXPECT_EQ(inner.codes, std::vector<int>{11});
    }
    EXPECT_THROW(EndProcess(12), TProcessEnded);
    EXPECT_EQ(outer.codes, (std::vector<int>{9, 12}));
  }
  EXPECT_EQ(ProcessEndHookSlot(), nullptr);
  EXPECT_EXIT(EndProcess(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kv::platform
