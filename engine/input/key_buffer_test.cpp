/*
 * Drives the key buffer through scripts of pushes, ungets, takes and flushes, each starting from a
 * fresh context. After each operation the test compares the waiting byte, the pending count and
 * the free count with the ring's indices, so a disagreement shows at the step that caused it. A
 * script ends by checking how many codes are left.
 */
#include "engine/input/key_buffer.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using testing::FreshContext;

// One step of a script: an operation run `repeat` times on the codes first, first + step, ...
// For a push or an unget `ok` is the expected answer; for a take the codes are the expected ones.
enum class Op { Push, Unget, Take, Flush };
// The defaults make {Op::Push, 1} a single push of 1 that must succeed; {Op::Take, 226, 127, -1}
// expects 226 down to 100.
struct Step {
  Op op;
  int first = 0;
  int repeat = 1;
  int step = 1;
  bool ok = true;
};

// The name becomes the test's name, so it has to be unique and a valid identifier.
struct TKeyScript {
  std::string name;
  std::vector<Step> steps;
  int pendingAtEnd;
};
void PrintTo(const TKeyScript& c, std::ostream* os) { *os << c.name; }

class KeyBufferScript : public ::testing::TestWithParam<TKeyScript> {
 protected:
  // The buffer is part of the system record, so codes left by one script would otherwise reach the
  // next.
  FreshContext fresh;
};

TEST_P(KeyBufferScript, RunsAsExpected) {
  const TKeyScript& c = GetParam();
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& st = c.steps[s];
    for (int i = 0; i < st.repeat; ++i) {
      SCOPED_TRACE("step " + std::to_string(s) + " repeat " + std::to_string(i));
      const auto code = static_cast<std::int16_t>(st.first + i * st.step);
      // A copy, not a reference: the operation changes the record, and the refusal check needs the
      // old indices.
      const TKeyBuffer before = Sys().keyBuffer;
      switch (st.op) {
        case Op::Push: ASSERT_EQ(PushKey(code), st.ok); break;
        case Op::Unget: ASSERT_EQ(UngetKey(code), st.ok); break;
        case Op::Take: ASSERT_EQ(TakeKey(), code); break;
        case Op::Flush: FlushKeys(); break;
      }
      const TKeyBuffer& b = Sys().keyBuffer;
      // An expected code of 0 stands for an empty ring here, which holds because no script pushes
      // or ungets a 0.
      if (!st.ok || (st.op == Op::Take && code == 0)) {
        // A refused key or a take from an empty ring leaves the indices alone.
        EXPECT_EQ(b.head, before.head);
        EXPECT_EQ(b.tail, before.tail);
      }
      EXPECT_EQ(b.keyWaiting, b.tail != b.head ? 1 : 0);
      EXPECT_EQ(KeyWaiting(), KeysPending() > 0);
      EXPECT_EQ(KeysPending() + KeyBufferFree(), kKeyBufferCapacity);
    }
  }
  EXPECT_EQ(KeysPending(), c.pendingAtEnd);
}

// In the wrap script, 100 pushes and takes advance both indices by 100, so the next 60 pushes
// cross the end of the ring. The ungets -5, -6, -7 come back as -7, -6, -5, and taking 30 of the
// 60 leaves 30.
INSTANTIATE_TEST_SUITE_P(
    KeyBuffer, KeyBufferScript,
    ::testing::Values(
        TKeyScript{"UngetsAreReadLastFirstAndBeforePushedKeys",
             {{Op::Push, 1}, {Op::Unget, 5}, {Op::Unget, 6}, {Op::Take, 6}, {Op::Take, 5}, {Op::Take, 1}},
             0},
        TKeyScript{"FlushDropsPendingAndTheNextPushIsReadNext",
             {{Op::Push, 10, 3}, {Op::Flush}, {Op::Push, 9}, {Op::Take, 9}},
             0},
        TKeyScript{"TakeFromEmptyGivesZeroAndLeavesTheRing",
             {{Op::Take, 0}, {Op::Unget, 4}, {Op::Take, 4}, {Op::Take, 0}, {Op::Push, 7}},
             1},
        TKeyScript{"PushIntoAFullRingIsRefusedAndLosesNothing",
             {{Op::Push, 100, 127}, {Op::Push, 999, 1, 1, false}, {Op::Unget, 999, 1, 1, false},
              {Op::Take, 100, 127}, {Op::Take, 0}},
             0},
        TKeyScript{"UngetIntoAFullRingIsRefusedAndLosesNothing",
             {{Op::Unget, 100, 127}, {Op::Unget, 999, 1, 1, false}, {Op::Push, 999, 1, 1, false},
              {Op::Take, 226, 127, -1}},
             0},
        TKeyScript{"IndicesWrapAtTheEndOfTheRing",
             {{Op::Push, 1, 100}, {Op::Take, 1, 100}, {Op::Push, 200, 60}, {Op::Unget, -5, 3, -1},
              {Op::Take, -7, 3}, {Op::Take, 200, 30}},
             30}),
    [](const ::testing::TestParamInfo<TKeyScript>& caseInfo) { return caseInfo.param.name; });

}  // namespace
}  // namespace kv
