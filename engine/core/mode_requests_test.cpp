// The requests as the engine sees them: a called mode gets its caller's block and the caller reads
// the answer there; a request of a number the dispatcher does not know ends in the root menu.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/core/mode_engine.h"
#include "engine/core/mode_stack.h"
#include "engine/core/mode_table.h"
#include "engine/testing/engine_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using Log = std::vector<std::string>;

class ModeRequestsEngineTest : public testing::EngineFixture {
 protected:
  // The root's state: the event it waits with first, as every waiting mode keeps it.
  struct RootState {
    TInputEvent event;
    TIntegerRequest request;
    std::int16_t answer;
    std::int16_t enters;
  };
};

TEST_F(ModeRequestsEngineTest, AModeReadsTheAnswerOfTheModeItRequestedFromItsOwnBlock) {
  // The root asks for an integer; the stand-in for mode 5 answers in the caller's target and leaves.
  ASSERT_TRUE(RegisterMode(
      kRootMode,
      [this](TModeAct act, void* state, void*) -> std::int16_t {
        auto* s = static_cast<RootState*>(state);
        std::int16_t result = kModeLeave;
        if (act == kModeEnter) {
          s->answer = 7;
          RequestGetInteger(&s->answer, 4, 862, 1, s->request, result);
        } else if (act == kModeEvent) {
          log.push_back("0 answer " + std::to_string(s->answer));
          RequestInputEvent(s->event, 1, result);
        }
        return result;
      },
      sizeof(RootState)));
  ASSERT_TRUE(RegisterMode(
      5,
      [this](TModeAct act, void*, void* io) -> std::int16_t {
        if (act != kModeEnter) return kModeLeave;
        auto* request = static_cast<TIntegerRequest*>(io);
        log.push_back("5 digits " + std::to_string(request->maxDigits) + " prompt " +
                      std::to_string(request->prompt) + " was " + std::to_string(*request->target));
        *request->target = 42;
        return kModeLeave;
      },
      16));
  Start();
  ModeEngineLoop(0);
  EXPECT_EQ(log, (Log{"5 digits 4 prompt 862 was 7", "0 answer 42"}));
  EXPECT_TRUE(ModeEngineWaiting()) << "the root waits for its event";
  EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
}

TEST_F(ModeRequestsEngineTest, TheSettersOfModesTheDispatcherDoesNotKnowEndInTheRootMenu) {
  struct Case {
    std::int16_t mode;
    void (*set)(std::int16_t&);
  };
  for (const Case c : {Case{1039, &SetNextMode1039}, Case{1040, &SetNextMode1040}}) {
    SCOPED_TRACE(c.mode);
    TFreshCase fresh(*this);
    Hooks().messageText = [](int n) { return "M" + std::to_string(n) + " "; };
    log.clear();
    status.calls.clear();
    // The root calls mode 500 once and then waits; 500 asks for the unknown number.
    ASSERT_TRUE(RegisterMode(
        kRootMode,
        [this](TModeAct act, void* state, void*) -> std::int16_t {
          auto* s = static_cast<RootState*>(state);
          log.push_back("0:" + std::to_string(static_cast<int>(act)));
          std::int16_t result = kModeLeave;
          if (act == kModeEnter && log.size() == 1) {
            SetNextMode500(result);
          } else if (act != kModeCancel) {
            RequestInputEvent(s->event, 1, result);
          }
          return result;
        },
        sizeof(RootState)));
    ASSERT_TRUE(RegisterMode(
        500,
        [this, c](TModeAct act, void*, void*) -> std::int16_t {
          log.push_back("500:" + std::to_string(static_cast<int>(act)));
          std::int16_t result = kModeLeave;
          if (act == kModeEnter) c.set(result);
          return result;
        },
        16));
    Start();
    ModeEngineLoop(0);
    EXPECT_EQ(log, (Log{"0:0", "500:0", "500:1", "0:1", "0:0"}));
    ASSERT_FALSE(InfoTexts().empty());
    EXPECT_EQ(InfoTexts().front(), "M1366 " + std::to_string(c.mode));
    EXPECT_EQ(FrameModes(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(ModeRequestsEngineTest, EveryPlainSetterNamesAModeOfTheTable) {
  // Known gaps: 1039 and 1040 have setters but no entry; 2014 is a macro run mode, which the
  // dispatcher hands to the macro machine without the table.
  for (const TPlainSetter& s : PlainSetters()) {
    if (s.mode == 1039 || s.mode == 1040 || (s.mode >= 2000 && s.mode <= 2999)) continue;
    EXPECT_TRUE(IsTableMode(s.mode)) << s.name;
  }
}

}  // namespace
}  // namespace kv
