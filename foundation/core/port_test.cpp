/*
 * Follows one port through its life: default, two nested fakes, the return to the outer one and a
 * context reset. A port declared here keeps the test independent of the real ones. The listing is
 * checked last, once the default serves again.
 */
#include "foundation/core/port.h"

#include <gtest/gtest.h>
#include <string>

#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"

namespace kv {

// A port of the test's own, answering who serves it.
class TGreetingPort {
 public:
  static constexpr std::string_view kImplementer = "shell";
  virtual ~TGreetingPort() = default;
  virtual std::string Who() = 0;
};

namespace {

class TDefaultGreeting final : public TGreetingPort {
 public:
  std::string Who() override { return "default"; }
};

class FakeGreeting final : public testing::TPortFake<TGreetingPort> {
 public:
  explicit FakeGreeting(std::string name) : name_(std::move(name)) {}
  std::string Who() override { return name_; }

 private:
  std::string name_;
};

}  // namespace

// The specialisation has to stand before the first use of Port<TGreetingPort>, which would
// otherwise instantiate the undefined primary template.
template <>
TGreetingPort& DefaultPort<TGreetingPort>() {
  static TDefaultGreeting greeting;
  return greeting;
}

namespace {

TEST(Port, NestedFakesPutBackTheOuterOneAndAResetBringsBackTheDefault) {
  testing::FreshContext fresh;
  EXPECT_EQ(Port<TGreetingPort>().Who(), "default");
  {
    FakeGreeting outer("outer");
    EXPECT_EQ(Port<TGreetingPort>().Who(), "outer");
    {
      FakeGreeting inner("inner");
      EXPECT_EQ(Port<TGreetingPort>().Who(), "inner");
      EXPECT_FALSE(PortOnDefault<TGreetingPort>());
    }
    EXPECT_EQ(Port<TGreetingPort>().Who(), "outer");
    // The reset comes while outer is still alive. When outer then ends, it puts back what it had
    // replaced, which was the default, so the last checks still find the default.
    ResetContext();
    EXPECT_EQ(Port<TGreetingPort>().Who(), "default");
    EXPECT_TRUE(PortOnDefault<TGreetingPort>());
  }
  EXPECT_EQ(Port<TGreetingPort>().Who(), "default");

  TPortList list;
  ListPort<TGreetingPort>(list, "TGreetingPort", "foundation");
  EXPECT_EQ(list, (TPortList{{"TGreetingPort", "foundation", "shell", true}}));
  EXPECT_FALSE(list.front().IsSeam());
}

}  // namespace
}  // namespace kv
