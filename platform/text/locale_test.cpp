/*
 * Tests the reading of the decimal separator under chosen locale variables, and the override that
 * takes precedence over it. The fixture saves the variables before each test and afterwards
 * restores them and clears the override, which is process-wide.
 */
#include "platform/text/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {
namespace {

// Sets the locale variables for one test and restores them after it.
class LocaleEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      // saved_ was filled in the order of kNames, so the same index pairs name and value.
      if (saved_[i]) {
        setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
    ResetDecimalSeparator();
  }
  static void UseLocale(const char* name) {
    // LC_ALL outranks LC_NUMERIC and LANG, so it alone decides the locale here.
    setenv("LC_ALL", name, 1);
    unsetenv("LC_NUMERIC");
  }

  static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleEnvironment, CLocaleUsesDot) {
  UseLocale("C");
  EXPECT_EQ(ReadSystemDecimalSeparator(), '.');
}

TEST_F(LocaleEnvironment, UnknownLocaleFallsBackToDot) {
  UseLocale("xx_NOWHERE.BOGUS");
  EXPECT_EQ(ReadSystemDecimalSeparator(), '.');
}

TEST_F(LocaleEnvironment, OverrideAndReset) {
  // Taken from the running system rather than assumed to be '.', since no locale is chosen here.
  const char system = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  SetDecimalSeparator('.');
  EXPECT_EQ(DecimalSeparator(), '.');
  ResetDecimalSeparator();
  EXPECT_EQ(DecimalSeparator(), system);
}

}  // namespace
}  // namespace kv::platform
